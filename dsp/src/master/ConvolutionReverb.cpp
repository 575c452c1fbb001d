#include "master/ConvolutionReverb.h"

#include "effects/EffectTools.h"

#include "LibSndFile.h"

#include <libresample.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
constexpr float kHalfPi = 1.5707964f;
/** The resampler's factor bounds. */
constexpr double kMinFactor = 1.0 / 256.0;
constexpr double kMaxFactor = 256.0;
/** Planes of the work buffer. */
enum Plane : std::uint32_t
{
    kPreDelayedLeft = 0,
    kPreDelayedRight,
    kWetLeft,
    kWetRight,
    kCrossfadeRamp,
    kNextWetLeft,
    kNextWetRight,
    kPreDelayRamp,
    kDecimatedLeft,
    kDecimatedRight,
    kWetRamp,
    kDryRamp,
    kPlaneCount
};

std::vector<ModuleParam> ConvolutionParams()
{
    using namespace fx;
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::InitContinuous("Wet"));
    p.push_back(Linear("IRGain", -40.0f, 40.0f));
    p.push_back(Linear("PreDelayMs", 0.0f, 1000.0f));
    p.push_back(ModuleParam::InitContinuous("Decay"));
    p.push_back(Linear("Stretch", 0.1f, 2.0f));
    p.push_back(ModuleParam::InitContinuous("LengthFactor"));
    p.push_back(ModuleParam::InitContinuous("EngineCrossfadeDuration"));
    p.push_back(Stepped("ImpulseUpdateBehaviour", 2));
    p.push_back(Linear("ImpulseUpdatePollingTime", 100.0f, 1000.0f));
    p.push_back(Stepped("ImpulseFadeBehaviour", 2));
    return p;
}

void Scale(ConvolutionReverb::Channel& channel, float gain)
{
    for (float& x : channel)
        x *= gain;
}
} // namespace

const ConvolutionReverb::ConvoEngineConfig ConvolutionReverb::kBaseConfig = {
    2048, {{1024, 4, 0}, {4096, 8, 0}, {32768, 8, 1}, {65536, 8, 1}}};

ConvolutionReverb::ConvolutionReverb(std::string moduleName)
    : UnitModule(std::move(moduleName), 2, 2, ConvolutionParams())
{
    SetParameterValue(kIRGain, 0.0f);
    SetParameterValue(kDecay, 1.0f);
    SetParameterValue(kStretch, 1.0f);
    SetParameterValue(kLengthFactor, 1.0f);
    SetParameterValue(kEngineCrossfadeDuration, 1.0f);
    SetParameterValue(kImpulseUpdatePollingTime, 500.0f);
}

// ---------------------------------------------------------------------------
// The impulse pipeline

ConvolutionReverb::ConfigFunction ConvolutionReverb::MakeConvoEngineConfig(const ConvoEngineConfig& base)
{
    return [base](std::uint64_t length, std::uint64_t blockSize, float) {
        ConvoEngineConfig config;
        if (length <= base.head)
        {
            config.head = length;
            return config;
        }
        config.head = std::max<std::uint64_t>(base.head, 2 * blockSize);
        if (config.head >= length)
            return config;
        std::uint64_t covered = config.head;
        for (const PartitionGroup& group : base.groups)
            for (std::uint64_t k = 0; k < group.count; ++k)
            {
                if (k == 0)
                    config.groups.push_back({group.size, 1, group.worker});
                else
                    ++config.groups.back().count;
                covered += group.size;
                if (covered >= length)
                    return config;
            }
        while (!config.groups.empty() && covered < length)
        {
            ++config.groups.back().count;
            covered += config.groups.back().size;
        }
        return config;
    };
}

