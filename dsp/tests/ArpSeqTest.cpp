// The arpeggiator: positions and names of its 340 parameters, their kinds
// and start states, the built-in tables, the fixed note list, the seeding of
// its random generator; its clock and lanes, its note path and its step
// patterns.

#include "arp/ArpLane.h"
#include "arp/ArpNoteList.h"
#include "arp/ArpPlayOrder.h"
#include "arp/ArpSeq.h"
#include "arp/ArpSeqTables.h"
#include "framework/EventList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Quilvane::engine::ArpLane;
using Quilvane::engine::ArpNote;
using Quilvane::engine::ArpNoteList;
using Quilvane::engine::ArpPlayOrder;
using Quilvane::engine::ArpSeq;
using Quilvane::engine::PlaybackMode;
namespace arptables = Quilvane::engine::arptables;

namespace
{
std::string NameAt(ArpSeq& arp, std::uint32_t position)
{
    std::string name;
    arp.GetParameterName(position, name);
    return name;
}
} // namespace

TEST(ArpSeq, NamesEveryPositionAsTheProcessorExpects)
{
    ArpSeq arp;
    ASSERT_EQ(arp.GetNumParameters(), 340u);
    EXPECT_EQ(arp.GetChildParameterCount(), 14u);
    EXPECT_EQ(arp.GetNumOwnParameters(), 326u);
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0, "ArpSeq_Mode"},
        {3, "ArpSeq_RateSynced"},
        {10, "ArpSeq_GateIn"},
        {13, "ArpSeq_Swing"},
        {14, "ArpSeq_ArpSeqMode"},
        {15, "ArpSeq_ArpMode"},
        {18, "ArpSeq_AllowDuplicatedNotes"},
        {21, "ArpSeq_Hold"},
        {25, "ArpSeq_UserScaleWeight1"},
        {36, "ArpSeq_UserScaleWeight12"},
        {37, "ArpSeq_VelocityAmount"},
        {41, "ArpSeq_SeqLength1"},
        {46, "ArpSeq_SeqLength6"},
        {51, "ArpSeq_Random1_Amount"},
        {56, "ArpSeq_Random6_Amount"},
        {57, "ArpSeq_ClockDivider1"},
        {63, "ArpSeq_CurrentStep1"},
        {69, "ArpSeq_Generate1"},
        {75, "ArpSeq_Pitch1"},
        {90, "ArpSeq_Pitch16"},
        {91, "ArpSeq_PitchDev1"},
        {107, "ArpSeq_Octave1"},
        {139, "ArpSeq_Velocity1"},
        {171, "ArpSeq_TrigProba1"},
        {203, "ArpSeq_GateLength1"},
        {219, "ArpSeq_GateLengthDev1"},
        {235, "ArpSeq_Slide1"},
        {266, "ArpSeq_SlideDev16"},
        {267, "ArpSeq_OctaveRepeat"},
        {268, "ArpSeq_ColumnLocked1"},
        {284, "ArpSeq_Chord1"},
        {300, "ArpSeq_OnOff1"},
        {316, "ArpSeq_CurrentStepIsOn"},
        {317, "ArpSeq_StepOnOffRandom"},
        {318, "ArpSeq_ScaleLock"},
        {319, "ArpSeq_Spread"},
        {320, "ArpSeq_PitchGen1"},
        {335, "ArpSeq_PitchGen16"},
        {336, "ArpSeq_ClearPitch"},
        {337, "ArpSeq_ClearRandomize"},
        {338, "ArpSeq_SequenceLoading"},
        {339, "ArpSeq_RepeatCycles"},
    };
    for (const auto& [position, name] : cases)
        EXPECT_EQ(NameAt(arp, position), name) << position;
    EXPECT_EQ(NameAt(arp, 340), "");
    // The lane rule: base of lane n, step s at 61 + 32 (n - 1) + (s - 1); deviation 16 further.
    const std::vector<std::string> lanes = {"Pitch", "Octave", "Velocity", "TrigProba", "GateLength", "Slide"};
    for (std::uint32_t lane = 1; lane <= 6; ++lane)
    {
        for (const std::uint32_t step : {1u, 7u, 16u})
        {
            const std::uint32_t own = ArpSeq::LaneStepIndex(lane, step);
            EXPECT_EQ(NameAt(arp, ArpSeq::Position(own)), "ArpSeq_" + lanes[lane - 1] + std::to_string(step));
            EXPECT_EQ(NameAt(arp, ArpSeq::Position(own + 16)),
                      "ArpSeq_" + lanes[lane - 1] + "Dev" + std::to_string(step));
        }
    }
}

TEST(ArpSeq, StartsWithTheStatesOfItsParameterTable)
{
    ArpSeq arp;
    struct Case
    {
        std::uint32_t own;
        float value;
    };
    std::vector<Case> cases = {
        {ArpSeq::kArpSeqMode, 0.0f},     {ArpSeq::kPlaybackMode, 0.0f}, {ArpSeq::kAllowDuplicatedNotes, 1.0f},
        {ArpSeq::kVelocityAmount, 1.0f}, {ArpSeq::kOctaveRepeat, 1.0f}, {ArpSeq::kRandomizeMode, 0.0f},
        {ArpSeq::kSpread, 0.0f},         {ArpSeq::kRepeatCycles, 0.0f},
    };
    for (std::uint32_t i = 0; i < 12; ++i)
        cases.push_back({ArpSeq::kUserScaleWeight1 + i, 1.0f});
    for (std::uint32_t lane = 0; lane < 6; ++lane)
    {
        cases.push_back({ArpSeq::kSeqLength1 + lane, 16.0f});
        cases.push_back({ArpSeq::kClockDivider1 + lane, 1.0f});
        cases.push_back({ArpSeq::kCurrentStep1 + lane, 0.0f});
    }
    for (std::uint32_t s = 0; s < 16; ++s)
    {
        cases.push_back({ArpSeq::kOnOff1 + s, 1.0f});
        cases.push_back({ArpSeq::kTrigProba1 + s, 1.0f});
        cases.push_back({ArpSeq::kGateLength1 + s, 0.05f});
        cases.push_back({ArpSeq::kVelocity1 + s, 1.0f});
        cases.push_back({ArpSeq::kOctave1 + s, 0.0f});
        cases.push_back({ArpSeq::kPitch1 + s, 0.0f});
        cases.push_back({ArpSeq::kChord1 + s, 0.0f});
        cases.push_back({ArpSeq::kPitchDev1 + s, -1.0f}); // position 0 of -1..1
    }
    for (const Case& c : cases)
        EXPECT_NEAR(arp.OwnValue(c.own), c.value, 1e-6f) << arp.GetOwnParam(c.own).name;
    EXPECT_EQ(arp.GetParameter(ArpSeq::Position(ArpSeq::kOctave1)), 0.5f);
    EXPECT_EQ(arp.GetParameter(ArpSeq::Position(ArpSeq::kSeqLength1)), 1.0f);
    // The clock: free-running mode, hard song-position follow, stepped rates.
    auto& clock = arp.Child<0>();
    EXPECT_EQ(clock.GetParameterValue(Quilvane::dsp::IGenerator::kMode), 1.0f);
    EXPECT_EQ(clock.GetParameterValue(Quilvane::dsp::IGenerator::kSppHardFollow), 1.0f);
    EXPECT_EQ(clock.GetSyncedRateTable(), arptables::ClockRates());
    EXPECT_EQ(clock.params[Quilvane::dsp::IGenerator::kRateSynced].Kind(), Quilvane::dsp::ModuleParam::kStepped);
}

