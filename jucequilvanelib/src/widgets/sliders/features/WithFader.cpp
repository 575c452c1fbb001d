#include "widgets/sliders/features/WithFader.h"

#include "widgets/painting/Glower.h"
#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/FeatureMaps.h"

#include "DeclarativeUI/ComponentColours.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr double kFloatMax = 3.4028235e38;
const char* const kFaderImage = "fader-image";
const char* const kImageHover = "fader-image-hover";
const char* const kImageDisabled = "fader-image-disabled";
const char* const kNextIcon = "\xEF\x81\xB7";
const char* const kPrevIcon = "\xEF\x81\xB8";

/** The slider's disabled tint over an area, while it or a parent is disabled
    (transparent white: no tint). */
void FillDisabledTint(juce::Graphics& g, const ISlider& slider, juce::Rectangle<float> area)
{
    const juce::Colour disabled = DeclarativeUI::GetDisabledTint(slider);
    if (!slider.IsDisabledInTree() || disabled == juce::Colour(0x00FFFFFFu))
        return;
    g.setColour(disabled);
    g.fillRect(area);
}

bool Inside(juce::Rectangle<float> r, float x, float y)
{
    return r.getX() <= x && x < r.getRight() && r.getY() <= y && y < r.getBottom();
}

juce::Colour ToHoverOr(bool useHover, juce::Colour hover, juce::Colour normal)
{
    return useHover && hover != juce::Colour(0x00000000u) ? hover : normal;
}
} // namespace

WithFader::WithFader()
    : mArrowsFont(AFont::GetInstance()->LoadTypeface("fontawesome-webfont.ttf")), mArrowNextIcon(kNextIcon),
      mArrowPrevIcon(kPrevIcon)
{
}

WithFader::SShape WithFader::ParseShape(const std::string& text, const std::string& componentName)
{
    if (text == "rectangle")
        return SShape::Rectangle;
    if (text == "circle")
        return SShape::Circle;
    if (text == "moustache-box")
        return SShape::MoustacheBox;
    QUILVANE_THROW(componentName + ": Fader shape " + text + " doesn't exist.");
}

void WithFader::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    using namespace FeatureMaps;
    Image(map, kFaderImage);
    Image(map, kImageHover);
    Image(map, kImageDisabled);
    Field(map, "fader-size", &WithFader::mSize, 0.0f, false);
    Field(map, "fader-moustache-box-external-size", &WithFader::mMoustacheBoxExternalSize, 0.0f, false);
    Enum(map, "fader-shape", &WithFader::mShape, SShape::Rectangle, &WithFader::ParseShape);
    Field(map, "fader-hover-size-ratio", &WithFader::mHoverSizeRatio, 1.0f, false);
    Field(map, "fader-color", &WithFader::mColour, juce::Colour(0x00000000u), false);
    Field(map, "fader-border-color", &WithFader::mBorderColour, juce::Colour(0x00000000u), false);
    Field(map, "fader-hover-border-color", &WithFader::mHoverBorderColour, juce::Colour(0x00000000u), false);
    Field(map, "fader-glow", &WithFader::mGlow, false, false);
    Field(map, "fader-glow-size", &WithFader::mGlowSize, 17.0f, false);
    Field(map, "fader-border-thickness", &WithFader::mBorderThickness, 0.0f, false);
    Field(map, "fader-hover-border-thickness", &WithFader::mHoverBorderThickness, 0.0f, false);
    Field(map, "fader-corners-size", &WithFader::mCornersSize, 0.0f, false);
    Field(map, "jump-to-mouse", &WithFader::mJumpToMouse, true, false);
    Field(map, "fader-with-text", &WithFader::mWithText, false, false);
    Field(map, "enable-hit-test", &WithFader::mEnableHitTest, false, false);
    Field(map, "fader-padding-width", &WithFader::mPaddingWidth, 0, false);
    Field(map, "fader-padding-height", &WithFader::mPaddingHeight, 0, false);
    Field(map, "fader-display-arrows", &WithFader::mDisplayArrows, false, false);
    Field(map, "fader-display-arrows-hover-only", &WithFader::mDisplayArrowsHoverOnly, false, false);
    Field(map, "fader-arrows-size", &WithFader::mArrowsSize, -1.0f, false);
    Field(map, "fader-arrows-color", &WithFader::mArrowsColour, juce::Colour(0xffffffffu), false);
    Field(map, "fader-arrow-next-icon", &WithFader::mArrowNextIcon, std::string(kNextIcon), false);
    Field(map, "fader-arrow-prev-icon", &WithFader::mArrowPrevIcon, std::string(kPrevIcon), false);
    Field(map, "fader-arrows-spacing", &WithFader::mArrowsSpacing, 0.0f, false);
    Field(map, "fader-hit-box-expand", &WithFader::mHitBoxExpand, 0.0f, false);
}

