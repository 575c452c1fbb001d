// The 24-bit codes the host writes: the same as clamping, scaling and
// std::lround, on every float next to a rounding boundary of the code range.

#include "../WavSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Quilvane::Vst3Host::Pcm24Of;

int32_t ByLround (float sample)
{
    const double clamped = std::clamp (static_cast<double> (sample), -1.0, 1.0);
    return static_cast<int32_t> (std::lround (clamped * 8388607.0));
}

TEST (WavSamples, SpecialValuesAndClamps)
{
    struct Case
    {
        float sample;
        int32_t code;
    };
    const float inf = std::numeric_limits<float>::infinity ();
    const Case cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {1.0f, 8388607},
        {-1.0f, -8388607},
        {1.5f, 8388607},
        {-7.0f, -8388607},
        {inf, 8388607},
        {-inf, -8388607},
        {std::numeric_limits<float>::quiet_NaN (), 0},
        {-std::numeric_limits<float>::quiet_NaN (), 0},
        {std::numeric_limits<float>::denorm_min (), 0},
        {-std::numeric_limits<float>::denorm_min (), 0},
        {0.6f / 8388607.0f, 1},
        {-0.6f / 8388607.0f, -1},
        {0.4f / 8388607.0f, 0},
        {-0.4f / 8388607.0f, 0},
        {0.5f, 4194304},
        {-0.5f, -4194304},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ (Pcm24Of (c.sample), c.code) << c.sample;
        EXPECT_EQ (Pcm24Of (c.sample), ByLround (c.sample)) << c.sample;
    }
}

TEST (WavSamples, EveryHalfStepRoundsAsLround)
{
    // For each code, the floats around the point half a step above it (both
    // signs): the ones where adding one half could round wrongly.
    int mismatches = 0;
    for (int32_t n = 0; n < 8388607; ++n)
    {
        const float middle = static_cast<float> ((n + 0.5) / 8388607.0);
        float below = middle, above = middle;
        for (int step = 0; step < 2; ++step)
        {
            below = std::nextafter (below, 0.0f);
            above = std::nextafter (above, 2.0f);
        }
        for (float x = below; x <= above; x = std::nextafter (x, 2.0f))
            for (const float sample : {x, -x})
                if (Pcm24Of (sample) != ByLround (sample) && ++mismatches < 10)
                    ADD_FAILURE () << "sample " << sample << ": " << Pcm24Of (sample) << " vs " << ByLround (sample);
    }
    EXPECT_EQ (mismatches, 0);
}

} // namespace
