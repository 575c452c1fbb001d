#pragma once
// A drawable's look painted with rectangle fills alone, for a widget that
// paints many plain looks in one paint (the drawn keyboard's keys): no path,
// edge table or saved state, so that no allocation is made.

#include "graphics/ADrawable.h"

#include <juce_graphics/juce_graphics.h>

namespace Quilvane::JuceQuilvaneLib
{
/** Paints the look as its Paint does, through `transform` (a scale and a
    move), with rectangle fills: true for a look of solid colours without
    rounded corners or text, whose border, if it shows, is solid, undashed, on
    every side and thinner than half the rectangle. Any other look, or a
    transform that rotates or shears, paints nothing and gives false (Paint
    draws it). The graphics' colour is left changed. */
bool PaintLookAsRectangles(const ADrawable& look, juce::Graphics& g, const juce::AffineTransform& transform);
} // namespace Quilvane::JuceQuilvaneLib
