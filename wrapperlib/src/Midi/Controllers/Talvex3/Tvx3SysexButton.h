#pragma once
// The third-generation controller's screen buttons: a style that chooses the
// display codes, icons for off and on, and the back button of the keyboard.

#include "Midi/Controllers/SysexButton.h"
#include "Params/IParamListener.h"

#include <cstdint>
#include <memory>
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

class OutputHWManager;

/** A screen button bound to a parameter: its value on the second line (encoder turns move it,
    a click asks for its reset), or with "param-control-state" the parameter's on/off state. */
class Tvx3SysexButtonControlled : public Tvx3SysexButton, public IParamListener
{
public:
    /** Listens to the parameter; CException "Tvx3SysexButtonControlled - Unknown parameter for
        comp <name>" for the id -1. */
    Tvx3SysexButtonControlled(std::string_view name, std::int32_t paramId, OutputHWManager& manager);

    /** The index check, then the parameter's value text. */
    void OnBuildFinished(SysexShared& shared) override;
    bool HandleEvent(const HardwareEvent& event) override;
    void SetToggleStatus(bool on, bool notify) override;
    /** The `Tvx3SysexButton` attributes, then "unit" and "param-control-state". */
    void SetAttributes(const rapidxml::xml_node<>& element, SysexShared& shared) override;
    /** A long press sets the parameter to its default. */
    void OnLongPress() override;
    /** The second line is the value text (empty for a state button). */
    std::string GetDisplayText(bool firstLine) const override;
    /** Follows the parameter; a change notified on another thread is followed on the message
        thread (not at all when the button is gone by then), where the screens live. */
    void ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t changeSource) override;

    const std::string& GetValueText() const { return mValueText; }

private:
    std::string ValueTextOf(float value) const;
    void WriteParameter(float value);
    /** "SendParamValueAndIndex" with the value text and the index. */
    void AnnounceValue();
    void AnnounceIfOn();
    /** The parameter's new value, on the message thread. */
    void FollowParameter(const ParamValue& value);

    OutputHWManager& mManager;
    std::int32_t mParamId;
    std::string mValueText;
    bool mWithUnit = false;
    bool mParamControlState = false;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void(const std::string&, int)> mSendParamValueAndIndex;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()> mResetControl;
    /** Watched by the changes posted to the message thread: they are dropped once it is gone. */
    std::shared_ptr<const bool> mAlive = std::make_shared<const bool>(true);
};

/** The keyboard's back button: its controller message sets the status. */
class Tvx3BackButton : public SysexButton
{
public:
    explicit Tvx3BackButton(std::string_view name) : SysexButton(name) {}
    bool HandleEvent(const HardwareEvent& event) override;
};
} // namespace Quilvane::WrapperLib
