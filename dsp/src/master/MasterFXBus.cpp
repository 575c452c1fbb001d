#include "master/MasterFXBus.h"

#include "effects/EffectTools.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::MasterDelaySlot,
                                                ::Quilvane::Processor::MasterReverbSlot>;

namespace Quilvane::Processor
{
namespace
{
constexpr std::uint32_t kNoBusSlot = ~0u;
/** The bus input feeding each delay-slot input from 2 on (inputs 0 and 1
    are the layer sum). */
constexpr std::array<std::uint32_t, MasterDelaySlot::kInputCount> kDelaySlotSources = {
    kNoBusSlot, kNoBusSlot, 4,  6,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
    19,         20,         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
/** The same for the reverb slot (inputs 0 and 1 are the delay's output). */
constexpr std::array<std::uint32_t, MasterReverbSlot::kInputCount> kReverbSlotSources = {
    kNoBusSlot, kNoBusSlot, 5, 7, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45};

void Sum(float* out, const float* a, const float* b, std::uint32_t frames)
{
    // A missing input adds 0 (which turns -0 into +0, as the sum does).
    if (a != nullptr && b != nullptr)
        for (std::uint32_t i = 0; i < frames; ++i)
            out[i] = a[i] + b[i];
    else if (a != nullptr || b != nullptr)
    {
        const float* only = a != nullptr ? a : b;
        for (std::uint32_t i = 0; i < frames; ++i)
            out[i] = only[i] + 0.0f;
    }
    else
        std::fill(out, out + frames, 0.0f);
}
} // namespace

MasterFXBus::MasterFXBus(std::string moduleName)
    : Container(std::move(moduleName), kInputCount, 2, std::forward_as_tuple("Delay"), std::forward_as_tuple("Reverb"))
{
    AddOwnParameter(dsp::fx::Stepped("FX_Enable", 2));
}

void MasterFXBus::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mRowSize = static_cast<std::uint32_t>(dsp::RoundUpToFour(maxFrames));
    dsp::ResizeZeroed(mDrySum, std::size_t(2) * mRowSize);
    mDryRowsSilent = false;
    dsp::ResizeZeroed(mDelayOut, std::size_t(2) * mRowSize);
    dsp::ResizeZeroed(mEnableRamp, mRowSize);
    mQuietFrames = 0;
    dsp::fx::SetUpSmoother(mEnableFade, 0.01, sampleRate);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mDelayInputs[c] = mRowSize > 0 ? Plane(mDrySum, c) : nullptr;
        mDelayOutputs[c] = mRowSize > 0 ? Plane(mDelayOut, c) : nullptr;
        mReverbInputs[c] = mDelayOutputs[c];
    }
}

void MasterFXBus::ResetImpl(bool)
{
    mQuietFrames = 0;
    // Fade from the opposite of what "FX_Enable" asks for: in from the dry
    // sum when on, out of the processed signal when off.
    mEnableFade.Reset(GetOwnParam(0).GetValue() > 0.5f ? 0.0f : 1.0f);
}

bool MasterFXBus::SetParameter(std::uint32_t index, float position)
{
    mQuietFrames = 0;
    return Container::SetParameter(index, position);
}

bool MasterFXBus::SetParameterValue(std::uint32_t index, float value)
{
    mQuietFrames = 0;
    return Container::SetParameterValue(index, value);
}

bool MasterFXBus::ControlPass(const dsp::ProcessContext&)
{
    if (IsOwnChanged(0))
    {
        mEnabled = GetOwnParam(0).GetValue() > 0.5f;
        mResetSlotsPending = !mEnabled;
    }
    dsp::fx::Retarget(mEnableFade, mEnabled ? 1.0f : 0.0f);
    return true;
}

