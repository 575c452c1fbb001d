// The CPU usage limiter's verdicts, estimates and shedding on scripted loads,
// and the voice manager's use of them.

#include "ModuleHarness.h"
#include "VoiceOwnerFake.h"

#include "voices/CpuUsageLimiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <memory>
#include <string>
#include <vector>

using Quilvane::engine::CpuUsageLimiter;

namespace
{
/** Voice counts the test sets directly. */
struct CountsTarget : CpuUsageLimiter::Target
{
    std::uint32_t active = 0;
    std::uint32_t started = 0;
    std::uint32_t fading = 0;
    std::uint32_t waiting = 0;
    std::uint32_t ActiveCount() const override { return active; }
    std::uint32_t ActiveAndStartedCount() const override { return active + started; }
    std::uint32_t CountFadingVoices() const override { return fading; }
    std::uint32_t WaitingNoteCount() const override { return waiting; }
};

// 48 kHz in blocks of 480 frames (10 ms): scale x 100 = 1e-5 % per ns, so
// 1 ms (1e6 ns) is 10 % of a block.
using harness::kRate;
constexpr std::uint32_t kLimiterFrames = 480;
constexpr std::int64_t kMs = 1000000;

/** Scripts one measured block: a voice-start duration, the voices stage
    (divided by the target's active count) and the whole block, whose
    overhead is what is left after the voices and the counted starts. */
void ScriptBlock(CpuUsageLimiter& limiter, std::int64_t start, std::int64_t voices, std::int64_t full)
{
    limiter.RecordMeasure(CpuUsageLimiter::kStartVoice, start);
    limiter.RecordMeasure(CpuUsageLimiter::kVoicesProcess, voices);
    limiter.RecordMeasure(CpuUsageLimiter::kFullProcess, full);
}

void CountStarts(CpuUsageLimiter& limiter, int starts)
{
    limiter.BeginBlock();
    for (int i = 0; i < starts; ++i)
        limiter.BeginVoiceStart();
}

/** A limiter at 48 kHz / 480 frames with a budget, over counts set directly. */
struct Limited
{
    explicit Limited(float budget, std::uint32_t active = 1)
    {
        target.active = active;
        limiter.SetScale(kRate, kLimiterFrames);
        limiter.SetBudget(budget);
    }
    CountsTarget target;
    CpuUsageLimiter limiter{&target};
};
} // namespace

TEST(CpuUsageLimiter, VerdictsOnScriptedLoads)
{
    struct Case
    {
        const char* name;
        float budget;
        std::int64_t start, perVoice, overhead; // ns
        std::uint32_t active, waiting, fading;
        int startsThisBlock;
        bool continuing;
        int verdict;
    };
    // perVoice is what the voices stage measured with one active voice.
    const Case cases[] = {
        {"off", 0.0f, 1 * kMs, 1 * kMs, 1 * kMs, 4, 0, 0, 0, false, 0},
        {"nothing sounds", 50.0f, 1 * kMs, 1 * kMs, 1 * kMs, 0, 0, 0, 0, false, 0},
        {"continuing without starts", 50.0f, 9 * kMs, 9 * kMs, 9 * kMs, 4, 0, 0, 0, true, 0},
        {"no per-voice value yet", 50.0f, 1 * kMs, 0, 1 * kMs, 1, 0, 0, 0, false, 2},
        {"fits", 50.0f, kMs / 2, 1 * kMs, 1 * kMs, 1, 0, 0, 0, false, 0},
        {"fits without this block's starts", 50.0f, kMs / 2, 1 * kMs, 1 * kMs, 1, 0, 0, 4, false, 2},
        {"start counted", 50.0f, 5 * kMs / 2, 1 * kMs, 1 * kMs, 1, 0, 0, 0, false, 1},
        {"no room: steal", 50.0f, 0, 1 * kMs, 1 * kMs, 4, 0, 0, 0, false, 3},
        {"no room for the start: steal", 50.0f, 4 * kMs, 1 * kMs, 1 * kMs, 1, 0, 0, 0, false, 3},
        {"waiting notes count for a new note", 35.0f, 0, 1 * kMs, 0, 2, 2, 1, 1, false, 3},
        {"but not for a continuing one", 35.0f, 0, 1 * kMs, 0, 2, 2, 1, 1, true, 0},
    };
    for (const Case& c : cases)
    {
        Limited l(c.budget);
        ScriptBlock(l.limiter, c.start, c.perVoice, c.perVoice + c.overhead);
        l.target.active = c.active;
        l.target.waiting = c.waiting;
        l.target.fading = c.fading;
        CountStarts(l.limiter, c.startsThisBlock);
        EXPECT_EQ(l.limiter.Evaluate(c.continuing), c.verdict) << c.name;
    }
}

