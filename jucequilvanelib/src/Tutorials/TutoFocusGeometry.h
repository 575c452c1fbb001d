#pragma once
// The focus mask's geometry without components: zone rectangles at a zoom,
// the growing of a cut-out inside the mask, and the cut-outs, outline input
// and darkened regions of one recomputation.

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The smallest integer rectangle holding rect × scale (left and top floored,
    right and bottom ceiled, saturated at the int limits). */
juce::Rectangle<int> ScaleZoneRect(juce::Rectangle<int> rect, float scale);

/** A cut-out kept 4 units inside the edges of a mask of the given size where
    it reaches them. */
juce::Rectangle<int> GrowCutout(juce::Rectangle<int> rect, int width, int height);

/** What one recomputation starts from, in the mask's coordinates. */
struct FocusGeometryInput
{
    int width = 0;
    int height = 0;
    std::vector<juce::Rectangle<int>> focusedComponents;
    std::vector<juce::Rectangle<int>> popups;
    std::vector<juce::Rectangle<int>> zones;
    /** Uncovered without an outline. */
    std::optional<juce::Rectangle<int>> sidePanel;
    /** The shown tooltips' boxes, left undarkened. */
    std::vector<juce::Rectangle<int>> tooltips;
};

struct FocusGeometry
{
    /** Every uncovered region (side panel included). */
    juce::RectangleList<int> cutouts;
    /** The consolidated cut-outs the outline runs around. */
    std::vector<juce::Rectangle<int>> outlined;
    /** The darkened regions. */
    juce::RectangleList<int> mask;
};

/** Focused components, popups and zones of positive size, each grown, merged
    and consolidated; then the side panel; the mask is the bounds minus all of
    them and minus the tooltips. */
FocusGeometry ComputeFocusGeometry(const FocusGeometryInput& input);
} // namespace Quilvane::JuceQuilvaneLib