void WithFader::SetFaderImage(const std::string& componentName, const std::string& image)
{
    if (!image.empty())
    {
        if (!GetSlider().GetImages().SetImageAttribute(kFaderImage, image))
            QUILVANE_THROW("Fader image " + image + " doesn't exist.");
        return;
    }
    if (mSize == 0.0f)
        QUILVANE_THROW("Fader " + componentName + " needs a " + kFaderImage + " or a " + "fader-size");
}

void WithFader::SetFaderStateImage(const std::string& componentName, const std::string& image,
                                   const std::string& stateKey, const std::string& mainImage,
                                   const std::string& mainKey)
{
    if (image.empty())
        return;
    if (mainImage.empty())
        QUILVANE_THROW("Fader " + componentName + " needs a " + mainKey + " to have a " + stateKey);
    if (!GetSlider().GetImages().SetImageAttribute(stateKey, image))
        QUILVANE_THROW("Fader hover image " + image + " doesn't exists.");
}

void WithFader::CheckImageSize(const std::string& image, const std::string& stateKey, int width, int height)
{
    ISlider& slider = GetSlider();
    if (!slider.GetImages().HasImage(stateKey))
        return;
    int w = 0;
    int h = 0;
    if (!slider.GetImages().GetImageSize(stateKey, w, h))
        QUILVANE_THROW("Can't get size of image: " + image);
    if (w != width || h != height)
        QUILVANE_THROW(std::string("The sizes of images ") + kFaderImage + " and " + stateKey + " do not match");
}

