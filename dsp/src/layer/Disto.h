#pragma once
// The distortion insert: an input gain, one of four distortion algorithms,
// an optional multi-mode filter before or after it, an optional fixed 6 kHz
// low-pass ("dark") and a smoothed dry/wet mix, after which the input gain
// is taken off again so that it drives the distortion without changing the
// level of the dry path.

#include "distortion/MultiDist.h"
#include "distortion/TubeScreamer808.h"
#include "distortion/Wavefolder.h"
#include "distortion/Waveshaper.h"
#include "filters/MultiModeFilter.h"
#include "framework/AlignedAllocator.h"
#include "framework/IOSubset.h"
#include "framework/IgnoreInputs.h"
#include "framework/ModuleContainer.h"
#include "framework/ModuleVariant.h"
#include "framework/Smoothers.h"

#include <array>
#include <cstdint>
#include <string>

#define QUILVANE_DISTO_VARIANT_BASE                                                                                    \
    ::Quilvane::engine::ModuleVariant<                                                                                 \
        8u, 2u, ::Quilvane::dsp::Waveshaper, ::Quilvane::dsp::TubeScreamer808,                                         \
        ::Quilvane::engine::IOSubset<::Quilvane::dsp::Wavefolder, 6u, 2u>,                                             \
        ::Quilvane::engine::IOSubset<::Quilvane::engine::IgnoreInputs<::Quilvane::dsp::MultiDist, 2u>, 6u, 2u>>

extern template class QUILVANE_DISTO_VARIANT_BASE;

namespace Quilvane::Processor
{
/** The four distortion algorithms (waveshaper, TubeScreamer808, wavefolder,
    multi-distortion) with one drive, auto-gain and output gain for all and
    one 16-value type that picks the algorithm and the multi-distortion's
    curve. Ids: the algorithms' 0-34, then "ModuleType" to
    "FadeOnModuleChange", "InternalDistoType", "Drive", "AutoGain",
    "OutputGain" (35-43). */
class DistoVariant : public QUILVANE_DISTO_VARIANT_BASE
{
public:
    enum Id : std::uint32_t
    {
        kModuleTypeId = 35,
        kBypassId = 36,
        kInternalTypeId = 40,
        kDriveId = 41,
        kAutoGainId = 42,
        kOutputGainId = 43,
        kDistTypeId = 26
    };
    /** The TubeScreamer808's fixed auto-gain attenuation (−12 dB). */
    static constexpr float kScreamerAutoGain = 0.251189f;

    DistoVariant(std::string moduleName, bool linkOutputGain);

    /** "InternalDistoType" turned into "ModuleType" (and the curve), then
        the generic switching. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** The generic pass; with the TubeScreamer808 running and "AutoGain"
        on, its output is lowered by 12 dB. */
    bool AudioPass(const dsp::ProcessContext& context) override;

private:
    bool OwnChangedAt(std::uint32_t id) const { return IsOwnChanged(id - GetChildParameterCount()); }
};

/** The filter modes of the distortion insert's filter: mode ids by
    "Filter_Type" (row) and "Filter_Slope" (column), and the ids offered. */
struct DistoDefaultFilterModes
{
    static constexpr std::uint32_t kModeTable[3][3] = {{1, 2, 3}, {5, 6, 7}, {9, 10, 11}};
    static constexpr std::uint32_t kAllowedModes[15] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17};
};

/** The distortion insert. Inputs: 0/1 the signal, 2 "DryWet" modulation,
    3 drive modulation, 4/5 further algorithm modulations, 6/7 the filter's
    frequency and Q modulation. Outputs: left, right. Ids: the variant's
    0-43, the filter's 44-55, own 56-63. */
template <class Modes>
class DistoContainer : public dsp::ModuleContainer<DistoVariant, dsp::MultiModeFilter>
{
public:
    enum Id : std::uint32_t
    {
        kDryWetId = 56,
        kTypeId,
        kRoutingId,
        kFilterOnId,
        kFilterTypeId,
        kFilterSlopeId,
        kDarkOnId,
        kInGainId
    };

    /** The slot builds it as ("Disto", "", "Filter", true). */
    DistoContainer(std::string moduleName = "Disto", std::string variantName = std::string(),
                   std::string filterName = "Filter", bool linkOutputGain = true);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;

    DistoVariant& Variant() { return Child<0>(); }
    dsp::MultiModeFilter& Filter() { return Child<1>(); }
    float GetInputGain() const { return mGain; }
    double GetDryWetTime() const { return mDryWet.mTime; }
    bool FilterOn() const { return mFilterOn; }
    bool FilterBefore() const { return mFilterBefore; }
    bool DarkOn() const { return mDarkOn; }

private:
    float Own(std::uint32_t id) { return mOwnParams[id - GetChildParameterCount()].GetValue(); }
    bool OwnChangedAt(std::uint32_t id) const { return IsOwnChanged(id - GetChildParameterCount()); }
    void RunDark(float* channel, std::uint32_t index, std::uint32_t frames);

    bool mFilterBefore = true;
    bool mFilterOn = false;
    bool mDarkOn = false;
    float mGain = 1.0f;
    float mInverseGain = 1.0f;
    std::array<float, 5> mDark{};
    std::array<std::array<float, 2>, 2> mDarkState{};
    dsp::SmootherInterpLPF mDryWet;
    std::uint32_t mMaxBlock = 1;
    std::uint32_t mStride = 0;
    dsp::AlignedFloatVector mWork;
    std::array<float*, 8> mVariantInputs{};
    std::array<float*, 7> mFilterInputs{};
};

extern template class DistoContainer<DistoDefaultFilterModes>;
} // namespace Quilvane::Processor

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::DistoVariant,
                                                       ::Quilvane::dsp::MultiModeFilter>;
