// The rebufferizer against a fake processor that renders output = input and
// records where each slice began: for fixed, shorter, varying, one-frame and
// longer host blocks, the output is the input delayed by exactly one slice
// (none when the host's fixed block size is a multiple of the slice), with no
// sample lost or duplicated; parameters, MIDI and outputs land where they
// belong.

#include "RebufferizerTestRig.h"

#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/LogTestSupport.h"
#include "Sanitizers.h"

#include "../../basictools/tests/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace rebufferizertest;
using Quilvane::Processor::Info_V6;

namespace
{

struct DelayCase
{
    const char* mName;
    std::uint32_t mSlice;
    std::vector<std::uint32_t> mPattern;
    bool mFixed;
    std::uint32_t mFixedSize;
    std::uint32_t mLatency;
};

class RebufferizerDelay : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(RebufferizerDelay, OutputIsInputDelayedByTheLatencyWithNothingLostOrDuplicated)
{
    const DelayCase& test = GetParam();
    constexpr std::uint32_t kTotal = 6144;
    Rig rig(test.mSlice, kTotal);
    rig.mRebufferizer.SetFixedHostBlockSize(test.mFixedSize, test.mFixed);
    for (std::uint32_t block : Blocks(test.mPattern, kTotal))
        ASSERT_TRUE(rig.Run(block));
    const Host& host = rig.mHost;
    const FakeEngine& engine = rig.mEngine;

    for (std::uint32_t frame = 0; frame < kTotal; ++frame)
    {
        const float expected = frame >= test.mLatency ? static_cast<float>(frame - test.mLatency + 1) : 0.0f;
        ASSERT_EQ(expected, host.mOutput[0][frame]) << "frame " << frame;
        ASSERT_EQ(-expected, host.mOutput[1][frame]) << "frame " << frame;
    }
    // Slices cover the input back to back, from its first frame.
    const std::size_t slices = (kTotal / test.mSlice);
    ASSERT_EQ(slices, engine.mSlices.size());
    for (std::size_t index = 0; index < slices; ++index)
    {
        ASSERT_EQ(static_cast<float>(index * test.mSlice + 1), engine.mSlices[index].mFirstInput) << index;
        ASSERT_EQ(test.mSlice, engine.mSlices[index].mFrames);
    }
}

INSTANTIATE_TEST_SUITE_P(
    HostBlocks, RebufferizerDelay,
    ::testing::Values(DelayCase{"FixedMultipleOfSlice", 32, {128}, true, 128, 0},
                      DelayCase{"FixedSizeNotPromised", 32, {128}, false, 128, 32},
                      DelayCase{"FixedButNotAMultiple", 44, {128}, true, 128, 44},
                      DelayCase{"ShorterThanSlice", 44, {32}, false, 0, 44},
                      DelayCase{"SameAsSlice", 44, {44}, false, 0, 44},
                      DelayCase{"Varying", 44, {1, 17, 44, 100, 3, 256, 43, 45, 7, 88, 512}, false, 0, 44},
                      DelayCase{"OneFrame", 48, {1}, false, 0, 48},
                      DelayCase{"LargerThanSlice", 44, {1000}, false, 0, 44},
                      DelayCase{"LargestBlock", 384, {4096}, false, 0, 384}),
    [](const ::testing::TestParamInfo<DelayCase>& paramInfo) { return std::string(paramInfo.param.mName); });

namespace
{
/** A processor side that writes slot MIDI only: slice k puts one event into slot list 0
    (through the record's own storage) at a position that walks over the slice, and, in
    two slices of three, two events into slot list 1 from its own memory at the slice's
    first and last frame. Each event names its slice (data bytes) and its position. */
struct SlotMidiEngine
{
    std::uint32_t mSlices = 0;
    MidiRecord mOwnList[2] = {};

    static MidiRecord Event(std::uint8_t status, std::uint32_t slice, std::int32_t offset)
    {
        return MakeMidiRecord(status, static_cast<std::uint8_t>(slice & 0x7F), static_cast<std::uint8_t>(slice >> 7),
                              offset);
    }