TEST(ArpSeq, SteppedAndMappedParametersReadTheirRanges)
{
    ArpSeq arp;
    struct Case
    {
        std::uint32_t own;
        float position;
        float value;
    };
    const std::vector<Case> cases = {
        {ArpSeq::kGateLength1, 0.5f, 1.0f},       {ArpSeq::kGateLength1 + 3, 1.0f, 4.0f},
        {ArpSeq::kGateLength1 + 15, 0.0f, 0.05f}, {ArpSeq::kSeqLength1, 0.0f, 1.0f},
        {ArpSeq::kSeqLength1 + 2, 0.5f, 9.0f},    {ArpSeq::kVelocity1, 1.0f, 127.0f},
        {ArpSeq::kPitch1, 1.0f, 11.0f},           {ArpSeq::kPitchScale, 1.0f, 26.0f},
        {ArpSeq::kUserScale, 1.0f, 4095.0f},      {ArpSeq::kSpread, 1.0f, 0.6f},
        {ArpSeq::kOctave1, 1.0f, 1.0f},           {ArpSeq::kOctave1 + 1, 0.0f, -1.0f},
        {ArpSeq::kRepeatCycles, 1.0f, 6.0f},      {ArpSeq::kRandomizeRate, 1.0f, 8.0f},
        {ArpSeq::kArpMode, 1.0f, 6.0f},           {ArpSeq::kOctaveRepeat, 1.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        arp.SetParameter(ArpSeq::Position(c.own), c.position);
        EXPECT_NEAR(arp.OwnValue(c.own), c.value, 1e-5f) << arp.GetOwnParam(c.own).name << " at " << c.position;
    }
    // Out of range positions are ignored.
    arp.SetParameter(340, 1.0f);
    EXPECT_EQ(arp.GetParameter(340), 0.0f);
    EXPECT_EQ(arp.GetParameter(339), 1.0f); // the last one, set above
}

TEST(ArpSeq, TablesGiveThePeriodsAndScales)
{
    // Realign in ticks: bars x 16.
    const std::vector<std::uint32_t> realign = {0, 8, 16, 32, 64, 128};
    for (std::uint32_t i = 0; i < realign.size(); ++i)
        EXPECT_EQ(arptables::RealignPeriod(i), realign[i]) << i;
    const std::vector<std::uint32_t> randomize = {0, 1, 2, 4, 8, 16, 32, 64, 128};
    for (std::uint32_t i = 0; i < randomize.size(); ++i)
        EXPECT_EQ(arptables::RandomizePeriod(i), randomize[i]) << i;
    EXPECT_EQ(arptables::RealignPeriod(99), 0u);
    const std::vector<std::uint32_t> cycles = {4294967295u, 1, 2, 3, 4, 6, 8};
    for (std::uint32_t i = 0; i < cycles.size(); ++i)
        EXPECT_EQ(arptables::CycleLimit(i), cycles[i]) << i;
    EXPECT_EQ(arptables::ClockRates(), (std::vector<float>{0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f}));

    const std::array<std::int32_t, 12> current = {6, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3};
    struct ScaleCase
    {
        std::uint32_t index;
        std::uint16_t userMask;
        std::uint16_t mask;
        std::int32_t weight7;
        bool rebuild;
    };
    const std::vector<ScaleCase> scales = {
        {0, 0, 0xFFF, 6, false},  {1, 0, 0xAB5, 4, false},     {5, 0, 0x5AD, 5, true},
        {14, 0, 0x081, 6, false}, {19, 0, 0x249, 1, true},     {25, 0, 0x4E9, 4, true},
        {26, 0, 0x000, 2, true},  {26, 0x891, 0x891, 2, true}, {27, 0, 0xFFF, 6, false},
    };
    for (const ScaleCase& c : scales)
    {
        const arptables::ScaleEntry entry = arptables::ScaleFor(c.index, c.userMask, current);
        EXPECT_EQ(entry.mask, c.mask) << c.index;
        EXPECT_EQ(entry.weights[7], c.weight7) << c.index;
        EXPECT_EQ(entry.rebuildDistribution, c.rebuild) << c.index;
        EXPECT_EQ(entry.weights[0], 6) << c.index;
    }
    // Every scale holds its root.
    for (std::uint32_t i = 1; i <= 25; ++i)
        EXPECT_TRUE(arptables::ScaleFor(i, 0, current).mask & 1u) << i;
}

TEST(ArpSeq, AFullNoteListRefusesInsteadOfOverwriting)
{
    ArpNoteList list;
    for (std::uint32_t i = 0; i < ArpNoteList::kCapacity; ++i)
        ASSERT_TRUE(list.Append({static_cast<std::uint8_t>(i), 100, 0, static_cast<std::int32_t>(i), 0.0f}));
    EXPECT_TRUE(list.Full());
    EXPECT_FALSE(list.Append({7, 1, 9, 999, 0.0f}));
    EXPECT_EQ(list.Size(), 128u);
    EXPECT_EQ(list[0].note, 0);
    EXPECT_EQ(list[0].fieldA, 0);
    EXPECT_EQ(list.Last().note, 127);

    // Removing shifts the later entries down and frees one place at the end.
    list.Remove(0);
    EXPECT_EQ(list.Size(), 127u);
    EXPECT_EQ(list[0].note, 1);
    EXPECT_EQ(list[126].note, 127);
    EXPECT_TRUE(list.Append({7, 1, 9, 999, 0.0f}));
    EXPECT_EQ(list.Last().fieldA, 999);
    EXPECT_EQ(list.Find(7, 9), 127);
    EXPECT_EQ(list.Find(7, 0), 6);
    EXPECT_EQ(list.Find(7, 3), -1);
    list.Remove(500); // beyond the count: nothing
    EXPECT_EQ(list.Size(), 128u);
    list.Clear();
    EXPECT_TRUE(list.Empty());
}

TEST(ArpSeq, InstancesCreatedTogetherDrawDifferentSequences)
{
    std::vector<std::unique_ptr<ArpSeq>> arps;
    for (int i = 0; i < 8; ++i)
        arps.push_back(std::make_unique<ArpSeq>());
    for (std::size_t i = 0; i < arps.size(); ++i)
    {
        EXPECT_NE(arps[i]->GetSeed(), 0u);
        for (std::size_t j = i + 1; j < arps.size(); ++j)
        {
            EXPECT_NE(arps[i]->GetSeed(), arps[j]->GetSeed()) << i << " " << j;
            std::vector<std::uint32_t> a, b;
            for (int k = 0; k < 4; ++k)
            {
                a.push_back(arps[i]->Random().Next());
                b.push_back(arps[j]->Random().Next());
            }
            EXPECT_NE(a, b);
        }
    }
}

TEST(ArpSeq, TheControlPassTakesTheClockSettings)
{
    ArpSeq arp;
    arp.Prepare(128, 48000.0f);
    Quilvane::dsp::ProcessContext context;
    context.frameCount = 128;
    struct Case
    {
        float realign, randomize, repeat, poly, mode;
        std::uint32_t realignTicks, randomizeTicks, cycles;
        bool polyOn;
        std::int32_t modeWord;
    };
    // Positions pick the stepped values: 6 realign, 9 rate, 7 repeat steps.
    const std::vector<Case> cases = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 4294967295u, false, 0},
        {1.5f / 6, 1.5f / 9, 1.5f / 7, 1.0f, 0.5f, 8, 1, 1, true, 1},
        {5.5f / 6, 8.5f / 9, 6.5f / 7, 0.0f, 1.0f, 128, 128, 8, false, 2},
        {2.5f / 6, 5.5f / 9, 5.5f / 7, 0.0f, 0.0f, 16, 16, 6, false, 0},
    };
    for (const Case& c : cases)
    {
        arp.SetParameter(ArpSeq::Position(ArpSeq::kRealign), c.realign);
        arp.SetParameter(ArpSeq::Position(ArpSeq::kRandomizeRate), c.randomize);
        arp.SetParameter(ArpSeq::Position(ArpSeq::kRepeatCycles), c.repeat);
        arp.SetParameter(ArpSeq::Position(ArpSeq::kPolyRhythm), c.poly);
        arp.SetParameter(ArpSeq::Position(ArpSeq::kArpSeqMode), c.mode);
        ASSERT_TRUE(arp.ControlPass(context));
        arp.ClearChanged(false);
        EXPECT_EQ(arp.GetRealignPeriod(), c.realignTicks);
        EXPECT_EQ(arp.GetRandomizePeriod(), c.randomizeTicks);
        EXPECT_EQ(arp.GetCycleLimit(), c.cycles);
        EXPECT_EQ(arp.IsPolyRhythm(), c.polyOn);
        EXPECT_EQ(arp.GetMode(), c.modeWord);
    }
}

