#pragma once

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** The identity: the value is the position. */
class LinearPotardMapping final : public IPotardMapping
{
public:
    float Map(float position) const override;
    float InverseMap(float value) const override;
    /** Leaves the block as it is. */
    void MapBlock(float* block, unsigned count) const override;
};
} // namespace MappingTools
} // namespace Quilvane