TEST(CpuUsageLimiter, OverheadLeavesOutTheVoicesAndTheCountedStarts)
{
    Limited l(50.0f, 4);
    CpuUsageLimiter& limiter = l.limiter;
    limiter.RecordMeasure(CpuUsageLimiter::kStartVoice, 1 * kMs);
    CountStarts(limiter, 2);
    EXPECT_TRUE(limiter.IsBlockMeasured());
    limiter.RecordMeasure(CpuUsageLimiter::kVoicesProcess, 4 * kMs);
    limiter.RecordMeasure(CpuUsageLimiter::kFullProcess, 10 * kMs);
    EXPECT_FALSE(limiter.IsBlockMeasured());
    EXPECT_EQ(limiter.GetHistory(CpuUsageLimiter::kPerVoiceHistory).Last(), 1 * kMs);
    EXPECT_EQ(limiter.GetHistory(CpuUsageLimiter::kOverheadHistory).Last(), 4 * kMs);

    // With no active voice the voices stage yields no per-voice value.
    l.target.active = 0;
    limiter.RecordMeasure(CpuUsageLimiter::kVoicesProcess, 3 * kMs);
    EXPECT_EQ(limiter.GetHistory(CpuUsageLimiter::kPerVoiceHistory).count, 1);
}

TEST(CpuUsageLimiter, ASlowBlockStopsCountingThreeBlocksLater)
{
    Limited l(50.0f);
    CpuUsageLimiter& limiter = l.limiter;
    ScriptBlock(limiter, 0, 6 * kMs, 6 * kMs); // 60 % for one voice
    EXPECT_EQ(limiter.Evaluate(false), 3);
    ScriptBlock(limiter, 0, 1 * kMs, 1 * kMs);
    ScriptBlock(limiter, 0, 1 * kMs, 1 * kMs);
    EXPECT_EQ(limiter.Evaluate(false), 3) << "still among the last three";
    ScriptBlock(limiter, 0, 1 * kMs, 1 * kMs);
    EXPECT_EQ(limiter.Evaluate(false), 0);
    EXPECT_EQ(limiter.GetHistory(CpuUsageLimiter::kPerVoiceHistory).count, 3);
}

TEST(CpuUsageLimiter, EstimateOfVoicesThatFit)
{
    struct Case
    {
        float budget;
        std::int64_t start, perVoice, overhead;
        std::optional<std::uint32_t> voices;
    };
    const Case cases[] = {
        {0.0f, 0, 1 * kMs, 0, std::nullopt},        // off
        {50.0f, 0, 0, 1 * kMs, std::nullopt},       // nothing measured per voice
        {50.0f, kMs / 2, 1 * kMs, 3 * kMs / 2, 3u}, // room 25 % / 10 % per voice, + 1
        {50.0f, 2 * kMs, 1 * kMs, 3 * kMs / 2, 2u}, // the start is the larger cost: room 15 %
        {50.0f, 0, 3 * kMs, 3 * kMs, 0u},           // no room at all
        {100.0f, 0, 3 * kMs / 10, 0, 33u},          // room 97 % / 3 %, + 1
    };
    for (const Case& c : cases)
    {
        Limited l(c.budget);
        ScriptBlock(l.limiter, c.start, c.perVoice, c.perVoice + c.overhead);
        EXPECT_EQ(l.limiter.EstimateVoices(), c.voices) << c.budget << " " << c.perVoice;
    }
}

