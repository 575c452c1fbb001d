#include "VuMeterMapping.h"

#include <cmath>

namespace Quilvane
{
namespace MappingTools
{
namespace
{
// One linear segment of the meter: above the amplitude (and above the meter
// height) given, the height is intercept - slope * value.
struct MeterSegment
{
    float amplitudeAbove;
    float heightAbove;
    float intercept;
    float slope;
};

constexpr MeterSegment kSegments[] = {
    {0.1f, 0.5f, 1.0f, 1.5f},                    // above -20 dB
    {0.031622775f, 0.3f, 0.9f, 1.2f},            // -30 to -20 dB
    {0.01f, 0.15f, 0.75f, 0.90000004f},          // -40 to -30 dB
    {0.0031622776f, 0.075f, 0.45f, 0.45000002f}, // -50 to -40 dB
    {0.001f, 0.05f, 0.2f, 0.15f},                // -60 to -50 dB
    {0.00031622776f, 0.0f, 0.35f, 0.3f},         // -70 to -60 dB
};
constexpr const MeterSegment& kLastSegment = kSegments[sizeof(kSegments) / sizeof(kSegments[0]) - 1];
} // namespace

float VuMeterMapping::Map(float position) const
{
    const float height = 1.0f - position;
    for (const MeterSegment& segment : kSegments)
        if (height > segment.heightAbove)
            return (segment.intercept - height) / segment.slope;
    // Meter empty: the floor of the scale.
    return kLastSegment.intercept / kLastSegment.slope;
}

float VuMeterMapping::InverseMap(float value) const
{
    const float amplitude = std::exp2(-9.965784f * value); // 10^(-3 value)
    for (const MeterSegment& segment : kSegments)
        if (amplitude > segment.amplitudeAbove)
            return 1.0f - (segment.intercept - segment.slope * value);
    return 1.0f;
}
} // namespace MappingTools
} // namespace Quilvane
