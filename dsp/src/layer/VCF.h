#pragma once
// The filter stage of one layer voice: a variant over six filter types that
// share their cutoff, resonance, stereo and mode settings, driven by the
// voice's filter envelope, followed by a smoothed output volume.

#include "effects/PhaserFilter.h"
#include "filters/CombFilter.h"
#include "filters/FormantFilter.h"
#include "filters/MultiModeFilterPresets.h"
#include "filters/SemMultiModeFilter.h"
#include "filters/SurgeonFilter.h"
#include "framework/AlignedAllocator.h"
#include "framework/IgnoreInputs.h"
#include "framework/ModuleCloner.h"
#include "framework/ModuleVariant.h"
#include "framework/Smoothers.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <string>

#define QUILVANE_FILTER_VARIANT_BASE                                                                                   \
    ::Quilvane::engine::ModuleVariant<4u, 2u, ::Quilvane::dsp::SemMultiModeFilter,                                     \
                                      ::Quilvane::dsp::MultiModeFilterPresetChromalyFilter,                            \
                                      ::Quilvane::engine::IgnoreInputs<::Quilvane::dsp::SurgeonFilter, 3u>,            \
                                      ::Quilvane::engine::IgnoreInputs<::Quilvane::dsp::CombFilter, 2u, 3u>,           \
                                      ::Quilvane::engine::IgnoreInputs<::Quilvane::dsp::PhaserFilter, 3u>,             \
                                      ::Quilvane::engine::IgnoreInputs<::Quilvane::dsp::FormantFilter, 2u, 3u>>

extern template class QUILVANE_FILTER_VARIANT_BASE;

namespace Quilvane::Processor
{
/** The six filter types of a voice, one in effect ("ModuleType"), with nine
    shared parameters after the generic switches from which every type's
    frequency, resonance, width, stereo and mode are derived. 22 inputs:
    0-3 shared, then each type's own further inputs. */
class FilterVariant : public QUILVANE_FILTER_VARIANT_BASE
{
public:
    /** The filter types ("ModuleType" positions) in variant order. */
    enum Type : std::uint32_t
    {
        kSemType = 0,
        kBiquadType,
        kSurgeonType,
        kCombType,
        kPhaserType,
        kFormantType,
        kTypeCount
    };

    /** Flat ids inside the variant. */
    enum Id : std::uint32_t
    {
        kSemCutoff = 0,
        kSemResonance = 1,
        kSemMultiMode = 2,
        kSemBandPassSwitch = 3,
        kSemStereo = 4,
        kBiquadChildFirst = 6,
        kBiquadMode = 18,
        kBiquadFreq = 19,
        kBiquadQ = 20,
        kBiquadStereo = 22,
        kSurgeonFreq = 24,
        kSurgeonMode = 25,
        kSurgeonWidth = 26,
        kSurgeonWidthBP = 27,
        kSurgeonStereo = 28,
        kCombGain = 31,
        kCombFreq = 30,
        kCombStereo = 32,
        kCombKbdAmount = 33,
        kCombDampingFreq = 34,
        kCombAllPassFreq = 35,
        kPhaserFreq = 36,
        kPhaserFeedback = 37,
        kPhaserPoles = 38,
        kPhaserStereo = 39,
        kFormantShift = 40,
        kFormantVowel = 41,
        kFormantQ = 42,
        kFormantBlend = 43,
        kFormantStereo = 44,
        kModuleTypeId = 46,
        kBypassId = 47,
        kCutoffId = 51,
        kResonanceId = 52,
        kStereoId = 53,
        kTuneId = 54,
        kFilterModeId = 55,
        kWidthInternalId = 56,
        kCombFreqInternalId = 57,
        kFormantShiftInternalId = 58,
        kCutoffInternalId = 59
    };

    /** Inputs: the four every type shares (audio, then the frequency and
        resonance modulation of the types that take them), then each type's
        own further inputs in type order. */
    enum Input : std::uint32_t
    {
        kLeftInput = 0,
        kRightInput = 1,
        kFreqInput = 2,
        kResonanceInput = 3,
        kSurgeonWidthInput = 10,
        kCombFreqInput = 11,
        kCombGainInput = 12,
        kCombKbdAmountInput = 13,
        kCombKeyboardInput = 14,
        kCombDampingFreqInput = 15,
        kCombAllPassFreqInput = 16,
        kPhaserFeedbackInput = 17,
        kFormantShiftInput = 18,
        kFormantVowelInput = 19,
        kFormantQInput = 20,
        kInputCount = 22
    };

    FilterVariant();

