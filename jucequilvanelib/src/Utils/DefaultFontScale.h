#pragma once
// The scale of the GUI's default font for the current resolution. The UI
// builder sets it whenever the resolution changes; the look-and-feel builds
// its default font from its configured font with the height multiplied by it
// (limited to 0.1 .. 10000), always starting again from the configured height.

namespace Quilvane::JuceQuilvaneLib::DefaultFontScale
{
/** Stores the scale (message thread). */
void Set(float scale);
/** The last scale set; 1 before any. */
float Get();
/** The default font height for a configured height at the current scale. */
float ScaledHeight(float configuredHeight);
} // namespace Quilvane::JuceQuilvaneLib::DefaultFontScale