void WithFader::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                              const DeclarativeUI::ParametersAttributes& /*params*/)
{
    using namespace XMLUtils;
    const Node* style = StyleOf(node, shared);
    ISlider& slider = GetSlider();
    const std::string image = GetExpandedAttribute(node, kFaderImage, shared, "", style);
    const std::string hover = GetExpandedAttribute(node, kImageHover, shared, "", style);
    const std::string disabled = GetExpandedAttribute(node, kImageDisabled, shared, "", style);
    const auto readFloat = [&](const char* attribute, float current) {
        return static_cast<float>(GetDoubleAttributeMax(attribute, node, style, shared, current, kFloatMax));
    };
    const auto readBool = [&](const char* attribute, bool current) {
        return GetBoolAttribute(attribute, node, style, shared, current);
    };
    const auto readColour = [&](const char* attribute, juce::Colour current) {
        return AColour::FindColourAttribute(attribute, node, style, shared).value_or(current);
    };

    mSize = readFloat("fader-size", 0.0f);
    mMoustacheBoxExternalSize = readFloat("fader-moustache-box-external-size", 0.0f);
    mShape = ParseShape(GetExpandedAttribute(node, "fader-shape", shared, "rectangle", style), name);
    SetFaderImage(name, image);
    SetFaderStateImage(name, hover, kImageHover, image, kFaderImage);
    SetFaderStateImage(name, disabled, kImageDisabled, image, kFaderImage);
    if (mSize == 0.0f)
    {
        int width = 0;
        int height = 0;
        if (!slider.GetImages().GetImageSize(kFaderImage, width, height))
            QUILVANE_THROW("Can't get size of image: " + image);
        CheckImageSize(hover, kImageHover, width, height);
        CheckImageSize(disabled, kImageDisabled, width, height);
        mSize = static_cast<float>(slider.IsHorizontal() ? width : height);
    }
    mColour = readColour("fader-color", mColour);
    mHoverColour = readColour("fader-hover-color", mColour);
    mJumpToMouse = readBool("jump-to-mouse", mJumpToMouse);
    const float glowSize = readFloat("fader-glow-size", -1.0f);
    if (glowSize == -1.0f)
    {
        mGlowSize = 17.0f;
    }
    else
    {
        mGlowSize = glowSize;
        mGlow = true;
    }
    mGlow = readBool("fader-glow", mGlow);
    mHoverSizeRatio = readFloat("fader-hover-size-ratio", mHoverSizeRatio);
    mCornersSize = readFloat("fader-corners-size", mCornersSize);
    mWithText = readBool("fader-with-text", mWithText);
    mWithStaticText = readBool("fader-with-static-text", mWithStaticText);
    if (mWithText && mWithStaticText)
        QUILVANE_THROW(name + ": cannot have both fader-display-text and fader-display-static-text.");
    mEnableHitTest = readBool("enable-hit-test", mEnableHitTest);
    mHitBoxExpand = readFloat("fader-hit-box-expand", mHitBoxExpand);
    mBorderThickness = readFloat("fader-border-thickness", mBorderThickness);
    mBorderColour = readColour("fader-border-color", mBorderColour);
    mHoverBorderThickness = readFloat("fader-hover-border-thickness", mHoverBorderThickness);
    mHoverBorderColour = readColour("fader-hover-border-color", mHoverBorderColour);
    mShadowColour = readColour("fader-shadow-color", juce::Colour(0xff000000u));
    mShadowSize = readFloat("fader-shadow-size", 0.0f);
    mShadowX = readFloat("fader-shadow-x", 0.0f);
    mShadowY = readFloat("fader-shadow-y", 0.0f);
    mPaddingWidth = std::max(0, GetIntAttributeMax("fader-padding-width", node, style, shared, 0, 2147483647));
    mPaddingHeight = std::max(0, GetIntAttributeMax("fader-padding-height", node, style, shared, 0, 2147483647));
    if (FindAttributeWithFallback("drag-release-pos", node, style) != nullptr)
        mForceDragReleasePos = readBool("fader-force-drag-release-pos", mForceDragReleasePos);
    else
        slider.mDragReleasePos = slider.mAutomaticResetMs == -1 ? ISliderAttribute::DragReleasePos::Value
                                                                : ISliderAttribute::DragReleasePos::Middle;

    using DeclarativeUI::e_void_string;
    using DeclarativeUI::SlotFunction;
    const auto colourSlot = [this, &slider](const char* slot, juce::Colour WithFader::*member) {
        slider.RegisterSlot(slot, e_void_string,
                            SlotFunction<void(const std::string&)>([this, member](const std::string& text) {
                                this->*member = ParseHexColour(text);
                                GetSlider().repaint();
                            }));
    };
    colourSlot("SetFaderColor", &WithFader::mColour);
    colourSlot("SetFaderHoverColor", &WithFader::mHoverColour);
    colourSlot("SetFaderBorderColor", &WithFader::mBorderColour);
    colourSlot("SetFaderHoverBorderColor", &WithFader::mHoverBorderColour);
    slider.RegisterSlot("SetFaderImage", e_void_string,
                        SlotFunction<void(const std::string&)>([this, name](const std::string& text) {
                            SetFaderImage(name, text);
                            GetSlider().repaint();
                        }));
    for (const char* key : {kImageHover, kImageDisabled})
    {
        const std::string slot = key == kImageHover ? "SetFaderImageHover" : "SetFaderImageDisabled";
        slider.RegisterSlot(slot, e_void_string,
                            SlotFunction<void(const std::string&)>([this, name, image, key](const std::string& text) {
                                SetFaderStateImage(name, text, key, image, kFaderImage);
                                GetSlider().repaint();
                            }));
    }

    mDisplayArrows = readBool("fader-display-arrows", mDisplayArrows);
    mDisplayArrowsHoverOnly = readBool("fader-display-arrows-hover-only", mDisplayArrowsHoverOnly);
    if (mDisplayArrows || mDisplayArrowsHoverOnly)
    {
        mArrowsFont = AFont::GetInstance()->LoadTypeface(
            GetExpandedAttribute(node, "fader-arrows-font", shared, "fontawesome-webfont.ttf", style));
        mArrowsSize = readFloat("fader-arrows-size", mArrowsSize);
        mArrowsColour = readColour("fader-arrows-color", mArrowsColour);
        mArrowNextIcon = GetExpandedAttribute(node, "fader-arrow-next-icon", shared, kNextIcon, style);
        mArrowPrevIcon = GetExpandedAttribute(node, "fader-arrow-prev-icon", shared, kPrevIcon, style);
        mArrowsSpacing = readFloat("fader-arrows-spacing", mArrowsSpacing);
    }
    mTooltipTracking = readBool("fader-tooltip-tracking", mTooltipTracking);
}

