// The arpeggiator's composition and step data: positions and names of its
// 340 parameters, their kinds and start states, the built-in tables, the
// fixed note list and the seeding of its random generator.

#include "arp/ArpLane.h"
#include "arp/ArpNoteList.h"
#include "arp/ArpPlayOrder.h"
#include "arp/ArpSeq.h"
#include "arp/ArpSeqTables.h"
#include "processor/EventList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Quilvane::engine::ArpNote;
using Quilvane::engine::ArpLane;
using Quilvane::engine::ArpNoteList;
using Quilvane::engine::ArpPlayOrder;
using Quilvane::engine::PlaybackMode;
using Quilvane::engine::ArpSeq;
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
        {ArpSeq::kArpSeqMode, 0.0f},   {ArpSeq::kPlaybackMode, 0.0f}, {ArpSeq::kAllowDuplicatedNotes, 1.0f},
        {ArpSeq::kVelocityAmount, 1.0f}, {ArpSeq::kOctaveRepeat, 1.0f}, {ArpSeq::kRandomizeMode, 0.0f},
        {ArpSeq::kSpread, 0.0f},       {ArpSeq::kRepeatCycles, 0.0f},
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
    EXPECT_EQ(clock.params[Quilvane::dsp::IGenerator::kRateSynced].kind, Quilvane::dsp::ModuleParam::kStepped);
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
        {ArpSeq::kGateLength1, 0.5f, 1.0f},   {ArpSeq::kGateLength1 + 3, 1.0f, 4.0f},
        {ArpSeq::kGateLength1 + 15, 0.0f, 0.05f}, {ArpSeq::kSeqLength1, 0.0f, 1.0f},
        {ArpSeq::kSeqLength1 + 2, 0.5f, 9.0f}, {ArpSeq::kVelocity1, 1.0f, 127.0f},
        {ArpSeq::kPitch1, 1.0f, 11.0f},       {ArpSeq::kPitchScale, 1.0f, 26.0f},
        {ArpSeq::kUserScale, 1.0f, 4095.0f},  {ArpSeq::kSpread, 1.0f, 0.6f},
        {ArpSeq::kOctave1, 1.0f, 1.0f},       {ArpSeq::kOctave1 + 1, 0.0f, -1.0f},
        {ArpSeq::kRepeatCycles, 1.0f, 6.0f},  {ArpSeq::kRandomizeRate, 1.0f, 8.0f},
        {ArpSeq::kArpMode, 1.0f, 6.0f},       {ArpSeq::kOctaveRepeat, 1.0f, 4.0f},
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
        {0, 0, 0xFFF, 6, false},    {1, 0, 0xAB5, 4, false},  {5, 0, 0x5AD, 5, true},
        {14, 0, 0x081, 6, false},   {19, 0, 0x249, 1, true},  {25, 0, 0x4E9, 4, true},
        {26, 0, 0x000, 2, true},    {26, 0x891, 0x891, 2, true}, {27, 0, 0xFFF, 6, false},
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

TEST(ArpSeq, PassesNoteMessagesThroughUntilNoteGenerationRuns)
{
    ArpSeq arp;
    arp.Prepare(128, 48000.0f);
    Quilvane::Processor::EventList in{}, out{};
    in.Initialise();
    out.Initialise();
    const std::uint8_t on[3] = {0x93, 60, 90}, cc[3] = {0xB0, 7, 100}, bad[3] = {0x90, 130, 1},
                       off[3] = {0x83, 60, 0};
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
        {PlaybackMode::kForward, 12, 1, 8, false, 0, 5},   // length cut below the step
        {PlaybackMode::kForward, 5, 1, 8, true, 0, 0},     // realign: start step
        {PlaybackMode::kBackward, 5, 1, 8, true, 0, 7},
        {PlaybackMode::kBackward, 2, 19, 8, false, 0, 7},  // more ticks than steps: 2 - 19 mod 8
        {PlaybackMode::kForward, 2, 19, 8, false, 0, 5},
        {PlaybackMode::kRandom, 2, 1, 8, false, 13, 5},    // the shared draw, reduced to this length
        {PlaybackMode::kRandom, 2, 0, 8, false, 6, 2},     // no advance: no new draw
        {PlaybackMode::kRandom, 2, 0, 8, true, 6, 6},      // realign draws
        {PlaybackMode::kPingPong, 5, 1, 8, true, 0, 0},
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
        {0, {64, 60, 67}},
        {1, {67, 60, 64}},
        {2, {60, 64, 67}},
        {3, {67, 64, 60}},
        {4, {60, 64, 67, 64}},
        {5, {60, 64, 67, 67, 64, 60}},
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
