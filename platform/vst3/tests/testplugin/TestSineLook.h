#pragma once

// How the test instrument's editor looks, for the editor and for the tests
// that check a host's capture of it: a kWidth x kHeight view filled with
// kBackground, with one control, a bar whose colour follows the gain
// (0xRRGGBB: red = round(255 g), green 0xC0, blue 0xA0). Dragging along the
// bar sets the gain from the pointer's horizontal position.

#include <cmath>
#include <cstdint>

namespace TestSine {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// The control bar, in view coordinates.
constexpr int kControlLeft = 40;
constexpr int kControlTop = 120;
constexpr int kControlWidth = 320;
constexpr int kControlHeight = 60;
constexpr uint32_t kBackground = 0x203040;

// The colour of the control at normalised gain `gain`.
inline uint32_t ControlColour (double gain)
{
    const double clamped = gain < 0.0 ? 0.0 : (gain > 1.0 ? 1.0 : gain);
    return (static_cast<uint32_t> (std::lround (255.0 * clamped)) << 16) | 0x00C0A0u;
}

// The gain that a pointer at view x along the control sets.
inline double GainAt (int x)
{
    const double gain = static_cast<double> (x - kControlLeft) / kControlWidth;
    return gain < 0.0 ? 0.0 : (gain > 1.0 ? 1.0 : gain);
}

} // namespace TestSine
