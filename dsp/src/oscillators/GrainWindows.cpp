#include "oscillators/GrainWindows.h"

#include "SimdMath.h"

#include <algorithm>
#include <emmintrin.h>

namespace Quilvane::dsp
{
namespace
{
constexpr float kWindowPi = 3.14159265f;
constexpr float kWindowHalfPi = 1.5707963f;
constexpr float kWindowTwoPi = 6.2831853f;
constexpr float kWindowLog2E = 1.4426950f;

using simd::Floor4;
using simd::Select4;
using simd::Splat;
using simd::Trunc4;

/** The fast power of two (FastPow2 of the modulators' fast maths), four lanes,
    with the same operations in the same order. */
inline __m128 Pow2(__m128 p)
{
    const __m128 offset = _mm_and_ps(_mm_cmplt_ps(p, _mm_setzero_ps()), Splat(1.0f));
    const __m128 clipped = _mm_min_ps(_mm_max_ps(p, Splat(-126.0f)), Splat(128.0f));
    const __m128 z = _mm_add_ps(_mm_sub_ps(clipped, Trunc4(clipped)), offset);
    const __m128 fraction = _mm_div_ps(Splat(27.728024f), _mm_sub_ps(Splat(4.8425255f), z));
    const __m128 sum =
        _mm_sub_ps(_mm_add_ps(_mm_add_ps(clipped, Splat(121.274055f)), fraction), _mm_mul_ps(Splat(1.4901291f), z));
    return _mm_castsi128_ps(_mm_cvttps_epi32(_mm_mul_ps(Splat(8388608.0f), sum)));
}

/** The cheap parabolic sine, x reduced to (-pi, pi] first, four lanes. */
inline __m128 Sin(__m128 x)
{
    const __m128 q = _mm_div_ps(_mm_add_ps(x, Splat(kWindowPi)), Splat(kWindowTwoPi));
    x = _mm_sub_ps(x, _mm_mul_ps(Splat(kWindowTwoPi), Floor4(q)));
    const __m128 signMask = Splat(-0.0f);
    const __m128 absX = _mm_andnot_ps(signMask, x);
    const __m128 s = _mm_sub_ps(_mm_mul_ps(Splat(1.2732395f), x), _mm_mul_ps(_mm_mul_ps(Splat(0.40528473f), x), absX));
    const __m128 absS = _mm_andnot_ps(signMask, s);
    return _mm_add_ps(s, _mm_mul_ps(Splat(0.225f), _mm_sub_ps(_mm_mul_ps(s, absS), s)));
}

/** w(t) of one group of four window phases. */
inline __m128 Window(const GrainWindowShape& shape, __m128 t)
{
    const __m128 one = Splat(1.0f);
    const __m128 half = Splat(0.5f);
    const __m128 a = Splat(shape.a);
    const __m128 b = Splat(shape.b);
    const __m128 rest = _mm_sub_ps(one, t);
    switch (shape.envelope)
    {
    case 0: // triangle peaking at a
        return Select4(_mm_cmple_ps(t, a), _mm_div_ps(t, a), _mm_div_ps(_mm_sub_ps(t, one), _mm_sub_ps(a, one)));
    case 1: // trapezoid with ramps of length a
        return Select4(_mm_cmplt_ps(t, a), _mm_div_ps(t, a), Select4(_mm_cmplt_ps(rest, a), _mm_div_ps(rest, a), one));
    case 2: // cosine edges of length a, period b
    {
        const __m128 x = Select4(_mm_cmplt_ps(t, a), t, rest);
        const __m128 edge = _mm_sub_ps(
            half,
            _mm_mul_ps(half, Sin(_mm_add_ps(_mm_div_ps(_mm_mul_ps(Splat(kWindowTwoPi), x), b), Splat(kWindowHalfPi)))));
        return Select4(_mm_cmplt_ps(x, a), edge, one);
    }
    case 3: // Gaussian
    {
        const __m128 d = _mm_sub_ps(t, half);
        return Pow2(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Splat(-0.7213475f), a), d), d));
    }
    case 4: // sinc with tapered ends
    {
        const __m128 x = _mm_min_ps(t, rest);
        const __m128 taperEdge = _mm_sub_ps(
            half, _mm_mul_ps(half, Sin(_mm_add_ps(_mm_mul_ps(Splat(10.0f * kWindowPi), x), Splat(kWindowHalfPi)))));
        const __m128 taper = Select4(_mm_cmplt_ps(x, Splat(0.1f)), taperEdge, one);
        const __m128 arg = _mm_mul_ps(_mm_mul_ps(Splat(10.0f * kWindowPi), a), _mm_sub_ps(t, half));
        const __m128 tiny = _mm_cmplt_ps(_mm_andnot_ps(Splat(-0.0f), arg), Splat(1e-6f));
        // The tiny lanes divide by 1 instead of by (almost) 0.
        const __m128 sinc = _mm_div_ps(_mm_mul_ps(taper, Sin(arg)), Select4(tiny, one, arg));
        return Select4(tiny, taper, sinc);
    }
    case 5: // exponential rise
        return _mm_mul_ps(
            _mm_sub_ps(Pow2(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Splat(10.0f), a), t), Splat(kWindowLog2E))), one), b);
    case 6: // exponential fall
        return _mm_mul_ps(
            _mm_sub_ps(Pow2(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Splat(10.0f), a), rest), Splat(kWindowLog2E))), one), b);
    default: // linear attack, then an exponential approach to 1 + b
    {
        const float attack = shape.attackFrames / shape.length;
        const __m128 rise = _mm_div_ps(_mm_mul_ps(t, Splat(shape.length)), Splat(shape.attackFrames));
        const __m128 x = _mm_div_ps(_mm_mul_ps(_mm_sub_ps(t, Splat(attack)), Splat(shape.length)),
                                    Splat(std::max(shape.length - shape.attackFrames, 1e-6f)));
        const __m128 decay =
            _mm_add_ps(one, _mm_mul_ps(_mm_sub_ps(one, Pow2(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Splat(-10.0f), a), x),
                                                                       Splat(kWindowLog2E)))),
                                       b));
        const __m128 w = Select4(_mm_cmplt_ps(t, Splat(attack)), rise, decay);
        return _mm_andnot_ps(_mm_cmpge_ps(t, one), w);
    }
    }
}
} // namespace

