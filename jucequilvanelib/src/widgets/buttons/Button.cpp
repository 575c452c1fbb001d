#include "widgets/buttons/Button.h"

#include "DeclarativeUI/ComponentFXStack.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/common/DrawnControl.h"

#include "CException.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;

const char* const kImgOn = "img-on";
const char* const kImgOff = "img-off";
const char* const kImgHoverOn = "img-hover-on";
const char* const kImgHoverOff = "img-hover-off";
const char* const kImgDisable = "img-disable";

/** The strict boolean of an attribute ("0", "false", "1", "true"); anything else throws. */
bool StrictBool(const Node* element, const Node* style, const char* name, bool defaultValue)
{
    const auto* attribute = XMLUtils::FindAttributeWithFallback(name, element, style);
    if (attribute == nullptr)
        return defaultValue;
    const std::string text(attribute->value(), attribute->value_size());
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    throw CException(std::string("Invalid boolean value for ") + name + ": " + text, "GetToggleAttribute", __LINE__);
}

/** A colour attribute: absent leaves `colour` unset; the unset colour itself is refused. */
void ReadColour(const Node* element, const Node* style, const DeclarativeUI::SShared& shared, const char* name,
                juce::Colour& colour)
{
    const auto* attribute = XMLUtils::FindAttributeWithFallback(name, element, style);
    if (attribute == nullptr)
        return;
    colour = AColour::GetColourFromAttribute(attribute, shared);
    if (!Button::IsSet(colour))
        throw CException(std::string("Cannot use transparentwhite colour for attribute ") + name + " on component " +
                             std::string(element->name(), element->name_size()) + " as it is the default value",
                         "GetToggleAttribute", __LINE__);
}

/** Stores the colour on the part (which notifies its repaint handler) unless it shows it already. */
template <class Part>
void SetPartColour(Part& part, juce::Colour colour)
{
    if (part.GetColour() == colour)
        return;
    part.SetColour(colour);
}
} // namespace

struct Button::StateSignals
{
    DeclarativeUI::SignalOf<void(int)> mChanged, mChangedInverted, mStatus, mStatusInverted;
    DeclarativeUI::SignalOf<void()> mOn, mOff;
};

Button::Button(const std::string& name, bool isToggle) : ButtonBase(name), mIsToggle(isToggle)
{
}

Button::~Button() = default;

ButtonToggleAttributes Button::GetToggleAttribute(const Node* element, const Node* style,
                                                  const DeclarativeUI::SShared& shared)
{
    ButtonToggleAttributes a;
    const auto expanded = [&](const char* name) {
        return XMLUtils::GetExpandedAttribute(element, name, shared, "", style);
    };
    if (XMLUtils::FindAttributeWithFallback("img-path", element, style) != nullptr)
    {
        const std::string path = expanded("img-path");
        const std::string hover = StrictBool(element, style, "no-hover-img", false) ? "" : "Hover";
        a.mImageOn = path + "On.png";
        a.mImageOff = path + "Off.png";
        a.mImageHoverOn = path + hover + "On.png";
        a.mImageHoverOff = path + hover + "Off.png";
    }
    const auto present = [&](const char* name) {
        return XMLUtils::FindAttributeWithFallback(name, element, style) != nullptr;
    };
    if (present(kImgOn))
        a.mImageOn = a.mImageHoverOn = expanded(kImgOn);
    if (present(kImgOff))
        a.mImageOff = a.mImageHoverOff = expanded(kImgOff);
    if (present(kImgDisable))
        a.mImageDisable = expanded(kImgDisable);
    if (present(kImgHoverOff))
        a.mImageHoverOff = expanded(kImgHoverOff);
    if (present(kImgHoverOn))
        a.mImageHoverOn = expanded(kImgHoverOn);
    if (present("monostable"))
    {
        const bool monostable = StrictBool(element, style, "monostable", false);
        a.mIsToggle = !monostable;
        a.mTriggerOnMouseDown = monostable;
    }
    a.mRightClickOnly = StrictBool(element, style, "right-click-only", false);
    a.mLeftClickOnly = StrictBool(element, style, "left-click-only", false);
    if (a.mRightClickOnly && a.mLeftClickOnly)
        throw CException("Does not support both left-click-only and right-click-only used together.",
                         "GetToggleAttribute", __LINE__);
    a.mTriggerOnMouseDown = StrictBool(element, style, "istrigonmousedown", a.mTriggerOnMouseDown);
    a.mTextActive = expanded("text-active");
    a.mIconTextActive = XMLUtils::GetStringAttributeRaw(element, "icon-text-active", "", style);
    a.mTextGlowActive = StrictBool(element, style, "text-glow-active", false);
    ReadColour(element, style, shared, "text-color-active", a.mTextColourActive);
    ReadColour(element, style, shared, "text-color-hover", a.mTextColourHover);
    ReadColour(element, style, shared, "text-color-hover-active", a.mTextColourHoverActive);
    a.mHoverText = expanded("hover-text");
    ReadColour(element, style, shared, "bg-active-color", a.mBgColourActive);
    ReadColour(element, style, shared, "border-active-color", a.mBorderColourActive);
    ReadColour(element, style, shared, "border-hover-color", a.mBorderColourHover);
    ReadColour(element, style, shared, "border-hover-active-color", a.mBorderColourHoverActive);
    ReadColour(element, style, shared, "hover-active-color", a.mHoverActiveColour);
    // Each declared effect ("fx1", "fx2", ... up to the first missing one) is
    // on or off in each state: "fxN-on" for both, "-state-off" and
    // "-state-on" for one of them.
    for (int n = 1;; ++n)
    {
        const std::string key = "fx" + std::to_string(n);
        if (XMLUtils::GetStringAttributeRaw(element, key, "", style).empty())
            break;
        const std::string on = key + "-on";
        bool whileOff = XMLUtils::GetBoolAttribute(on, element, style, shared, true);
        whileOff = XMLUtils::GetBoolAttribute(on + "-state-off", element, style, shared, whileOff);
        const bool whileOn = XMLUtils::GetBoolAttribute(on + "-state-on", element, style, shared, whileOff);
        a.mFxStates.emplace_back(whileOff, whileOn);
    }
    return a;
}