    /** Derives the alternatives' parameters from the shared ones that
        changed, then the generic switching. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** The generic pass; a "Stereo" position below 0.5 folds the output to
        mono (left copied to right). */
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** The queue the SEM filter's blocks go to while it is open and no
        fade moves (none: every block runs at once). */
    void ShareRecursions(dsp::SemMultiModeFilter::SideBySide* queue) { mQueue = queue; }
    /** The queue the last audio pass left its block in, or none. */
    dsp::SemMultiModeFilter::SideBySide* QueuedIn() const { return mQueuedIn; }
    /** A gain the next audio pass may give both outputs (1: none), as a
        step after it would multiply them: the SEM filter takes it while no
        fade moves. */
    void OfferGain(float gain) { mOfferedGain = gain, mGainGiven = false; }
    /** Whether the last audio pass gave both outputs the offered gain. */
    bool GainGiven() const { return mGainGiven; }
    /** Whether the type in effect is the SEM filter or the comb (no type
        fade moving) and its two channels' states are equal: a fold to mono
        then goes on exactly where both channels stand. */
    bool ChannelStatesEqual();
    /** Whether a block of equal outputs on equal inputs tells that the
        channels met: not for the comb in effect, whose lines hold more than
        a block below about 344 Hz (an echo still to come). */
    bool EqualOutputsMeanStatesMet();
    /** The position of own parameter `id` (a flat id at or past the
        children's parameters, such as kStereoId), as `GetParameter` answers
        it, read without the search through the children. */
    float OwnPositionAt(std::uint32_t id)
    {
        assert(id >= GetChildParameterCount());
        return GetOwnParam(id - GetChildParameterCount()).GetNormalized();
    }

private:
    bool OwnChangedAt(std::uint32_t id) const { return IsOwnChanged(id - GetChildParameterCount()); }
    /** The mono fold: left copied to right. */
    void FoldToMono();

    dsp::SemMultiModeFilter::SideBySide* mQueue = nullptr;
    dsp::SemMultiModeFilter::SideBySide* mQueuedIn = nullptr;
    float mOfferedGain = 1.0f;
    bool mGainGiven = false;
    /** The outputs and length of the block that `FoldToMono` completes. */
    float* mFoldOut[2] = {nullptr, nullptr};
    std::uint32_t mFoldFrames = 0;
};

/** The voice filter: the filter variant, its envelope control signal and
    the voice's output volume. 26 inputs (see the layer's wiring), 2
    outputs written in place. */
class VCF : public dsp::ModuleContainer<FilterVariant>
{
public:
    /** Flat ids of the own parameters. */
    enum Id : std::uint32_t
    {
        kVolumeId = 60,
        kEnvelopeAmountId = 61,
        kIsStereoId = 62
    };

    /** Inputs: the variant's, then the envelope signal and the modulation
        of the volume, the cutoff and the envelope amount. */
    enum Input : std::uint32_t
    {
        kEnvelopeInput = FilterVariant::kInputCount,
        kVolumeInput,
        kCutoffInput,
        kEnvelopeAmountInput,
        kInputCount
    };

    VCF();

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Nothing: the gain is set on the next control pass. */
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;

    FilterVariant& Variant() { return Child<0>(); }
    const dsp::SmootherLPF& GetGainSmoother() const { return mGain; }
    /** The smallest gain the volume put on the last block's outputs (0: it
        shut them, whatever the filter wrote). */
    float LeastGain() const { return mLeastGain; }
    /** How two outputs stand to each other: the filter's own before a
        volume shut to silence wrote zeros over them (`LastShutSides`), or
        any pair `CompareSides` is given. */
    enum class ShutSides : std::uint8_t
    {
        kUnseen,
        kApart,
        kClose,
        kEqual
    };
    /** Two outputs of `frames` samples: equal to the bit, within `level` of
        each other throughout (NaN never is), or apart. With a negative
        `level`: equal or apart. */
    static ShutSides CompareSides(const float* left, const float* right, std::uint32_t frames, float level);
    /** While `watch`, a block whose volume stays shut first compares the
        filter's own outputs: equal, or within `level` of each other
        throughout (the layer asks while a fold to mono waits). */
    void WatchShutSides(bool watch, float level = 0.0f)
    {
        mWatchShut = watch;
        mShutLevel = level;
    }
    /** With `LeastGain` 0: what the last block's filter wrote under the
        silence, as far as it was watched (kUnseen: not compared). */
    ShutSides LastShutSides() const { return mShutSides; }
    /** The envelope control signal handed to the filters (its marker just
        before it). */
    const float* GetEnvelopeSignal() const { return mEnvelope.data() + 4; }

    /** While `queue` is open, the SEM filter's recursion queues there and
        the volume after it with it (none: every block runs at once). */
    void ShareRecursions(dsp::SemMultiModeFilter::SideBySide* queue) { Variant().ShareRecursions(queue); }

private:
    float Own(std::uint32_t id) { return mOwnParams[id - kVolumeId].GetValue(); }
    /** The smoothed volume on both outputs. */
    void ApplyVolume();

    dsp::SmootherLPF mGain;
    float mVolumeDb = -70.0f;
    /** The gain of mVolumeDb (the bottom of the range: silence). */
    float mVolumeGain = 0.0f;
    float mLastVolumeModulation = 0.0f;
    float mLeastGain = 1.0f;
    float mShutLevel = 0.0f;
    bool mWatchShut = false;
    ShutSides mShutSides = ShutSides::kUnseen;
    bool mModulated = false;
    dsp::AlignedFloatVector mGainRamp;
    /** 0, 0, 0, marker, value. */
    alignas(16) std::array<float, 8> mEnvelope{};
    std::array<float*, FilterVariant::kInputCount> mChildInputs{};
    /** The outputs and length of the block that `ApplyVolume` scales. */
    float* mVolumeOut[2] = {nullptr, nullptr};
    std::uint32_t mVolumeFrames = 0;
};

/** The layer's 16 voice filters, one per voice. */
using VoiceFilters = engine::ModuleCloner<VCF, 16, engine::ClonerMode::kPerVoice>;
} // namespace Quilvane::Processor

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::FilterVariant>;
extern template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::VCF, 16,
                                                       ::Quilvane::engine::ClonerMode::kPerVoice>;
