#include "widgets/text/ComboboxView.h"

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
constexpr int kComboboxViewIntMax = std::numeric_limits<int>::max();
} // namespace

struct ComboboxView::TextSignal
{
    DeclarativeUI::SignalOf<void(const std::string&)> mSignal;
};

ComboboxView::ComboboxView(const std::string& name) : DrawnSmartComponent(name)
{
}

ComboboxView::~ComboboxView() = default;

bool ComboboxView::RegisterSignalImpl(const std::string& name)
{
    if (name != "TextChanged")
        return DrawnSmartComponent::RegisterSignalImpl(name);
    mTextChanged = std::make_unique<TextSignal>();
    RegisterSignal(name, DeclarativeUI::e_void_string, &mTextChanged->mSignal);
    return true;
}

void ComboboxView::SetUpDropDown(const Node* element, DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    mNbCharMax = XMLUtils::GetIntAttributeMax("nb-char-max", element, style, shared, -1, kComboboxViewIntMax);
    mDefaultText = XMLUtils::GetExpandedAttribute(element, "default-text", shared, "", style);
    mTextDisplayed = XMLUtils::GetBoolAttribute("text-displayed", element, style, shared, true);
    if (XMLUtils::FindAttributeWithFallback("display-drop-down", element, style) == nullptr)
        return;
    const bool display = XMLUtils::GetBoolAttribute("display-drop-down", element, style, shared, false);
    const std::string icon =
        XMLUtils::GetExpandedAttribute(element, "custom-dropdown-icon", shared, "\xEE\xA4\x88", style);
    const int offsetX =
        XMLUtils::GetIntAttributeMax("dropdown-icon-offset-x", element, style, shared, 0, kComboboxViewIntMax);
    const int offsetY =
        XMLUtils::GetIntAttributeMax("dropdown-icon-offset-y", element, style, shared, 0, kComboboxViewIntMax);
    const double size = XMLUtils::GetDoubleAttributeMax("drop-down-size", element, style, shared, -1.0,
                                                        std::numeric_limits<float>::max());
    const std::string fontName =
        XMLUtils::GetExpandedAttribute(element, "drop-down-font", shared, "Quilvane.ttf", style);
    const bool responsive = XMLUtils::GetBoolAttribute("responsive-drop-down", element, style, shared, false);
    const auto colour = [&](const char* name) {
        const auto* attribute = XMLUtils::FindAttributeWithFallback(name, element, style);
        return attribute != nullptr ? AColour::GetColourFromAttribute(attribute, shared) : juce::Colour(kUnsetColour);
    };
    const juce::Colour dropDownColour = colour("drop-down-color");
    const bool onLeft = XMLUtils::GetBoolAttribute("drop-down-on-left", element, style, shared, false);
    const juce::Colour hoverColour = colour("drop-down-hover-color");
    mDisplayDropDown = display;
    mDropDownColour = dropDownColour;
    mDropDownHoverColour = hoverColour;
    if (IsSet(hoverColour))
        SetRepaintOnMouseActivity(true);
    mDropDownFont = AFont::GetInstance()->LoadTypeface(fontName);
    mCustomDropdownIcon = icon;
    mDropDownIconOffsetX = offsetX;
    mDropDownIconOffsetY = offsetY;
    mDropDownSize = static_cast<float>(size);
    mResponsiveDropDown = responsive;
    mDropDownOnLeft = onLeft;
    TextDrawable& text = ADrawable::GetTextPart();
    if (mDisplayDropDown && !text.GetEllipsize())
        text.SetEllipsize(true);
    if (mResponsiveDropDown && mDropDownIconOffsetX != 0)
        throw CException("Incompatible attributes ('dropdown-icon-offset-x' and 'responsive-drop-down') on component " +
                             GetName(),
                         "SetUpDropDown", __LINE__);
}

void ComboboxView::SetSpecificAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared)
{
    if (mHoverDrawable.GetTextPart().GetColour() != ADrawable::GetTextPart().GetColour())
        return;
    const auto* attribute = XMLUtils::FindAttributeWithFallback("text-color-hover", element, style);
    if (attribute == nullptr)
        return;
    const juce::Colour colour = AColour::GetColourFromAttribute(attribute, shared);
    if (!IsSet(colour))
        return;
    mHoverDrawable.SetTextColour(colour);
    SetRepaintOnMouseActivity(true);
}

void ComboboxView::TruncateText(std::string& text)
{
    if (mNbCharMax >= 0 && static_cast<std::size_t>(mNbCharMax) < text.size())
        text.resize(static_cast<std::size_t>(mNbCharMax));
    if (mTextDisplayed)
        DrawnSmartComponent::SetText(mDefaultText.empty() ? text : mDefaultText);
    UpdateTextBounds();
    if (mTextChanged)
        mTextChanged->mSignal(text);
    repaint();
}

