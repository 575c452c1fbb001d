#pragma once
// Easing curves of animations: a curve number from its name, and the eased
// value of a progress along the curve. Progress runs from 0 (start) to 1
// (end); a value outside that range is evaluated by the same formula.

#include <string>

namespace Quilvane::Easing
{
enum EasingType : int
{
    Linear = 0,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    SineEaseIn,
    SineEaseOut,
    SineEaseInOut,
    CircularEaseIn,
    CircularEaseOut,
    CircularEaseInOut,
    ExponentialEaseIn,
    ExponentialEaseOut,
    ExponentialEaseInOut,
    ElasticEaseIn,
    ElasticEaseOut,
    ElasticEaseInOut,
    BackEaseIn,
    BackEaseOut,
    BackEaseInOut,
    BounceEaseIn,
    BounceEaseOut,
    BounceEaseInOut
};

/** The curve of a name ("Linear" ... "BounceEaseInOut"), compared byte for
    byte; any other text gives Linear. */
EasingType FromString(const std::string& name);
/** The eased value of `t` along the curve, in single precision and never
    clamped; 0 at 0 and 1 at 1 exactly. An unknown curve gives t. */
float Apply(EasingType curve, float t);
} // namespace Quilvane::Easing