TEST(ArpSeq, OffModePassesNoteMessagesThroughAndDropsTheRest)
{
    ArpSeq arp;
    arp.Prepare(128, 48000.0f);
    Quilvane::Processor::EventList in{}, out{};
    in.Initialise();
    out.Initialise();
    const std::uint8_t on[3] = {0x93, 60, 90}, cc[3] = {0xB0, 7, 100}, bad[3] = {0x90, 130, 1}, off[3] = {0x83, 60, 0};
    for (const std::uint8_t* m : {on, cc, bad, off})
        in.PushMidi(m);
    Quilvane::dsp::ProcessContext context;
    context.frameCount = 128;
    context.midiIn = &in;
    context.midiOut = &out;
    ASSERT_TRUE(Quilvane::dsp::RunModule(arp, context));
    ASSERT_EQ(out.count, 2);
    EXPECT_EQ(out.entries[0].bytes[1], 60);
    EXPECT_EQ(out.entries[0].bytes[0], 0x93);
    EXPECT_EQ(out.entries[1].bytes[0], 0x83);
}

namespace
{
/** The steps a lane shows on `ticks` single ticks after a restart (the
    restart puts it where its first tick lands on the start step). */
std::vector<std::uint32_t> Walk(PlaybackMode mode, std::uint32_t length, std::uint32_t ticks)
{
    ArpLane lane;
    lane.step = mode == PlaybackMode::kBackward ? length : length - 1;
    lane.forward = true;
    lane.suppressTurn = true;
    std::vector<std::uint32_t> steps;
    for (std::uint32_t t = 0; t < ticks; ++t)
        steps.push_back(lane.Advance(1, length, mode, false, 0));
    return steps;
}

ArpNoteList Notes(const std::vector<std::uint8_t>& notes)
{
    ArpNoteList list;
    for (std::size_t i = 0; i < notes.size(); ++i)
        list.Append({notes[i], static_cast<std::uint8_t>(100 + i), 1, static_cast<std::int32_t>(i), 0.0f});
    return list;
}

std::vector<std::uint8_t> Played(const ArpNoteList& expanded, const ArpPlayOrder& order)
{
    std::vector<std::uint8_t> notes;
    for (std::uint32_t i = 0; i < order.Size(); ++i)
        notes.push_back(expanded[order[i]].note);
    return notes;
}
} // namespace

