#pragma once
// The outline of a list of integer rectangles: one closed sub-path around the
// outer boundary of each group of touching rectangles (holes not traced), so
// that an uncovered region is stroked once instead of once per rectangle.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The rectangles (positive sizes) grouped in list order: each joins the first
    group holding one it overlaps or touches; groups never merge. */
std::vector<std::vector<juce::Rectangle<int>>> GroupTouchingRectangles(const std::vector<juce::Rectangle<int>>& rects);

/** One closed sub-path per group, traced clockwise from the bottom-left
    corner of the group's leftmost rectangle. */
juce::Path toOutlinePath(const std::vector<juce::Rectangle<int>>& rects);
} // namespace Quilvane::JuceQuilvaneLib
