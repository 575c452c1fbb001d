#pragma once
// A slider whose drawable's fill follows its painted value: between a
// negative, a neutral and a positive colour, or, when all three are fully
// transparent, in opacity around an origin.

#include "widgets/sliders/features/SliderFeature.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class WithVaryingColor : public SliderFeature
{
public:
    void UpdateViewFromModel(int index);

    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);
    /** Throws CException for alphas or an origin outside their ranges. */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);

    /** The fill colour for a displayed value over the current fill. */
    juce::Colour ColourFor(float value, juce::Colour currentFill) const;

    float mAlphaOrigin = 0.5f;
    float mMinAlpha = 0.5f;
    float mMaxAlpha = 1.0f;
    float mNormalisingDistance = 1.0f;
    juce::Colour mPositiveColour{0x00FFFFFFu};
    juce::Colour mNeutralColour{0x00FFFFFFu};
    juce::Colour mNegativeColour{0x00FFFFFFu};
};
} // namespace Quilvane::JuceQuilvaneLib
