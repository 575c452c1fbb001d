#include "widgets/sliders/features/WithHideOnDefaultValue.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/FeatureMaps.h"

#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
void WithHideOnDefaultValue::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    FeatureMaps::Field(map, "hidding-color", &WithHideOnDefaultValue::mHidingColour, juce::Colour(0xFF555555u), false);
}

void WithHideOnDefaultValue::SetAttributes(const rapidxml::xml_node<>* node, const std::string& /*name*/,
                                           DeclarativeUI::SShared& shared,
                                           const DeclarativeUI::ParametersAttributes& /*params*/)
{
    const rapidxml::xml_node<>* style = StyleOf(node, shared);
    mHidingColour = AColour::FindColourAttribute("hidding-color", node, style, shared).value_or(mHidingColour);
    mComponentMode = XMLUtils::GetBoolAttribute("hide-component-mode", node, style, shared, false);
}

bool WithHideOnDefaultValue::IsOnDefault() const
{
    const int id = PaintedParamId();
    return ViewValueOf(id) == GetSlider().Controller(id).GetDefaultNormalizedValue();
}

void WithHideOnDefaultValue::UpdateViewFromModel(int /*index*/)
{
    if (!mComponentMode)
        return;
    // The component keeps its alpha as a byte and repaints only when it changes.
    GetSlider().setAlpha(IsOnDefault() ? 0.0f : 1.0f);
}

void WithHideOnDefaultValue::Paint(juce::Graphics& g)
{
    if (mComponentMode)
        return;
    ISlider& slider = GetSlider();
    const bool pressed = slider.isMouseButtonDown(false) && slider.isMouseOver(false);
    const bool focusInside = slider.hasKeyboardFocus(true) && !slider.hasKeyboardFocus(false);
    const juce::Colour cover = pressed || !IsOnDefault() || focusInside ? juce::Colour(0x00FFFFFFu) : mHidingColour;
    const ADrawable& drawable = slider.GetDrawable();
    float thickness = drawable.IsBorderVisible() ? drawable.GetBorder().GetThickness() : 0.0f;
    if (thickness > 0.0f)
        thickness = std::max(thickness, 0.1f);
    const float corner = drawable.GetCornerRadius();
    const juce::Rectangle<float> area(thickness, thickness, static_cast<float>(slider.getWidth()) - 2.0f * thickness,
                                      static_cast<float>(slider.getHeight()) - 2.0f * thickness);
    g.setColour(cover);
    if (corner > 0.0f)
        g.fillRoundedRectangle(area, corner);
    else
        g.fillRect(area);
}
} // namespace Quilvane::JuceQuilvaneLib