TEST(ArpSeqLanes, EachPlaybackModeWalksItsSteps)
{
    using Steps = std::vector<std::uint32_t>;
    EXPECT_EQ(Walk(PlaybackMode::kForward, 4, 6), (Steps{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(Walk(PlaybackMode::kBackward, 4, 6), (Steps{3, 2, 1, 0, 3, 2}));
    EXPECT_EQ(Walk(PlaybackMode::kPingPong, 4, 10), (Steps{0, 1, 2, 3, 3, 2, 1, 0, 0, 1}));
    EXPECT_EQ(Walk(PlaybackMode::kPingPong, 1, 4), (Steps{0, 0, 0, 0}));
    EXPECT_EQ(Walk(PlaybackMode::kForward, 1, 3), (Steps{0, 0, 0}));
}

TEST(ArpSeqLanes, RealignLengthChangesAndLargeAdvances)
{
    struct Case
    {
        PlaybackMode mode;
        std::uint32_t step;
        std::uint32_t advance;
        std::uint32_t length;
        bool realign;
        std::uint32_t random;
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        {PlaybackMode::kForward, 12, 1, 8, false, 0, 5}, // length cut below the step
        {PlaybackMode::kForward, 5, 1, 8, true, 0, 0},   // realign: start step
        {PlaybackMode::kBackward, 5, 1, 8, true, 0, 7},
        {PlaybackMode::kBackward, 2, 19, 8, false, 0, 7}, // more ticks than steps: 2 - 19 mod 8
        {PlaybackMode::kForward, 2, 19, 8, false, 0, 5},
        {PlaybackMode::kRandom, 2, 1, 8, false, 13, 5}, // the shared draw, reduced to this length
        {PlaybackMode::kRandom, 2, 0, 8, false, 6, 2},  // no advance: no new draw
        {PlaybackMode::kRandom, 2, 0, 8, true, 6, 6},   // realign draws
        {PlaybackMode::kPingPong, 5, 1, 8, true, 0, 0},
        // From one before step 0, in wrapping 32-bit arithmetic.
        {PlaybackMode::kBackward, ArpLane::kBeforeFirst, 1, 4, false, 0, 2},
        {PlaybackMode::kBackward, ArpLane::kBeforeFirst, 1, 1, false, 0, 0},
        {PlaybackMode::kBackward, ArpLane::kBeforeFirst, 2, 4, false, 0, 1},
        {PlaybackMode::kForward, ArpLane::kBeforeFirst, 1, 4, false, 0, 0},
        {PlaybackMode::kForward, ArpLane::kBeforeFirst, 3, 3, false, 0, 2},
    };
    for (const Case& c : cases)
    {
        ArpLane lane;
        lane.step = c.step;
        EXPECT_EQ(lane.Advance(c.advance, c.length, c.mode, c.realign, c.random), c.expected)
            << static_cast<int>(c.mode) << " from " << c.step;
    }
    // A ping-pong lane realigned while moving back moves forward again.
    ArpLane lane;
    lane.step = 3;
    lane.forward = false;
    lane.Advance(1, 4, PlaybackMode::kPingPong, true, 0);
    EXPECT_TRUE(lane.forward);
    EXPECT_EQ(lane.Advance(1, 4, PlaybackMode::kPingPong, false, 0), 1u);
    // No tick, no turn: a lane standing on 0 while moving back waits there.
    lane.step = 0;
    lane.forward = false;
    EXPECT_EQ(lane.Advance(0, 4, PlaybackMode::kPingPong, false, 0), 0u);
    EXPECT_FALSE(lane.forward);
}

TEST(ArpSeqPlayOrder, EveryArpModeOrdersTheExpandedNotes)
{
    using N = std::vector<std::uint8_t>;
    const ArpNoteList held = Notes({64, 60, 67}); // E, C, G in arrival order
    ArpNoteList expanded;
    Quilvane::engine::RebuildExpanded(held, 1, expanded);
    ArpPlayOrder order;
    const std::vector<std::pair<int, N>> cases = {
        {0, {64, 60, 67}}, {1, {67, 60, 64}},     {2, {60, 64, 67}},
        {3, {67, 64, 60}}, {4, {60, 64, 67, 64}}, {5, {60, 64, 67, 67, 64, 60}},
    };
    for (const auto& [mode, notes] : cases)
    {
        EXPECT_EQ(order.Build(expanded, mode), ArpPlayOrder::LengthFor(3, mode)) << mode;
        EXPECT_EQ(Played(expanded, order), notes) << mode;
    }
    // One note: mode 4 plays it once, mode 5 twice.
    const ArpNoteList single = Notes({50});
    EXPECT_EQ(order.Build(single, 4), 1u);
    EXPECT_EQ(order.Build(single, 5), 2u);
}

TEST(ArpSeqPlayOrder, OctaveRepeatsExpandTheHeldNotes)
{
    const ArpNoteList held = Notes({60});
    ArpNoteList expanded;
    Quilvane::engine::RebuildExpanded(held, 3, expanded);
    ASSERT_EQ(expanded.Size(), 3u);
    EXPECT_EQ(expanded[0].note, 60);
    EXPECT_EQ(expanded[1].note, 72);
    EXPECT_EQ(expanded[2].note, 84);
    EXPECT_EQ(expanded[2].velocity, 100);
    EXPECT_EQ(expanded[2].channel, 1);
    EXPECT_EQ(ArpPlayOrder::LengthFor(expanded.Size(), 4), 4u);

    // Beyond the capacity the expansion keeps the first 128 entries.
    std::vector<std::uint8_t> many;
    for (std::uint8_t n = 0; n < 50; ++n)
        many.push_back(n);
    Quilvane::engine::RebuildExpanded(Notes(many), 3, expanded);
    ASSERT_EQ(expanded.Size(), 128u);
    EXPECT_EQ(expanded[0].note, 0);
    EXPECT_EQ(expanded[127].note, 27 + 24);
    ArpPlayOrder order;
    EXPECT_EQ(order.Build(expanded, 5), 256u);
}

// ---------------------------------------------------------------------------
// The running arpeggiator: clock, lanes, notes and patterns.

#include "../../basictools/tests/AllocationCounting.h"

#include <algorithm>
#include <initializer_list>
#include <map>

namespace
{
using Quilvane::Processor::EventList;

/** One event the arpeggiator wrote, at its absolute sample. */
struct Written
{
    std::int64_t at;
    std::uint8_t status;
    std::uint8_t note;
    std::uint8_t velocity;
    bool IsOn() const { return (status & 0xF0) == 0x90 && velocity > 0; }
};

/** A note-answering processor stand-in: a fixed voice count per note. */
class CountingHelper : public ArpSeq::INoteHelper
{
public:
    std::uint8_t CountVoicesForNote(std::uint8_t note) const override
    {
        ++asked[note];
        return voices;
    }
    std::uint8_t voices = 2;
    mutable std::map<std::uint8_t, int> asked;
};

/** An arpeggiator clocked in sixteenths at 120 bpm, run block by block. */
struct ArpRig
{
    explicit ArpRig(std::uint32_t blockSize = 64, ArpSeq::INoteHelper* helper = nullptr, float rate = 48000.0f)
        : arp(helper), block(blockSize), sampleRate(rate)
    {
        in.Initialise();
        out.Initialise();
        arp.Prepare(block, rate);
        arp.SetParameter(Quilvane::dsp::IGenerator::kMidiSync, 1.0f);
        arp.SetParameterValue(Quilvane::dsp::IGenerator::kRateSynced, 3.0f); // 1/16
    }

    void Set(std::uint32_t own, float value) { arp.SetParameterValue(ArpSeq::Position(own), value); }
    void SetPosition(std::uint32_t own, float position) { arp.SetParameter(ArpSeq::Position(own), position); }
    void Key(std::uint8_t status, std::uint8_t note, std::uint8_t velocity)
    {
        const std::uint8_t message[3] = {status, note, velocity};
        in.PushMidi(message);
    }
    void On(std::uint8_t note, std::uint8_t velocity = 100, std::uint8_t channel = 0)
    {
        Key(static_cast<std::uint8_t>(0x90 | channel), note, velocity);
    }
    void Off(std::uint8_t note, std::uint8_t channel = 0) { Key(static_cast<std::uint8_t>(0x80 | channel), note, 0); }

    /** Runs one block; answers the events it wrote. */
    std::vector<Written> Block()
    {
        EXPECT_TRUE(Run());
        std::vector<Written> events;
        for (std::int32_t i = 0; i < out.count; ++i)
        {
            const auto& e = out.entries[i];
            EXPECT_EQ(e.kind, 1);
            EXPECT_GE(e.sampleOffset, 0);
            EXPECT_LT(e.sampleOffset, static_cast<std::int32_t>(block));
            events.push_back({now + e.sampleOffset, e.bytes[0], e.bytes[1], e.bytes[2]});
        }
        in.Initialise();
        now += block;
        all.insert(all.end(), events.begin(), events.end());
        return events;
    }

    /** Runs blocks until `ticks` sixteenths (6000 samples at 48 kHz) have passed. */
    void RunTicks(double ticks)
    {
        const auto end = now + static_cast<std::int64_t>(ticks * 6000.0);
        while (now < end)
            Block();
    }

    /** The notes of the note-ons written so far. */
    std::vector<int> OnNotes() const
    {
        std::vector<int> notes;
        for (const Written& p : all)
            if (p.IsOn())
                notes.push_back(p.note);
        return notes;
    }
    std::vector<std::int64_t> OnTimes() const
    {
        std::vector<std::int64_t> times;
        for (const Written& p : all)
            if (p.IsOn())
                times.push_back(p.at);
        return times;
    }
    void Forget() { all.clear(); }
    /** One block without collecting its events (allocates nothing). */
    void BareBlock()
    {
        Run();
        in.count = 0;
        now += block;
    }
    /** Runs the arpeggiator on the pending input into an empty output. */
    bool Run()
    {
        Quilvane::dsp::ProcessContext context;
        context.frameCount = block;
        context.tempo = tempo;
        context.playing = playing ? 1 : 0;
        context.songPosition = static_cast<float>(songBeats);
        if (playing)
            songBeats += block * static_cast<double>(tempo) / 60.0 / sampleRate;
        context.midiIn = &in;
        context.midiOut = &out;
        context.inputs = inputs;
        context.inputCount = inputs != nullptr ? 2 : 0;
        out.count = 0;
        return Quilvane::dsp::RunModule(arp, context);
    }

    ArpSeq arp;
    std::uint32_t block;
    float sampleRate;
    float tempo = 120.0f;
    /** The host's transport: playing, and the song position of the next
        block in beats (moved on by each block while playing). */
    bool playing = false;
    double songBeats = 0.0;
    /** The two modulation inputs (0: the scale transpose), or none. */
    float** inputs = nullptr;
    std::int64_t now = 0;
    EventList in{};
    EventList out{};
    std::vector<Written> all;
};

/** Sequencer on C4 with a four-step pitch pattern 0 3 7 10. */
void SequenceOnC(ArpRig& rig, std::uint32_t length = 4)
{
    rig.Set(ArpSeq::kArpSeqMode, 2.0f);
    const float pitches[4] = {0.0f, 3.0f, 7.0f, 10.0f};
    for (std::uint32_t s = 0; s < 4; ++s)
        rig.Set(ArpSeq::kPitch1 + s, pitches[s]);
    rig.Set(ArpSeq::kSeqLength1, static_cast<float>(length));
    rig.On(60);
}

/** Arpeggiator on in `arpMode` with the notes pressed in this order. */
void ArpeggiateChord(ArpRig& rig, float arpMode, std::initializer_list<std::uint8_t> notes)
{
    rig.Set(ArpSeq::kArpSeqMode, 1.0f);
    rig.Set(ArpSeq::kArpMode, arpMode);
    for (const std::uint8_t note : notes)
        rig.On(note);
}
} // namespace

TEST(ArpSeqClock, UpModePlaysCEGOnEverySixteenthAt120Bpm)
{
    for (const std::uint32_t block : {32u, 64u, 100u, 512u})
    {
        ArpRig rig(block);
        ArpeggiateChord(rig, 2.0f, {64, 60, 67}); // up
        rig.RunTicks(8.5);
        EXPECT_EQ(rig.OnNotes(), (std::vector<int>{60, 64, 67, 60, 64, 67, 60, 64, 67})) << block;
        const std::vector<std::int64_t> times = rig.OnTimes();
        for (std::size_t k = 0; k < times.size(); ++k)
            EXPECT_NEAR(static_cast<double>(times[k]), 6000.0 * static_cast<double>(k), 1.0) << block << " tick " << k;
        // Each note ends (gate 0.05 of a tick, decided at a block's end)
        // before the next one starts.
        std::int64_t lastOn = -1;
        int open = 0;
        for (const Written& p : rig.all)
        {
            if (p.IsOn())
            {
                EXPECT_EQ(open, 0) << block;
                lastOn = p.at;
                ++open;
            }
            else
            {
                EXPECT_LE(p.at - lastOn, 300 + static_cast<std::int64_t>(block)) << block;
                --open;
            }
        }
        EXPECT_EQ(open, 0);
        EXPECT_TRUE(rig.arp.GetSounding().Empty());
    }
}

TEST(ArpSeqClock, EveryArpModeWalksTheHeldChord)
{
    struct Case
    {
        float mode;
        std::vector<int> notes;
    };
    // Held in the order E, C, G.
    const std::vector<Case> cases = {
        {0.0f, {64, 60, 67, 64, 60, 67}}, {1.0f, {67, 60, 64, 67, 60, 64}}, {2.0f, {60, 64, 67, 60, 64, 67}},
        {3.0f, {67, 64, 60, 67, 64, 60}}, {4.0f, {60, 64, 67, 64, 60, 64}}, {5.0f, {60, 64, 67, 67, 64, 60}},
    };
    for (const Case& c : cases)
    {
        ArpRig rig;
        ArpeggiateChord(rig, c.mode, {64, 60, 67});
        rig.RunTicks(5.5);
        EXPECT_EQ(rig.OnNotes(), c.notes) << c.mode;
    }
    // Random: only held notes, every one of them in time.
    ArpRig rig;
    ArpeggiateChord(rig, 6.0f, {64, 60, 67});
    // Enough draws that the middle note's lead over either end (expected
    // 200 of 800, spread about 23) cannot vanish by chance.
    rig.RunTicks(799.5);
    std::map<int, int> counts;
    for (const int n : rig.OnNotes())
        ++counts[n];
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_GT(counts[60], counts[64]); // the ends (64, 67) are half as likely
    EXPECT_GT(counts[60], counts[67]);
}

TEST(ArpSeqClock, PlaybackModesDriveTheSequencerLanes)
{
    struct Case
    {
        float playback;
        std::vector<int> notes;
    };
    const std::vector<Case> cases = {
        {0.0f, {60, 63, 67, 70, 60, 63, 67, 70, 60, 63}},
        {1.0f, {70, 67, 63, 60, 70, 67, 63, 60, 70, 67}},
        {2.0f, {60, 63, 67, 70, 70, 67, 63, 60, 60, 63}},
    };
    for (const Case& c : cases)
    {
        ArpRig rig;
        rig.Set(ArpSeq::kPlaybackMode, c.playback);
        SequenceOnC(rig);
        rig.RunTicks(9.5);
        EXPECT_EQ(rig.OnNotes(), c.notes) << c.playback;
    }
    // Random steps: only pattern notes, and more than one of them.
    ArpRig rig;
    rig.Set(ArpSeq::kPlaybackMode, 3.0f);
    SequenceOnC(rig);
    rig.RunTicks(40.5);
    std::map<int, int> counts;
    for (const int n : rig.OnNotes())
        ++counts[n];
    EXPECT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[60] + counts[63] + counts[67] + counts[70], 41);
}

TEST(ArpSeqClock, BackwardArpeggioStartsOnItsSecondToLastEntry)
{
    // Lane 1 restarts one before step 0 (the held count before the first
    // key, minus one, in wrapping arithmetic); its first backward move from
    // there lands on L - 2 of the play order's length L.
    struct Case
    {
        float arpMode;
        std::vector<std::uint8_t> keys;
        std::vector<int> notes;
    };
    const std::vector<Case> cases = {
        {2.0f, {60, 64, 67}, {64, 60, 67, 64, 60, 67}},     // up, L 3: steps 1 0 2
        {0.0f, {64, 60, 67}, {60, 64, 67, 60, 64, 67}},     // as played, L 3
        {2.0f, {60, 64}, {60, 64, 60, 64}},                 // L 2: starts on step 0
        {2.0f, {60}, {60, 60, 60}},                         // L 1
        {4.0f, {60, 64, 67}, {67, 64, 60, 64, 67, 64}},     // up-down, L 4: 2 1 0 3 2 1
        {5.0f, {60, 64, 67}, {64, 67, 67, 64, 60, 60, 64}}, // up and down, L 6: 4 3 2 1 0 5 4
    };
    for (const Case& c : cases)
    {
        ArpRig rig;
        rig.Set(ArpSeq::kPlaybackMode, 1.0f);
        ArpeggiateChord(rig, c.arpMode, {});
        for (const std::uint8_t note : c.keys)
            rig.On(note);
        rig.RunTicks(static_cast<double>(c.notes.size()) - 0.5);
        EXPECT_EQ(rig.OnNotes(), c.notes) << c.arpMode << " with " << c.keys.size() << " keys";
    }
    // Switched on over a held chord, lane 1 restarts on the held count
    // minus one (2): the first backward move from there is step 1.
    ArpRig rig;
    rig.Set(ArpSeq::kPlaybackMode, 1.0f);
    rig.Set(ArpSeq::kArpMode, 2.0f);
    for (const std::uint8_t note : {std::uint8_t{60}, std::uint8_t{64}, std::uint8_t{67}})
        rig.On(note);
    rig.Block();
    rig.Forget();
    rig.Set(ArpSeq::kArpSeqMode, 1.0f);
    rig.RunTicks(3.5);
    EXPECT_EQ(rig.OnNotes(), (std::vector<int>{64, 60, 67, 64}));
}

TEST(ArpSeqClock, ClockDividersSlowTheirLaneAndFollowTheRunningCount)
{
    ArpRig rig;
    rig.Set(ArpSeq::kClockDivider1 + 1, 3.0f); // octave lane every third tick
    rig.Set(ArpSeq::kOctave1 + 1, 0.5f);       // step 2: one octave up
    rig.Set(ArpSeq::kArpSeqMode, 2.0f);
    rig.Set(ArpSeq::kSeqLength1, 3.0f);
    rig.On(60);
    rig.RunTicks(8.5);
    // Pitch lane 0 0 0 (all zero), octave lane 0 0 0 1 1 1 2 2 2 (steps).
    EXPECT_EQ(rig.OnNotes(), (std::vector<int>{60, 60, 60, 72, 72, 72, 60, 60, 60}));
    // A new divider puts the lane at the running tick count (8) divided by
    // it; the length reduces that at the lane's next move.
    rig.Set(ArpSeq::kClockDivider1 + 1, 2.0f);
    rig.Block();
    EXPECT_EQ(rig.arp.GetLane(2).step, 4u);
    EXPECT_EQ(rig.arp.GetLane(2).dividerCount, 0u);
}

TEST(ArpSeqClock, RealignBringsPolyRhythmLanesBackTogether)
{
    ArpRig rig(48); // blocks that divide a tick
    rig.Set(ArpSeq::kPolyRhythm, 1.0f);
    rig.Set(ArpSeq::kRealign, 1.0f); // 8 ticks
    rig.Set(ArpSeq::kSeqLength1, 3.0f);
    rig.Set(ArpSeq::kSeqLength1 + 1, 5.0f);
    rig.Set(ArpSeq::kArpSeqMode, 2.0f);
    rig.On(60);
    std::vector<std::uint32_t> lane1, lane2;
    std::vector<float> feedback, startGate;
    for (int tick = 0; tick < 17; ++tick)
    {
        // One block per tick: 6000 samples in blocks of 64 end mid-tick.
        const std::int64_t end = rig.now + 6000;
        bool first = true;
        while (rig.now < end)
        {
            rig.Block();
            if (first)
            {
                lane1.push_back(rig.arp.GetLane(1).step);
                lane2.push_back(rig.arp.GetLane(2).step);
                feedback.push_back(rig.arp.OwnValue(ArpSeq::kRealignFeedback));
                startGate.push_back(rig.arp.OwnValue(ArpSeq::kGateStartOut));
                first = false;
            }
        }
    }
    EXPECT_EQ(lane1, (std::vector<std::uint32_t>{0, 1, 2, 0, 1, 2, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 0}));
    EXPECT_EQ(lane2, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 0, 1, 2, 0, 1, 2, 3, 4, 0, 1, 2, 0}));
    for (int tick = 0; tick < 17; ++tick)
    {
        EXPECT_FLOAT_EQ(feedback[tick], static_cast<float>(tick % 8) / 8.0f) << tick;
        EXPECT_EQ(startGate[tick], tick % 8 == 0 ? 1.0f : 0.0f) << tick;
    }
    EXPECT_EQ(rig.arp.OwnValue(ArpSeq::kCurrentStep1 + 1), 0.0f);
}

