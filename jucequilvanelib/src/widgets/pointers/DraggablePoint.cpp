#include "widgets/pointers/DraggablePoint.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kRestRatio = 10.4f;
constexpr float kHoverRatio = 15.6f;
constexpr float kRingRatio = 23.4f;
constexpr juce::uint32 kUnset = 0x00FFFFFFu;
constexpr float kNoLimit = std::numeric_limits<float>::max();

juce::Colour OrMain(juce::Colour colour, juce::Colour main)
{
    return colour.getARGB() == kUnset ? main : colour;
}
} // namespace

PointStyle PointStyle::Blank()
{
    PointStyle blank;
    blank.mColour = juce::Colour(0x00000000u);
    blank.mFillColour = juce::Colour(0x00000000u);
    blank.mCircleColour = juce::Colour(0x00000000u);
    return blank;
}

void PointStyle::LoadFromXml(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    const std::string shape = XMLUtils::GetExpandedAttribute(node, "pt-shape", shared, "circle", style);
    if (shape == "circle")
        mShape = 0;
    else if (shape == "square")
        mShape = 1;
    auto colour = [&](const char* name, juce::Colour& field, std::optional<juce::Colour> absent) {
        if (auto read = AColour::FindColourAttribute(name, node, style, shared))
            field = *read;
        else if (absent)
            field = *absent;
    };
    auto flag = [&](const char* name) { return XMLUtils::GetBoolAttribute(name, node, style, shared, false); };
    auto number = [&](const char* name, double absent) {
        return static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, node, style, shared, absent, kNoLimit));
    };
    colour("pt-color", mColour, std::nullopt);
    colour("pt-fill-color", mFillColour, std::nullopt);
    mFlatDesign = flag("flat-design");
    mImageName = XMLUtils::GetExpandedAttribute(node, "pt-img", shared, {}, style);
    mFilled = flag("pt-fill");
    mCircled = flag("circled-pt");
    colour("circled-pt-color", mCircleColour, juce::Colour(kUnset));
    mDisplayImage = flag("diplay-pt-img");
    mDisplayOnHover = flag("display-pt-on-hover");
    mShadow = flag("display-pt-shadow");
    colour("pt-shadow-color", mShadowColour, juce::Colour(0xFF000000u));
    mShadowSize = number("pt-shadow-size", 1.5);
    mShadowX = number("pt-shadow-x", 0.0);
    mShadowY = number("pt-shadow-y", 0.0);
    mBorderThickness = number("pt-border-thickness", 2.0);
    colour("pt-dot-color", mDotColour, juce::Colour(0x00000000u));
    mDotSize = number("pt-dot-size", 0.0);
}

DraggablePoint::DraggablePoint(const std::string& name, Owner* owner, int index, juce::Point<int> centre, int baseSize)
    : SmartComponent(name), mOwner(owner), mIndex(index), mBaseSize(baseSize)
{
    setSize(baseSize, baseSize);
    auto* ownerComponent = dynamic_cast<juce::Component*>(owner);
    if (ownerComponent != nullptr && ownerComponent->getWidth() > 0 && ownerComponent->getHeight() > 0)
        mRelativePosition = {static_cast<float>(centre.x) / static_cast<float>(ownerComponent->getWidth()),
                             static_cast<float>(centre.y) / static_cast<float>(ownerComponent->getHeight())};
    setTopLeftPosition(centre.x - getWidth() / 2, centre.y - getWidth() / 2);
    setRepaintsOnMouseActivity(true);
    mDiameter = RestDiameter();
    if (owner != nullptr)
        ApplyPointStyle(owner->mPointStyle);
}

DraggablePoint::~DraggablePoint()
{
    stopTimer();
}

void DraggablePoint::ApplyPointStyle(const PointStyle& style)
{
    mStyle = style;
    // A style without an image looks none up (the lookup would log a missing file).
    if (!style.mImageName.empty())
        GetImages().SetImageAttribute("bg-image", style.mImageName);
    repaint();
}

void DraggablePoint::SetFilled(bool filled)
{
    if (std::exchange(mStyle.mFilled, filled) != filled)
        repaint();
}

void DraggablePoint::SetFillColour(juce::Colour colour)
{
    if (std::exchange(mStyle.mFillColour, colour) != colour)
        repaint();
}

void DraggablePoint::SetCircled(bool circled)
{
    if (std::exchange(mStyle.mCircled, circled) != circled)
        repaint();
}

void DraggablePoint::SetLabelVisible(bool visible)
{
    mLabelVisible = visible;
    repaint();
}

float DraggablePoint::RestDiameter() const
{
    return mBaseSize > 0 ? static_cast<float>(getHeight()) * kRestRatio / static_cast<float>(mBaseSize) : 0.0f;
}

