#pragma once
// The slider that shows its value as the bend of a curve across a centred
// square ("curveslopeslider"): straight at the middle value, bending toward
// one corner or the other at the ends; rising or falling.

#include "widgets/sliders/common/ISlider.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class CurveSlopeSlider : public ISlider
{
public:
    using ISlider::ISlider;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetSpecificAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared) override;
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void UpdateAfterChildrenLoading() override;
    void enablementChanged() override;
    void PaintBackground(juce::Graphics& g) override;

    /** The square the curve spans and its control point at the current value. */
    juce::Rectangle<float> GetSquare() const;
    juce::Point<float> GetControlPoint() const;

private:
    void UpdateCursor();

    bool mRising = true;
    float mMargin = 6.0f;
    float mCurveSize = 4.0f;
};
} // namespace Quilvane::JuceQuilvaneLib
