#pragma once
// A slider that shows a second value: the range between its current value
// and the value the slider has stored is drawn in a translucent colour by the
// view's own range drawing (views that draw no ranges show nothing).

#include "widgets/sliders/features/SliderFeature.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class WithGhost : public SliderFeature
{
public:
    void Paint(juce::Graphics& g);

    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);

    juce::Colour mGhostColour{0x3fffffffu};
};
} // namespace Quilvane::JuceQuilvaneLib
