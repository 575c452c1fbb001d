#pragma once
// Signals and a render helper shared by the effect tests: parameters are set
// as plain values on unit modules and containers alike, before Prepare, so
// that the first block starts at them instead of gliding from the defaults.

#include "framework/ModuleContainer.h"

#include "ModuleHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace effecttest
{
using Quilvane::dsp::Module;

using harness::kRate;

/** Uniform white noise in -0.5 .. 0.5 from a xorshift seed. */
inline std::vector<float> Noise(std::size_t frames, std::uint32_t seed)
{
    std::vector<float> x(frames);
    std::uint32_t s = seed;
    for (float& v : x)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = float(s) * 2.3283064e-10f - 0.5f;
    }
    return x;
}

inline std::vector<float> Sine(std::size_t frames, double hz, float amplitude = 0.5f)
{
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / kRate));
    return x;
}

inline std::vector<float> Impulse(std::size_t frames, std::size_t at)
{
    std::vector<float> x(frames, 0.0f);
    x[at] = 1.0f;
    return x;
}

/** Sets a parameter as a plain value on unit modules and containers alike
    (the harness sets positions on containers). */
inline void ApplyPlain(Module& m, const harness::Param& p)
{
    if (!p.isPosition)
        if (auto* container = dynamic_cast<Quilvane::dsp::ModuleContainerBase*>(&m))
        {
            container->SetParameterValue(p.index, p.value);
            return;
        }
    harness::Apply(m, p);
}

/** Renders at kRate with the parameters set before Prepare. */
inline harness::Rendered RenderWith(Module& m, const std::vector<harness::Param>& params, harness::RenderSpec setup)
{
    for (const harness::Param& p : params)
        ApplyPlain(m, p);
    setup.sampleRate = kRate;
    return harness::Render(m, {}, setup);
}

/** Renders a left (and optionally a right) input; no modulation inputs. */
inline harness::Rendered RenderStereo(Module& m, const std::vector<harness::Param>& params,
                                      const std::vector<float>& left, const std::vector<float>& right,
                                      std::uint32_t block = 64)
{
    harness::RenderSpec setup;
    setup.frames = std::uint32_t(left.size());
    setup.blockSize = block;
    setup.inputs = {{left, false}};
    if (!right.empty())
        setup.inputs.push_back({right, false});
    return RenderWith(m, params, setup);
}

/** The level of a tone through a module (right input the same tone when
    `stereo`), relative to the input, measured over the second half. */
inline double ToneGain(Module& m, const std::vector<harness::Param>& params, double hz, bool stereo)
{
    const std::vector<float> tone = Sine(9600, hz);
    const harness::Rendered out = RenderStereo(m, params, tone, stereo ? tone : std::vector<float>());
    return harness::Rms(out[0], 4800) / harness::Rms(tone, 4800);
}

/** A tone frequency and the range its gain through a module must lie in. */
struct ToneCase
{
    double hz;
    double minGain;
    double maxGain;
};

/** Checks the gain of each tone through a fresh module from `make`. */
template <class Make>
void ExpectToneGains(Make make, const std::vector<harness::Param>& params, const std::vector<ToneCase>& cases,
                     bool stereo)
{
    for (const ToneCase& c : cases)
    {
        auto module = make();
        const double gain = ToneGain(module, params, c.hz, stereo);
        EXPECT_GE(gain, c.minGain) << c.hz;
        EXPECT_LE(gain, c.maxGain) << c.hz;
    }
}

/** Largest |a - b| over [from, end). */
inline double MaxDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t from = 0)
{
    double worst = 0.0;
    for (std::size_t i = from; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, double(std::fabs(a[i] - b[i])));
    return worst;
}

/** The power-weighted mean frequency of x's spectrum between lowHz and
    highHz in a window of `size` samples (a power of two) from `from`, and
    the share of the power above 50 Hz that lies in that band. */
inline double BandCentroid(const std::vector<float>& x, std::size_t from, std::size_t size, double lowHz, double highHz,
                           double* share = nullptr)
{
    const harness::Spectrum s = harness::PowerSpectrum(x, kRate, size, from);
    double weighted = 0.0;
    double inBand = 0.0;
    double total = 0.0;
    for (std::size_t k = 0; k < s.power.size(); ++k)
    {
        const double hz = double(k) * s.binHz;
        if (hz < 50.0)
            continue;
        total += s.power[k];
        if (hz >= lowHz && hz < highHz)
        {
            weighted += hz * s.power[k];
            inBand += s.power[k];
        }
    }
    if (share != nullptr)
        *share = total > 0.0 ? inBand / total : 0.0;
    return inBand > 0.0 ? weighted / inBand : 0.0;
}

/** `n` samples of the value `v`. */
inline std::vector<float> Constant(std::size_t n, float v)
{
    return std::vector<float>(n, v);
}

/** The index of the largest magnitude in [from, from + count). */
inline std::size_t PeakIndex(const std::vector<float>& x, std::size_t from, std::size_t count)
{
    std::size_t best = from;
    for (std::size_t i = from; i < from + count && i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

/** x delayed by d samples (zeros before). */
inline std::vector<float> Delayed(const std::vector<float>& x, std::size_t d)
{
    std::vector<float> y(x.size(), 0.0f);
    for (std::size_t i = d; i < x.size(); ++i)
        y[i] = x[i - d];
    return y;
}

} // namespace effecttest
