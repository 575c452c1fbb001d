#include "primitives/GainRamp.h"

#include <cmath>

namespace Quilvane
{
namespace Processor
{
namespace
{
/** A distance from the target, or 0 once it is below the threshold. */
inline double Remaining(double distance, double threshold)
{
    return std::fabs(distance) < threshold ? 0.0 : distance;
}
} // namespace

void FillGainRamp(dsp::SmootherLPF& gain, float* gains, std::uint32_t frames)
{
    const double target = gain.mTarget;
    if (IsSettled(gain))
    {
        const auto value = static_cast<float>(target);
        for (std::uint32_t i = 0; i < frames; ++i)
            gains[i] = value;
        return;
    }
    const double c = gain.mCoefficient;
    const double d = 1.0 - c;
    const double threshold = c > 0.0 ? gain.mSnapThreshold * d / c : HUGE_VAL;
    const double distance = gain.mCurrent - target;
    // (d, d²) and (d³, d⁴) of the first group, times d⁴ per further group.
    double p1 = distance * d;
    double p2 = p1 * d;
    double p3 = p2 * d;
    double p4 = p3 * d;
    double last = gain.mCurrent;
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4)
    {
        gains[i] = static_cast<float>(target + Remaining(p1, threshold));
        gains[i + 1] = static_cast<float>(target + Remaining(p2, threshold));
        gains[i + 2] = static_cast<float>(target + Remaining(p3, threshold));
        last = target + Remaining(p4, threshold);
        gains[i + 3] = static_cast<float>(last);
        p1 *= gain.mDecay4;
        p2 *= gain.mDecay4;
        p3 *= gain.mDecay4;
        p4 *= gain.mDecay4;
    }
    // A block that is not a multiple of 4 (never sent by the host) still
    // gets a gain for each of its frames.
    const double tail[3] = {p1, p2, p3};
    for (std::uint32_t k = 0; i < frames; ++i, ++k)
    {
        last = target + Remaining(tail[k], threshold);
        gains[i] = static_cast<float>(last);
    }
    if (frames > 0)
        gain.mCurrent = last;
}

void MultiplyByGains(float* samples, const float* gains, std::uint32_t frames)
{
    for (std::uint32_t i = 0; i < frames; ++i)
        samples[i] *= gains[i];
}
} // namespace Processor
} // namespace Quilvane
