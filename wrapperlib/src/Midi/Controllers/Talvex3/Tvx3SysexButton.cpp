#include "Midi/Controllers/Talvex3/Tvx3SysexButton.h"

#include "Midi/Controllers/SysexUIBuilderUtils.h"
#include "Midi/Controllers/Talvex3/Tvx3Format.h"

#include "CLog.h"

#include <array>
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

bool Tvx3BackButton::HandleEvent(const HardwareEvent& event)
{
    if (event.kind != HardwareEvent::kBackButton)
        return false;
    SetToggleStatus(event.on, true);
    return true;
}
} // namespace Quilvane::WrapperLib
