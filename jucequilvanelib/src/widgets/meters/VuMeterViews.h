#pragma once
// "softvumeter": the level meter drawn with vector graphics. Its bar is split
// into coloured stretches at dB thresholds ("optionalcolor" children), turns
// wholly to a clipping colour ("optionalclippingcolor") at its threshold, can
// light each stretch with a backlight gradient and a translucent glow, and
// shows the held peak as a cursor.

#include "widgets/meters/IVuMeter.h"

#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class SoftVuMeter : public IVuMeter
{
public:
    struct OptionalColour
    {
        float mThreshold = 0.0f;
        juce::Colour mColour{0x00000000u};
        juce::Colour mGradientColour{0x00000000u};
        bool mHasGradientColour = false;
    };

    using IVuMeter::IVuMeter;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void SetAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared) override;
    void paint(juce::Graphics& g) override { PaintBackground(g); }

    std::vector<OptionalColour> mOptionalColours;
    OptionalColour mClippingColour;
    bool mHasClippingColour = false;
    float mBacklight = 0.0f;
    float mGlow = 0.0f;
    float mGlowAlpha = 0.2f;
    float mSeparationThickness = 1.0f;

protected:
    bool NeedsRepaint(bool isPeak, float oldPosition, float newPosition) const override;
    void PaintBackground(juce::Graphics& g) override;

private:
    OptionalColour ReadColour(const rapidxml::xml_node<>* child, float defaultDecibels, DeclarativeUI::SShared& shared);
    void PaintSegment(juce::Graphics& g, float from, float to, const OptionalColour& entry, bool first);
    juce::Colour Lighten(juce::Colour colour) const;
};

/** Registers "softvumeter". */
void RegisterVuMeterViews(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
