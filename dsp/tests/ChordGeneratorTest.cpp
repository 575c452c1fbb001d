// The chord generator: chords built on played notes, releases of every chord
// note, chord-key edits while keys are held, recording a chord from the
// keyboard, the reset release, full output lists and malformed messages; and
// the module inside the processor (parameter names at their ids, chords
// reaching the voices).

#include "arp/ChordGenerator.h"
#include "framework/EventList.h"

#include "../../basictools/tests/AllocationCounting.h"
#include "VornakHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

using Quilvane::dsp::ProcessContext;
using Quilvane::dsp::RunModule;
using Quilvane::engine::ChordGenerator;
using Quilvane::Processor::EventList;

namespace
{
/** One message of a note list with its sample offset. */
struct Msg
{
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::int32_t offset = 0;

    bool operator==(const Msg& other) const
    {
        return std::tie(status, data1, data2, offset) == std::tie(other.status, other.data1, other.data2, other.offset);
    }
};

std::ostream& operator<<(std::ostream& out, const Msg& m)
{
    return out << "{0x" << std::hex << int(m.status) << std::dec << ", " << int(m.data1) << ", " << int(m.data2) << " @"
               << m.offset << "}";
}

using Msgs = std::vector<Msg>;

/** Drives one chord generator slice by slice as the processor does. */
class ChordRig
{
public:
    ChordRig()
    {
        mIn.Initialise();
        mOut.Initialise();
        chord.Prepare(128, 48000.0f);
        Slice({}); // the reset slice (nothing is held, so nothing is released)
    }

    /** Sets a parameter by position (normalised). */
    void Set(std::uint32_t index, float position) { chord.SetParameter(index, position); }
    void SetKey(std::uint32_t key, bool on) { Set(ChordGenerator::kFirstChordKey + key - 1, on ? 1.0f : 0.0f); }
    /** Turns the chord on with exactly the given intervals. */
    void UseChord(const std::vector<std::uint32_t>& intervals)
    {
        for (std::uint32_t key = 2; key <= ChordGenerator::kChordKeyCount; ++key)
            SetKey(key, false);
        for (const std::uint32_t t : intervals)
            SetKey(t + 1, true);
        Set(ChordGenerator::kChordOn, 1.0f);
        Slice({});
    }

    /** One slice; answers the outgoing list. */
    Msgs Slice(const Msgs& input)
    {
        mIn.count = 0;
        for (const Msg& m : input)
        {
            const std::uint8_t bytes[3] = {m.status, m.data1, m.data2};
            mIn.PushMidi(bytes);
            mIn.entries[mIn.count - 1].sampleOffset = m.offset;
        }
        mOut.count = 0;
        ProcessContext context;
        context.frameCount = 128;
        context.midiIn = &mIn;
        context.midiOut = &mOut;
        EXPECT_TRUE(RunModule(chord, context));
        Msgs out;
        for (std::int32_t i = 0; i < mOut.count; ++i)
        {
            EXPECT_EQ(mOut.entries[i].kind, 1);
            out.push_back({mOut.entries[i].bytes[0], mOut.entries[i].bytes[1], mOut.entries[i].bytes[2],
                           mOut.entries[i].sampleOffset});
        }
        return out;
    }

    std::vector<std::uint32_t> Chord() const { return {chord.GetChord().begin(), chord.GetChord().end()}; }

    ChordGenerator chord;
    EventList mIn{};
    EventList mOut{};
};
} // namespace

TEST(ChordGenerator, HasItsTwentySevenParametersInOrder)
{
    ChordGenerator chord;
    ASSERT_EQ(chord.GetNumParameters(), 27u);
    EXPECT_EQ(chord.name, "ChordGenerator");
    EXPECT_EQ(chord.numInputs, 0u);
    EXPECT_EQ(chord.numOutputs, 0u);
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0, "ChordGenerator_ChordOn"},    {1, "ChordGenerator_RecordMode"},  {2, "ChordGenerator_ChordKey1"},
        {10, "ChordGenerator_ChordKey9"}, {11, "ChordGenerator_ChordKey10"}, {26, "ChordGenerator_ChordKey25"},
    };
    for (const auto& [index, name] : cases)
    {
        std::string text;
        chord.GetParameterName(index, text);
        EXPECT_EQ(text, name);
    }
    // Two-step switches reading 0 and 1.
    chord.SetParameter(5, 0.49f);
    EXPECT_EQ(chord.GetParameterValue(5), 0.0f);
    chord.SetParameter(5, 0.5f);
    EXPECT_EQ(chord.GetParameterValue(5), 1.0f);
    EXPECT_EQ(std::vector<std::uint32_t>(chord.GetChord().begin(), chord.GetChord().end()),
              std::vector<std::uint32_t>{0});
}