TEST(CpuUsageLimiter, VoicesToShed)
{
    struct Case
    {
        float budget;
        std::int64_t perVoice, overhead;
        std::uint32_t active, killing, shed;
    };
    const Case cases[] = {
        {50.0f, 1 * kMs, kMs / 2, 6, 0, 2},  // predicted 65 %
        {50.0f, 1 * kMs, kMs / 2, 5, 0, 1},  // 55 %
        {53.0f, 1 * kMs, kMs / 2, 5, 0, 0},  // 55 % is over the budget but under 105 % of it
        {50.0f, 1 * kMs, kMs / 2, 6, 2, 0},  // the fading voices no longer count
        {50.0f, 1 * kMs, 10 * kMs, 1, 0, 1}, // never more than are active
        {99.0f, 1 * kMs, kMs / 2, 10, 0, 1}, // 105 % is over the 100 % cap of 105 % x 99
        {0.0f, 1 * kMs, 9 * kMs, 8, 0, 0},   // off
    };
    for (const Case& c : cases)
    {
        Limited l(c.budget);
        ScriptBlock(l.limiter, 0, c.perVoice, c.perVoice + c.overhead);
        EXPECT_EQ(l.limiter.VoicesToShed(c.active, c.killing), c.shed)
            << c.budget << " " << c.active << " " << c.killing;
    }
}

TEST(CpuUsageLimiter, MeasuresRealDurationsOnlyWhenOn)
{
    Limited l(0.0f);
    CpuUsageLimiter& limiter = l.limiter;

    limiter.StartMeasure(CpuUsageLimiter::kVoicesProcess);
    limiter.EndMeasure(CpuUsageLimiter::kVoicesProcess);
    EXPECT_EQ(limiter.GetHistory(CpuUsageLimiter::kVoicesHistory).count, 0) << "nothing is measured when off";

    limiter.SetBudget(80.0f);
    const auto begin = std::chrono::steady_clock::now();
    limiter.StartMeasure(CpuUsageLimiter::kVoicesProcess);
    while (std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(2))
    {
    }
    limiter.EndMeasure(CpuUsageLimiter::kVoicesProcess);
    const auto waited = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin);
    const std::int64_t measured = limiter.GetHistory(CpuUsageLimiter::kVoicesHistory).Last();
    // The time-stamp counter converted to nanoseconds agrees with the clock.
    EXPECT_GT(measured, 2 * kMs * 8 / 10);
    EXPECT_LT(measured, waited.count() * 12 / 10);

    limiter.ClearStatistics();
    for (int i = 0; i < CpuUsageLimiter::kHistoryCount; ++i)
        EXPECT_EQ(limiter.GetHistory(i).count, 0);
}

// ---------------------------------------------------------------------------
// The voice manager with the limiter

TEST(VoiceManagerWithLimiter, DeferredNotesStartInALaterBlockWhileHeld)
{
    fake::VoiceOwner owner;
    owner.GetCpuLimiter().SetScale(kRate, kLimiterFrames);
    owner.GetCpuLimiter().SetBudget(50.0f);
    owner.Block();
    owner.On(60); // nothing sounds yet: starts
    owner.On(61); // a voice sounds but no block was measured: deferred
    owner.On(62);
    EXPECT_EQ(owner.Take(), std::vector<std::string>{"start 0 n60"});
    EXPECT_EQ(owner.GetDeferredCount(), 2u);
    EXPECT_EQ(owner.WaitingNoteCount(), 2u);
    owner.Off(62);
    owner.PostEventPass();
    // 61 was tried again but a voice started in this block: deferred again;
    // 62 is no longer held and is dropped.
    ASSERT_EQ(owner.GetDeferredCount(), 1u);
    EXPECT_EQ(owner.GetDeferred(0).note, 61);
    EXPECT_EQ(owner.GetDeferred(0).retry, 1);
    EXPECT_TRUE(owner.Take().empty());

    owner.Block();
    owner.PostEventPass();
    EXPECT_EQ(owner.Take(), std::vector<std::string>{"start 1 n61"});
    EXPECT_EQ(owner.GetDeferredCount(), 0u);
}

