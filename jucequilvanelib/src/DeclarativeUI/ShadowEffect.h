#pragma once
// A shadow description (drop shadow around a shape or inner shadow inside
// it), its reader from prefixed XML attributes, and the renderer that paints
// one on a rectangle, an ellipse or a path.

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

struct ShadowEffect
{
    bool mEnabled = false;
    juce::Colour mColour = juce::Colours::black;
    /** Logical pixels. */
    float mRadius = 0.0f;
    /** Logical pixels. */
    juce::Point<int> mOffset;
    /** Drawn into the shape instead of around it. */
    bool mInside = false;

    /** Reads prefix + "shadow" (on/off), "shadow-color", "shadow-radius" and
        "shadow-offset" ("x,y", expressions); absent attributes keep their
        values (the switch turns off). Throws CException on a bad offset. */
    static void ParseFromXML(ShadowEffect& shadow, const rapidxml::xml_node<>* element,
                             const rapidxml::xml_node<>* style, const DeclarativeUI::SShared& shared,
                             const std::string& prefix);
};

struct DropShadowEffect : ShadowEffect
{
};

struct InnerShadowEffect : ShadowEffect
{
    InnerShadowEffect() { mInside = true; }
};

/** Paints shadows in pixels: the shape filled, moved by the offset, blurred
    with the radius and painted in the colour, around the shape or (inside)
    into it. */
namespace ShadowRenderer
{
void DrawRectangle(juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour, int radius,
                   juce::Point<int> offset, bool inside);
void DrawEllipse(juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour, int radius,
                 juce::Point<int> offset, bool inside);
void DrawPath(juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
              bool inside);
} // namespace ShadowRenderer
} // namespace Quilvane::JuceQuilvaneLib
