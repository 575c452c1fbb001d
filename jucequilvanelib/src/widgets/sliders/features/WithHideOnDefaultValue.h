#pragma once
// A slider covered (or, in component mode, faded out) while its painted
// parameter sits on its default value; pressing it, moving the value away or
// focusing a component inside it uncovers it.

#include "widgets/sliders/features/SliderFeature.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class WithHideOnDefaultValue : public SliderFeature
{
public:
    void Paint(juce::Graphics& g);
    void UpdateViewFromModel(int index);

    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);

    /** Whether the painted parameter's displayed value is its default. */
    bool IsOnDefault() const;

    juce::Colour mHidingColour{0xFF555555u};
    bool mComponentMode = false;
};
} // namespace Quilvane::JuceQuilvaneLib