bool MasterFXBus::AudioPass(const dsp::ProcessContext& context)
{
    const bool layersSilent = mLayersSilent;
    mSilentOutput = false;
    const std::uint32_t frames = context.frameCount;
    float* outLeft = context.Output(0);
    float* outRight = context.Output(1);
    if (frames > mRowSize || outLeft == nullptr || outRight == nullptr)
        return true;
    // Off and settled: the dry sum alone, no ramp to fill.
    if (!mEnabled && mEnableFade.mCurrent == mEnableFade.mTarget)
    {
        // Silent layers sum to +0: the bus's output is known to be silence.
        if (layersSilent)
        {
            std::fill(outLeft, outLeft + frames, 0.0f);
            std::fill(outRight, outRight + frames, 0.0f);
            mSilentOutput = true;
        }
        else
        {
            Sum(outLeft, context.Input(0), context.Input(2), frames);
            Sum(outRight, context.Input(1), context.Input(3), frames);
        }
        if (mResetSlotsPending)
        {
            GetDelaySlot().Reset(false);
            GetReverbSlot().Reset(false);
            mResetSlotsPending = false;
        }
        return true;
    }
    if (mQuietFrames != 0 && TryRepeatQuietBlock(context, layersSilent))
        return true;
    mQuietFrames = 0;
    float* ramp = mEnableRamp.data();
    dsp::fx::FillSmoothed(mEnableFade, ramp, frames);

    float* dryLeft = Plane(mDrySum, 0);
    float* dryRight = Plane(mDrySum, 1);
    // Silent layers sum to +0: rows that already hold it stay as they are.
    if (!(layersSilent && mDryRowsSilent && frames <= mDryRowsSilentFrames))
    {
        Sum(dryLeft, context.Input(0), context.Input(2), frames);
        Sum(dryRight, context.Input(1), context.Input(3), frames);
        mDryRowsSilentFrames = frames;
    }
    mDryRowsSilent = layersSilent;

    for (std::uint32_t j = 2; j < MasterDelaySlot::kInputCount; ++j)
        mDelayInputs[j] = context.Input(kDelaySlotSources[j]);
    // Silent layers make a dry sum of +0.
    const dsp::ProcessContext delayContext =
        context.WithChannels(mDelayInputs.data(), MasterDelaySlot::kInputCount, mDelayOutputs.data(), 2);
    MasterDelaySlot& delay = GetDelaySlot();
    const bool delaySilent = layersSilent && delay.TryRepeatRest(delayContext);
    if (!delaySilent)
    {
        const bool ran = dsp::RunModule(delay, delayContext);
        delay.NoteBlock(delayContext, ran, layersSilent);
    }
    for (std::uint32_t j = 2; j < MasterReverbSlot::kInputCount; ++j)
        mReverbInputs[j] = context.Input(kReverbSlotSources[j]);
    float* outputs[2] = {outLeft, outRight};
    const dsp::ProcessContext reverbContext =
        context.WithChannels(mReverbInputs.data(), MasterReverbSlot::kInputCount, outputs, 2);
    MasterReverbSlot& reverb = GetReverbSlot();
    const bool reverbSilent = delaySilent && reverb.TryRepeatRest(reverbContext);
    if (!reverbSilent)
    {
        // The delay's repeated silence reaches the plate as +0 in either
        // routing (a send scales it by a gain of at least 0); for this block only.
        dsp::Reverb& plate = reverb.GetVariant().Child<0>();
        plate.SetInputsSilent(delaySilent);
        const bool ran = dsp::RunModule(reverb, reverbContext);
        plate.SetInputsSilent(false);
        reverb.NoteBlock(reverbContext, ran, delaySilent);
    }
    // Silent layers and both slots repeating their silence: the dry sum and
    // the slots' output are +0, and so is their mix.
    if (reverbSilent)
    {
        mSilentOutput = true;
        // The slots' flags are clear now and stay so until something is set
        // or reset: a block alike repeats this one.
        if (mEnableFade.mCurrent == mEnableFade.mTarget)
        {
            mQuietFrames = frames;
            mQuietTempo = context.tempo;
        }
        return true;
    }

    for (std::uint32_t i = 0; i < frames; ++i)
    {
        outLeft[i] = dryLeft[i] + (outLeft[i] - dryLeft[i]) * ramp[i];
        outRight[i] = dryRight[i] + (outRight[i] - dryRight[i]) * ramp[i];
    }
    return true;
}

bool MasterFXBus::TryRepeatQuietBlock(const dsp::ProcessContext& context, bool layersSilent)
{
    const std::uint32_t frames = context.frameCount;
    if (!layersSilent || frames != mQuietFrames || !(context.tempo == mQuietTempo) || IsAnyOwnChanged() ||
        mEnableFade.mCurrent != mEnableFade.mTarget)
        return false;
    // Inputs 4 on carry the slots' modulation: a live one would reach them.
    if (context.AnyInputLiveFrom(4))
        return false;
    // What both slots' TryRepeatRest would do: their flags, the slot wet
    // and the delay's output rows already are as that leaves them. The fade
    // is settled, so its ramp (read only when the slots sound) stays as is.
    GetReverbSlot().GetVariant().RepeatRest(context);
    std::fill(context.Output(0), context.Output(0) + frames, 0.0f);
    std::fill(context.Output(1), context.Output(1) + frames, 0.0f);
    mSilentOutput = true;
    return true;
}

bool MasterFXBus::RestsQuietly(std::uint32_t frames, float tempo) const
{
    if (frames == 0 || frames > mRowSize || resetPending || IsAnyOwnChanged() ||
        mEnableFade.mCurrent != mEnableFade.mTarget)
        return false;
    // Off, the pass writes the silent layers' +0 and has no reset left to do.
    if (!mEnabled)
        return !mResetSlotsPending;
    return mQuietFrames == frames && tempo == mQuietTempo;
}

