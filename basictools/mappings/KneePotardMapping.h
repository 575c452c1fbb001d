#pragma once
// The two-segment mapping with a knee (class PiecewiseLinearPotardMapping).

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** Two straight segments: the first three quarters of the travel cover 0 to the
    knee value d, the last quarter d to 1. */
class PiecewiseLinearPotardMapping final : public IPotardMapping
{
public:
    explicit PiecewiseLinearPotardMapping(float knee);

    float Map(float position) const override;
    /** Value to position, clamped into [0, 1]. */
    float InverseMap(float value) const override;
    float GetOrder() const override;

private:
    float mKnee; // d
};
} // namespace MappingTools
} // namespace Quilvane