juce::Point<int> DraggablePoint::CentreInOwner() const
{
    return {getX() + getWidth() / 2, getY() + getWidth() / 2};
}

juce::Point<int> DraggablePoint::ClampToOwner(juce::Point<int> position) const
{
    const auto* owner = dynamic_cast<const juce::Component*>(mOwner);
    if (owner == nullptr)
        return position;
    return {std::clamp(position.x, 0, std::max(0, owner->getWidth())),
            std::clamp(position.y, 0, std::max(0, owner->getHeight()))};
}

juce::Point<int> DraggablePoint::DragTarget(const juce::MouseEvent& event) const
{
    const float factor = event.mods.isCtrlDown() ? 0.25f : 1.0f;
    const juce::Point<float> offset = event.position - event.mouseDownPosition;
    const auto dx = static_cast<int>(static_cast<float>(juce::roundToInt(offset.x)) * factor);
    const auto dy = static_cast<int>(static_cast<float>(juce::roundToInt(offset.y)) * factor);
    return ClampToOwner(mMouseDownCentre + juce::Point<int>(dx, dy));
}

void DraggablePoint::AnimationTick()
{
    const float scale = mBaseSize > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mBaseSize) : 0.0f;
    if (mGrowing)
    {
        mDiameter += 1.0f;
        if (mDiameter > kHoverRatio * scale)
        {
            mDiameter = kHoverRatio * scale;
            mGrowing = false;
        }
    }
    else if (mShrinking)
    {
        mDiameter -= 1.0f;
        if (mDiameter < kRestRatio * scale)
        {
            mDiameter = kRestRatio * scale;
            mShrinking = false;
        }
    }
    if (!mGrowing && !mShrinking)
        stopTimer();
    repaint();
}

bool DraggablePoint::hitTest(int /*x*/, int /*y*/)
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return mReactWhenDisabled;
    return true;
}

void DraggablePoint::mouseEnter(const juce::MouseEvent& event)
{
    if (mOwner != nullptr)
        mOwner->OnPointEntered(this, mIndex, event);
    mGrowing = true;
    if (!isTimerRunning())
        startTimer(kAnimationPeriodMs);
}

void DraggablePoint::mouseExit(const juce::MouseEvent& event)
{
    if (mOwner != nullptr)
        mOwner->OnPointExited(this, mIndex, event);
    mShrinking = true;
    if (!isTimerRunning())
        startTimer(kAnimationPeriodMs);
}

void DraggablePoint::mouseDown(const juce::MouseEvent& event)
{
    mMouseDownCentre = CentreInOwner();
    if (mOwner != nullptr)
        mOwner->OnPointPressed(this, mIndex, ClampToOwner(mMouseDownCentre), event);
}

void DraggablePoint::mouseDrag(const juce::MouseEvent& event)
{
    if (mOwner != nullptr)
        mOwner->OnPointDragged(this, mIndex, DragTarget(event), event);
}

void DraggablePoint::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    if (mOwner != nullptr)
        mOwner->OnPointReleased(this, mIndex, ClampToOwner(CentreInOwner()), event);
}

void DraggablePoint::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (mOwner != nullptr)
        mOwner->OnPointDoubleClicked(this, mIndex, event);
}

void DraggablePoint::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (auto* parent = getParentComponent())
        parent->mouseWheelMove(event.getEventRelativeTo(parent), wheel);
    if (mOwner != nullptr)
        mOwner->OnPointWheelMoved(this, mIndex, event, wheel);
}

void DraggablePoint::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    mDiameter = RestDiameter();
}

void DraggablePoint::resized()
{
    mDiameter = RestDiameter();
    SmartComponent::resized();
}

bool DraggablePoint::IsHoveredOrDragged() const
{
    return isMouseOverOrDragging();
}

bool PointStyle::operator==(const PointStyle& o) const
{
    return mShape == o.mShape && mFilled == o.mFilled && mColour == o.mColour && mFillColour == o.mFillColour &&
           mCircleColour == o.mCircleColour && mCircled == o.mCircled && mImageName == o.mImageName &&
           mDisplayImage == o.mDisplayImage && mDisplayOnHover == o.mDisplayOnHover && mShadow == o.mShadow &&
           mShadowColour == o.mShadowColour && mShadowSize == o.mShadowSize && mShadowX == o.mShadowX &&
           mShadowY == o.mShadowY && mBorderThickness == o.mBorderThickness && mDotColour == o.mDotColour &&
           mDotSize == o.mDotSize && mFlatDesign == o.mFlatDesign;
}

