#include "widgets/sequencers/Cursor.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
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
constexpr const char* kCursorSource = "jucequilvanelib/src/widgets/Cursor";
constexpr double kCursorLargest = static_cast<double>(std::numeric_limits<float>::max());
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent> Cursor::Create(const rapidxml::xml_node<>* element,
                                                              const std::string& name,
                                                              DeclarativeUI::IUIPresetManager* presets,
                                                              DeclarativeUI::SShared& shared)
{
    const unsigned id = DeclarativeUI::RequireMainParamId(element, name, shared);
    auto cursor = std::make_unique<Cursor>(name, shared.mParamGenerator, id);
    cursor->SetPresetManager(presets);
    cursor->ReadAttributes(element, shared);
    return cursor;
}

Cursor::Cursor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId)
    : SmartComponent(name), IViewControlled(generator, {paramId}, this, 0), ISmartComponentListener(name)
{
}

Cursor::~Cursor()
{
    if (mSelector != nullptr)
    {
        mSelector->removeMouseListener(this);
        mSelector->RemoveListener(this);
    }
}

void Cursor::ReadAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto number = [&](const char* attribute, float fallback) {
        return static_cast<float>(
            XMLUtils::GetDoubleAttributeMax(attribute, element, style, shared, fallback, kCursorLargest));
    };
    const auto colour = [&](const char* attribute, juce::Colour& target) {
        if (auto found = AColour::FindColourAttribute(attribute, element, style, shared))
            target = *found;
    };
    mHorizontal = XMLUtils::GetBoolAttribute("horizontal", element, style, shared, false);
    mTop = number("margin-top", 0.0f);
    mBottom = number("margin-bottom", 0.0f);
    mLeft = number("margin-left", 0.0f);
    mRight = number("margin-right", 0.0f);
    const std::string name = SmartComponent::GetName();
    if (mHorizontal && (mTop > 0.0f || mBottom > 0.0f))
        throw CException(name +
                             ": you cannot use margin-top or margin-bottom attr if cursor drag direction is horizontal",
                         kCursorSource, __LINE__);
    if (!mHorizontal && (mLeft > 0.0f || mRight > 0.0f))
        throw CException(name +
                             ": you cannot use margin-left or margin-right attr if cursor drag direction is vertical",
                         kCursorSource, __LINE__);
    mThickness = number("cursor-thickness", 5.0f);
    colour("cursor-color", mColour);
    mCornerSize = number("cursor-corner-size", 0.0f);
    mSelectorHoverOnly = XMLUtils::GetBoolAttribute("selector-hover-only", element, style, shared, false);
    mClampToEdges = XMLUtils::GetBoolAttribute("selector-clamp-to-edges", element, style, shared, false);
    colour("upper-overlay-color", mOverlayColour);
}

void Cursor::UpdateAfterChildrenLoading()
{
    mSelector = dynamic_cast<SmartComponent*>(FindChildQuietly(SmartComponent::GetName() + "_CursorSelector", false));
    if (mSelector != nullptr)
    {
        mSelector->AddListener(this);
        mSelector->addMouseListener(this, false);
        if (mSelectorHoverOnly)
            mSelector->setVisible(false);
    }
    SizeRects();
    Place();
}

void Cursor::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    SizeRects();
    Place();
}

void Cursor::SizeRects()
{
    const float s = GetRenderScale();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (mHorizontal)
    {
        mCursorRect.setSize(s * mThickness, h);
        mOverlayRect.setSize(w - s * (mLeft + mRight), h);
    }
    else
    {
        mCursorRect.setSize(w, s * mThickness);
        mOverlayRect.setSize(w, h - s * (mTop + mBottom));
    }
}

void Cursor::Place()
{
    const float s = GetRenderScale();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto clamped = [this](float centre, float low, float high, float size) {
        if (!mClampToEdges)
            return centre;
        if (centre < low + size / 2.0f)
            return low + size / 2.0f;
        return centre > high - size / 2.0f ? high - size / 2.0f : centre;
    };
    if (mHorizontal)
    {
        const float l = s * mLeft;
        const float r = s * mRight;
        const float xc = mValue * (w - l - r) + l;
        mOverlayRect.setX(std::min(w - r, xc));
        mOverlayRect.setWidth((w - r) - mOverlayRect.getX());
        mCursorRect.setX(clamped(xc, l, w - r, mCursorRect.getWidth()) - mCursorRect.getWidth() / 2.0f);
        if (mSelector != nullptr)
            mSelector->setCentrePosition(
                juce::roundToInt(clamped(xc, l, w - r, static_cast<float>(mSelector->getWidth()))),
                mSelector->getBounds().getCentreY());
    }
    else
    {
        const float t = s * mTop;
        const float b = s * mBottom;
        const float yc = (1.0f - mValue) * (h - t - b) + t;
        mOverlayRect.setY(std::min(h - b, yc));
        mOverlayRect.setHeight((h - b) - mOverlayRect.getY());
        mCursorRect.setY(clamped(yc, t, h - b, mCursorRect.getHeight()) - mCursorRect.getHeight() / 2.0f);
        if (mSelector != nullptr)
            mSelector->setCentrePosition(
                mSelector->getBounds().getCentreX(),
                juce::roundToInt(clamped(yc, t, h - b, static_cast<float>(mSelector->getHeight()))));
    }
}