void Button::SetToggleAttributes(const ButtonToggleAttributes& a)
{
    const std::pair<const char*, const std::string*> images[] = {{kImgOn, &a.mImageOn},
                                                                 {kImgOff, &a.mImageOff},
                                                                 {kImgHoverOn, &a.mImageHoverOn},
                                                                 {kImgHoverOff, &a.mImageHoverOff},
                                                                 {kImgDisable, &a.mImageDisable}};
    for (const auto& [key, file] : images)
        if (!file->empty() && !GetImages().SetImageAttribute(key, *file))
            throw CException("Can't find image for button " + GetName(), "SetToggleAttributes", __LINE__);
    mTriggerOnMouseDown = a.mTriggerOnMouseDown;
    mTextColoursSet = true;
    mTextColour[1] = a.mTextColourActive;
    mTextHoverColour = a.mTextColourHover;
    mTextHoverActiveColour = a.mTextColourHoverActive;
    mBgColoursSet = true;
    mBgColour[0] = a.mBgColourActive;
    mBorderColoursSet = true;
    mBorderColour[0] = a.mBorderColourActive;
    mBorderHoverColour = a.mBorderColourHover;
    mBorderHoverActiveColour = a.mBorderColourHoverActive;
    mHoverActiveColour = a.mHoverActiveColour;
    mTextGlowActive = a.mTextGlowActive;
    if (mTextGlowActive)
        ADrawable::GetTextPart().SetGlow(mToggleState);
    mHoverText = a.mHoverText;
    mFxStates = a.mFxStates;
    mTextActive = a.mTextActive;
    mIconTextActive = a.mIconTextActive;
    mRightClickOnly = a.mRightClickOnly;
    mLeftClickOnly = a.mLeftClickOnly;
}

std::unique_ptr<DeclarativeUI::SmartComponent> Button::CreateFromXML(const Node* element, const std::string& name,
                                                                     DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const ButtonToggleAttributes attributes = GetToggleAttribute(element, style, shared);
    auto button = std::make_unique<Button>(name, attributes.mIsToggle);
    button->SetToggleAttributes(attributes);
    button->ReadIconAttributes(element, style, shared, "icon-button");
    button->ReadSwitchAttributes(element, style, shared);
    return button;
}

void Button::ReadSwitchAttributes(const Node* element, const Node* style, const DeclarativeUI::SShared& shared)
{
    if (!XMLUtils::GetBoolAttribute("switch", element, style, shared, false))
        return;
    const std::string tag(element->name(), element->name_size());
    ButtonSwitchSettings settings;
    settings.mOn = true;
    const auto number = [&](const char* name, float fallback) {
        return static_cast<float>(
            XMLUtils::GetDoubleAttributeMax(name, element, style, shared, fallback, 3.4028235e38));
    };
    const auto colour = [&](const char* name, juce::Colour& target) {
        if (const auto* attribute = XMLUtils::FindAttributeWithFallback(name, element, style))
        {
            target = AColour::GetColourFromAttribute(attribute, shared);
            return true;
        }
        return false;
    };
    settings.mWidth = number("switch-w", 0.0f);
    settings.mHeight = number("switch-h", 0.0f);
    colour("switch-color", settings.mColour);
    settings.mHasInactiveColour = colour("switch-inactive-color", settings.mInactiveColour);
    const auto sides = [&](const char* name, std::uint32_t& target) {
        const std::string text = XMLUtils::GetExpandedAttribute(element, name, shared, "", style);
        if (!text.empty())
            target = GetSidesFromAttribute(text, tag, 2);
    };
    sides("switch-position", settings.mPosition);
    sides("switch-position-active", settings.mActivePosition);
    settings.mShadowRadius = number("switch-shadow-radius", settings.mShadowRadius);
    if (settings.mShadowRadius > 0.0f)
    {
        settings.mShadowX = number("switch-shadow-x", 0.0f);
        settings.mShadowY = number("switch-shadow-y", 0.0f);
        colour("switch-shadow-color", settings.mShadowColour);
    }
    settings.mBorderThickness = number("switch-border-thickness", 0.0f);
    if (settings.mBorderThickness > 0.0f)
        colour("switch-border-color", settings.mBorderColour);
    mSwitch = settings;
}

juce::Rectangle<float> Button::GetSwitchKnob() const
{
    const float s = GetRenderScale();
    const float kw = mSwitch.mWidth * s;
    const float kh = mSwitch.mHeight * s;
    const float fx = static_cast<float>(getWidth()) - kw;
    const float fy = static_cast<float>(getHeight()) - kh;
    const float m = std::min(fx / 2.0f, fy / 2.0f);
    juce::Point<float> origin;
    switch (mToggleState ? mSwitch.mActivePosition : mSwitch.mPosition)
    {
    case ADrawable::kTop:
    case ADrawable::kLeft:
        origin = {m, m};
        break;
    case ADrawable::kBottom:
        origin = {m, fy - m};
        break;
    case ADrawable::kRight:
        origin = {fx - m, m};
        break;
    default:
        break;
    }
    return {origin.x, origin.y, kw, kh};
}

void Button::PaintSwitch(juce::Graphics& g)
{
    const float s = GetRenderScale();
    const juce::Rectangle<float> knob = GetSwitchKnob();
    const bool shadow = mSwitch.mShadowRadius > 0.0f;
    const juce::DropShadow drop(mSwitch.mShadowColour, std::max(1, static_cast<int>(s * mSwitch.mShadowRadius)),
                                {static_cast<int>(s * mSwitch.mShadowX), static_cast<int>(s * mSwitch.mShadowY)});
    const juce::Colour colour = mSwitch.mHasInactiveColour && !mToggleState ? mSwitch.mInactiveColour : mSwitch.mColour;
    const float thickness = s * mSwitch.mBorderThickness;
    const ADrawable::Sides corners = ADrawable::GetRoundedCorners();
    if (corners == 0)
    {
        if (shadow)
            drop.drawForRectangle(g, knob.toNearestInt());
        g.setColour(colour);
        g.fillRect(knob);
        g.setColour(mSwitch.mBorderColour);
        g.drawRect(knob, thickness);
        return;
    }
    const float r = ADrawable::GetCornerRadius();
    juce::Path path;
    ADrawable::AddRoundedRectangle(path, knob, r, corners);
    if (shadow)
    {
        if (knob.getWidth() == knob.getHeight() && 2.0f * r >= knob.getWidth())
            drop.drawForRectangle(g, knob.toNearestInt());
        else
            drop.drawForPath(g, path);
    }
    g.setColour(colour);
    g.fillPath(path);
    g.setColour(mSwitch.mBorderColour);
    g.drawRoundedRectangle(knob, r, thickness);
}

