#include "synth/VCA.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <xmmintrin.h>

template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::VCA, 16,
                                                ::Quilvane::engine::ClonerMode::kPerVoice>;

namespace Quilvane::Processor
{
namespace
{
constexpr std::uint32_t kExponential = 4;
constexpr float kVcaSilentDb = -70.0f;

std::vector<dsp::ModuleParam> VCAParameters()
{
    std::vector<dsp::ModuleParam> params;
    params.push_back(dsp::ModuleParam::InitMapped("Volume", kExponential, false, kVcaSilentDb, 12.0f, -2.0f, 0.5f));
    params.push_back(dsp::ModuleParam::InitContinuous("VeloModAmount"));
    params.push_back(dsp::ModuleParam::InitContinuous("Velocity"));
    return params;
}

void SetUpSmoother(dsp::SmootherInterpLPF& smoother, float sampleRate, std::uint32_t length)
{
    smoother.mSampleRate = sampleRate;
    smoother.UpdateCoefficients();
    smoother.SetInterpolationLength(std::max<std::uint32_t>(length, 1));
}
} // namespace

VCA::VCA() : dsp::UnitModule("", 4, 2, VCAParameters())
{
}

float VCA::GainOfDecibels(float decibels)
{
    if (decibels == kVcaSilentDb)
        return 0.0f;
    return std::exp2(decibels * 0.1660964f);
}

void VCA::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    const std::size_t block = dsp::RoundUpToFour(maxFrames);
    dsp::ResizeZeroed(mSmootherBlocks, 3 * block);
    float* base = mSmootherBlocks.empty() ? nullptr : mSmootherBlocks.data();
    mVolumeBlock = base;
    mAmountBlock = base != nullptr ? base + block : nullptr;
    mVelocityBlock = base != nullptr ? base + 2 * block : nullptr;
    for (dsp::SmootherInterpLPF* smoother : {&mVolumeSmoother, &mAmountSmoother, &mVelocitySmoother})
        SetUpSmoother(*smoother, sampleRate, maxFrames);
}

void VCA::ResetImpl(bool)
{
    mAmountSmoother.Reset(GetParameterValue(kVeloModAmount));
    mVelocitySmoother.Reset(GetParameterValue(kVelocity));
}

void VCA::ApplyVolume(float decibels)
{
    mVolumeDb = decibels;
    const float gain = GainOfDecibels(decibels);
    if (resetPending)
        mVolumeSmoother.Reset(gain);
    else
        mVolumeSmoother.SetTarget(gain);
}

bool VCA::ControlPass(const dsp::ProcessContext& context)
{
    dsp::ModuleParam& volume = params[kVolume];
    const bool volumeChanged = changed[kVolume] != 0;
    if (context.inputCount >= 4 && context.IsInputLive(3))
    {
        mVolumeModulated = 1;
        const float m = context.inputs[3][0];
        if (m != mVolumeModInput || volumeChanged)
        {
            mVolumeModInput = m;
            ApplyVolume(volume.ValueOf(std::clamp(volume.GetNormalized() + m, 0.0f, 1.0f)));
        }
        else if (resetPending)
        {
            mVolumeSmoother.Reset(GainOfDecibels(mVolumeDb));
        }
    }
    else if (volumeChanged || mVolumeModulated != 0)
    {
        mVolumeModulated = 0;
        mVolumeModInput = 0.0f;
        ApplyVolume(volume.GetValue());
    }
    else if (resetPending)
    {
        mVolumeSmoother.Reset(GainOfDecibels(mVolumeDb));
    }
    if (changed[kVeloModAmount] != 0)
        mAmountSmoother.SetTarget(GetParameterValue(kVeloModAmount));
    if (changed[kVelocity] != 0)
        mVelocitySmoother.SetTarget(GetParameterValue(kVelocity));
    return true;
}

bool VCA::AudioPass(const dsp::ProcessContext& context)
{
    const float* left = context.Input(0);
    const float* right = context.Input(1);
    const float* amplitude = context.Input(2);
    float* outLeft = context.Output(0);
    float* outRight = context.Output(1);
    if (outLeft == nullptr || outRight == nullptr)
        return true;
    // Whole groups of four frames.
    const std::uint32_t frames = context.frameCount & ~3u;
    if (left == nullptr || right == nullptr || amplitude == nullptr)
    {
        // No voice signal or no amplitude: silence, never an old block.
        std::fill(outLeft, outLeft + frames, 0.0f);
        std::fill(outRight, outRight + frames, 0.0f);
        return true;
    }
    const auto settled = [](const dsp::SmootherInterpLPF& s) { return s.mCurrent == s.mTarget; };
    if (settled(mVolumeSmoother) && settled(mAmountSmoother) && settled(mVelocitySmoother))
    {
        const auto volume = static_cast<float>(mVolumeSmoother.mCurrent);
        const auto amount = static_cast<float>(mAmountSmoother.mCurrent);
        const auto velocity = static_cast<float>(mVelocitySmoother.mCurrent);
        const float gain = volume * (velocity * amount + (1.0f - amount));
        // Four frames at a time, each lane as one frame: (amplitude gain)
        // times the signal; the right input is read after the left output
        // is written, as frame by frame.
        const __m128 g = _mm_set1_ps(gain);
        const __m128 bias = _mm_set1_ps(mZeroBias);
        for (std::uint32_t i = 0; i < frames; i += 4)
        {
            const __m128 t = _mm_mul_ps(_mm_loadu_ps(amplitude + i), g);
            _mm_storeu_ps(outLeft + i, _mm_add_ps(bias, _mm_mul_ps(_mm_loadu_ps(left + i), t)));
            _mm_storeu_ps(outRight + i, _mm_add_ps(bias, _mm_mul_ps(_mm_loadu_ps(right + i), t)));
        }
        return true;
    }
    if (mVolumeBlock == nullptr || frames > mSmootherBlocks.size() / 3)
        return true;
    mVolumeSmoother.Process(mVolumeBlock, frames);
    mAmountSmoother.Process(mAmountBlock, frames);
    mVelocitySmoother.Process(mVelocityBlock, frames);
    const float bias = mZeroBias;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float amount = mAmountBlock[i];
        const float d = (amount * mVelocityBlock[i] + (1.0f - amount)) * (mVolumeBlock[i] * amplitude[i]);
        outLeft[i] = bias + left[i] * d;
        outRight[i] = bias + right[i] * d;
    }
    return true;
}
} // namespace Quilvane::Processor
