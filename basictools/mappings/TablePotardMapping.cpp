#include "TablePotardMapping.h"

#include "MappingMath.h"

#include <stdexcept>

namespace Quilvane
{
namespace MappingTools
{
TablePotardMapping::TablePotardMapping(std::vector<float> table) : mTable(std::move(table))
{
    if (mTable.empty())
        throw std::invalid_argument("TablePotardMapping: empty table.");
    for (std::size_t i = 1; i < mTable.size(); ++i)
        if (!(mTable[i] > mTable[i - 1]))
            throw std::invalid_argument("TablePotardMapping: table is not striclty increasing.");
    mTable.push_back(mTable.back());
}

float TablePotardMapping::Map(float position) const
{
    return MappingMath::InterpolateTable(mTable.data(), Segments(), position);
}

float TablePotardMapping::InverseMap(float value) const
{
    if (!(value > mTable[0]))
        return 0.0f;
    return MappingMath::TableSegmentPosition(mTable.data(), Segments(), value) / static_cast<float>(Segments());
}

void TablePotardMapping::MapBlock(float* block, unsigned count) const
{
    const float* table = mTable.data();
    const __m128 segments = MappingMath::Splat(static_cast<float>(Segments()));
    MappingMath::MapBlockByFours(block, count, [&](__m128 x) {
        // Clamped first, the segment index stays within the table and its guard.
        const __m128 scaled = _mm_mul_ps(MappingMath::Clamp01(x), segments);
        const __m128i index = _mm_cvttps_epi32(scaled);
        const __m128 fraction = _mm_sub_ps(scaled, _mm_cvtepi32_ps(index));
        alignas(16) int at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
        const __m128 low = _mm_setr_ps(table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
        const __m128 high = _mm_setr_ps(table[at[0] + 1], table[at[1] + 1], table[at[2] + 1], table[at[3] + 1]);
        return _mm_add_ps(low, _mm_mul_ps(_mm_sub_ps(high, low), fraction));
    });
}

bool TablePotardMapping::IsRaw() const
{
    return true;
}

float TablePotardMapping::GetMinValue() const
{
    return mTable.front();
}

float TablePotardMapping::GetMaxValue() const
{
    return mTable[mTable.size() - 2];
}
} // namespace MappingTools
} // namespace Quilvane