// ------------------------------------------------------------------ geometry

float WithFader::FaderValue() const
{
    const int id = PaintedParamId();
    return ViewValueOf(id);
}

float WithFader::HeightRatio() const
{
    const ISlider& slider = GetSlider();
    const int initial = slider.GetInitialHeight();
    return initial > 0 ? static_cast<float>(slider.getHeight()) / static_cast<float>(initial) : 1.0f;
}

bool WithFader::FaderHovered() const
{
    return GetSlider().isMouseOver(false);
}

juce::Rectangle<float> WithFader::HandleAt(float value, float thickness)
{
    ISlider& slider = GetSlider();
    return slider.GetPositionForValue(value, thickness, static_cast<float>(slider.GetInitialHeight()));
}

juce::Rectangle<float> WithFader::HitBox(float value)
{
    return HandleAt(value, (mHitBoxExpand + mSize) * HeightRatio());
}

// ------------------------------------------------------------------ hooks

bool WithFader::HitTest(int x, int y)
{
    if (!mEnableHitTest)
        return true;
    const juce::Rectangle<float> box = HitBox(FaderValue());
    if (!GetSlider().GetImages().HasImage(kFaderImage) && mColour == juce::Colour(0x00000000u))
        return false;
    return Inside(box, static_cast<float>(x), static_cast<float>(y));
}

void WithFader::Paint(juce::Graphics& g)
{
    ISlider& slider = GetSlider();
    const bool hovered = FaderHovered();
    const bool viewHovered = slider.IsValueAreaHovered();
    const float scale = slider.GetRenderScale();
    float size = mSize;
    if (hovered || slider.IsDragging())
        size *= mHoverSizeRatio;
    const juce::Rectangle<float> handle = HandleAt(FaderValue(), scale * size);
    const juce::Colour colour = ToHoverOr(hovered && !viewHovered, mHoverColour, mColour);

    if (slider.IsDisabledInTree() && slider.GetImages().HasImage(kImageDisabled))
        DrawHandleImage(g, handle, slider.GetImages().GetKeyImage(kImageDisabled), false);
    else if (slider.GetImages().HasImage(kFaderImage))
        DrawHandleImage(g, handle,
                        slider.GetImages().GetKeyImage(
                            hovered && slider.GetImages().HasImage(kImageHover) ? kImageHover : kFaderImage),
                        true);
    else if (colour != juce::Colour(0x00000000u))
        DrawHandleShape(g, handle, colour);

    if (!(mDisplayArrows || (mDisplayArrowsHoverOnly && hovered)))
        return;
    g.setColour(mArrowsColour);
    const juce::Font font = mArrowsFont.withHeight(mArrowsSize * scale);
    g.setFont(font);
    const int h = juce::roundToInt(font.getHeight());
    const int next = juce::roundToInt(font.getStringWidthFloat(juce::String::fromUTF8(mArrowNextIcon.c_str())));
    const int prev = juce::roundToInt(font.getStringWidthFloat(juce::String::fromUTF8(mArrowPrevIcon.c_str())));
    const float spacing = mArrowsSpacing * scale;
    const float padW = static_cast<float>(mPaddingWidth) * scale;
    const float padH = static_cast<float>(mPaddingHeight) * scale;
    const auto glyph = [&g](const std::string& text, int x, int y, int w, int hh) {
        g.drawText(juce::String::fromUTF8(text.c_str()), x, y, w, hh, juce::Justification::left, false);
    };
    if (slider.IsHorizontal())
    {
        const int y = juce::roundToInt(handle.getY() + (handle.getHeight() - font.getHeight()) / 2.0f);
        glyph(mArrowPrevIcon, juce::roundToInt(handle.getX() + padW - (static_cast<float>(prev) + spacing)), y, prev,
              h);
        glyph(mArrowNextIcon, juce::roundToInt(handle.getRight() - padW + spacing), y, next, h);
    }
    else
    {
        const int x = juce::roundToInt(handle.getX() + (handle.getWidth() - static_cast<float>(next)) / 2.0f);
        glyph(mArrowPrevIcon, x, juce::roundToInt(handle.getBottom() - padH + spacing), next, h);
        glyph(mArrowNextIcon, x, juce::roundToInt(handle.getY() + padH - (spacing + static_cast<float>(h))), next, h);
    }
}

