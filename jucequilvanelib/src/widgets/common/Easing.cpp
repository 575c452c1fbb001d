#include "widgets/common/Easing.h"

#include <array>
#include <cmath>
#include <string_view>

namespace Quilvane::Easing
{
namespace
{
const std::array<std::string_view, 31>& CurveNames()
{
    static constexpr std::array<std::string_view, 31> names = {"Linear",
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
    return names;
}

constexpr float kHalfPi = 1.5707963267948966f;
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.283185307179586f;
constexpr float kSixthPi = 0.5235987755982988f;
constexpr float kElastic = 20.420352248333657f;      // 13 pi / 2
constexpr float kElasticInOut = 40.840704496667314f; // 13 pi

float Pow2(float x)
{
    return std::exp2(x);
}

// Four parabolic arcs; the arcs are chosen by double comparisons so that the
// borders fall where the fractions are, not where their float roundings are.
float BounceOut(float p)
{
    const double wide = p;
    if (wide < 4.0 / 11.0)
        return 7.5625f * p * p;
    if (wide < 8.0 / 11.0)
        return (9.075f * p - 9.9f) * p + 3.4f;
    if (wide < 9.0 / 10.0)
        return (12.066482f * p - 19.635458f) * p + 8.898061f;
    return (10.8f * p - 20.52f) * p + 10.72f;
}

float Curve(EasingType curve, float t)
{
    switch (curve)
    {
    case InQuad:
        return t * t;
    case OutQuad:
        return (2.0f - t) * t;
    case InOutQuad:
        return t < 0.5f ? 2.0f * t * t : (4.0f - 2.0f * t) * t - 1.0f;
    case InCubic:
        return t * t * t;
    case OutCubic:
    {
        const float f = t - 1.0f;
        return f * f * f + 1.0f;
    }
    case InOutCubic:
    {
        if (t < 0.5f)
            return 4.0f * t * t * t;
        const float f = 2.0f * t - 2.0f;
        return 0.5f * f * f * f + 1.0f;
    }
    case InQuart:
    {
        const float s = t * t;
        return s * s;
    }
    case OutQuart:
    {
        const float f = t - 1.0f;
        return (1.0f - t) * f * (f * f) + 1.0f;
    }
    case InOutQuart:
    {
        if (t < 0.5f)
            return 8.0f * t * t * t * t;
        const float f = t - 1.0f;
        return 1.0f - 8.0f * f * f * f * f;
    }
    case InQuint:
        return t * t * t * t * t;
    case OutQuint:
    {
        const float f = t - 1.0f;
        return f * f * f * f * f + 1.0f;
    }
    case InOutQuint:
    {
        if (t < 0.5f)
            return 16.0f * t * t * t * t * t;
        const float f = 2.0f * t - 2.0f;
        return 0.5f * f * f * f * f * f + 1.0f;
    }
    case SineEaseIn:
        return std::sin(t * kHalfPi - kHalfPi) + 1.0f;
    case SineEaseOut:
        return std::sin(t * kHalfPi);
    case SineEaseInOut:
        return 0.5f - 0.5f * std::cos(t * kPi);
    case CircularEaseIn:
        return 1.0f - std::sqrt(1.0f - t * t);
    case CircularEaseOut:
        return std::sqrt((2.0f - t) * t);
    case CircularEaseInOut:
        return t < 0.5f ? 0.5f - 0.5f * std::sqrt(1.0f - 4.0f * t * t)
                        : 0.5f * std::sqrt((3.0f - 2.0f * t) * (2.0f * t - 1.0f)) + 0.5f;
    case ExponentialEaseIn:
        return t == 0.0f ? t : Pow2(10.0f * t - 10.0f);
    case ExponentialEaseOut:
        return t == 1.0f ? 1.0f : 1.0f - Pow2(-10.0f * t);
    case ExponentialEaseInOut:
        if (t == 0.0f || t == 1.0f)
            return t;
        return t < 0.5f ? 0.5f * Pow2(20.0f * t - 10.0f) : 1.0f - 0.5f * Pow2(10.0f - 20.0f * t);
    case ElasticEaseIn:
        return std::sin(kElastic * t) * Pow2(10.0f * t - 10.0f);
    case ElasticEaseOut:
        return std::sin(-kElastic * t - kElastic) * Pow2(-10.0f * t) + 1.0f;
    case ElasticEaseInOut:
        return t < 0.5f ? 0.5f * std::sin(kElasticInOut * t) * Pow2(20.0f * t - 10.0f)
                        : 0.5f * std::sin(-kElasticInOut * t) * Pow2(10.0f - 20.0f * t) + 1.0f;
    case BackEaseIn:
        return t * (t * t + std::sin(-kSixthPi * t));
    case BackEaseOut:
    {
        const float f = 1.0f - t;
        return f * (std::sin(kPi * f) * (1.0f / 6.0f) - f * f) + 1.0f;
    }
    case BackEaseInOut:
    {
        if (t < 0.5f)
        {
            const float d = 2.0f * t;
            return t * (d * d + std::sin(-kTwoPi * t));
        }
        const float f = 2.0f - 2.0f * t;
        return 1.0f - 0.5f * f * (f * f - std::sin(kPi * f));
    }
    case BounceEaseIn:
        return 1.0f - BounceOut(1.0f - t);
    case BounceEaseOut:
        return BounceOut(t);
    case BounceEaseInOut:
        return t < 0.5f ? 0.5f - 0.5f * BounceOut(1.0f - 2.0f * t) : 0.5f * BounceOut(2.0f * t - 1.0f) + 0.5f;
    default:
        return t;
    }
}
} // namespace

EasingType FromString(const std::string& name)
{
    const auto& names = CurveNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<EasingType>(i);
    return Linear;
}

float Apply(EasingType curve, float t)
{
    // An animation that reaches its end lands on its target whatever the
    // curve's rounding there.
    if (t == 0.0f)
        return 0.0f;
    if (t == 1.0f)
        return 1.0f;
    return Curve(curve, t);
}
} // namespace Quilvane::Easing
