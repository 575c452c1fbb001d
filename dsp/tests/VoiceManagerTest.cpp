// The voice manager's allocation, release and stealing, as sequences of
// blocks and MIDI events with the hook calls each step must produce.

#include "VoiceOwnerFake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fake::VoiceOwner;
using Quilvane::engine::CpuUsageLimiter;
using Quilvane::engine::NoteInfo;

namespace
{
/** One step of a scenario and the journal lines it must write. */
struct Step
{
    enum Op
    {
        kBlock,    // start of a block
        kPost,     // post-event pass after the block's events
        kOn,       // note-ons of the keys in `args`
        kOff,      // note-offs of the keys in `args`
        kFinish,   // the sounds of the voices in `args` end
        kKill,     // KillVoices(args[0])
        kPolyphony // ApplyPolyphony(args[0])
    };
    Op op;
    std::vector<int> args;
    std::vector<std::string> expected;
};

struct Scenario
{
    const char* name;
    int polyphony;      // "Polyphony" value: 0 mono, 1 mono legato, 10 sixteen voices
    int allocationMode; // 1 when "PolyMode" is not above 0, else 0
    int priority;       // 0 lowest, 1 highest, 2 last note
    std::vector<Step> steps;
};

std::vector<int> NoteRange(int first, int last)
{
    std::vector<int> keys;
    for (int key = first; key <= last; ++key)
        keys.push_back(key);
    return keys;
}

std::vector<std::string> Starts(int firstVoice, int firstKey, int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("start " + std::to_string(firstVoice + i) + " n" + std::to_string(firstKey + i));
    return lines;
}

void RunStep(VoiceOwner& owner, const Step& step)
{
    switch (step.op)
    {
    case Step::kBlock:
        owner.Block();
        break;
    case Step::kPost:
        owner.PostEventPass();
        break;
    case Step::kOn:
        for (int key : step.args)
            owner.On(key);
        break;
    case Step::kOff:
        for (int key : step.args)
            owner.Off(key);
        break;
    case Step::kFinish:
        for (int voice : step.args)
            owner.Finish(static_cast<std::uint32_t>(voice));
        break;
    case Step::kKill:
        owner.KillVoices(static_cast<std::uint32_t>(step.args.at(0)));
        break;
    case Step::kPolyphony:
        owner.ApplyPolyphony(step.args.at(0));
        break;
    }
}

const std::vector<Scenario>& Scenarios()
{
    using S = Step;
    static const std::vector<Scenario> scenarios = {
        {"SeventeenthNoteStealsOldestReleasedVoiceAfterItsFade",
         10,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, NoteRange(60, 67), Starts(0, 60, 8)},
          {S::kPost, {}, {}},
          {S::kBlock, {}, {}},
          {S::kOn, NoteRange(68, 75), Starts(8, 68, 8)},
          {S::kOff, {70}, {"release 10"}},
          {S::kPost, {}, {}},
          {S::kBlock, {}, {}},
          {S::kOn, {76}, {"kill 10"}},
          {S::kPost, {}, {}},
          {S::kFinish, {10}, {}},
          {S::kBlock, {}, {}},
          {S::kPost, {}, {"freed 10", "start 10 n76"}}}},

