// The spectrum of a rendered signal: the power at one frequency and the
// strongest frequency of a note.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace testsupport
{
/** Powers of several frequencies in a signal sampled at `rate` (Goertzel),
    normalised by its length: a sinusoid of amplitude A gives A^2 / 4. Four
    frequencies share each pass over the samples, their sums independent of
    one another: the tests' own code is not optimised in the sanitizer trees,
    and a pitch search asks for a thousand frequencies. */
inline std::vector<double> PowersAt(const std::vector<double>& x, const std::vector<double>& frequencies,
                                    double rate = 48000.0)
{
    std::vector<double> powers(frequencies.size(), 0.0);
    const double* const samples = x.data();
    const std::size_t count = x.size();
    const double norm = static_cast<double>(count) * static_cast<double>(count);
    const auto coefficientOf = [&](std::size_t i) {
        return i < frequencies.size() ? 2.0 * std::cos(2.0 * M_PI * frequencies[i] / rate) : 0.0;
    };
    for (std::size_t first = 0; first < frequencies.size(); first += 4)
    {
        const double c0 = coefficientOf(first), c1 = coefficientOf(first + 1), c2 = coefficientOf(first + 2),
                     c3 = coefficientOf(first + 3);
        double a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0, d1 = 0.0, d2 = 0.0, e1 = 0.0, e2 = 0.0;
        for (std::size_t n = 0; n < count; ++n)
        {
            const double v = samples[n];
            const double a0 = v + c0 * a1 - a2, b0 = v + c1 * b1 - b2, d0 = v + c2 * d1 - d2, e0 = v + c3 * e1 - e2;
            a2 = a1;
            a1 = a0;
            b2 = b1;
            b1 = b0;
            d2 = d1;
            d1 = d0;
            e2 = e1;
            e1 = e0;
        }
        const double sums[4][3] = {{a1, a2, c0}, {b1, b2, c1}, {d1, d2, c2}, {e1, e2, c3}};
        for (std::size_t k = 0; k < 4 && first + k < frequencies.size(); ++k)
        {
            const double s1 = sums[k][0], s2 = sums[k][1], coefficient = sums[k][2];
            powers[first + k] = (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / norm;
        }
    }
    return powers;
}

/** Power of one frequency in a signal sampled at `rate` (PowersAt). */
inline double PowerAt(const std::vector<double>& x, double frequency, double rate = 48000.0)
{
    return PowersAt(x, {frequency}, rate).front();
}

/** The strongest frequency from 50 Hz to 1 kHz (every note here lies
    between), found on a 1 Hz grid and refined to 0.1 Hz around the best
    point. */
inline double DominantFrequency(const std::vector<double>& x, double rate = 48000.0)
{
    double best = 0.0;
    double bestPower = -1.0;
    const auto search = [&](const std::vector<double>& grid) {
        const std::vector<double> powers = PowersAt(x, grid, rate);
        for (std::size_t i = 0; i < grid.size(); ++i)
            if (powers[i] > bestPower)
            {
                bestPower = powers[i];
                best = grid[i];
            }
    };
    std::vector<double> coarse;
    for (double f = 50.0; f <= 1000.0; f += 1.0)
        coarse.push_back(f);
    search(coarse);
    std::vector<double> fine;
    for (double f = best - 1.0; f <= best + 1.0; f += 0.1)
        fine.push_back(f);
    search(fine);
    return best;
}
} // namespace testsupport
