#pragma once
// The wavetable oscillator's constant tables: the built-in four-frame table
// (sine, triangle, falling ramp, square), the six phase-transform curves and
// the three fold curves. Header-only so that the engine and the editor's
// wavetable views, which link no engine code, draw and play the same tables.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Quilvane::dsp::WavetableShapes
{
constexpr std::uint32_t kFrameSize = 2048;
constexpr std::uint32_t kBuiltInFrameCount = 4;
constexpr std::uint32_t kPhaseTransformCount = 6;
constexpr std::uint32_t kFoldShapeCount = 3;
/** A curve's entries: one cycle and the entry that closes it. */
constexpr std::uint32_t kShapeTableSize = kFrameSize + 1;

namespace Detail
{
inline double FractionOf(double x)
{
    return x - double(static_cast<std::int64_t>(x));
}

/** Source shape t (1..6) of the phase transforms at table index k (0..2047). */
inline double PhaseShape(std::uint32_t t, std::uint32_t k)
{
    const double u = k / 2048.0;
    switch (t)
    {
    case 1:
        return u < 0.5 ? 0.5 * (1.0 - std::exp(-36.0 * u)) : 1.0 - 0.5 * (1.0 - std::exp(-36.0 * (1.0 - u)));
    case 2:
        if (k < 1024)
            return std::max(0.25 * (1.0 - std::exp(-70.0 * u)), 0.5 + (double(k) - 1024.0) / 256.0);
        return 1.0 - PhaseShape(2, 2047 - k);
    case 3:
        return u < 1.0 / 16.0 ? 8.0 * u : 0.5 + (u - 1.0 / 16.0) * 8.0 / 15.0;
    case 4:
        if (u < 1.0 / 32.0)
            return 16.0 * u;
        return u < 0.5 ? 0.5 - (u - 1.0 / 32.0) * 16.0 / 15.0 : 2.0 * u - 1.0;
    case 5:
        return 1.0 - std::exp(-30.0 * u);
    default:
        if (k < 512)
            return FractionOf(float(k) / 128.0f);
        return k < 1024 ? FractionOf(float(k) / 256.0f) : FractionOf(float(k) / 512.0f);
    }
}

/** Fold shape g (0..2) at u in [0, 1). */
inline double FoldShape(std::uint32_t g, double u)
{
    constexpr double kTwoPi = 6.283185307179586;
    switch (g)
    {
    case 0:
        return std::sin(kTwoPi * u);
    case 1:
        if (u < 0.25)
            return 4.0 * u;
        return u < 0.75 ? 2.0 - 4.0 * u : 4.0 * u - 4.0;
    default:
        return 0.81 * std::sin(kTwoPi * u) + 0.405 * std::sin(3.0 * kTwoPi * u) + 0.2025 * std::sin(4.0 * kTwoPi * u);
    }
}

struct Tables
{
    Tables() : builtIn(std::size_t(kBuiltInFrameCount) * kFrameSize)
    {
        constexpr double kTwoPi = 6.283185307179586;
        for (std::uint32_t i = 0; i < kFrameSize; ++i)
        {
            const double u = i / double(kFrameSize);
            builtIn[i] = float(std::sin(kTwoPi * u));
            // Triangle: 0, +1 at sample 512, 0 at 1024, -1 at 1536, back towards 0.
            builtIn[kFrameSize + i] = float(u < 0.25 ? 4.0 * u : (u < 0.75 ? 2.0 - 4.0 * u : 4.0 * u - 4.0));
            // Falling ramp from +0.999 to -0.999 in steps of 1/512 every two samples.
            builtIn[2 * kFrameSize + i] = float(1.0 - (2.0 * double(i / 2) + 1.0) / 1024.0);
            builtIn[3 * kFrameSize + i] = i < 1024 ? 1.0f : (i == 1024 ? 0.0f : -1.0f);
        }
        for (std::uint32_t t = 0; t < kPhaseTransformCount; ++t)
        {
            float* table = transforms[t].data();
            table[0] = 0.0f;
            for (std::uint32_t k = 1; k < kShapeTableSize; ++k)
            {
                // Unwrapped: raised or lowered by whole cycles to lie within
                // half a cycle of the entry before, so the curve is continuous.
                double v = PhaseShape(t + 1, k % kFrameSize);
                const double previous = table[k - 1];
                while (v - previous > 0.5)
                    v -= 1.0;
                while (previous - v > 0.5)
                    v += 1.0;
                table[k] = float(v);
            }
        }
        for (std::uint32_t g = 0; g < kFoldShapeCount; ++g)
        {
            for (std::uint32_t k = 0; k < kFrameSize; ++k)
                folds[g][k] = float(FoldShape(g, k / double(kFrameSize)));
            folds[g][kFrameSize] = 0.0f;
        }
    }

    std::vector<float> builtIn;
    std::array<std::array<float, kShapeTableSize>, kPhaseTransformCount> transforms{};
    std::array<std::array<float, kShapeTableSize>, kFoldShapeCount> folds{};
};

/** Built once per process (the initialisation of a function static is thread-safe). */
inline const Tables& Shared()
{
    static const Tables tables;
    return tables;
}
} // namespace Detail

/** The built-in table: kBuiltInFrameCount frames of kFrameSize samples. */
inline const std::vector<float>& BuiltInTable()
{
    return Detail::Shared().builtIn;
}

/** Phase-transform curve t (1..6, clamped), kShapeTableSize entries. */
inline const float* PhaseTransformTable(std::uint32_t t)
{
    return Detail::Shared().transforms[std::clamp<std::uint32_t>(t, 1, kPhaseTransformCount) - 1].data();
}

/** Fold curve g (0..2, clamped), kShapeTableSize entries. */
inline const float* FoldTable(std::uint32_t g)
{
    return Detail::Shared().folds[std::min<std::uint32_t>(g, kFoldShapeCount - 1)].data();
}
} // namespace Quilvane::dsp::WavetableShapes