TEST(ChordGenerator, PlaysTheChordOnTheNotesChannelAndReleasesEveryChordNote)
{
    ChordRig rig;
    rig.UseChord({0, 4, 7});
    EXPECT_EQ(rig.Chord(), (std::vector<std::uint32_t>{0, 4, 7}));

    // The chord's notes fall on the played note's frame.
    EXPECT_EQ(rig.Slice({{0x91, 60, 100, 17}}), (Msgs{{0x91, 60, 100, 17}, {0x91, 64, 100, 17}, {0x91, 67, 100, 17}}));
    EXPECT_TRUE(rig.chord.GetHeldKeys().test(60));
    EXPECT_EQ(rig.Slice({{0x81, 60, 64, 9}}), (Msgs{{0x81, 60, 64, 9}, {0x81, 64, 64, 9}, {0x81, 67, 64, 9}}));
    EXPECT_FALSE(rig.chord.GetHeldKeys().test(60));
    // A note-on with velocity 0 is a note-off.
    rig.Slice({{0x91, 60, 100}});
    EXPECT_EQ(rig.Slice({{0x91, 60, 0}}), (Msgs{{0x81, 60, 0}, {0x81, 64, 0}, {0x81, 67, 0}}));
}

TEST(ChordGenerator, PassesEverythingThroughWithTheChordOffOrForOtherMessages)
{
    ChordRig rig;
    rig.SetKey(5, true); // no effect while the chord is off
    const Msgs input = {{0x92, 60, 100, 3}, {0xB2, 1, 64, 5}, {0x82, 60, 10, 7}, {0xE0, 0, 64, 11}};
    EXPECT_EQ(rig.Slice(input), input);
    EXPECT_EQ(rig.Chord(), std::vector<std::uint32_t>{0});

    rig.Set(ChordGenerator::kChordOn, 1.0f); // all 25 keys are read now
    rig.Slice({});
    EXPECT_EQ(rig.Chord(), (std::vector<std::uint32_t>{0, 4}));
    // Controller messages keep their bytes and sample offset with the chord on.
    EXPECT_EQ(rig.Slice({{0xB2, 1, 64, 5}}), (Msgs{{0xB2, 1, 64, 5}}));
}

TEST(ChordGenerator, NotesAboveTheKeyboardAreSkipped)
{
    ChordRig rig;
    rig.UseChord({0, 12});
    EXPECT_EQ(rig.Slice({{0x90, 120, 90}}), (Msgs{{0x90, 120, 90}}));
    EXPECT_EQ(rig.Slice({{0x90, 115, 90}}), (Msgs{{0x90, 115, 90}, {0x90, 127, 90}}));
}

TEST(ChordGenerator, ChordKeyOneNeverLeavesTheChord)
{
    ChordRig rig;
    rig.UseChord({0, 7});
    rig.SetKey(1, false);
    rig.Slice({});
    EXPECT_EQ(rig.Chord(), (std::vector<std::uint32_t>{0, 7}));
    EXPECT_EQ(rig.Slice({{0x90, 50, 80}}), (Msgs{{0x90, 50, 80}, {0x90, 57, 80}}));
}

TEST(ChordGenerator, EditingTheChordWhileKeysAreHeld)
{
    ChordRig rig;
    rig.UseChord({0, 4, 7});
    rig.Slice({{0x90, 60, 100}, {0x90, 64, 100}}); // 64 is a chord note of 60 and a key of its own
    // Dropping interval 4 ends 64 + 4 = 68 but spares 60 + 4 = 64, a held key.
    rig.SetKey(5, false);
    EXPECT_EQ(rig.Slice({}), (Msgs{{0x80, 68, 0}}));
    // Adding an interval starts nothing.
    rig.SetKey(13, true);
    EXPECT_EQ(rig.Slice({}), Msgs{});
    EXPECT_EQ(rig.Chord(), (std::vector<std::uint32_t>{0, 7, 12}));
    // Turning the chord off ends the chord notes but not the held keys.
    rig.Set(ChordGenerator::kChordOn, 0.0f);
    EXPECT_EQ(rig.Slice({}), (Msgs{{0x80, 67, 0}, {0x80, 72, 0}, {0x80, 71, 0}, {0x80, 76, 0}}));
    EXPECT_FALSE(rig.chord.IsChordOn());
    // Keys edited while off wait for the chord to come on again.
    rig.SetKey(4, true);
    rig.Slice({});
    EXPECT_EQ(rig.Chord(), (std::vector<std::uint32_t>{0, 7, 12}));
    rig.Set(ChordGenerator::kChordOn, 1.0f);
    rig.Slice({});
    EXPECT_EQ(rig.Chord(), (std::vector<std::uint32_t>{0, 3, 7, 12}));
}

