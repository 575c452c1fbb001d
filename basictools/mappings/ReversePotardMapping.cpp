#include "ReversePotardMapping.h"

#include "MappingMath.h"

namespace Quilvane
{
namespace MappingTools
{
float ReversePotardMapping::Map(float position) const
{
    return 1.0f - position;
}

float ReversePotardMapping::InverseMap(float value) const
{
    return 1.0f - value;
}

void ReversePotardMapping::MapBlock(float* block, unsigned count) const
{
    const __m128 one = MappingMath::Splat(1.0f);
    MappingMath::MapBlockByFours(block, count, [&](__m128 x) { return _mm_sub_ps(one, x); });
}
} // namespace MappingTools
} // namespace Quilvane
