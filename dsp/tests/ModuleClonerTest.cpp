// The per-voice cloner: one parameter table fanned out to 16 clones, the
// clones' channels side by side in voice order, runs of all voices or of a
// voice list, and the shared instance of ClonerMode 1.

#include "FakeModules.h"

#include "framework/ModuleCloner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using fake::Channels;
using fake::Recorder;
using Quilvane::dsp::ModuleParam;
using Quilvane::dsp::ProcessContext;
using Quilvane::engine::ClonerMode;
using Quilvane::engine::ModuleCloner;

namespace
{
using Strings = std::vector<std::string>;
constexpr std::uint32_t kClonerFrames = 8;

/** A voice module of 2 inputs and 1 output whose first parameter is stepped. */
class Voice : public Recorder
{
public:
    Voice(const std::string& voiceName, const Strings& parameterNames) : Recorder(voiceName, 2, 1, parameterNames)
    {
        params[0] = ModuleParam::InitStepped(parameterNames[0], 4, 0.0f, 1.0f);
    }
};

using PerVoice = ModuleCloner<Voice, 16, ClonerMode::kPerVoice>;
using Shared = ModuleCloner<Voice, 16, ClonerMode::kPerVoiceOrShared>;

/** Each clone writes its voice number + 1, so the slices can be told apart. */
template <class Cloner>
void NumberClones(Cloner& cloner)
{
    for (std::uint32_t v = 0; v < 16; ++v)
        cloner.Clone(v).level = static_cast<float>(v + 1);
}

struct ClonerFixture : ::testing::Test
{
    ClonerFixture() : cloner("Filter", "", Strings{"Mode", "Part1Pan"})
    {
        NumberClones(cloner);
        cloner.Prepare(kClonerFrames, 48000.0f);
    }

    /** A context of the given channel counts; outputs start at -1. */
    ProcessContext Context(std::uint32_t inputCount, std::uint32_t outputCount)
    {
        inputs = std::make_unique<Channels>(inputCount, kClonerFrames, 0.0f);
        outputs = std::make_unique<Channels>(outputCount, kClonerFrames, -1.0f);
        return fake::MakeContext(*inputs, *outputs, kClonerFrames);
    }

    int ClonesThatRan() const
    {
        int ran = 0;
        for (const Voice& clone : cloner.Clones())
            ran += clone.audioCalls;
        return ran;
    }