bool ConvolutionReverb::ReadImpulseFile(const std::string& path, Channel& left, Channel& right,
                                        float& fileSampleRate)
{
    LibSndFile file;
    SF_INFO info{};
    if (!file.Open(path.c_str(), SFM_READ, &info))
        return false;
    info = file.GetInfo();
    if (info.channels != 1 && info.channels != 2)
        return false;
    const auto limit = static_cast<sf_count_t>(kMaxImpulseMs * info.samplerate / 1000.0);
    const sf_count_t frames = std::min<sf_count_t>(limit, info.frames);
    std::vector<float> interleaved(static_cast<std::size_t>(std::max<sf_count_t>(frames, 0)) * info.channels);
    const sf_count_t read = frames > 0 ? file.ReadFloatFrames(interleaved.data(), frames) : 0;
    file.Close();
    left.assign(static_cast<std::size_t>(std::max<sf_count_t>(frames, 0)), 0.0f);
    right.clear();
    if (info.channels == 2)
        right.assign(left.size(), 0.0f);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        left[i] = interleaved[i * info.channels];
        if (info.channels == 2)
            right[i] = interleaved[i * 2 + 1];
    }
    fileSampleRate = static_cast<float>(info.samplerate);
    return read == frames;
}

void ConvolutionReverb::ResampleChannel(Channel& channel, double ratio)
{
    const std::size_t n = channel.size();
    const auto length = static_cast<std::size_t>(std::floor(ratio * static_cast<double>(n)));
    if (length == 0)
    {
        const float first = n > 0 ? channel[0] : 0.0f;
        channel.assign(1, first);
        return;
    }
    Channel output(length, 0.0f);
    // A fresh high-quality resampler per channel: its state starts clear.
    void* handle = resample_open(1, kMinFactor, kMaxFactor);
    if (handle != nullptr)
    {
        int used = 0;
        resample_process(handle, ratio, channel.data(), static_cast<int>(n), 1, &used, output.data(),
                         static_cast<int>(length));
        resample_close(handle);
    }
    channel = std::move(output);
}

std::uint32_t ConvolutionReverb::ChooseDecimation(float sampleRate, float maxEngineRate, bool allowed,
                                                  std::uint64_t blockSize)
{
    if (!allowed || sampleRate <= maxEngineRate)
        return 0;
    const auto rate = static_cast<std::int64_t>(sampleRate);
    std::uint32_t factor = 0;
    for (std::uint32_t f : {2u, 4u, 6u, 8u})
        if (rate % f == 0 && sampleRate / static_cast<float>(f) <= maxEngineRate)
        {
            factor = f;
            break;
        }
    if (factor != 0 && blockSize % (4u * factor) != 0)
        return 0;
    return factor;
}

void ConvolutionReverb::ShapeImpulse(Channel& left, Channel& right, float fileSampleRate,
                                     const SwapEngineParams& params, float sampleRate, std::uint32_t decimation,
                                     const IrDecayData* decayData)
{
    if (params.lengthFactor != 1.0f)
        for (Channel* channel : {&left, &right})
            if (!channel->empty())
                channel->resize(std::max<std::size_t>(
                                    1, static_cast<std::size_t>(double(channel->size()) * params.lengthFactor)),
                                0.0f);

    if (decayData != nullptr && params.decay != 1.0f && fileSampleRate > 0.0f)
    {
        const double measured = decayData->rate;
        const double target = params.decay <= 0.0f ? 20000.0 : std::min(measured / params.decay, 20000.0);
        const auto onset = static_cast<std::size_t>(std::floor(double(fileSampleRate) * decayData->onset));
        for (Channel* channel : {&left, &right})
            for (std::size_t i = 0; onset + i < channel->size(); ++i)
                (*channel)[onset + i] *=
                    static_cast<float>(std::exp(-0.115129255 * (target - measured) * double(i) / fileSampleRate));
    }

    const double factor = decimation != 0 ? double(decimation) : 1.0;
    // Without a file rate there is nothing to resample against.
    const double ratio = fileSampleRate > 0.0f
                             ? double(params.stretch) * double(sampleRate) / (double(fileSampleRate) * factor)
                             : 1.0;
    if (ratio != 1.0)
    {
        const double clamped = std::clamp(ratio, kMinFactor, kMaxFactor);
        ResampleChannel(left, clamped);
        if (!right.empty())
            ResampleChannel(right, clamped);
    }
    if (right.empty())
        right = left;

    const float gain = static_cast<float>(std::exp2(0.166096404 * double(params.irGainDb)) / ratio);
    Scale(left, gain);
    Scale(right, gain);

    if (decayData == nullptr && params.decay != 1.0f)
    {
        const double k = 5.0 * double(params.decay) - 5.0;
        const double engineRate = double(sampleRate) / factor;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            const auto shape = static_cast<float>(std::exp(k * double(i) / engineRate));
            left[i] *= shape;
            if (i < right.size())
                right[i] *= shape;
        }
    }
}

