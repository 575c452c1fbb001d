#include "Midi/Controllers/SysexButton.h"

#include "Midi/Controllers/SysexShared.h"
#include "Midi/Controllers/SysexUIBuilderUtils.h"

#include "CLog.h"
#include "LogLocation.h"

namespace Quilvane::WrapperLib
{
namespace
{
namespace UI = JuceQuilvaneLib::DeclarativeUI;
} // namespace

SysexButton::SysexButton(std::string_view name, std::optional<std::uint64_t> index)
    : SysexComponent(name), mIndex(index)
{
    SetDisplayChildren(false);
    RegisterSignal("ToggleOn", UI::e_void_void, &mToggleOn);
    RegisterSignal("ToggleOff", UI::e_void_void, &mToggleOff);
    RegisterSignal("ToggleStatus", UI::e_void_int, &mToggleStatusSignal);
    RegisterSignal("ButtonPressed", UI::e_void_int, &mButtonPressed);
    RegisterSignal("ButtonLongPressed", UI::e_void_void, &mButtonLongPressed);
    RegisterSlot("Press", UI::e_void_int_int,
                 UI::SlotFunction<void(int, int)>([this](int on, int notify) { SetToggleStatus(on > 0, notify > 0); }));
    RegisterSlot("SetTextActive", UI::e_void_string,
                 UI::SlotFunction<void(const std::string&)>([this](const std::string& text) {
                     mTextActive = text;
                     Display(true);
                 }));
    RegisterSlot("SetColorActive", UI::e_void_string,
                 UI::SlotFunction<void(const std::string&)>(
                     [this](const std::string& text) { mColourActive = ColourOfSlotText(text); }));
}

void SysexButton::SetToggleStatus(bool on, bool notify)
{
    if (mToggleStatus == on)
        return;
    mToggleStatus = on;
    if (notify)
    {
        mToggleStatusSignal(on ? 1 : 0);
        if (on)
            mToggleOn();
        else
            mToggleOff();
    }
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kInfo, __func__, "SysexButton ", GetName(), on ? " on" : " off");
    Display(true);
}

bool SysexButton::HandleEvent(const HardwareEvent& event)
{
    if (event.kind != HardwareEvent::kScreenButton || !mIndex ||
        static_cast<std::uint32_t>(*mIndex) != static_cast<std::uint32_t>(event.index))
        return false;
    if (!event.on && !(mLongPress && mActionOnLongPress))
    {
        if (mMonostable)
        {
            SetToggleStatus(true, true);
            SetToggleStatus(false, true);
        }
        else
            SetToggleStatus(!mToggleStatus, true);
    }
    mButtonPressed(event.on ? 1 : 0);
    mLongPress = false;
    if (event.on)
        startTimer(kLongPressTimer, kLongPressMs);
    else
        stopTimer(kLongPressTimer);
    return true;
}

void SysexButton::timerCallback(int timerId)
{
    if (timerId != kLongPressTimer)
    {
        SysexComponent::timerCallback(timerId);
        return;
    }
    stopTimer(kLongPressTimer);
    OnLongPress();
    mButtonLongPressed();
}

void SysexButton::SetAttributes(const rapidxml::xml_node<>& element, SysexShared& shared)
{
    if (element.first_attribute("index") != nullptr)
        mIndex = static_cast<std::uint64_t>(SysexUIBuilderUtils::GetInt(&element, "index", shared, 0));
    mTextActive = SysexUIBuilderUtils::GetText(&element, "text-active", shared, GetText());
    if (const auto colour = SysexUIBuilderUtils::GetOptionalColour(&element, "color-active", shared))
        mColourActive = colour;
    else if (HasColour())
        mColourActive = GetColour();
    mMonostable = SysexUIBuilderUtils::GetBool(&element, "monostable", shared, mMonostable);
    mActionOnLongPress = SysexUIBuilderUtils::GetBool(&element, "action-on-long-press", shared, mActionOnLongPress);
}
} // namespace Quilvane::WrapperLib
