#pragma once
// Signals and render settings shared by the filter and building-block tests.

#include "ModuleHarness.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace filtertest
{
using harness::kPi;
using harness::kRate;

/** Uniform white noise in ±amplitude, repeatable by seed. */
inline std::vector<float> WhiteNoise(std::size_t n, float amplitude = 0.25f, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> x(n);
    for (float& v : x)
        v = dist(rng);
    return x;
}

inline std::vector<float> Sine(double hz, std::size_t n, float amplitude = 0.5f, double rate = kRate)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * double(i) / rate));
    return x;
}

/** Render settings at 48 kHz with the given input channels (not marked as
    modulation; set `live` on a channel that is). */
inline harness::RenderSpec Settings(std::vector<std::vector<float>> inputs, std::uint32_t frames,
                                    std::uint32_t block = 64)
{
    harness::RenderSpec settings;
    settings.frames = frames;
    settings.sampleRate = kRate;
    settings.blockSize = block;
    for (auto& in : inputs)
        settings.inputs.push_back({std::move(in), false});
    return settings;
}
} // namespace filtertest
