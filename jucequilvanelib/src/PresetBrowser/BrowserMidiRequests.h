#pragma once
// What MIDI asks of the preset browser: bank and program selections in the
// current playlist, and the controller activity that wakes the browser from its
// idle state. The requests are kept in the order they came.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The MIDI requests as the plug-in's MIDI handling sends them. */
class IBrowserMidiRequests
{
public:
    virtual ~IBrowserMidiRequests() = default;
    virtual void SelectPlaylistByIndex(std::int32_t index) = 0;
    virtual void SelectSongByIndex(std::int32_t index) = 0;
    virtual void SelectPresetByNumber(std::int32_t number) = 0;
    /** MIDI controller activity arrived from the host. */
    virtual void NotifyControllerActivity() = 0;
};

class BrowserMidiRequests final : public IBrowserMidiRequests
{
public:
    /** One selection: what it selects ("playlist", "song", "preset") and its index. */
    using Selection = std::pair<std::string, std::int32_t>;

    void SelectPlaylistByIndex(std::int32_t index) override { mSelections.emplace_back("playlist", index); }
    void SelectSongByIndex(std::int32_t index) override { mSelections.emplace_back("song", index); }
    void SelectPresetByNumber(std::int32_t number) override { mSelections.emplace_back("preset", number); }
    void NotifyControllerActivity() override { ++mControllerActivity; }

    /** The selections asked so far, oldest first. */
    const std::vector<Selection>& GetSelections() const { return mSelections; }
    /** How often controller activity arrived. */
    std::int32_t GetControllerActivity() const { return mControllerActivity; }

private:
    std::vector<Selection> mSelections;
    std::int32_t mControllerActivity = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