// ---------------------------------------------------------------------------
// The module

void ConvolutionReverb::SetImpulsePath(const char* path, std::size_t length, bool, bool, float)
{
    mPathLength = path != nullptr ? std::min(length, kMaxPathLength) : 0;
    if (mPathLength > 0)
        std::memcpy(mPath.data(), path, mPathLength);
    ReadImpulseParams();
}

void ConvolutionReverb::ReadImpulseParams()
{
    mImpulseParams = {GetParameterValue(kIRGain), GetParameterValue(kDecay), GetParameterValue(kStretch),
                      GetParameterValue(kLengthFactor)};
}

void ConvolutionReverb::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate.store(sampleRate);
    mBlockSize.store(maxFrames);
    mDecimation.store(ChooseDecimation(sampleRate, mMaxEngineRate.load(), mDecimationAllowed.load(), maxFrames));
    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(kPlaneCount) * mRowSize);
    // Room for the longest pre-delay.
    const auto lineSize = static_cast<std::int32_t>(std::floor(0.001 * double(sampleRate) * 1000.0)) + 5;
    for (DelayLineBase<float>& line : mPreDelay)
    {
        line.Resize(lineSize);
        line.Clear();
    }
    fx::SetUpSmoother(mPreDelaySmoother, 0.2, sampleRate);
    fx::SetUpSmoother(mDrySmoother, 0.002, sampleRate);
    fx::SetUpSmoother(mWetSmoother, 0.002, sampleRate);
    mPollingInterval =
        static_cast<std::uint64_t>(std::floor(double(sampleRate) * GetParameterValue(kImpulseUpdatePollingTime) * 0.001));
}

void ConvolutionReverb::AimMix(bool jump)
{
    const float angle = params[kWet].GetNormalized() * kHalfPi;
    const float dry = std::cos(angle);
    const float wet = std::sin(angle);
    if (jump)
    {
        mDrySmoother.Reset(dry);
        mWetSmoother.Reset(wet);
        return;
    }
    fx::Retarget(mDrySmoother, dry);
    fx::Retarget(mWetSmoother, wet);
}

void ConvolutionReverb::ResetImpl(bool)
{
    for (DelayLineBase<float>& line : mPreDelay)
        line.Clear();
    mPreDelaySmoother.Reset(GetParameterValue(kPreDelayMs) * 0.001f * mSampleRate.load());
    AimMix(true);
}