TEST(ArpSeqClock, RepeatCyclesStopsTheSequenceUntilTheNextChord)
{
    for (const bool poly : {false, true})
    {
        ArpRig rig;
        rig.Set(ArpSeq::kRepeatCycles, 1.0f);
        rig.Set(ArpSeq::kSeqLength1, poly ? 16.0f : 8.0f);
        rig.Set(ArpSeq::kSeqLength1 + 2, poly ? 8.0f : 16.0f); // the cycle lane with poly-rhythm
        rig.Set(ArpSeq::kPolyRhythm, poly ? 1.0f : 0.0f);
        rig.Set(ArpSeq::kArpSeqMode, 2.0f);
        rig.On(60);
        rig.RunTicks(12.5);
        EXPECT_EQ(rig.OnNotes().size(), 8u) << poly;
        EXPECT_TRUE(rig.arp.IsSequenceDone());
        rig.Off(60);
        rig.RunTicks(1);
        EXPECT_EQ(rig.arp.GetTickCount(), -1); // idle again
        rig.Forget();
        rig.On(62);
        rig.RunTicks(2.5);
        EXPECT_EQ(rig.OnNotes(), (std::vector<int>{62, 62, 62})) << poly;
    }
}

TEST(ArpSeqClock, ACountInPlaysSixteenthsAsATransportStartedAtBeatZero)
{
    // A host's count-in: the transport plays from beat -4 with a chord held.
    // The arpeggiator plays it a sixteenth apart from the first block, as it
    // does with the transport playing from beat 0.
    for (const std::uint32_t block : {64u, 100u})
    {
        ArpRig countIn(block);
        ArpRig fromZero(block);
        for (ArpRig* rig : {&countIn, &fromZero})
        {
            rig->playing = true;
            rig->songBeats = rig == &countIn ? -4.0 : 0.0;
            ArpeggiateChord(*rig, 2.0f, {64, 60, 67}); // up
            rig->RunTicks(32.5);
        }
        const std::vector<std::int64_t> times = countIn.OnTimes();
        ASSERT_EQ(fromZero.OnTimes().size(), 33u) << block;
        ASSERT_EQ(times.size(), 33u) << block;
        for (std::size_t k = 0; k < times.size(); ++k)
            EXPECT_NEAR(static_cast<double>(times[k]), 6000.0 * static_cast<double>(k), 1.0) << block << " tick " << k;
        EXPECT_EQ(countIn.OnNotes(), fromZero.OnNotes()) << block;
    }
}

