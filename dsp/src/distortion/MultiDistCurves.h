#pragma once
// The sixteen transfer curves of the multi distortion, their antiderivatives
// (for first-order antiderivative anti-aliasing) and their drive-dependent
// level compensation.

#include <cstdint>

namespace Quilvane::dsp::multidist
{
/** Curve codes 0..15. */
constexpr std::uint32_t kCurveCount = 16;

/** One exponential segment from (x0, y0) to (x1, y1) at x with curvature c
    (0: straight; negative: steep at x0; positive: steep at x1), clamped
    between y0 and y1. */
float CurveSegment(float x0, float y0, float x1, float y1, float x, float c);

/** f(x) of a curve; 0 for a code above 15. */
float Curve(std::uint32_t code, float x);

/** F(x), the antiderivative of a curve with F(0) = 0, in double precision so
    that difference quotients of nearby values stay accurate. */
double Antiderivative(float x, std::uint32_t code);

/** The automatic compensation in dB of a curve for a drive in dB, from its
    calibration table (drives beyond -60..+63 dB read the table's ends); 0
    for a code above 15. */
float AutoCompDb(std::uint32_t code, float driveDb);

/** Builds the curves' segment tables (also done on first use); call off the
    audio thread. */
void InitCurves();
} // namespace Quilvane::dsp::multidist
