#include "Midi/Controllers/SysexComponent.h"

#include "Utils/AColour.h"

#include "CLog.h"
#include "LogLocation.h"

namespace Quilvane::WrapperLib
{
namespace
{
namespace UI = JuceQuilvaneLib::DeclarativeUI;
} // namespace

SysexComponent::SysexComponent(std::string_view name) : mName(name)
{
    RegisterSignal("Shown", UI::e_void_void, &mShown);
    RegisterSignal("Hidden", UI::e_void_void, &mHidden);
    RegisterSignal("VisibilityChanged", UI::e_void_int, &mVisibilityChanged);
    RegisterSlot("SetText", UI::e_void_string,
                 UI::SlotFunction<void(const std::string&)>([this](const std::string& text) {
                     mText = text;
                     Display(true);
                 }));
    RegisterSlot("SetColor", UI::e_void_string,
                 UI::SlotFunction<void(const std::string&)>([this](const std::string& text) {
                     const std::optional<std::uint32_t> colour = ColourOfSlotText(text);
                     mHasColour = colour.has_value();
                     if (!colour)
                         return;
                     mColour = *colour;
                     Display(true);
                 }));
    RegisterSlot("ResetColor", UI::e_void_void, UI::SlotFunction<void()>([this] { mHasColour = false; }));
    RegisterSlot("ShowComponent", UI::e_void_int, UI::SlotFunction<void(int)>([this](int on) { SetVisible(on != 0); }));
    RegisterSlot("HideComponent", UI::e_void_int, UI::SlotFunction<void(int)>([this](int on) { SetVisible(on == 0); }));
}

std::optional<std::uint32_t> SysexComponent::ColourOfSlotText(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    return JuceQuilvaneLib::AColour::ParseColourStrict(text).getARGB();
}

SysexComponent::~SysexComponent()
{
    stopTimer(kRefreshTimer);
    while (!mChildren.empty())
        mChildren.pop_back();
}

void SysexComponent::OnBuildFinished(SysexShared& shared)
{
    (void)shared;
}

void ISysexAction::OnBuildFinished(SysexShared& shared)
{
    (void)shared;
}

bool SysexComponent::HandleEvent(const HardwareEvent& event)
{
    (void)event;
    return false;
}

void SysexComponent::SendPayload(const std::vector<std::uint8_t>& bytes)
{
    if (mParent != nullptr)
        mParent->SendPayload(bytes);
}

bool SysexComponent::IsEffectivelyVisible() const
{
    for (const SysexComponent* node = this; node != nullptr; node = node->mParent)
        if (!node->mVisible)
            return false;
    return true;
}

void SysexComponent::SetVisible(bool visible)
{
    if (visible == mVisible)
        return;
    mVisible = visible;
    UpdateVisibility();
}

void SysexComponent::Display(bool recurse)
{
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kInfo, __func__, "Display component ", mName);
    const bool propagates = PropagatesDisplay();
    if (mLoaded && IsEffectivelyVisible())
    {
        if (isTimerRunning(kRefreshTimer))
            mDisplayPending = true;
        else if (!mOnRequestDisplay || mDisplayRequested)
        {
            DisplayImpl();
            mDisplayPending = false;
            if (mOnRequestDisplay)
                mDisplayRequested = false;
            else
            {
                QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, __func__, "startTimer(Refresh) in ", mName);
                startTimer(kRefreshTimer, kRefreshIntervalMs);
            }
        }
    }
    if (recurse && propagates)
        for (const auto& child : mChildren)
            child->Display(true);
}

void SysexComponent::timerCallback(int timerId)
{
    if (timerId != kRefreshTimer)
        return;
    if (mDisplayPending)
    {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, __func__, mName, " DisplayImpl() in timerCallback()");
        DisplayImpl();
        mDisplayPending = false;
    }
    stopTimer(kRefreshTimer);
}

void SysexComponent::UpdateVisibility()
{
    if (!mLoaded)
        return;
    const bool visible = IsEffectivelyVisible();
    mVisibilityChanged(visible ? 1 : 0);
    if (visible)
        mShown();
    else
    {
        mHidden();
        stopTimer(kRefreshTimer);
    }
    for (const auto& child : mChildren)
        child->UpdateVisibility();
    Display(true);
}

bool SysexComponent::PropagateEvent(const HardwareEvent& event)
{
    if (!IsEffectivelyVisible())
        return false;
    if (mLoaded && HandleEvent(event))
        return true;
    for (const auto& child : mChildren)
        if (child->PropagateEvent(event))
            return true;
    return false;
}

SysexComponent& SysexComponent::AddChild(std::unique_ptr<SysexComponent> child)
{
    child->mParent = this;
    mChildren.push_back(std::move(child));
    return *mChildren.back();
}
} // namespace Quilvane::WrapperLib
