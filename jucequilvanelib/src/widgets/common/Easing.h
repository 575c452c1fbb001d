#pragma once
// Easing curves of animations: a curve number from its name, and the eased
// value of a progress in [0, 1] (0 at 0 and 1 at 1 for every curve).

#include <string>

namespace Quilvane::Easing
{
using EasingType = unsigned;

/** The curve number of a name ("Linear" 0 ... "BounceEaseInOut" 30); any
    other text gives 0 (linear). */
EasingType FromString(const std::string& name);
/** The eased value of `progress` (clamped to [0, 1]) along the curve; an
    unknown curve number is linear. */
float Apply(EasingType curve, float progress);
} // namespace Quilvane::Easing