TEST(VoiceManagerWithLimiter, ANoteDeferredBeforeAResetGoesWithItAndItsKeyPressedAgainSoundsOnce)
{
    fake::VoiceOwner owner;
    owner.GetCpuLimiter().SetScale(kRate, kLimiterFrames);
    owner.GetCpuLimiter().SetBudget(50.0f);
    owner.Block();
    owner.On(60);
    owner.On(61); // deferred
    ASSERT_EQ(owner.GetDeferredCount(), 1u);
    owner.Take();
    // A reset lets every key go and empties the voices, the held-back note too.
    owner.ClearHeldNotes();
    owner.Reset();
    ASSERT_TRUE(owner.GetActiveList().Empty());
    EXPECT_EQ(owner.GetDeferredCount(), 0u);
    // The same key again in the first block after it: one voice, not the new
    // press and the old held-back note replayed beside it; nor in the next pass.
    owner.Block();
    owner.On(61);
    owner.PostEventPass();
    EXPECT_EQ(owner.Take(), std::vector<std::string>{"start 0 n61"});
    owner.Block();
    owner.PostEventPass();
    EXPECT_TRUE(owner.Take().empty());
    EXPECT_EQ(owner.ActiveCount(), 1u);
    EXPECT_EQ(owner.GetDeferredCount(), 0u);
}

TEST(VoiceManagerWithLimiter, TheDeferredListHoldsSixteenNotes)
{
    fake::VoiceOwner owner;
    owner.GetCpuLimiter().SetScale(kRate, kLimiterFrames);
    owner.GetCpuLimiter().SetBudget(50.0f);
    owner.Block();
    for (int key = 40; key < 70; ++key)
        owner.On(key);
    EXPECT_EQ(owner.ActiveCount(), 1u);
    EXPECT_EQ(owner.GetDeferredCount(), 16u);
    EXPECT_EQ(owner.GetDeferred(15).note, 56);
}

TEST(VoiceManagerWithLimiter, AVoiceStartedUnderTheLimiterIsFreedEvenWhenItsKeyWentUp)
{
    fake::VoiceOwner owner;
    CpuUsageLimiter& limiter = owner.GetCpuLimiter();
    limiter.SetScale(kRate, kLimiterFrames);
    limiter.SetBudget(50.0f);
    owner.Block();
    owner.On(60);
    // One voice costs 10 %, the overhead 10 %, a start 25 %: one more voice
    // fits, but not with its start in this block. (The block's full time
    // includes the one start made in it.)
    ScriptBlock(limiter, 5 * kMs / 2, 1 * kMs, 9 * kMs / 2);
    owner.Block();
    owner.On(61);
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"start 0 n60", "start 1 n61"}));
    EXPECT_TRUE(owner.GetStartedList().Contains(1));
    EXPECT_FALSE(owner.GetActiveList().Contains(1));
    EXPECT_EQ(owner.ActiveAndStartedCount(), 2u);
    owner.Off(61);
    owner.PostEventPass();

    owner.Block();
    EXPECT_TRUE(owner.GetActiveList().Contains(1));
    EXPECT_TRUE(owner.GetStartedList().Empty());
    owner.Finish(1);
    owner.PostEventPass();
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"release 1", "freed 1"}));
    EXPECT_EQ(owner.GetVoice(1).state, 0);
}

namespace
{
/** Six voices (keys 60 to 65, voices 0 to 5) started with the limiter off. */
void StartSixVoices(fake::VoiceOwner& owner)
{
    owner.GetCpuLimiter().SetScale(kRate, kLimiterFrames);
    owner.Block();
    for (int key = 60; key < 66; ++key)
        owner.On(key);
}

/** A block over a budget of 50 %: 10 % a voice for six voices, 5 % overhead. */
void SixVoicesOverBudget(CpuUsageLimiter& limiter)
{
    limiter.SetBudget(50.0f);
    limiter.BeginBlock();
    ScriptBlock(limiter, 0, 6 * kMs, 13 * kMs / 2);
}
} // namespace

