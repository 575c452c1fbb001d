#include "primitives/NoiseGenerator.h"

#include "DspMath.h"
#include "SimdMath.h"
#include "primitives/PolyBlepMath.h"

#include <emmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Quilvane::dsp
{
namespace
{
std::uint32_t SeedOrClock(std::uint32_t seed)
{
    if (seed == 0)
        seed = static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    // The xorshift generator never leaves an all-zero state; a clock count
    // whose low bits are all zero would leave the noise silent.
    return seed != 0 ? seed : 0x9E3779B9u;
}
} // namespace

NoiseGenerator::NoiseGenerator(std::uint32_t seed, std::string moduleName)
    : UnitModule(
          std::move(moduleName), 1, 1,
          []() -> const std::vector<ModuleParam>& {
              static const std::vector<ModuleParam> records = SharedContinuousRecords({"NoiseType", "NoiseColor"});
              return records;
          }()),
      mRandom(SeedOrClock(seed))
{
    SetParamStepped(kNoiseType, 6, 0.0f, 1.0f);
}

void NoiseGenerator::Reseed(std::uint32_t seed)
{
    mRandom = SeedOrClock(seed);
}

void NoiseGenerator::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    // A rate that cannot be right is taken as 44.1 kHz rather than turned
    // into infinite or undefined coefficients.
    const float rate = sampleRate > 0.0f && std::isfinite(sampleRate) ? sampleRate : 44100.0f;
    const float r = rate * 2.2675737e-5f;
    Coefficients c;
    c.boostDb = rate <= 88200.0f ? 3.5f * std::log2(r) : 3.5f + std::log2(rate * 1.1337868e-5f);

    const float g = 1.0f / std::sqrt(r);
    c.integrationGain = g * 0.029853825f;
    c.secondIntegrationGain = g * 0.2238721f;

    if (rate <= 44100.0f)
        c.violetGain = 0.4216965f;
    else if (rate < 48000.0f)
        c.violetGain = 0.4216965f * std::exp2(5.536546e-5f * rate - 2.441617f);
    else
        c.violetGain = 0.4216965f * std::exp2(1.0796267f * std::log2(r) + 0.21592532f);

    const float limit = 0.15915494f * rate - 1.0f;
    float gainSum = 0.0f;
    for (float f = 1.7f; f < limit && c.pinkFilterCount < kMaxPinkFilters; f *= 4.0f)
    {
        const std::uint32_t i = c.pinkFilterCount++;
        c.pinkCoefficient[i] = f * 6.2831855f / rate;
        c.pinkGain[i] = DecibelsToGain(-6.0f * float(i));
        gainSum += c.pinkGain[i];
    }
    c.pinkOutputGain = gainSum > 0.0f ? (1.0f / gainSum) * 14.125376f * DecibelsToGain(c.boostDb) : 0.0f;

    const float m = 0.015915494f * rate;
    c.highPassB0 = m / (m + 1.0f);
    c.highPassA1 = (1.0f - m) / (m + 1.0f);

    // 20 kHz, or just below Nyquist at rates under 40.8 kHz: a cutoff at or
    // above Nyquist would make the low-pass unstable.
    const float w = 6.2831855f * std::min(20000.0f, 0.49f * rate) / rate;
    const float alpha = std::sin(w) * 0.70710677f;
    const float n = 1.0f / (1.0f + alpha);
    c.lowPassB1 = (1.0f - std::cos(w)) * n;
    c.lowPassB0 = c.lowPassB1 * 0.5f;
    c.lowPassB2 = c.lowPassB0;
    c.lowPassA1 = -2.0f * std::cos(w) * n;
    c.lowPassA2 = (1.0f - alpha) * n;
    mCoeffs = c;

    mPinkState.fill(0.0f);
    ResizeZeroed(mScratch, maxFrames);
}

void NoiseGenerator::ResetImpl(bool)
{
    mPinkState.fill(0.0f);
    mSum = 0.0f;
    mPreviousWhite = 0.0f;
    mHighPassState = 0.0f;
    mLowPassS1 = 0.0f;
    mLowPassS2 = 0.0f;
}

bool NoiseGenerator::ControlPass(const ProcessContext&)
{
    if (changed[kNoiseType])
    {
        // Any value outside the six types leaves plain white noise.
        mType = polyblep::TruncateIndex(params[kNoiseType].GetValue(), Violet, Morph, -1);
        ResetImpl(false);
    }
    if (changed[kNoiseColor])
        mColour = params[kNoiseColor].GetNormalized();
    return true;
}

void NoiseGenerator::WriteWhite(float* out, std::uint32_t frames)
{
    std::uint32_t s = mRandom;
    for (std::uint32_t n = 0; n < frames; ++n)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        out[n] = static_cast<float>(s) * 4.656613e-10f - 1.0f;
    }
    mRandom = s;
}

