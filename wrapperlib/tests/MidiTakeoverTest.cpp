// The takeover of assigned MIDI controllers: each mode against the parameter's value,
// the memory of the controllers' cells (pages written only for a controller that
// sends), resets from other threads and parameters moved elsewhere.

#include "Midi/MidiTakeover.h"

#include "../../basictools/tests/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#if defined(ORVELLA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

using namespace Quilvane::WrapperLib;

// The takeover of assigned MIDI controllers: a sequence of controller values
// against a parameter value per mode, and what reaches the parameter.
TEST(MidiTakeover, EachModeDecidesWhetherAndWhereTheParameterMoves)
{
    struct Step
    {
        float mIncoming;
        bool mMoves;
        float mExpected; // when it moves
    };
    struct Case
    {
        const char* mName;
        std::int32_t mMode;
        float mStart; // the parameter's value before the first step
        float mMinimum, mMaximum;
        std::vector<Step> mSteps;
    };
    using M = MidiTakeoverMemory;
    const Case cases[] = {
        {"none jumps", M::kNone, 0.5f, 0.0f, 1.0f, {{0.1f, true, 0.1f}, {0.9f, true, 0.9f}}},
        {"knob jumps", M::kKnob, 0.5f, 0.0f, 1.0f, {{0.2f, true, 0.2f}}},
        {"hook waits until the knob passes the value",
         M::kHook,
         0.5f,
         0.0f,
         1.0f,
         {{0.1f, false, 0.0f}, {0.3f, false, 0.0f}, {0.6f, true, 0.6f}, {0.2f, true, 0.2f}}},
        {"hook takes a value within 1/128 at once", M::kHook, 0.5f, 0.0f, 1.0f, {{0.5078f, true, 0.5078f}}},
        {"hook waits beyond 1/128", M::kHook, 0.5f, 0.0f, 1.0f, {{0.509f, false, 0.0f}}},
        {"hook waits from above too",
         M::kHook,
         0.5f,
         0.0f,
         1.0f,
         {{0.9f, false, 0.0f}, {0.7f, false, 0.0f}, {0.45f, true, 0.45f}}},
        // The parameter at 0.2, the controller up from 0.4 to 0.5: the parameter has 0.8 left, the
        // controller 0.5, so it moves 0.8 x 0.1 / 0.5 = 0.16; then 0.64 x 0.1 / 0.4; passing the
        // controller it takes it over.
        {"scale needs a first value, then moves in proportion",
         M::kScale,
         0.2f,
         0.0f,
         1.0f,
         {{0.4f, false, 0.0f}, {0.5f, true, 0.36f}, {0.6f, true, 0.52f}, {0.9f, true, 0.9f}, {0.3f, true, 0.3f}}},
        // Down from 0.8 to 0.5 with the parameter at 0.4: the controller has more left (0.5) than
        // the parameter (0.4), which moves 0.8 of its share, -0.3 x 0.8 x 0.4 / 0.5.
        {"scale downwards where the controller has further to go",
         M::kScale,
         0.4f,
         0.2f,
         0.8f,
         {{0.8f, false, 0.0f}, {0.5f, true, 0.208f}}},
        // A parameter with far to go moves at least 1/64 for a small move of the controller.
        {"scale moves at least 1/64",
         M::kScale,
         0.1f,
         0.0f,
         1.0f,
         {{0.5f, false, 0.0f}, {0.502f, true, 0.1f + 1.0f / 64.0f}}},
        // A relative encoder's sign-magnitude code n = value x 128 becomes a value around the
        // centre 64/127, whatever the parameter holds: 1 is one step up, 65 one step down.
        {"legacy relative converts each step",
         M::kLegacyRelative,
         0.5f,
         0.0f,
         1.0f,
         {{1.0f / 128.0f, true, 65.0f / 127.0f}, {65.0f / 128.0f, true, 63.0f / 127.0f}, {0.0f, true, 64.0f / 127.0f}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        MidiTakeoverMemory memory;
        float parameter = test.mStart;
        for (std::size_t index = 0; index < test.mSteps.size(); ++index)
        {
            const Step& step = test.mSteps[index];
            float out = -9.0f;
            const bool moves =
                memory.Apply(0, 74, 2, test.mMode, step.mIncoming, parameter, test.mMinimum, test.mMaximum, out);
            ASSERT_EQ(step.mMoves, moves) << "step " << index;
            if (moves)
            {
                EXPECT_NEAR(step.mExpected, out, 1e-5f) << "step " << index;
                parameter = out;
            }
        }
    }
}

// An assignment made or removed on the message thread asks the owner of the
// memory to forget that one controller before its next value.
TEST(MidiTakeover, AControllersResetAskedFromAnotherThreadForgetsOnlyThatController)
{
    using M = MidiTakeoverMemory;
    MidiTakeoverMemory memory;
    float out = 0.0f;
    // Knobs that reached their parameters hold them: (7, 0) in both configurations, (8, 0), (7, 1).
    const std::int32_t held[][3] = {{0, 7, 0}, {1, 7, 0}, {0, 8, 0}, {0, 7, 1}};
    for (const auto& knob : held)
        ASSERT_TRUE(memory.Apply(knob[0], knob[1], knob[2], M::kHook, 0.5f, 0.5f, 0.0f, 1.0f, out));
    std::thread([&] {
        memory.RequestReset(7, 0);
        memory.RequestReset(130, 0); // out of range: ignored
        memory.RequestReset(7, -1);
    }).join();

    // (7, 0) starts over in both configurations: it must come back to the parameter first.
    EXPECT_FALSE(memory.Apply(0, 7, 0, M::kHook, 0.9f, 0.5f, 0.0f, 1.0f, out));
    EXPECT_FALSE(memory.Apply(1, 7, 0, M::kHook, 0.9f, 0.5f, 0.0f, 1.0f, out));
    // The others still hold theirs.
    EXPECT_TRUE(memory.Apply(0, 8, 0, M::kHook, 0.9f, 0.5f, 0.0f, 1.0f, out));
    EXPECT_TRUE(memory.Apply(0, 7, 1, M::kHook, 0.9f, 0.5f, 0.0f, 1.0f, out));
    // The request is served once: from here (7, 0) remembers again and takes over when it passes.
    EXPECT_TRUE(memory.Apply(0, 7, 0, M::kHook, 0.4f, 0.5f, 0.0f, 1.0f, out));
    EXPECT_FLOAT_EQ(0.4f, out);
}

// The cells (some 49 KB per memory, two memories per instance) are fresh zero
// pages, a forgotten cell being kept as zeros: only a controller that sends
// brings its page into memory, and forgetting writes only cells that hold
// something.
TEST(MidiTakeover, OnlyAControllerThatSendsBringsItsCellsIntoMemory)
{
    using M = MidiTakeoverMemory;
    M memory;
    const auto ownPages = [&memory] { return residentpages::OwnPages(memory.CellBlock(), M::CellBlockBytes()); };
    EXPECT_EQ(ownPages(), 0u) << "made";
    // Every cell reads as forgotten; reading, resetting and asked-for resets write none.
    for (std::int32_t configuration = 0; configuration < M::kConfigurations; ++configuration)
        for (std::int32_t channel = 0; channel < M::kChannels; ++channel)
            for (std::int32_t controller = 0; controller < M::kControllers; ++controller)
            {
                const std::optional<M::Cell> cell = memory.Find(configuration, controller, channel);
                ASSERT_TRUE(cell.has_value());
                ASSERT_EQ(cell->mLast, -1.0f);
                ASSERT_EQ(cell->mReference, -1.0f);
                ASSERT_EQ(cell->mState, 0);
            }
    memory.Reset();
    memory.RequestReset();
    memory.RequestReset(7, 3);
    float out = 0.0f;
    // A relative encoder keeps nothing; its value carries out both asked-for resets.
    EXPECT_TRUE(memory.Apply(1, 7, 3, M::kLegacyRelative, 0.25f, 0.5f, 0.0f, 1.0f, out));
    EXPECT_EQ(ownPages(), 0u) << "after reading, a reset, both asked-for resets carried out and a relative value";

    // One knob away from its parameter: its cell holds exactly what it was given.
    const float knob = 0.3000001f;
    const float parameter = 0.7123457f;
    EXPECT_FALSE(memory.Apply(1, 7, 3, M::kHook, knob, parameter, 0.0f, 1.0f, out));
    EXPECT_EQ(out, parameter);
    const std::optional<M::Cell> cell = memory.Find(1, 7, 3);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(std::memcmp(&cell->mLast, &knob, sizeof knob), 0);
    EXPECT_EQ(std::memcmp(&cell->mReference, &parameter, sizeof parameter), 0);
    EXPECT_EQ(cell->mState, 0);
    EXPECT_EQ(ownPages(), 1u) << "after one knob";
    // Forgotten again, and no other page written by the reset.
    memory.Reset();
    EXPECT_EQ(memory.Find(1, 7, 3)->mLast, -1.0f);
    EXPECT_EQ(ownPages(), 1u) << "after a reset";
}

/** Minor page faults of the calling thread so far. */
long TakeoverThreadFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/** How many of the machine's pages the bytes [first, last] of each range lie on. */
std::size_t TakeoverPagesUnder(std::uintptr_t begin, std::initializer_list<std::pair<std::size_t, std::size_t>> ranges)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::vector<std::uintptr_t> pages;
    for (const auto& [first, last] : ranges)
        for (std::uintptr_t at = (begin + first) / page; at <= (begin + last) / page; ++at)
            pages.push_back(at);
    std::sort(pages.begin(), pages.end());
    return static_cast<std::size_t>(std::unique(pages.begin(), pages.end()) - pages.begin());
}

TEST(MidiTakeover, NeitherAResetNorAControllersFirstValueMapsInAPageItDoesNotWrite)
{
    using M = MidiTakeoverMemory;
    M memory;
    const auto begin = reinterpret_cast<std::uintptr_t>(memory.CellBlock());
    // The bytes of a cell, by its place in the block: configuration, channel, controller.
    constexpr std::size_t kCellBytes =
        M::CellBlockBytes() / (std::size_t(M::kConfigurations) * M::kChannels * M::kControllers);
    const auto cellBytes = [](std::size_t cell) { return std::pair{cell * kCellBytes, (cell + 1) * kCellBytes - 1}; };
    const std::size_t knob = (std::size_t(1) * M::kChannels + 3) * M::kControllers + 7;
    // Present pages, the shared zero page that a first read maps in included.
    const auto mappedPages = [begin] {
        bool failed = false;
        const std::size_t pages = residentpages::ResidentPages(begin, begin + M::CellBlockBytes(), failed);
        EXPECT_FALSE(failed);
        return pages;
    };
    float out = 0.0f;
    memory.Reset();
    memory.RequestReset();
    memory.RequestReset(7, 3);
    // A relative value of controller 7 on channel 3 carries out both asked-for resets.
    EXPECT_TRUE(memory.Apply(1, 7, 3, M::kLegacyRelative, 0.25f, 0.5f, 0.0f, 1.0f, out));
    EXPECT_EQ(mappedPages(), 0u) << "after a reset and both asked-for resets";

    // A knob away from its parameter: one page written, none read before.
    {
        M warm; // the code and the stack are in memory before the count
        EXPECT_FALSE(warm.Apply(1, 7, 3, M::kHook, 0.3f, 0.7f, 0.0f, 1.0f, out));
        TakeoverThreadFaults();
    }
    const long faults = TakeoverThreadFaults();
    EXPECT_FALSE(memory.Apply(1, 7, 3, M::kHook, 0.3f, 0.7f, 0.0f, 1.0f, out));
#if !defined(ORVELLA_ADDRESS_SANITIZER) // the checker's own shadow pages fault as well
    EXPECT_EQ(TakeoverThreadFaults() - faults, 1) << "a controller's first value";
#endif
    (void)faults;
    const std::size_t knobPages = TakeoverPagesUnder(begin, {cellBytes(knob)});
    ASSERT_EQ(knobPages, 1u) << "the knob's cell lies on one page";
    EXPECT_EQ(mappedPages(), knobPages) << "after one knob";
    memory.Reset();
    EXPECT_EQ(memory.Find(1, 7, 3)->mLast, -1.0f);
    EXPECT_EQ(mappedPages(), knobPages) << "after a reset of one knob";

    // A cell across two of the mask's 4 KiB spans (bytes 4092 to 4103; on a machine of
    // 4 KiB pages, across two pages) is remembered as a whole: the hook takes the
    // parameter once the knob passes it.
    constexpr std::size_t kAcross = 341;
    static_assert(kAcross * kCellBytes < 4096 && (kAcross + 1) * kCellBytes > 4096, "the cell crosses 4096");
    const auto channel = static_cast<std::int32_t>(kAcross / M::kControllers);
    const auto controller = static_cast<std::int32_t>(kAcross % M::kControllers);
    EXPECT_FALSE(memory.Apply(0, controller, channel, M::kHook, 0.3f, 0.5f, 0.0f, 1.0f, out));
    EXPECT_TRUE(memory.Apply(0, controller, channel, M::kHook, 0.6f, 0.5f, 0.0f, 1.0f, out));
    EXPECT_EQ(out, 0.6f);
    // The pages of both cells, however large the machine's pages are.
    EXPECT_EQ(mappedPages(), TakeoverPagesUnder(begin, {cellBytes(knob), cellBytes(kAcross)}))
        << "after the knob across two spans";
}

#if defined(ORVELLA_ADDRESS_SANITIZER)
TEST(MidiTakeover, AnOverrunPastTheCellsIsReportedAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto memory = std::make_unique<MidiTakeoverMemory>();
    const std::size_t bytes = MidiTakeoverMemory::CellBlockBytes();
    void* const block = const_cast<void*>(memory->CellBlock());
    const volatile unsigned char* at = static_cast<const unsigned char*>(block);
    EXPECT_EQ(__asan_region_is_poisoned(block, bytes), nullptr);
    EXPECT_DEATH((void)at[bytes], "use-after-poison");
    EXPECT_DEATH((void)at[bytes + 3000], "use-after-poison");
    memory.reset();
    EXPECT_EQ(__asan_region_is_poisoned(block, bytes + Quilvane::WrapperLib::FreshPagesTail(bytes)), nullptr)
        << "returned";
}
#endif

TEST(MidiTakeover, AParameterMovedElsewhereIsReleasedAndAResetForgetsTheKnob)
{
    MidiTakeoverMemory memory;
    float out = 0.0f;
    ASSERT_TRUE(memory.Apply(0, 7, 0, MidiTakeoverMemory::kHook, 0.5f, 0.5f, 0.0f, 1.0f, out));
    // Held: the next values follow while the parameter keeps what the knob gave it.
    EXPECT_TRUE(memory.Apply(0, 7, 0, MidiTakeoverMemory::kHook, 0.7f, 0.5f, 0.0f, 1.0f, out));
    EXPECT_FLOAT_EQ(0.7f, out);
    // The parameter was moved elsewhere (to 0.2): the knob at 0.8 must come back to it.
    EXPECT_FALSE(memory.Apply(0, 7, 0, MidiTakeoverMemory::kHook, 0.8f, 0.2f, 0.0f, 1.0f, out));
    // Other controllers, channels and configurations keep their own memory.
    EXPECT_TRUE(memory.Apply(1, 7, 0, MidiTakeoverMemory::kHook, 0.2f, 0.2f, 0.0f, 1.0f, out));
    EXPECT_FLOAT_EQ(0.8f, memory.Find(0, 7, 0)->mLast);
    EXPECT_FLOAT_EQ(-1.0f, memory.Find(0, 7, 1)->mLast);
    // Out-of-range cells are not remembered and do not refuse the value.
    EXPECT_FALSE(memory.Find(0, 130, 0).has_value());
    EXPECT_TRUE(memory.Apply(0, 130, 0, MidiTakeoverMemory::kHook, 0.9f, 0.1f, 0.0f, 1.0f, out));

    memory.Reset();
    const std::optional<MidiTakeoverMemory::Cell> cell = memory.Find(0, 7, 0);
    ASSERT_TRUE(cell.has_value());
    EXPECT_FLOAT_EQ(-1.0f, cell->mLast);
    EXPECT_FLOAT_EQ(-1.0f, cell->mReference);
    EXPECT_EQ(0, cell->mState);
    // After the reset the knob's earlier values are forgotten: it must reach the value again.
    EXPECT_FALSE(memory.Apply(0, 7, 0, MidiTakeoverMemory::kHook, 0.9f, 0.5f, 0.0f, 1.0f, out));
}