void Button::ReadIconAttributes(const Node* element, const Node* style, const DeclarativeUI::SShared& shared,
                                const char* iconTag)
{
    const std::string tag(element->name(), element->name_size());
    if (tag != iconTag && !XMLUtils::GetBoolAttribute("is-icon", element, style, shared, false))
        return;
    mIconFontName = XMLUtils::GetExpandedAttribute(element, "icon-font", shared, "fontawesome-webfont.ttf", style);
    juce::Font font = AFont::GetInstance()->LoadTypeface(mIconFontName);
    const double size = XMLUtils::GetDoubleAttributeMax("icon-fontsize", element, style, shared, 0.0, 10000.0);
    font.setHeight(std::clamp(size > 0.0 ? static_cast<float>(size) : 14.0f, 0.1f, 10000.0f));
    mIconFontSize = size > 0.0 ? static_cast<float>(size) : 0.0f;
    const auto present = [&](const char* name) {
        return XMLUtils::FindAttributeWithFallback(name, element, style) != nullptr;
    };
    const auto number = [&](const char* name) {
        return static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, element, style, shared, 0.0, 3.4028235e38));
    };
    if (present("icon-x") || present("icon-y") || present("icon-w") || present("icon-h"))
    {
        if (present("icon-margin") || present("icon-margin-before") || present("icon-margin-after") ||
            present("vertical-icon") || present("text-before-icon"))
            throw CException(tag +
                                 ": icon-[x/y/w/h] incompatible with icon-margin, vertical-icon and text-before-icon.",
                             "GetIconAttribute", __LINE__);
        mAutoIconLayout = false;
        mIconBounds = {number("icon-x"), number("icon-y"), number("icon-w"), number("icon-h")};
        mIconBoundsInPixels = true;
    }
    else
    {
        if (present("icon-margin"))
        {
            if (present("icon-margin-before") || present("icon-margin-after"))
                throw CException(tag + ": Can't set icon-margin if icon-margin-before or icon-margin-after is set.",
                                 "GetIconAttribute", __LINE__);
            mMarginsRelative = false;
            mIconMarginBefore = mIconMarginAfter = number("icon-margin");
        }
        else
        {
            for (const auto& [name, margin] : {std::pair{"icon-margin-before", &mIconMarginBefore},
                                               std::pair{"icon-margin-after", &mIconMarginAfter}})
                if (present(name))
                {
                    *margin = number(name);
                    mMarginsRelative = false;
                }
            mTextMarginAfter = number("text-margin-after");
        }
        mVerticalIcon = StrictBool(element, style, "vertical-icon", false);
        mTextBeforeIcon = StrictBool(element, style, "text-before-icon", false);
    }
    mIconRotation =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("icon-rotation", element, style, shared, 0.0, 360.0)) *
        0.017453294f;
    SetIcon(XMLUtils::GetExpandedAttribute(element, "icon-text", shared, "", style), font);
}

void Button::LoadSpecificAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared)
{
    // The hover look's own background is the one the element gave.
    mHoverBgSaved = false;
    CaptureNormalColours();
    ApplyStateColours(mToggleState);
    // The effects start as the current state has them.
    ApplyFxStates(mToggleState);
}