TEST(ArpSeqClock, IdleLanesShowTheirStartStepAndAStoppedClockHoldsThem)
{
    ArpRig rig;
    rig.Set(ArpSeq::kPlaybackMode, 1.0f);
    rig.Set(ArpSeq::kSeqLength1, 5.0f);
    rig.Block();
    for (std::uint32_t lane = 0; lane < 6; ++lane)
        EXPECT_EQ(rig.arp.OwnValue(ArpSeq::kCurrentStep1 + lane), 4.0f) << lane;
    EXPECT_EQ(rig.arp.GetTickCount(), -1);
    // At a tempo too slow to tick, lanes stay where the first tick put them.
    SequenceOnC(rig);
    rig.Block();
    rig.tempo = 0.001f;
    const std::uint32_t step = rig.arp.GetLane(1).step;
    rig.RunTicks(3);
    EXPECT_EQ(rig.arp.GetLane(1).step, step);
    EXPECT_EQ(rig.OnNotes().size(), 1u);
}

TEST(ArpSeqNotes, HoldKeepsTheChordUntilANewOneReplacesIt)
{
    ArpRig rig;
    rig.Set(ArpSeq::kHold, 1.0f);
    ArpeggiateChord(rig, 2.0f, {60, 64});
    rig.Block();
    rig.Off(60);
    rig.Off(64);
    rig.RunTicks(3.5);
    EXPECT_EQ(rig.OnNotes(), (std::vector<int>{60, 64, 60, 64}));
    EXPECT_EQ(rig.arp.GetHeld().Size(), 2u);
    // A new key replaces the latched chord.
    rig.Forget();
    rig.On(70);
    rig.On(72);
    rig.RunTicks(2.5);
    EXPECT_EQ(rig.arp.GetHeld().Size(), 2u);
    for (const int n : rig.OnNotes())
        EXPECT_TRUE(n == 70 || n == 72) << n;
    // Hold off: released keys leave, held ones stay.
    rig.Off(70);
    rig.Set(ArpSeq::kHold, 0.0f);
    rig.Block();
    ASSERT_EQ(rig.arp.GetHeld().Size(), 1u);
    EXPECT_EQ(rig.arp.GetHeld()[0].note, 72);
}

TEST(ArpSeqNotes, DuplicatedKeysFollowTheirSwitch)
{
    for (const bool allow : {false, true})
    {
        ArpRig rig;
        rig.Set(ArpSeq::kAllowDuplicatedNotes, allow ? 1.0f : 0.0f);
        rig.Set(ArpSeq::kArpSeqMode, 1.0f);
        rig.On(60, 50, 2);
        rig.On(60, 90, 2);
        rig.Block();
        ASSERT_EQ(rig.arp.GetHeld().Size(), allow ? 2u : 1u);
        EXPECT_EQ(rig.arp.GetHeld().Last().velocity, 90);
        EXPECT_EQ(rig.arp.GetKeysDown().Size(), 2u);
        // Each release takes its own entry.
        rig.Off(60, 2);
        rig.Block();
        EXPECT_EQ(rig.arp.GetHeld().Size(), 1u) << allow;
        rig.Off(60, 2);
        rig.Block();
        EXPECT_TRUE(rig.arp.GetKeysDown().Empty());
        EXPECT_TRUE(rig.arp.GetHeld().Empty());
    }
}

TEST(ArpSeqNotes, OctaveRepeatsWidenTheArpeggio)
{
    ArpRig rig;
    rig.Set(ArpSeq::kOctaveRepeat, 3.0f);
    ArpeggiateChord(rig, 4.0f, {60});
    rig.RunTicks(7.5);
    ASSERT_EQ(rig.arp.GetExpanded().Size(), 3u);
    EXPECT_EQ(rig.OnNotes(), (std::vector<int>{60, 72, 84, 72, 60, 72, 84, 72}));
}

TEST(ArpSeqNotes, SwitchingOffSoundsTheHeldChordAndOnEndsIt)
{
    ArpRig rig;
    rig.Set(ArpSeq::kArpSeqMode, 1.0f);
    rig.On(60);
    rig.On(64);
    rig.RunTicks(1.5);
    rig.Forget();
    rig.Set(ArpSeq::kArpSeqMode, 0.0f);
    const std::vector<Written> events = rig.Block();
    std::vector<int> ons;
    for (const Written& p : events)
        if (p.IsOn())
            ons.push_back(p.note);
    EXPECT_EQ(ons, (std::vector<int>{60, 64}));
    EXPECT_TRUE(rig.arp.GetSounding().Empty());
    // Switched on again, the passing notes end.
    rig.Set(ArpSeq::kArpSeqMode, 1.0f);
    const std::vector<Written> again = rig.Block();
    std::vector<int> offs;
    for (const Written& p : again)
        if (!p.IsOn())
            offs.push_back(p.note);
    EXPECT_EQ(std::count(offs.begin(), offs.end(), 60), 1);
    EXPECT_EQ(std::count(offs.begin(), offs.end(), 64), 1);
}

TEST(ArpSeqNotes, OffModeHoldReleasesThroughTheNoteHelper)
{
    CountingHelper helper;
    ArpRig rig(64, &helper);
    rig.Set(ArpSeq::kHold, 1.0f);
    rig.On(60);
    rig.On(62);
    rig.On(62, 80, 1);
    rig.Block();
    rig.Off(60);
    rig.Off(62);
    const std::vector<Written> swallowed = rig.Block();
    EXPECT_TRUE(swallowed.empty());
    rig.On(62); // down again on channel 0
    rig.Block();
    rig.Forget();
    rig.Set(ArpSeq::kHold, 0.0f);
    rig.Block();
    int offs60 = 0, offs62 = 0;
    for (const Written& p : rig.all)
    {
        offs60 += !p.IsOn() && p.note == 60;
        offs62 += !p.IsOn() && p.note == 62;
    }
    EXPECT_EQ(offs60, 2); // two voices play it
    EXPECT_EQ(offs62, 1); // one of two: its key is down again
    EXPECT_EQ(helper.asked[60], 1);
    EXPECT_EQ(helper.asked[62], 1);
    EXPECT_EQ(rig.arp.GetHeld().Size(), 2u); // 62 on channel 1 and the new 62
}

TEST(ArpSeqNotes, StepValuesShapeVelocityOctaveAndChords)
{
    struct Case
    {
        float velocityAmount;
        float stepVelocity;
        std::uint8_t expected;
    };
    for (const Case& c : {Case{1.0f, 20.0f, 100}, Case{0.0f, 20.0f, 20}, Case{0.5f, 20.0f, 60}})
    {
        ArpRig rig;
        rig.SetPosition(ArpSeq::kVelocityAmount, c.velocityAmount);
        rig.Set(ArpSeq::kVelocity1, c.stepVelocity);
        SequenceOnC(rig);
        rig.RunTicks(0.5);
        ASSERT_FALSE(rig.all.empty());
        EXPECT_EQ(rig.all[0].velocity, c.expected) << c.velocityAmount;
    }
    // A step above the keyboard plays nothing but still counts as fired.
    ArpRig high;
    high.Set(ArpSeq::kOctave1, 1.0f);
    high.Set(ArpSeq::kArpSeqMode, 2.0f);
    high.On(120);
    high.RunTicks(0.5);
    EXPECT_TRUE(high.OnNotes().empty());
    EXPECT_EQ(high.arp.OwnValue(ArpSeq::kCurrentStepIsOn), 1.0f);
    // A chord step plays every held note.
    ArpRig chord;
    chord.Set(ArpSeq::kChord1, 1.0f);
    ArpeggiateChord(chord, 2.0f, {60, 64, 67});
    chord.RunTicks(0.5);
    EXPECT_EQ(chord.OnNotes(), (std::vector<int>{60, 64, 67}));
}