void NoiseGenerator::PinkInPlace(float* x, std::uint32_t frames)
{
    // Eight one-pole filters on two groups of four lanes; the bank's unused
    // filters have coefficient and gain 0 and stay at 0.
    const __m128 c0 = _mm_loadu_ps(&mCoeffs.pinkCoefficient[0]);
    const __m128 c1 = _mm_loadu_ps(&mCoeffs.pinkCoefficient[4]);
    const __m128 g0 = _mm_loadu_ps(&mCoeffs.pinkGain[0]);
    const __m128 g1 = _mm_loadu_ps(&mCoeffs.pinkGain[4]);
    __m128 s0 = _mm_loadu_ps(&mPinkState[0]);
    __m128 s1 = _mm_loadu_ps(&mPinkState[4]);
    const float outputGain = mCoeffs.pinkOutputGain;
    for (std::uint32_t n = 0; n < frames; ++n)
    {
        const __m128 v = _mm_set1_ps(x[n]);
        s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_sub_ps(v, s0), c0));
        s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_sub_ps(v, s1), c1));
        x[n] = simd::SumOfLanes(_mm_add_ps(_mm_mul_ps(s0, g0), _mm_mul_ps(s1, g1))) * outputGain;
    }
    _mm_storeu_ps(&mPinkState[0], s0);
    _mm_storeu_ps(&mPinkState[4], s1);
}

void NoiseGenerator::BrownInPlace(float* x, std::uint32_t frames)
{
    const float b0 = mCoeffs.highPassB0;
    const float a1 = mCoeffs.highPassA1;
    for (std::uint32_t n = 0; n < frames; ++n)
    {
        mSum += x[n];
        const float y = mSum * mCoeffs.integrationGain;
        const float out = b0 * y + mHighPassState;
        mHighPassState = -b0 * y - a1 * out;
        x[n] = out;
    }
}

void NoiseGenerator::VioletInPlace(float* x, std::uint32_t frames)
{
    const Coefficients& c = mCoeffs;
    for (std::uint32_t n = 0; n < frames; ++n)
    {
        const float d = x[n] - mPreviousWhite;
        mPreviousWhite = x[n];
        const float y = c.lowPassB0 * d + mLowPassS1;
        mLowPassS1 = c.lowPassB1 * d + mLowPassS2 - c.lowPassA1 * y;
        mLowPassS2 = c.lowPassB2 * d - c.lowPassA2 * y;
        x[n] = y * c.violetGain;
    }
}

void NoiseGenerator::MorphChunk(float* out, std::uint32_t frames, float colour)
{
    float* scratch = mScratch.data();
    std::copy(out, out + frames, scratch);
    if (colour >= 0.5f)
    {
        VioletInPlace(scratch, frames);
        const float keep = 2.0f - 2.0f * colour;
        const float blend = 2.0f * colour - 1.0f;
        for (std::uint32_t n = 0; n < frames; ++n)
            out[n] = out[n] * keep + scratch[n] * blend;
    }
    else if (colour >= 0.25f)
    {
        PinkInPlace(out, frames);
        const float keep = 2.0f - 4.0f * colour;
        const float blend = 4.0f * colour - 1.0f;
        for (std::uint32_t n = 0; n < frames; ++n)
            out[n] = out[n] * keep + scratch[n] * blend;
    }
    else
    {
        BrownInPlace(out, frames);
        PinkInPlace(scratch, frames);
        const float blend = 4.0f * colour;
        for (std::uint32_t n = 0; n < frames; ++n)
            out[n] = out[n] + (scratch[n] - out[n]) * blend;
    }
}

bool NoiseGenerator::AudioPass(const ProcessContext& context)
{
    float* out = context.Output(0);
    const std::uint32_t frames = context.frameCount;
    if (out == nullptr || frames == 0)
        return true;
    WriteWhite(out, frames);
    switch (mType)
    {
    case Violet:
        VioletInPlace(out, frames);
        break;
    case Pink:
        PinkInPlace(out, frames);
        break;
    case Brown:
        BrownInPlace(out, frames);
        break;
    case PinkIntegrated:
        PinkInPlace(out, frames);
        BrownInPlace(out, frames);
        for (std::uint32_t n = 0; n < frames; ++n)
            out[n] *= mCoeffs.secondIntegrationGain;
        break;
    case Morph:
    {
        float colour = mColour;
        // The offset is read only from an input that has a buffer.
        if (const float* offset = context.Input(0))
            colour += offset[0];
        colour = polyblep::ClampNaNLow(colour, 0.0f, 1.0f);
        // The scratch buffer holds maxFrames; longer blocks go in chunks.
        // Unprepared, there is no scratch and the white noise stays.
        const auto chunk = static_cast<std::uint32_t>(mScratch.size());
        for (std::uint32_t start = 0; chunk > 0 && start < frames; start += chunk)
            MorphChunk(out + start, std::min(chunk, frames - start), colour);
        break;
    }
    default:
        break;
    }
    const __m128 lo = _mm_set1_ps(-1.0f);
    const __m128 hi = _mm_set1_ps(1.0f);
    polyblep::ForEachGroup(
        frames, [&](std::uint32_t n) { _mm_storeu_ps(out + n, polyblep::Clamp4(_mm_loadu_ps(out + n), lo, hi)); },
        [&](std::uint32_t n) { out[n] = polyblep::ClampNaNLow(out[n], -1.0f, 1.0f); });
    return true;
}
} // namespace Quilvane::dsp