const DeclarativeUI::AttributesMap& Button::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using Kind = DeclarativeUI::AttributesMap::Kind;
        using Value = DeclarativeUI::AttributeValue;
        using Colour = Value::Colour;
        DeclarativeUI::AttributesMap built("button");
        SmartComponent::GetAttributesMap().ForEachEntry(
            [&](const std::string& name, const auto& entry) { built.GetOrAddEntry(name) = entry; });
        for (const char* key : {kImgOn, kImgOff, kImgDisable, kImgHoverOn, kImgHoverOff})
            built.Define<Button>(
                key, Kind::kText, Value(std::string()),
                [key](const Button& b) {
                    return b.GetImages().HasImage(key) ? b.GetImages().GetImagePath(key) : std::string();
                },
                [key](Button& b, const Value& v) {
                    if (b.GetImages().SetImageAttribute(key, v.ToString()))
                        b.repaint();
                });
        const auto flag = [&](const char* name, bool Button::*member, bool inverted) {
            built.Define<Button>(
                name, Kind::kBool, Value(false), [member, inverted](const Button& b) { return b.*member != inverted; },
                [member, inverted](Button& b, const Value& v) { b.*member = v.ToBool() != inverted; });
        };
        flag("monostable", &Button::mIsToggle, true);
        flag("istrigonmousedown", &Button::mTriggerOnMouseDown, false);
        flag("right-click-only", &Button::mRightClickOnly, false);
        flag("left-click-only", &Button::mLeftClickOnly, false);
        // A colour entry: reads the member, stores the value and applies the look of the state.
        const auto colour = [&](const char* name, juce::Colour Button::*member, bool Button::*setFlag) {
            built.Define<Button>(
                name, Kind::kColour, Value(Colour{kUnsetColour}),
                [member](const Button& b) { return Colour{(b.*member).getARGB()}; },
                [member, setFlag](Button& b, const Value& v) {
                    if (setFlag != nullptr)
                        b.*setFlag = true;
                    b.*member = juce::Colour(v.ToColour());
                    b.ApplyStateColours(b.mToggleState);
                    b.repaint();
                });
        };
        const auto element = [&](const char* name, std::size_t index, std::array<juce::Colour, 2> Button::*member,
                                 bool Button::*setFlag) {
            built.Define<Button>(
                name, Kind::kColour, Value(Colour{kUnsetColour}),
                [member, index](const Button& b) { return Colour{(b.*member)[index].getARGB()}; },
                [member, index, setFlag](Button& b, const Value& v) {
                    b.*setFlag = true;
                    (b.*member)[index] = juce::Colour(v.ToColour());
                    b.ApplyStateColours(b.mToggleState);
                    b.repaint();
                });
        };
        element("text-color-active", 1, &Button::mTextColour, &Button::mTextColoursSet);
        built.Define<Button>(
            "text-active", Kind::kText, Value(std::string()), [](const Button& b) { return b.mTextActive; },
            [](Button& b, const Value& v) {
                b.mTextActive = v.ToString();
                if (b.mToggleState)
                    b.SetText(b.mTextActive);
            });
        colour("text-color-hover", &Button::mTextHoverColour, nullptr);
        colour("text-color-hover-active", &Button::mTextHoverActiveColour, nullptr);
        element("bg-active-color", 0, &Button::mBgColour, &Button::mBgColoursSet);
        colour("border-hover-color", &Button::mBorderHoverColour, nullptr);
        element("border-active-color", 0, &Button::mBorderColour, &Button::mBorderColoursSet);
        colour("border-hover-active-color", &Button::mBorderHoverActiveColour, nullptr);
        colour("hover-active-color", &Button::mHoverActiveColour, nullptr);
        const auto text = [&](const char* name, std::string Button::*member, bool relayout) {
            built.Define<Button>(
                name, Kind::kText, Value(std::string()), [member](const Button& b) { return b.*member; },
                [member, relayout](Button& b, const Value& v) {
                    b.*member = v.ToString();
                    if (relayout)
                    {
                        b.mHasIcon = !b.mIconText.empty();
                        b.FitTextFont();
                    }
                    b.repaint();
                });
        };
        text("hover-text", &Button::mHoverText, false);
        flag("is-icon", &Button::mHasIcon, false);
        text("icon-text", &Button::mIconText, true);
        text("icon-text-active", &Button::mIconTextActive, false);
        built.Define<Button>(
            "icon-font", Kind::kText, Value(std::string()), [](const Button& b) { return b.mIconFontName; },
            [](Button& b, const Value& v) {
                b.mIconFontName = v.ToString();
                juce::Font font = AFont::GetInstance()->LoadTypeface(b.mIconFontName);
                font.setHeight(b.mIconFont.getHeight());
                b.mIconFont = font;
                b.FitTextFont();
                b.repaint();
            });
        // Icon sizes are fractions of the width once laid out; the entries read and write pixels.
        built.Define<Button>(
            "icon-fontsize", Kind::kFloat, Value(14.0f),
            [](const Button& b) {
                return b.mIconFontRelative && b.getWidth() > 0 ? b.mIconFontSize * static_cast<float>(b.getWidth())
                                                               : b.mIconFontSize;
            },
            [](Button& b, const Value& v) {
                const float pixels = v.ToFloat();
                b.mIconFontRelative = b.getWidth() > 0;
                b.mIconFontSize = b.mIconFontRelative ? pixels / static_cast<float>(b.getWidth()) : pixels;
                if (!b.mIconFontRelative && pixels > 0.0f)
                    b.mIconFont.setHeight(std::clamp(pixels, 0.1f, 10000.0f));
                b.FitTextFont();
                b.repaint();
            });
        const auto margin = [&](const char* name, float Button::*member) {
            built.Define<Button>(
                name, Kind::kFloat, Value(-1.0f),
                [member](const Button& b) {
                    return b.mMarginsRelative && b.getWidth() > 0 ? b.*member * static_cast<float>(b.getWidth())
                                                                  : b.*member;
                },
                [member](Button& b, const Value& v) {
                    const float value = v.ToFloat();
                    if (b.mMarginsRelative && b.getWidth() > 0)
                        b.*member = value / static_cast<float>(b.getWidth());
                    else
                    {
                        // Pixels until the next layout turns them into fractions.
                        b.mMarginsRelative = false;
                        b.*member = value;
                    }
                    b.FitTextFont();
                    b.repaint();
                });
        };
        margin("icon-margin-before", &Button::mIconMarginBefore);
        margin("icon-margin-after", &Button::mIconMarginAfter);
        const auto layoutFlag = [&](const char* name, bool Button::*member) {
            built.Define<Button>(
                name, Kind::kBool, Value(false), [member](const Button& b) { return b.*member; },
                [member](Button& b, const Value& v) {
                    b.*member = v.ToBool();
                    b.FitTextFont();
                    b.repaint();
                });
        };
        layoutFlag("vertical-icon", &Button::mVerticalIcon);
        layoutFlag("text-before-icon", &Button::mTextBeforeIcon);
        built.Define<Button>(
            "switch-inactive-color", Kind::kColour, Value(Colour{kUnsetColour}),
            [](const Button& b) { return Colour{b.mSwitch.mInactiveColour.getARGB()}; },
            [](Button& b, const Value& v) {
                b.mSwitch.mInactiveColour = juce::Colour(v.ToColour());
                b.repaint();
            });
        built.Define<Button>(
            "switch-border-thickness", Kind::kFloat, Value(0.0f),
            [](const Button& b) { return b.mSwitch.mBorderThickness; },
            [](Button& b, const Value& v) {
                b.mSwitch.mBorderThickness = v.ToFloat();
                b.repaint();
            });
        built.Define<Button>(
            "switch-border-color", Kind::kColour, Value(Colour{kUnsetColour}),
            [](const Button& b) { return Colour{b.mSwitch.mBorderColour.getARGB()}; },
            [](Button& b, const Value& v) {
                b.mSwitch.mBorderColour = juce::Colour(v.ToColour());
                b.repaint();
            });
        return built;
    }();
    return map;
}

void Button::UpdateAfterChildrenLoading()
{
    CaptureNormalColours();
    ApplyStateColours(mToggleState);
    // From here on the icon font follows the width.
    if (mHasIcon && getWidth() > 0 && !mIconFontRelative)
    {
        mIconFontSize = mIconFont.getHeight() / static_cast<float>(getWidth());
        mIconFontRelative = true;
    }
    FitTextFont();
}