    PerVoice cloner;
    std::unique_ptr<Channels> inputs;
    std::unique_ptr<Channels> outputs;
};

TEST_F(ClonerFixture, ChannelsAndParametersAreTheClonesTimesSixteen)
{
    EXPECT_EQ(cloner.numInputs, 32u);
    EXPECT_EQ(cloner.numOutputs, 16u);
    ASSERT_EQ(cloner.GetNumParameters(), 2u);
    EXPECT_EQ(cloner.params[0].name, "Mode");
    EXPECT_EQ(cloner.params[0].Kind(), ModuleParam::kStepped);
    EXPECT_EQ(cloner.params[1].name, "Part1Pan");
    EXPECT_EQ(cloner.polyphonic, 1);

    const PerVoice fresh("", "", Strings{"A", "B"});
    EXPECT_EQ(fresh.changed, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_TRUE(fresh.resetPending);
}

TEST_F(ClonerFixture, AValueSetOnceReachesEverySixteenClones)
{
    EXPECT_TRUE(cloner.SetParameter(1, 0.8f));
    EXPECT_TRUE(cloner.SetParameterValue(0, 2.0f));
    for (Voice& clone : cloner.Clones())
    {
        EXPECT_FLOAT_EQ(clone.GetParameter(1), 0.8f);
        EXPECT_FLOAT_EQ(clone.GetParameterValue(0), 2.0f);
        EXPECT_FLOAT_EQ(clone.GetParameter(0), 2.0f / 3.0f);
    }
    EXPECT_FLOAT_EQ(cloner.GetParameter(1), 0.8f);
    EXPECT_FLOAT_EQ(cloner.GetParameterValue(0), 2.0f);

    // The table ends at the clone's parameter count.
    EXPECT_FALSE(cloner.SetParameter(2, 0.5f));
    EXPECT_FALSE(cloner.SetParameterValue(2, 0.5f));
    EXPECT_FLOAT_EQ(cloner.GetParameter(2), 0.0f);
}

TEST_F(ClonerFixture, ChangedBytesFollowRealChangesUntilCleared)
{
    cloner.ClearChanged(false);
    cloner.SetParameter(1, 0.0f);
    EXPECT_EQ(cloner.changed[1], 0);
    cloner.SetParameter(1, 0.3f);
    EXPECT_EQ(cloner.changed[1], 1);
    cloner.SetParameter(1, 0.3f);
    EXPECT_EQ(cloner.changed[1], 1);
    cloner.SetParameterValue(0, 0.0f);
    EXPECT_EQ(cloner.changed[0], 0);
    cloner.ClearChanged(false);
    EXPECT_EQ(cloner.changed, (std::vector<std::uint8_t>{0, 0}));
    cloner.ClearChanged(true);
    EXPECT_EQ(cloner.changed, (std::vector<std::uint8_t>{1, 1}));
}

// A block that changed nothing may leave the bytes alone, so every way of
// marking a record must still be undone by the next clear.
TEST_F(ClonerFixture, EveryWayOfMarkingARecordIsUndoneByTheNextClear)
{
    const std::vector<void (*)(PerVoice&)> markers = {
        [](PerVoice& c) { c.SetParameter(1, 0.7f); },
        [](PerVoice& c) { c.SetParameterValue(0, 2.0f); },
        [](PerVoice& c) { c.SetParamMapping(1, 1, false, -1.0f, 1.0f, 1.0f, 0.5f); },
        [](PerVoice& c) { c.SetParamStepped(0, 8, 1.0f, 1.0f); },
        [](PerVoice& c) { c.ClearChanged(true); },
        [](PerVoice& c) { c.Prepare(kClonerFrames, 48000.0f); },
    };
    for (std::size_t m = 0; m < markers.size(); ++m)
    {
        cloner.Prepare(kClonerFrames, 48000.0f);
        cloner.ClearChanged(false);
        cloner.ClearChanged(false);
        markers[m](cloner);
        EXPECT_NE(cloner.changed, (std::vector<std::uint8_t>{0, 0})) << "marker " << m;
        cloner.ClearChanged(false);
        EXPECT_EQ(cloner.changed, (std::vector<std::uint8_t>{0, 0})) << "marker " << m;
        cloner.ClearChanged(false);
        EXPECT_EQ(cloner.changed, (std::vector<std::uint8_t>{0, 0})) << "marker " << m;
    }
}

TEST(ModuleCloner, NamesAreTheClonersPrefixAndTheClonesName)
{
    PerVoice panMixers("Filter", "", Strings{"Part1Pan", "Part2Pan"});
    EXPECT_EQ(fake::NameOf(panMixers, 0), "Filter_Part1Pan");

    PerVoice voiceKillers("", "VoiceKiller", Strings{"State", "Fade"});
    EXPECT_EQ(fake::NameOf(voiceKillers, 0), "VoiceKiller_State");
    EXPECT_TRUE(fake::NameOf(voiceKillers, 2).empty());
}

TEST_F(ClonerFixture, AudioPassNeedsExactlySixteenChannelGroups)
{
    EXPECT_FALSE(cloner.AudioPass(Context(31, 16)));
    EXPECT_FALSE(cloner.AudioPass(Context(32, 15)));
    EXPECT_FALSE(cloner.AudioPass(Context(30, 16)));
    EXPECT_EQ(ClonesThatRan(), 0);
    EXPECT_FLOAT_EQ((*outputs)[0][0], -1.0f);
}

TEST_F(ClonerFixture, EveryCloneRunsOnItsOwnSliceInVoiceOrder)
{
    const ProcessContext context = Context(32, 16);
    ASSERT_TRUE(cloner.AudioPass(context));
    for (std::uint32_t v = 0; v < 16; ++v)
    {
        const Voice& clone = cloner.Clones()[v];
        EXPECT_EQ(clone.audioCalls, 1);
        EXPECT_EQ(clone.seenInputs, (std::vector<float*>{(*inputs)[2 * v], (*inputs)[2 * v + 1]})) << v;
        EXPECT_EQ(clone.seenOutputs, (std::vector<float*>{(*outputs)[v]})) << v;
        EXPECT_EQ(clone.seenFrames, kClonerFrames);
        EXPECT_FLOAT_EQ((*outputs)[v][kClonerFrames - 1], static_cast<float>(v + 1));
        EXPECT_FALSE(clone.resetPending);
    }
}

TEST_F(ClonerFixture, OneFailingCloneFailsThePassButTheOthersStillRun)
{
    cloner.Clone(3).audioAnswer = false;
    cloner.Clone(9).controlAnswer = false;
    EXPECT_FALSE(cloner.AudioPass(Context(32, 16)));
    EXPECT_EQ(ClonesThatRan(), 15);
    EXPECT_TRUE(cloner.Clone(9).resetPending);
    EXPECT_FALSE(cloner.Clone(3).resetPending);
}

TEST_F(ClonerFixture, VoiceListRunsTouchOnlyTheListedVoicesInListOrder)
{
    const ProcessContext context = Context(32, 16);
    const std::uint32_t voices[] = {5, 2, 9};
    cloner.ProcessVoices(context, 3, voices);
    for (std::uint32_t v = 0; v < 16; ++v)
    {
        const bool listed = v == 5 || v == 2 || v == 9;
        EXPECT_EQ(cloner.Clones()[v].controlCalls, listed ? 1 : 0) << v;
        EXPECT_EQ(cloner.Clones()[v].resetPending, !listed) << v;
        EXPECT_FLOAT_EQ((*outputs)[v][0], listed ? static_cast<float>(v + 1) : -1.0f) << v;
    }
    EXPECT_FALSE(cloner.resetPending);
    EXPECT_EQ(cloner.changed, (std::vector<std::uint8_t>{0, 0}));
}

TEST_F(ClonerFixture, AnIdleVoiceCatchesUpWithEveryChangeWhenItRunsAgain)
{
    const ProcessContext context = Context(32, 16);
    const std::uint32_t all[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    cloner.ProcessVoices(context, 16, all);

    // Voice 7 sits out two blocks in which the pan changes twice.
    const std::uint32_t others[] = {0, 1};
    cloner.SetParameter(1, 0.2f);
    cloner.ProcessVoices(context, 2, others);
    cloner.SetParameter(1, 0.6f);
    cloner.ProcessVoices(context, 2, others);
    EXPECT_EQ(cloner.Clone(0).changedAtControl, (std::vector<std::uint8_t>{0, 1}));

    const std::uint32_t seven[] = {7};
    cloner.ProcessVoices(context, 1, seven);
    EXPECT_EQ(cloner.Clone(7).changedAtControl, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_FLOAT_EQ(cloner.Clone(7).positionsAtControl[1], 0.6f);
    EXPECT_EQ(cloner.Clone(7).changed, (std::vector<std::uint8_t>{0, 0}));
}

TEST_F(ClonerFixture, VoiceListRunsWithOddContexts)
{
    const std::uint32_t voices[] = {1};

    // An empty list: only the cloner's own step.
    cloner.ProcessVoices(Context(32, 16), 0, voices);
    EXPECT_EQ(ClonesThatRan(), 0);
    EXPECT_FALSE(cloner.resetPending);

    // More channels than the cloner: nothing at all, flags kept.
    cloner.Reset(true);
    cloner.ProcessVoices(Context(33, 16), 1, voices);
    EXPECT_EQ(ClonesThatRan(), 0);
    EXPECT_TRUE(cloner.resetPending);
    EXPECT_EQ(cloner.changed[0], 1);

    // Fewer than the full layout: no clone, but the cloner's flags clear.
    cloner.ProcessVoices(Context(20, 16), 1, voices);
    EXPECT_EQ(ClonesThatRan(), 0);
    EXPECT_FALSE(cloner.resetPending);
    EXPECT_EQ(cloner.changed[0], 0);

    // A voice number past the clones is skipped.
    const std::uint32_t wild[] = {16, 4};
    cloner.ProcessVoices(Context(32, 16), 2, wild);
    EXPECT_EQ(ClonesThatRan(), 1);
    EXPECT_EQ(cloner.Clone(4).audioCalls, 1);
}

TEST_F(ClonerFixture, PrepareResetAndTerminateReachEveryClone)
{
    for (Voice& clone : cloner.Clones())
    {
        EXPECT_EQ(clone.prepareCalls, 1);
        EXPECT_EQ(clone.preparedFrames, kClonerFrames);
        EXPECT_EQ(clone.changed, (std::vector<std::uint8_t>{1, 1}));
    }
    EXPECT_EQ(cloner.changed, (std::vector<std::uint8_t>{1, 1}));

    for (Voice& clone : cloner.Clones())
        clone.ClearChanged(false);
    cloner.ClearChanged(false);
    cloner.Reset(false);
    for (Voice& clone : cloner.Clones())
    {
        EXPECT_EQ(clone.resetCalls, 2);
        EXPECT_FALSE(clone.lastResetHard);
        EXPECT_EQ(clone.changed, (std::vector<std::uint8_t>{0, 0}));
    }
    EXPECT_EQ(cloner.changed, (std::vector<std::uint8_t>{0, 0}));
    cloner.Reset(true);
    EXPECT_EQ(cloner.Clone(15).changed, (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(cloner.changed, (std::vector<std::uint8_t>{1, 1}));

    cloner.Terminate();
    for (Voice& clone : cloner.Clones())
        EXPECT_EQ(clone.terminateCalls, 1);
}

TEST_F(ClonerFixture, ReformedParametersReachEveryClone)
{
    cloner.ClearChanged(false);
    cloner.SetParamMapping(1, 1, false, -1.0f, 1.0f, 1.0f, 0.5f);
    cloner.SetParamStepped(0, 8, 1.0f, 1.0f);
    for (Voice& clone : cloner.Clones())
    {
        EXPECT_FLOAT_EQ(clone.GetParameterValue(1), -1.0f);
        EXPECT_FLOAT_EQ(clone.params[0].High(), 8.0f);
    }
    EXPECT_EQ(cloner.changed, (std::vector<std::uint8_t>{1, 1}));
    cloner.SetParameter(1, 1.0f);
    EXPECT_FLOAT_EQ(cloner.GetParameterValue(1), 1.0f);
}

struct SharedFixture : ::testing::Test
{
    SharedFixture() : cloner("LFO1", "LFO", Strings{"Rate", "Depth"})
    {
        NumberClones(cloner);
        cloner.Prepare(kClonerFrames, 48000.0f);
    }

    ProcessContext Context(std::uint32_t groups)
    {
        inputs = std::make_unique<Channels>(2 * groups, kClonerFrames, 0.0f);
        outputs = std::make_unique<Channels>(groups, kClonerFrames, -1.0f);
        return fake::MakeContext(*inputs, *outputs, kClonerFrames);
    }

    Shared cloner;
    std::unique_ptr<Channels> inputs;
    std::unique_ptr<Channels> outputs;
};

TEST_F(SharedFixture, SharedModeRunsCloneZeroAloneOnTheSeventeenthGroup)
{
    EXPECT_EQ(cloner.numInputs, 34u);
    EXPECT_EQ(cloner.numOutputs, 17u);
    cloner.polyphonic = 0;
    const ProcessContext context = Context(17);
    EXPECT_TRUE(cloner.AudioPass(context));
    EXPECT_EQ(cloner.Clone(0).audioCalls, 1);
    EXPECT_EQ(cloner.Clone(0).seenInputs, (std::vector<float*>{(*inputs)[32], (*inputs)[33]}));
    for (std::uint32_t g = 0; g < 16; ++g)
        EXPECT_FLOAT_EQ((*outputs)[g][0], -1.0f) << g;
    EXPECT_FLOAT_EQ((*outputs)[16][0], 1.0f);
    for (std::uint32_t v = 1; v < 16; ++v)
        EXPECT_EQ(cloner.Clone(v).controlCalls, 0);

    // A context that does not reach the shared group runs nothing.
    EXPECT_FALSE(cloner.AudioPass(Context(16)));
    EXPECT_EQ(cloner.Clone(0).audioCalls, 1);
}

TEST_F(SharedFixture, PolyphonicModeNeedsAllSeventeenGroupsAndLeavesTheSharedOne)
{
    EXPECT_FALSE(cloner.AudioPass(Context(16)));
    EXPECT_EQ(cloner.Clone(0).audioCalls, 0);

    const ProcessContext context = Context(17);
    EXPECT_TRUE(cloner.AudioPass(context));
    for (std::uint32_t v = 0; v < 16; ++v)
        EXPECT_FLOAT_EQ((*outputs)[v][0], static_cast<float>(v + 1));
    EXPECT_FLOAT_EQ((*outputs)[16][0], -1.0f);
}

TEST_F(SharedFixture, VoiceListRunsInSharedAndPolyphonicMode)
{
    const std::uint32_t voices[] = {3, 8};
    cloner.polyphonic = 0;
    cloner.ProcessVoices(Context(17), 2, voices);
    EXPECT_EQ(cloner.Clone(0).audioCalls, 1);
    EXPECT_EQ(cloner.Clone(3).audioCalls, 0);
    EXPECT_FLOAT_EQ((*outputs)[16][0], 1.0f);
    EXPECT_FLOAT_EQ((*outputs)[0][0], -1.0f);

    cloner.polyphonic = 1;
    cloner.ProcessVoices(Context(17), 2, voices);
    EXPECT_EQ(cloner.Clone(3).audioCalls, 1);
    EXPECT_EQ(cloner.Clone(8).audioCalls, 1);
    EXPECT_EQ(cloner.Clone(0).audioCalls, 1);
    EXPECT_FLOAT_EQ((*outputs)[3][0], 4.0f);
    EXPECT_FLOAT_EQ((*outputs)[16][0], -1.0f);
}

TEST_F(SharedFixture, OneCloneRunsAloneOnlyWhenTheClonerHasNothingPending)
{
    // The clone a one-voice list would run, on the group it would run on;
    // refused while the cloner's own part of the block is not empty.
    const Voice* handedClone = nullptr;
    ProcessContext handedGroup;
    const auto run = [&](Voice& clone, const ProcessContext& group) {
        handedClone = &clone;
        handedGroup = group;
        return true;
    };
    const ProcessContext context = Context(17);
    EXPECT_FALSE(cloner.RunCloneAlone(context, 3, run)) << "reset pending after the prepare";
    const std::uint32_t voices[] = {3};
    cloner.ProcessVoices(context, 1, voices);

    EXPECT_TRUE(cloner.RunCloneAlone(context, 3, run));
    EXPECT_EQ(handedClone, &cloner.Clone(3));
    EXPECT_EQ(handedGroup.inputCount, 2u);
    EXPECT_EQ(handedGroup.inputs[0], (*inputs)[6]);
    EXPECT_EQ(handedGroup.outputs[0], (*outputs)[3]);
    cloner.polyphonic = 0;
    EXPECT_TRUE(cloner.RunCloneAlone(context, 3, run));
    EXPECT_EQ(handedClone, &cloner.Clone(0));
    EXPECT_EQ(handedGroup.outputs[0], (*outputs)[16]);
    // The channel lists given apart from a block that carries none: the
    // same clone and group, the block's other fields.
    ProcessContext bare = context.WithChannels(nullptr, 0, nullptr, 0);
    bare.tempo = 90.0f;
    handedClone = nullptr;
    EXPECT_TRUE(
        cloner.RunCloneAlone(bare, context.inputs, context.inputCount, context.outputs, context.outputCount, 3, run));
    EXPECT_EQ(handedClone, &cloner.Clone(0));
    EXPECT_EQ(handedGroup.outputs[0], (*outputs)[16]);
    EXPECT_EQ(handedGroup.inputCount, 2u);
    EXPECT_EQ(handedGroup.tempo, 90.0f);

    handedClone = nullptr;
    cloner.polyphonic = 1;
    EXPECT_FALSE(cloner.RunCloneAlone(context, 16, run)) << "a voice past the clones";
    cloner.SetParameter(1, 0.4f);
    EXPECT_FALSE(cloner.RunCloneAlone(context, 3, run)) << "a change pending";
    cloner.ProcessVoices(context, 1, voices);
    EXPECT_FALSE(cloner.RunCloneAlone(Context(16), 3, run)) << "not the full layout";
    EXPECT_EQ(handedClone, nullptr);
}

TEST_F(SharedFixture, ListedClonesRunAloneAsEachWouldRunAloneInTurn)
{
    // What each voice of a list meets, in order: the clone and the group
    // handed over, or a refusal. Clone 8's `run` refuses.
    struct Step
    {
        const Voice* clone = nullptr;
        float* input = nullptr;
        float* output = nullptr;
        std::uint32_t inputCount = 0;
        std::uint32_t outputCount = 0;
        float tempo = 0.0f;
        std::uint32_t refused = ~0u;
        bool operator==(const Step& o) const
        {
            return clone == o.clone && input == o.input && output == o.output && inputCount == o.inputCount &&
                   outputCount == o.outputCount && tempo == o.tempo && refused == o.refused;
        }
    };
    std::vector<Step> steps;
    const auto run = [&](Voice& clone, const ProcessContext& group) {
        steps.push_back(
            {&clone, group.inputs[0], group.outputs[0], group.inputCount, group.outputCount, group.tempo, ~0u});
        return &clone != &cloner.Clone(8);
    };
    const auto refused = [&](std::uint32_t voice) { steps.push_back({nullptr, nullptr, nullptr, 0, 0, 0.0f, voice}); };
    const std::uint32_t voices[] = {3, 8, 16, 0, 15};
    struct Case
    {
        const char* what;
        bool reset;
        bool changed;
        std::uint8_t polyphonic;
        std::uint32_t groups;
        bool open;
    };
    const Case cases[] = {
        {"a reset pending", true, false, 1, 17, false},
        {"per voice, nothing pending", false, false, 1, 17, true},
        {"shared, nothing pending", false, false, 0, 17, true},
        {"a change pending", false, true, 1, 17, false},
        {"not the full layout", false, false, 1, 16, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cloner.Prepare(kClonerFrames, 48000.0f);
        cloner.polyphonic = c.polyphonic;
        // Settled first, so that only what the case sets is pending.
        cloner.ProcessVoices(Context(17), 1, voices);
        if (c.reset)
            cloner.resetPending = true;
        if (c.changed)
            cloner.SetParameter(1, 0.4f);
        const ProcessContext context = Context(c.groups);
        // The channel lists given apart from a block that carries none.
        ProcessContext bare = context.WithChannels(nullptr, 0, nullptr, 0);
        bare.tempo = 90.0f;
        steps.clear();
        for (const std::uint32_t voice : voices)
            if (!cloner.RunCloneAlone(bare, context.inputs, context.inputCount, context.outputs, context.outputCount,
                                      voice, run))
                refused(voice);
        const std::vector<Step> expected = steps;
        const auto refusal = [](const Step& step) { return step.clone == nullptr; };
        if (c.open)
            EXPECT_FALSE(std::all_of(expected.begin(), expected.end(), refusal));
        else
            EXPECT_TRUE(std::all_of(expected.begin(), expected.end(), refusal));
        steps.clear();
        cloner.RunClonesAlone(bare, context.inputs, context.inputCount, context.outputs, context.outputCount, voices, 5,
                              run, refused);
        ASSERT_EQ(steps.size(), expected.size());
        for (std::size_t i = 0; i < steps.size(); ++i)
            EXPECT_TRUE(steps[i] == expected[i]) << "step " << i;
    }
}

TEST(ModuleCloner, ClonerInsideAContainerKeepsTheFlatNumbering)
{
    fake::Box<PerVoice, Recorder> box("Layer", 0, 0, std::forward_as_tuple("Filter", "", Strings{"A", "B"}),
                                      std::forward_as_tuple("Meter", 0, 0, Strings{"Level"}));
    box.AddOwnParameters({"Gain"});
    ASSERT_EQ(box.GetNumParameters(), 4u);
    box.SetParameterValue(1, 0.25f);
    for (Voice& clone : box.Child<0>().Clones())
        EXPECT_FLOAT_EQ(clone.GetParameterValue(1), 0.25f);
    EXPECT_EQ(fake::NameOf(box, 1), "Layer_Filter_B");
    EXPECT_EQ(fake::NameOf(box, 2), "Layer_Meter_Level");
    EXPECT_FLOAT_EQ(box.GetParameterValue(1), 0.25f);
}
/** A voice whose records are appended one by one, as most leaves build
    theirs: five of them, in a block grown for more. */
class AppendedVoice : public Recorder
{
public:
    explicit AppendedVoice(const std::string& voiceName) : Recorder(voiceName, 1, 1)
    {
        for (const char* record : {"A", "B", "C", "D", "E"})
            AddParameter(ModuleParam::InitContinuous(record));
    }
};

TEST(ModuleCloner, ClonesHoldTheirRecordsInBlocksOfTheirSize)
{
    // Directly, and as the child of a container each clone is.
    AppendedVoice alone("Alone");
    ASSERT_GT(alone.params.capacity(), alone.params.size()) << "the fixture must leave room to spare";

    ModuleCloner<AppendedVoice, 16, ClonerMode::kPerVoice> leaves("Leaves", "Voice");
    using Layer = fake::Box<AppendedVoice, Recorder>;
    ModuleCloner<Layer, 16, ClonerMode::kPerVoice> layers("Layers", "Layer", 1u, 2u, std::make_tuple("Voice"),
                                                          std::make_tuple("Meter", 1u, 1u, Strings{"Level"}));
    for (std::uint32_t v = 0; v < 16; ++v)
    {
        EXPECT_EQ(leaves.Clone(v).params.capacity(), 5u) << v;
        EXPECT_EQ(layers.Clone(v).Child<0>().params.capacity(), 5u) << v;
        EXPECT_EQ(layers.Clone(v).Child<0>().params[4].name, "E") << v;
    }
    // The records keep working as before.
    leaves.SetParameter(4, 0.5f);
    EXPECT_FLOAT_EQ(leaves.Clone(15).GetParameterValue(4), 0.5f);
    leaves.Clone(3).AddParameter(ModuleParam::InitContinuous("F"));
    EXPECT_EQ(leaves.Clone(3).params[5].name, "F");
    EXPECT_EQ(leaves.Clone(3).params[4].position, 0.5f);
}

/** A layer that appends five parameters of its own one by one, so its own
    records, connection lists and changed bytes lie in blocks grown for more. */
class OwnAppendingLayer : public fake::Box<AppendedVoice>
{
public:
    template <class... Args>
    explicit OwnAppendingLayer(Args&&... args) : fake::Box<AppendedVoice>(std::forward<Args>(args)...)
    {
        for (const char* record : {"Gain", "Pan", "Tune", "Send", "Width"})
            AddOwnParameter(ModuleParam::InitContinuous(record));
    }
    std::size_t OwnCapacity() const { return mOwnParams.capacity(); }
    std::size_t ConnectionCapacity() const { return mConnections.capacity(); }
    std::size_t OwnChangedCapacity() const { return mOwnChanged.capacity(); }
};

TEST(ModuleCloner, ClonedContainersHoldTheirOwnTablesInBlocksOfTheirSize)
{
    OwnAppendingLayer alone("Alone", 1u, 1u, std::make_tuple("Voice"));
    ASSERT_GT(alone.OwnCapacity(), 5u) << "the fixture must leave room to spare";
    ASSERT_GT(alone.ConnectionCapacity(), 5u);
    ASSERT_GT(alone.OwnChangedCapacity(), 5u);

    ModuleCloner<OwnAppendingLayer, 16, ClonerMode::kPerVoice> layers("Layers", "Layer", 1u, 1u,
                                                                      std::make_tuple("Voice"));
    for (std::uint32_t v = 0; v < 16; ++v)
    {
        EXPECT_EQ(layers.Clone(v).OwnCapacity(), 5u) << v;
        EXPECT_EQ(layers.Clone(v).ConnectionCapacity(), 5u) << v;
        EXPECT_EQ(layers.Clone(v).OwnChangedCapacity(), 5u) << v;
        EXPECT_EQ(layers.Clone(v).GetOwnParam(4).name, "Width") << v;
    }
}
} // namespace
