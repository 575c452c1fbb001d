#include "primitives/DelayLine.h"

namespace Quilvane::dsp
{
template <class T>
T DelayLineBase<T>::ReadInterpolated(std::int32_t d, float f) const
{
    if (size < 3)
    {
        // Too short for four taps: the nearest stored sample.
        if (size <= 0)
            return emptyValue;
        return Read(d < 1 ? 1 : (d > size ? size : d));
    }
    // A fraction outside 0..1 (or NaN) would extrapolate the polynomial.
    if (!(f >= 0.0f))
        f = 0.0f;
    else if (f > 1.0f)
        f = 1.0f;
    if (d < 1)
    {
        // The sample at delay 0 is not written yet: read the newest one.
        d = 1;
        f = 0.0f;
    }
    else if (d > size - 2)
    {
        // The far neighbour would wrap onto the newest samples: read the
        // oldest position the four taps still cover (f = 1 lands on y1).
        d = size - 2;
        f = 1.0f;
    }

    const std::int32_t i0 = SlotIndex(d);
    const T y0 = Slot(i0);
    const T y1 = Slot(i0 == 0 ? size - 1 : i0 - 1);
    const T y2 = Read(d + 2);
    // At delay 1 the newer neighbour would be the slot about to be
    // overwritten (the oldest sample): hold the newest one instead.
    const T ym1 = d >= 2 ? Slot(i0 + 1 == size ? 0 : i0 + 1) : y0;

    const T delta = y1 - y0;
    const T sigma = y2 - ym1;
    const T c0 = y0;
    const T c1 = T(0.5) * (y1 - ym1);
    const T c2 = T(0.5) * (y1 + ym1) - y0;
    const T c3 = T(4.5) * delta - T(1.5) * sigma;
    const T c4 = T(2.5) * sigma - T(7.5) * delta;
    const T c5 = T(3) * delta + ym1 - y2;
    const T x = static_cast<T>(f);
    return ((((c5 * x + c4) * x + c3) * x + c2) * x + c1) * x + c0;
}

template class DelayLineBase<float>;
} // namespace Quilvane::dsp
