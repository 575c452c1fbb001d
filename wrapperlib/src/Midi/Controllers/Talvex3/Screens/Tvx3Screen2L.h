#pragma once
// The third-generation controller's two-line screen: two coloured lines, side
// icons and a selection, and the split-point prompt that stays 250 ms longer.

#include "Midi/Controllers/SysexScreen.h"
#include "Midi/Controllers/Talvex3/Tvx3Format.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <optional>

namespace Quilvane::WrapperLib
{
class Tvx3Screen2L : public SysexScreen
{
public:
    static constexpr int kSplitPromptTimer = 1;
    static constexpr int kSplitPromptMs = 250;
    /** Line 2 while the split-point shortcut is held. */
    static constexpr const char* kSplitPrompt = "PRESS A KEY TO SET SPLIT POINT";

    Tvx3Screen2L(std::string_view name, OutputHWManager& manager);

    void timerCallback(int timerId) override;
    void DisplayImpl() override;
    void UpdateScreenContent(bool display) override { (void)display; }
    /** "text-l1", "text-l2", "color-l1", "color-l2", "icon-left", "icon-right". */
    void SetScreenAttributes(const rapidxml::xml_node<>& element, SysexShared& shared);

    /** The screen icon of a name ("settings" 66, "delete" 70, "edit" 77; none otherwise). */
    static std::optional<std::uint8_t> IconOfName(const std::string& name);
    const Tvx3Format::TextLine& GetLine(int line) const { return line == 0 ? mLine1 : mLine2; }

protected:
    bool mSplitShortcutShown = false;
    Tvx3Format::TextLine mLine1;
    Tvx3Format::TextLine mLine2;
    std::optional<std::uint8_t> mLeftIcon;
    std::optional<std::uint8_t> mRightIcon;
    std::uint16_t mSelection = 0;
    bool mValueMode = false;
};
} // namespace Quilvane::WrapperLib
