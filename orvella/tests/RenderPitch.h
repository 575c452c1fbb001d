// The spectrum of a rendered signal: the power at one frequency and the
// strongest frequency of a note.
#pragma once

#include <cmath>
#include <vector>

namespace testsupport
{
/** Power of one frequency in a signal sampled at `rate` (Goertzel),
    normalised by its length: a sinusoid of amplitude A gives A^2 / 4. */
inline double PowerAt(const std::vector<double>& x, double frequency, double rate = 48000.0)
{
    const double w = 2.0 * M_PI * frequency / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    for (const double v : x)
    {
        const double s0 = v + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return power / (static_cast<double>(x.size()) * static_cast<double>(x.size()));
}

/** The strongest frequency from 50 Hz to 1 kHz (every note here lies
    between), found on a 1 Hz grid and refined to 0.1 Hz around the best
    point. */
inline double DominantFrequency(const std::vector<double>& x, double rate = 48000.0)
{
    double best = 0.0;
    double bestPower = -1.0;
    for (double f = 50.0; f <= 1000.0; f += 1.0)
    {
        const double power = PowerAt(x, f, rate);
        if (power > bestPower)
        {
            bestPower = power;
            best = f;
        }
    }
    const double coarse = best;
    for (double f = coarse - 1.0; f <= coarse + 1.0; f += 0.1)
    {
        const double power = PowerAt(x, f, rate);
        if (power > bestPower)
        {
            bestPower = power;
            best = f;
        }
    }
    return best;
}
} // namespace testsupport