TEST(ArpSeqNotes, LegatoRenewsARepeatedNoteAndOtherModesRetrigger)
{
    for (const float playMode : {0.0f, 1.0f, 2.0f})
    {
        ArpRig rig;
        rig.Set(ArpSeq::kPlayMode, playMode);
        for (std::uint32_t s = 0; s < 16; ++s)
            rig.SetPosition(ArpSeq::kGateLength1 + s, 1.0f); // 4 ticks
        rig.Set(ArpSeq::kArpSeqMode, 2.0f);
        rig.On(60);
        rig.RunTicks(4.5);
        int ons = 0, offs = 0;
        for (const Written& p : rig.all)
            (p.IsOn() ? ons : offs) += 1;
        if (playMode == 1.0f)
        {
            EXPECT_EQ(ons, 1);
            EXPECT_EQ(offs, 0);
        }
        else
        {
            EXPECT_EQ(ons, 5) << playMode;
            EXPECT_EQ(offs, 4) << playMode;
        }
    }
}

TEST(ArpSeqNotes, ADataByteOf128OrMoreIsIgnored)
{
    ArpRig rig;
    rig.Set(ArpSeq::kArpSeqMode, 1.0f);
    rig.Key(0x90, 200, 100);
    rig.Key(0x90, 60, 130);
    rig.RunTicks(1.5);
    EXPECT_TRUE(rig.arp.GetHeld().Empty());
    EXPECT_TRUE(rig.all.empty());
}

TEST(ArpSeqNotes, RunningAllocatesNothing)
{
    ArpRig rig;
    rig.Set(ArpSeq::kArpSeqMode, 1.0f);
    rig.Set(ArpSeq::kArpMode, 5.0f);
    rig.Set(ArpSeq::kOctaveRepeat, 4.0f);
    rig.Set(ArpSeq::kRandomizeRate, 1.0f);
    for (std::uint8_t n = 40; n < 80; ++n)
        rig.On(n);
    rig.Block();
    const int allocations = allocationcounting::CountAllocations([&] {
        for (int round = 0; round < 2000; ++round)
        {
            if (round % 50 == 0)
                rig.Set(ArpSeq::kRandomize, round % 100 == 0 ? 1.0f : 0.0f);
            if (round % 300 == 0)
                rig.Set(ArpSeq::kArpSeqMode, static_cast<float>(round / 300 % 3));
            rig.BareBlock();
        }
    });
    EXPECT_EQ(allocations, 0);
}

TEST(ArpSeqPatterns, ScaleLockSnapsThePitchLaneToTheScale)
{
    ArpRig rig;
    rig.Set(ArpSeq::kPitchScale, 14.0f); // root and fifth
    rig.Set(ArpSeq::kScaleLock, 1.0f);
    rig.Block();
    EXPECT_EQ(rig.arp.GetScaleMask(), 0x081);
    // Under scale lock the pitch lane is edited through "PitchGen".
    rig.Set(ArpSeq::kPitchGen1, 4.0f);
    rig.Set(ArpSeq::kPitchGen1 + 1, 2.0f);
    rig.Set(ArpSeq::kSeqLength1, 2.0f);
    rig.Set(ArpSeq::kArpSeqMode, 2.0f);
    rig.On(60);
    rig.RunTicks(1.5);
    EXPECT_EQ(rig.OnNotes(), (std::vector<int>{67, 60}));
    // The user scale 0 keeps the root alone.
    rig.Set(ArpSeq::kPitchScale, 26.0f);
    rig.Set(ArpSeq::kUserScale, 0.0f);
    rig.Block();
    EXPECT_EQ(rig.arp.GetQuantizer().degreeCount, 1u);
    EXPECT_EQ(rig.arp.Quantise(7.0f), 0.0f);
}

TEST(ArpSeqPatterns, GeneratedPitchesFollowSpreadAndWeights)
{
    // Spread 0: only the base class has weight; pitches stay.
    ArpRig still;
    still.Set(ArpSeq::kPitch1 + 2, 5.0f);
    still.Block();
    for (int round = 0; round < 20; ++round)
    {
        still.SetPosition(ArpSeq::kGenerate1, round % 2 == 0 ? 1.0f : 0.0f);
        still.Block();
        EXPECT_EQ(still.arp.GetGeneratedPitch(2), 5.0f);
        EXPECT_EQ(still.arp.GetGeneratedPitch(0), 0.0f);
    }
    // Chromatic with spread 0.6: other classes weigh 3, the base class 6,
    // so the base class comes about 6 / 39 of the time.
    ArpRig spread;
    spread.Set(ArpSeq::kSpread, 0.6f);
    spread.Block();
    std::map<int, int> counts;
    for (int round = 0; round < 200; ++round)
    {
        spread.SetPosition(ArpSeq::kGenerate1, round % 2 == 0 ? 1.0f : 0.0f);
        spread.Block();
        for (std::uint32_t s = 0; s < 16; ++s)
            ++counts[static_cast<int>(spread.arp.GetGeneratedPitch(s))];
        EXPECT_TRUE(spread.arp.IsLaneChanged(1));
        spread.arp.ClearLaneChanged(1);
    }
    ASSERT_EQ(counts.size(), 12u);
    EXPECT_NEAR(counts[0] / 3200.0, 6.0 / 39.0, 0.03);
    EXPECT_NEAR(counts[5] / 3200.0, 3.0 / 39.0, 0.02);
    // The generated pitch is written back for the plug-in.
    EXPECT_EQ(spread.arp.OwnValue(ArpSeq::kPitchGen1 + 3), spread.arp.GetGeneratedPitch(3));
}

TEST(ArpSeqPatterns, StepOnOffRandomChoosesBetweenStoredStateAndCoin)
{
    ArpRig rig;
    rig.Set(ArpSeq::kOnOff1 + 1, 0.0f);
    rig.Block();
    rig.SetPosition(ArpSeq::kGenerate1 + 3, 1.0f); // trigger lane: coins
    rig.Block();
    for (const float amount : {0.0f, 1.0f, 0.0f})
    {
        rig.Set(ArpSeq::kStepOnOffRandom, amount);
        rig.Block();
        for (std::uint32_t s = 0; s < 16; ++s)
        {
            const bool shown = rig.arp.GetParameter(ArpSeq::Position(ArpSeq::kOnOff1 + s)) >= 0.5f;
            EXPECT_EQ(shown, amount == 0.0f ? rig.arp.GetStoredOn(s) : rig.arp.GetCoin(s)) << s;
        }
    }
    EXPECT_FALSE(rig.arp.GetStoredOn(1));
    EXPECT_TRUE(rig.arp.GetStoredOn(0));
}

