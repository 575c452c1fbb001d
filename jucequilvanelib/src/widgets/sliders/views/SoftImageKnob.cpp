#include "widgets/sliders/views/SoftImageKnob.h"

#include "widgets/sliders/common/SliderAttributeMaps.h"
#include "widgets/sliders/features/FeatureMaps.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <cfloat>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
using Node = rapidxml::xml_node<>;

namespace
{
juce::Colour HexOrUnset(const std::string& text)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 16);
    if (text.empty() || end == text.c_str())
        return juce::Colour(SoftKnob::kUnsetColour);
    return juce::Colour(static_cast<juce::uint32>(value & 0xFFFFFFFFull));
}

bool HasAttributeWithPrefix(const Node* node, const std::string& prefix)
{
    if (node == nullptr)
        return false;
    for (const auto* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
        if (std::string(attribute->name(), attribute->name_size()).rfind(prefix, 0) == 0)
            return true;
    return false;
}
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent> SoftImageKnob::Create(const Node* element, const std::string& name,
                                                                     DeclarativeUI::SShared& shared)
{
    return CreateView<SoftImageKnob>(element, name, shared);
}

void SoftImageKnob::SetSpecificAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    SoftKnob::SetSpecificAttributes(node, shared);
    if (node == nullptr)
        return;
    const Node* style = DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    const auto readColour = [&](const char* name, juce::Colour fallback) {
        const auto* attribute = XMLUtils::FindAttributeWithFallback(name, node, style);
        return attribute != nullptr ? AColour::GetColourFromAttribute(attribute, shared) : fallback;
    };
    const auto readFloat = [&](const char* name, float fallback) {
        return static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, node, style, shared, fallback, FLT_MAX));
    };
    mBgImageColour = readColour("bg-image-color", mBgImageColour);
    const std::string centre = XMLUtils::GetExpandedAttribute(node, "center-image", shared, "", style);
    if (!centre.empty() && !GetImages().SetImageAttribute("center-image", centre))
        QUILVANE_THROW("Can't find center-image " + centre + " for component " + GetName());
    const std::string hover = XMLUtils::GetExpandedAttribute(node, "center-hover-image", shared, "", style);
    if (hover.empty() && !centre.empty())
        GetImages().SetImageAttribute("center-hover-image", centre);
    else if (!GetImages().SetImageAttribute("center-hover-image", hover))
        QUILVANE_THROW("Can't find center-hover-image " + hover + " for component " + GetName());
    const std::string span = XMLUtils::GetExpandedAttribute(node, "span-hover-image", shared, "", style);
    if (!span.empty() && !GetImages().SetImageAttribute("span-hover-image", span))
        QUILVANE_THROW("Can't find span-hover-image " + span + " for component " + GetName());
    mCenterImageRelative = HasAttributeWithPrefix(node, "center-image-relative-") ||
                           HasAttributeWithPrefix(style, "center-image-relative-");
    if (mCenterImageRelative)
    {
        mCenterImageX = readFloat("center-image-relative-x", 0.0f);
        mCenterImageY = readFloat("center-image-relative-y", 0.0f);
        mCenterImageW = readFloat("center-image-relative-w", 1.0f);
        mCenterImageH = readFloat("center-image-relative-h", 1.0f);
    }
    else
    {
        mCenterImageX = readFloat("center-image-x", 0.0f);
        mCenterImageY = readFloat("center-image-y", 0.0f);
        mCenterImageW = readFloat("center-image-w", -1.0f);
        mCenterImageH = readFloat("center-image-h", -1.0f);
    }
    mSpanHoverImageColour = readColour("span-hover-image-color", mSpanHoverImageColour);
}

bool SoftImageKnob::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (name == "SetBgImageColor")
    {
        RegisterSlot(name, e_void_string, SlotFunction<void(const std::string&)>([this](const std::string& text) {
                         mBgImageColour = HexOrUnset(text);
                         repaint();
                     }));
        return true;
    }
    if (name == "SetSpanHoverImageColor")
    {
        RegisterSlot(name, e_void_string, SlotFunction<void(const std::string&)>([this](const std::string& text) {
                         mSpanHoverImageColour = HexOrUnset(text);
                         if (mHoverZone == 1)
                             repaint();
                     }));
        return true;
    }
    return SoftKnob::RegisterSlotImpl(name);
}

