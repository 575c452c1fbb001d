#pragma once

#include "IPotardMapping.h"

#include <vector>

namespace Quilvane
{
namespace MappingTools
{
/** A mapping defined by a strictly increasing table of values spread evenly
    over the travel and read by linear interpolation. Its values are final
    (raw). Holders only point at it: its owner must outlive them. */
class TablePotardMapping final : public IPotardMappingCustom
{
public:
    /** Takes the table over (pass it with std::move). Throws
        std::invalid_argument when it is empty or not strictly increasing. */
    explicit TablePotardMapping(std::vector<float> table);

    /** Position to value; positions outside [0, 1] read the end values. */
    float Map(float position) const override;
    /** Value to position: 0 at or below the first entry, +infinity above the
        last one (the holder clamps it to 1). */
    float InverseMap(float value) const override;
    void MapBlock(float* block, unsigned count) const override;
    bool IsRaw() const override;
    float GetMinValue() const override;
    float GetMaxValue() const override;

private:
    unsigned Segments() const { return static_cast<unsigned>(mTable.size() - 2); }

    // The entries, then a guard copy of the last one.
    std::vector<float> mTable;
};
} // namespace MappingTools
} // namespace Quilvane