void DraggablePoint::PaintBackground(juce::Graphics& g)
{
    const bool hovered = IsHoveredOrDragged();
    if (mStyle.mDisplayOnHover && !hovered)
        return;
    const juce::Image image = GetImages().HasImage("bg-image") ? GetImages().GetKeyImage("bg-image") : juce::Image();
    const bool changed = !(mStyle == mPaintedLook.mStyle) || !(image == mPaintedLook.mImage) ||
                         getWidth() != mPaintedLook.mWidth || getHeight() != mPaintedLook.mHeight ||
                         mBaseSize != mPaintedLook.mBaseSize || mDiameter != mPaintedLook.mDiameter ||
                         hovered != mPaintedLook.mHovered || mLabelVisible != mPaintedLook.mLabelVisible ||
                         (mLabelVisible && GetText() != mPaintedLook.mLabel);
    if (changed)
    {
        mPicture.Invalidate();
        mPaintedLook = Look{mStyle,     image,       mLabelVisible ? GetText() : std::string(),
                            getWidth(), getHeight(), mBaseSize,
                            mDiameter,  hovered,     mLabelVisible};
    }
    mPicture.Paint(g, getWidth(), getHeight(), [this](juce::Graphics& picture) { PaintBody(picture); });
}

void DraggablePoint::PaintBody(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float s = mBaseSize > 0 ? h / static_cast<float>(mBaseSize) : 0.0f;
    const float d = mDiameter;
    const float t = mStyle.mBorderThickness * s;
    const float c = (w - d) / 2.0f;
    if (mStyle.mShadow && !mStyle.mColour.isTransparent())
    {
        const juce::Point<float> centre(w / 2.0f + d * mStyle.mShadowX, h / 2.0f + d * mStyle.mShadowY);
        g.setGradientFill(juce::ColourGradient(mStyle.mShadowColour, centre, mStyle.mShadowColour.withAlpha(0.0f),
                                               centre.translated(d * mStyle.mShadowSize, 0.0f), true));
        g.fillRect(getLocalBounds());
    }
    const juce::Colour main = mStyle.mColour;
    juce::Colour fill = OrMain(mStyle.mFillColour, main);
    if (!mStyle.mFilled)
        fill = fill.withAlpha(static_cast<juce::uint8>(IsHoveredOrDragged() ? 0x99 : 0x4C));
    const juce::Image image = GetImages().HasImage("bg-image") ? GetImages().GetKeyImage("bg-image") : juce::Image();
    if (mStyle.mShape == 1)
    {
        if (image.isNull())
        {
            g.setColour(main);
            g.drawRect(juce::Rectangle<float>(c, c, d, d), t);
            g.setColour(fill);
            g.fillRect(juce::Rectangle<float>(c + t / 2.0f, c + t / 2.0f, d - t, d - t));
        }
        else
        {
            g.drawImage(image, juce::Rectangle<int>(static_cast<int>(c), static_cast<int>(c), static_cast<int>(d),
                                                    static_cast<int>(d))
                                   .toFloat());
        }
    }
    else if (mStyle.mShape == 0)
    {
        if (image.isNull() || !mStyle.mDisplayImage)
        {
            g.setColour(fill);
            if (mStyle.mFlatDesign)
                g.fillEllipse(c, c, d, d);
            else
                g.fillEllipse(c + t / 2.0f, c + t / 2.0f, d - t, d - t);
            if (mStyle.mDotSize > 0.0f && !mStyle.mDotColour.isTransparent())
            {
                const float dot = d * mStyle.mDotSize;
                g.setColour(mStyle.mDotColour);
                g.fillEllipse((w - dot) / 2.0f, (h - dot) / 2.0f, dot, dot);
            }
            g.setColour(main);
            g.drawEllipse(c, c, d, d, t);
        }
        else
        {
            const float outer = d + 2.0f * t;
            const float e = (w - outer) / 2.0f;
            juce::Graphics::ScopedSaveState saved(g);
            juce::Path disc;
            disc.addEllipse(e, e, outer, outer);
            g.reduceClipRegion(disc);
            if (!g.isClipEmpty())
                g.drawImage(image,
                            juce::Rectangle<float>(std::floor(e), std::floor(e), std::ceil(outer), std::ceil(outer)));
        }
        if (mStyle.mCircled)
        {
            const juce::Colour ring = OrMain(mStyle.mCircleColour, main);
            const int alpha = std::min(255, juce::roundToInt(static_cast<float>(ring.getAlpha()) * 0.6f));
            const float r = kRingRatio * s;
            g.setColour(ring.withAlpha(static_cast<juce::uint8>(alpha)));
            g.drawEllipse((w - r) / 2.0f, (w - r) / 2.0f, r, r, t * 2.0f / 3.0f);
        }
    }
    if (mLabelVisible && !GetText().empty())
    {
        g.setColour(mStyle.mColour);
        g.setFont(juce::Font(std::clamp(d * 0.8f, 0.1f, 10000.0f)));
        g.drawFittedText(GetText(), getLocalBounds(), juce::Justification::centred, 1);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
