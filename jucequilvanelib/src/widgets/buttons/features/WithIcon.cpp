#include "widgets/buttons/features/WithIcon.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/common/DrawnControl.h"

#include "CException.h"

#include <algorithm>
#include <cfloat>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const char* const kPrefixes[WithIcon::kIconCount] = {"icon-",        "icon-hover-",        "icon-disable-",
                                                     "icon-active-", "icon-hover-active-", "icon-disable-active-"};
}

void WithIcon::SetAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& shared)
{
    IButton& button = GetButton();
    TextDrawable& off = GetIcon(0);
    off.SetParent(&button.GetDrawable().GetTextPart());
    for (int i : {1, 2, 3})
        GetIcon(i).SetParent(&off);
    for (int i : {4, 5})
        GetIcon(i).SetParent(&GetIcon(3));
    for (TextDrawable& icon : mIcons)
        icon.SetRepaintHandler(&button);
    for (int i = 0; i < kIconCount; ++i)
        GetIcon(i).InitFromXML(element, style, shared, kPrefixes[i], false);
    mIconLinkedTextColors =
        XMLUtils::GetBoolAttribute("icon-linked-text-colors", element, style, shared, mIconLinkedTextColors);
    const std::string side = XMLUtils::GetExpandedAttribute(element, "icon-auto-position", shared, "", style);
    if (!side.empty())
    {
        mIconAutoPosition = GetSidesFromAttribute(side, "", 1);
        if (mIconAutoPosition == ADrawable::kAllSides)
            throw CException("[WithIcon] Cannot use '1' as a valid icon-auto-position. Must either be 't', 'b', 'l' "
                             "or 'r'.",
                             "SetAttributes", __LINE__);
    }
    mIconAutoPositionPadding = static_cast<float>(XMLUtils::GetDoubleAttributeMax(
        "icon-auto-position-padding", element, style, shared, mIconAutoPositionPadding, FLT_MAX));
}

TextDrawable& WithIcon::GetCurrentIcon()
{
    IButton& button = GetButton();
    const int base = button.GetToggleState() ? 3 : 0;
    const int variant = button.IsDisabledHere() ? 2 : (button.IsHovered() ? 1 : 0);
    return GetIcon(base + variant);
}

void WithIcon::FeatureBeforePaint()
{
    IButton& button = GetButton();
    TextDrawable& label = button.GetCurrentStateDrawable().GetTextPart();
    TextDrawable& icon = GetCurrentIcon();
    if (mIconLinkedTextColors)
        icon.SetColour(label.GetColour()); // notifies only when it differs
    if (mIconAutoPosition == 0)
        return;
    const auto w = static_cast<float>(button.getWidth());
    const auto h = static_cast<float>(button.getHeight());
    label.SetBounds({0.0f, 0.0f, w, h});
    icon.SetBounds({0.0f, 0.0f, w, h});
    const juce::Rectangle<float> labelRect = label.GetTextBounds(label.GetText(), false);
    const juce::Rectangle<float> iconRect = icon.GetTextBounds(icon.GetText(), false);
    const float lw = labelRect.getWidth(), lh = labelRect.getHeight();
    const float iw = iconRect.getWidth(), ih = iconRect.getHeight();
    const float g = std::max(mIconAutoPositionPadding * button.GetRenderScale(), 0.0f);
    const bool horizontal = mIconAutoPosition == ADrawable::kLeft || mIconAutoPosition == ADrawable::kRight;
    const float total = horizontal ? iw + lw : ih + lh;
    const float free = horizontal ? w : h;
    const float m = std::max((free - total - g) * 0.5f, 0.0f);
    switch (mIconAutoPosition)
    {
    case ADrawable::kTop:
        icon.SetBounds({0.0f, m, w, ih});
        label.SetBounds({0.0f, m + ih + g, w, std::min(h - (m + ih + g), lh)});
        break;
    case ADrawable::kBottom:
        icon.SetBounds({0.0f, h - ih - m, w, ih});
        label.SetBounds({0.0f, m, w, std::min(h - ih - 2.0f * m, lh)});
        break;
    case ADrawable::kLeft:
        icon.SetBounds({m, 0.0f, iw, h});
        label.SetBounds({m + iw + g, 0.0f, std::min(w - (m + iw + g), lw), h});
        break;
    case ADrawable::kRight:
        icon.SetBounds({w - iw - m, 0.0f, iw, h});
        label.SetBounds({m, 0.0f, std::min(w - iw - 2.0f * m, lw), h});
        break;
    default:
        label.SetBounds(labelRect);
        icon.SetBounds(iconRect);
        break;
    }
}

void WithIcon::FeaturePaint(juce::Graphics& g)
{
    GetCurrentIcon().Paint(g);
}

void WithIcon::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    using Kind = DeclarativeUI::AttributesMap::Kind;
    using Value = DeclarativeUI::AttributeValue;
    static const TextDrawable probe;
    for (int i = 0; i < kIconCount; ++i)
        AddPrefixedEntries(map, kPrefixes[i], probe.GetAttributesMap(),
                           [i](DeclarativeUI::AttributesHolder& b) -> DeclarativeUI::AttributesHolder& {
                               return static_cast<IconIButton&>(b).GetIcon(i);
                           });
    map.Define<IconIButton>(
        "icon-linked-text-colors", Kind::kBool, Value(true),
        [](const IconIButton& b) { return b.GetIconLinkedTextColors(); },
        [](IconIButton& b, const Value& v) { b.SetIconLinkedTextColors(v.ToBool()); });
    map.Define<IconIButton>(
           "icon-auto-position", Kind::kInt, Value(4),
           [](const IconIButton& b) { return static_cast<int>(b.GetIconAutoPosition()); },
           [](IconIButton& b, const Value& v) { b.SetIconAutoPosition(static_cast<ADrawable::Sides>(v.ToInt())); })
        .mParser = [](const std::string& text) { return Value(static_cast<int>(GetSidesFromAttribute(text, "", 1))); };
    map.Define<IconIButton>(
        "icon-auto-position-padding", Kind::kFloat, Value(10.0f),
        [](const IconIButton& b) { return b.GetIconAutoPositionPadding(); },
        [](IconIButton& b, const Value& v) { b.SetIconAutoPositionPadding(v.ToFloat()); });
}
} // namespace Quilvane::JuceQuilvaneLib