void Button::FitTextFont()
{
    const float w = static_cast<float>(getWidth());
    if (!mHasIcon || w <= 0.0f)
        return;
    if (mIconFontFollowsWidth && mIconFontRelative && mIconFontSize > 0.0f)
    {
        const float target = std::clamp(w * mIconFontSize, 0.1f, 10000.0f);
        if (target < mIconFont.getHeight() || target > mIconFont.getHeight())
            mIconFont.setHeight(target);
    }
    if (!mMarginsRelative)
    {
        for (float* margin : {&mIconMarginBefore, &mIconMarginAfter})
            if (*margin < -1.0f || *margin > -1.0f)
                *margin /= w;
        mMarginsRelative = true;
    }
    const float h = static_cast<float>(getHeight());
    if (!mAutoIconLayout)
    {
        // The box the element gave in pixels becomes fractions of the size, once.
        if (mIconBoundsInPixels && h > 0.0f)
        {
            mIconBounds = {mIconBounds.getX() / w, mIconBounds.getY() / h, mIconBounds.getWidth() / w,
                           mIconBounds.getHeight() / h};
            mIconBoundsInPixels = false;
        }
        return;
    }
    const float s = GetRenderScale();
    mIconBounds = {0.0f, 0.0f, 0.0f, 1.0f};
    juce::Rectangle<float> t = ADrawable::GetTextPart().GetPartRect();
    if (mIconText.empty())
        t.setWidth(w - (t.getX() + s * mTextMarginAfter));
    else
    {
        const float g = std::ceil(mIconFont.getStringWidthFloat(juce::String::fromUTF8(mIconText.c_str()))) / w;
        const auto automatic = [w](float margin) { return margin < -1.0f || margin > -1.0f ? margin : 8.0f / w; };
        if (ADrawable::GetText().empty())
        {
            mIconBounds.setWidth(g);
            mIconBounds.setX(mIconMarginBefore < -1.0f || mIconMarginBefore > -1.0f ? mIconMarginBefore : 0.5f - g / 2);
        }
        else if (mVerticalIcon)
        {
            mIconBounds = {0.5f - g / 2, mTextBeforeIcon ? 0.45f : 0.1f, g, 0.5f};
            t = {0.0f, (mTextBeforeIcon ? 0.1f : 0.45f) * h, w, h / 2};
        }
        else
        {
            const float mb = automatic(mIconMarginBefore);
            const float ma = automatic(mIconMarginAfter);
            if (mTextBeforeIcon)
            {
                mIconBounds.setX(1.0f - (ma + g));
                mIconBounds.setWidth(g);
                t.setX(0.0f);
                t.setWidth((mIconBounds.getX() - mb) * w);
            }
            else
            {
                mIconBounds.setWidth(std::min(0.5f - g / 2, mb) + g);
                t.setX((mIconBounds.getWidth() + ma) * w);
                t.setWidth(w - (t.getX() + s * mTextMarginAfter));
            }
        }
    }
    ADrawable::GetTextPart().SetBounds(t);
    for (ADrawable* drawable : {&mHoverDrawable, &mDisableDrawable})
        if (drawable->GetTextPart().GetPartRect() != t)
            drawable->GetTextPart().SetBounds(t);
}

void Button::CaptureNormalColours()
{
    // The off colours are the drawable's own look; the on ones came from the element.
    mTextColour[0] = ADrawable::GetTextPart().GetColour();
    mBgColour[1] = ADrawable::GetBackground().GetColour();
    mBorderColour[1] = ADrawable::GetBorder().GetColour();
    // A button disabled before its children loaded shows the tint already.
    if (isEnabled() || ADrawable::GetForeground().GetColour() != mDisabledTint)
        mFgColour = ADrawable::GetForeground().GetColour();
    mTextInactive = GetText();
}

void Button::ApplyStateColours(bool on)
{
    const auto pick = [](juce::Colour wanted, juce::Colour fallback) { return IsSet(wanted) ? wanted : fallback; };
    if (mTextColoursSet)
        SetPartColour(ADrawable::GetTextPart(), pick(mTextColour[on ? 1 : 0], mTextColour[0]));
    if (mBgColoursSet)
        SetPartColour(ADrawable::GetBackground(), pick(mBgColour[on ? 0 : 1], mBgColour[1]));
    const juce::Colour hoverText = PickHoverColour(on, mTextHoverColour, mTextHoverActiveColour,
                                                   mTextColoursSet && IsSet(mTextColour[1]), mTextColour[1]);
    if (IsSet(hoverText))
        SetPartColour(mHoverDrawable.GetTextPart(), hoverText);
    // The hover background of the on state; the off state gets back the hover
    // look's own colour (or none: the normal background shows through).
    ColouredPart& hoverBackground = mHoverDrawable.GetBackground();
    if (!mHoverBgSaved)
    {
        mSavedHoverBgColour = hoverBackground.HasOwnColour() ? hoverBackground.GetColour() : juce::Colour(kUnsetColour);
        mHoverBgSaved = true;
    }
    if (IsSet(mHoverActiveColour))
    {
        if (on)
            SetPartColour(hoverBackground, mHoverActiveColour);
        else if (IsSet(mSavedHoverBgColour))
            SetPartColour(hoverBackground, mSavedHoverBgColour);
        else
            hoverBackground.ClearColour();
    }
    ApplyToggleVisualState(on);
    if (mTextGlowActive)
        ADrawable::GetTextPart().SetGlow(on);
}

juce::Colour Button::PickHoverColour(bool on, juce::Colour hover, juce::Colour hoverActive, bool onColourSet,
                                     juce::Colour onColour) const
{
    if (!IsSet(hover))
        return juce::Colour(kUnsetColour);
    if (on && isEnabled() && IsSet(hoverActive))
        return hoverActive;
    return on && onColourSet ? onColour : hover;
}

void Button::ApplyFxStates(bool on)
{
    ComponentFXStack* stack = GetFXStack();
    if (stack == nullptr)
        return;
    for (std::size_t i = 0; i < mFxStates.size() && i < stack->mEffects.size(); ++i)
    {
        const bool enabled = on ? mFxStates[i].second : mFxStates[i].first;
        IComponentFX& fx = *stack->mEffects[i];
        if (enabled && !fx.IsEnabled())
            fx.DropCache();
        fx.SetEnabled(enabled);
    }
}

void Button::ApplyToggleVisualState(bool on)
{
    if (!mBorderColoursSet)
        return;
    const juce::Colour normal = IsSet(mBorderColour[on ? 0 : 1]) ? mBorderColour[on ? 0 : 1] : mBorderColour[1];
    SetPartColour(ADrawable::GetBorder(), normal);
    const juce::Colour hover = PickHoverColour(on, mBorderHoverColour, mBorderHoverActiveColour, true, normal);
    if (IsSet(hover))
        SetPartColour(mHoverDrawable.GetBorder(), hover);
}

