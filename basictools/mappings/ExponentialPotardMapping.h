#pragma once

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** An exponential curve through 0 and 1: value = (e^(k x) - 1) * f with
    f = 1 / (e^k - 1). A negative k bends the curve the other way. */
class ExponentialPotardMapping : public IPotardMapping
{
public:
    /** Curve k; the factor is computed from it. */
    explicit ExponentialPotardMapping(float order);
    /** Curve k with a factor given as it is (for curves fixed bit for bit). */
    ExponentialPotardMapping(float order, float factor);

    float Map(float position) const override;
    float InverseMap(float value) const override;
    float GetOrder() const override;
    void MapBlock(float* block, unsigned count) const override;

protected:
    float mOrder;  // k
    float mFactor; // f = 1 / (e^k - 1)
};
} // namespace MappingTools
} // namespace Quilvane
