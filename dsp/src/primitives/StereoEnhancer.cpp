#include "primitives/StereoEnhancer.h"

#include <emmintrin.h>

#include <algorithm>

namespace Quilvane::dsp
{
namespace
{
std::vector<ModuleParam> BuildEnhancerParameters()
{
    std::vector<ModuleParam> params;
    params.push_back(ModuleParam::InitMapped("MidSideMix", 1, false, 0.0f, 1.0f, 1.0f, 0.5f));
    params.push_back(ModuleParam::InitStepped("ConfGainComp", 2, 0.0f, 1.0f));
    return params;
}

/** 1/√x to single precision: the estimate refined by one Newton step. */
inline __m128 InverseSqrt(__m128 x)
{
    const __m128 r = _mm_rsqrt_ps(x);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 threeHalves = _mm_set1_ps(1.5f);
    return _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, x), _mm_mul_ps(r, r))));
}
} // namespace

StereoEnhancer::StereoEnhancer(std::string moduleName)
    : UnitModule(std::move(moduleName), 3, 2, BuildEnhancerParameters())
{
    SetParameterValue(kMidSideMix, 0.5f);
    SetParameterValue(kConfGainComp, 1.0f);
}

void StereoEnhancer::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mWidth.assign((maxFrames + 3u) & ~3u, 0.5f);
    mWidthSmoother.mSampleRate = sampleRate;
    mWidthSmoother.mStepCount = 1;
    mWidthSmoother.UpdateCoefficients();
}

void StereoEnhancer::ResetImpl(bool /*hard*/)
{
}

bool StereoEnhancer::ControlPass(const ProcessContext& context)
{
    const std::uint32_t n =
        std::min<std::uint32_t>(context.frameCount / 4 * 4, static_cast<std::uint32_t>(mWidth.size()));
    const float width = params[kMidSideMix].GetModulatedValue(context, 2);
    if (resetPending)
    {
        mWidthSmoother.SetTarget(width);
        mWidthSmoother.Reset(width);
    }
    if (changed[kConfGainComp])
        mGainComp = params[kConfGainComp].GetValue() > 0.5f;
    mWidthSmoother.SetTarget(width);
    // A settled width steps onto itself: the block is its one value.
    if (mWidthSmoother.mCurrent == mWidthSmoother.mTarget)
    {
        std::fill(mWidth.begin(), mWidth.begin() + n, static_cast<float>(mWidthSmoother.mTarget));
        return true;
    }
    for (std::uint32_t k = 0; k < n; ++k)
        mWidth[k] = mWidthSmoother.Next();
    return true;
}

bool StereoEnhancer::AudioPass(const ProcessContext& context)
{
    const float* left = context.Input(0);
    const float* right = context.Input(1);
    float* outLeft = context.Output(0);
    float* outRight = context.Output(1);
    if (left == nullptr || right == nullptr || outLeft == nullptr || outRight == nullptr)
        return false;
    const std::uint32_t n =
        std::min<std::uint32_t>(context.frameCount / 4 * 4, static_cast<std::uint32_t>(mWidth.size()));
    const __m128 half = _mm_set1_ps(0.5f);
    for (std::uint32_t k = 0; k < n; k += 4)
    {
        const __m128 l = _mm_loadu_ps(left + k);
        const __m128 r = _mm_loadu_ps(right + k);
        const __m128 w = _mm_loadu_ps(mWidth.data() + k);
        const __m128 side = _mm_mul_ps(_mm_sub_ps(l, r), w);
        const __m128 mid = _mm_mul_ps(_mm_add_ps(l, r), half);
        __m128 a = _mm_add_ps(mid, side);
        __m128 b = _mm_sub_ps(mid, side);
        if (mGainComp)
        {
            const __m128 c = InverseSqrt(_mm_add_ps(w, half));
            a = _mm_mul_ps(a, c);
            b = _mm_mul_ps(b, c);
        }
        _mm_storeu_ps(outLeft + k, a);
        _mm_storeu_ps(outRight + k, b);
    }
    return true;
}
} // namespace Quilvane::dsp