void GrainWindows(const GrainWindowShape& shape, float* rows, std::uint32_t begin, std::uint32_t end)
{
    for (std::uint32_t i = begin; i < end; i += 4)
        _mm_storeu_ps(rows + i, Window(shape, _mm_loadu_ps(rows + i)));
}

void GrainFade(float last, float step, std::uint32_t first, float* row, std::uint32_t begin, std::uint32_t end)
{
    const __m128 lastV = Splat(last);
    const __m128 stepV = Splat(step);
    __m128 count =
        _mm_add_ps(Splat(float(std::int64_t(begin) - std::int64_t(first) + 1)), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
    for (std::uint32_t i = begin; i < end; i += 4)
    {
        _mm_storeu_ps(row + i, _mm_sub_ps(lastV, _mm_mul_ps(count, stepV)));
        count = _mm_add_ps(count, Splat(4.0f));
    }
}

void GrainReads(const float* data, std::uint32_t frames, const double* positions, float* out, std::uint32_t begin,
                std::uint32_t end)
{
    if (data == nullptr || frames < 2)
    {
        std::fill(out + begin, out + end, data != nullptr && frames == 1 ? data[0] : 0.0f);
        return;
    }
    const __m128d low = _mm_setzero_pd();
    const __m128d high = _mm_set1_pd(double(frames - 1));
    // The last pair starts at frames - 2: a position on the last frame reads
    // it with the fraction 1.
    const __m128i lastPair = _mm_set1_epi32(static_cast<std::int32_t>(frames - 2));
    alignas(16) std::int32_t index[4];
    for (std::uint32_t i = begin; i < end; i += 4)
    {
        const __m128d p01 = _mm_min_pd(_mm_max_pd(_mm_loadu_pd(positions + i), low), high);
        const __m128d p23 = _mm_min_pd(_mm_max_pd(_mm_loadu_pd(positions + i + 2), low), high);
        __m128i k = _mm_unpacklo_epi64(_mm_cvttpd_epi32(p01), _mm_cvttpd_epi32(p23));
        const __m128i over = _mm_cmpgt_epi32(k, lastPair);
        k = _mm_or_si128(_mm_andnot_si128(over, k), _mm_and_si128(over, lastPair));
        const __m128d f01 = _mm_sub_pd(p01, _mm_cvtepi32_pd(k));
        const __m128d f23 = _mm_sub_pd(p23, _mm_cvtepi32_pd(_mm_unpackhi_epi64(k, k)));
        const __m128 fraction = _mm_movelh_ps(_mm_cvtpd_ps(f01), _mm_cvtpd_ps(f23));
        _mm_store_si128(reinterpret_cast<__m128i*>(index), k);
        const __m128 a = _mm_setr_ps(data[index[0]], data[index[1]], data[index[2]], data[index[3]]);
        const __m128 b = _mm_setr_ps(data[index[0] + 1], data[index[1] + 1], data[index[2] + 1], data[index[3] + 1]);
        _mm_storeu_ps(out + i, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), fraction)));
    }
}
} // namespace Quilvane::dsp
