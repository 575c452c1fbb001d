#include "MixerTimeMapping.h"

#include "MappingMath.h"

namespace Quilvane
{
namespace MappingTools
{
namespace
{
constexpr unsigned kSegments = 9; // points at positions 0, 1/9, ..., 1
constexpr float kCurve[kSegments + 1] = {0.0f,        0.0014065391f, 0.0041949414f, 0.008587291f, 0.019222703f,
                                         0.03842073f, 0.09179519f,   0.28584823f,   0.55262184f,  1.0f};
} // namespace

float MixerTimeMapping::Map(float position) const
{
    return MappingMath::InterpolateTable(kCurve, kSegments, position);
}

float MixerTimeMapping::InverseMap(float value) const
{
    return MappingMath::FixedCurvePosition(kCurve, kSegments, 0.11111111f, value);
}
} // namespace MappingTools
} // namespace Quilvane