TEST(ArpSeqPatterns, DeviationsStayInRangeAndApplyFoldsThemIn)
{
    for (const float mode : {0.0f, 1.0f})
    {
        ArpRig rig;
        rig.Set(ArpSeq::kRandomizeMode, mode);
        rig.SetPosition(ArpSeq::kVelocity1, 0.0f);     // bottom
        rig.SetPosition(ArpSeq::kVelocity1 + 1, 1.0f); // top
        rig.Block();
        for (int round = 0; round < 20; ++round)
        {
            rig.SetPosition(ArpSeq::kGenerate1 + 2, round % 2 == 0 ? 1.0f : 0.0f);
            rig.Block();
            for (std::uint32_t s = 0; s < 16; ++s)
            {
                const float base = rig.arp.GetParameter(ArpSeq::Position(ArpSeq::kVelocity1 + s));
                const float deviation = rig.arp.OwnValue(ArpSeq::kVelocity1 + 16 + s);
                EXPECT_GE(deviation, -1.0f);
                EXPECT_LE(deviation, 1.0f);
                if (mode == 1.0f)
                {
                    EXPECT_GE(base + deviation, -1e-5f) << s;
                    EXPECT_LE(base + deviation, 1.0f + 1e-5f) << s;
                }
            }
        }
    }
    // Apply: the velocity takes its effective value on the 1..127 grid and
    // its deviation returns to 0.
    ArpRig rig;
    rig.Set(ArpSeq::kVelocity1, 64.0f);
    rig.Set(ArpSeq::kVelocity1 + 16, 0.25f);
    rig.SetPosition(ArpSeq::kRandomAmount1 + 2, 1.0f);
    rig.Block();
    const float effective = rig.arp.GetEffective(ArpSeq::kVelocityLane, 0);
    EXPECT_GT(effective, 64.0f);
    EXPECT_EQ(effective, std::floor(effective));
    rig.Set(ArpSeq::kApply, 1.0f);
    rig.Block();
    EXPECT_EQ(rig.arp.OwnValue(ArpSeq::kVelocity1), effective);
    EXPECT_EQ(rig.arp.OwnValue(ArpSeq::kVelocity1 + 16), 0.0f);
    EXPECT_EQ(rig.arp.GetEffective(ArpSeq::kVelocityLane, 0), effective);
}

TEST(ArpSeqPatterns, AutomaticRandomisationFollowsItsPeriodFromTheFirstTick)
{
    ArpRig rig(48);                        // blocks that divide a tick
    rig.Set(ArpSeq::kRandomizeRate, 5.0f); // 16 ticks
    rig.Set(ArpSeq::kArpSeqMode, 2.0f);
    rig.Block();
    for (std::uint32_t lane = 1; lane <= 6; ++lane)
        rig.arp.ClearLaneChanged(lane);
    rig.On(60);
    std::vector<int> regenerated;
    for (int tick = 0; tick < 33; ++tick)
    {
        rig.RunTicks(1);
        if (rig.arp.IsLaneChanged(ArpSeq::kSlideLane))
            regenerated.push_back(tick);
        for (std::uint32_t lane = 1; lane <= 6; ++lane)
            rig.arp.ClearLaneChanged(lane);
    }
    EXPECT_EQ(regenerated, (std::vector<int>{0, 16, 32}));
}

TEST(ArpSeqPatterns, ClearTriggersResetThePattern)
{
    ArpRig rig;
    rig.Set(ArpSeq::kSpread, 0.6f);
    rig.Set(ArpSeq::kPitch1, 4.0f);
    rig.Set(ArpSeq::kOctave1 + 16, 0.5f);
    rig.Block();
    rig.SetPosition(ArpSeq::kGenerate1, 1.0f);
    rig.Block();
    rig.Set(ArpSeq::kClearRandomize, 1.0f);
    rig.Block();
    EXPECT_EQ(rig.arp.GetGeneratedPitch(0), 4.0f);
    EXPECT_EQ(rig.arp.OwnValue(ArpSeq::kOctave1 + 16), 0.0f);
    rig.Set(ArpSeq::kClearPitch, 1.0f);
    rig.Block();
    for (std::uint32_t s = 0; s < 16; ++s)
    {
        EXPECT_EQ(rig.arp.OwnValue(ArpSeq::kPitch1 + s), 0.0f);
        EXPECT_EQ(rig.arp.GetGeneratedPitch(s), 0.0f);
    }
}

TEST(ArpSeqPatterns, PitchesOnceScaleLockedStaySoForTheModulesLife)
{
    ArpRig rig;
    rig.Set(ArpSeq::kPitch1, 4.0f);
    rig.Block();
    rig.Set(ArpSeq::kPitchScale, 14.0f); // root and fifth, scale lock off
    rig.Block();
    rig.Set(ArpSeq::kPitch1, 5.0f);
    rig.Block();
    EXPECT_EQ(rig.arp.GetBasePitch(0), 5.0f); // edits are taken
    EXPECT_EQ(rig.arp.GetEffective(ArpSeq::kPitchLane, 0), 5.0f);

    struct Step
    {
        float scaleLock;
        std::uint32_t parameter; // set to `value` after the lock (0: none)
        float value;
        float pitch;     // "Pitch" afterwards
        float base;      // the base pitch afterwards
        float effective; // the pitch the step plays
    };
    const float snapped = rig.arp.Quantise(5.0f);
    ASSERT_NE(snapped, 5.0f);
    const std::vector<Step> steps = {
        {1.0f, 0, 0.0f, snapped, 5.0f, snapped},                // "Pitch" and "PitchGen" rewritten snapped
        {0.0f, 0, 0.0f, 5.0f, 5.0f, snapped},                   // "Pitch" back to the base; "PitchGen" stays snapped
        {0.0f, ArpSeq::kPitch1, 9.0f, 9.0f, 5.0f, snapped},     // a "Pitch" edit no longer moves the step
        {0.0f, ArpSeq::kPitchGen1, 9.0f, 9.0f, 5.0f, 9.0f},     // "PitchGen" does
        {0.5f, 0, 0.0f, snapped, 5.0f, rig.arp.Quantise(9.0f)}, // half way counts as on
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        const Step& step = steps[i];
        rig.Set(ArpSeq::kScaleLock, step.scaleLock);
        rig.Block();
        if (step.parameter != 0)
        {
            rig.Set(step.parameter, step.value);
            rig.Block();
        }
        EXPECT_EQ(rig.arp.OwnValue(ArpSeq::kPitch1), step.pitch) << i;
        EXPECT_EQ(rig.arp.GetBasePitch(0), step.base) << i;
        EXPECT_EQ(rig.arp.GetEffective(ArpSeq::kPitchLane, 0), step.effective) << i;
    }
}

TEST(ArpSeqPatterns, LoadingTakesTheLoadedPitchesAtItsEnd)
{
    ArpRig rig;
    rig.Block(); // the reset pass takes no loading edge
    rig.Set(ArpSeq::kSequenceLoading, 1.0f);
    rig.Block();
    rig.Set(ArpSeq::kPitch1, 7.0f);
    rig.Set(ArpSeq::kPitchGen1, 3.0f);
    rig.Block();
    EXPECT_EQ(rig.arp.GetBasePitch(0), 0.0f); // not while loading
    rig.Set(ArpSeq::kSequenceLoading, 0.0f);
    rig.Block();
    EXPECT_EQ(rig.arp.GetBasePitch(0), 7.0f);
    EXPECT_EQ(rig.arp.GetGeneratedPitch(0), 3.0f);
    EXPECT_EQ(rig.arp.GetEffective(ArpSeq::kPitchLane, 0), 3.0f);
    // A reset keeps the generated pitch; a pitch edited before it is taken.
    rig.Set(ArpSeq::kPitch1 + 1, 5.0f);
    rig.arp.Reset(true);
    rig.Block();
    EXPECT_EQ(rig.arp.GetGeneratedPitch(0), 3.0f);
    EXPECT_EQ(rig.arp.GetGeneratedPitch(1), 5.0f);
}

TEST(ArpSeqPatterns, TriggerProbabilityAndOnOffSilenceSteps)
{
    ArpRig rig;
    rig.Set(ArpSeq::kOnOff1 + 1, 0.0f);
    rig.SetPosition(ArpSeq::kTrigProba1 + 2, 0.0f);
    SequenceOnC(rig);
    rig.RunTicks(7.5);
    EXPECT_EQ(rig.OnNotes(), (std::vector<int>{60, 70, 60, 70}));
}

TEST(ArpSeqPatterns, TransposeModulationShiftsTheSequenceWhileItIsLive)
{
    ArpRig rig(48);
    Quilvane::dsp::SingleSampleInput transpose;
    transpose.sample = 1.0f; // position 0 + 1: the top of the range, one semitone
    Quilvane::dsp::SingleSampleInput idle;
    idle.marker = 0.0f;
    float* live[2] = {transpose.Buffer(), nullptr};
    float* dead[2] = {idle.Buffer(), nullptr};
    rig.inputs = live;
    SequenceOnC(rig);
    rig.RunTicks(2);
    rig.inputs = dead;
    rig.RunTicks(2);
    EXPECT_EQ(rig.OnNotes(), (std::vector<int>{61, 64, 67, 70}));
}