TEST(VoiceManagerWithLimiter, SheddingAndThePolyphonyDisplay)
{
    fake::VoiceOwner owner;
    CpuUsageLimiter& limiter = owner.GetCpuLimiter();
    StartSixVoices(owner);
    owner.Take();

    // Off: nothing is shed.
    EXPECT_EQ(owner.ShedVoicesForLoad(), 0u);
    EXPECT_FALSE(owner.IsShedding());

    limiter.SetBudget(50.0f);
    limiter.BeginBlock();
    ScriptBlock(limiter, 0, 6 * kMs, 13 * kMs / 2); // 10 % per voice, 5 % overhead, six voices
    EXPECT_EQ(owner.ShedVoicesForLoad(), 2u);
    EXPECT_TRUE(owner.IsShedding());
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"kill 0", "kill 1"}));
    EXPECT_EQ(owner.CountFadingVoices(), 2u);
    EXPECT_FALSE(owner.TickPolyphonyDisplay().has_value());
    EXPECT_EQ(owner.GetDisplayCountdown(), 10);

    // Quiet blocks: the display is refreshed only after ten of them.
    limiter.BeginBlock();
    EXPECT_EQ(owner.ShedVoicesForLoad(), 0u) << "the fading voices are already counted off";
    for (int block = 1; block < 10; ++block)
        EXPECT_FALSE(owner.TickPolyphonyDisplay().has_value()) << block;
    const std::optional<std::uint32_t> shown = owner.TickPolyphonyDisplay();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, std::min<std::uint32_t>(16, *limiter.EstimateVoices()));
    EXPECT_FALSE(owner.TickPolyphonyDisplay().has_value()) << "asked once per countdown";

    // A block with a voice start under the limiter restarts the countdown.
    limiter.BeginBlock();
    owner.Finish(0);
    owner.PostEventPass();
    limiter.SetBudget(100.0f);
    owner.On(70);
    ASSERT_GT(limiter.GetVoiceStarts(), 0u);
    EXPECT_FALSE(owner.TickPolyphonyDisplay().has_value());
    EXPECT_EQ(owner.GetDisplayCountdown(), 10);
}

// After a block that shed, a block far over budget: the limiter sheds at most
// the active voices, and a block with none sheds nothing, clears the flag and
// lets the display count down.
TEST(VoiceManagerWithLimiter, SheddingIsBoundByTheActiveVoices)
{
    struct Case
    {
        std::uint32_t left; // voices still active
        std::uint32_t shed;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 3}})
    {
        fake::VoiceOwner owner;
        CpuUsageLimiter& limiter = owner.GetCpuLimiter();
        StartSixVoices(owner);
        SixVoicesOverBudget(limiter);
        ASSERT_EQ(owner.ShedVoicesForLoad(), 2u) << c.left;
        ASSERT_TRUE(owner.IsShedding()) << c.left;
        ASSERT_FALSE(owner.TickPolyphonyDisplay().has_value());
        for (std::uint32_t voice = 0; voice < 6 - c.left; ++voice)
            owner.Finish(voice);
        owner.PostEventPass();
        owner.Block();
        ASSERT_EQ(owner.ActiveCount(), c.left);
        owner.Take();
        // The overhead alone is six times the budget.
        ScriptBlock(limiter, 0, static_cast<std::int64_t>(c.left) * kMs,
                    static_cast<std::int64_t>(c.left) * kMs + 30 * kMs);
        EXPECT_EQ(owner.ShedVoicesForLoad(), c.shed) << c.left;
        EXPECT_EQ(owner.IsShedding(), c.shed > 0) << c.left;
        EXPECT_EQ(owner.Take().size(), c.shed) << c.left;
        EXPECT_FALSE(owner.TickPolyphonyDisplay().has_value()) << c.left;
        EXPECT_EQ(owner.GetDisplayCountdown(), c.shed > 0 ? 10 : 9) << c.left;
    }
}

