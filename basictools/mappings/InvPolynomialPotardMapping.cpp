#include "InvPolynomialPotardMapping.h"

#include "MappingMath.h"

#include <cmath>

namespace Quilvane
{
namespace MappingTools
{
InvPolynomialPotardMapping::InvPolynomialPotardMapping(float order) : mOrder(order)
{
}

float InvPolynomialPotardMapping::Map(float position) const
{
    return 1.0f - std::pow(1.0f - position, mOrder);
}

float InvPolynomialPotardMapping::InverseMap(float value) const
{
    return 1.0f - std::pow(1.0f - value, 1.0f / mOrder);
}

float InvPolynomialPotardMapping::GetOrder() const
{
    return mOrder;
}

void InvPolynomialPotardMapping::MapBlock(float* block, unsigned count) const
{
    const __m128 one = MappingMath::Splat(1.0f);
    const __m128 order = MappingMath::Splat(mOrder);
    MappingMath::MapBlockByFours(
        block, count, [&](__m128 x) { return _mm_sub_ps(one, MappingMath::Pow4(_mm_sub_ps(one, x), order)); });
}
} // namespace MappingTools
} // namespace Quilvane
