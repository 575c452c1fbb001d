#include "filters/FormantFilter.h"

#include "filters/FilterMath.h"
#include "DspMath.h"
#include "SimdMath.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
using namespace filtermath;

const FormantRow kFormantTable[7][5] = {
    {{{800, 1150, 2900, 3900}, {80, 90, 120, 130}, {-6, -32, -20}},
     {{350, 2000, 2800, 3600}, {60, 100, 120, 150}, {-20, -15, -40}},
     {{270, 2140, 2950, 3900}, {60, 90, 100, 120}, {-12, -26, -26}},
     {{450, 800, 2830, 3800}, {70, 80, 100, 130}, {-11, -22, -22}},
     {{325, 700, 2700, 3800}, {50, 60, 170, 180}, {-16, -35, -40}}},
    {{{800, 1150, 2800, 3500}, {80, 90, 120, 130}, {-4, -20, -36}},
     {{400, 1600, 2700, 3300}, {60, 80, 120, 150}, {-24, -30, -35}},
     {{350, 1700, 2700, 3700}, {50, 100, 120, 150}, {-20, -30, -36}},
     {{450, 800, 2830, 3500}, {70, 80, 100, 130}, {-9, -16, -28}},
     {{325, 700, 2530, 3500}, {50, 60, 170, 180}, {-12, -30, -40}}},
    {{{660, 1120, 2750, 3000}, {80, 90, 120, 130}, {-6, -23, -24}},
     {{440, 1800, 2700, 3000}, {70, 80, 100, 120}, {-14, -18, -20}},
     {{270, 1850, 2900, 3350}, {40, 90, 100, 120}, {-24, -24, -36}},
     {{430, 820, 2700, 3000}, {40, 80, 100, 120}, {-10, -26, -22}},
     {{370, 630, 2750, 3000}, {40, 60, 100, 120}, {-20, -23, -30}}},
    {{{650, 1080, 2650, 2900}, {80, 90, 120, 130}, {-6, -7, -8}},
     {{400, 1700, 2600, 3200}, {70, 80, 100, 120}, {-14, -12, -14}},
     {{290, 1870, 2800, 3250}, {40, 90, 100, 120}, {-15, -18, -20}},
     {{400, 800, 2600, 2800}, {40, 80, 100, 120}, {-10, -12, -12}},
     {{350, 600, 2700, 2900}, {40, 60, 100, 120}, {-20, -17, -14}}},
    {{{600, 1040, 2250, 2450}, {60, 70, 110, 120}, {-7, -9, -9}},
     {{400, 1620, 2400, 2800}, {40, 80, 100, 120}, {-12, -9, -12}},
     {{250, 1750, 2600, 3050}, {60, 90, 100, 120}, {-30, -16, -22}},
     {{400, 750, 2400, 2600}, {40, 80, 100, 120}, {-11, -21, -20}},
     {{350, 600, 2400, 2675}, {40, 80, 100, 120}, {-20, -32, -28}}},
    {{{650, 1080, 2650, 2900}, {80, 90, 120, 130}, {-6, -7, -8}},
     {{400, 1620, 2400, 2800}, {40, 80, 100, 120}, {-12, -9, -12}},
     {{290, 1870, 2800, 3250}, {40, 90, 100, 120}, {-15, -18, -20}},
     {{400, 800, 2600, 2800}, {40, 80, 100, 120}, {-10, -12, -12}},
     {{202, 1400, 2200, 3800}, {40, 60, 100, 120}, {-12, -19, -20}}},
    {{{609, 1000, 2450, 2700}, {78, 88, 123, 119}, {-6, -12, -11}},
     {{400, 1700, 2300, 2900}, {64, 81, 101, 119}, {-9, -8, -11}},
     {{238, 1741, 2450, 2900}, {73, 108, 123, 132}, {-19, -16, -19}},
     {{325, 700, 2550, 2850}, {73, 80, 125, 131}, {-11, -26, -21}},
     {{360, 750, 2400, 2675}, {51, 61, 168, 184}, {-11, -29, -26}}},
};

namespace
{
constexpr std::uint32_t kFormantLinearMapping = 1;
} // namespace

