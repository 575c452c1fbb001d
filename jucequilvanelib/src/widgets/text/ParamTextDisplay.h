#pragma once
// "paramtext": shows the text of its parameter's current value (a data
// parameter's data text, else the value text, with "unit" its unit after a
// blank; with "signed-percent" a bipolar amount's normalised value as a
// signed per cent, "+50 %", "0 %", "-25 %") and follows every change, also
// to another parameter it is bound to, in "text-font" at "font-size".

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class ParamTextDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ParamTextDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     unsigned paramId);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void paint(juce::Graphics& g) override;
    /** Paints its own look from its drawable's values: the drawable itself is not painted. */
    void PaintBackground(juce::Graphics& /*g*/) override {}

    void SetTextColour(juce::Colour colour) override { mColour = colour; }
    /** The font its text is drawn in, on one line centred in its bounds (cut with an ellipsis
        when too long). */
    const juce::Font& GetDrawnFont() const { return mFont; }

protected:
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;

private:
    juce::Colour mColour{0xFFFFFFFF};
    juce::Font mFont{14.0f};
    bool mWithUnit = false;
    bool mSignedPercent = false;
};

void RegisterParamTextDisplay(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
