#pragma once
// The controller's MIDI output manager as the processing path uses it: a note
// queue and a parameter queue that the processing threads fill, and a sending
// thread woken through a flag and a condition variable.

#include "Processing/ProcessDataQueues.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>

namespace Quilvane::WrapperLib
{
class OutputMidiManager
{
public:
    /** A parameter output, note record or pressure for the hardware. */
    struct ParameterEntry
    {
        std::int32_t mParamId;
        std::int32_t mOffset;
        float mValue;
        std::uint8_t mChannelOrPitch;
    };

    /** A three-byte MIDI word. */
    struct NoteWord
    {
        std::uint8_t mBytes[3];
    };

    virtual ~OutputMidiManager() = default;

    bool IsActive() const { return mActive.load(std::memory_order_acquire); }
    std::int32_t GetMode() const { return mMode.load(std::memory_order_acquire); }
    void SetActive(bool active) { mActive.store(active, std::memory_order_release); }
    void SetMode(std::int32_t mode) { mMode.store(mode, std::memory_order_release); }

    /** Sends a note through the manager (mode 1). */
    virtual void SendNote(std::uint8_t pitch, std::uint8_t velocity, bool on, std::uint32_t slot, std::uint8_t channel);

    /** Wakes the sending thread after the queues were filled. */
    void Wake();

    bool QueuesEmpty() const { return mNoteQueue.IsEmpty() && mParameterQueue.IsEmpty(); }

    /** The current controller's option: parameter changes made by MIDI controllers reset the
        editors' tooltip and message displays and are reported to the hardware output.
        Read on the thread that handles the host's controller changes. */
    bool mReportMidiChanges = false;

    SpscRing<NoteWord, 1024> mNoteQueue;
    SpscRing<ParameterEntry, 4096> mParameterQueue;
    std::atomic<std::uint8_t> mWakeFlag{0};
    std::condition_variable mWakeCondition;

private:
    std::atomic<bool> mActive{false};
    std::atomic<std::int32_t> mMode{0};
};
} // namespace Quilvane::WrapperLib
