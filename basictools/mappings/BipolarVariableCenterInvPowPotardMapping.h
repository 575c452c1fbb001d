#pragma once

#include "InvPolynomialPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** A power curve split at a centre c (0 < c < 1): below it value = c (x / c)^p,
    above it the mirrored curve rising from c to 1. */
class BipolarVariableCenterInvPowPotardMapping final : public InvPolynomialPotardMapping
{
public:
    BipolarVariableCenterInvPowPotardMapping(float order, float center);

    float Map(float position) const override;
    float InverseMap(float value) const override;
    float GetCenter() const override;
    void MapBlock(float* block, unsigned count) const override;

private:
    float mCenter;
};
} // namespace MappingTools
} // namespace Quilvane