        {"WithoutReleasedVoicesTheOldestLowestVoiceIsStolenAndANoteOffCancelsIt",
         10,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, NoteRange(60, 75), Starts(0, 60, 16)},
          {S::kPost, {}, {}},
          {S::kBlock, {}, {}},
          {S::kOn, {80}, {"kill 0"}},
          {S::kOff, {80}, {}},
          {S::kFinish, {0}, {}},
          {S::kPost, {}, {"freed 0"}},
          {S::kOn, {81}, {"start 0 n81"}}}},

        {"RestrikingASoundingKeyReusesItsVoiceInMode1",
         10,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, {60}, {"start 0 n60"}},
          {S::kOn, {60}, {"kill 0"}},
          {S::kPost, {}, {}},
          {S::kFinish, {0}, {}},
          {S::kBlock, {}, {}},
          {S::kPost, {}, {"freed 0", "start 0 n60"}}}},

        {"RestrikingInMode0TakesANewVoice",
         10,
         0,
         2,
         {{S::kBlock, {}, {}}, {S::kOn, {60, 60}, {"start 0 n60", "start 1 n60"}}}},

        {"AFreeVoiceThatPlayedTheKeyTakesItAgainWithoutMovingTheRoundRobin",
         10,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, {60, 61}, {"start 0 n60", "start 1 n61"}},
          {S::kOff, {60}, {"release 0"}},
          {S::kFinish, {0}, {}},
          {S::kPost, {}, {"freed 0"}},
          {S::kBlock, {}, {}},
          {S::kOn, {62, 60, 63}, {"start 2 n62", "start 0 n60", "start 3 n63"}}}},

        {"ReleasedVoicesAreFreedOnceFinished",
         10,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, {60, 64, 67}, {"start 0 n60", "start 1 n64", "start 2 n67"}},
          {S::kOff, {64}, {"release 1"}},
          {S::kOff, {99}, {}},
          {S::kPost, {}, {}},
          {S::kFinish, {1, 2}, {}},
          {S::kPost, {}, {"freed 1", "freed 2"}}}},

        {"MonoLegatoGlidesAndReturnsToTheHeldKey",
         1,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, {60}, {"start 0 n60"}},
          {S::kOn, {62}, {"start 0 n62 legato"}},
          {S::kOff, {62}, {"start 0 n60 legato"}},
          {S::kOff, {60}, {"release 0"}}}},

        {"MonoLastNoteRetriggersAfterTheFade",
         0,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, {60}, {"start 0 n60"}},
          {S::kOn, {62}, {"kill 0"}},
          {S::kFinish, {0}, {}},
          {S::kPost, {}, {"freed 0", "start 0 n62"}},
          {S::kOff, {62}, {"kill 0"}},
          {S::kFinish, {0}, {}},
          {S::kPost, {}, {"freed 0", "start 0 n60"}},
          {S::kOff, {60}, {"release 0"}}}},

        {"MonoHighestNotePriorityIgnoresLowerKeys",
         1,
         1,
         1,
         {{S::kBlock, {}, {}},
          {S::kOn, {60}, {"start 0 n60"}},
          {S::kOn, {58}, {}},
          {S::kOn, {62}, {"start 0 n62 legato"}}}},

        {"MonoLowestNotePriorityIgnoresHigherKeys",
         1,
         1,
         0,
         {{S::kBlock, {}, {}},
          {S::kOn, {60}, {"start 0 n60"}},
          {S::kOn, {62}, {}},
          {S::kOn, {58}, {"start 0 n58 legato"}}}},

        {"MonoNewKeyOnAReleasedVoice",
         0,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, {60}, {"start 0 n60"}},
          {S::kOff, {60}, {"release 0"}},
          {S::kOn, {62}, {"kill 0"}},
          {S::kFinish, {0}, {}},
          {S::kPost, {}, {"freed 0", "start 0 n62"}},
          {S::kOff, {62}, {"release 0"}},
          {S::kFinish, {0}, {}},
          {S::kOn, {64}, {"start 0 n64"}}}},

        {"MonoKeyLetGoDuringTheFadeStartsStraightIntoItsRelease",
         0,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, {60}, {"start 0 n60"}},
          {S::kOn, {62}, {"kill 0"}},
          {S::kOff, {62}, {}},
          {S::kOff, {60}, {"release 0"}},
          {S::kFinish, {0}, {}},
          {S::kPost, {}, {"freed 0", "start 0 n62", "release 0"}}}},

        {"KillVoicesBeyondTheSoundingOnesAsksVoice0Again",
         10,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, {60, 61}, {"start 0 n60", "start 1 n61"}},
          {S::kKill, {3}, {"kill 0", "kill 1", "kill 0"}}}},

        {"KillVoicesTakesReleasedVoicesFirst",
         10,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, {60, 61, 62}, Starts(0, 60, 3)},
          {S::kBlock, {}, {}},
          {S::kOn, {63}, {"start 3 n63"}},
          {S::kOff, {63}, {"release 3"}},
          {S::kKill, {2}, {"kill 3", "kill 0"}}}},

        {"FewerVoicesKillTheVoicesBeyondAndStealWithinTheRest",
         10,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, NoteRange(60, 63), Starts(0, 60, 4)},
          {S::kPolyphony, {2}, {"kill 2", "kill 3"}},
          {S::kOn, {64}, {"kill 0"}},
          {S::kFinish, {0, 2, 3}, {}},
          {S::kPost, {}, {"freed 0", "start 0 n64", "freed 2", "freed 3"}}}},

        {"EnteringMonoKillsEverySoundingVoice",
         10,
         1,
         2,
         {{S::kBlock, {}, {}},
          {S::kOn, {60, 61, 62}, Starts(0, 60, 3)},
          {S::kPolyphony, {0}, {"kill 0", "kill 1", "kill 2"}}}},
    };
    return scenarios;
}

