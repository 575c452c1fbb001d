#pragma once
// The wavetable oscillator's last steps four lanes at a time, each result
// the same to the bit as the plain loops: the modulators' direct signal
// added into an output, and the doubled-rate sums decimated by the
// eighth-order low-pass (the left and right channels side by side).

#include <emmintrin.h>

#include <array>
#include <cstdint>

namespace Quilvane::dsp::wavetableoutputs
{
/** The four sections of the decimation low-pass: c (1 + 2z^-1 + z^-2) /
    (1 - a z^-1 - b z^-2), unity gain at DC. */
constexpr float kDecimatorC[4] = {0.41151419f, 0.31526807f, 0.16816178f, 0.03863858f};
constexpr float kDecimatorA[4] = {0.28682861f, 0.53774107f, 0.98644024f, 1.39719188f};
constexpr float kDecimatorB[4] = {-0.93288535f, -0.79881328f, -0.65908736f, -0.55174619f};

/** Filter state of one channel: s and t per section. */
struct DecimatorState
{
    std::array<float, 4> s{};
    std::array<float, 4> t{};
};

/** One output of the section cascade for input u. */
inline float DecimatorStep(DecimatorState& state, float u)
{
    for (std::uint32_t k = 0; k < 4; ++k)
    {
        const float cu = kDecimatorC[k] * u;
        const float y = cu + state.s[k];
        state.s[k] = 2.0f * cu + state.t[k] + kDecimatorA[k] * y;
        state.t[k] = cu + kDecimatorB[k] * y;
        u = y;
    }
    return u;
}

/** `frames` output samples of both channels: each channel's cascade takes
    its sums 2i and 2i + 1 (DecimatorStep) and the first's output times
    gain[i] is added to out0[i] (the left) and out1[i] (the right), each
    output skipped when null. The two cascades run in the lanes of one
    register. */
inline void DecimateStereo(DecimatorState& left, DecimatorState& right, const float* sumLeft, const float* sumRight,
                           const float* gain, float* out0, float* out1, std::uint32_t frames)
{
    // Lanes 0 and 1 are the left and the right; 2 and 3 repeat them.
    __m128 s[4];
    __m128 t[4];
    for (std::uint32_t k = 0; k < 4; ++k)
    {
        s[k] = _mm_setr_ps(left.s[k], right.s[k], left.s[k], right.s[k]);
        t[k] = _mm_setr_ps(left.t[k], right.t[k], left.t[k], right.t[k]);
    }
    const __m128 two = _mm_set1_ps(2.0f);
    const auto step = [&](__m128 u) {
        for (std::uint32_t k = 0; k < 4; ++k)
        {
            const __m128 cu = _mm_mul_ps(_mm_set1_ps(kDecimatorC[k]), u);
            const __m128 y = _mm_add_ps(cu, s[k]);
            s[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(two, cu), t[k]), _mm_mul_ps(_mm_set1_ps(kDecimatorA[k]), y));
            t[k] = _mm_add_ps(cu, _mm_mul_ps(_mm_set1_ps(kDecimatorB[k]), y));
            u = y;
        }
        return u;
    };
    alignas(16) float y[4];
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        // (left 2i, right 2i, left 2i + 1, right 2i + 1).
        const __m128 both =
            _mm_unpacklo_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(sumLeft + 2 * i))),
                            _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(sumRight + 2 * i))));
        const __m128 even = step(_mm_movelh_ps(both, both));
        step(_mm_movehl_ps(both, both));
        _mm_store_ps(y, even);
        if (out0 != nullptr)
            out0[i] += y[0] * gain[i];
        if (out1 != nullptr)
            out1[i] += y[1] * gain[i];
    }
    alignas(16) float lanes[4];
    for (std::uint32_t k = 0; k < 4; ++k)
    {
        _mm_store_ps(lanes, s[k]);
        left.s[k] = lanes[0];
        right.s[k] = lanes[1];
        _mm_store_ps(lanes, t[k]);
        left.t[k] = lanes[0];
        right.t[k] = lanes[1];
    }
}

/** out[i] plus the products m[0][i] g[0][i], m[1][i] g[1][i], ... of
    `voices` voices, added in voice order, then times gain[i] unless gain is
    null. */
inline void AddVoiceProducts(float* out, const float* const* m, const float* const* g, std::uint32_t voices,
                             const float* gain, std::uint32_t frames)
{
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4)
    {
        __m128 sum = _mm_loadu_ps(out + i);
        for (std::uint32_t v = 0; v < voices; ++v)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(m[v] + i), _mm_loadu_ps(g[v] + i)));
        if (gain != nullptr)
            sum = _mm_mul_ps(sum, _mm_loadu_ps(gain + i));
        _mm_storeu_ps(out + i, sum);
    }
    for (; i < frames; ++i)
    {
        float sum = out[i];
        for (std::uint32_t v = 0; v < voices; ++v)
            sum += m[v][i] * g[v][i];
        out[i] = gain != nullptr ? sum * gain[i] : sum;
    }
}
} // namespace Quilvane::dsp::wavetableoutputs
