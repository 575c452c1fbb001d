#pragma once
// Small pieces shared by the time and modulation effects: parameter record
// builders, smoother set-up and block fills, the cookbook biquad in direct
// form I, and the guard that keeps denormal numbers out of feedback loops.

#include "DspMath.h"
#include "DenormalFlush.h"
#include "framework/ModuleParam.h"
#include "framework/Smoothers.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <string>

namespace Quilvane::dsp::fx
{
/** Potard mapping type ids used by the effects. */
enum MappingType : std::uint32_t
{
    kLinearMapping = 1,
    kPolynomialMapping = 2,
    kExponentialMapping = 4,
    kBipolarExpMapping = 5,
    kBipolarPolynomialMapping = 6,
    kHarmonicMapping = 12,
};

/** A continuous parameter over minimum..maximum through a mapping. */
ModuleParam Mapped(const std::string& name, std::uint32_t type, float minimum, float maximum, float order = 1.0f);
/** A Linear parameter over minimum..maximum. */
inline ModuleParam Linear(const std::string& name, float minimum, float maximum)
{
    return Mapped(name, kLinearMapping, minimum, maximum);
}
/** A switch or selector of `count` values from `first`, `step` apart. */
inline ModuleParam Stepped(const std::string& name, std::uint32_t count, float first = 0.0f, float step = 1.0f)
{
    return ModuleParam::InitStepped(name, count, first, step);
}

/** Gives a smoother its time, sample rate and samples per step, and
    recomputes its coefficient. */
void SetUpSmoother(Smoother<double>& smoother, double time, float sampleRate, std::uint32_t stepCount = 1);
/** Gives an interpolating smoother its time and sample rate and makes it
    ramp over `length` samples. */
void SetUpSmoother(SmootherInterpLPF& smoother, double time, float sampleRate, std::uint32_t length);
/** Gives a slew limiter a travel of `span` per `time` seconds, moving once
    per `stepCount` samples. */
void SetUpSlew(SmootherSRL& limiter, float time, float span, float sampleRate, std::uint32_t stepCount);

/** n per-sample values of a one-pole smoother (a constant fill once settled). */
void FillSmoothed(SmootherLPF& smoother, float* out, std::uint32_t n);
/** Sets the target only when it differs from the current one. */
/** True when no sample of the n is louder than `level` (a missing row is silence). */
inline bool IsSilentBlock(const float* x, std::uint32_t n, float level = 0.0f)
{
    if (x == nullptr)
        return true;
    // Eight at a time: magnitudes (sign bit cleared, as fabs) compared in
    // vectors; a NaN compares false, as with fabs.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 threshold = _mm_set1_ps(level);
    std::uint32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m128 a = _mm_and_ps(_mm_loadu_ps(x + i), magnitude);
        const __m128 b = _mm_and_ps(_mm_loadu_ps(x + i + 4), magnitude);
        if (_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(a, threshold), _mm_cmpgt_ps(b, threshold))) != 0)
            return false;
    }
    for (; i < n; ++i)
        if (std::fabs(x[i]) > level)
            return false;
    return true;
}

/** No value of the block but 0 or -0 (a NaN counts as sound); true for no block. */
inline bool HoldsOnlyZeros(const float* input, std::uint32_t frames)
{
    if (input == nullptr)
        return true;
    std::uint32_t bits = 0;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, input + i, sizeof(word));
        bits |= word & 0x7FFFFFFFu;
    }
    return bits == 0;
}

/** The level below which an echo or reverb tail counts as over: 200 dB under
    full scale, far below the last bit of any output format. A tail that
    falls under it is cleared and the effect rests until sound comes in. */
constexpr float kRestLevel = 1e-10f;

/** Blocks between two looks at an echo or reverb state that was not silent yet:
    looking at every line costs about as much as running a block. */
constexpr std::uint32_t kRestCheckInterval = 32;

inline void Retarget(SmootherLPF& smoother, float target)
{
    if (static_cast<double>(target) != smoother.mTarget)
        smoother.SetTarget(target);
}
/** Sets the target only when it differs from where the running ramp ends. */
inline void Retarget(SmootherInterpLPF& smoother, float target)
{
    if (static_cast<double>(target) != smoother.mTarget)
        smoother.SetTarget(target);
}

/** The smoother stands at its target: FillSmoothed would only repeat it. */
inline bool IsSettled(const SmootherLPF& smoother)
{
    return smoother.mCurrent == smoother.mTarget;
}
/** The same for Process (an unprepared one steps one by one even there). */
inline bool IsSettled(const SmootherInterpLPF& smoother)
{
    return smoother.mCoefficient > 0.0 && smoother.mCurrent == smoother.mTarget;
}

/** 10^(dB / 20), as the whole engine computes it. */
using dsp::DecibelsToGain;

/** Biquad coefficients (normalised by a0), shared by the channels that
    run them. */
struct BiquadCoefficients
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    /** Cookbook low-pass at f hertz; `alphaScale` is sin ω × alphaScale
        (1 / (2 Q)). */
    void SetLowPass(double f, double sampleRate, double alphaScale);
    /** Cookbook high-pass at f hertz. */
    void SetHighPass(double f, double sampleRate, double alphaScale);
    /** Cookbook high shelf at f hertz with amplitude A (the square root of
        the shelf's linear gain). */
    void SetHighShelf(double f, double sampleRate, double alphaScale, double amplitude);
};

/** One channel's direct-form-I state. */
struct BiquadState
{
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;

    float Process(const BiquadCoefficients& c, float x)
    {
        const float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** True when the filter holds nothing louder than `level`. */
    bool IsAtRest(float level = 0.0f) const
    {
        return std::fabs(x1) <= level && std::fabs(x2) <= level && std::fabs(y1) <= level && std::fabs(y2) <= level;
    }
    void Clear() { *this = BiquadState(); }
};

/** Note durations in whole notes, shortest first, that tempo-synced echo
    times choose from: 1/32 .. 8. */
extern const float kEchoSyncNotes[9];

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
} // namespace Quilvane::dsp::fx
