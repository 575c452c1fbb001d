#pragma once
// Four-lane (SSE2) helpers the engine's vector loops and the control
// mappings' block forms share: splats and
// lane access, branch-free selection, truncation and floor, absolute value,
// clamps, reciprocals and the sum of the lanes. Where loops compute one idea
// in different ways, each way keeps its own function: the rendered sound
// depends on the exact rounding.

#include <emmintrin.h>
#include <xmmintrin.h>

#include <atomic>
#include <cstdint>

namespace Quilvane::dsp::simd
{
/** Four lanes of one value. */
inline __m128 Splat(float v)
{
    return _mm_set1_ps(v);
}

/** Lane i of a vector. */
inline float Lane(__m128 v, int i)
{
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    return lanes[i];
}

/** The sum of the four lanes. */
inline float SumOfLanes(__m128 v)
{
    const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

/** Where mask is set, a; elsewhere b. */
inline __m128 Select4(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

/** Truncation toward zero of values well inside the 32-bit integer range. */
inline __m128 Trunc4(__m128 x)
{
    return _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
}

/** floor for |x| < 2^31 (SSE2 has no rounding instruction): the truncation,
    less one where it rounded a negative fraction up. */
inline __m128 Floor4(__m128 x)
{
    const __m128 truncated = Trunc4(x);
    return _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, x), Splat(1.0f)));
}

/** floor for any value: lanes of 2^23 and beyond (in magnitude) already hold
    whole numbers and pass unchanged, so the integer conversion never
    overflows. */
inline __m128 FloorAnyMagnitude4(__m128 x)
{
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 big = _mm_set1_ps(8388608.0f);
    const __m128 floored = Floor4(x);
    const __m128 small = _mm_cmplt_ps(_mm_and_ps(x, absMask), big);
    return _mm_or_ps(_mm_and_ps(small, floored), _mm_andnot_ps(small, x));
}

/** |x| lane by lane. */
inline __m128 Abs4(__m128 x)
{
    return _mm_andnot_ps(Splat(-0.0f), x);
}

/** Clamps to [lo, hi]; NaN lanes give lo. */
inline __m128 Clamp4(__m128 x, __m128 lo, __m128 hi)
{
    return _mm_min_ps(_mm_max_ps(x, lo), hi);
}

/** A reciprocal accurate to single precision: the hardware estimate refined
    by one Newton step, as 2r - x r². */
inline __m128 Reciprocal4(__m128 x)
{
    const __m128 r = _mm_rcp_ps(x);
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(x, _mm_mul_ps(r, r)));
}

/** 1/x for x >= 0 from the processor's estimate and one Newton-Raphson
    step, as r (2 - x r); 0 where x is 0, and at most 1e30 (a vanishing x
    would otherwise give an infinity, which times a zero distance is
    undefined). */
inline __m128 ReciprocalOrZero4(__m128 x)
{
    const __m128 safe = _mm_max_ps(x, Splat(1e-30f));
    const __m128 r = _mm_rcp_ps(safe);
    const __m128 refined = _mm_mul_ps(r, _mm_sub_ps(Splat(2.0f), _mm_mul_ps(safe, r)));
    return _mm_and_ps(_mm_cmpneq_ps(x, _mm_setzero_ps()), refined);
}
/** The instruction sets a kernel is built for, narrowest first: the plain
    SSE2 form, AVX, AVX with FMA (AVX2 machines), AVX-512 (F and VL, with
    FMA). A kernel that has several builds runs the widest one not above
    `KernelForm()`, and falls back to the next narrower build it has. */
enum class Form : std::uint8_t
{
    kPlain = 0,
    kAvx = 1,
    kFma = 2,
    kAvx512 = 3
};

/** The widest form this processor runs, read once. */
inline Form ProcessorForm()
{
    static const Form form = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx") == 0)
            return Form::kPlain;
        if (__builtin_cpu_supports("fma") == 0)
            return Form::kAvx;
        if (__builtin_cpu_supports("avx512f") == 0 || __builtin_cpu_supports("avx512vl") == 0)
            return Form::kFma;
        return Form::kAvx512;
    }();
    return form;
}

/** The widest form the kernels may take; lowered by `LimitKernelForm`. */
inline std::atomic<Form> gKernelFormLimit{Form::kAvx512};

/** The form the dispatched kernels take: the processor's widest, or a
    narrower one set by `LimitKernelForm`. */
inline Form KernelForm()
{
    const Form limit = gKernelFormLimit.load(std::memory_order_relaxed);
    const Form widest = ProcessorForm();
    return limit < widest ? limit : widest;
}

/** Lets the kernels take forms up to `widest` only (the processor's own
    limit still holds), so that tests can run each form this machine has;
    `Form::kAvx512` lifts the limit. Set it while no block runs. */
inline void LimitKernelForm(Form widest)
{
    gKernelFormLimit.store(widest, std::memory_order_relaxed);
}

/** Whether the processor runs AVX instructions: picks between the builds
    of a function made with and without them. */
inline bool ProcessorHasAvx()
{
    return KernelForm() >= Form::kAvx;
}
} // namespace Quilvane::dsp::simd
