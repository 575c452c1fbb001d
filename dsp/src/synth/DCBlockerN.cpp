#include "synth/DCBlockerN.h"

#include "primitives/RoundedAlone.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
constexpr std::uint32_t kBlockerLinearMapping = 1;
constexpr double kBlockerPi = 3.14159265358979323846;

bool BlockerSameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

} // namespace

template <std::uint32_t N>
DCBlockerN<N>::DCBlockerN(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount)
    : UnitModule(std::move(moduleName), inputCount, outputCount, [] {
          std::vector<ModuleParam> defaults;
          defaults.push_back(
              ModuleParam::InitMapped("ConfCutoff", kBlockerLinearMapping, false, 1.0f, 20.0f, 1.0f, 0.5f));
          return defaults;
      }())
{
}

template <std::uint32_t N>
void DCBlockerN<N>::UpdateCoefficients()
{
    mCutoff = GetParameterValue(0);
    const double fs = mSampleRate;
    const double fc = mCutoff;
    const double k = 2.0 * fs / (2.0 * kBlockerPi * fc);
    const double g = 1.0 / (k + 1.0);
    const auto b0 = static_cast<float>(k * g);
    const auto a1 = static_cast<float>((1.0 - k) * g);
    mB0 = b0;
    mA1 = a1;
    // The pole's first eight powers, for four and eight samples at once.
    const double pole = -static_cast<double>(a1);
    double power = 1.0;
    for (float& p : mPowers)
    {
        power *= pole;
        p = static_cast<float>(power);
    }
    ClearState();
}

template <std::uint32_t N>
void DCBlockerN<N>::ClearState()
{
    mLastIn.fill(0.0f);
    mLastOut.fill(0.0f);
}

template <std::uint32_t N>
void DCBlockerN<N>::PrepareImpl(std::uint32_t, float sampleRate)
{
    mSampleRate = sampleRate;
    UpdateCoefficients();
}

template <std::uint32_t N>
void DCBlockerN<N>::ResetImpl(bool)
{
    ClearState();
}

template <std::uint32_t N>
bool DCBlockerN<N>::ControlPass(const ProcessContext&)
{
    if (changed[0] != 0)
        UpdateCoefficients();
    return true;
}

template <std::uint32_t N>
bool DCBlockerN<N>::AudioPass(const ProcessContext& context)
{
    const std::uint32_t frames = context.frameCount;
    if (frames == 0)
        return true;
    const float* in[N] = {};
    float* out[N] = {};
    for (std::uint32_t c = 0; c < N; ++c)
    {
        in[c] = context.Input(c);
        out[c] = context.Output(c);
    }
    // Channels that read channel 0's input from the state it has would
    // compute its outputs again: they take them over instead.
    bool following = N > 1;
    for (std::uint32_t c = 1; c < N; ++c)
        following = following && in[c] == in[0] && BlockerSameBits(mLastIn[c], mLastIn[0]) &&
                    BlockerSameBits(mLastOut[c], mLastOut[0]);
    if (!following)
    {
        Filter<N>(in, out, frames, mLastIn.data(), mLastOut.data());
        return true;
    }
    Filter<1>(in, out, frames, mLastIn.data(), mLastOut.data());
    for (std::uint32_t c = 1; c < N; ++c)
    {
        if (out[c] != nullptr && out[0] != nullptr && out[c] != out[0])
            std::copy(out[0], out[0] + frames, out[c]);
        else if (out[c] != nullptr && out[0] == nullptr)
            Filter<1>(in + c, out + c, frames, mLastIn.data() + c, mLastOut.data() + c);
        mLastIn[c] = mLastIn[0];
        mLastOut[c] = mLastOut[0];
    }
    return true;
}

template <std::uint32_t N>
template <std::uint32_t K>
void DCBlockerN<N>::Filter(const float* const* in, float* const* out, std::uint32_t frames, float* lastInputs,
                           float* lastOutputs) const
{
    if (mInputScaled)
        FilterScaled<K, true>(in, out, frames, lastInputs, lastOutputs);
    else
        FilterScaled<K, false>(in, out, frames, lastInputs, lastOutputs);
}

