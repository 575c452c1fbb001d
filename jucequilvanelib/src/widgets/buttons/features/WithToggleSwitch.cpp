#include "widgets/buttons/features/WithToggleSwitch.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/common/DrawnControl.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const char* const kSwitchPrefixes[WithToggleSwitch::kThumbCount] = {
    "switch-", "switch-hover-", "switch-disable-", "switch-active-", "switch-hover-active-", "switch-disable-active-"};
}

void WithToggleSwitch::SetAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                     DeclarativeUI::SShared& shared)
{
    IButton& button = GetButton();
    ADrawable& off = GetThumb(kOff);
    for (Thumb thumb : {kOffHover, kOffDisable, kOn})
        GetThumb(thumb).SetParent(&off);
    for (Thumb thumb : {kOnHover, kOnDisable})
        GetThumb(thumb).SetParent(&GetThumb(kOn));
    // The thumbs tell the button when their look changes.
    for (ADrawable& thumb : mSwitchDrawables)
        thumb.SetRepaintHandler(&button);
    off.SetArea(button.getLocalBounds().toFloat());
    for (int i = 0; i < kThumbCount; ++i)
        mSwitchDrawables[static_cast<std::size_t>(i)].InitFromXML(element, style, shared, kSwitchPrefixes[i], true);
    mSwitchShadow.mEnabled = false;
    mSwitchShadow.mColour = juce::Colour(0xFF000000u);
    ShadowEffect::ParseFromXML(mSwitchShadow, element, style, shared, "switch-drop-");
    const std::string tag(element->name(), element->name_size());
    const std::string pos = XMLUtils::GetExpandedAttribute(element, "switch-pos", shared, "", style);
    if (!pos.empty())
        mSwitchPos = GetSidesFromAttribute(pos, tag, 1);
    const std::string activePos = XMLUtils::GetExpandedAttribute(element, "switch-active-pos", shared, "", style);
    if (!activePos.empty())
        mSwitchActivePos = GetSidesFromAttribute(activePos, tag, 1);
    PlaceThumb(off, mSwitchPos);
    PlaceThumb(GetThumb(kOn), mSwitchActivePos);
}

void WithToggleSwitch::PlaceThumb(ADrawable& thumb, ADrawable::Sides side)
{
    const IButton& button = GetButton();
    const juce::Rectangle<float> rect = thumb.GetPartRect();
    const float tw = rect.getWidth();
    const float th = rect.getHeight();
    const auto w = static_cast<float>(button.getWidth());
    const auto h = static_cast<float>(button.getHeight());
    const float m = std::min((w - tw) / 2.0f, (h - th) / 2.0f);
    juce::Point<float> at;
    if (side == ADrawable::kTop || side == ADrawable::kLeft)
        at = {m, m};
    else if (side == ADrawable::kBottom)
        at = {m, h - th - m};
    else if (side == ADrawable::kRight)
        at = {w - tw - m, m};
    thumb.SetBounds({at.x, at.y, tw, th});
}

void WithToggleSwitch::FeatureLayout()
{
    GetThumb(kOff).SetArea(GetButton().getLocalBounds().toFloat());
    bool hasContext = false;
    for (const IDrawable* d = &GetThumb(kOff); d != nullptr && !hasContext; d = d->GetParent())
        hasContext = d->GetContext() != nullptr;
    if (!hasContext)
        for (const IDrawable* d = &GetButton().GetDrawable(); d != nullptr; d = d->GetParent())
            if (d->GetContext() != nullptr)
            {
                GetThumb(kOff).SetContext(d->GetContext());
                break;
            }
}

ADrawable& WithToggleSwitch::GetCurrentThumb()
{
    IButton& button = GetButton();
    const int base = button.GetToggleState() ? kOn : kOff;
    const int variant = button.IsDisabledHere() ? 2 : (button.IsHovered() ? 1 : 0);
    return mSwitchDrawables[static_cast<std::size_t>(base + variant)];
}

void WithToggleSwitch::FeaturePaint(juce::Graphics& g)
{
    ADrawable& thumb = GetCurrentThumb();
    const float scale = thumb.GetRenderScale();
    const int radius = static_cast<int>(mSwitchShadow.mRadius * scale);
    if (mSwitchShadow.mEnabled && mSwitchShadow.mColour.getAlpha() != 0 && radius > 0)
    {
        const juce::Path path = ADrawable::BuildShapePath(thumb.GetShape());
        if (!path.isEmpty())
            juce::DropShadow(mSwitchShadow.mColour, radius,
                             {static_cast<int>(static_cast<float>(mSwitchShadow.mOffset.x) * scale),
                              static_cast<int>(static_cast<float>(mSwitchShadow.mOffset.y) * scale)})
                .drawForPath(g, path);
    }
    thumb.Paint(g);
}

void WithToggleSwitch::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    using Kind = DeclarativeUI::AttributesMap::Kind;
    using Value = DeclarativeUI::AttributeValue;
    static const ADrawable probe;
    for (int i = 0; i < kThumbCount; ++i)
        AddPrefixedEntries(map, kSwitchPrefixes[i], probe.GetAttributesMap(),
                           [i](DeclarativeUI::AttributesHolder& b) -> DeclarativeUI::AttributesHolder& {
                               return static_cast<ToggleSwitchIButton&>(b).GetThumb(static_cast<Thumb>(i));
                           });
    const auto sides = [](const std::string& text) {
        return Value(static_cast<int>(GetSidesFromAttribute(text, "", 1)));
    };
    map.Define<ToggleSwitchIButton>(
           "switch-pos", Kind::kInt, Value(4),
           [](const ToggleSwitchIButton& b) { return static_cast<int>(b.GetSwitchPos()); },
           [](ToggleSwitchIButton& b, const Value& v) { b.SetSwitchPos(static_cast<ADrawable::Sides>(v.ToInt())); })
        .mParser = sides;
    map.Define<ToggleSwitchIButton>(
           "switch-active-pos", Kind::kInt, Value(8),
           [](const ToggleSwitchIButton& b) { return static_cast<int>(b.GetSwitchActivePos()); },
           [](ToggleSwitchIButton& b, const Value& v) {
               b.SetSwitchActivePos(static_cast<ADrawable::Sides>(v.ToInt()));
           })
        .mParser = sides;
}
} // namespace Quilvane::JuceQuilvaneLib
