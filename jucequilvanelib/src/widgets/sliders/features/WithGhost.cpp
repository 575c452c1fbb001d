#include "widgets/sliders/features/WithGhost.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/FeatureMaps.h"

#include "Utils/AColour.h"

namespace Quilvane::JuceQuilvaneLib
{
void WithGhost::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    FeatureMaps::Field(map, "ghost-color", &WithGhost::mGhostColour, juce::Colour(0x3fffffffu), false);
}

void WithGhost::SetAttributes(const rapidxml::xml_node<>* node, const std::string& /*name*/,
                              DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& /*params*/)
{
    const rapidxml::xml_node<>* style = StyleOf(node, shared);
    mGhostColour = AColour::FindColourAttribute("ghost-color", node, style, shared).value_or(mGhostColour);
}

void WithGhost::Paint(juce::Graphics& g)
{
    ISlider& slider = GetSlider();
    const float stored = slider.GetStoredValue();
    // Without a bound main parameter there is no current value to start from.
    if (stored < 0.0f || slider.GetParamController(0) == nullptr)
        return;
    const float value = ViewValueOf(-1);
    // Outside MIDI learn the learn colour is transparent.
    slider.DrawValueSpan(g, mGhostColour, slider.GetMidiLearn().GetLearnColour(-1), false, value, stored - value);
}
} // namespace Quilvane::JuceQuilvaneLib
