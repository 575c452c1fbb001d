#include "widgets/sliders/HoverableSlider.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "NumberText.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/sliders/common/ISlider.h"

#include "CException.h"

#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const char* const kHoverKey = "hover-image";
}

std::unique_ptr<DeclarativeUI::SmartComponent> HoverableSlider::Create(const rapidxml::xml_node<>* element,
                                                                       const std::string& name,
                                                                       DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                       DeclarativeUI::SShared& shared)
{
    SSliderAttribute settings = ReadAttributes(element, shared);
    auto slider = std::make_unique<HoverableSlider>(name, settings, shared.mParamGenerator,
                                                    ISlider::ReadParamIds(element, name, shared));
    if (settings.mImagePath.empty() || !slider->GetImages().DefineImage("image", settings.mImagePath))
        QUILVANE_THROW("Can't find image strip " + settings.mImagePath + " for slider " + name);
    slider->InitMidiLearn(midi);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto* hover = XMLUtils::FindAttributeWithFallback(kHoverKey, element, style);
    XMLUtils::RequireAttribute(hover, __FILE__, __LINE__, kHoverKey, name);
    // A hover strip that is not found leaves the knob drawn at full size.
    slider->GetImages().DefineImage(kHoverKey, XMLUtils::GetExpandedAttribute(element, kHoverKey, shared, "", style));
    if (const auto* radius = XMLUtils::FindAttributeWithFallback("hit-radius", element, style))
        if (const float value = Quilvane::ParseFloat(radius->value(), nullptr); value > 0.0f)
            slider->mHitRadius = value;
    int normalWidth = 0;
    int hoverWidth = 0;
    int height = 0;
    slider->GetImages().GetFrameSize("image", 1, normalWidth, height);
    const bool hoverKnown = slider->GetImages().GetFrameSize(kHoverKey, 1, hoverWidth, height);
    slider->SizeFromImage(hoverKnown && hoverWidth >= normalWidth ? kHoverKey : "image");
    return slider;
}

void HoverableSlider::mouseEnter(const juce::MouseEvent& /*event*/)
{
    mCurrentImageKey = kHoverKey;
}

void HoverableSlider::mouseExit(const juce::MouseEvent& /*event*/)
{
    mCurrentImageKey = "image";
}

juce::Rectangle<int> HoverableSlider::GetFrameArea()
{
    const juce::Rectangle<int> bounds = getLocalBounds();
    if (mCurrentImageKey != "image")
        return bounds;
    int normal = 0;
    int hover = 0;
    int height = 0;
    const auto frame = static_cast<std::uint32_t>(mImageFrame);
    if (!GetImages().GetFrameSize("image", frame, normal, height) ||
        !GetImages().GetFrameSize(kHoverKey, frame, hover, height) || hover <= 0)
        return bounds;
    const float s = static_cast<float>(normal) / static_cast<float>(hover);
    const float a = 0.5f - s / 2.0f;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // The small bias keeps a product like 0.1 x 100 from truncating to 9.
    const auto cut = [](float value) { return static_cast<int>(value + 1e-3f); };
    return {cut(a * w), cut(a * h), cut(s * w), cut(s * h)};
}

void HoverableSlider::PaintBackground(juce::Graphics& g)
{
    std::string key = mCurrentImageKey;
    if (!GetImages().HasImage(key))
        key = "image";
    const juce::Image& frame = GetImages().GetImage(key, static_cast<std::uint32_t>(mImageFrame));
    if (!frame.isValid())
        return;
    const juce::Rectangle<int> area = GetFrameArea();
    g.drawImage(frame, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, frame.getWidth(),
                frame.getHeight(), false);
    if (mMidiLearn.PaintLearnOverlay(g, ActiveLearnId()))
        g.drawImage(frame, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, frame.getWidth(),
                    frame.getHeight(), true);
    g.setColour(ForegroundColour());
    g.drawImage(frame, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, frame.getWidth(),
                frame.getHeight(), true);
}

bool HoverableSlider::hitTest(int x, int y)
{
    const float dx = static_cast<float>(x) - static_cast<float>(getWidth()) / 2.0f;
    const float dy = static_cast<float>(y) - static_cast<float>(getHeight()) / 2.0f;
    const float half = static_cast<float>(getWidth()) / 2.0f;
    if (dx * dx + dy * dy >= half * half * mHitRadius)
        return false;
    return Slider::hitTest(x, y);
}
} // namespace Quilvane::JuceQuilvaneLib