    static std::int32_t Render(void* context, QuilvaneProcessData* slice)
    {
        auto& engine = *static_cast<SlotMidiEngine*>(context);
        const std::uint32_t index = engine.mSlices++;
        const std::uint32_t frames = slice->frameCount;
        AppendSlotMidi(*slice->parts[0], ProcessDataCapacity::kSlotMidiOutput,
                       Event(0x90, index, static_cast<std::int32_t>((index * 13) % frames)));
        if (index % 3 != 2)
        {
            engine.mOwnList[0] = Event(0x91, index, 0);
            engine.mOwnList[1] = Event(0x91, index, static_cast<std::int32_t>(frames - 1));
            slice->parts[1]->records = engine.mOwnList;
            slice->parts[1]->count = 2;
        }
        return 1;
    }
};

struct SlotMidiCase
{
    const char* mName;
    std::uint32_t mSlice;
    std::vector<std::uint32_t> mPattern;
    std::uint32_t mFixedSize; // 0: no fixed block size promised
    /** Slices that begin before this frame are handed out without the slice delay. */
    std::uint32_t mAlignedUntil;
};

class RebufferizerSlotMidi : public ::testing::TestWithParam<SlotMidiCase>
{
};
} // namespace

TEST_P(RebufferizerSlotMidi, EverySlotEventReachesTheHostOnceInItsListAtItsSlicesFrame)
{
    // Carried over slice and block boundaries, each slot list's events reach the same
    // host list once, in order, at the frame the audio of their slice sounds: none lost,
    // doubled, late or in the other list.
    const SlotMidiCase& row = GetParam();
    constexpr std::uint32_t kTotal = 3000;
    Info_V6 info = MakeInfo(static_cast<std::int32_t>(row.mSlice));
    info.partCount = 2;
    Rebufferizer rebufferizer;
    ASSERT_TRUE(rebufferizer.SetUp(info, 0));
    rebufferizer.SetSliceSize(row.mSlice);
    if (row.mFixedSize > 0)
        rebufferizer.SetFixedHostBlockSize(row.mFixedSize, true);
    SlotMidiEngine engine;
    Host host(kTotal);
    host.mRecord.partCount = 2;

    struct Received
    {
        std::uint8_t mStatus;
        std::uint32_t mSlice;
        std::int64_t mFrame;
        bool operator==(const Received& other) const
        {
            return mStatus == other.mStatus && mSlice == other.mSlice && mFrame == other.mFrame;
        }
    };
    std::vector<Received> received[2];
    for (std::uint32_t block : Blocks(row.mPattern, kTotal))
    {
        host.Block(block);
        for (std::uint32_t list = 0; list < 2; ++list)
            host.mRecord.SlotMidiOutputList(list)->count = 0;
        ASSERT_TRUE(rebufferizer.Process(host.mRecord, &engine, &FakeEngine::Value, &engine, &SlotMidiEngine::Render));
        for (std::uint32_t list = 0; list < 2; ++list)
        {
            const PartNotes& notes = *host.mRecord.parts[list];
            for (std::int32_t index = 0; index < notes.count; ++index)
            {
                const MidiRecord& event = notes.records[index];
                ASSERT_GE(event.sampleOffset, 0) << row.mName;
                ASSERT_LT(event.sampleOffset, static_cast<std::int32_t>(block)) << row.mName;
                received[list].push_back({event.bytes[0],
                                          event.bytes[1] + (static_cast<std::uint32_t>(event.bytes[2]) << 7u),
                                          static_cast<std::int64_t>(host.mPosition) + event.sampleOffset});
            }
        }
        host.mPosition += block;
    }

    std::vector<Received> expected[2];
    for (std::uint32_t slice = 0; slice < engine.mSlices; ++slice)
    {
        const std::int64_t start = static_cast<std::int64_t>(slice) * row.mSlice;
        const std::int64_t sounds = start + (start < row.mAlignedUntil ? 0 : row.mSlice);
        auto expect = [&](std::uint32_t list, std::uint8_t status, std::int64_t offset) {
            if (sounds + offset < kTotal)
                expected[list].push_back({status, slice, sounds + offset});
        };
        expect(0, 0x90, (slice * 13) % row.mSlice);
        if (slice % 3 != 2)
        {
            expect(1, 0x91, 0);
            expect(1, 0x91, row.mSlice - 1);
        }
    }
    ASSERT_GE(engine.mSlices, kTotal / row.mSlice - 1) << row.mName;
    for (std::uint32_t list = 0; list < 2; ++list)
    {
        ASSERT_EQ(expected[list].size(), received[list].size()) << row.mName << ", list " << list;
        for (std::size_t index = 0; index < expected[list].size(); ++index)
        {
            const Received& want = expected[list][index];
            const Received& got = received[list][index];
            ASSERT_TRUE(want == got) << row.mName << ", list " << list << ", event " << index << ": expected slice "
                                     << want.mSlice << " (status " << int(want.mStatus) << ") at frame " << want.mFrame
                                     << ", got slice " << got.mSlice << " (status " << int(got.mStatus) << ") at frame "
                                     << got.mFrame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, RebufferizerSlotMidi,
    ::testing::Values(SlotMidiCase{"Varying", 44, {1, 33, 100, 7, 64, 43, 45}, 0, 0},
                      SlotMidiCase{"OneFrame", 32, {1}, 0, 0}, SlotMidiCase{"SliceAndOne", 32, {33}, 0, 0},
                      SlotMidiCase{"LongerThanSeveralSlices", 48, {500, 13, 700}, 0, 0},
                      // The last block, cut to 56 frames, takes the delay.
                      SlotMidiCase{"FixedFourSlices", 32, {128}, 128, 2944},
                      SlotMidiCase{"FixedButNotAMultiple", 32, {48}, 48, 0},
                      SlotMidiCase{"FixedThenOneShorterBlock", 32, {128, 128, 64, 128, 128}, 128, 256}),
    [](const ::testing::TestParamInfo<SlotMidiCase>& paramInfo) { return std::string(paramInfo.param.mName); });

namespace
{
/** The kinds of output list a slice can fill on its own. */
enum class ListKind
{
    kMidiOut,
    kParameters,
    kSlotMidi,
};

/** A processor side that fills one kind of output list only: slice k writes two
    entries, one at a position that walks over the slice and one at its last frame,
    each naming its slice and which of the two it is. */
struct OneListEngine
{
    ListKind mKind = ListKind::kMidiOut;
    std::uint32_t mSlices = 0;

    static std::int32_t Render(void* context, QuilvaneProcessData* slice)
    {
        auto& engine = *static_cast<OneListEngine*>(context);
        const std::uint32_t index = engine.mSlices++;
        const std::uint32_t frames = slice->frameCount;
        const std::int32_t offsets[2] = {static_cast<std::int32_t>((index * 13) % frames),
                                         static_cast<std::int32_t>(frames - 1)};
        for (std::uint32_t which = 0; which < 2; ++which)
        {
            const MidiRecord event =
                MakeMidiRecord(static_cast<std::uint8_t>(0x90 + which), static_cast<std::uint8_t>(index & 0x7F),
                               static_cast<std::uint8_t>(index >> 7), offsets[which]);
            switch (engine.mKind)
            {
            case ListKind::kMidiOut:
                AppendMidi(slice->midiOut, ProcessDataCapacity::kMidiOutput, event);
                break;
            case ListKind::kParameters:
                AppendParameter(slice->parametersOut, ProcessDataCapacity::kParameterOutput,
                                ParameterChange{static_cast<std::int32_t>(0x90 + which), offsets[which],
                                                static_cast<float>(index)});
                break;
            case ListKind::kSlotMidi:
                AppendSlotMidi(*slice->parts[1], ProcessDataCapacity::kSlotMidiOutput, event);
                break;
            }
        }
        return 1;
    }
};

struct ListKindCase
{
    const char* mName;
    ListKind mKind;
};

class RebufferizerListKinds : public ::testing::TestWithParam<ListKindCase>
{
};
} // namespace

TEST_P(RebufferizerListKinds, ASliceFillingOneListOnlyHasItsEntriesReachTheHostAtTheirFrames)
{
    // Each kind of output list, when it is the only one a slice fills, reaches the
    // host's list of that kind at the frame its slice's audio sounds (one slice
    // later), carried over block boundaries; the host's other lists stay empty.
    const ListKindCase& row = GetParam();
    constexpr std::uint32_t kSlice = 44;
    constexpr std::uint32_t kTotal = 2000;
    Info_V6 info = MakeInfo(static_cast<std::int32_t>(kSlice));
    info.partCount = 2;
    Rebufferizer rebufferizer;
    ASSERT_TRUE(rebufferizer.SetUp(info, 0));
    rebufferizer.SetSliceSize(kSlice);
    OneListEngine engine;
    engine.mKind = row.mKind;
    Host host(kTotal);
    host.mRecord.partCount = 2;

    // (which entry, slice, host frame) of every entry received.
    using Received = std::array<std::int64_t, 3>;
    std::vector<Received> received;
    for (std::uint32_t block : Blocks({1, 33, 100, 7, 64, 43, 45, 200}, kTotal))
    {
        host.Block(block);
        for (std::uint32_t list = 0; list < 2; ++list)
            host.mRecord.SlotMidiOutputList(list)->count = 0;
        ASSERT_TRUE(rebufferizer.Process(host.mRecord, &engine, &FakeEngine::Value, &engine, &OneListEngine::Render));
        const auto& record = host.mRecord;
        const std::int64_t position = host.mPosition;
        auto receiveMidi = [&](const MidiRecord* records, std::int32_t count) {
            for (std::int32_t index = 0; index < count; ++index)
            {
                const MidiRecord& event = records[index];
                ASSERT_LT(event.sampleOffset, static_cast<std::int32_t>(block));
                received.push_back(
                    {event.bytes[0] - 0x90, event.bytes[1] + (event.bytes[2] << 7), position + event.sampleOffset});
            }
        };
        const std::int32_t midiCount = static_cast<std::int32_t>(record.midiOut.count);
        const std::int32_t parameterCount = static_cast<std::int32_t>(record.parametersOut.count);
        const std::int32_t slotCounts[2] = {record.parts[0]->count, record.parts[1]->count};
        EXPECT_EQ(row.mKind == ListKind::kMidiOut ? midiCount : 0, midiCount) << row.mName;
        EXPECT_EQ(row.mKind == ListKind::kParameters ? parameterCount : 0, parameterCount) << row.mName;
        EXPECT_EQ(0, slotCounts[0]) << row.mName;
        EXPECT_EQ(row.mKind == ListKind::kSlotMidi ? slotCounts[1] : 0, slotCounts[1]) << row.mName;
        switch (row.mKind)
        {
        case ListKind::kMidiOut:
            receiveMidi(record.midiOut.records, midiCount);
            break;
        case ListKind::kParameters:
            for (std::int32_t index = 0; index < parameterCount; ++index)
            {
                const ParameterChange& change = record.parametersOut.records[index];
                ASSERT_LT(change.sampleOffset, static_cast<std::int32_t>(block));
                received.push_back(
                    {change.id - 0x90, static_cast<std::int64_t>(change.value), position + change.sampleOffset});
            }
            break;
        case ListKind::kSlotMidi:
            receiveMidi(record.parts[1]->records, slotCounts[1]);
            break;
        }
        host.mPosition += block;
    }

    std::vector<Received> expected;
    for (std::uint32_t slice = 0; slice < engine.mSlices; ++slice)
    {
        const std::int64_t sounds = static_cast<std::int64_t>(slice + 1) * kSlice;
        const std::int64_t offsets[2] = {(slice * 13) % kSlice, kSlice - 1};
        for (std::int64_t which = 0; which < 2; ++which)
            if (sounds + offsets[which] < kTotal)
                expected.push_back({which, slice, sounds + offsets[which]});
    }
    ASSERT_GE(engine.mSlices, kTotal / kSlice - 1) << row.mName;
    ASSERT_EQ(expected.size(), received.size()) << row.mName;
    for (std::size_t index = 0; index < expected.size(); ++index)
        ASSERT_EQ(expected[index], received[index])
            << row.mName << ", entry " << index << " (which, slice, host frame)";
}

INSTANTIATE_TEST_SUITE_P(Lists, RebufferizerListKinds,
                         ::testing::Values(ListKindCase{"MidiOutOnly", ListKind::kMidiOut},
                                           ListKindCase{"ParametersOnly", ListKind::kParameters},
                                           ListKindCase{"SlotMidiOnly", ListKind::kSlotMidi}),
                         [](const ::testing::TestParamInfo<ListKindCase>& paramInfo) {
                             return std::string(paramInfo.param.mName);
                         });

TEST(Rebufferizer, AShorterBlockInFixedModeTakesTheSliceDelayWithoutReplayingOutput)
{
    // A host promised 128-frame blocks, then sends a 64-frame block: from there
    // on the output trails by one slice; the slice already given is not given
    // again, so the output has a one-slice gap and no duplicate.
    constexpr std::uint32_t kSlice = 32;
    Rig rig(kSlice, 1024);
    rig.mRebufferizer.SetFixedHostBlockSize(128, true);
    for (const std::uint32_t block : {128u, 128u, 64u, 128u, 128u, 128u, 128u, 64u, 128u})
        ASSERT_TRUE(rig.Run(block));

    const std::uint32_t switchFrame = 256;
    for (std::uint32_t frame = 0; frame < rig.mHost.mPosition; ++frame)
    {
        float expected = 0.0f;
        if (frame < switchFrame)
            expected = static_cast<float>(frame + 1);
        else if (frame >= switchFrame + kSlice)
            expected = static_cast<float>(frame - kSlice + 1);
        ASSERT_EQ(expected, rig.mHost.mOutput[0][frame]) << "frame " << frame;
    }
}

/** An info with two auxiliary input channels besides the main ones. */
Info_V6 MakeInfoWithAuxiliary(std::int32_t sliceSize)
{
    Info_V6 info = MakeInfo(sliceSize);
    info.listCapacity = 2;
    return info;
}

/** The first input, output, feedback and auxiliary channel the last slice had. */
std::vector<const float*> LastChannels(const FakeEngine& engine)
{
    return {engine.mLastInput, engine.mLastOutput, engine.mLastFeedback, engine.mLastAuxiliary};
}

bool HoldsOnlyZeros(const float* channel)
{
    return std::all_of(channel, channel + Rebufferizer::kChannelFrames, [](float sample) { return sample == 0.0f; });
}

// Each channel holds kChannelFrames for the longest slice: only the frames the
// slices use come into memory, and a clear (a reset, a new slice size) leaves
// every frame a larger slice wrote at zero.
TEST(Rebufferizer, ChannelsHoldMemoryOnlyForTheFramesSlicesUsed)
{
    constexpr std::size_t kChannelBytes = Rebufferizer::kChannelFrames * sizeof(float);
    const auto resident = [](const float* channel) { return residentpages::ResidentPages(channel, kChannelBytes); };
    const char* const names[] = {"input", "output", "feedback", "auxiliary"};
    Rig rig(MakeInfoWithAuxiliary(32), 8192);
    rig.mHost.mAuxiliaryIn = true;
    for (int block = 0; block < 8; ++block)
        ASSERT_TRUE(rig.Run(256));
    std::vector<const float*> channels = LastChannels(rig.mEngine);
    for (std::size_t index = 0; index < channels.size(); ++index)
    {
        ASSERT_NE(nullptr, channels[index]) << names[index];
        EXPECT_EQ(1u, resident(channels[index])) << names[index] << ", 32-frame slices";
    }
    EXPECT_NE(0.0f, channels[3][0]) << "the auxiliary channel holds the host's frames";
    rig.mRebufferizer.Reset();
    EXPECT_EQ(1u, resident(rig.mEngine.mLastInput)) << "a reset clears the frames used, no more";

    // Slices of 2,048 frames, then of 32 again: the clear covers the larger ones' frames.
    rig.mRebufferizer.SetSliceSize(2048);
    ASSERT_TRUE(rig.Run(2048));
    ASSERT_TRUE(rig.Run(2048));
    channels = LastChannels(rig.mEngine);
    for (std::size_t index = 0; index < channels.size(); ++index)
        EXPECT_NE(0.0f, channels[index][2047]) << names[index];
    rig.mRebufferizer.SetSliceSize(32);
    rig.mRebufferizer.Reset();
    for (std::size_t index = 0; index < channels.size(); ++index)
        EXPECT_TRUE(HoldsOnlyZeros(channels[index])) << names[index] << " after 2,048-frame slices";
    ASSERT_TRUE(rig.Run(256));
    EXPECT_EQ(32u, rig.mEngine.mSlices.back().mFrames);
}

// A rebufferizer set up without a later slice size takes the info's: its clears
// still cover the frames those slices wrote.
TEST(Rebufferizer, AResetAfterTheSetUpAloneLeavesNoFrameOfTheSlices)
{
    const char* const names[] = {"input", "output", "feedback", "auxiliary"};
    Rebufferizer rebufferizer;
    ASSERT_TRUE(rebufferizer.SetUp(MakeInfoWithAuxiliary(32), 0));
    FakeEngine engine;
    Host host(1024);
    host.mAuxiliaryIn = true;
    for (int block = 0; block < 4; ++block)
        ASSERT_TRUE(host.Run(rebufferizer, engine, 256));
    ASSERT_EQ(32u, engine.mSlices.back().mFrames);
    const std::vector<const float*> channels = LastChannels(engine);
    for (std::size_t index = 0; index < channels.size(); ++index)
    {
        ASSERT_NE(nullptr, channels[index]) << names[index];
        ASSERT_NE(0.0f, channels[index][31]) << names[index];
    }
    rebufferizer.Reset();
    for (std::size_t index = 0; index < channels.size(); ++index)
        EXPECT_TRUE(HoldsOnlyZeros(channels[index])) << names[index] << " after a reset";
}

TEST(Rebufferizer, ZeroFrameBlockRendersNothing)
{
    Rig rig(44, 64);
    EXPECT_TRUE(rig.Run(0));
    EXPECT_TRUE(rig.mEngine.mSlices.empty());
    EXPECT_EQ(0u, rig.mRebufferizer.GetPendingFrames());
}

TEST(Rebufferizer, ChannelCountsBeyondTheSetUpSkipTheBlockAndArePrintedLater)
{
    Rig rig(44, 64);
    ProcessDataWithBuffers& record = rig.mHost.Block(64);
    record.inputCount = 3;
    EXPECT_FALSE(rig.RunPrepared());
    record.inputCount = 2;
    record.auxiliaryCount = 0;
    EXPECT_FALSE(rig.RunPrepared());
    EXPECT_TRUE(rig.mEngine.mSlices.empty());

    // The processing thread printed nothing; the report prints the lines.
    const std::string folder = testsupport::FreshScratchFolder("rebufferizer-counts");
    logtest::StdoutCapture capture(folder + "/stdout.txt");
    rig.mRebufferizer.GetDiagnostics().Report();
    const std::string printed = capture.Finish();
    EXPECT_NE(std::string::npos, printed.find("Data input (3) bigger than rebufferizer init (2)\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("Data feedback (0) not equal to rebufferizer init (1)\n")) << printed;
}

TEST(Rebufferizer, FeedbackIsHandedOutWithTheAudio)
{
    Rig rig(44, 200);
    ASSERT_TRUE(rig.Run(100));
    // Block 0..99 with a slice delay of 44: frame 50 carries input frame 6.
    EXPECT_EQ(-7.0f, rig.mHost.mFeedback[50]);
    EXPECT_EQ(0.0f, rig.mHost.mFeedback[43]);
}

TEST(Rebufferizer, AuxiliaryInputsInABlockWithoutMainInputsReachTheSliceAtItsPositions)
{
    // An engine with auxiliary inputs only: the host's record brings them (extraEvents)
    // and no main inputs, MIDI or automation; every slice reads the host's samples of
    // its own frames, across blocks shorter and longer than a slice.
    constexpr std::uint32_t kSlice = 44;
    constexpr std::uint32_t kTotal = 1320; // 30 slices
    Info_V6 info = MakeInfo(static_cast<std::int32_t>(kSlice));
    info.listCapacity = 2;
    Rebufferizer rebufferizer;
    rebufferizer.SetUp(info, 0);
    rebufferizer.SetSliceSize(kSlice);

    std::vector<float> auxiliary[2];
    for (int channel = 0; channel < 2; ++channel)
    {
        auxiliary[channel].resize(kTotal);
        for (std::uint32_t frame = 0; frame < kTotal; ++frame)
            auxiliary[channel][frame] = static_cast<float>((channel + 1) * 10000 + frame);
    }
    struct Seen
    {
        std::vector<std::vector<float>> mSlices[2];
        std::uint32_t mCount = 0;
    } seen;
    auto render = [](void* context, QuilvaneProcessData* slice) -> std::int32_t {
        auto& into = *static_cast<Seen*>(context);
        into.mCount = slice->extraEventCount;
        const auto* const* channels = static_cast<float* const*>(slice->extraEvents);
        for (std::uint32_t channel = 0; channel < 2 && channel < slice->extraEventCount; ++channel)
            into.mSlices[channel].emplace_back(channels[channel], channels[channel] + slice->frameCount);
        return 1;
    };
    auto value = [](void*, std::int32_t) { return 0.0f; };

    ProcessDataWithBuffers record;
    std::vector<float> output[2] = {std::vector<float>(kTotal), std::vector<float>(kTotal)};
    std::vector<float> feedback(kTotal);
    float* feedbackPointer = feedback.data();
    float* outputPointers[2] = {};
    float* auxiliaryPointers[2] = {};
    record.outputCount = 2;
    record.inputs = nullptr;
    record.inputCount = 0;
    record.auxiliaryBuffers = &feedbackPointer;
    record.auxiliaryCount = 1;
    record.sampleRate = 48000.0f;
    record.header.sampleRate = 48000.0f;
    std::uint32_t position = 0;
    for (std::uint32_t block : Blocks({17, 100, 3, 44, 256, 1, 43, 45}, kTotal))
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            outputPointers[channel] = output[channel].data() + position;
            auxiliaryPointers[channel] = auxiliary[channel].data() + position;
        }
        feedbackPointer = feedback.data() + position;
        record.outputs = outputPointers;
        record.extraEvents = auxiliaryPointers;
        record.extraEventCount = 2;
        record.frameCount = block;
        ASSERT_TRUE(rebufferizer.Process(record, nullptr, value, &seen, render));
        position += block;
    }

    ASSERT_EQ(2u, seen.mCount);
    for (int channel = 0; channel < 2; ++channel)
    {
        ASSERT_EQ(kTotal / kSlice, seen.mSlices[channel].size());
        for (std::size_t index = 0; index < seen.mSlices[channel].size(); ++index)
            ASSERT_TRUE(std::equal(seen.mSlices[channel][index].begin(), seen.mSlices[channel][index].end(),
                                   auxiliary[channel].begin() + static_cast<std::ptrdiff_t>(index * kSlice)))
                << "channel " << channel << ", slice " << index << ": first sample "
                << seen.mSlices[channel][index].front();
    }
}

// ---------------------------------------------------------------------------
// Parameters

/** Slices' values of one id, in order. */
std::vector<std::vector<float>> ValuesPerSlice(const FakeEngine& engine, std::int32_t id)
{
    std::vector<std::vector<float>> values;
    for (const FakeEngine::Slice& slice : engine.mSlices)
    {
        values.emplace_back();
        for (const ParameterChange& change : slice.mParameters)
            if (change.id == id)
                values.back().push_back(change.value);
    }
    return values;
}

TEST(Rebufferizer, AutomationBetweenTwoPointsIsInterpolatedAtTheSlicePosition)
{
    Rig rig(20, 320);
    ASSERT_TRUE(rig.Run(64, {{5, 10, 0.2f}, {5, 30, 0.6f}}));

    const auto values = ValuesPerSlice(rig.mEngine, 5);
    ASSERT_EQ(3u, values.size());
    // Slice at 0: on the line from the processor's value just before the block.
    ASSERT_EQ(1u, values[0].size());
    EXPECT_NEAR(0.2f / 11.0f, values[0][0], 1e-6f);
    ASSERT_EQ(1u, values[1].size());
    EXPECT_FLOAT_EQ(0.4f, values[1][0]);
    ASSERT_EQ(1u, values[2].size());
    EXPECT_FLOAT_EQ(0.6f, values[2][0]);
    EXPECT_EQ(1, rig.mEngine.mValueQueries);

    // The next blocks do not automate the id: nothing is sent again.
    for (int block = 0; block < 4; ++block)
        ASSERT_TRUE(rig.Run(64));
    for (std::size_t slice = 3; slice < rig.mEngine.mSlices.size(); ++slice)
        EXPECT_TRUE(rig.mEngine.mSlices[slice].mParameters.empty()) << slice;
}

TEST(Rebufferizer, AValueArrivingInsideASliceReachesTheFollowingSlice)
{
    // Slice 44, blocks of 32: the point at frame 20 of the first block lies in
    // the first slice, which is sampled before it; the second block does not
    // automate the id, so the value goes with the next slice. With and without
    // audio in (a block of an instrument at rest brings none).
    for (const bool audioIn : {true, false})
    {
        SCOPED_TRACE(audioIn ? "audio in" : "no audio in");
        Rig rig(44, 256);
        rig.mHost.mAudioIn = audioIn;
        ASSERT_TRUE(rig.Run(32, {{9, 20, 0.8f}}));
        for (int block = 0; block < 4; ++block)
            ASSERT_TRUE(rig.Run(32));

        const auto values = ValuesPerSlice(rig.mEngine, 9);
        ASSERT_GE(values.size(), 3u);
        ASSERT_EQ(1u, values[0].size());
        EXPECT_NEAR(0.8f / 21.0f, values[0][0], 1e-6f);
        ASSERT_EQ(1u, values[1].size());
        EXPECT_FLOAT_EQ(0.8f, values[1][0]);
        EXPECT_TRUE(values[2].empty());
    }
}

TEST(Rebufferizer, ARememberedValueIsThePointBeforeTheNextBlocksFirstPoint)
{
    Rig rig(16, 256);
    // Block 1 (64 frames) ends at 0.5; block 2 reaches 1.0 at its frame 63.
    ASSERT_TRUE(rig.Run(64, {{3, 0, 0.5f}}));
    ASSERT_TRUE(rig.Run(64, {{3, 63, 1.0f}}));

    const auto values = ValuesPerSlice(rig.mEngine, 3);
    ASSERT_EQ(8u, values.size());
    // Slices of block 2 at frames 0, 16, 32, 48: the ramp from (-1, 0.5) to (63, 1.0).
    for (int slice = 0; slice < 4; ++slice)
    {
        ASSERT_EQ(1u, values[4 + slice].size()) << slice;
        const float frame = static_cast<float>(slice * 16);
        EXPECT_NEAR(0.5f + (frame + 1.0f) * 0.5f / 64.0f, values[4 + slice][0], 1e-6f) << slice;
    }
    EXPECT_EQ(0, rig.mEngine.mValueQueries);
}

// A value the host reached after a slice's last sampling position is handed out at the
// next slice start, however many one-frame blocks lie between: the memory tells the
// block that automated it from every later one (block numbers apart by 256, 1024, 2048
// and more).
TEST(Rebufferizer, AValueAfterTheLastSamplingPositionReachesTheNextSliceAcrossOneFrameBlocks)
{
    constexpr std::int32_t kId = 9;
    for (const std::uint32_t slice : {8u, 257u, 513u, 1025u, 2049u, 4096u})
    {
        SCOPED_TRACE(slice);
        Rig rig(slice, 3 * slice);
        // Frame 0 is sampled at 0.2; the block ends at 0.9, which no slice has yet.
        ASSERT_TRUE(rig.Run(2, {{kId, 0, 0.2f}, {kId, 1, 0.9f}}));
        // One-frame blocks fill the slice, start the next one (the 0.9 goes with it) and fill it.
        for (std::uint32_t frame = 2; frame < 2 * slice; ++frame)
            ASSERT_TRUE(rig.Run(1));

        const auto values = ValuesPerSlice(rig.mEngine, kId);
        ASSERT_EQ(2u, values.size());
        ASSERT_EQ(1u, values[0].size());
        EXPECT_EQ(0.2f, values[0][0]);
        ASSERT_EQ(1u, values[1].size());
        EXPECT_EQ(0.9f, values[1][0]);
        EXPECT_EQ(0, rig.mEngine.mSlices[1].mParameters[0].sampleOffset);
    }
}

// A block without automation still ends by dropping what no later block needs: the
// value an earlier block left, delivered since, is forgotten, so the next ramp starts
// from the processor's value just before its block (which the user may have moved
// meanwhile), not from the earlier block's last frame.
TEST(Rebufferizer, ABlockWithoutAutomationForgetsADeliveredValueSoTheNextRampStartsFromTheProcessor)
{
    Rig rig(16, 512);
    rig.mEngine.mCurrentValue = 0.25f;
    ASSERT_TRUE(rig.Run(64, {{3, 0, 0.5f}}));
    ASSERT_TRUE(rig.Run(64));
    rig.mEngine.mCurrentValue = 0.75f;
    ASSERT_TRUE(rig.Run(64, {{3, 63, 1.0f}}));

    const auto values = ValuesPerSlice(rig.mEngine, 3);
    ASSERT_EQ(12u, values.size());
    for (int slice = 4; slice < 8; ++slice)
        EXPECT_TRUE(values[slice].empty()) << slice;
    // Slices of block 3 at frames 0, 16, 32, 48: the ramp from (-1, 0.75) to (63, 1.0).
    for (int slice = 0; slice < 4; ++slice)
    {
        ASSERT_EQ(1u, values[8 + slice].size()) << slice;
        const float frame = static_cast<float>(slice * 16);
        EXPECT_NEAR(0.75f + (frame + 1.0f) * 0.25f / 64.0f, values[8 + slice][0], 1e-6f) << slice;
    }
    EXPECT_EQ(1, rig.mEngine.mValueQueries);
}

// A parameter the rebufferizer has not met before, automated with one point:
// the processor gets the ramp towards the point (when it lies after a slice
// start) and then the point's value, once; no slice of that block or of the
// blocks after it gets any other value (a fresh memory entry once passed for a
// known 0 and sent it to the rest of the block).
TEST(Rebufferizer, AFirstChangeOfAParameterReachesTheProcessorOnceAndNothingElseFollows)
{
    struct Case
    {
        const char* mName;
        std::uint32_t mSlice;
        std::uint32_t mBlock;
        bool mFixed;
        std::int32_t mOffset;
    };
    const Case cases[] = {
        {"aligned, frame 0", 32, 128, true, 0},           {"aligned, mid-block", 32, 128, true, 50},
        {"aligned, last frame", 32, 128, true, 127},      {"delayed, frame 0", 32, 100, false, 0},
        {"delayed, mid-block", 32, 100, false, 45},       {"delayed, last frame", 32, 100, false, 99},
        {"block shorter than a slice", 44, 20, false, 7}, {"slice 44 in 256-frame blocks", 44, 256, false, 0},
    };
    constexpr std::int32_t kId = 12;
    constexpr float kBefore = 0.25f; // the processor's value before the change
    constexpr float kTarget = 0.75f;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        Rig rig(test.mSlice, test.mBlock * 8);
        rig.mRebufferizer.SetFixedHostBlockSize(test.mBlock, test.mFixed);
        rig.mEngine.mCurrentValue = kBefore;
        ASSERT_TRUE(rig.Run(test.mBlock));
        ASSERT_TRUE(rig.Run(test.mBlock, {{kId, test.mOffset, kTarget}}));
        for (int block = 0; block < 6; ++block)
            ASSERT_TRUE(rig.Run(test.mBlock));

        std::vector<float> sent;
        for (const std::vector<float>& slice : ValuesPerSlice(rig.mEngine, kId))
            sent.insert(sent.end(), slice.begin(), slice.end());
        ASSERT_FALSE(sent.empty());
        EXPECT_FLOAT_EQ(kTarget, sent.back());
        for (std::size_t index = 0; index < sent.size(); ++index)
        {
            EXPECT_GE(sent[index], kBefore) << index;
            EXPECT_LE(sent[index], kTarget) << index;
            if (index > 0)
            {
                EXPECT_GE(sent[index], sent[index - 1]) << index;
            }
        }
        EXPECT_EQ(1, std::count(sent.begin(), sent.end(), kTarget));
    }
}

// A block may change more parameters than a slice's list or the memory of remembered
// values holds at once (a restored state's values with the host's automation of every
// parameter): whatever finds no room waits for a later slice, so every parameter the
// host automated ends at its last value, whether the blocks line up with the slices,
// cut them or are shorter than one, and whether the points lie at a block's start,
// inside it or after its last sampling position.
TEST(Rebufferizer, EveryParameterOfBlocksFillingTheListsEndsAtItsLastValue)
{
    struct Case
    {
        const char* mName;
        std::uint32_t mSlice;
        std::uint32_t mBlock;
        bool mFixed;
    };
    const Case cases[] = {
        {"aligned", 32, 128, true},
        {"delayed", 32, 100, false},
        // With two slices or more a block, each block's lists hold the values waiting from the
        // last block beside its own: no more than one block's list waits at a time, which the
        // least memory holds. With one slice a block (or less) the values of two blocks wait.
        {"aligned, a slice a block", 32, 32, true},
        {"delayed, a slice or two a block", 32, 40, false},
        {"block shorter than a slice", 44, 20, false},
    };
    constexpr std::int32_t kList = static_cast<std::int32_t>(ProcessDataCapacity::kParameterInput);
    constexpr std::int32_t kIds = kList + 3794; // more than the memory and a list hold
    const auto valueOf = [](std::int32_t id, int block) {
        return static_cast<float>((id * 7 + block * 3) % 1000) / 1000.0f;
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        Info_V6 info = MakeInfo(static_cast<std::int32_t>(test.mSlice));
        info.parameterCount = kIds;
        Rig rig(info, test.mBlock * 24);
        rig.mRebufferizer.SetFixedHostBlockSize(test.mBlock, test.mFixed);
        rig.mEngine.mCurrentValue = 0.5f;
        rig.mEngine.mHeld.assign(kIds, rig.mEngine.mCurrentValue);
        const std::int32_t last = static_cast<std::int32_t>(test.mBlock) - 1;
        std::vector<float> expected(kIds, std::numeric_limits<float>::quiet_NaN());
        // Each block: (first id, id count, points per id, the first point's offset).
        struct Spread
        {
            std::int32_t mFirst;
            std::int32_t mCount;
            std::int32_t mPoints;
            std::int32_t mOffset;
        };
        const Spread blocks[] = {
            {0, kList, 1, last},                // a full list at the block's last frame
            {kIds - kList, kList, 1, last},     // again, ids new and old
            {0, 0, 0, 0},                       // every parameter waiting for a slice
            {0, kList, 1, 0},                   // a full list at the block's start
            {kIds - kList, kList, 1, last},     // then at its last frame
            {0, kList / 2, 2, 1},               // ramps inside the block
            {kIds - kList, kList, 1, last / 2}, // points inside, no ramp
            {0, kList, 1, last},
        };
        int number = 0;
        for (const Spread& spread : blocks)
        {
            ++number;
            std::vector<ParameterChange> points;
            for (std::int32_t id = spread.mFirst; id < spread.mFirst + spread.mCount; ++id)
                for (std::int32_t point = 0; point < spread.mPoints; ++point)
                {
                    const std::int32_t offset = point == 0 ? spread.mOffset : last;
                    const float value = valueOf(id, number * 2 + point);
                    points.push_back({id, offset, value});
                    expected[static_cast<std::size_t>(id)] = value;
                }
            ASSERT_LE(points.size(), static_cast<std::size_t>(kList));
            ASSERT_TRUE(rig.Run(test.mBlock, points));
        }
        // Blocks without automation until every slice has passed.
        for (int block = 0; block < 8; ++block)
            ASSERT_TRUE(rig.Run(test.mBlock));

        // What the processor holds: its own value (the one the value callback answers) until
        // a slice brings another. The blocks automate every id, so each must end at the
        // host's last value for it (an id left without one would count as wrong).
        std::vector<float> held(kIds, rig.mEngine.mCurrentValue);
        for (const FakeEngine::Slice& slice : rig.mEngine.mSlices)
            for (const ParameterChange& change : slice.mParameters)
            {
                ASSERT_GE(change.id, 0);
                ASSERT_LT(change.id, kIds);
                held[static_cast<std::size_t>(change.id)] = change.value;
            }
        int wrong = 0;
        for (std::int32_t id = 0; id < kIds; ++id)
        {
            const float want = expected[static_cast<std::size_t>(id)];
            const float got = held[static_cast<std::size_t>(id)];
            if (!(want == got) && wrong++ < 5)
                ADD_FAILURE() << "id " << id << ": " << got << " instead of " << want;
        }
        EXPECT_EQ(0, wrong);
    }
}

// The values kept between blocks have room for one entry per parameter up to a limit: a
// processor with more parameters is told of when it is set up, not left to lose values unseen.
TEST(Rebufferizer, AProcessorWithMoreParametersThanTheKeptValuesHoldIsLoggedWithItsCount)
{
    testsupport::LogLinesCapture log({"parameters"});
    REQUIRE_LOG_LINES(log);
    const std::int32_t largest = static_cast<std::int32_t>(RememberedValues::kLargestCapacity);
    for (const std::int32_t count : {20178, largest, largest + 1, 70000})
    {
        SCOPED_TRACE(count);
        log.Clear();
        Info_V6 info = MakeInfo(32);
        info.parameterCount = count;
        Rig rig(info, 128);
        EXPECT_EQ(log.LinesWith("The processor has " + std::to_string(count) + " parameters").size(),
                  count > largest ? 1u : 0u);
    }
}

TEST(Rebufferizer, SeveralValuesAtTheBlockStartAllReachTheFirstSliceOnce)
{
    Rig rig(32, 128);
    ASSERT_TRUE(rig.Run(128, {{4, 0, 1.0f}, {4, 0, 0.0f}}));
    const auto values = ValuesPerSlice(rig.mEngine, 4);
    ASSERT_EQ(4u, values.size());
    EXPECT_EQ((std::vector<float>{1.0f, 0.0f}), values[0]);
    for (int slice = 1; slice < 4; ++slice)
        EXPECT_TRUE(values[slice].empty()) << slice;
}

// A pulse (1 then 0) at the start of a block that a slice begun in the
// previous block overlaps: the processor still gets both values, once, in
// order, with the block's first slice that it samples.
TEST(Rebufferizer, APulseAtTheStartOfAnyBlockReachesTheProcessorOnce)
{
    struct Case
    {
        const char* mName;
        std::uint32_t mSlice;
        std::uint32_t mBlock;
        int mPulseBlock;
    };
    const Case cases[] = {
        {"aligned", 32, 128, 2},
        {"slice 44 in blocks of 100, third block", 44, 100, 2},
        {"slice 44 in blocks of 100, fifth block", 44, 100, 4},
        {"slice 128 in blocks of 48", 128, 48, 3},
        {"slice 384 in blocks of 512", 384, 512, 1},
    };
    constexpr std::int32_t kId = 4;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        Rig rig(test.mSlice, test.mBlock * 8);
        for (int block = 0; block < 8; ++block)
        {
            if (block == test.mPulseBlock)
                ASSERT_TRUE(rig.Run(test.mBlock, {{kId, 0, 1.0f}, {kId, 0, 0.0f}}));
            else
                ASSERT_TRUE(rig.Run(test.mBlock));
        }
        std::vector<float> sent;
        for (const std::vector<float>& slice : ValuesPerSlice(rig.mEngine, kId))
            sent.insert(sent.end(), slice.begin(), slice.end());
        EXPECT_EQ((std::vector<float>{1.0f, 0.0f}), sent);
    }
}

// An instrument's blocks bring MIDI or automation without audio in: what they bring
// reaches the slices at its frames as it does with audio in.
TEST(Rebufferizer, MidiOrAutomationOfABlockWithoutAudioInReachesTheSlices)
{
    struct Case
    {
        const char* mName;
        bool mMidi;
        bool mAutomation;
    };
    const Case cases[] = {{"MIDI only", true, false}, {"automation only", false, true}, {"both", true, true}};
    constexpr std::int32_t kId = 5;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        Rig rig(16, 256);
        ProcessDataWithBuffers& record = rig.mHost.Block(64);
        record.inputs = nullptr;
        record.inputCount = 0;
        if (test.mMidi)
        {
            record.MidiInputStorage()[0] = MakeMidiRecord(0x90, 60, 100, 20);
            record.midiIn.count = 1;
        }
        if (test.mAutomation)
        {
            record.ParameterInputStorage()[0] = ParameterChange{kId, 32, 0.5f};
            record.parametersIn.count = 1;
        }
        ASSERT_TRUE(rig.RunPrepared());

        const auto& slices = rig.mEngine.mSlices;
        ASSERT_EQ(4u, slices.size());
        for (std::size_t slice = 0; slice < slices.size(); ++slice)
        {
            if (test.mMidi && slice == 1)
            {
                ASSERT_EQ(1u, slices[slice].mMidi.size());
                EXPECT_EQ(60, slices[slice].mMidi[0].bytes[1]);
                EXPECT_EQ(4, slices[slice].mMidi[0].sampleOffset);
            }
            else
                EXPECT_TRUE(slices[slice].mMidi.empty()) << slice;
        }
        const auto values = ValuesPerSlice(rig.mEngine, kId);
        ASSERT_EQ(4u, values.size());
        if (test.mAutomation)
        {
            // On the line from the processor's value (0) before the block to the point.
            ASSERT_EQ(1u, values[0].size());
            EXPECT_NEAR(0.5f / 33.0f, values[0][0], 1e-6f);
            ASSERT_EQ(1u, values[1].size());
            EXPECT_NEAR(0.5f * 17.0f / 33.0f, values[1][0], 1e-6f);
            ASSERT_EQ(1u, values[2].size());
            EXPECT_FLOAT_EQ(0.5f, values[2][0]);
            EXPECT_TRUE(values[3].empty());
        }
        else
        {
            for (const std::vector<float>& slice : values)
                EXPECT_TRUE(slice.empty());
        }
    }
}

