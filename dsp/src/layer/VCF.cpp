#include "layer/VCF.h"

#include "effects/EffectTools.h"
#include "primitives/GainRamp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

template class QUILVANE_FILTER_VARIANT_BASE;
template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::FilterVariant>;
template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::VCF, 16,
                                                ::Quilvane::engine::ClonerMode::kPerVoice>;

namespace Quilvane::Processor
{
namespace
{
using dsp::ModuleParam;
using dsp::fx::kExponentialMapping;
using dsp::fx::kHarmonicMapping;
using dsp::fx::kLinearMapping;

/** The cutoff curve shared by every type's frequency. */
constexpr float kCutoffCurve = 7.1f;

/** The voice's volume at the bottom of its range means silence. */
constexpr float kVcfSilentDb = -70.0f;

/** What "FilterMode" selects in each type: (SEM multi-mode position, SEM
    band-pass switch position, biquad mode, surgeon mode). */
struct ModeSettings
{
    float multiMode;
    float bandPass;
    float biquadMode;
    float surgeonMode;
};
constexpr ModeSettings kModeTable[4] = {
    {0.0f, 0.0f, 2.0f, 0.0f}, {0.5f, 0.0f, 12.0f, 2.0f}, {0.0f, 1.0f, 9.0f, 3.0f}, {1.0f, 0.0f, 6.0f, 1.0f}};

/** A voice volume in dB as a gain; the bottom of the range is silence. */
float VolumeGain(float decibels)
{
    return decibels == kVcfSilentDb ? 0.0f : DecibelsToGain(decibels);
}

/** The first value of a live control input, or nothing. */
const float* LiveInput(const dsp::ProcessContext& context, std::uint32_t input)
{
    return context.IsInputLive(input) ? context.Input(input) : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// FilterVariant

FilterVariant::FilterVariant()
    : ModuleVariant(
          std::string(), std::forward_as_tuple(std::string("SemMultiModeFilter")),
          std::forward_as_tuple(std::string("MultiModeBiquad")), std::forward_as_tuple(std::string("SurgeonFilter")),
          std::forward_as_tuple(std::string("CombFilter")), std::forward_as_tuple(std::string("PhaserFilter")),
          std::forward_as_tuple(std::string("FormantFilter")))
{
    AddOwnParameter(ModuleParam::InitMapped("Cutoff", kExponentialMapping, false, 20.0f, 20000.0f, kCutoffCurve, 0.5f));
    AddOwnParameter(ModuleParam::InitContinuous("Resonance"));
    AddOwnParameter(ModuleParam::InitContinuous("Stereo"));
    AddOwnParameter(ModuleParam::InitMapped("Master Tune Factor", kLinearMapping, false, 0.0f, 2.0f, 1.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitStepped("FilterMode", 4, 0.0f, 1.0f));
    AddOwnParameter(ModuleParam::InitContinuous("SurgeonFilter_Width_Internal"));
    AddOwnParameter(
        ModuleParam::InitMapped("CombFilter_Freq_Internal", kExponentialMapping, false, 20.0f, 2000.0f, 6.0f, 0.5f));
    AddOwnParameter(
        ModuleParam::InitMapped("FormantFilter_FreqShift_Internal", kHarmonicMapping, false, 0.25f, 4.0f, 4.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitContinuous("Cutoff_Internal"));

    SetParameter(std::uint32_t{kModuleTypeId} + kCopyOnBypass, 1.0f);
    SetParameterValue(kTuneId, 1.0f);

    const std::uint32_t childTotal = GetChildParameterCount();
    for (const std::uint32_t target : {kSemCutoff, kSurgeonFreq, kPhaserFreq, kBiquadFreq})
        AddConnection(kCutoffInternalId - childTotal, target);
    SetParamMapping(kCutoffInternalId, kExponentialMapping, false, 20.0f, 20000.0f, kCutoffCurve, 0.5f);

    for (const std::uint32_t target : {kSemResonance, kBiquadQ})
        AddConnection(kResonanceId - childTotal, target);
    for (const std::uint32_t target :
         {kSemStereo, kSurgeonStereo, kPhaserStereo, kCombStereo, kFormantStereo, kBiquadStereo})
        AddConnection(kStereoId - childTotal, target);
    SetParameter(kStereoId, 1.0f);

    SetParamMapping(kSurgeonWidth, kLinearMapping, false, 5.0f, 50.0f, 1.0f, 0.5f);
    SetParamMapping(kSurgeonWidthBP, kLinearMapping, false, 70.0f, 200.0f, 1.0f, 0.5f);
    for (const std::uint32_t target : {kSurgeonWidth, kSurgeonWidthBP})
        AddConnection(kWidthInternalId - childTotal, target);
    SetParamMapping(kPhaserFeedback, kLinearMapping, false, 0.0f, 0.975f, 1.0f, 0.5f);
    SetParamStepped(kPhaserPoles, 3, 4.0f, 2.0f);
    SetParamMapping(kCombFreq, kExponentialMapping, false, 20.0f, 2000.0f, 6.0f, 0.5f);
    SetParamMapping(kCombGain, kLinearMapping, false, 0.0f, 0.99f, 1.0f, 0.5f);
    SetParamMapping(kCombKbdAmount, kLinearMapping, false, 0.0f, 0.5f, 1.0f, 0.5f);
    SetParamMapping(kFormantShift, kHarmonicMapping, false, 0.25f, 4.0f, 4.0f, 0.5f);
    SetParamMapping(kFormantQ, kHarmonicMapping, false, 0.25f, 4.0f, 4.0f, 0.5f);
    SetParamMapping(kFormantBlend, kExponentialMapping, false, -120.0f, 0.0f, -6.0f, 0.5f);
    SetParamMapping(kBiquadQ, kExponentialMapping, false, 0.5f, 15.0f, 5.0f, 0.5f);
    SetParamStepped(kBiquadMode, 14, 0.0f, 1.0f);
}

bool FilterVariant::ControlPass(const dsp::ProcessContext& context)
{
    mQueuedIn = nullptr;
    if (IsAnyOwnChanged())
    {
        const float tune = GetParameterValue(kTuneId);
        const bool tuneChanged = OwnChangedAt(kTuneId);
        if (tuneChanged || OwnChangedAt(kCutoffId))
            SetParameterValue(kCutoffInternalId, std::clamp(GetParameterValue(kCutoffId) * tune, 20.0f, 20000.0f));
        if (tuneChanged || OwnChangedAt(kCombFreqInternalId))
            SetParameterValue(kCombFreq, std::clamp(GetParameterValue(kCombFreqInternalId) * tune, 20.0f, 2000.0f));
        if (tuneChanged || OwnChangedAt(kFormantShiftInternalId))
            SetParameterValue(kFormantShift,
                              std::clamp(GetParameterValue(kFormantShiftInternalId) * tune, 0.25f, 4.0f));
        if (OwnChangedAt(kFilterModeId))
        {
            const int m = static_cast<int>(GetParameterValue(kFilterModeId)) - 1;
            const ModeSettings& mode = kModeTable[(m >= 0 && m <= 2) ? m + 1 : 0];
            SetParameter(kSemMultiMode, mode.multiMode);
            SetParameter(kSemBandPassSwitch, mode.bandPass);
            SetParameterValue(kBiquadMode, mode.biquadMode);
            SetParameterValue(kSurgeonMode, mode.surgeonMode);
        }
    }
    return ModuleVariant::ControlPass(context);
}

bool FilterVariant::AudioPass(const dsp::ProcessContext& context)
{
    // A moving fade scales the outputs right after the filter: its block
    // then runs at once.
    // So does the gain offered to the outputs: the fade would come first.
    const bool still = !GetSwitcher().BypassMoving() && !GetSwitcher().TypeMoving();
    dsp::SemMultiModeFilter::SideBySide* queue = mQueue != nullptr && mQueue->IsOpen() && still ? mQueue : nullptr;
    const std::uint32_t queuedBefore = queue != nullptr ? queue->Queued() : 0;
    dsp::SemMultiModeFilter& sem = Child<kSemType>();
    sem.QueueInto(queue);
    sem.OfferGain(still ? mOfferedGain : 1.0f);
    const bool result = ModuleVariant::AudioPass(context);
    sem.QueueInto(nullptr);
    mGainGiven = still && mOfferedGain != 1.0f && sem.GainGiven();
    sem.OfferGain(1.0f);
    mQueuedIn = queue != nullptr && queue->Queued() != queuedBefore ? queue : nullptr;
    if (OwnPositionAt(kStereoId) < 0.5f)
    {
        mFoldOut[0] = context.Output(0);
        mFoldOut[1] = context.Output(1);
        mFoldFrames = context.frameCount;
        if (mQueuedIn != nullptr)
            mQueuedIn->After([](void* self) { static_cast<FilterVariant*>(self)->FoldToMono(); }, this);
        else
            FoldToMono();
    }
    return result;
}

bool FilterVariant::ChannelStatesEqual()
{
    if (GetSwitcher().TypeMoving())
        return false;
    const std::uint64_t type = PeekInEffect();
    return (type == kSemType && Child<kSemType>().ChannelStatesEqual()) ||
           (type == kCombType && Child<kCombType>().ChannelStatesEqual());
}

bool FilterVariant::EqualOutputsMeanStatesMet()
{
    return PeekInEffect() != kCombType;
}

void FilterVariant::FoldToMono()
{
    float* left = mFoldOut[0];
    float* right = mFoldOut[1];
    if (left != nullptr && right != nullptr && left != right)
        std::memcpy(right, left, sizeof(float) * mFoldFrames);
}

// ---------------------------------------------------------------------------
// VCF

VCF::VCF() : ModuleContainer("Filter", kInputCount, 2)
{
    AddOwnParameter(ModuleParam::InitMapped("Volume", kExponentialMapping, false, kVcfSilentDb, 12.0f, -2.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitMapped("EnvelopeAmount", kLinearMapping, false, -1.0f, 1.0f, 1.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitStepped("IsStereo", 2, 0.0f, 1.0f));
    AddConnection(kIsStereoId - GetChildParameterCount(), FilterVariant::kStereoId);
    mGain.mTime = 0.01;
    mEnvelope[3] = dsp::kLiveMarker;
}

void VCF::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    const std::uint32_t rounded = (maxFrames + 3u) & ~3u;
    if (rounded == 0)
        dsp::AlignedFloatVector().swap(mGainRamp);
    else
        dsp::ResizeZeroed(mGainRamp, rounded);
    mGain.mSampleRate = sampleRate;
    mGain.mStepCount = 1;
    mGain.UpdateCoefficients();
}

void VCF::ResetImpl(bool)
{
}

bool VCF::ControlPass(const dsp::ProcessContext& context)
{
    const std::uint32_t volumeOwn = kVolumeId - GetChildParameterCount();
    const bool volumeChanged = IsOwnChanged(volumeOwn);
    bool recomputed = false;
    if (const float* modulation = LiveInput(context, kVolumeInput))
    {
        mModulated = true;
        const float m = *modulation;
        if (m != mLastVolumeModulation || volumeChanged)
        {
            mLastVolumeModulation = m;
            ModuleParam& volume = mOwnParams[volumeOwn];
            mVolumeDb = volume.ValueOf(std::clamp(volume.GetNormalized() + m, 0.0f, 1.0f));
            recomputed = true;
        }
    }
    else if (volumeChanged || mModulated)
    {
        mModulated = false;
        mLastVolumeModulation = 0.0f;
        mVolumeDb = Own(kVolumeId);
        recomputed = true;
    }
    if (recomputed)
        mVolumeGain = VolumeGain(mVolumeDb);
    const float gain = mVolumeGain;
    if (resetPending)
    {
        mGain.Reset(gain);
    }
    else if (recomputed && static_cast<double>(gain) != mGain.mTarget)
    {
        mGain.SetTarget(gain);
    }

    float& marker = mEnvelope[3];
    if (LiveInput(context, kCutoffInput) != nullptr || LiveInput(context, kEnvelopeAmountInput) != nullptr)
        marker = dsp::kLiveMarker;
    else
        marker = Own(kEnvelopeAmountId) != 0.0f ? dsp::kLiveMarker : 0.0f;
    return true;
}

bool VCF::AudioPass(const dsp::ProcessContext& context)
{
    const std::uint32_t frames = context.frameCount;
    float* left = context.Output(0);
    float* right = context.Output(1);
    FilterVariant& variant = Variant();
    dsp::SemMultiModeFilter::SideBySide* queue = nullptr;
    bool gainGiven = false;
    if (variant.OwnPositionAt(FilterVariant::kBypassId) > 0.5f)
    {
        const float* inLeft = context.Input(0);
        const float* inRight = context.Input(1);
        if (left != nullptr && inLeft != nullptr && left != inLeft)
            std::memcpy(left, inLeft, sizeof(float) * frames);
        if (right != nullptr && inRight != nullptr && right != inRight)
            std::memcpy(right, inRight, sizeof(float) * frames);
    }
    else
    {
        float& value = mEnvelope[4];
        if (mEnvelope[3] != 0.0f)
        {
            const float amount = mOwnParams[kEnvelopeAmountId - GetChildParameterCount()].GetModulatedValue(
                context, kEnvelopeAmountInput);
            // The owner always supplies the envelope; a missing one counts as 0.
            const float* envelope = context.Input(kEnvelopeInput);
            const float env = envelope != nullptr ? *envelope : 0.0f;
            const float* cut = LiveInput(context, kCutoffInput);
            value = std::clamp((cut != nullptr ? *cut : 0.0f) + amount * env, -1.0f, 1.0f);
        }
        // A filter type set to mono by its own "Stereo" while the variant
        // plays stereo leaves the right output unwritten: it carries the
        // right input then, never an old block (which the gain below would
        // scale again every block).
        const float* inRight = context.Input(1);
        if (right != nullptr && inRight != nullptr && right != inRight)
            std::memcpy(right, inRight, sizeof(float) * frames);
        // The inputs the context has, then none (all of them in one copy of
        // a known length, as the layer gives them).
        if (context.inputs != nullptr && context.inputCount >= mChildInputs.size())
        {
            std::memcpy(mChildInputs.data(), context.inputs, sizeof(mChildInputs));
        }
        else
        {
            const std::size_t given = context.inputs != nullptr ? context.inputCount : 0;
            std::copy_n(context.inputs, given, mChildInputs.begin());
            std::fill(mChildInputs.begin() + given, mChildInputs.end(), nullptr);
        }
        mChildInputs[FilterVariant::kFreqInput] = mChildInputs[FilterVariant::kCombFreqInput] =
            mChildInputs[FilterVariant::kFormantShiftInput] = &value;
        // A settled volume other than silence may be given by the filter as
        // it writes its outputs (the same products as `ApplyVolume`'s).
        const auto settledGain = static_cast<float>(mGain.mCurrent);
        variant.OfferGain(left != nullptr && right != nullptr && mGain.mCurrent == mGain.mTarget && settledGain != 0.0f
                              ? settledGain
                              : 1.0f);
        dsp::RunModule(variant,
                       context.WithChannels(mChildInputs.data(), static_cast<std::uint32_t>(mChildInputs.size()),
                                            context.outputs, context.outputCount));
        queue = variant.QueuedIn();
        gainGiven = variant.GainGiven();
        variant.OfferGain(1.0f);
    }

    if (gainGiven)
        mLeastGain = static_cast<float>(mGain.mCurrent);
    if (left == nullptr || right == nullptr || gainGiven)
        return true;
    mVolumeOut[0] = left;
    mVolumeOut[1] = right;
    mVolumeFrames = frames;
    // The filter's queued block is not written yet: the volume follows it.
    if (queue != nullptr)
        queue->After([](void* self) { static_cast<VCF*>(self)->ApplyVolume(); }, this);
    else
        ApplyVolume();
    return true;
}

VCF::ShutSides VCF::CompareSides(const float* left, const float* right, std::uint32_t frames, float level)
{
    if (std::memcmp(left, right, sizeof(float) * frames) == 0)
        return ShutSides::kEqual;
    for (std::uint32_t i = 0; i < frames; ++i)
        if (!(std::abs(left[i] - right[i]) <= level))
            return ShutSides::kApart;
    return ShutSides::kClose;
}

void VCF::ApplyVolume()
{
    float* left = mVolumeOut[0];
    float* right = mVolumeOut[1];
    const std::uint32_t frames = mVolumeFrames;
    if (mGain.mCurrent == mGain.mTarget)
    {
        const auto g = static_cast<float>(mGain.mCurrent);
        mLeastGain = g;
        if (g == 1.0f)
            return;
        if (g == 0.0f)
        {
            mShutSides = mWatchShut ? CompareSides(left, right, frames, mShutLevel) : ShutSides::kUnseen;
            std::fill(left, left + frames, 0.0f);
            std::fill(right, right + frames, 0.0f);
            return;
        }
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            left[i] *= g;
            right[i] *= g;
        }
        return;
    }
    const std::uint32_t n = std::min<std::uint32_t>(frames, static_cast<std::uint32_t>(mGainRamp.size()));
    FillGainRamp(mGain, mGainRamp.data(), n);
    // The ramp moves one way: its least gain is at one of its ends (0 when
    // it closes onto silence, its outputs then not compared).
    mLeastGain = n != 0 ? std::min(mGainRamp[0], mGainRamp[n - 1]) : 0.0f;
    mShutSides = ShutSides::kUnseen;
    MultiplyByGains(left, mGainRamp.data(), n);
    MultiplyByGains(right, mGainRamp.data(), n);
}
} // namespace Quilvane::Processor
