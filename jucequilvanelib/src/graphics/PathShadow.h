#pragma once
// Soft shadows of a shape: around it (a drop shadow, as the toolkit draws
// one) or inside it (an inner shadow: the shadow that the surroundings of the
// shape cast into it, clipped to the shape), which the toolkit lacks.

#include <juce_graphics/juce_graphics.h>

namespace Quilvane::JuceQuilvaneLib
{
struct PathShadow
{
    juce::Colour colour;
    /** Blur radius in pixels. */
    int radius = 0;
    juce::Point<int> offset;
    /** Inside the shape instead of around it. */
    bool inside = false;

    void DrawForPath(juce::Graphics& g, const juce::Path& path) const;
    void DrawForRectangle(juce::Graphics& g, juce::Rectangle<float> area) const;
    void DrawForEllipse(juce::Graphics& g, juce::Rectangle<float> area) const;
};
} // namespace Quilvane::JuceQuilvaneLib
