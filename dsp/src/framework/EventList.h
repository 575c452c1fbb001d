#pragma once
// The processor's fixed lists of MIDI events (input of a block, output of a
// block, per-part notes). Fixed buffers, so the audio thread never allocates.

#include "ProcessorRecords.h"

#include <cstddef>
#include <cstdint>

namespace Quilvane
{
namespace Processor
{
/** One event: a kind, its frame in the block, then the three message bytes at offset 8. */
struct EventEntry
{
    static constexpr int32_t kEmpty = 0;
    static constexpr int32_t kMidi = 1; // a three-byte MIDI message

    int32_t kind;
    int32_t sampleOffset; // the frame of the block the event falls on (0 or more)
    uint8_t bytes[3];
    uint8_t unused[13];
};

/** A count and 256 entries (6,148 bytes). */
struct EventList
{
    static constexpr int32_t kCapacity = 256;

    int32_t count;
    EventEntry entries[kCapacity];

    /** The state of a new list: count 0 and every kind empty. */
    void Initialise()
    {
        count = 0;
        for (EventEntry& entry : entries)
            entry.kind = EventEntry::kEmpty;
    }

    /** Appends a MIDI message at a frame of the block (one before the block counts as
        its first); false (and nothing changes) when the list is full. */
    bool PushMidi(const uint8_t* message, int32_t sampleOffset = 0)
    {
        if (count < 0 || count >= kCapacity)
            return false;
        EventEntry& entry = entries[count++];
        entry.kind = EventEntry::kMidi;
        entry.sampleOffset = sampleOffset > 0 ? sampleOffset : 0;
        entry.bytes[0] = message[0];
        entry.bytes[1] = message[1];
        entry.bytes[2] = message[2];
        return true;
    }

    /** Copies the MIDI entries, in order, into host records (at most
        `capacity`); returns how many were written. */
    int32_t CopyMidiTo(MidiRecord* records, int32_t capacity) const
    {
        int32_t written = 0;
        const int32_t used = count < kCapacity ? count : kCapacity;
        for (int32_t i = 0; i < used && written < capacity; ++i)
        {
            if (entries[i].kind != EventEntry::kMidi)
                continue;
            MidiRecord& record = records[written++];
            record.bytes[0] = entries[i].bytes[0];
            record.bytes[1] = entries[i].bytes[1];
            record.bytes[2] = entries[i].bytes[2];
            record.zero = 0;
            record.sampleOffset = 0;
            record.length = 3;
        }
        return written;
    }
};

static_assert(sizeof(EventEntry) == 24 && offsetof(EventEntry, bytes) == 8, "event entry");
static_assert(sizeof(EventList) == 6148, "event list");
} // namespace Processor
} // namespace Quilvane
