#include "BipolarExpPotardMapping.h"

#include "MappingMath.h"

#include <cmath>

namespace Quilvane
{
namespace MappingTools
{
float BipolarExpPotardMapping::Map(float position) const
{
    if (position > 0.5f)
        return 0.5f + 0.5f * mFactor * (std::exp(mOrder * (2.0f * position - 1.0f)) - 1.0f);
    return 0.5f - 0.5f * mFactor * (std::exp(mOrder * (1.0f - 2.0f * position)) - 1.0f);
}

float BipolarExpPotardMapping::InverseMap(float value) const
{
    if (value > 0.5f)
        return 0.5f + 0.5f * std::log((2.0f * value - 1.0f) / mFactor + 1.0f) / mOrder;
    return 0.5f - 0.5f * std::log((1.0f - 2.0f * value) / mFactor + 1.0f) / mOrder;
}

void BipolarExpPotardMapping::MapBlock(float* block, unsigned count) const
{
    const __m128 half = MappingMath::Splat(0.5f);
    const __m128 one = MappingMath::Splat(1.0f);
    const __m128 two = MappingMath::Splat(2.0f);
    const __m128 order = MappingMath::Splat(mOrder);
    const __m128 halfFactor = MappingMath::Splat(0.5f * mFactor);
    MappingMath::MapBlockByFours(block, count, [&](__m128 x) {
        const __m128 upper = _mm_cmpgt_ps(x, half);
        // Distance from the centre, 2x - 1 above it and 1 - 2x below.
        const __m128 up = _mm_sub_ps(_mm_mul_ps(two, x), one);
        const __m128 distance = MappingMath::Select4(upper, up, _mm_sub_ps(_mm_setzero_ps(), up));
        const __m128 offset = _mm_mul_ps(halfFactor, _mm_sub_ps(MappingMath::Exp4(_mm_mul_ps(order, distance)), one));
        return MappingMath::Select4(upper, _mm_add_ps(half, offset), _mm_sub_ps(half, offset));
    });
}
} // namespace MappingTools
} // namespace Quilvane