FormantFilter::FormantFilter(std::string moduleName)
    : UnitModule(std::move(moduleName), 6, 2,
                 std::vector<std::string>{"FreqShift", "Vowel", "Q", "Blend", "Stereo", "Singer"})
{
    SetParamMapping(kVowel, kFormantLinearMapping, false, 0.0f, 4.0f, 1.0f, 0.5f);
    SetParamStepped(kSinger, 7, 0.0f, 1.0f);
    SetParameterValue(kSinger, 5.0f);
}

float FormantFilter::WetLevel(float q)
{
    return 5.623413f / std::sqrt(5.9626355f * std::exp(-2.2621133f * q) + 0.27985415f);
}

float FormantFilter::MorphWeight(float vowel)
{
    const float fraction = vowel - std::floor(vowel);
    return 0.5f - 0.5f * std::cos(kPi * fraction);
}

void FormantFilter::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mBlock = std::max<std::uint32_t>(1, maxFrames);
    PrepareStepSmoother(mFreqSmoother, sampleRate, mBlock);
    PrepareStepSmoother(mQSmoother, sampleRate, mBlock);
    PrepareInterpSmoother(mWetSmoother, 0.01f, sampleRate, mBlock);
    PrepareInterpSmoother(mDrySmoother, 0.25f, sampleRate, mBlock);
    const std::uint32_t rounded = RoundUp4(mBlock);
    ResizeZeroed(mWork, 2 * std::size_t(rounded));
    mDryRow = mWork.data();
    mWetRow = mDryRow + rounded;
    ClearChannels();
}

void FormantFilter::ClearChannels()
{
    for (Channel& channel : mChannelState)
        channel.s1 = channel.s2 = _mm_setzero_ps();
}

void FormantFilter::ResetImpl(bool /*hard*/)
{
    ClearChannels();
}

void FormantFilter::ComputeCoefficients()
{
    const std::uint32_t singer = std::min<std::uint32_t>(mSinger, 6);
    const std::uint32_t low = std::min<std::uint32_t>(mVowelIndex, 4);
    const std::uint32_t high = std::min<std::uint32_t>(low + 1, 4);
    const float t = low == 4 ? 0.0f : 0.5f - 0.5f * std::cos(kPi * (mVowel - static_cast<float>(low)));
    const FormantRow& a = kFormantTable[singer][low];
    const FormantRow& b = kFormantTable[singer][high];
    const auto mix = [t](float x, float y) { return x + (y - x) * t; };

    alignas(16) float g[4], k[4], h[4];
    const float limit = 0.49f * mSampleRate;
    for (std::uint32_t n = 0; n < 4; ++n)
    {
        const float frequency = mix(a.frequency[n], b.frequency[n]) * mFreqFactor;
        // Unconfigured ranges (a factor of 0) must not divide by zero.
        const float q = std::max(mQFactor * frequency / mix(a.bandwidth[n], b.bandwidth[n]), 0.01f);
        const float gain = n == 0 ? 1.0f : DecibelsToGain(mix(a.gainDb[n - 1], b.gainDb[n - 1]));
        mFrequencies[n] = frequency;
        mWeights[n] = gain / q;
        g[n] = TanApprox(kPi * std::min(frequency, limit) / mSampleRate);
        k[n] = g[n] + 1.0f / q;
        h[n] = 1.0f / (1.0f + k[n] * g[n]);
    }
    for (Channel& channel : mChannelState)
    {
        channel.g = _mm_load_ps(g);
        channel.k = _mm_load_ps(k);
        channel.h = _mm_load_ps(h);
    }
}