// The block's end through FinishLoadBlock gives, block by block, what
// ShedVoicesForLoad then TickPolyphonyDisplay give: a block that sheds, every
// voice ending while the display counts down, the countdown's end, a note
// started under the limiter and ended in the same block, and a shed asked on
// its own.
TEST(VoiceManagerWithLimiter, FinishingALoadBlockGivesWhatItsTwoStepsGive)
{
    std::unique_ptr<fake::VoiceOwner> owners[2];
    const auto both = [&](const auto& action) {
        for (const std::unique_ptr<fake::VoiceOwner>& owner : owners)
            action(*owner);
    };
    // Six voices started with the limiter off.
    const auto start = [&] {
        for (std::unique_ptr<fake::VoiceOwner>& owner : owners)
            owner = std::make_unique<fake::VoiceOwner>();
        both(StartSixVoices);
    };
    start();
    fake::VoiceOwner& stepped = *owners[0];
    int block = 0;
    std::uint32_t shown = 0;
    const auto end = [&] {
        fake::VoiceOwner& twoSteps = *owners[0];
        fake::VoiceOwner& oneCall = *owners[1];
        twoSteps.ShedVoicesForLoad();
        const std::optional<std::uint32_t> expected = twoSteps.TickPolyphonyDisplay();
        const std::optional<std::uint32_t> got = oneCall.FinishLoadBlock();
        EXPECT_EQ(got, expected) << block;
        EXPECT_EQ(oneCall.IsShedding(), twoSteps.IsShedding()) << block;
        EXPECT_EQ(oneCall.GetDisplayCountdown(), twoSteps.GetDisplayCountdown()) << block;
        EXPECT_EQ(oneCall.Take(), twoSteps.Take()) << block;
        shown += expected.has_value() ? 1 : 0;
        ++block;
    };
    end(); // the limiter off
    both([](fake::VoiceOwner& owner) { SixVoicesOverBudget(owner.GetCpuLimiter()); });
    end();
    ASSERT_TRUE(stepped.IsShedding());
    both([](fake::VoiceOwner& owner) {
        for (std::uint32_t voice = 0; voice < 6; ++voice)
            owner.Finish(voice);
        owner.PostEventPass();
    });
    for (int k = 0; k < 12; ++k)
    {
        both([](fake::VoiceOwner& owner) { owner.Block(); });
        ASSERT_EQ(stepped.ActiveCount(), 0u);
        end();
    }
    EXPECT_EQ(shown, 1u) << "the countdown ran out with no voice left";
    // A note started and ended within one block: no voice is left, but the
    // start under the limiter restarts the countdown.
    both([](fake::VoiceOwner& owner) {
        owner.Block();
        owner.On(70);
        for (std::uint32_t voice = 0; voice < 16; ++voice)
            owner.Finish(voice);
        owner.PostEventPass();
    });
    ASSERT_GT(stepped.GetCpuLimiter().GetVoiceStarts(), 0u);
    ASSERT_EQ(stepped.ActiveCount(), 0u);
    end();
    EXPECT_EQ(stepped.GetDisplayCountdown(), 10);
    for (int k = 0; k < 12; ++k)
    {
        both([](fake::VoiceOwner& owner) { owner.Block(); });
        end();
    }
    EXPECT_EQ(shown, 2u);

    // A shed asked on its own leaves the flag set with no countdown; the
    // next block's end, after every voice ended, clears it.
    start();
    both([](fake::VoiceOwner& owner) {
        SixVoicesOverBudget(owner.GetCpuLimiter());
        owner.ShedVoicesForLoad();
        for (std::uint32_t voice = 0; voice < 16; ++voice)
            owner.Finish(voice);
        owner.PostEventPass();
        owner.Block();
    });
    ASSERT_TRUE(owners[0]->IsShedding());
    ASSERT_EQ(owners[0]->GetDisplayCountdown(), 0);
    ASSERT_EQ(owners[0]->ActiveCount(), 0u);
    end();
    EXPECT_FALSE(owners[1]->IsShedding());
}