void Button::SetToggleState(bool on)
{
    if (on != mToggleState)
    {
        ApplyFxStates(on);
        mToggleState = on;
        const std::string& text = on ? mTextActive : mTextInactive;
        if (!text.empty())
            SetText(text);
        const std::string& icon = on ? mIconTextActive : mIconTextInactive;
        if (!icon.empty())
            SetIconText(icon);
        ApplyStateColours(on);
        repaint();
        if (mStateSignals)
        {
            mStateSignals->mChanged(on ? 1 : 0);
            mStateSignals->mChangedInverted(on ? 0 : 1);
            (on ? mStateSignals->mOn : mStateSignals->mOff)();
        }
        NotifyToggleChanged();
    }
    EmitStatus();
}

void Button::EmitStatus()
{
    if (!mStateSignals)
        return;
    mStateSignals->mStatus(mToggleState ? 1 : 0);
    mStateSignals->mStatusInverted(mToggleState ? 0 : 1);
}

void Button::InitAfterAllGUILoaded(DeclarativeUI::SShared& /*shared*/)
{
    EmitStatus();
}

bool Button::RegisterSignalImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (!mStateSignals)
        mStateSignals = std::make_unique<StateSignals>();
    StateSignals& s = *mStateSignals;
    const std::pair<const char*, SignalOf<void(int)>*> intSignals[] = {
        {"ToggleStateChanged", &s.mChanged},
        {"ToggleStateChangedInverted", &s.mChangedInverted},
        {"ToggleStatus", &s.mStatus},
        {"ToggleStatusInverted", &s.mStatusInverted}};
    for (const auto& [signalName, signal] : intSignals)
        if (name == signalName)
        {
            RegisterSignal(name, e_void_int, signal);
            return true;
        }
    if (name == "ToggleOn" || name == "ToggleOff")
    {
        RegisterSignal(name, e_void_void, name == "ToggleOn" ? &s.mOn : &s.mOff);
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

juce::Colour Button::ParseSlotColour(const std::string& text)
{
    const char* begin = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin)) != 0)
        ++begin;
    if (begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X') && std::isxdigit(static_cast<unsigned char>(begin[2])))
        begin += 2;
    if (std::isxdigit(static_cast<unsigned char>(*begin)) == 0)
        return juce::Colour(kUnsetColour);
    const unsigned long long value = std::strtoull(begin, nullptr, 16);
    return juce::Colour(static_cast<juce::uint32>(value & 0xFFFFFFFFull));
}

bool Button::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    const auto state = [&](auto function) {
        RegisterSlot(name, e_void_void, SlotFunction<void()>([this, function] { SetToggleState(function()); }));
    };
    const auto colour = [&](auto apply) {
        RegisterSlot(name, e_void_string,
                     SlotFunction<void(const std::string&)>([this, apply](const std::string& text) {
                         apply(ParseSlotColour(text));
                         repaint();
                     }));
    };
    const auto text = [&](bool active) {
        RegisterSlot(name, e_void_string, SlotFunction<void(const std::string&)>([this, active](const std::string& t) {
                         (active ? mTextActive : mTextInactive) = t;
                         if (mToggleState == active)
                             SetText(t);
                     }));
    };
    if (name == "SwitchOn")
        state([] { return true; });
    else if (name == "SwitchOff")
        state([] { return false; });
    else if (name == "InverseToggleState")
        state([this] { return !mToggleState; });
    else if (name == "ChangeToggleState" || name == "ChangeToggleStateReversed")
    {
        const bool reversed = name == "ChangeToggleStateReversed";
        RegisterSlot(name, e_void_int,
                     SlotFunction<void(int)>([this, reversed](int v) { SetToggleState((v != 0) != reversed); }));
    }
    else if (name == "ChangeToggleStateBasedOnMiddle")
        RegisterSlot(name, e_void_double,
                     SlotFunction<void(double)>([this](double v) { SetToggleState(!(v <= 0.5)); }));
    else if (name == "SetIconText")
        RegisterSlot(name, e_void_string,
                     SlotFunction<void(const std::string&)>([this](const std::string& t) { SetIconText(t); }));
    else if (name == "DisplayHoverImage")
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int v) { SetForcedHover(v > 0); }));
    else if (name == "SetTextInactive" || name == "SetTextActive")
        text(name == "SetTextActive");
    else if (name == "SetSwitchColor")
        colour([this](juce::Colour c) { mSwitch.mColour = c; });
    else if (name == "SetTextColorHover")
        colour([this](juce::Colour c) { mTextHoverColour = c; });
    else if (name == "SetBackgroundColorHover")
        colour([this](juce::Colour c) { SetHoverColour(IsSet(c) ? c : juce::Colour(0u)); });
    else
    {
        // The state colour pairs: the slot of either state sets its colour and
        // lets the button drive that colour from then on.
        struct Pair
        {
            const char* mInactive;
            const char* mActive;
            bool Button::*mDriven;
            std::array<juce::Colour, 2> Button::*mColours;
            std::size_t mActiveIndex;
        };
        for (const Pair& pair :
             {Pair{"SetTextColorInactive", "SetTextColorActive", &Button::mTextColoursSet, &Button::mTextColour, 1},
              Pair{"SetBackgroundColorInactive", "SetBackgroundColorActive", &Button::mBgColoursSet, &Button::mBgColour,
                   0},
              Pair{"SetBorderColorInactive", "SetBorderColorActive", &Button::mBorderColoursSet, &Button::mBorderColour,
                   0}})
        {
            if (name != pair.mInactive && name != pair.mActive)
                continue;
            const std::size_t index = name == pair.mActive ? pair.mActiveIndex : 1 - pair.mActiveIndex;
            colour([this, pair, index](juce::Colour c) {
                this->*pair.mDriven = true;
                (this->*pair.mColours)[index] = c;
                ApplyStateColours(mToggleState);
            });
            return true;
        }
        return SmartComponent::RegisterSlotImpl(name);
    }
    return true;
}

void Button::SetText(std::string_view text)
{
    SmartComponent::SetText(text);
    ADrawable::SetText(text);
}

void Button::SetTextColour(juce::Colour colour)
{
    mTextColour[0] = colour;
    SetPartColour(ADrawable::GetTextPart(), colour);
}

