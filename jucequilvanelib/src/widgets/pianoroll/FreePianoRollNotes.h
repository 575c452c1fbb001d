#pragma once
// What the free piano roll edits and stores: notes at free positions in beats,
// the lists the roll keeps of them, the little-endian block it writes to its
// data parameter, and the rules every change goes through (scale snapping,
// overlaps, sorting and trimming). Every size follows from the note capacity,
// a template argument; the editor uses one capacity, kFreePianoRollNotes.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
/** The one note capacity the editor's rolls are made with. */
inline constexpr std::size_t kFreePianoRollNotes = 1024;

struct FreePianoRollNote
{
    enum Flag : std::uint8_t
    {
        kSelected = 1,
        kMarked = 2,
        kHovered = 4
    };

    /** Start and length in beats. */
    float mStart = 0.0f;
    float mLength = 0.0f;
    /** The sounding pitch (the placed one snapped to the scale). */
    std::uint8_t mPitch = 0;
    std::uint8_t mVelocity = 0;
    /** MIDI channel 1..16 of an imported note; 0 for none. */
    std::uint8_t mChannel = 0;
    std::uint8_t mFlags = 0;
    /** The pitch the user placed, before snapping. */
    std::uint8_t mPlacedPitch = 0;

    bool Is(Flag flag) const { return (mFlags & flag) != 0; }
    void Set(Flag flag, bool on) { mFlags = static_cast<std::uint8_t>(on ? (mFlags | flag) : (mFlags & ~flag)); }
    float End() const { return mStart + mLength; }
};

/** A count and `Capacity` slots; only the first count slots are notes. */
template <std::size_t Capacity>
struct FreePianoRollNoteList
{
    std::uint32_t mCount = 0;
    std::array<FreePianoRollNote, Capacity> mNotes{};

    FreePianoRollNote& operator[](std::size_t i) { return mNotes[i]; }
    const FreePianoRollNote& operator[](std::size_t i) const { return mNotes[i]; }
    bool Full() const { return mCount >= Capacity; }
    /** Appends a note (false when the list is full). */
    bool Append(const FreePianoRollNote& note)
    {
        if (Full())
            return false;
        mNotes[mCount++] = note;
        return true;
    }
    void ClearFlags(std::uint8_t flags)
    {
        for (std::uint32_t i = 0; i < mCount; ++i)
            mNotes[i].mFlags = static_cast<std::uint8_t>(mNotes[i].mFlags & ~flags);
    }
    void SelectAll(bool on)
    {
        for (std::uint32_t i = 0; i < mCount; ++i)
            mNotes[i].Set(FreePianoRollNote::kSelected, on);
    }
    bool AnySelected() const
    {
        for (std::uint32_t i = 0; i < mCount; ++i)
            if (mNotes[i].Is(FreePianoRollNote::kSelected))
                return true;
        return false;
    }
    /** The notes equal in count and in every field of the first count slots. */
    bool SameNotes(const FreePianoRollNoteList& other) const
    {
        return mCount == other.mCount &&
               std::memcmp(mNotes.data(), other.mNotes.data(), mCount * sizeof(FreePianoRollNote)) == 0;
    }
};

/** The stored block's size: the count, then 12 bytes per note slot. */
template <std::size_t Capacity>
inline constexpr std::size_t kFreePianoRollDataSize = 4 + 12 * Capacity;

/** The pitch-class masks of the scales (bit k: pitch class k, root C). */
inline constexpr std::array<std::uint16_t, 18> kFreePianoRollScales = {
    4095, 2741, 1453, 2477, 2733, 2773, 1717, 1709, 1451, 1387, 661, 1193, 1257, 129, 397, 2509, 2483, 1459};

