#pragma once
// The soft knob drawn as a bare ring on which a short arc, the thumb, slides
// with the value ("slidingknob").

#include "widgets/sliders/views/SoftKnob.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class SlidingKnob : public SoftKnob
{
public:
    enum class ThumbPosition : std::int32_t
    {
        Standard = 0,
        Centered = 1,
        Left = 2,
        Right = 3
    };

    using SoftKnob::SoftKnob;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    /** "standard", "centered", "left" or "right"; else CException
        "<context>: thumb-position unknown: '<text>'.". */
    static ThumbPosition ParseThumbPosition(const std::string& text, const std::string& context);

    void SetSpecificAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared) override;
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void PaintBackground(juce::Graphics& g) override;

    /** The normalised start and length of the thumb at a value. */
    std::pair<float, float> ThumbSpan(float value) const;

private:
    float mThumbAngle = 0.15707964f;
    ThumbPosition mThumbPosition = ThumbPosition::Standard;
};
} // namespace Quilvane::JuceQuilvaneLib