bool FormantFilter::ControlPass(const ProcessContext& context)
{
    const bool first = resetPending;
    bool dirty = first;
    if (first)
    {
        mDrySmoother.Reset(DecibelsToGain(params[kBlend].GetModulatedValue(context, 5)));
        mFreqFactor = params[kFreqShift].GetModulatedValue(context, 2);
        mFreqSmoother.Reset(mFreqFactor);
        mQFactor = params[kQ].GetModulatedValue(context, 4);
        mQSmoother.Reset(mQFactor);
        mWetSmoother.Reset(WetLevel(mQFactor));
    }

    // Targets follow the parameters when they may have moved; the smoothers
    // step every block, so that a glide runs to its end.
    const bool shiftLive = context.inputCount > 2 && context.IsInputLive(2);
    if (changed[kFreqShift] || shiftLive || mShiftInputWasActive)
        mFreqSmoother.SetTarget(params[kFreqShift].GetModulatedValue(context, 2));
    mShiftInputWasActive = shiftLive;
    const float shift = mFreqSmoother.Next();
    if (shift != mFreqFactor)
    {
        mFreqFactor = shift;
        dirty = true;
    }

    const bool vowelLive = context.inputCount > 3 && context.IsInputLive(3);
    if (changed[kVowel] || vowelLive || mVowelInputWasActive)
    {
        mVowel = std::clamp(params[kVowel].GetModulatedValue(context, 3), 0.0f, 4.0f);
        mVowelIndex = static_cast<std::uint32_t>(mVowel);
        dirty = true;
    }
    mVowelInputWasActive = vowelLive;

    const bool qLive = context.inputCount > 4 && context.IsInputLive(4);
    if (changed[kQ] || qLive || mQInputWasActive)
        mQSmoother.SetTarget(params[kQ].GetModulatedValue(context, 4));
    mQInputWasActive = qLive;
    const float q = mQSmoother.Next();
    if (q != mQFactor)
    {
        mQFactor = q;
        mWetSmoother.SetTarget(WetLevel(mQFactor));
        dirty = true;
    }

    if (changed[kStereo])
    {
        const std::uint32_t channels =
            static_cast<std::uint32_t>(std::clamp(params[kStereo].GetValue(), 0.0f, 1.0f)) + 1;
        // Mono ran the left channel only: the right one goes on from where the
        // left stands. The left channel goes on either way; a reset clears both.
        if (first)
            ClearChannels();
        else if (channels == 2 && mChannels == 1)
            mChannelState[1] = mChannelState[0];
        mChannels = channels;
        if (changed[kSinger])
            mSinger = static_cast<std::uint32_t>(std::max(0.0f, params[kSinger].GetValue()));
        ComputeCoefficients();
    }
    else if (changed[kSinger])
    {
        mSinger = static_cast<std::uint32_t>(std::max(0.0f, params[kSinger].GetValue()));
        ComputeCoefficients();
    }
    else if (dirty)
    {
        ComputeCoefficients();
    }
    return true;
}

bool FormantFilter::AudioPass(const ProcessContext& context)
{
    const std::uint32_t m = std::min(context.frameCount, mBlock);
    mDrySmoother.SetTarget(DecibelsToGain(params[kBlend].GetModulatedValue(context, 5)));
    mDrySmoother.Process(mDryRow, m);
    mWetSmoother.Process(mWetRow, m);

    alignas(16) const float weights[4] = {mWeights[0], mWeights[1], mWeights[2], mWeights[3]};
    const __m128 w = _mm_load_ps(weights);
    const __m128 two = Splat(2.0f);
    for (std::uint32_t c = 0; c < mChannels && c < 2; ++c)
    {
        const float* in = context.Input(c);
        float* out = context.Output(c);
        if (in == nullptr || out == nullptr)
            continue;
        Channel& ch = mChannelState[c];
        const __m128 hg = _mm_mul_ps(ch.h, ch.g);
        __m128 s1 = ch.s1;
        __m128 s2 = ch.s2;
        for (std::uint32_t i = 0; i < m; ++i)
        {
            const float x = in[i];
            const __m128 v = _mm_mul_ps(_mm_sub_ps(Splat(x), _mm_add_ps(_mm_mul_ps(ch.k, s1), s2)), hg);
            const __m128 bp = _mm_add_ps(s1, v);
            s1 = _mm_add_ps(v, bp);
            s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_mul_ps(two, ch.g), bp));
            out[i] = x * mDryRow[i] + simd::SumOfLanes(_mm_mul_ps(w, bp)) * mWetRow[i];
        }
        ch.s1 = s1;
        ch.s2 = s2;
    }
    return true;
}
} // namespace Quilvane::dsp
