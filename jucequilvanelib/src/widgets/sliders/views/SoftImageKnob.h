#pragma once
// The soft knob whose centre is a picture ("softimageknob"): the vector ring
// stays, the centre is an image (another one while the centre is hovered),
// the background image can be washed with a colour and an image can be laid
// over it while the ring is hovered.

#include "widgets/sliders/views/SoftKnob.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class SoftImageKnob : public SoftKnob
{
public:
    using SoftKnob::SoftKnob;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetSpecificAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared) override;
    /** The map "softimageknob": the soft knob's entries, the three images,
        the two washes and the centre rectangle. */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void UpdateAfterChildrenLoading() override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

    /** The centre image's rectangle at the knob's current size. */
    juce::Rectangle<float> GetCenterImageRect() const;

protected:
    bool RegisterSlotImpl(const std::string& name) override;
    void PaintBackgroundImage(juce::Graphics& g) override;
    void PaintCenter(juce::Graphics& g, bool centreHovered) override;

private:
    juce::Colour mBgImageColour{kUnsetColour};
    juce::Colour mSpanHoverImageColour{kUnsetColour};
    float mCenterImageX = 0.0f;
    float mCenterImageY = 0.0f;
    float mCenterImageW = 0.0f;
    float mCenterImageH = 0.0f;
    bool mCenterImageRelative = false;
};
} // namespace Quilvane::JuceQuilvaneLib
