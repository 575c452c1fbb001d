#pragma once
// What the hardware controller's screen shows, as byte payloads: the keyed,
// typed, icon-line and screen-button formats, the note names, and the
// transport that writes a payload into the display parameter (cut to its
// capacity) with the 33 ms rate limit of the three-message screen.

#include "Midi/OutputMidiManager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
/** Texts by key byte; a text may hold any bytes. */
using KeyedFields = std::map<std::uint8_t, std::string>;

/** For each field in key order: the key, the text (keys 1 and 2 cut to 16 characters), a 00 byte. */
std::string SerializeKeyedFields(const KeyedFields& fields);
/** The type byte, the keyed fields, and a 01 byte when `trailer` is set. */
std::string BuildTypedPayload(std::uint8_t type, const KeyedFields& fields, bool trailer = false);
/** 01 01 icon 00 02 text 00. */
std::string BuildIconLine(std::uint8_t icon, const std::string& text);

/** One of the four buttons under the screen. */
struct ScreenButton
{
    std::string label;
    std::uint16_t icon = 0;
    std::int32_t selected = 0;
    std::int32_t ledState = 1;
};
/** 03, then per button i with B = 16 x (i + 1): B selected 00, B+1 label 00, B+2 icon 00. */
std::string BuildScreenButtonsRecord(const std::array<ScreenButton, 4>& buttons);

/** "C-2" .. "G8" for MIDI notes 0..127 (note 60 is "C3"); empty outside. */
std::string NoteName(int note);

/** Writes payloads into the display parameter and paces the three-message screen. */
class HardwareScreen
{
public:
    static constexpr std::size_t kDisplayCapacity = 1024;
    static constexpr int kRefreshMs = 33;

    /** `write` stores a payload as the display parameter's value; false when that parameter
        is absent. `timer` paces the screen (its expiry calls OnRefreshTimer). */
    HardwareScreen(std::function<bool(const std::string&)> write, std::unique_ptr<IOutputTimer> timer,
                   std::size_t capacity = kDisplayCapacity);

    /** Writes a payload cut to the capacity (a cut is logged); with `remember` it is kept
        for the return to the preset display. Nothing happens without the parameter. */
    void SendDisplayText(const std::string& payload, bool remember);
    void SendDisplayBytes(const std::vector<std::uint8_t>& payload);
    const std::string& GetRememberedText() const { return mRememberedText; }

    /** Shows the main payload, the buttons record and the icon line: at once when the last
        screen is 33 ms old, else the latest of them when the refresh timer ends. */
    void SetScreen(const std::array<std::string, 3>& messages);
    const std::array<std::string, 3>& GetScreenMessages() const { return mScreenMessages; }
    /** The refresh timer ended (one-shot). */
    void OnRefreshTimer();

private:
    void SendScreenMessages();

    std::function<bool(const std::string&)> mWrite;
    std::unique_ptr<IOutputTimer> mTimer;
    std::size_t mCapacity;
    std::string mRememberedText;
    std::array<std::string, 3> mScreenMessages;
    bool mScreenResendPending = false;
};
} // namespace Quilvane::WrapperLib
