#include "master/MasterFXWrapper.h"

#include "effects/EffectTools.h"

#include <algorithm>

template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::MasterDelay>;
template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::MasterReverb>;

namespace Quilvane::Processor
{
template <class Variant>
MasterFXWrapper<Variant>::MasterFXWrapper(std::string moduleName)
    : Container(std::move(moduleName), kInputCount, 2), mSlotInputs(Variant::kInputCount, nullptr)
{
    using namespace dsp::fx;
    this->AddOwnParameter(Linear("OutputGain", -24.0f, 24.0f));
    this->AddOwnParameter(Stepped("RoutingMode", 2));
    this->AddOwnParameter(Mapped("SendLevel", kExponentialMapping, -70.0f, 0.0f, -1.5f));
    this->AddOwnParameter(dsp::ModuleParam::InitContinuous("Wet"));
}

template <class Variant>
void MasterFXWrapper<Variant>::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mRowSize = static_cast<std::uint32_t>(dsp::RoundUpToFour(maxFrames));
    dsp::ResizeZeroed(mSlotBuffers, std::size_t(4) * mRowSize);
    mMaxBlock = std::max<std::uint32_t>(maxFrames, 1);
    dsp::fx::SetUpSmoother(mOutputGainFade, 0.01, sampleRate);
    dsp::fx::SetUpSmoother(mSendGainFade, 0.01, sampleRate, mMaxBlock);
}

template <class Variant>
float MasterFXWrapper<Variant>::SendGain(const dsp::ProcessContext* context)
{
    if (!mSendMode)
        return 1.0f;
    dsp::ModuleParam& level = this->GetOwnParam(kSendLevel);
    return dsp::fx::DecibelsToGain(context != nullptr ? level.GetModulatedValue(*context, 3) : level.GetValue());
}

template <class Variant>
bool MasterFXWrapper<Variant>::IsUnityGain() const
{
    return dsp::fx::IsSettled(mOutputGainFade) && mOutputGainFade.mCurrent == 1.0;
}

template <class Variant>
void MasterFXWrapper<Variant>::ResetImpl(bool)
{
    mOutputGainFade.Reset(dsp::fx::DecibelsToGain(this->GetOwnParam(kOutputGain).GetValue()));
    mSendGainFade.Reset(SendGain(nullptr));
}

template <class Variant>
bool MasterFXWrapper<Variant>::ControlPass(const dsp::ProcessContext& context)
{
    const float gain = dsp::fx::DecibelsToGain(this->GetOwnParam(kOutputGain).GetModulatedValue(context, 2));
    dsp::fx::Retarget(mOutputGainFade, gain);

    if (this->IsOwnChanged(kRoutingMode) || this->IsOwnChanged(kWet))
    {
        const bool send = static_cast<std::int32_t>(this->GetOwnParam(kRoutingMode).GetValue()) == 1;
        // Entering send routing restarts the effect in use from silence.
        if (send && !mSendMode)
            GetVariant().Reset(false);
        mSendMode = send;
    }
    // The same value arrives block after block: it reaches only the effects'
    // wet parameters that no longer hold it (a host may have written one).
    GetVariant().ResendParameterValue(Variant::kWetInternal, mSendMode ? 1.0f : this->GetOwnParam(kWet).GetValue());

    dsp::fx::Retarget(mSendGainFade, SendGain(&context));
    // The audio pass reads no gain row while the gain rests at exactly 1.
    if (context.frameCount <= mRowSize && !IsUnityGain())
        dsp::fx::FillSmoothed(mOutputGainFade, Plane(2), context.frameCount);
    return true;
}

template <class Variant>
bool MasterFXWrapper<Variant>::IsSettledBypass()
{
    Variant& variant = GetVariant();
    const std::uint32_t first = variant.GetChildParameterCount();
    if (variant.GetParameter(first + Variant::kBypass) <= 0.5f)
        return false;
    const dsp::SmootherSRL& fade = variant.GetSwitcher().GetBypassFade();
    return variant.GetParameter(first + Variant::kCrossfadeOnBypass) <= 0.5f ||
           (fade.mCurrent == 0.0f && fade.mTarget == 0.0f);
}

