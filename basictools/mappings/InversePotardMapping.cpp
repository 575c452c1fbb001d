#include "InversePotardMapping.h"

#include "CException.h"

namespace Quilvane
{
namespace MappingTools
{
InversePotardMapping::InversePotardMapping(float minimum, float maximum)
    : mMin(minimum), mInvMax(1.0f / maximum), mMax(maximum), mInvMin(1.0f / minimum)
{
    const bool sameSign = (minimum > 0.0f && maximum > 0.0f) || (minimum < 0.0f && maximum < 0.0f);
    if (!sameSign)
        QUILVANE_THROW("Inverse Mapping range should not cross 0 value");
    if (!(maximum > minimum))
        QUILVANE_THROW("Max value must be bigger than min value");
}

float InversePotardMapping::Map(float position) const
{
    return (1.0f / ((mInvMin - mInvMax) * position + mInvMax) - mMin) / (mMax - mMin);
}

float InversePotardMapping::InverseMap(float value) const
{
    return (1.0f / (value * (mMax - mMin) + mMin) - mInvMax) / (mInvMin - mInvMax);
}

float InversePotardMapping::GetOrder() const
{
    return mMin;
}

float InversePotardMapping::GetCenter() const
{
    return mMax;
}
} // namespace MappingTools
} // namespace Quilvane
