#include "BipolarVariableCenterInvPowPotardMapping.h"

#include "MappingMath.h"

#include <cmath>

namespace Quilvane
{
namespace MappingTools
{
namespace
{
// The two power curves meeting at the centre, for Map (p) and InverseMap (1/p).
float SplitPower(float x, float center, float power)
{
    if (x > center)
        return center + (1.0f - center) * (1.0f - std::pow(1.0f - (x - center) / (1.0f - center), power));
    return center * std::pow(x / center, power);
}
} // namespace

BipolarVariableCenterInvPowPotardMapping::BipolarVariableCenterInvPowPotardMapping(float order, float center)
    : InvPolynomialPotardMapping(order), mCenter(center)
{
}

float BipolarVariableCenterInvPowPotardMapping::Map(float position) const
{
    return SplitPower(position, mCenter, mOrder);
}

float BipolarVariableCenterInvPowPotardMapping::InverseMap(float value) const
{
    return SplitPower(value, mCenter, 1.0f / mOrder);
}

float BipolarVariableCenterInvPowPotardMapping::GetCenter() const
{
    return mCenter;
}

void BipolarVariableCenterInvPowPotardMapping::MapBlock(float* block, unsigned count) const
{
    using MappingMath::Splat;
    const __m128 one = Splat(1.0f);
    const __m128 order = Splat(mOrder);
    const __m128 center = Splat(mCenter);
    const __m128 upperSpan = Splat(1.0f - mCenter);
    const __m128 invCenter = Splat(1.0f / mCenter);
    const __m128 invUpperSpan = Splat(1.0f / (1.0f - mCenter));
    MappingMath::MapBlockByFours(block, count, [&](__m128 x) {
        const __m128 lower = _mm_mul_ps(center, MappingMath::Pow4(_mm_mul_ps(x, invCenter), order));
        const __m128 rest = _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(x, center), invUpperSpan));
        const __m128 upper = _mm_add_ps(center, _mm_mul_ps(upperSpan, _mm_sub_ps(one, MappingMath::Pow4(rest, order))));
        return MappingMath::Select4(_mm_cmpgt_ps(x, center), upper, lower);
    });
}
} // namespace MappingTools
} // namespace Quilvane
