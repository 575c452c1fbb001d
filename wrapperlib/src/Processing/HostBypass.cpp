#include "Processing/HostBypass.h"

#include <algorithm>
#include <cstring>

namespace Quilvane::WrapperLib
{
namespace Vst = Steinberg::Vst;

void HostBypass::Bind(std::uint32_t id, bool on)
{
    mId.store(id, std::memory_order_release);
    mOn.store(id != kNoParameter && on, std::memory_order_release);
    mGain = IsOn() ? 0.0f : 1.0f;
}

void HostBypass::SetSampleRate(double rate)
{
    if (rate > 0.0)
        mStep.store(static_cast<float>(1.0 / (rate * kFadeSeconds)), std::memory_order_relaxed);
}

void HostBypass::ReadChanges(Vst::IParameterChanges* changes)
{
    const std::uint32_t id = GetParameterId();
    if (changes == nullptr || id == kNoParameter)
        return;
    const Steinberg::int32 count = changes->getParameterCount();
    for (Steinberg::int32 index = 0; index < count; ++index)
    {
        Vst::IParamValueQueue* queue = changes->getParameterData(index);
        if (queue == nullptr || queue->getParameterId() != id || queue->getPointCount() < 1)
            continue;
        Steinberg::int32 offset = 0;
        Vst::ParamValue value = 0.0;
        if (queue->getPoint(queue->getPointCount() - 1, offset, value) == Steinberg::kResultOk)
            mOn.store(value > 0.5, std::memory_order_release);
    }
}

HostBypass::Written HostBypass::Apply(Vst::ProcessData& data)
{
    const float target = IsOn() ? 0.0f : 1.0f;
    if (mGain == target && target == 1.0f)
        return Written::kNothing;
    const std::int32_t frames = data.numSamples;
    if (frames < 1 || data.outputs == nullptr)
        return Written::kNothing;
    // Bypassed with the fade over: each channel is cleared to +0 (a gain of 0
    // would leave -0 where a sample was negative).
    const bool silence = mGain == 0.0f && target == 0.0f;
    const float step = mStep.load(std::memory_order_relaxed);
    float end = mGain;
    for (std::int32_t bus = 0; bus < data.numOutputs; ++bus)
    {
        Vst::AudioBusBuffers& buffers = data.outputs[bus];
        if (buffers.channelBuffers32 == nullptr)
            continue;
        for (std::int32_t channel = 0; channel < buffers.numChannels; ++channel)
        {
            float* samples = buffers.channelBuffers32[channel];
            if (samples == nullptr)
                continue;
            if (silence)
            {
                std::memset(samples, 0, sizeof(float) * static_cast<std::size_t>(frames));
                continue;
            }
            // A straight line from the block's start gain towards the target,
            // the same on every channel.
            float gain = mGain;
            for (std::int32_t i = 0; i < frames; ++i)
            {
                gain = target > gain ? std::min(gain + step, target) : std::max(gain - step, target);
                samples[i] *= gain;
            }
            end = gain;
        }
    }
    if (mGain != target && end == mGain)
    {
        // No channel to fade: the gain still moves with time.
        const float moved = step * static_cast<float>(frames);
        end = target > mGain ? std::min(mGain + moved, target) : std::max(mGain - moved, target);
    }
    mGain = end;
    return silence ? Written::kSilenced : Written::kFaded;
}

void HostBypass::ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t)
{
    if (id == GetParameterId())
        mOn.store(value.GetFloat() > 0.5f, std::memory_order_release);
}
} // namespace Quilvane::WrapperLib
