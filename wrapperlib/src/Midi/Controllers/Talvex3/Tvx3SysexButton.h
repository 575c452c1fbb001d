#pragma once
// The third-generation controller's screen buttons: a style that chooses the
// display codes, icons for off and on, and the back button of the keyboard.

#include "Midi/Controllers/SysexButton.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Quilvane::WrapperLib
{
class Tvx3SysexButton : public SysexButton
{
public:
    static constexpr std::uint64_t kButtonCount = 8;

    explicit Tvx3SysexButton(std::string_view name);

    /** Logs an index beyond the eight buttons. */
    void OnBuildFinished(SysexShared& shared) override;
    void DisplayImpl() override;
    /** The `SysexButton` attributes, then "style", "icon" and "icon-active". */
    void SetAttributes(const rapidxml::xml_node<>& element, SysexShared& shared) override;
    /** The first line: the active text while on (when there is one), else the text; the second: empty. */
    virtual std::string GetDisplayText(bool firstLine) const;

    std::uint32_t GetStyle() const { return mStyle; }
    /** The style of a name ("active" 2, "on" 5, "dim" 1, "accent" 3, "latch" 4; anything else 0). */
    static std::uint32_t StyleOfName(const std::string& name);
    /** The button icon of a name (none for an empty or unknown name). */
    static std::optional<std::uint8_t> IconOfName(const std::string& name);

private:
    std::uint32_t mStyle = 0;
    std::optional<std::uint8_t> mIcon;
    std::optional<std::uint8_t> mIconActive;
};

/** The keyboard's back button: its controller message sets the status. */
class Tvx3BackButton : public SysexButton
{
public:
    explicit Tvx3BackButton(std::string_view name) : SysexButton(name) {}
    bool HandleEvent(const HardwareEvent& event) override;
};
} // namespace Quilvane::WrapperLib