namespace FreePianoRollRules
{
/** The scale's mask; an index outside the table is the chromatic scale. */
inline std::uint16_t ScaleMask(int scale)
{
    return scale >= 0 && scale < static_cast<int>(kFreePianoRollScales.size())
               ? kFreePianoRollScales[static_cast<std::size_t>(scale)]
               : kFreePianoRollScales[0];
}

inline bool InScale(std::uint16_t mask, int pitch)
{
    return ((mask >> (((pitch % 12) + 12) % 12)) & 1) != 0;
}

/** The sounding pitch of a placed one: mode 0 down, 3 up, 2 nearest with
    ties up, any other nearest with ties down. */
inline int SnapToScale(int placed, int scale, int mode)
{
    const std::uint16_t mask = ScaleMask(scale);
    const int n = std::clamp(placed, 0, 127);
    int down = n;
    if (n != 0 && !InScale(mask, n))
    {
        down = 0;
        for (int p = n - 1; p >= 1; --p)
            if (InScale(mask, p))
            {
                down = p;
                break;
            }
    }
    int up = n;
    if (n < 127 && !InScale(mask, n))
    {
        up = 127;
        for (int p = n + 1; p <= 126; ++p)
            if (InScale(mask, p))
            {
                up = p;
                break;
            }
    }
    if (mode == 0)
        return down;
    if (mode == 3)
        return up;
    if (n - down == up - n)
        return mode == 2 ? up : down;
    return n - down < up - n ? down : up;
}

/** Sorts by start and drops the notes that start at or after the track maximum. */
template <std::size_t Capacity>
void Normalise(FreePianoRollNoteList<Capacity>& list, float trackMax)
{
    auto* first = list.mNotes.data();
    std::stable_sort(first, first + list.mCount,
                     [](const FreePianoRollNote& a, const FreePianoRollNote& b) { return a.mStart < b.mStart; });
    while (list.mCount > 0 && list.mNotes[list.mCount - 1].mStart >= trackMax)
        --list.mCount;
}

/** Marks a note for removal by the next normalisation. */
inline void MarkRemoved(FreePianoRollNote& note, float trackMax)
{
    note.mStart = trackMax + 1.0f;
}

/** Resolves the overlaps of note i with the other notes of its pitch: a
    selected one cuts it, an unselected one is cut by it or, when it starts
    less than 0.1 beat before it (or after it), removed. */
template <std::size_t Capacity>
void ResolveOverlaps(FreePianoRollNoteList<Capacity>& list, std::size_t i, float trackMax)
{
    if (i >= Capacity || i >= list.mCount)
        return;
    FreePianoRollNote& n = list.mNotes[i];
    for (std::uint32_t j = 0; j < list.mCount; ++j)
    {
        if (j == i)
            continue;
        FreePianoRollNote& other = list.mNotes[j];
        if (other.mPitch != n.mPitch || !(other.mStart < n.End()) || !(other.End() > n.mStart) ||
            !(other.mLength > 0.0f) || !(n.mLength > 0.0f))
            continue;
        if (other.Is(FreePianoRollNote::kSelected))
        {
            if (other.mStart > n.mStart)
                n.mLength = other.mStart - n.mStart;
            else
            {
                const float end = n.End();
                n.mStart = other.End();
                n.mLength = end - n.mStart;
            }
        }
        else if (other.mStart + 0.1f > n.mStart)
            MarkRemoved(other, trackMax);
        else
            other.mLength = n.mStart - other.mStart;
    }
}

/** The span of the selected notes, from (s, e): (min start, max end), or
    (0, 0) when inverted. */
template <std::size_t Capacity>
void SelectedSpan(const FreePianoRollNoteList<Capacity>& list, float s, float e, float* range)
{
    for (std::uint32_t i = 0; i < list.mCount; ++i)
        if (list.mNotes[i].Is(FreePianoRollNote::kSelected))
        {
            s = std::min(s, list.mNotes[i].mStart);
            e = std::max(e, list.mNotes[i].End());
        }
    range[0] = s <= e ? s : 0.0f;
    range[1] = s <= e ? e : 0.0f;
}

inline void PutLE32(char* at, std::uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        at[b] = static_cast<char>((value >> (8 * b)) & 0xFFu);
}
inline std::uint32_t GetLE32(const char* at)
{
    std::uint32_t value = 0;
    for (int b = 0; b < 4; ++b)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(at[b])) << (8 * b);
    return value;
}

/** Writes the list into a block of kFreePianoRollDataSize bytes (resized when
    needed); the slots after the count are zeros. */
template <std::size_t Capacity>
void Encode(const FreePianoRollNoteList<Capacity>& list, std::string& block)
{
    block.assign(kFreePianoRollDataSize<Capacity>, '\0');
    const std::uint32_t count = std::min<std::uint32_t>(list.mCount, Capacity);
    PutLE32(block.data(), count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const FreePianoRollNote& note = list.mNotes[i];
        char* at = block.data() + 4 + 12 * i;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &note.mStart, 4);
        PutLE32(at, bits);
        std::memcpy(&bits, &note.mLength, 4);
        PutLE32(at + 4, bits);
        at[8] = static_cast<char>(note.mPitch);
        at[9] = static_cast<char>(note.mVelocity);
        at[10] = static_cast<char>(note.mChannel);
        at[11] = static_cast<char>(note.mFlags);
    }
}

/** Reads a block of exactly kFreePianoRollDataSize bytes (false, the list
    untouched, for another size); a count above the capacity reads the
    capacity. The placed pitches are the stored ones. */
template <std::size_t Capacity>
bool Decode(const std::string& block, FreePianoRollNoteList<Capacity>& list)
{
    if (block.size() != kFreePianoRollDataSize<Capacity>)
        return false;
    list.mCount = std::min<std::uint32_t>(GetLE32(block.data()), Capacity);
    for (std::uint32_t i = 0; i < list.mCount; ++i)
    {
        FreePianoRollNote& note = list.mNotes[i];
        const char* at = block.data() + 4 + 12 * i;
        std::uint32_t bits = GetLE32(at);
        std::memcpy(&note.mStart, &bits, 4);
        bits = GetLE32(at + 4);
        std::memcpy(&note.mLength, &bits, 4);
        note.mPitch = static_cast<std::uint8_t>(at[8]);
        note.mVelocity = static_cast<std::uint8_t>(at[9]);
        note.mChannel = static_cast<std::uint8_t>(at[10]);
        note.mFlags = static_cast<std::uint8_t>(at[11]);
        note.mPlacedPitch = note.mPitch;
    }
    return true;
}
} // namespace FreePianoRollRules

template <std::size_t Capacity>
class FreePianoRoll;

/** What follows a roll: its current notes and its range. Listeners are
    neither owned nor removed by the roll; both live as long as the editor. */
template <std::size_t Capacity>
class FreePianoRollListener
{
public:
    /** The roll's current list (placed pitches included). */
    virtual void NotesChanged(const FreePianoRollNoteList<Capacity>& notes) = 0;
    /** The two floats (start, end) of the roll's range; valid during the call. */
    virtual void RangeChanged(const float* range) = 0;

    FreePianoRoll<Capacity>* GetRoll() const { return mRoll; }
    void SetRoll(FreePianoRoll<Capacity>* roll) { mRoll = roll; }

protected:
    FreePianoRollListener() = default;
    ~FreePianoRollListener() = default;

private:
    FreePianoRoll<Capacity>* mRoll = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
