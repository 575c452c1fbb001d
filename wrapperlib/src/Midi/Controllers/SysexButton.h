#pragma once
// A hardware button of the screen model: a toggle (or monostable) status
// driven by its button's presses and releases, a 500 ms long press, and the
// text and colour it shows while on.

#include "Midi/Controllers/SysexComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace Quilvane::WrapperLib
{
class SysexButton : public SysexComponent
{
public:
    static constexpr int kLongPressTimer = 1;
    static constexpr int kLongPressMs = 500;

    explicit SysexButton(std::string_view name, std::optional<std::uint64_t> index = std::nullopt);

    void timerCallback(int timerId) override;
    bool HandleEvent(const HardwareEvent& event) override;
    virtual void SetToggleStatus(bool on, bool notify);
    /** Reads "index", "text-active", "color-active", "monostable" and "action-on-long-press". */
    virtual void SetAttributes(const rapidxml::xml_node<>& element, SysexShared& shared);
    virtual void OnLongPress() { mLongPress = true; }

    bool GetToggleStatus() const { return mToggleStatus; }
    void SetMonostable(bool monostable) { mMonostable = monostable; }
    bool IsMonostable() const { return mMonostable; }
    std::optional<std::uint64_t> GetIndex() const { return mIndex; }
    const std::string& GetTextActive() const { return mTextActive; }
    std::optional<std::uint32_t> GetColourActive() const { return mColourActive; }

private:
    std::optional<std::uint64_t> mIndex;
    std::string mTextActive;
    std::optional<std::uint32_t> mColourActive;
    bool mToggleStatus = false;
    bool mMonostable = false;
    bool mLongPress = false;
    bool mActionOnLongPress = false;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()> mToggleOn;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()> mToggleOff;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void(int)> mToggleStatusSignal;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void(int)> mButtonPressed;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()> mButtonLongPressed;

public:
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()>& ToggleOnSignal() { return mToggleOn; }
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()>& ToggleOffSignal() { return mToggleOff; }
};
} // namespace Quilvane::WrapperLib