template <std::uint32_t N>
template <std::uint32_t K, bool Scaled>
void DCBlockerN<N>::FilterScaled(const float* const* in, float* const* out, std::uint32_t frames, float* lastInputs,
                                 float* lastOutputs) const
{
    // y[n] = b0 (x[n] - x[n-1]) + p y[n-1] with the pole p = -a1 (b1 is
    // -b0), four samples of a channel at once: the differences are summed
    // along the lanes with the pole's powers. Eight samples are one step:
    // the second four take the first four's sums, and both take the output
    // before the step by p to p^8, so that only one product and sum a step
    // wait on the output before it. The channels' recursions are
    // interleaved.
    const __m128 b0 = _mm_set1_ps(mB0);
    const __m128 pole1 = _mm_set1_ps(mPowers[0]);
    const __m128 pole2 = _mm_set1_ps(mPowers[1]);
    const __m128 powers = _mm_load_ps(mPowers.data());
    const __m128 higherPowers = _mm_load_ps(mPowers.data() + 4);
    const __m128 zero = _mm_setzero_ps();
    // Scaled inputs: each sample's product with the gain, as stored by a
    // pass before the filter (a missing input stays +0).
    const __m128 gain = _mm_set1_ps(mInputGain);
    const auto load = [&](const float* at) {
        const __m128 x = _mm_loadu_ps(at);
        // Two roundings, product then difference.
        return Scaled ? RoundedAlone(_mm_mul_ps(x, gain)) : x;
    };
    const auto last = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)); };
    // A group's differences times b0, summed with the pole's powers, from
    // the group before it.
    const auto sums = [&](__m128 x, __m128 before) {
        const __m128 earlier = _mm_castsi128_ps(
            _mm_or_si128(_mm_slli_si128(_mm_castps_si128(x), 4), _mm_srli_si128(_mm_castps_si128(before), 12)));
        const __m128 u = _mm_mul_ps(b0, _mm_sub_ps(x, earlier));
        const __m128 once = _mm_add_ps(u, _mm_mul_ps(pole1, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(u), 4))));
        return _mm_add_ps(once, _mm_mul_ps(pole2, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(once), 8))));
    };
    __m128 lastIn[K];
    __m128 lastOut[K];
    for (std::uint32_t c = 0; c < K; ++c)
    {
        lastIn[c] = _mm_set1_ps(lastInputs[c]);
        lastOut[c] = _mm_set1_ps(lastOutputs[c]);
    }
    const std::uint32_t grouped = frames & ~3u;
    std::uint32_t i = 0;
    for (; i + 8 <= grouped; i += 8)
        for (std::uint32_t c = 0; c < K; ++c)
        {
            const __m128 first = in[c] != nullptr ? load(in[c] + i) : zero;
            const __m128 second = in[c] != nullptr ? load(in[c] + i + 4) : zero;
            const __m128 firstSums = sums(first, lastIn[c]);
            const __m128 secondSums = _mm_add_ps(sums(second, first), _mm_mul_ps(powers, last(firstSums)));
            const __m128 carried = last(lastOut[c]);
            const __m128 y0 = _mm_add_ps(firstSums, _mm_mul_ps(powers, carried));
            const __m128 y1 = _mm_add_ps(secondSums, _mm_mul_ps(higherPowers, carried));
            if (out[c] != nullptr)
            {
                _mm_storeu_ps(out[c] + i, y0);
                _mm_storeu_ps(out[c] + i + 4, y1);
            }
            lastIn[c] = second;
            lastOut[c] = y1;
        }
    for (; i < grouped; i += 4)
        for (std::uint32_t c = 0; c < K; ++c)
        {
            const __m128 x = in[c] != nullptr ? load(in[c] + i) : zero;
            const __m128 y = _mm_add_ps(sums(x, lastIn[c]), _mm_mul_ps(powers, last(lastOut[c])));
            if (out[c] != nullptr)
                _mm_storeu_ps(out[c] + i, y);
            lastIn[c] = x;
            lastOut[c] = y;
        }
    alignas(16) float lane[4];
    for (std::uint32_t c = 0; c < K; ++c)
    {
        _mm_store_ps(lane, lastIn[c]);
        float previousIn = grouped != 0 ? lane[3] : lastInputs[c];
        _mm_store_ps(lane, lastOut[c]);
        float previousOut = grouped != 0 ? lane[3] : lastOutputs[c];
        for (i = grouped; i < frames; ++i)
        {
            // As above: the product rounded before the difference.
            const float x = in[c] != nullptr ? (Scaled ? RoundedAlone(in[c][i] * mInputGain) : in[c][i]) : 0.0f;
            const float y = mB0 * (x - previousIn) + mPowers[0] * previousOut;
            if (out[c] != nullptr)
                out[c][i] = y;
            previousIn = x;
            previousOut = y;
        }
        lastInputs[c] = previousIn;
        lastOutputs[c] = previousOut;
    }
}

template class DCBlockerN<2>;
} // namespace Quilvane::dsp
