#pragma once

#include "ExponentialPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** The exponential curve applied from the middle outwards, symmetric about
    position 0.5, which maps to 0.5: fine control near the centre. */
class BipolarExpPotardMapping final : public ExponentialPotardMapping
{
public:
    using ExponentialPotardMapping::ExponentialPotardMapping;

    float Map(float position) const override;
    float InverseMap(float value) const override;
    void MapBlock(float* block, unsigned count) const override;
};
} // namespace MappingTools
} // namespace Quilvane
