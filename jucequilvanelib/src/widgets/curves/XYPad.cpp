#include "widgets/curves/XYPad.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const std::vector<std::string> kPadRoles = {"XYPad X", "XYPad Y", "XYPad Lock"};
} // namespace

XYPad::XYPad(const std::string& name, const DeclarativeUI::ParametersAttributes& declared)
    : SmartComponent(name), IViewControlledWithParamList(declared.mGenerator, declared, kPadRoles, this),
      mGesture(*this)
{
}

XYPad::~XYPad() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> XYPad::Create(const rapidxml::xml_node<>* element,
                                                             const std::string& name,
                                                             DeclarativeUI::IUIPresetManager* presets,
                                                             DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    if (declared.mParamIds.size() < 2)
        QUILVANE_THROW("XYPad " + name + ": needs to have at least X and Y params.");
    auto pad = std::make_unique<XYPad>(name, declared);
    pad->SetPresetManager(presets);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (const auto* forceLock = XMLUtils::FindAttributeWithFallback("force-lock", element, style))
        pad->mForceLock = std::stoi(std::string(forceLock->value(), forceLock->value_size())) != 0;
    if (const auto* jump = XMLUtils::FindAttributeWithFallback("jump-to-mouse", element, style))
        pad->mJumpToMouse = xml_tools::ParseBool(jump->value(), element->name(), "jump-to-mouse");
    return pad;
}

