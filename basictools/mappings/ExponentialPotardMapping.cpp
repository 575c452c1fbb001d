#include "ExponentialPotardMapping.h"

#include "MappingMath.h"

#include <cmath>

namespace Quilvane
{
namespace MappingTools
{
ExponentialPotardMapping::ExponentialPotardMapping(float order)
    : ExponentialPotardMapping(order, 1.0f / (std::exp(order) - 1.0f))
{
}

ExponentialPotardMapping::ExponentialPotardMapping(float order, float factor) : mOrder(order), mFactor(factor)
{
}

float ExponentialPotardMapping::Map(float position) const
{
    return (std::exp(mOrder * position) - 1.0f) * mFactor;
}

float ExponentialPotardMapping::InverseMap(float value) const
{
    return std::log(value / mFactor + 1.0f) / mOrder;
}

float ExponentialPotardMapping::GetOrder() const
{
    return mOrder;
}

void ExponentialPotardMapping::MapBlock(float* block, unsigned count) const
{
    const __m128 one = MappingMath::Splat(1.0f);
    const __m128 order = MappingMath::Splat(mOrder);
    const __m128 factor = MappingMath::Splat(mFactor);
    MappingMath::MapBlockByFours(block, count, [&](__m128 x) {
        return _mm_mul_ps(_mm_sub_ps(MappingMath::Exp4(_mm_mul_ps(order, x)), one), factor);
    });
}
} // namespace MappingTools
} // namespace Quilvane