void WithFader::DrawHandleImage(juce::Graphics& g, juce::Rectangle<float> handle, const juce::Image& image, bool tint)
{
    const ISlider& slider = GetSlider();
    const juce::Rectangle<int> box = juce::Rectangle<int>::leftTopRightBottom(
        static_cast<int>(std::floor(handle.getX())), static_cast<int>(std::floor(handle.getY())),
        static_cast<int>(std::ceil(handle.getRight())), static_cast<int>(std::ceil(handle.getBottom())));
    const auto draw = [&](bool fillAlpha) {
        g.drawImage(image, box.getX(), box.getY(), box.getWidth(), box.getHeight(), 0, 0, image.getWidth(),
                    image.getHeight(), fillAlpha);
    };
    g.setColour(juce::Colours::white);
    draw(false);
    if (slider.PaintLearnOverlay(g))
        draw(true);
    if (tint)
        FillDisabledTint(g, slider, box.toFloat());
}

void WithFader::DrawHandleShape(juce::Graphics& g, juce::Rectangle<float> handle, juce::Colour colour)
{
    ISlider& slider = GetSlider();
    const float k = HeightRatio();
    const float scale = slider.GetRenderScale();
    const float padW = static_cast<float>(mPaddingWidth) * scale;
    const float padH = static_cast<float>(mPaddingHeight) * scale;
    const juce::Rectangle<float> inner(handle.getX() + padW, handle.getY() + padH,
                                       std::max(0.0f, handle.getWidth() - 2.0f * padW),
                                       std::max(0.0f, handle.getHeight() - 2.0f * padH));
    const bool hoverLook = FaderHovered() && !slider.IsValueAreaHovered();
    const juce::Colour borderColour = ToHoverOr(hoverLook, mHoverBorderColour, mBorderColour);
    const float border = hoverLook && mHoverBorderThickness != 0.0f ? mHoverBorderThickness : mBorderThickness;
    const float corners = mCornersSize * k;
    const float diameter = mSize * k;

    juce::Path path;
    switch (mShape)
    {
    case SShape::Rectangle:
        if (mCornersSize > 0.0f)
            path.addRoundedRectangle(inner, corners);
        else
            path.addRectangle(inner);
        break;
    case SShape::Circle:
        path.addEllipse(juce::Rectangle<float>(diameter, diameter).withCentre(handle.getCentre()));
        break;
    case SShape::MoustacheBox:
    {
        const juce::Rectangle<float> outer =
            HandleAt(0.5f, mMoustacheBoxExternalSize * k).withCentre(handle.getCentre());
        const juce::Rectangle<float> bar(handle.getX() + handle.getWidth() / 4.0f, handle.getY(),
                                         std::max(handle.getWidth() / 2.0f, 0.0f), handle.getHeight());
        for (const juce::Rectangle<float>& part : {outer, bar})
        {
            if (mCornersSize > 0.0f)
                path.addRoundedRectangle(part, corners);
            else
                path.addRectangle(part);
        }
        break;
    }
    }

    if (mShadowSize > 0.0f && !mShadowColour.isTransparent())
    {
        const juce::DropShadow shadow(mShadowColour, std::max(1, static_cast<int>(mShadowSize * scale)),
                                      {static_cast<int>(mShadowX * scale), static_cast<int>(mShadowY * scale)});
        shadow.drawForPath(g, path);
    }
    if (mGlow)
        Glower::DrawPathGlow(g, path, colour, 1.0f, mGlowSize * k);
    g.setColour(colour.overlaidWith(slider.GetPaintedLearnColour()));
    g.fillPath(path);

    if (border > 0.0f)
    {
        const float w = std::max(border * scale, 0.1f);
        g.setColour(borderColour);
        if (mShape == SShape::Rectangle)
        {
            const juce::Rectangle<float> line = inner.reduced(std::min(w / 2.0f, inner.getWidth() / 2.0f),
                                                              std::min(w / 2.0f, inner.getHeight() / 2.0f));
            if (mCornersSize > 0.0f)
                g.drawRoundedRectangle(line, corners, w);
            else
                g.drawRect(line, w);
        }
        else if (mShape == SShape::Circle)
        {
            g.drawEllipse(juce::Rectangle<float>(diameter - w, diameter - w).withCentre(handle.getCentre()), w);
        }
    }
    FillDisabledTint(g, slider, mGlow ? inner.expanded(mGlowSize * k) : inner);

    std::string text;
    if (mWithText)
        text = slider.GetValueText(-1);
    else if (mWithStaticText)
        text = slider.GetDrawable().GetText();
    if (text.empty())
        return;
    const TextDrawable& part = slider.GetDrawable().GetTextPart();
    g.setColour(part.GetColour());
    g.setFont(part.GetFont());
    g.drawText(juce::String::fromUTF8(text.c_str()), inner, juce::Justification::centred, true);
}