void SoftImageKnob::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    const juce::Image image = GetImages().GetKeyImage("center-image");
    if (!image.isValid())
        return;
    if (mCenterImageRelative)
    {
        mCenterImageX *= static_cast<float>(getWidth());
        mCenterImageW *= static_cast<float>(getWidth());
        mCenterImageY *= static_cast<float>(getHeight());
        mCenterImageH *= static_cast<float>(getHeight());
        return;
    }
    if (mCenterImageW < 0.0f)
        mCenterImageW = static_cast<float>(image.getWidth());
    if (mCenterImageH < 0.0f)
        mCenterImageH = static_cast<float>(image.getHeight());
}

const DeclarativeUI::AttributesMap& SoftImageKnob::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using namespace SliderMaps;
        AttributesMap built = CopyOf(SoftKnob::GetAttributesMap(), "softimageknob");
        for (const char* key : {"center-image", "center-hover-image", "span-hover-image"})
            FeatureMaps::Image(built, key);
        Field(built, "bg-image-color", &SoftImageKnob::mBgImageColour, juce::Colour(kUnsetColour), true);
        Field(built, "span-hover-image-color", &SoftImageKnob::mSpanHoverImageColour, juce::Colour(kUnsetColour), true);
        Field(built, "center-image-x", &SoftImageKnob::mCenterImageX, 0.0f, true);
        Field(built, "center-image-y", &SoftImageKnob::mCenterImageY, 0.0f, true);
        Field(built, "center-image-w", &SoftImageKnob::mCenterImageW, -1.0f, true);
        Field(built, "center-image-h", &SoftImageKnob::mCenterImageH, -1.0f, true);
        return built;
    }();
    return map;
}

void SoftImageKnob::mouseEnter(const juce::MouseEvent& event)
{
    SoftKnob::mouseEnter(event);
    repaint();
}

void SoftImageKnob::mouseExit(const juce::MouseEvent& event)
{
    SoftKnob::mouseExit(event);
    repaint();
}

juce::Rectangle<float> SoftImageKnob::GetCenterImageRect() const
{
    const float scale =
        mInitialHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight) : 1.0f;
    return {mCenterImageX * scale, mCenterImageY * scale, mCenterImageW * scale, mCenterImageH * scale};
}

void SoftImageKnob::PaintBackgroundImage(juce::Graphics& g)
{
    const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
    const juce::Image background = GetImages().GetKeyImage("bg-image");
    if (background.isValid())
    {
        g.setColour(juce::Colours::white);
        g.drawImage(background, bounds);
        if (mBgImageColour.getAlpha() != 0)
        {
            g.setColour(mBgImageColour);
            g.drawImage(background, bounds, juce::RectanglePlacement::stretchToFit, true);
        }
    }
    const juce::Image span = GetImages().GetKeyImage("span-hover-image");
    if (mHoverZone == 1 && span.isValid())
    {
        if (mSpanHoverImageColour.getARGB() == kUnsetColour)
        {
            g.setColour(juce::Colours::white);
            g.drawImage(span, bounds);
        }
        else if (mSpanHoverImageColour.getAlpha() != 0)
        {
            g.setColour(mSpanHoverImageColour);
            g.drawImage(span, bounds, juce::RectanglePlacement::stretchToFit, true);
        }
    }
}

void SoftImageKnob::PaintCenter(juce::Graphics& g, bool centreHovered)
{
    const juce::Colour tint = PassesDisabledGate() ? GetPaintedLearnColour() : juce::Colour(kUnsetColour);
    const juce::Image image = GetImages().GetKeyImage(centreHovered ? "center-hover-image" : "center-image");
    if (image.isValid())
    {
        const juce::Rectangle<float> area = GetCenterImageRect();
        g.setColour(juce::Colours::white);
        g.drawImage(image, area);
        if (tint.getAlpha() != 0)
        {
            g.setColour(tint);
            g.drawImage(image, area, juce::RectanglePlacement::stretchToFit, true);
        }
    }
    PaintCenterText(g);
    PaintCenterValue(g);
}
} // namespace Quilvane::JuceQuilvaneLib