TEST(Rebufferizer, MidiIsPlacedInTheSliceThatHoldsItsFrame)
{
    Rig rig(44, 128);
    ASSERT_TRUE(rig.Run(64, {},
                        {MakeMidiRecord(0x90, 60, 100, 40), MakeMidiRecord(0x90, 62, 100, 50),
                         MakeMidiRecord(0x80, 64, 0, 70)})); // the last one lies beyond the block
    ASSERT_TRUE(rig.Run(64));

    const auto& slices = rig.mEngine.mSlices;
    ASSERT_GE(slices.size(), 2u);
    ASSERT_EQ(1u, slices[0].mMidi.size());
    EXPECT_EQ(60, slices[0].mMidi[0].bytes[1]);
    EXPECT_EQ(40, slices[0].mMidi[0].sampleOffset);
    ASSERT_EQ(2u, slices[1].mMidi.size());
    EXPECT_EQ(62, slices[1].mMidi[0].bytes[1]);
    EXPECT_EQ(6, slices[1].mMidi[0].sampleOffset);
    // A packet past the block's end goes to the block's last frame.
    EXPECT_EQ(64, slices[1].mMidi[1].bytes[1]);
    EXPECT_EQ(19, slices[1].mMidi[1].sampleOffset);
}

TEST(Rebufferizer, OutputsOfASliceReachTheHostWithTheAudioDelay)
{
    constexpr std::uint32_t kSlice = 44;
    Rig rig(kSlice, 2000);
    rig.mEngine.mEmitOutputs = true;
    for (std::uint32_t block : Blocks({1, 33, 100, 7, 64}, 2000))
        ASSERT_TRUE(rig.Run(block));
    // Slice n covers input frames n*44..; its outputs sound one slice later.
    const Host& host = rig.mHost;
    ASSERT_FALSE(host.mMidiOut.empty());
    for (std::size_t index = 0; index < host.mMidiOut.size(); ++index)
    {
        EXPECT_EQ(static_cast<int>(index), host.mMidiOut[index].first);
        EXPECT_EQ(static_cast<std::int64_t>((index + 1) * kSlice), host.mMidiOut[index].second) << index;
    }
    ASSERT_EQ(host.mMidiOut.size(), host.mParametersOut.size());
    for (std::size_t index = 0; index < host.mParametersOut.size(); ++index)
        EXPECT_EQ(static_cast<std::int64_t>((index + 1) * kSlice), host.mParametersOut[index].second) << index;
}

