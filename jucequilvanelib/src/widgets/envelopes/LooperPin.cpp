#include "widgets/envelopes/LooperPin.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
LooperPin::LooperPin(const std::string& name, int pinKind, Owner* owner)
    : SmartComponent(name), mPinKind(pinKind), mPinOwner(owner)
{
    setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
}

void LooperPin::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    mDragOrigin = getPosition();
    if (mPinOwner != nullptr)
        mPinOwner->PinPressed(mPinKind);
}

void LooperPin::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    const juce::Point<float> d = event.position - event.mouseDownPosition;
    if (mPinOwner != nullptr)
        mPinOwner->PinDragged(mPinKind, mDragOrigin.x + juce::roundToInt(d.x), mDragOrigin.y + juce::roundToInt(d.y));
}

void LooperPin::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    if (mPinOwner != nullptr)
        mPinOwner->PinReleased(mPinKind);
}

void LooperPinAttributes::ReadPinAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    constexpr double kNoLimit = std::numeric_limits<float>::max();
    mPinSize = static_cast<float>(XMLUtils::GetDoubleAttributeMax("pin-size", node, style, shared, mPinSize, kNoLimit));
    mPinLineSize = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("pin-line-size", node, style, shared, mPinLineSize, kNoLimit));
    mPinColour = AColour::FindColourAttribute("pin-color", node, style, shared).value_or(mPinColour);
    mLoopColour = AColour::FindColourAttribute("loop-color", node, style, shared).value_or(mLoopColour);
    mSupportEmptyLoop = XMLUtils::GetBoolAttribute("support-empty-loop", node, style, shared, mSupportEmptyLoop);
    mLoopOnLastPoint = XMLUtils::GetBoolAttribute("loop-on-last-point", node, style, shared, mLoopOnLastPoint);
}

void LooperPinAttributes::DrawLoop(const juce::Component& start, const juce::Component& end, juce::Graphics& g,
                                   int height, int yOffset) const
{
    const auto sx = static_cast<float>(start.getX());
    const auto sw = static_cast<float>(start.getWidth());
    const int shInt = start.getHeight();
    const auto sh = static_cast<float>(shInt);
    const auto hs = static_cast<float>(shInt / 2);
    const auto ex = static_cast<float>(end.getX());
    const auto y0 = static_cast<float>(yOffset);
    const auto h = static_cast<float>(height);
    const float right = std::max(sx, ex + sw);
    g.setColour(mLoopColour);
    g.fillRect(sx, y0 + hs, right - sx, h);
    g.setColour(mPinColour);
    // Each pin line is the rectangle a stroke of its thickness covers.
    const float half = 0.5f * mPinLineSize;
    g.fillRect(juce::Rectangle<float>(sx - half, y0, mPinLineSize, y0 + h));
    g.fillRect(juce::Rectangle<float>(right - half, y0, mPinLineSize, y0 + h));
    // The flags' outline is kept and refilled, not built again each paint.
    mFlags.clear();
    mFlags.addTriangle(sx, y0, sx + sw, y0 + hs, sx, y0 + sh);
    mFlags.addTriangle(right, y0, right, y0 + sh, right - sw, y0 + hs);
    mFlagsFill.Fill(g, mFlags);
}
} // namespace Quilvane::JuceQuilvaneLib