class VoiceSequences : public ::testing::TestWithParam<Scenario>
{
};
} // namespace

TEST_P(VoiceSequences, HookCallsFollowTheAllocationRules)
{
    const Scenario& scenario = GetParam();
    VoiceOwner owner;
    owner.ApplyPolyphony(scenario.polyphony);
    owner.SetAllocationMode(scenario.allocationMode);
    owner.SetNotePriority(scenario.priority);
    owner.Take();
    int index = 0;
    for (const Step& step : scenario.steps)
    {
        RunStep(owner, step);
        EXPECT_EQ(owner.Take(), step.expected) << "step " << index;
        ++index;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceSequences, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& paramInfo) { return paramInfo.param.name; });

// ---------------------------------------------------------------------------
// Records and lists

TEST(VoiceManager, ConstructionAndResetState)
{
    VoiceOwner owner;
    EXPECT_EQ(owner.GetPolyphony(), 16u);
    EXPECT_EQ(owner.GetBlockCounter(), 1);
    EXPECT_EQ(owner.GetAllocationMode(), 1);
    EXPECT_FALSE(owner.IsMono());
    for (std::uint32_t voice = 0; voice < 16; ++voice)
    {
        EXPECT_EQ(owner.GetVoice(voice).state, 0);
        EXPECT_EQ(owner.GetVoice(voice).startStamp, -1);
        EXPECT_EQ(owner.GetVoice(voice).lastKey, 255);
    }

    owner.Block();
    owner.On(60);
    owner.On(61);
    owner.On(61); // re-strike: pending on voice 1
    EXPECT_EQ(owner.GetVoice(0).startStamp, 2);
    EXPECT_EQ(owner.GetVoice(1).lastKey, 61);
    EXPECT_EQ(owner.WaitingNoteCount(), 1u);
    owner.Reset();
    EXPECT_EQ(owner.ActiveCount(), 0u);
    EXPECT_EQ(owner.WaitingNoteCount(), 0u);
    EXPECT_EQ(owner.GetStartCounter(), 0u);
    EXPECT_EQ(owner.GetVoice(1).lastKey, 255);
    EXPECT_EQ(owner.GetVoice(1).startStamp, -1);
    owner.ClearHeldNotes();
    EXPECT_EQ(owner.GetHeldNoteCount(), 0u);
    EXPECT_EQ(owner.GetHeldKeyCount(60), 0);
}

TEST(VoiceManager, ReleaseWritesTheReleaseVelocityAndMatchesOnlyItsKey)
{
    VoiceOwner owner;
    owner.Block();
    owner.On(60, 3, 100);
    owner.On(62, 4, 90);
    owner.Off(60, 9, 33); // channels are ignored
    EXPECT_EQ(owner.GetVoice(0).released, 1);
    EXPECT_EQ(owner.GetVoice(0).note.velocity, 33);
    EXPECT_EQ(owner.GetVoice(1).released, 0);
    EXPECT_EQ(owner.GetVoice(1).note.velocity, 90);

    // With channels compared, a note-off on another channel releases nothing.
    owner.mIgnoreChannel = 0;
    owner.Take();
    owner.Off(62, 5);
    EXPECT_TRUE(owner.Take().empty());
    owner.Off(62, 4);
    EXPECT_EQ(owner.Take(), std::vector<std::string>{"release 1"});
}