bool WithFader::HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId)
{
    ISlider& slider = GetSlider();
    const bool forced = mForceDragReleasePos && !slider.IsValueAreaHovered();
    switch (kind)
    {
    case ISlider::kMouseEnterExit:
        if (mHoverColour != mColour || mHoverBorderColour != mBorderColour)
            slider.repaint();
        return false;
    case ISlider::kMouseUp:
        if (forced)
            slider.mDragReleasePos = static_cast<ISliderAttribute::DragReleasePos>(mSavedDragReleasePos);
        return false;
    case ISlider::kMouseDown:
        break;
    default:
        return false;
    }
    if (forced)
    {
        mSavedDragReleasePos = static_cast<int>(slider.mDragReleasePos);
        slider.mDragReleasePos = slider.mAutomaticResetMs == -1 ? ISliderAttribute::DragReleasePos::Value
                                                                : ISliderAttribute::DragReleasePos::Middle;
    }
    // MIDI learn holds the parameter: the press selects it and moves nothing.
    if (!mJumpToMouse || slider.IsLearnActive(paramId) || paramId != PaintedParamId())
        return false;
    if (Inside(HitBox(ViewValueOf(-1)), event.position.x, event.position.y))
        return false;
    const int id = paramId == -1 ? slider.GetCurrentParamId() : paramId;
    float position = 0.0f;
    if (slider.IsHorizontal())
        position = event.position.x / static_cast<float>(std::max(1, slider.getWidth()));
    else
        position =
            std::clamp(1.0f - event.position.y / static_cast<float>(std::max(1, slider.getHeight())), 0.0f, 1.0f);
    // The slider opens the gesture so that its mouse-up closes it: the jump
    // and what follows are one host edit.
    slider.StartDrag(event, id, position);
    const float value = slider.ComputeDraggedValue(id, position, 0.0f).first;
    slider.SetParamValue(id, slider.GetEffectiveMapping(id), false, value);
    return true;
}

float WithFader::GetDragSensitivity(const juce::MouseEvent& event, int paramId) const
{
    const ISlider& slider = GetSlider();
    if (event.mods.isCtrlDown() || event.mods.isRightButtonDown() ||
        slider.Controller(paramId).GetNbDiscreteValues() <= 0 || slider.IsHorizontal() || slider.mFollowMouse)
        return kNoSensitivity;
    return 0.5f / static_cast<float>(std::max(1, slider.getHeight()));
}

juce::Point<int> WithFader::GetTooltipPosition() const
{
    if (!mTooltipTracking)
        return NoTooltipPosition();
    const ISlider& slider = GetSlider();
    float size = mSize;
    if (FaderHovered() || slider.IsDragging())
        size *= mHoverSizeRatio;
    const int initial = std::max(1, slider.GetInitialHeight());
    const float thickness = static_cast<float>(
        juce::roundToInt(static_cast<float>(slider.getHeight()) * size / static_cast<float>(initial)));
    auto& self = const_cast<WithFader&>(*this);
    const juce::Rectangle<float> handle = self.HandleAt(FaderValue(), thickness);
    return {juce::roundToInt(handle.getRight() - static_cast<float>(mPaddingWidth) * slider.GetRenderScale()),
            juce::roundToInt(handle.getY() + handle.getHeight() * 0.5f)};
}
} // namespace Quilvane::JuceQuilvaneLib