bool ConvolutionReverb::ControlPass(const ProcessContext& context)
{
    const bool polled = static_cast<std::int32_t>(GetParameterValue(kImpulseUpdateBehaviour)) == 1;
    mSamplesSincePoll += context.frameCount;
    if (changed[kImpulseUpdatePollingTime])
        mPollingInterval = static_cast<std::uint64_t>(
            std::floor(double(mSampleRate.load()) * GetParameterValue(kImpulseUpdatePollingTime) * 0.001));

    // Impulse parameters: stored now; the engine that would be rebuilt from
    // them is not part of the module yet, so a rebuild due now or at the next
    // polling tick only clears the dirty state.
    const SwapEngineParams before = mImpulseParams;
    if (changed[kIRGain])
        mImpulseParams.irGainDb = GetParameterValue(kIRGain);
    if (changed[kDecay])
        mImpulseParams.decay = GetParameterValue(kDecay);
    if (changed[kStretch])
        mImpulseParams.stretch = GetParameterValue(kStretch);
    if (changed[kLengthFactor])
        mImpulseParams.lengthFactor = GetParameterValue(kLengthFactor);
    if (mImpulseParams != before && polled)
        mImpulseDirty = true;
    if (polled && mPollingInterval > 0 && mSamplesSincePoll > mPollingInterval)
    {
        mSamplesSincePoll %= mPollingInterval;
        mImpulseDirty = false;
    }

    if (changed[kPreDelayMs])
        fx::Retarget(mPreDelaySmoother, GetParameterValue(kPreDelayMs) * 0.001f * mSampleRate.load());
    if (changed[kWet])
        AimMix(false);
    return true;
}

bool ConvolutionReverb::AudioPass(const ProcessContext& context)
{
    const std::uint32_t frames = context.frameCount;
    if (frames > mRowSize)
        return false;
    const bool stereoIn = context.inputCount >= 2 && context.Input(1) != nullptr;
    const bool stereoOut = context.outputCount >= 2 && context.Output(1) != nullptr;
    const std::uint32_t inputs = stereoIn ? 2 : 1;

    // Pre-delay: an interpolated read at the smoothed delay, bypassed (but
    // still fed) while the delay stays under two samples.
    float* ramp = PlanePtr(kPreDelayRamp);
    fx::FillSmoothed(mPreDelaySmoother, ramp, frames);
    const bool bypassDelay = frames == 0 || ramp[0] < 2.0f || ramp[frames - 1] < 2.0f;
    for (std::uint32_t c = 0; c < inputs; ++c)
    {
        const float* in = context.Input(c);
        float* delayed = PlanePtr(kPreDelayedLeft + c);
        DelayLineBase<float>& line = mPreDelay[c];
        for (std::uint32_t j = 0; j < frames; ++j)
        {
            const float x = in != nullptr ? in[j] : 0.0f;
            if (bypassDelay)
                delayed[j] = x;
            else
            {
                const float d = ramp[j];
                const auto whole = static_cast<std::int32_t>(d);
                delayed[j] = line.ReadInterpolated(whole, d - float(whole));
            }
            line.Write(x);
        }
    }

    // No engine: the wet signal is the pre-delayed input at the IR gain.
    const float gain = fx::DecibelsToGain(GetParameterValue(kIRGain));
    float* wetLeft = PlanePtr(kWetLeft);
    float* wetRight = PlanePtr(kWetRight);
    const float* delayedLeft = PlanePtr(kPreDelayedLeft);
    const float* delayedRight = PlanePtr(stereoIn ? kPreDelayedRight : kPreDelayedLeft);
    for (std::uint32_t j = 0; j < frames; ++j)
    {
        wetLeft[j] = delayedLeft[j] * gain;
        wetRight[j] = delayedRight[j] * gain;
    }

    float* wet = PlanePtr(kWetRamp);
    float* dry = PlanePtr(kDryRamp);
    fx::FillSmoothed(mWetSmoother, wet, frames);
    fx::FillSmoothed(mDrySmoother, dry, frames);
    const float* inLeft = context.Input(0);
    const float* inRight = stereoIn ? context.Input(1) : inLeft;
    auto mix = [&](float* out, const float* in, const float* wetPlane) {
        if (out == nullptr)
            return;
        for (std::uint32_t j = 0; j < frames; ++j)
            out[j] = dry[j] * (in != nullptr ? in[j] : 0.0f) + wet[j] * wetPlane[j];
    };
    mix(context.Output(0), inLeft, wetLeft);
    if (stereoOut)
        mix(context.Output(1), inRight, wetRight);
    return true;
}
} // namespace Quilvane::dsp
