#include "KneePotardMapping.h"

#include "MappingMath.h"

namespace Quilvane
{
namespace MappingTools
{
PiecewiseLinearPotardMapping::PiecewiseLinearPotardMapping(float knee) : mKnee(knee)
{
}

float PiecewiseLinearPotardMapping::Map(float position) const
{
    if (position < 0.75f)
        return position * 1.3333334f * mKnee;
    return mKnee + (1.0f - mKnee) * (4.0f * position - 3.0f);
}

float PiecewiseLinearPotardMapping::InverseMap(float value) const
{
    const float position = value < mKnee ? 0.75f * value / mKnee : 0.75f + 0.25f * (value - mKnee) / (1.0f - mKnee);
    return MappingMath::Clamp01(position);
}

float PiecewiseLinearPotardMapping::GetOrder() const
{
    return mKnee;
}
} // namespace MappingTools
} // namespace Quilvane