void Cursor::UpdateViewFromModel(int /*index*/)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    const float value = std::clamp(controller->GetNormalizedValue(), 0.0f, 1.0f);
    if (value == mValue)
        return;
    mValue = value;
    Place();
    repaint();
}

void Cursor::PickAt(juce::Point<float> point)
{
    DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    const int n = controller->GetNbDiscreteValues();
    if (n < 2)
        return;
    const float s = GetRenderScale();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float p = mHorizontal ? point.x - s * mLeft : (h - s * mBottom) - point.y;
    const float d = mHorizontal ? w - s * (mLeft + mRight) : h - s * (mTop + mBottom);
    if (!(d > 0.0f))
        return;
    const float index =
        std::trunc(std::clamp(std::round(p * static_cast<float>(n - 1) / d), 0.0f, static_cast<float>(n - 1)));
    const float value = index / static_cast<float>(n - 1);
    if (value == controller->GetNormalizedValue())
        return;
    // One host edit: its begin, the value, its end; the drag's edits are one step of the edit history.
    mGesture.Write(0, value);
    UpdateViewFromModel(0);
}

bool Cursor::hitTest(int x, int y)
{
    juce::Rectangle<float> area = mCursorRect;
    if (mSelector != nullptr && !mSelector->getBounds().isEmpty())
        area = mCursorRect.isEmpty() ? mSelector->getBounds().toFloat()
                                     : mCursorRect.getUnion(mSelector->getBounds().toFloat());
    const auto px = static_cast<float>(x);
    const auto py = static_cast<float>(y);
    mHit = area.getX() <= px && px < area.getRight() && area.getY() <= py && py < area.getBottom();
    return mHit;
}

juce::MouseCursor Cursor::ResizeCursor() const
{
    return mHorizontal ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor;
}

bool Cursor::FromSelector(const juce::MouseEvent& event) const
{
    return mSelector != nullptr && event.eventComponent == mSelector;
}

void Cursor::mouseEnter(const juce::MouseEvent& event)
{
    if (FromSelector(event))
    {
        mSelector->setMouseCursor(ResizeCursor());
        return;
    }
    SmartComponent::mouseEnter(event);
    setMouseCursor(ResizeCursor());
    if (mSelectorHoverOnly && mSelector != nullptr)
        mSelector->setVisible(true);
}

void Cursor::mouseExit(const juce::MouseEvent& event)
{
    const bool selector = FromSelector(event);
    if (selector)
        mSelector->setMouseCursor(juce::MouseCursor::NormalCursor);
    else
    {
        SmartComponent::mouseExit(event);
        setMouseCursor(juce::MouseCursor::NormalCursor);
    }
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    if (mSelectorHoverOnly && mSelector != nullptr && !hitTest(at.x, at.y))
        mSelector->setVisible(false);
}

void Cursor::mouseDown(const juce::MouseEvent& event)
{
    juce::MouseInputSource source = event.source;
    source.enableUnboundedMouseMovement(true, false);
    mGesture.Begin();
}

void Cursor::mouseDrag(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Cursor drag", [this, &event] { PickAt(event.getEventRelativeTo(this).position); });
}

void Cursor::EndPointerDrag(const juce::MouseEvent& event)
{
    juce::MouseInputSource source = event.source;
    if (!source.isUnboundedMouseMovementEnabled())
        return;
    source.enableUnboundedMouseMovement(false, false);
    const juce::Point<float> down = localPointToGlobal(event.getEventRelativeTo(this).mouseDownPosition);
    const juce::Point<float> line = localPointToGlobal(mCursorRect.getCentre());
    source.setScreenPosition(mHorizontal ? juce::Point<float>(line.x, down.y) : juce::Point<float>(down.x, line.y));
}

void Cursor::mouseUp(const juce::MouseEvent& event)
{
    mGesture.End();
    EndPointerDrag(event);
}

void Cursor::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mSelector)
        mSelector = nullptr;
}

void Cursor::PaintBackground(juce::Graphics& g)
{
    g.setColour(mOverlayColour);
    g.fillRect(mOverlayRect);
    g.setColour(mColour);
    const float corner = GetRenderScale() * mCornerSize;
    if (mCornerSize > 0.0f)
        g.fillRoundedRectangle(mCursorRect, corner);
    else
        g.fillRect(mCursorRect);
}
} // namespace Quilvane::JuceQuilvaneLib