void MasterFXBus::RepeatQuietPhases(const dsp::ProcessContext& context, std::uint32_t count)
{
    if (mEnabled)
        GetReverbSlot().GetVariant().RepeatRest(context, count);
}

template <class Slot>
float MasterFXBus::MixPosition(Slot& slot)
{
    if (static_cast<std::int32_t>(slot.GetParameterValue(slot.OwnIndex(Slot::kRoutingMode))) != 0)
        return slot.GetParameter(slot.OwnIndex(Slot::kSendLevel));
    return slot.GetVariant().GetParameter(std::remove_reference_t<decltype(slot.GetVariant())>::kWetInternal);
}

float MasterFXBus::GetDelayModDestPosition(std::uint32_t k)
{
    MasterDelaySlot& slot = GetDelaySlot();
    MasterDelay& delay = slot.GetVariant();
    if (k == 0)
        return MixPosition(slot);
    if (k == 8)
        return slot.GetParameter(slot.OwnIndex(MasterDelaySlot::kOutputGain));
    if (k > 8)
        return 0.0f;
    constexpr std::uint32_t o = MasterDelay::kOctaverFirst;
    constexpr std::uint32_t t = MasterDelay::kTapeEchoFirst;
    std::uint32_t index = kNoBusSlot;
    switch (AlternativeInEffect(delay))
    {
    case 0:
    {
        constexpr std::array<std::uint32_t, 5> kDelay = {kNoBusSlot, kNoBusSlot, dsp::Delay::kFeedback,
                                                         dsp::Delay::kHPFreq, dsp::Delay::kLPFreq};
        if (k == 1)
            index = delay.GetParameter(dsp::Delay::kMidiSync) != 0.0f ? dsp::Delay::kDelayTimeSynced
                                                                      : dsp::Delay::kDelayTimeMs;
        else if (k < kDelay.size())
            index = kDelay[k];
        break;
    }
    case 1:
    {
        using O = dsp::OctaverDelay;
        constexpr std::array<std::uint32_t, 8> kOctaver = {kNoBusSlot,     kNoBusSlot,     o + O::kFeedback,
                                                           o + O::kHPFreq, o + O::kLPFreq, o + O::kPitchShift,
                                                           o + O::kSpray,  o + O::kDetune};
        if (k == 1)
            index = delay.GetParameter(o + O::kMidiSync) != 0.0f ? o + O::kDelayTimeSynced : o + O::kDelayTimeMs;
        else
            index = kOctaver[k];
        break;
    }
    case 2:
    {
        using T = dsp::SpaceEchoLite;
        constexpr std::array<std::uint32_t, 5> kTape = {kNoBusSlot, kNoBusSlot, t + T::kIntensity, t + T::kInputVolume,
                                                        t + T::kDelayTimeFine};
        // The tape echo runs tempo-synced whenever its time type is not free.
        if (k == 1)
            index = static_cast<std::int32_t>(delay.GetParameterValue(t + T::kDelayTimeType)) != 0
                        ? t + T::kDelayTimeSynced
                        : t + T::kDelayTime;
        else if (k < kTape.size())
            index = kTape[k];
        break;
    }
    default:
        break;
    }
    return index == kNoBusSlot ? 0.0f : delay.GetParameter(index);
}

float MasterFXBus::GetReverbModDestPosition(std::uint32_t k)
{
    MasterReverbSlot& slot = GetReverbSlot();
    MasterReverb& reverb = slot.GetVariant();
    if (k == 0)
        return MixPosition(slot);
    if (k == 4)
        return slot.GetParameter(slot.OwnIndex(MasterReverbSlot::kOutputGain));
    if (k > 4)
        return 0.0f;
    using Convo = engine::ConvoReverbWrapper<false>;
    constexpr std::uint32_t c = MasterReverb::kConvoFirst + Convo::kFirstOwn;
    constexpr std::array<std::uint32_t, 4> kPlate = {kNoBusSlot, dsp::Reverb::kLPBandWith, dsp::Reverb::kHPBandWith,
                                                     dsp::DattorroCore::kDecay};
    constexpr std::array<std::uint32_t, 4> kConvo = {kNoBusSlot, c + Convo::kLPFFreq, c + Convo::kHPFFreq, kNoBusSlot};
    const std::uint64_t inEffect = AlternativeInEffect(reverb);
    const std::uint32_t index = inEffect == 0 ? kPlate[k] : inEffect == 1 ? kConvo[k] : kNoBusSlot;
    return index == kNoBusSlot ? 0.0f : reverb.GetParameter(index);
}
} // namespace Quilvane::Processor
