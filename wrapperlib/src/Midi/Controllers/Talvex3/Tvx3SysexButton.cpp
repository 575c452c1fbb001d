#include "Midi/Controllers/Talvex3/Tvx3SysexButton.h"

#include "Midi/Controllers/SysexUIBuilderUtils.h"
#include "Midi/Controllers/Talvex3/Tvx3Format.h"
#include "Midi/OutputHWManager.h"

#include "CException.h"
#include "CLog.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Quilvane::WrapperLib
{
namespace
{
// The display codes of each style: icon off, icon on, text off, text on.
constexpr std::array<std::array<std::uint8_t, 4>, 6> kDisplayCodes = {{
    {10, 12, 1, 1},
    {4, 6, 4, 6},
    {2, 3, 2, 3},
    {5, 7, 5, 7},
    {5, 6, 5, 6},
    {11, 11, 3, 3},
}};
} // namespace

Tvx3SysexButton::Tvx3SysexButton(std::string_view name) : SysexButton(name)
{
    // A hidden button leaves the device button blank.
    HiddenSignal().connect([this] {
        if (!IsLoaded() || !GetIndex())
            return;
        SendPayload(Tvx3Format::ButtonOffMsg(static_cast<std::uint8_t>(*GetIndex())));
        stopTimer(kRefreshTimer);
    });
}

std::uint32_t Tvx3SysexButton::StyleOfName(const std::string& name)
{
    static const std::array<std::pair<const char*, std::uint32_t>, 5> kStyles = {
        {{"dim", 1}, {"active", 2}, {"accent", 3}, {"latch", 4}, {"on", 5}}};
    return Tvx3Format::FindNamed(kStyles, name).value_or(0);
}

std::optional<std::uint8_t> Tvx3SysexButton::IconOfName(const std::string& name)
{
    static const std::array<std::pair<const char*, std::uint8_t>, 8> kIcons = {{{"previous", 1},
                                                                                {"next", 2},
                                                                                {"validate", 15},
                                                                                {"delete", 16},
                                                                                {"like", 17},
                                                                                {"unlike", 18},
                                                                                {"search", 22},
                                                                                {"edit", 24}}};
    return Tvx3Format::FindNamed(kIcons, name);
}

void Tvx3SysexButton::OnBuildFinished(SysexShared& shared)
{
    (void)shared;
    if (GetIndex() && *GetIndex() >= kButtonCount)
        CLog::LogParts("midi", CLog::kError, "Condition failed  => ",
                       "[Tvx3SysexButton] Index assignment must be within 1..8 (inclusive)", "\n",
                       "in file : ", __FILE__, ":", __LINE__, "\n", "(title=", GetName(), ")");
}

void Tvx3SysexButton::SetAttributes(const rapidxml::xml_node<>& element, SysexShared& shared)
{
    SysexButton::SetAttributes(element, shared);
    mStyle = StyleOfName(SysexUIBuilderUtils::GetText(&element, "style", shared));
    mIcon = IconOfName(SysexUIBuilderUtils::GetText(&element, "icon", shared));
    mIconActive = IconOfName(SysexUIBuilderUtils::GetText(&element, "icon-active", shared));
    if (!mIconActive && mIcon)
        mIconActive = mIcon;
}

std::string Tvx3SysexButton::GetDisplayText(bool firstLine) const
{
    if (!firstLine)
        return {};
    return GetToggleStatus() && !GetTextActive().empty() ? GetTextActive() : GetText();
}

void Tvx3SysexButton::DisplayImpl()
{
    if (!GetIndex())
        return;
    const bool on = GetToggleStatus();
    const auto index = static_cast<std::uint8_t>(*GetIndex());
    const std::optional<std::uint8_t> icon = on ? mIconActive : mIcon;
    std::optional<std::uint32_t> colour = on ? GetColourActive() : std::nullopt;
    if (!on && HasColour())
        colour = GetColour();
    const auto& codes = kDisplayCodes[mStyle];
    if (mIcon)
        SendPayload(Tvx3Format::ButtonIconMsg(index, codes[on ? 1 : 0], icon, colour));
    else
        SendPayload(Tvx3Format::ButtonTextMsg(index, codes[on ? 3 : 2], GetDisplayText(true), GetDisplayText(false),
                                              icon, colour));
}

Tvx3SysexButtonControlled::Tvx3SysexButtonControlled(std::string_view name, std::int32_t paramId,
                                                     OutputHWManager& manager)
    : Tvx3SysexButton(name), mManager(manager), mParamId(paramId)
{
    namespace UI = JuceQuilvaneLib::DeclarativeUI;
    if (paramId == -1)
        throw CException("Tvx3SysexButtonControlled - Unknown parameter for comp " + std::string(name),
                         "Tvx3SysexButtonControlled", __LINE__);
    RegisterSignal("SendParamValueAndIndex", UI::e_void_string_int, &mSendParamValueAndIndex);
    RegisterSignal("ResetControl", UI::e_void_void, &mResetControl);
    ShownSignal().connect([this] { AnnounceIfOn(); });
    const OutputHWManager::Services& services = mManager.GetServices();
    if (services.listenParameter)
        services.listenParameter(static_cast<std::uint32_t>(mParamId), this);
}

std::string Tvx3SysexButtonControlled::ValueTextOf(float value) const
{
    const OutputHWManager::Services& services = mManager.GetServices();
    return services.parameterValueText
               ? services.parameterValueText(static_cast<std::uint32_t>(mParamId), value, mWithUnit)
               : std::string();
}

void Tvx3SysexButtonControlled::WriteParameter(float value)
{
    const OutputHWManager::Services& services = mManager.GetServices();
    if (services.writeParameter)
        services.writeParameter(static_cast<std::uint32_t>(mParamId), value);
}

void Tvx3SysexButtonControlled::AnnounceValue()
{
    mSendParamValueAndIndex(mValueText, static_cast<int>(*GetIndex()));
}

void Tvx3SysexButtonControlled::AnnounceIfOn()
{
    if (!mParamControlState && GetToggleStatus() && GetIndex() && !mValueText.empty())
        AnnounceValue();
}

void Tvx3SysexButtonControlled::OnBuildFinished(SysexShared& shared)
{
    Tvx3SysexButton::OnBuildFinished(shared);
    const OutputHWManager::Services& services = mManager.GetServices();
    mValueText =
        ValueTextOf(services.parameterValue ? services.parameterValue(static_cast<std::uint32_t>(mParamId)) : 0.0f);
}

void Tvx3SysexButtonControlled::SetAttributes(const rapidxml::xml_node<>& element, SysexShared& shared)
{
    Tvx3SysexButton::SetAttributes(element, shared);
    mWithUnit = SysexUIBuilderUtils::GetBool(&element, "unit", shared, false);
    mParamControlState = SysexUIBuilderUtils::GetBool(&element, "param-control-state", shared, false);
}

void Tvx3SysexButtonControlled::SetToggleStatus(bool on, bool notify)
{
    SysexButton::SetToggleStatus(on, notify);
    if (!mParamControlState)
    {
        AnnounceIfOn();
        return;
    }
    const OutputHWManager::Services& services = mManager.GetServices();
    const float value = services.parameterValue ? services.parameterValue(static_cast<std::uint32_t>(mParamId)) : 0.0f;
    if ((value > 0.5f) != on)
        WriteParameter(on ? 1.0f : 0.0f);
}

void Tvx3SysexButtonControlled::OnLongPress()
{
    SysexButton::OnLongPress();
    const OutputHWManager::Services& services = mManager.GetServices();
    if (services.parameterDefault)
        WriteParameter(services.parameterDefault(static_cast<std::uint32_t>(mParamId)));
}

bool Tvx3SysexButtonControlled::HandleEvent(const HardwareEvent& event)
{
    if (IsEffectivelyVisible() && GetToggleStatus() && !mParamControlState)
    {
        if (event.kind == HardwareEvent::kEncoderClick)
        {
            mResetControl();
            return true;
        }
        if (event.kind == HardwareEvent::kEncoderTurn)
        {
            // The encoder's step: (steps + value) / 127, at least one value of a discrete parameter.
            const OutputHWManager::Services& services = mManager.GetServices();
            const auto id = static_cast<std::uint32_t>(mParamId);
            const float current = services.parameterValue ? services.parameterValue(id) : 0.0f;
            float delta = (static_cast<float>(event.steps) + event.value) / 127.0f;
            const std::size_t items = services.parameterItemCount ? services.parameterItemCount(id) : 0;
            if (items > 1 && delta != 0.0f)
            {
                const float step = 1.0f / static_cast<float>(items - 1);
                if (std::abs(delta) < step)
                    delta = delta > 0.0f ? step : -step;
            }
            WriteParameter(std::clamp(current + delta, 0.0f, 1.0f));
            return true;
        }
    }
    return SysexButton::HandleEvent(event);
}

std::string Tvx3SysexButtonControlled::GetDisplayText(bool firstLine) const
{
    if (firstLine)
        return Tvx3SysexButton::GetDisplayText(true);
    return mParamId == -1 || mParamControlState ? std::string() : mValueText;
}

void Tvx3SysexButtonControlled::ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t changeSource)
{
    (void)changeSource;
    if (id != static_cast<std::uint32_t>(mParamId) || !value.IsFloat())
        return;
    const juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && !messages->isThisTheMessageThread())
    {
        // The button is destroyed on the message thread only, so the check there is final.
        juce::MessageManager::callAsync([this, alive = std::weak_ptr<const bool>(mAlive), value] {
            if (!alive.expired())
                FollowParameter(value);
        });
        return;
    }
    FollowParameter(value);
}

void Tvx3SysexButtonControlled::FollowParameter(const ParamValue& value)
{
    if (mParamControlState)
    {
        SetToggleStatus(value.GetFloat() > 0.5f, true);
        return;
    }
    const std::string text = ValueTextOf(value.GetFloat());
    if (text == mValueText)
        return;
    mValueText = text;
    if (GetIndex())
        AnnounceValue();
    Display(false);
}

bool Tvx3BackButton::HandleEvent(const HardwareEvent& event)
{
    if (event.kind != HardwareEvent::kBackButton)
        return false;
    SetToggleStatus(event.on, true);
    return true;
}
} // namespace Quilvane::WrapperLib