TEST(ChordGenerator, RecordingBuildsTheChordFromThePlayedNotes)
{
    ChordRig rig;
    rig.UseChord({0, 5});
    rig.Slice({{0x90, 40, 100}}); // held while recording starts
    rig.Set(ChordGenerator::kRecordMode, 1.0f);
    // The first recorded note silences the held key and its chord note first,
    // then passes through; later notes pass through unchanged.
    EXPECT_EQ(rig.Slice({{0x90, 60, 100, 2}}),
              (Msgs{{0x80, 40, 0}, {0x80, 45, 0}, {0x80, 60, 0}, {0x80, 65, 0}, {0x90, 60, 100, 2}}));
    EXPECT_TRUE(rig.chord.IsRecording());
    EXPECT_EQ(rig.Slice({{0x90, 64, 90}, {0x90, 67, 80}, {0x90, 90, 70}, {0x80, 64, 0}}),
              (Msgs{{0x90, 64, 90}, {0x90, 67, 80}, {0x90, 90, 70}, {0x80, 64, 0}}));
    // A note-off while recording leaves its key held.
    EXPECT_TRUE(rig.chord.GetHeldKeys().test(64));

    rig.Set(ChordGenerator::kRecordMode, 0.0f);
    rig.Slice({});
    EXPECT_FALSE(rig.chord.IsRecording());
    // 90 lies more than two octaves above 60 and is ignored.
    EXPECT_EQ(rig.Chord(), (std::vector<std::uint32_t>{0, 4, 7}));
    for (std::uint32_t key = 1; key <= 25; ++key)
    {
        const bool on = key == 1 || key == 5 || key == 8;
        EXPECT_EQ(rig.chord.GetParameter(ChordGenerator::kFirstChordKey + key - 1), on ? 1.0f : 0.0f) << key;
    }
    // The taken notes left the held keys; the ignored one stays.
    EXPECT_FALSE(rig.chord.GetHeldKeys().test(60));
    EXPECT_FALSE(rig.chord.GetHeldKeys().test(64));
    EXPECT_TRUE(rig.chord.GetHeldKeys().test(90));
    EXPECT_EQ(rig.Slice({{0x90, 48, 100}}), (Msgs{{0x90, 48, 100}, {0x90, 52, 100}, {0x90, 55, 100}}));
}

TEST(ChordGenerator, RecordingLeavesTheChordWhenTheNotesMakeNoChord)
{
    const std::vector<Msgs> recordings = {
        {{0x90, 60, 100}},                  // one note
        {{0x90, 30, 100}, {0x90, 55, 100}}, // 25 semitones apart
    };
    for (const Msgs& played : recordings)
    {
        ChordRig rig;
        rig.UseChord({0, 3});
        rig.Set(ChordGenerator::kRecordMode, 1.0f);
        rig.Slice(played);
        rig.Set(ChordGenerator::kRecordMode, 0.0f);
        rig.Slice({});
        EXPECT_EQ(rig.Chord(), (std::vector<std::uint32_t>{0, 3}));
        EXPECT_EQ(rig.chord.GetParameter(ChordGenerator::kFirstChordKey + 3), 1.0f);
        // The next recording starts afresh: its first note silences again.
        rig.Set(ChordGenerator::kRecordMode, 1.0f);
        const Msgs out = rig.Slice({{0x90, 70, 100}});
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), (Msg{0x90, 70, 100}));
        EXPECT_GT(out.size(), 1u);
    }
}

TEST(ChordGenerator, AResetSwitchesOffEveryHeldKeyAndItsChordNotes)
{
    ChordRig rig;
    rig.UseChord({0, 7});
    rig.Slice({{0x90, 60, 100}, {0x90, 67, 100}});
    rig.chord.Reset(false);
    EXPECT_EQ(rig.Slice({}), (Msgs{{0x80, 60, 0}, {0x80, 67, 0}, {0x80, 67, 0}, {0x80, 74, 0}}));
    // The keys stay held: their note-offs still release the chord.
    EXPECT_EQ(rig.Slice({{0x80, 60, 0}}), (Msgs{{0x80, 60, 0}, {0x80, 67, 0}}));
}

TEST(ChordGenerator, AFullOutgoingListRefusesFurtherEvents)
{
    ChordRig rig;
    rig.UseChord({0, 1, 2, 3});
    Msgs played;
    for (std::uint8_t n = 0; n < 70; ++n)
        played.push_back({0x90, n, 100});
    const Msgs out = rig.Slice(played); // 280 notes requested
    ASSERT_EQ(out.size(), 256u);
    // The first 64 notes give their whole chords; nothing was overwritten.
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], (Msg{0x90, static_cast<std::uint8_t>(i / 4 + i % 4), 100})) << i;
    EXPECT_EQ(rig.mOut.count, 256);
}