bool XYPad::RegisterSlotImpl(const std::string& name)
{
    if (name == "ForceLock")
    {
        RegisterSlot(name, DeclarativeUI::e_void_int, DeclarativeUI::SlotFunction<void(int)>([this](int v) {
                         mForceLock = v != 0;
                         if (mPin != nullptr)
                             mPin->setVisible(v != 0 || !HasLock() || IsLockOn());
                     }));
        return true;
    }
    if (name == "OpenOrClosePin")
    {
        RegisterSlot(name, DeclarativeUI::e_void_int, DeclarativeUI::SlotFunction<void(int)>([this](int v) {
                         if (mPin == nullptr)
                             return;
                         if (v != 0)
                             mPin->setVisible(true);
                         else if (!mForceLock && HasLock() && !IsLockOn())
                             mPin->setVisible(false);
                     }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void XYPad::PositionToValues(int mx, int my, float& x, float& y) const
{
    const int w = mPin != nullptr ? mPin->getWidth() : 0;
    const int h = mPin != nullptr ? mPin->getHeight() : 0;
    const int freeW = getWidth() - w;
    const int freeH = getHeight() - h;
    x = freeW > 0 ? std::clamp((static_cast<float>(mx) - 0.5f * static_cast<float>(w)) / static_cast<float>(freeW),
                               0.0f, 1.0f)
                  : 0.0f;
    float t = freeH > 0 ? (static_cast<float>(my) - 0.5f * static_cast<float>(h)) / static_cast<float>(freeH) : 0.0f;
    t = std::max(t, 0.0f);
    y = t <= 1.0f ? 1.0f - t : 0.0f;
}

void XYPad::UpdatePinPosition()
{
    if (mPin == nullptr)
        return;
    mX = GetRoleValue(kX);
    mY = GetRoleValue(kY);
    const int freeW = getWidth() - mPin->getWidth();
    const int freeH = getHeight() - mPin->getHeight();
    mPin->setTopLeftPosition(static_cast<int>(static_cast<float>(freeW) * mX),
                             freeH - static_cast<int>(static_cast<float>(freeH) * mY));
}

void XYPad::SetPinHovered(bool hovered)
{
    mPinHovered = hovered;
    if (mPinHoverOverlay != nullptr)
        mPinHoverOverlay->setVisible(hovered);
    if (mPin != nullptr)
    {
        const juce::MouseEvent made(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                    0.0f, mPin, mPin, juce::Time(), {}, juce::Time(), 0, false);
        if (hovered)
            mPin->mouseEnter(made);
        else
            mPin->mouseExit(made);
    }
    repaint();
}

bool XYPad::IsOverPin(juce::Point<int> point) const
{
    return mPin != nullptr && mPin->getBounds().contains(point);
}

void XYPad::WriteFromPoint(juce::Point<int> point)
{
    PositionToValues(point.x, point.y, mX, mY);
    mGesture.Write(kX, mX);
    mGesture.Write(kY, mY);
    UpdatePinPosition();
}

void XYPad::mouseMove(const juce::MouseEvent& event)
{
    const bool over = IsOverPin(event.getPosition());
    if (over == mPinHovered)
        return;
    SetPinHovered(over);
    if (mPin != nullptr)
    {
        if (over)
            mPin->mouseEnter(event);
        else
            mPin->mouseExit(event);
    }
    SmartComponent::mouseMove(event);
}

void XYPad::mouseEnter(const juce::MouseEvent& event)
{
    const bool over = IsOverPin(event.getPosition());
    if (over != mPinHovered)
        SetPinHovered(over);
    SmartComponent::mouseEnter(event);
}

void XYPad::mouseExit(const juce::MouseEvent& event)
{
    if (mPinHovered && !mDragging)
        SetPinHovered(false);
    SmartComponent::mouseExit(event);
}

void XYPad::mouseDown(const juce::MouseEvent& event)
{
    if (mPin != nullptr)
        mPin->setVisible(true);
    const bool over = IsOverPin(event.getPosition());
    if (mJumpToMouse || over)
        mGesture.Begin(2);
    if (mJumpToMouse)
        WriteFromPoint(event.getPosition());
    SmartComponent::mouseDown(event);
    const bool overNow = IsOverPin(event.getPosition());
    if (overNow != mPinHovered)
        SetPinHovered(overNow);
    mDragging = overNow;
}

void XYPad::mouseDrag(const juce::MouseEvent& event)
{
    if (mJumpToMouse || mDragging)
        WriteFromPoint(event.getPosition());
    SmartComponent::mouseDrag(event);
}

void XYPad::mouseUp(const juce::MouseEvent& event)
{
    mGesture.End();
    if (mPin != nullptr && !mForceLock && HasLock() && !IsLockOn())
        mPin->setVisible(false);
    SmartComponent::mouseUp(event);
    const bool over = IsOverPin(event.getPosition());
    if (over != mPinHovered)
        SetPinHovered(over);
    mDragging = false;
}

void XYPad::UpdateViewFromModel(int index)
{
    if (index == static_cast<int>(kX) || index == static_cast<int>(kY))
        UpdatePinPosition();
    else if (index == static_cast<int>(kLock) && HasLock() && mPin != nullptr && !mForceLock)
        mPin->setVisible(IsLockOn());
}

void XYPad::UpdateAfterChildrenLoading()
{
    const std::string pinName = GetName() + " Pin";
    mPin = nullptr;
    for (const ChildEntry& entry : GetChildEntries())
        if (entry.mComponent != nullptr && entry.mName == pinName)
        {
            mPin = dynamic_cast<DeclarativeUI::SmartComponent*>(entry.mComponent);
            break;
        }
    if (mPin == nullptr)
    {
        CLog::LogParts("gui", CLog::kInfo, "Child ", pinName, " not found for component ", GetName(),
                       " - recursive search : ", "");
        QUILVANE_THROW("XYPad " + GetName() + ": needs to have a Pin smartcomponent called \"" + pinName +
                       "\" inside it.");
    }
    const std::string overlayName = GetName() + " Pin Hover";
    mPinHoverOverlay = dynamic_cast<DeclarativeUI::SmartComponent*>(mPin->FindChild(overlayName, true));
    if (mPinHoverOverlay == nullptr)
        CLog::LogParts("gui", CLog::kWarning, "XYPad ", GetName(),
                       " has no hovered pin overlay, if you want to add one, put a smartcomponent called \"",
                       overlayName, "\"");
    else
        mPinHoverOverlay->setVisible(false);
    // The pad takes every press, on the pin and on what the pin holds.
    mPin->setInterceptsMouseClicks(false, false);
    if (!mForceLock)
        mPin->setVisible(false);
    UpdatePinPosition();
}

void XYPad::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    UpdatePinPosition();
}

juce::Point<int> XYPad::GetTooltipPosition() const
{
    if (mPin == nullptr)
        return SmartComponent::GetTooltipPosition();
    const juce::Rectangle<int> inPad = getLocalArea(mPin, mPin->getLocalBounds());
    return {mPin->getX() + mPin->getWidth(), inPad.getY() + inPad.getHeight() / 2};
}
} // namespace Quilvane::JuceQuilvaneLib
