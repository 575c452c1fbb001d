#pragma once
// The arpeggiator's fixed note list (keys down, held, expanded, sounding).

#include <array>
#include <cstdint>

namespace Quilvane::engine
{
/** One entry: note, velocity, channel and two fields whose meaning depends
    on the list (arrival order, remaining gate). */
struct ArpNote
{
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
    std::int32_t fieldA = 0;
    float fieldB = 0.0f;
};

/** A list of at most 128 notes in fixed storage. A full list refuses a new
    entry rather than overwriting one it holds, so a note that is sounding or
    held is never lost from it. Audio thread only; never allocates. */
class ArpNoteList
{
public:
    static constexpr std::uint32_t kCapacity = 128;

    /** Appends an entry; false (and nothing changes) when the list is full. */
    bool Append(const ArpNote& entry)
    {
        if (mCount >= kCapacity)
            return false;
        mEntries[mCount++] = entry;
        return true;
    }

    /** Removes entry i, moving the later ones down; nothing beyond the count. */
    void Remove(std::uint32_t i)
    {
        if (i >= mCount)
            return;
        for (std::uint32_t j = i + 1; j < mCount; ++j)
            mEntries[j - 1] = mEntries[j];
        mEntries[--mCount] = ArpNote{};
    }

    void Clear()
    {
        for (std::uint32_t j = 0; j < mCount; ++j)
            mEntries[j] = ArpNote{};
        mCount = 0;
    }

    /** The first entry with this note and channel, or -1. */
    std::int32_t Find(std::uint8_t note, std::uint8_t channel) const
    {
        for (std::uint32_t j = 0; j < mCount; ++j)
        {
            if (mEntries[j].note == note && mEntries[j].channel == channel)
                return static_cast<std::int32_t>(j);
        }
        return -1;
    }

    /** The most recently appended entry (the list must not be empty). */
    const ArpNote& Last() const { return mEntries[mCount - 1]; }

    std::uint32_t Size() const { return mCount; }
    bool Empty() const { return mCount == 0; }
    bool Full() const { return mCount >= kCapacity; }
    ArpNote& operator[](std::uint32_t i) { return mEntries[i]; }
    const ArpNote& operator[](std::uint32_t i) const { return mEntries[i]; }

private:
    std::array<ArpNote, kCapacity> mEntries{};
    std::uint32_t mCount = 0;
};
} // namespace Quilvane::engine
