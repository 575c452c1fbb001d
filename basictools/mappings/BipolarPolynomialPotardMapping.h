#pragma once

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** A power curve applied from the middle outwards: with t = 2x - 1,
    value = 0.5 + 0.5 * sign(t) * |t|^p. */
class BipolarPolynomialPotardMapping final : public IPotardMapping
{
public:
    explicit BipolarPolynomialPotardMapping(float order);

    float Map(float position) const override;
    float InverseMap(float value) const override;
    float GetOrder() const override;

private:
    float mOrder;
};
} // namespace MappingTools
} // namespace Quilvane
