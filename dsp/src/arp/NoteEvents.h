#pragma once
// Small helpers shared by the note-path modules (chord generator,
// arpeggiator) for reading and writing the processor's note event lists.
// Everything here runs on the audio thread: fixed lists, no allocation.

#include "framework/EventList.h"

#include <cstdint>

namespace Quilvane::engine::notes
{
/** True for a note-on: status 0x90 to 0x9F with a velocity above 0. */
inline bool IsNoteOn(const std::uint8_t* bytes)
{
    return (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0;
}

/** True for a note-off: status 0x80 to 0x8F, or 0x90 to 0x9F with velocity 0. */
inline bool IsNoteOff(const std::uint8_t* bytes)
{
    return (bytes[0] & 0xF0) == 0x80 || ((bytes[0] & 0xF0) == 0x90 && bytes[2] == 0);
}

/** True for a note message (status 0x80 to 0x9F). */
inline bool IsNoteMessage(const std::uint8_t* bytes)
{
    return (bytes[0] & 0xE0) == 0x80;
}

/** True when a data byte has its top bit set: no MIDI data byte can, so the
    message is malformed and the note path ignores it. */
inline bool HasBadDataByte(const std::uint8_t* bytes)
{
    return ((bytes[1] | bytes[2]) & 0x80) != 0;
}

/** The number of usable entries of an incoming list (its count clamped to
    0..capacity). */
inline std::int32_t UsedCount(const Processor::EventList& list)
{
    if (list.count < 0)
        return 0;
    return list.count < Processor::EventList::kCapacity ? list.count : Processor::EventList::kCapacity;
}

/** Calls f(entry) for every usable entry of an incoming list, in order,
    skipping entries marked empty; nothing for a missing list. */
template <class F>
void ForEachEntry(const Processor::EventList* list, F&& f)
{
    if (list == nullptr)
        return;
    const std::int32_t count = UsedCount(*list);
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (list->entries[i].kind != Processor::EventEntry::kEmpty)
            f(list->entries[i]);
    }
}

/** Appends a three-byte message (kind 1) at a sample offset; a full list
    refuses it and nothing changes. Answers whether it was appended. */
inline bool Append(Processor::EventList* list, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                   std::int32_t sampleOffset = 0)
{
    if (list == nullptr || list->count < 0 || list->count >= Processor::EventList::kCapacity)
        return false;
    Processor::EventEntry& entry = list->entries[list->count++];
    entry.kind = Processor::EventEntry::kMidi;
    entry.sampleOffset = sampleOffset;
    entry.bytes[0] = status;
    entry.bytes[1] = data1;
    entry.bytes[2] = data2;
    return true;
}

/** Copies an incoming entry unchanged (bytes and sample offset) as kind 1. */
inline bool Copy(Processor::EventList* list, const Processor::EventEntry& entry)
{
    return Append(list, entry.bytes[0], entry.bytes[1], entry.bytes[2], entry.sampleOffset);
}
} // namespace Quilvane::engine::notes