template <class Variant>
bool MasterFXWrapper<Variant>::AudioPass(const dsp::ProcessContext& context)
{
    const std::uint32_t frames = context.frameCount;
    if (frames > mRowSize)
        return false;
    const bool bypassed = IsSettledBypass();
    float* left = context.Input(0);
    float* right = context.Input(1);
    if (mSendMode && !bypassed)
    {
        float* send = Plane(3);
        mSendGainFade.Process(send, frames);
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            const float* in = context.Input(c);
            float* scaled = Plane(c);
            for (std::uint32_t i = 0; i < frames; ++i)
                scaled[i] = (in != nullptr ? in[i] : 0.0f) * send[i];
        }
        mSlotInputs[0] = Plane(0);
        mSlotInputs[1] = Plane(1);
    }
    else
    {
        mSlotInputs[0] = left;
        mSlotInputs[1] = right;
    }
    for (std::uint32_t j = 2; j < Variant::kInputCount; ++j)
        mSlotInputs[j] = context.Input(j + 4);
    dsp::RunModule(GetVariant(), context.WithChannels(mSlotInputs.data(), Variant::kInputCount, context.outputs,
                                                      std::min<std::uint32_t>(context.outputCount, 2)));
    if (bypassed)
        return true;

    const float* gain = Plane(2);
    const bool unity = IsUnityGain();
    for (std::uint32_t c = 0; c < std::min<std::uint32_t>(context.outputCount, 2); ++c)
    {
        float* out = context.Output(c);
        if (out == nullptr)
            continue;
        const float* in = context.Input(c);
        if (mSendMode && in != nullptr)
            for (std::uint32_t i = 0; i < frames; ++i)
                out[i] += in[i];
        if (!unity)
            for (std::uint32_t i = 0; i < frames; ++i)
                out[i] *= gain[i];
    }
    return true;
}

template <class Variant>
bool MasterFXWrapper<Variant>::TryRepeatRest(const dsp::ProcessContext& context)
{
    if (mRestFrames == 0 || mRestFrames != context.frameCount || this->resetPending || this->IsAnyOwnChanged() ||
        context.outputCount < 2 || context.Output(0) == nullptr || context.Output(1) == nullptr)
        return false;
    if (context.AnyInputLiveFrom(2))
        return false;
    // The control pass hands the slot wet on every block; a value it had to
    // resend changes what the effect sees: that block runs in full.
    GetVariant().ResendParameterValue(Variant::kWetInternal, mSendMode ? 1.0f : this->GetOwnParam(kWet).GetValue());
    if (!GetVariant().RepeatsRest(context))
        return false;
    GetVariant().RepeatRest(context);
    dsp::FinishModuleBlock(*this);
    for (std::uint32_t c = 0; c < 2; ++c)
        std::fill(context.Output(c), context.Output(c) + context.frameCount, 0.0f);
    return true;
}

template <class Variant>
void MasterFXWrapper<Variant>::NoteBlock(const dsp::ProcessContext& context, bool ran, bool silentInputs)
{
    // Insert routing and a settled gain of at least 0 keep the effect's
    // silence +0; the effect itself must rest as well.
    const bool rests = ran && silentInputs && !mSendMode && dsp::fx::IsSettled(mOutputGainFade) &&
                       mOutputGainFade.mCurrent >= 0.0 && context.frameCount <= mRowSize &&
                       GetVariant().RepeatsRest(context);
    mRestFrames = rests ? context.frameCount : 0;
}

template class MasterFXWrapper<MasterDelay>;
template class MasterFXWrapper<MasterReverb>;
} // namespace Quilvane::Processor
