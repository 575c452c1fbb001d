#include "HarmonicMapping.h"

#include "MappingMath.h"

namespace Quilvane
{
namespace MappingTools
{
HarmonicMapping::HarmonicMapping(float order) : mOrder(order)
{
}

float HarmonicMapping::Map(float position) const
{
    if (position < 0.5f)
        return 1.0f / (2.0f * (1.0f - mOrder) * position + mOrder);
    if (position > 0.5f)
        return 1.0f + (mOrder - 1.0f) * (2.0f * position - 1.0f);
    return 1.0f;
}

float HarmonicMapping::InverseMap(float value) const
{
    if (value < 1.0f)
        return (1.0f / value - mOrder) / (2.0f - 2.0f * mOrder);
    if (value > 1.0f)
        return 0.5f + (value - 1.0f) / (2.0f * mOrder - 2.0f);
    return 0.5f;
}

float HarmonicMapping::GetOrder() const
{
    return mOrder;
}

void HarmonicMapping::MapBlock(float* block, unsigned count) const
{
    using MappingMath::Splat;
    const __m128 one = Splat(1.0f);
    const __m128 two = Splat(2.0f);
    const __m128 half = Splat(0.5f);
    const __m128 order = Splat(mOrder);
    const __m128 lowerSlope = Splat(2.0f * (1.0f - mOrder));
    const __m128 upperSlope = Splat(mOrder - 1.0f);
    MappingMath::MapBlockByFours(block, count, [&](__m128 x) {
        const __m128 lower = _mm_div_ps(one, _mm_add_ps(_mm_mul_ps(lowerSlope, x), order));
        // At exactly 0.5 the upper form gives exactly 1.
        const __m128 upper = _mm_add_ps(one, _mm_mul_ps(upperSlope, _mm_sub_ps(_mm_mul_ps(two, x), one)));
        return MappingMath::Select4(_mm_cmplt_ps(x, half), lower, upper);
    });
}

bool HarmonicMapping::IsRaw() const
{
    return true;
}
} // namespace MappingTools
} // namespace Quilvane
