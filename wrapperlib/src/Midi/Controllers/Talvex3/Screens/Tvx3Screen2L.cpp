#include "Midi/Controllers/Talvex3/Screens/Tvx3Screen2L.h"

#include "Midi/Controllers/SysexShared.h"
#include "Midi/Controllers/SysexUIBuilderUtils.h"

#include "CLog.h"
#include "LogLocation.h"

#include <array>
#include <utility>

namespace Quilvane::WrapperLib
{
namespace
{
} // namespace

Tvx3Screen2L::Tvx3Screen2L(std::string_view name, OutputHWManager& manager) : SysexScreen(name, manager)
{
    namespace UI = JuceQuilvaneLib::DeclarativeUI;
    RegisterSlot("SetLineText", UI::e_void_string_int,
                 UI::SlotFunction<void(const std::string&, int)>([this](const std::string& text, int line) {
                     const auto index = static_cast<std::uint8_t>(line & 0xFF);
                     if (index == 0)
                         mLine1.text = Tvx3Format::FirstLineOf(text);
                     else if (index == 1)
                         mLine2.text = Tvx3Format::FirstLineOf(text);
                     else
                         QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, "SetLineText",
                                         "Cannot change line text at index=", line, " on Tvx3Screen2L ", GetName());
                     Display(true);
                 }));
    RegisterSlot("DisplaySplitShortcut", UI::e_void_int, UI::SlotFunction<void(int)>([this](int value) {
                     stopTimer(kSplitPromptTimer);
                     const bool wasShown = mSplitShortcutShown;
                     mSplitShortcutShown = value > 0;
                     if (value <= 0 && wasShown)
                         startTimer(kSplitPromptTimer, kSplitPromptMs);
                     else
                         UpdateScreenContent(true);
                 }));
}

void Tvx3Screen2L::timerCallback(int timerId)
{
    if (timerId != kSplitPromptTimer)
    {
        SysexScreen::timerCallback(timerId);
        return;
    }
    stopTimer(kSplitPromptTimer);
    UpdateScreenContent(true);
}

std::optional<std::uint8_t> Tvx3Screen2L::IconOfName(const std::string& name)
{
    static const std::array<std::pair<const char*, std::uint8_t>, 3> kIcons = {
        {{"settings", 66}, {"delete", 70}, {"edit", 77}}};
    return Tvx3Format::FindNamed(kIcons, name);
}

void Tvx3Screen2L::SetScreenAttributes(const rapidxml::xml_node<>& element, SysexShared& shared)
{
    mLine1.text = Tvx3Format::FirstLineOf(SysexUIBuilderUtils::GetText(&element, "text-l1", shared));
    mLine2.text = Tvx3Format::FirstLineOf(SysexUIBuilderUtils::GetText(&element, "text-l2", shared));
    for (auto [line, attribute] : {std::pair{&mLine1, "color-l1"}, std::pair{&mLine2, "color-l2"}})
    {
        const std::optional<std::uint32_t> colour = SysexUIBuilderUtils::GetOptionalColour(&element, attribute, shared);
        line->hasColor = colour.has_value();
        line->color = colour.value_or(0);
    }
    mLeftIcon = IconOfName(SysexUIBuilderUtils::GetText(&element, "icon-left", shared));
    mRightIcon = IconOfName(SysexUIBuilderUtils::GetText(&element, "icon-right", shared));
}

void Tvx3Screen2L::DisplayImpl()
{
    if (mLeftIcon && mRightIcon)
        SendPayload(Tvx3Format::TwoLineTwoIconsMsg(mLine1, mLine2, *mLeftIcon, *mRightIcon, mSelection));
    else if (mLeftIcon)
        SendPayload(Tvx3Format::TwoLineIconMsg(16, mLine1, mLine2, *mLeftIcon));
    else
        SendPayload(Tvx3Format::TwoLineMsg(mValueMode ? 14 : 12, mLine1, mLine2));
}
} // namespace Quilvane::WrapperLib
