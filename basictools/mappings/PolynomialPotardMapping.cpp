#include "PolynomialPotardMapping.h"

#include "MappingMath.h"

#include <cmath>

namespace Quilvane
{
namespace MappingTools
{
PolynomialPotardMapping::PolynomialPotardMapping(float order) : mOrder(order)
{
}

float PolynomialPotardMapping::Map(float position) const
{
    return std::pow(position, mOrder);
}

float PolynomialPotardMapping::InverseMap(float value) const
{
    return std::pow(value, 1.0f / mOrder);
}

float PolynomialPotardMapping::GetOrder() const
{
    return mOrder;
}

void PolynomialPotardMapping::MapBlock(float* block, unsigned count) const
{
    const __m128 order = MappingMath::Splat(mOrder);
    MappingMath::MapBlockByFours(block, count, [&](__m128 x) { return MappingMath::Pow4(x, order); });
}
} // namespace MappingTools
} // namespace Quilvane