TEST(VoiceManager, StealScoresPreferReleasedVoices)
{
    VoiceOwner owner;
    EXPECT_EQ(owner.FindVoiceToSteal(), std::make_pair(0u, VoiceOwner::kNoCandidateScore));
    owner.Block(); // block 2
    owner.On(60);
    owner.Block(); // block 3
    owner.On(61);
    owner.On(62);
    EXPECT_EQ(owner.FindVoiceToSteal(), std::make_pair(0u, std::uint64_t(2) + VoiceOwner::kHeldVoiceScore));
    owner.Off(62);
    EXPECT_EQ(owner.FindVoiceToSteal(), std::make_pair(2u, std::uint64_t(3)));
    // A voice being killed or already waiting for a note is no candidate.
    owner.FadeOutVoice(2);
    EXPECT_EQ(owner.FindVoiceToSteal(), std::make_pair(0u, std::uint64_t(2) + VoiceOwner::kHeldVoiceScore));
}

TEST(VoiceManager, HeldNoteStackAndCounts)
{
    VoiceOwner owner;
    owner.Block();
    owner.On(60);
    owner.On(64);
    owner.On(60); // same key: counted twice, stacked once
    EXPECT_EQ(owner.GetHeldNoteCount(), 2u);
    EXPECT_EQ(owner.GetHeldKeyCount(60), 2);
    owner.On(67);
    owner.Off(64);
    ASSERT_EQ(owner.GetHeldNoteCount(), 2u);
    EXPECT_EQ(owner.GetHeldNote(0).note, 60);
    EXPECT_EQ(owner.GetHeldNote(1).note, 67);
    EXPECT_EQ(owner.GetHeldKeyCount(64), 0);
    owner.Off(64); // an extra note-off never takes a count below 0
    EXPECT_EQ(owner.GetHeldKeyCount(64), 0);

    // The stack holds 128 notes; counts stop at 255.
    for (int key = 0; key < 128; ++key)
        owner.On(key);
    EXPECT_EQ(owner.GetHeldNoteCount(), 128u);
    for (int i = 0; i < 300; ++i)
        owner.On(20);
    EXPECT_EQ(owner.GetHeldKeyCount(20), 255);

    // In mono a key is counted once however often it is struck.
    VoiceOwner mono;
    mono.ApplyPolyphony(0);
    mono.On(50);
    mono.On(50);
    EXPECT_EQ(mono.GetHeldKeyCount(50), 1);
}

TEST(VoiceManager, HeldNoteOffsAreNotPassedOn)
{
    VoiceOwner owner;
    owner.mHoldNoteOffs = 1;
    owner.Block();
    owner.On(60);
    owner.Take();
    owner.Off(60);
    EXPECT_TRUE(owner.Take().empty());
    EXPECT_EQ(owner.GetHeldKeyCount(60), 0);
    EXPECT_EQ(owner.GetHeldNoteCount(), 1u);
}

TEST(VoiceManager, PolyphonyValuesGiveTheVoiceCounts)
{
    struct Case
    {
        int value;
        std::uint32_t voices;
        std::uint32_t arpMode;
        bool mono;
        bool legato;
    };
    const Case cases[] = {{0, 16, 0, true, false}, {1, 16, 1, true, true},   {2, 2, 2, false, false},
                          {8, 8, 2, false, false}, {9, 12, 2, false, false}, {10, 16, 2, false, false}};
    for (const Case& c : cases)
    {
        VoiceOwner owner;
        EXPECT_EQ(owner.ApplyPolyphony(c.value), c.arpMode) << c.value;
        EXPECT_EQ(owner.GetPolyphony(), c.voices) << c.value;
        EXPECT_EQ(owner.IsMono(), c.mono) << c.value;
        EXPECT_EQ(owner.IsLegato(), c.legato) << c.value;
    }
}

TEST(VoiceManager, RoundRobinStaysWithinTheVoiceCount)
{
    VoiceOwner owner;
    owner.ApplyPolyphony(4);
    owner.Block();
    for (int key = 60; key < 64; ++key)
        owner.On(key);
    for (int key = 60; key < 64; ++key)
        owner.Off(key);
    for (std::uint32_t voice = 0; voice < 4; ++voice)
        owner.Finish(voice);
    owner.PostEventPass();
    owner.Take();
    // The round robin goes on from where it was, modulo four voices.
    owner.On(70);
    owner.On(71);
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"start 0 n70", "start 1 n71"}));
}