float ComboboxView::IconSize() const
{
    return mDropDownSize < 0.0f ? static_cast<float>(getHeight()) : GetRenderScale() * mDropDownSize;
}

int ComboboxView::ReservedWidth() const
{
    const float s = GetRenderScale();
    const float r = mDropDownSize < 0.0f
                        ? static_cast<float>(getHeight()) + s * static_cast<float>(mDropDownIconOffsetX)
                        : s * (mDropDownSize + static_cast<float>(mDropDownIconOffsetX));
    return static_cast<int>(r);
}

void ComboboxView::UpdateTextBounds()
{
    if (!mDisplayDropDown)
        return;
    const float w = static_cast<float>(getWidth());
    if (!mConfiguredTextX && w > 0.0f)
        mConfiguredTextX = ADrawable::GetTextPart().GetPartRect().getX() / w;
    const float x0 = mConfiguredTextX.value_or(0.0f) * w;
    const float r = static_cast<float>(ReservedWidth());
    ADrawable::SetTextWidth(w - r - x0);
    ADrawable::SetTextX(mDropDownOnLeft ? x0 + r : x0);
}

void ComboboxView::UpdateAfterChildrenLoading()
{
    UpdateTextBounds();
}

void ComboboxView::LayoutChildren()
{
    DrawnSmartComponent::LayoutChildren();
    UpdateTextBounds();
}

void ComboboxView::resized()
{
    DrawnSmartComponent::resized();
    UpdateTextBounds();
}

juce::Rectangle<int> ComboboxView::GetDropDownBox()
{
    const float s = GetRenderScale();
    const float k = IconSize();
    const juce::Font font = mDropDownFont.withPointHeight(k);
    const float glyphWidth = font.getStringWidthFloat(juce::String::fromUTF8(mCustomDropdownIcon.c_str()));
    const float box = std::max(glyphWidth, k);
    int x = mDropDownOnLeft ? static_cast<int>(s * static_cast<float>(mDropDownIconOffsetX))
                            : getWidth() - static_cast<int>(s * static_cast<float>(mDropDownIconOffsetX) + box);
    if (mResponsiveDropDown)
    {
        const TextDrawable& text = ADrawable::GetTextPart();
        const juce::Rectangle<float> t = text.GetTextBounds(text.GetDisplayedText(), text.GetEllipsize());
        x = mDropDownOnLeft ? std::max(x, static_cast<int>(t.getX() - 1.5f * box))
                            : std::min(x, static_cast<int>(t.getRight() + 0.5f * box));
    }
    return {x, static_cast<int>(s * static_cast<float>(mDropDownIconOffsetY)), static_cast<int>(box), getHeight()};
}

juce::Colour ComboboxView::GetCurrentDropDownColour()
{
    if (IsHovered() && IsSet(mDropDownHoverColour))
        return mDropDownHoverColour;
    return IsSet(mDropDownColour) ? mDropDownColour : ADrawable::GetTextPart().GetColour();
}

void ComboboxView::PaintBackground(juce::Graphics& g)
{
    DrawnSmartComponent::PaintBackground(g);
    if (mDisplayDropDown)
    {
        g.setFont(mDropDownFont.withPointHeight(IconSize()));
        g.setColour(GetCurrentDropDownColour());
        g.drawText(juce::String::fromUTF8(mCustomDropdownIcon.c_str()), GetDropDownBox(), juce::Justification::left,
                   false);
    }
    PaintOverlay(g);
    PaintDisabledTint(g);
}

void ComboboxView::paint(juce::Graphics& g)
{
    PaintFXLayer(g, 0);
    PaintBackground(g);
    PaintFXLayer(g, 1);
}

void ComboboxView::mouseEnter(const juce::MouseEvent& event)
{
    DrawnSmartComponent::mouseEnter(event);
    if (IsSet(mDropDownHoverColour))
        repaint();
}

void ComboboxView::mouseExit(const juce::MouseEvent& event)
{
    DrawnSmartComponent::mouseExit(event);
    if (IsMouseEnabled() && IsSet(mDropDownHoverColour))
        repaint();
}

// ---------------------------------------------------------------- icon items

ComboboxIconItem::ComboboxIconItem(const std::string& text) : DrawnSmartComponent(text)
{
}

juce::Colour ComboboxIconItem::GetBackgroundNow()
{
    const auto* wrapper = dynamic_cast<const juce::PopupMenu::CustomComponent*>(getParentComponent());
    if (wrapper != nullptr && wrapper->isItemHighlighted() && !mIsSelected)
        return mHoverDrawable.GetBackground().GetColour();
    return ADrawable::GetBackground().GetColour();
}

void ComboboxIconItem::paint(juce::Graphics& g)
{
    g.setColour(GetBackgroundNow());
    g.fillRect(getLocalBounds());
    ADrawable::PaintText(g);
}
} // namespace Quilvane::JuceQuilvaneLib
