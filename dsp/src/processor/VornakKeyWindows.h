#pragma once
// The sample parts' key windows: the lowest and highest key any loaded
// instrument of a part plays, counted again after the part's instrument
// paths changed. The thread that changes a path marks the part's window
// stale; the audio thread recounts it before it filters notes by it.

#include "processor/VornakModules.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Quilvane
{
namespace Processor
{
class VornakKeyWindows
{
public:
    /** A part's cached key window (lowest and highest key any loaded
        instrument plays); not valid while no instrument is loaded. */
    struct KeyWindow
    {
        std::uint8_t low = 0;
        std::uint8_t high = 255;
        bool valid = false;
    };

    /** The sample parts whose instruments are counted. */
    VornakKeyWindows(MultiSampleEnginesModule& multiSample1, MultiSampleEnginesModule& multiSample2)
        : mParts{&multiSample1, &multiSample2}
    {
    }
    VornakKeyWindows(const VornakKeyWindows&) = delete;
    VornakKeyWindows& operator=(const VornakKeyWindows&) = delete;

    /** A part's instrument paths changed (any thread). */
    void MarkStale(std::uint32_t part) { mStale[part].store(true, std::memory_order_release); }
    /** Both parts' windows, each counted again first when it is stale or not
        valid. Audio thread. */
    const std::array<KeyWindow, 2>& Update();

private:
    /** Updates a part's key window when it is not valid. */
    void UpdateWindow(std::uint32_t part);
    /** Adds 1 to the count of every key a loaded instrument of the part
        plays; false when the part has no loaded instrument. */
    bool CountLoadedInstrumentKeys(std::uint32_t part, std::array<std::uint32_t, 128>& counts);

    std::array<MultiSampleEnginesModule*, 2> mParts;
    /** Audio thread only. */
    std::array<KeyWindow, 2> mWindows{};
    /** Set by the thread that changes a part's instrument paths; the audio
        thread takes it and recounts that part's key window. */
    std::array<std::atomic<bool>, 2> mStale{};
    std::array<std::array<std::uint32_t, 128>, 2> mCounts{};
};
} // namespace Processor
} // namespace Quilvane
