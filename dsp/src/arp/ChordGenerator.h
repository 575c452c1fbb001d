#pragma once
// The first module of the note path: it turns every played note into a chord
// built on it, or records a chord from the keyboard.

#include "framework/UnitModule.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace Quilvane::Processor
{
struct EventList;
struct EventEntry;
} // namespace Quilvane::Processor

namespace Quilvane::engine
{
/** Chord generator: a leaf module without audio channels. With "ChordOn" on,
    each note-on and note-off becomes one message per chord interval; with
    "RecordMode" on, notes pass through and are remembered, and when record
    mode ends they become the chord. Runs on the audio thread only; it holds
    fixed-size state and never allocates after construction. */
class ChordGenerator : public dsp::UnitModule
{
public:
    static constexpr std::uint32_t kChordOn = 0;
    static constexpr std::uint32_t kRecordMode = 1;
    /** "ChordKey1" (interval 0) is at this position, "ChordKey25" 24 further. */
    static constexpr std::uint32_t kFirstChordKey = 2;
    static constexpr std::uint32_t kChordKeyCount = 25;
    static constexpr std::uint32_t kParameterCount = kFirstChordKey + kChordKeyCount;
    /** The largest interval, in semitones (two octaves). */
    static constexpr std::uint8_t kMaxInterval = 24;

    explicit ChordGenerator(std::string moduleName = "ChordGenerator");

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    /** Applies "ChordOn", the chord keys and "RecordMode"; after a prepare or
        reset it first switches off every note it may have started. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** Reads the incoming note list and appends to the outgoing one. */
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** A fixed list of intervals (0 to 24). */
    struct IntervalList
    {
        std::array<std::uint8_t, kChordKeyCount> items{};
        std::uint32_t size = 0;

        const std::uint8_t* begin() const { return items.data(); }
        const std::uint8_t* end() const { return items.data() + size; }
        bool Contains(std::uint8_t interval) const;
    };

    /** The chord's intervals, ascending, always holding 0. */
    const IntervalList& GetChord() const { return mChord; }
    /** Whether the chord function is on (as of the last control pass). */
    bool IsChordOn() const { return mChordOn; }
    /** Whether the audio pass records (as of the last control pass). */
    bool IsRecording() const { return mRecording; }
    /** Keys that went down and have not come up again. */
    const std::bitset<128>& GetHeldKeys() const { return mHeldKeys; }

private:
    using NoteSet = std::bitset<128>;

    /** Note-offs (status 0x80, velocity 0) for the notes `key + interval` of
        every held key; unless `all`, notes that are held keys themselves are
        spared. */
    void ReleaseNotes(Processor::EventList* output, const IntervalList& intervals, bool all) const;
    /** Queues every chord interval for release; the chord stays. */
    void QueueChordForRelease();
    /** Queues one interval for release; an interval already queued is not
        queued twice (its note-offs would only repeat). */
    void QueueForRelease(std::uint8_t interval);
    /** Releases the queued intervals and empties the queue. */
    void FlushReleaseQueue(Processor::EventList* output, bool all);
    /** Inserts an interval at its sorted place unless the chord holds it. */
    void InsertInterval(std::uint8_t interval);
    /** Removes an interval (never 0) and queues its notes for release. */
    void RemoveInterval(std::uint8_t interval);
    /** Reads one chord key into the chord. */
    void ApplyChordKey(std::uint32_t key);
    /** Turns the recorded notes into the chord, when they make one. */
    void TakeRecording();
    /** Writes a chord key's position into its parameter record without
        marking it changed. */
    void WriteChordKeyPosition(std::uint32_t key, float position);
    /** Records one incoming event (record mode). */
    void RecordEvent(Processor::EventList* output, const Processor::EventEntry& entry);
    /** Plays one incoming event (chord function on or off). */
    void PlayEvent(Processor::EventList* output, const Processor::EventEntry& entry);

    bool mChordOn = false;
    bool mRecording = false;
    std::uint8_t mMaxChordSize = kChordKeyCount;
    IntervalList mChord;
    IntervalList mReleaseQueue;
    NoteSet mHeldKeys;
    NoteSet mRecordedNotes;
};
} // namespace Quilvane::engine
