#include "widgets/pointers/BendableSegment.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kDiscRatio = 0.28846154f;
constexpr float kArrowGapRatio = 0.26923078f;
constexpr float kArrowHeightRatio = 0.225f;

juce::Point<int> EventPosition(const juce::MouseEvent& event)
{
    return {juce::roundToInt(event.position.x), juce::roundToInt(event.position.y)};
}

float DragDistanceY(const juce::MouseEvent& event)
{
    return static_cast<float>(juce::roundToInt(event.position.y - event.mouseDownPosition.y));
}
} // namespace

BendableSegment::BendableSegment(const std::string& name, Owner* owner, int index)
    : SmartComponent(name), mOwner(owner), mIndex(index)
{
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    setBounds(0, 0, kDefaultWidth, kDefaultHeight);
}

void BendableSegment::ApplyBendDrag(bool fine, float dragDistanceY)
{
    const float delta = mLastDragY - dragDistanceY;
    mLastDragY = dragDistanceY;
    auto step = static_cast<float>(static_cast<double>(delta) / (fine ? 500.0 : 50.0));
    if (mOwner == nullptr)
        return;
    if (mOwner->GetPointScreenY(mIndex) < mOwner->GetPointScreenY(mIndex + 1))
        step = -step;
    float bent = 0.0f;
    if (mTension < 0.0f)
        bent = -std::expm1(std::log(1.0f - mTension) + step);
    else
        bent = std::expm1(std::log(1.0f + mTension) - step);
    const float limit = mOwner->GetMaxTension();
    mTension = bent < -limit ? -limit : std::min(limit, bent);
}

void BendableSegment::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    juce::MouseInputSource source = event.source;
    source.enableUnboundedMouseMovement(true, false);
    mLastDragY = DragDistanceY(event);
    if (mOwner != nullptr)
        mOwner->OnSegmentPressed(this, mIndex, EventPosition(event), event);
}

void BendableSegment::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    if (mOwner != nullptr)
        mOwner->OnSegmentDragged(this, mIndex, EventPosition(event), event);
}

void BendableSegment::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    juce::MouseInputSource source = event.source;
    source.enableUnboundedMouseMovement(false, false);
    source.setScreenPosition(localPointToGlobal(getLocalBounds().getCentre()).toFloat());
    if (mOwner != nullptr)
        mOwner->OnSegmentReleased(this, mIndex, EventPosition(event), event);
}

void BendableSegment::mouseDoubleClick(const juce::MouseEvent& /*event*/)
{
    if (mOwner == nullptr)
        return;
    const float limit = mOwner->GetMaxTension();
    mTension = std::clamp(0.0f, -std::abs(limit), std::abs(limit));
    mOwner->SyncSegmentTension(mIndex);
    mOwner->OnSegmentChanged(mIndex);
    mOwner->OnSegmentReset(mIndex, true);
}

void BendableSegment::mouseEnter(const juce::MouseEvent& /*event*/)
{
    repaint();
}

void BendableSegment::mouseExit(const juce::MouseEvent& /*event*/)
{
    repaint();
}

void BendableSegment::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float cx = w / 2.0f;
    const float cy = h / 2.0f;
    const float disc = kDiscRatio * w;
    g.setColour(mColour.brighter(0.4f));
    g.fillEllipse(cx - disc / 2.0f, cy - disc / 2.0f, disc, disc);
    if (mArrowsOnHoverOnly && !isMouseOverOrDragging())
        return;
    const float gap = kArrowGapRatio * w;
    const float tip = kArrowHeightRatio * w;
    juce::Path arrows;
    arrows.addTriangle(0.375f * w, cy + gap, 0.625f * w, cy + gap, cx, cy + gap + tip);
    arrows.addTriangle(0.375f * w, cy - gap, 0.625f * w, cy - gap, cx, cy - gap - tip);
    g.setColour(mColour);
    g.fillPath(arrows);
}
} // namespace Quilvane::JuceQuilvaneLib
