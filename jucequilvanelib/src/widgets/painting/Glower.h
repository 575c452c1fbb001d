#pragma once
// A wrapper that paints a glow along its one child's outline. The glow width
// is given for the wrapper's initial height and scales with its height.

#include "DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class Glower : public DeclarativeUI::SmartComponent
{
public:
    explicit Glower(const std::string& name) : SmartComponent(name) {}

    /** The widget factory's creation function for "glower"; "glow-thickness"
        and "glow-color" are required (CException naming the missing one). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Makes the thickness relative to the height; throws CException unless
        there is exactly one child. */
    void UpdateAfterChildrenLoading() override;
    /** The component's background, then the glow along the child's
        rectangle, rounded as the child's look rounds its corners. */
    void PaintBackground(juce::Graphics& g) override;

    /** Strokes the path four times in fading widths of the glow size, then
        once in the full colour at the line width. */
    static void DrawPathGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float lineWidth,
                             float glowSize);

    float mThickness = 0.0f;
    juce::Colour mGlowColour;
};
} // namespace Quilvane::JuceQuilvaneLib