void Button::SetBackgroundColour(juce::Colour colour)
{
    mBgColour[1] = colour;
    SetPartColour(ADrawable::GetBackground(), colour);
}

void Button::SetStateBackgroundColours(juce::Colour on, juce::Colour off)
{
    mBgColoursSet = true;
    mBgColour[0] = on;
    mBgColour[1] = off;
    SetPartColour(ADrawable::GetBackground(), mToggleState ? on : off);
}

juce::Colour Button::GetStateBackgroundColour(bool on) const
{
    return on && IsSet(mBgColour[0]) ? mBgColour[0] : mBgColour[1];
}

void Button::SetHoverColour(juce::Colour colour)
{
    mSavedHoverBgColour = colour.isTransparent() ? juce::Colour(kUnsetColour) : colour;
    mHoverBgSaved = true;
    // The hover look inherits the normal background unless it has its own.
    SetPartColour(mHoverDrawable.GetBackground(), colour.isTransparent() ? mBgColour[1] : colour);
}

juce::Colour Button::GetHoverColour() const
{
    const ColouredPart& hover = mHoverDrawable.GetBackground();
    return hover.HasOwnColour() && hover.GetColour() != ADrawable::GetBackground().GetColour() ? hover.GetColour()
                                                                                               : juce::Colour(0u);
}

void Button::SetFont(const juce::Font& font)
{
    ADrawable::SetFont(font, true);
    repaint();
}

void Button::SetIcon(const std::string& text, const juce::Font& font)
{
    mIconFont = font;
    mHasIcon = true;
    SetDisabledTint(juce::Colour(0x80FFFFFFu));
    SetIconText(text);
    mIconTextInactive = text;
    ADrawable::SetRoundedCorners(ADrawable::kAllSides);
    SetHoverColour(juce::Colour(0x44FFFFFFu));
    SetBackgroundColour(juce::Colour(0xFF000000u));
}

void Button::SetIconText(const std::string& text)
{
    mIconText = text;
    FitTextFont();
    repaint();
}

bool Button::IsHovered() const
{
    return mForcedHover || isMouseOver(true);
}

DeclarativeUI::SmartComponent::Outline Button::GetOuterOutline() const
{
    return Outline::Of(const_cast<Button*>(this)->GetCurrentDrawable().GetShape());
}

DeclarativeUI::SmartComponent::Outline Button::GetInnerOutline() const
{
    return Outline::Of(const_cast<Button*>(this)->GetCurrentDrawable().GetInnerShape());
}

ADrawable& Button::GetCurrentDrawable()
{
    if (!mIsToggle && mToggleState)
        return GetDrawable();
    if (!isEnabled())
        return mDisableDrawable;
    return IsHovered() ? mHoverDrawable : GetDrawable();
}

juce::Image Button::GetStateImage(bool on)
{
    if (!isEnabled())
    {
        juce::Image disabled = GetImages().GetKeyImage(kImgDisable);
        if (disabled.isValid())
            return disabled;
    }
    if (IsHovered())
        return GetImages().GetKeyImage(on ? kImgHoverOn : kImgHoverOff);
    return GetImages().GetKeyImage(on ? kImgOn : kImgOff);
}

bool Button::HasOpaquePixel(const juce::Image& image)
{
    // A transparent image would be scanned whole on every hovered paint:
    // the answer is kept until the image changes.
    if (image == mScannedImage)
        return mScannedImageOpaque;
    ++mImageScans;
    mScannedImage = image;
    mScannedImageOpaque = false;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int x = 0; x < image.getWidth() && !mScannedImageOpaque; ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (pixels.getPixelColour(x, y).getAlpha() != 0)
            {
                mScannedImageOpaque = true;
                break;
            }
    return mScannedImageOpaque;
}

void Button::PaintButton(juce::Graphics& g, const juce::Image& image)
{
    const int w = getWidth();
    const int h = getHeight();
    if (image.isValid())
    {
        const auto drawImage = [&](bool fillAlpha) {
            g.drawImage(image, 0, 0, w, h, 0, 0, image.getWidth(), image.getHeight(), fillAlpha);
        };
        drawImage(false);
        if (!isEnabled())
        {
            // Once more at the tint's opacity, then the image's shape in the tint.
            g.setColour(mDisabledTint);
            drawImage(false);
            drawImage(true);
        }
        else if (IsHovered() && !isMouseButtonDown())
        {
            const ColouredPart& hoverBackground = mHoverDrawable.GetBackground();
            const juce::Colour overlay =
                hoverBackground.HasOwnColour() ? hoverBackground.GetColour() : juce::Colour(kUnsetColour);
            if (overlay.getAlpha() > 0)
            {
                g.setColour(overlay);
                if (HasOpaquePixel(image))
                    drawImage(true);
                else
                    g.fillRect(0, 0, w, h);
            }
        }
    }
    else
        PaintVectorImage(g);
    // The state's look, the background image and the "graphics" drawables.
    SmartComponent::PaintBackground(g);
    if (!image.isValid())
        PaintDisabledTint(g);
    if (!mIconText.empty())
        PaintIcon(g);
    if (mSwitch.mOn)
        PaintSwitch(g);
}

void Button::PaintVectorImage(juce::Graphics& g)
{
    const char* key = !isEnabled()   ? kImgDisable
                      : mToggleState ? (IsHovered() ? kImgHoverOn : kImgOn)
                                     : (IsHovered() ? kImgHoverOff : kImgOff);
    juce::Drawable* vector = GetImages().GetBackgroundDrawable(key);
    if (vector == nullptr)
        return;
    // Monochrome art: its black takes the text colour while it is drawn.
    const juce::Colour text = ADrawable::GetTextPart().GetColour();
    const juce::Colour black(0xFF000000u);
    g.setColour(text);
    vector->replaceColour(black, text);
    vector->drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement(36), 1.0f);
    vector->replaceColour(text, black);
}