TEST(ChordGenerator, MalformedDataBytesAreIgnored)
{
    ChordRig rig;
    rig.UseChord({0, 4});
    EXPECT_EQ(rig.Slice({{0x90, 200, 100}, {0x90, 60, 200}, {0x80, 130, 0}}), Msgs{});
    EXPECT_TRUE(rig.chord.GetHeldKeys().none());
    rig.Set(ChordGenerator::kRecordMode, 1.0f);
    EXPECT_EQ(rig.Slice({{0x90, 128, 100}}), Msgs{});
    EXPECT_TRUE(rig.chord.GetHeldKeys().none());
}

TEST(ChordGenerator, RepeatedReleasesInOneSliceEndEachNoteOnce)
{
    // Turning the chord off, dropping keys and taking a recording in one
    // control pass queue the same intervals up to three times; the queue
    // keeps its 25 places and every chord note of the held key ends once.
    ChordRig rig;
    rig.UseChord({0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24});
    rig.Slice({{0x90, 40, 100}}); // held, and not part of the recording
    rig.Set(ChordGenerator::kRecordMode, 1.0f);
    rig.Slice({{0x90, 10, 100}, {0x90, 13, 100}});
    for (std::uint32_t key = 2; key <= 25; ++key)
        rig.SetKey(key, key % 2 == 0); // odd intervals in, even ones out
    rig.Set(ChordGenerator::kRecordMode, 0.0f);
    rig.Set(ChordGenerator::kChordOn, 0.0f);
    const Msgs out = rig.Slice({});
    EXPECT_EQ(rig.Chord(), (std::vector<std::uint32_t>{0, 3}));
    // 40 itself is a held key and keeps sounding; 41 to 64 end once each.
    Msgs expected;
    for (std::uint8_t t = 2; t <= 24; t += 2)
        expected.push_back({0x80, static_cast<std::uint8_t>(40 + t), 0});
    for (std::uint8_t t = 1; t <= 23; t += 2)
        expected.push_back({0x80, static_cast<std::uint8_t>(40 + t), 0});
    EXPECT_EQ(out, expected);
}

TEST(ChordGenerator, SlicesAllocateNothingWhateverChanges)
{
    ChordRig rig;
    rig.UseChord({0, 3, 7, 10});
    EventList in{};
    EventList out{};
    in.Initialise();
    out.Initialise();
    for (std::uint8_t n = 40; n < 80; ++n)
    {
        const std::uint8_t on[3] = {0x90, n, 100};
        in.PushMidi(on);
    }
    ProcessContext context;
    context.frameCount = 128;
    context.midiIn = &in;
    context.midiOut = &out;
    const int allocations = CountAllocations([&] {
        for (int round = 0; round < 50; ++round)
        {
            // Every switch flips at once: chord off/on, record on/off, all keys.
            for (std::uint32_t key = 1; key <= 25; ++key)
                rig.SetKey(key, (key + round) % 2 == 0);
            rig.Set(ChordGenerator::kChordOn, round % 2 == 0 ? 0.0f : 1.0f);
            rig.Set(ChordGenerator::kRecordMode, round % 3 == 0 ? 1.0f : 0.0f);
            if (round % 7 == 0)
                rig.chord.Reset(true);
            out.count = 0;
            RunModule(rig.chord, context);
        }
    });
    EXPECT_EQ(allocations, 0);
}

TEST(ChordGenerator, InTheProcessorItKeepsItsIdsAndSendsChordsToTheVoices)
{
    vornaktest::VornakHost host;
    const std::uint32_t first = 19662;
    std::string name;
    host.Engine().GetParameterName(first, name);
    EXPECT_EQ(name, "ChordGenerator_ChordOn");
    name.clear();
    host.Engine().GetParameterName(first + 26, name);
    EXPECT_EQ(name, "ChordGenerator_ChordKey25");
    name.clear();
    host.Engine().GetParameterName(first + 27, name);
    EXPECT_EQ(name.rfind("ArpSeq_", 0), 0u) << name;

    host.Set(first + 2 + 4, 1.0f); // ChordKey5
    host.Set(first + 2 + 7, 1.0f); // ChordKey8
    host.Set(first, 1.0f);
    host.Slice();
    host.Midi(0x91, 60, 100);
    host.Slice();
    for (const std::uint8_t note : {std::uint8_t{60}, std::uint8_t{64}, std::uint8_t{67}})
        EXPECT_GE(host.Engine().CountVoicesForNote(note), 1u) << int(note);
    EXPECT_EQ(host.Engine().CountVoicesForNote(62), 0u);
}
