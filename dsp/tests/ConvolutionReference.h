#pragma once
// The reference the convolution tests measure against: a direct linear
// convolution computed with a double-precision FFT, and the error of a
// rendered signal relative to the reference's peak.

#include "ModuleHarness.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace convtest
{
/** The full linear convolution x * h, cut to `length` samples. `Impulse` is
    any container of floats. */
template <class Impulse>
std::vector<float> Convolve(const std::vector<float>& x, const Impulse& h, std::size_t length)
{
    std::size_t size = 1;
    while (size < x.size() + h.size())
        size <<= 1;
    std::vector<std::complex<double>> a(size), b(size);
    for (std::size_t i = 0; i < x.size(); ++i)
        a[i] = x[i];
    for (std::size_t i = 0; i < h.size(); ++i)
        b[i] = h[i];
    harness::Fft(a);
    harness::Fft(b);
    for (std::size_t i = 0; i < size; ++i)
        a[i] = std::conj(a[i] * b[i]);
    harness::Fft(a);
    std::vector<float> y(length, 0.0f);
    for (std::size_t i = 0; i < length && i < size; ++i)
        y[i] = static_cast<float>(a[i].real() / double(size));
    return y;
}

/** The largest difference relative to the reference's peak. */
inline double RelativeError(const std::vector<float>& got, const std::vector<float>& want)
{
    double peak = 1e-30, worst = 0.0;
    for (std::size_t i = 0; i < want.size(); ++i)
    {
        peak = std::max(peak, double(std::fabs(want[i])));
        worst = std::max(worst, double(std::fabs(got[i] - want[i])));
    }
    return worst / peak;
}
} // namespace convtest
