#pragma once

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** The travel read backwards: value = 1 - position. */
class ReversePotardMapping final : public IPotardMapping
{
public:
    float Map(float position) const override;
    float InverseMap(float value) const override;
    void MapBlock(float* block, unsigned count) const override;
};
} // namespace MappingTools
} // namespace Quilvane
