#include "BipolarPolynomialPotardMapping.h"

#include <cmath>

namespace Quilvane
{
namespace MappingTools
{
namespace
{
float BipolarPower(float x, float power)
{
    const float t = 2.0f * x - 1.0f;
    const float sign = t > 0.0f ? 1.0f : (t < 0.0f ? -1.0f : 0.0f);
    return 0.5f + 0.5f * sign * std::pow(std::fabs(t), power);
}
} // namespace

BipolarPolynomialPotardMapping::BipolarPolynomialPotardMapping(float order) : mOrder(order)
{
}

float BipolarPolynomialPotardMapping::Map(float position) const
{
    return BipolarPower(position, mOrder);
}

float BipolarPolynomialPotardMapping::InverseMap(float value) const
{
    return BipolarPower(value, 1.0f / mOrder);
}

float BipolarPolynomialPotardMapping::GetOrder() const
{
    return mOrder;
}
} // namespace MappingTools
} // namespace Quilvane