void Button::PaintIcon(juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState state(g);
    const juce::Colour text = ADrawable::GetTextPart().GetColour();
    juce::Colour colour = text;
    if (!isEnabled())
    {
        const juce::Colour disabled = mDisableDrawable.GetTextPart().GetColour();
        colour = (IsSet(disabled) ? disabled : text).overlaidWith(mDisabledTint);
    }
    else if (IsHovered() && IsSet(mTextHoverColour) && !(mTextColoursSet && mToggleState))
        colour = mTextHoverColour;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const juce::Rectangle<float> box(mIconBounds.getX() * w, mIconBounds.getY() * h, mIconBounds.getWidth() * w,
                                     mIconBounds.getHeight() * h);
    // Beside the text the glyph stands against the text's side of its box.
    const juce::Justification justification =
        !mAutoIconLayout || mVerticalIcon ? juce::Justification(36) : juce::Justification(34);
    if (mIconRotation > 0.0f)
        g.addTransform(juce::AffineTransform::rotation(mIconRotation, box.getCentreX(), box.getCentreY()));
    const juce::String glyphs = juce::String::fromUTF8(mIconText.c_str());
    if (!ADrawable::GetTextPart().GetGlow())
    {
        g.setColour(colour);
        g.setFont(mIconFont);
        g.drawText(glyphs, box, justification, false);
        return;
    }
    juce::GlyphArrangement arrangement;
    arrangement.addJustifiedText(mIconFont, glyphs, 0.0f, 0.0f, 1.0e6f, justification);
    arrangement.justifyGlyphs(0, arrangement.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                              justification);
    juce::Path path;
    arrangement.createPath(path);
    // A soft halo: strokes from wide and faint to narrow, then the glyphs.
    const int steps = static_cast<int>(h / 2.0f);
    double covered = 0.0;
    for (int n = steps; n >= 0; --n)
    {
        const double x = 4.0 * n / h;
        const double e = std::exp(-x * x);
        const double a = covered < 1.0 ? (e - covered) / (1.0 - covered) : 0.0;
        const int alpha = std::min(255, static_cast<int>(std::lround(18.0 * a)));
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(std::max(0, alpha))));
        g.strokePath(path, juce::PathStrokeType(static_cast<float>(n + 1), juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
        covered += a * (1.0 - covered);
    }
    g.setColour(colour);
    g.fillPath(path);
}

void Button::paint(juce::Graphics& g)
{
    PaintFXLayer(g, 0);
    PaintButton(g, GetStateImage(mToggleState));
    PaintFXLayer(g, 1);
}

void Button::resized()
{
    SmartComponent::resized();
    FitTextFont();
}

void Button::OnDrawableChanged(IDrawable& /*drawable*/)
{
    repaint();
}

bool Button::hitTest(int x, int y)
{
    if (!juce::Component::hitTest(x, y))
        return false;
    if (!mAlphaHitTest)
        return true;
    const juce::Image image = GetImages().GetKeyImage(mToggleState ? kImgOn : kImgOff);
    if (image.isValid() && getWidth() > 0 && getHeight() > 0)
    {
        const int px = static_cast<int>(static_cast<double>(x) * image.getWidth() / getWidth());
        const int py = static_cast<int>(static_cast<double>(y) * image.getHeight() / getHeight());
        return image.getPixelAt(px, py).getAlpha() >= 64;
    }
    return ADrawable::GetBackground().GetColour().getAlpha() != 0;
}

bool Button::AcceptsClick(const juce::ModifierKeys& modifiers) const
{
    const bool popup = modifiers.isPopupMenu();
    // Left-click-only: neither the right button nor a press with control.
    return (popup || !mRightClickOnly) && !(mLeftClickOnly && (popup || modifiers.isCtrlDown()));
}

bool Button::ClickSwitchesState(const juce::MouseEvent& event) const
{
    if (IsInspected() && event.mods.isAltDown())
        return false;
    if (IsDebugSelected() && event.mods.isShiftDown())
        return false;
    return AcceptsClick(event.mods);
}

void Button::mouseEnter(const juce::MouseEvent& event)
{
    if (!mHoverText.empty())
        mHoverDrawable.SetText(mHoverText);
    repaint();
    SmartComponent::mouseEnter(event);
}

void Button::mouseExit(const juce::MouseEvent& event)
{
    if (!mHoverText.empty())
    {
        const std::string& text = mToggleState ? mTextActive : mTextInactive;
        if (!text.empty())
            SetText(text);
    }
    repaint();
    SmartComponent::mouseExit(event);
}

void Button::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    if (mTriggerOnMouseDown && ClickSwitchesState(event))
        SetToggleState(!mToggleState);
    SmartComponent::mouseDown(event);
    if (!mClickOnPress)
        return;
    // Every press is a click, whichever button made it; a listener may hide
    // or move the button meanwhile, never delete it.
    const auto listeners = GetListeners();
    for (DeclarativeUI::ISmartComponentListener* listener : listeners)
        if (GetListeners().count(listener) != 0)
            listener->OnClick(this);
}

void Button::mouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    if (!mIsToggle)
        SetToggleState(false);
    const bool inside = getLocalBounds().contains(event.getPosition());
    if (!inside && !event.source.isTouch())
        return;
    if (!mTriggerOnMouseDown && mIsToggle && ClickSwitchesState(event))
        SetToggleState(!mToggleState);
    if (mClickOnPress)
        return;
    SmartComponent::mouseUp(event);
}

std::unique_ptr<juce::AccessibilityHandler> Button::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::button);
}

void Button::enablementChanged()
{
    repaint();
    ApplyEnablementForeground();
}

void Button::ApplyEnablementForeground()
{
    if (!isEnabled() && GetImages().HasImage(kImgDisable))
        return;
    const char* key = mToggleState ? (IsHovered() ? kImgHoverOn : kImgOn) : (IsHovered() ? kImgHoverOff : kImgOff);
    if (GetImages().HasImage(key))
        return;
    SetPartColour(ADrawable::GetForeground(), isEnabled() ? mFgColour : mDisabledTint);
    repaint();
}

void Button::SetDisabledTint(juce::Colour tint)
{
    mDisabledTint = tint;
    if (!isEnabled())
        ApplyEnablementForeground();
    repaint();
}

void Button::PaintDisabledTint(juce::Graphics& g)
{
    if (isEnabled() || !IsSet(mDisabledTint) || GetStateImage(mToggleState).isValid())
        return;
    // The tint is painted once: a foreground that shows it has covered the outline.
    if (GetCurrentDrawable().GetForeground().GetColour() == mDisabledTint)
        return;
    GetCurrentDrawable().FillShapeWithColour(g, mDisabledTint);
}

} // namespace Quilvane::JuceQuilvaneLib
