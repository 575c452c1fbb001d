#pragma once
// The parametric equaliser of the insert slots: a cascade of state-variable
// filters (trapezoidal integration), one per band, each switchable and set
// to low-pass, band-pass, high-pass, low shelf, bell or high shelf, with
// coefficients ramped linearly across the block in which they change.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
/** Inputs: 0/1 audio, 2 modulation of "Scale", then per band the
    modulation of its cutoff (3...), of its gain (3 + Bands...) and of its Q
    (3 + 2·Bands...). Outputs: left, right. Parameters: "Stereo", "Scale",
    "SmoothOn", then "On", "Mode", "Gain", "Cutoff" and "Q" of every band. */
template <std::uint32_t Bands>
class ParamEq : public UnitModule
{
public:
    enum Mode : std::int32_t
    {
        kLowPass = 0,
        kBandPass,
        kHighPass,
        kLowShelf,
        kBell,
        kHighShelf
    };
    static constexpr std::uint32_t kStereo = 0;
    static constexpr std::uint32_t kScale = 1;
    static constexpr std::uint32_t kSmoothOn = 2;
    static constexpr std::uint32_t kOnFirst = 3;
    static constexpr std::uint32_t kModeFirst = kOnFirst + Bands;
    static constexpr std::uint32_t kGainFirst = kModeFirst + Bands;
    static constexpr std::uint32_t kCutoffFirst = kGainFirst + Bands;
    static constexpr std::uint32_t kQFirst = kCutoffFirst + Bands;

    ParamEq();

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Every band's filter restarts from zero states, coefficients applied at once. */
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** One band's coefficient set as the last control pass left it. */
    struct Coefficients
    {
        float r = 1.0f, g = 1.0f, lowMix = 1.0f, bandMix = 1.0f, highMix = 1.0f;
    };
    Coefficients GetCoefficients(std::uint32_t band) const;
    /** Sample i of a band's per-sample g buffer (for ramp checks). */
    float GetRampedG(std::uint32_t band, std::uint32_t i) const { return mBands[band].Buffer(kG)[i]; }

private:
    enum Coefficient : std::uint32_t
    {
        kR = 0,
        kG,
        kLowMix,
        kBandMix,
        kHighMix,
        kH,
        kBufferCount
    };

    struct Band
    {
        std::int32_t mode = 0;
        float a = 0.0f, f = 0.0f, q = 0.0f;
        bool valid = false;
        float tanPiF = 0.0f;
        std::array<float, 5> value{{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}};
        std::array<float, 5> previous{{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}};
        std::array<bool, 5> ramped{{true, true, true, true, true}};
        bool snap = true;
        std::array<float, 2> s1{}, s2{};
        std::uint32_t stride = 0;
        float invFrames = 1.0f;
        std::uint32_t frames = 0;
        AlignedFloatVector buffers;

        float* Buffer(std::uint32_t k) { return buffers.data() + static_cast<std::size_t>(k) * stride; }
        const float* Buffer(std::uint32_t k) const { return buffers.data() + static_cast<std::size_t>(k) * stride; }
        void ClearStates()
        {
            s1 = {};
            s2 = {};
        }
    };

    void Update(Band& band, std::int32_t mode, float a, float f, float q);
    void FillBuffers(Band& band);
    void Filter(Band& band, const float* in, float* out, std::uint32_t channel, std::uint32_t frames);

    float mInvSampleRate = 1.0f;
    bool mStereoOn = true;
    float mScale = 0.0f;
    bool mSmoothing = false;
    std::array<Band, Bands> mBands{};
    std::array<bool, Bands> mOn{};
    std::array<SmootherLPF, Bands> mGainSmoothers;
    std::array<SmootherLPF, Bands> mFreqSmoothers;
    std::array<SmootherLPF, Bands> mQSmoothers;
};

extern template class ParamEq<5u>;
} // namespace Quilvane::dsp
