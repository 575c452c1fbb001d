#include "primitives/PolyBlepSineBase.h"

#include "primitives/PolyBlepMath.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
using namespace polyblep;

template <bool FourLanes>
PolyBlepSineBase<FourLanes>::PolyBlepSineBase(std::string moduleName)
    : UnitModule(std::move(moduleName), 5, 1, []() -> const std::vector<ModuleParam>& {
          static const std::vector<ModuleParam> records =
              SharedContinuousRecords({"On", "HSSlave", "HSPhase0", "AAOn", "FMOn"});
          return records;
      }())
{
}

template <bool FourLanes>
void PolyBlepSineBase<FourLanes>::PrepareImpl(std::uint32_t, float)
{
}

template <bool FourLanes>
void PolyBlepSineBase<FourLanes>::ResetImpl(bool)
{
    mLastStepAmp = 0.0f;
    mLastSlopeAmp = 0.0f;
}

template <bool FourLanes>
bool PolyBlepSineBase<FourLanes>::ControlPass(const ProcessContext&)
{
    if (!anyChanged)
        return true;
    auto on = [&](std::uint32_t index) { return params[index].GetValue() >= 0.5f; };
    if (changed[kOn])
    {
        mEnabled = on(kOn);
        ResetImpl(false);
    }
    if (changed[kAAOn] || changed[kHSSlave])
    {
        mSyncCorrections = on(kAAOn) && on(kHSSlave);
        ResetImpl(false);
    }
    if (changed[kFMOn])
        mPerSampleIncrement = on(kFMOn);
    if (changed[kHSPhase0])
    {
        mPhase0 = params[kHSPhase0].GetValue();
        mSinPhase0 = std::sin(kTwoPi * mPhase0);
        mCosPhase0 = std::cos(kTwoPi * mPhase0);
    }
    return true;
}

template <bool FourLanes>
bool PolyBlepSineBase<FourLanes>::AudioPass(const ProcessContext& context)
{
    float* out = context.Output(0);
    const float* phase = context.Input(0);
    const std::uint32_t frames = context.frameCount;
    if (out == nullptr || frames == 0)
        return true;
    if (!mEnabled || phase == nullptr)
    {
        std::fill(out, out + frames, 0.0f);
        return true;
    }
    ForEachGroup(
        frames, [&](std::uint32_t n) { _mm_storeu_ps(out + n, SinTwoPi4(_mm_loadu_ps(phase + n))); },
        [&](std::uint32_t n) { out[n] = SinTwoPi(phase[n]); });

    const bool haveSyncInputs = context.Input(1) && context.Input(2) && context.Input(3) && context.Input(4);
    if (mSyncCorrections && haveSyncInputs)
        CorrectSyncs(context, out, frames);
    return true;
}

template <bool FourLanes>
void PolyBlepSineBase<FourLanes>::CorrectSyncs(const ProcessContext& context, float* out, std::uint32_t frames)
{
    const float* phase = context.Input(0);
    const float* increment = context.Input(1);
    const float* pulse = context.Input(2);
    const float* toNext = context.Input(3);
    const float* since = context.Input(4);
    const float blockDelta = increment[0];

    // Residuals for a chunk at a time, four at once, in scratch on the stack
    // (a chunk is a multiple of four: the groups fall where they would over
    // the whole block).
    constexpr std::uint32_t chunk = kScratchFrames;
    alignas(16) float scratch[4 * chunk];
    float* rampNext = scratch;
    float* rampSince = rampNext + chunk;
    float* stepNext = rampSince + chunk;
    float* stepSince = stepNext + chunk;

    for (std::uint32_t start = 0; start < frames; start += chunk)
    {
        const std::uint32_t count = std::min(chunk, frames - start);
        for (std::uint32_t i = 0; i < count; i += 4)
        {
            // The inputs hold whole groups of four within the block; a short
            // tail group is read one sample at a time.
            float nu[4] = {kNoDiscontinuity, kNoDiscontinuity, kNoDiscontinuity, kNoDiscontinuity};
            float ns[4] = {kNoDiscontinuity, kNoDiscontinuity, kNoDiscontinuity, kNoDiscontinuity};
            for (std::uint32_t k = 0; k < 4 && i + k < count; ++k)
            {
                nu[k] = toNext[start + i + k];
                ns[k] = since[start + i + k];
            }
            const __m128 nu4 = _mm_loadu_ps(nu);
            const __m128 ns4 = _mm_loadu_ps(ns);
            // Residuals are read only within two samples of a sync.
            const __m128 far = _mm_and_ps(_mm_cmpge_ps(nu4, Splat(2.0f)), _mm_cmpge_ps(ns4, Splat(2.0f)));
            if (_mm_movemask_ps(far) == 15)
                continue;
            _mm_storeu_ps(rampNext + i, RampResidual4(nu4));
            _mm_storeu_ps(rampSince + i, RampResidual4(ns4));
            _mm_storeu_ps(stepNext + i, StepResidual4(nu4));
            _mm_storeu_ps(stepSince + i, StepResidual4(ns4));
        }
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::uint32_t n = start + i;
            const float delta = mPerSampleIncrement ? increment[n] : blockDelta;
            if (IsPulse(pulse[n]))
            {
                mLastStepAmp = mNextStepAmp;
                mLastSlopeAmp = mNextSlopeAmp;
            }
            if (toNext[n] < 2.0f)
            {
                const float cutAt = kTwoPi * (phase[n] + toNext[n] * delta);
                mNextStepAmp = (std::sin(cutAt) - mSinPhase0) * 0.5f;
                mNextSlopeAmp = (std::cos(cutAt) - mCosPhase0) * 3.1415927f;
                out[n] += stepNext[i] * mNextStepAmp - delta * rampNext[i] * mNextSlopeAmp;
            }
            if (since[n] < 2.0f)
                out[n] -= stepSince[i] * mLastStepAmp + delta * rampSince[i] * mLastSlopeAmp;
        }
    }
}

template class PolyBlepSineBase<true>;
} // namespace Quilvane::dsp
