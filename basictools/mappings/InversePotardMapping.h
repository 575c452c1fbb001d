#pragma once

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** Interpolation in 1/value between a minimum m and a maximum M of the same
    sign, normalised: position 0 gives 1 and position 1 gives 0. */
class InversePotardMapping final : public IPotardMapping
{
public:
    /** Throws CException when the range crosses or touches 0, or when
        maximum is not above minimum (checked in that order). */
    InversePotardMapping(float minimum, float maximum);

    float Map(float position) const override;
    float InverseMap(float value) const override;
    /** The minimum m. */
    float GetOrder() const override;
    /** The maximum M. */
    float GetCenter() const override;

private:
    float mMin;
    float mInvMax;
    float mMax;
    float mInvMin;
};
} // namespace MappingTools
} // namespace Quilvane
