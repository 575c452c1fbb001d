#include "widgets/common/Easing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace Quilvane::Easing
{
namespace
{
constexpr std::array<std::string_view, 31> kNames = {"Linear",
                                                     "InQuad",
                                                     "OutQuad",
                                                     "InOutQuad",
                                                     "InCubic",
                                                     "OutCubic",
                                                     "InOutCubic",
                                                     "InQuart",
                                                     "OutQuart",
                                                     "InOutQuart",
                                                     "InQuint",
                                                     "OutQuint",
                                                     "InOutQuint",
                                                     "SineEaseIn",
                                                     "SineEaseOut",
                                                     "SineEaseInOut",
                                                     "CircularEaseIn",
                                                     "CircularEaseOut",
                                                     "CircularEaseInOut",
                                                     "ExponentialEaseIn",
                                                     "ExponentialEaseOut",
                                                     "ExponentialEaseInOut",
                                                     "ElasticEaseIn",
                                                     "ElasticEaseOut",
                                                     "ElasticEaseInOut",
                                                     "BackEaseIn",
                                                     "BackEaseOut",
                                                     "BackEaseInOut",
                                                     "BounceEaseIn",
                                                     "BounceEaseOut",
                                                     "BounceEaseInOut"};

constexpr double kPi = 3.14159265358979323846;

double In(double t, int power)
{
    return std::pow(t, power);
}
double Out(double t, int power)
{
    return 1.0 - std::pow(1.0 - t, power);
}
double InOut(double t, int power)
{
    return t < 0.5 ? std::pow(2.0, power - 1) * std::pow(t, power) : 1.0 - std::pow(-2.0 * t + 2.0, power) / 2.0;
}

double BounceOut(double t)
{
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1.0 / d)
        return n * t * t;
    if (t < 2.0 / d)
    {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d)
    {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

double Curve(EasingType curve, double t)
{
    constexpr double back = 1.70158;
    constexpr double backInOut = back * 1.525;
    switch (curve)
    {
    case 1:
        return In(t, 2);
    case 2:
        return Out(t, 2);
    case 3:
        return InOut(t, 2);
    case 4:
        return In(t, 3);
    case 5:
        return Out(t, 3);
    case 6:
        return InOut(t, 3);
    case 7:
        return In(t, 4);
    case 8:
        return Out(t, 4);
    case 9:
        return InOut(t, 4);
    case 10:
        return In(t, 5);
    case 11:
        return Out(t, 5);
    case 12:
        return InOut(t, 5);
    case 13:
        return 1.0 - std::cos(t * kPi / 2.0);
    case 14:
        return std::sin(t * kPi / 2.0);
    case 15:
        return -(std::cos(kPi * t) - 1.0) / 2.0;
    case 16:
        return 1.0 - std::sqrt(1.0 - t * t);
    case 17:
        return std::sqrt(1.0 - (t - 1.0) * (t - 1.0));
    case 18:
        return t < 0.5 ? (1.0 - std::sqrt(1.0 - 4.0 * t * t)) / 2.0
                       : (std::sqrt(1.0 - std::pow(-2.0 * t + 2.0, 2)) + 1.0) / 2.0;
    case 19:
        return t <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * t - 10.0);
    case 20:
        return t >= 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * t);
    case 21:
        if (t <= 0.0 || t >= 1.0)
            return t;
        return t < 0.5 ? std::pow(2.0, 20.0 * t - 10.0) / 2.0 : (2.0 - std::pow(2.0, -20.0 * t + 10.0)) / 2.0;
    case 22:
        if (t <= 0.0 || t >= 1.0)
            return t;
        return -std::pow(2.0, 10.0 * t - 10.0) * std::sin((t * 10.0 - 10.75) * (2.0 * kPi / 3.0));
    case 23:
        if (t <= 0.0 || t >= 1.0)
            return t;
        return std::pow(2.0, -10.0 * t) * std::sin((t * 10.0 - 0.75) * (2.0 * kPi / 3.0)) + 1.0;
    case 24:
        if (t <= 0.0 || t >= 1.0)
            return t;
        return t < 0.5
                   ? -(std::pow(2.0, 20.0 * t - 10.0) * std::sin((20.0 * t - 11.125) * (2.0 * kPi / 4.5))) / 2.0
                   : std::pow(2.0, -20.0 * t + 10.0) * std::sin((20.0 * t - 11.125) * (2.0 * kPi / 4.5)) / 2.0 + 1.0;
    case 25:
        return (back + 1.0) * t * t * t - back * t * t;
    case 26:
        return 1.0 + (back + 1.0) * std::pow(t - 1.0, 3) + back * std::pow(t - 1.0, 2);
    case 27:
        return t < 0.5 ? (std::pow(2.0 * t, 2) * ((backInOut + 1.0) * 2.0 * t - backInOut)) / 2.0
                       : (std::pow(2.0 * t - 2.0, 2) * ((backInOut + 1.0) * (t * 2.0 - 2.0) + backInOut) + 2.0) / 2.0;
    case 28:
        return 1.0 - BounceOut(1.0 - t);
    case 29:
        return BounceOut(t);
    case 30:
        return t < 0.5 ? (1.0 - BounceOut(1.0 - 2.0 * t)) / 2.0 : (1.0 + BounceOut(2.0 * t - 1.0)) / 2.0;
    default:
        return t;
    }
}
} // namespace

EasingType FromString(const std::string& name)
{
    const auto found = std::find(kNames.begin(), kNames.end(), name);
    return found != kNames.end() ? static_cast<EasingType>(found - kNames.begin()) : 0u;
}

float Apply(EasingType curve, float progress)
{
    const double t = std::clamp(static_cast<double>(progress), 0.0, 1.0);
    // The ends are exact whatever the curve's rounding, so that an animation
    // that reaches progress 1 reaches its target.
    if (t <= 0.0)
        return 0.0f;
    if (t >= 1.0)
        return 1.0f;
    return static_cast<float>(Curve(curve, t));
}
} // namespace Quilvane::Easing