TEST(Rebufferizer, SliceTransportFollowsTheHostPosition)
{
    constexpr std::uint32_t kSlice = 48;
    const double beatsPerFrame = 120.0 / (60.0 * 48000.0);
    // With and without audio in (a block of an instrument at rest brings none).
    for (const bool audioIn : {true, false})
    {
        SCOPED_TRACE(audioIn ? "audio in" : "no audio in");
        Rig rig(kSlice, 512);
        rig.mHost.mAudioIn = audioIn;
        auto prepare = [&rig](float position) {
            ProcessDataWithBuffers& record = rig.mHost.Block(100);
            record.tempo = 120.0f;
            record.playing = 1;
            record.songPosition = position;
        };
        for (int block = 0; block < 4; ++block)
        {
            prepare(static_cast<float>(rig.mHost.mPosition * beatsPerFrame));
            ASSERT_TRUE(rig.RunPrepared());
        }
        const auto& slices = rig.mEngine.mSlices;
        ASSERT_EQ(8u, slices.size());
        for (std::size_t slice = 0; slice < slices.size(); ++slice)
        {
            EXPECT_NEAR(static_cast<double>(slice * kSlice) * beatsPerFrame, slices[slice].mSongPosition, 1e-5)
                << slice;
            EXPECT_EQ(120.0f, slices[slice].mTempo);
            EXPECT_EQ(0, slices[slice].mPositionOffset);
        }

        // A jump of the host position while a slice is open is reported to it.
        const std::uint32_t pending = rig.mRebufferizer.GetPendingFrames();
        ASSERT_GT(pending, 0u);
        prepare(64.0f);
        ASSERT_TRUE(rig.RunPrepared());
        EXPECT_EQ(static_cast<std::int32_t>(pending), slices[8].mPositionOffset);
        EXPECT_EQ(64.0f, slices[8].mPositionAtOffset);
    }
}

TEST(Rebufferizer, ResetSilencesWhatWasNotYetHandedOut)
{
    Rig rig(44, 200);
    ASSERT_TRUE(rig.Run(100));
    rig.mRebufferizer.Reset();
    EXPECT_EQ(0u, rig.mRebufferizer.GetPendingFrames());
    ASSERT_TRUE(rig.Run(44));
    for (std::uint32_t frame = 100; frame < 144; ++frame)
        EXPECT_EQ(0.0f, rig.mHost.mOutput[0][frame]) << frame;
}
} // namespace
