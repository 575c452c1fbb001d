// The rebufferizer against a fake processor that renders output = input and
// records where each slice began: for fixed, shorter, varying, one-frame and
// longer host blocks, the output is the input delayed by exactly one slice
// (none when the host's fixed block size is a multiple of the slice), with no
// sample lost or duplicated; parameters, MIDI and outputs land where they
// belong.

#include "Processing/Rebufferizer.h"

#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/LogTestSupport.h"
#include "FakeProcessor.h"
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
using Quilvane::Processor::Info_V6;

namespace
{
/** The fake processor's side: records every slice and renders output = input. */
struct FakeEngine
{
    struct Slice
    {
        float mFirstInput = 0.0f; // input frame number + 1 of the slice's first frame
        std::vector<ParameterChange> mParameters;
        std::vector<MidiRecord> mMidi;
        float mSongPosition = 0.0f;
        float mTempo = 0.0f;
        std::int32_t mPositionOffset = 0;
        float mPositionAtOffset = 0.0f;
        std::uint32_t mFrames = 0;
    };

    std::vector<Slice> mSlices;
    float mCurrentValue = 0.0f; // what the value callback answers
    /** When not empty: each id's value as the slices bring it (mCurrentValue before any),
        which the value callback answers instead, as a processor does. */
    std::vector<float> mHeld;
    int mValueQueries = 0;
    bool mEmitOutputs = false; // one MIDI packet and one parameter change per slice

    static float Value(void* context, std::int32_t id)
    {
        auto& engine = *static_cast<FakeEngine*>(context);
        ++engine.mValueQueries;
        if (id >= 0 && static_cast<std::size_t>(id) < engine.mHeld.size())
            return engine.mHeld[static_cast<std::size_t>(id)];
        return engine.mCurrentValue;
    }

    static std::int32_t Render(void* context, QuilvaneProcessData* slice)
    {
        auto& engine = *static_cast<FakeEngine*>(context);
        engine.mLastInput = slice->inputCount > 0 ? slice->inputs[0] : nullptr;
        engine.mLastOutput = slice->outputCount > 0 ? slice->outputs[0] : nullptr;
        engine.mLastFeedback = slice->auxiliaryCount > 0 ? slice->auxiliaryBuffers[0] : nullptr;
        engine.mLastAuxiliary =
            slice->extraEventCount > 0 ? static_cast<const float* const*>(slice->extraEvents)[0] : nullptr;
        Slice recorded;
        recorded.mFrames = slice->frameCount;
        recorded.mFirstInput = slice->inputCount > 0 ? slice->inputs[0][0] : 0.0f;
        recorded.mParameters.assign(slice->parametersIn.records,
                                    slice->parametersIn.records + slice->parametersIn.count);
        recorded.mMidi.assign(slice->midiIn.records, slice->midiIn.records + slice->midiIn.count);
        for (const ParameterChange& change : recorded.mParameters)
            if (change.id >= 0 && static_cast<std::size_t>(change.id) < engine.mHeld.size())
                engine.mHeld[static_cast<std::size_t>(change.id)] = change.value;
        recorded.mSongPosition = slice->songPosition;
        recorded.mTempo = slice->tempo;
        recorded.mPositionOffset = slice->hostWord;
        recorded.mPositionAtOffset = slice->hostValue;
        for (std::uint32_t channel = 0; channel < slice->outputCount; ++channel)
            for (std::uint32_t frame = 0; frame < slice->frameCount; ++frame)
                slice->outputs[channel][frame] = slice->inputs[channel][frame];
        for (std::uint32_t stream = 0; stream < slice->auxiliaryCount; ++stream)
            for (std::uint32_t frame = 0; frame < slice->frameCount; ++frame)
                slice->auxiliaryBuffers[stream][frame] = -slice->inputs[0][frame];
        if (engine.mEmitOutputs)
        {
            const auto index = static_cast<std::uint8_t>(engine.mSlices.size());
            const MidiRecord note = MakeMidiRecord(0x90, index, 100, 0);
            slice->midiOut.records = &engine.mMidiOut[index % 64];
            engine.mMidiOut[index % 64] = note;
            slice->midiOut.count = 1;
            AppendParameter(slice->parametersOut, 4096, ParameterChange{7, 0, static_cast<float>(index)});
        }
        engine.mSlices.push_back(std::move(recorded));
        return 1;
    }

    MidiRecord mMidiOut[64] = {};
    /** The first input, output, feedback and auxiliary channel of the last slice. */
    const float* mLastInput = nullptr;
    const float* mLastOutput = nullptr;
    const float* mLastFeedback = nullptr;
    const float* mLastAuxiliary = nullptr;
};

Info_V6 MakeInfo(std::int32_t sliceSize)
{
    return testsupport::MakeTestInfo(sliceSize, 9);
}

/** A host side: a record with two input and two output channels and one
    feedback stream over whole-run buffers, fed block by block. */
class Host
{
public:
    Host(std::uint32_t totalFrames) : mTotal(totalFrames)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            mInput[channel].resize(totalFrames);
            mOutput[channel].assign(totalFrames, 0.0f);
        }
        for (std::uint32_t frame = 0; frame < totalFrames; ++frame)
        {
            mInput[0][frame] = static_cast<float>(frame + 1);
            mInput[1][frame] = -static_cast<float>(frame + 1);
        }
        mFeedback.assign(4096, 0.0f);
        mFeedbackPointer = mFeedback.data();
        for (int channel = 0; channel < 2; ++channel)
        {
            mAuxiliary[channel].resize(totalFrames);
            for (std::uint32_t frame = 0; frame < totalFrames; ++frame)
                mAuxiliary[channel][frame] = 0.5f * static_cast<float>(frame + 1);
        }
        mRecord.inputCount = 2;
        mRecord.outputCount = 2;
        mRecord.auxiliaryBuffers = &mFeedbackPointer;
        mRecord.auxiliaryCount = 1;
        mRecord.sampleRate = 48000.0f;
        mRecord.header.sampleRate = 48000.0f;
    }

    /** Prepares the record for the next block of `frames` frames. */
    ProcessDataWithBuffers& Block(std::uint32_t frames)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            mInputPointers[channel] = mInput[channel].data() + mPosition;
            mOutputPointers[channel] = mOutput[channel].data() + mPosition;
            mAuxiliaryPointers[channel] = mAuxiliary[channel].data() + mPosition;
        }
        mRecord.extraEvents = mAuxiliaryIn ? mAuxiliaryPointers : nullptr;
        mRecord.extraEventCount = mAuxiliaryIn ? 2 : 0;
        // Without audio in, as an instrument's host sends it: no input array and no channels.
        mRecord.inputs = mAudioIn ? mInputPointers : nullptr;
        mRecord.inputCount = mAudioIn ? 2 : 0;
        mRecord.outputs = mOutputPointers;
        mRecord.frameCount = frames;
        mRecord.midiIn.count = 0;
        mRecord.parametersIn.count = 0;
        mRecord.midiOut.count = 0;
        mRecord.parametersOut.count = 0;
        return mRecord;
    }

    /** Runs one block, with its automation points and MIDI, through the
        rebufferizer and advances. */
    bool Run(Rebufferizer& rebufferizer, FakeEngine& engine, std::uint32_t frames,
             const std::vector<ParameterChange>& points = {}, const std::vector<MidiRecord>& midi = {})
    {
        Block(frames);
        std::copy(points.begin(), points.end(), mRecord.ParameterInputStorage());
        mRecord.parametersIn.count = static_cast<std::uint32_t>(points.size());
        std::copy(midi.begin(), midi.end(), mRecord.MidiInputStorage());
        mRecord.midiIn.count = static_cast<std::uint32_t>(midi.size());
        const bool result = rebufferizer.Process(mRecord, &engine, &FakeEngine::Value, &engine, &FakeEngine::Render);
        for (std::uint32_t index = 0; index < mRecord.midiOut.count; ++index)
            mMidiOut.push_back({mRecord.midiOut.records[index].bytes[1],
                                static_cast<std::int64_t>(mPosition) + mRecord.midiOut.records[index].sampleOffset});
        for (std::uint32_t index = 0; index < mRecord.parametersOut.count; ++index)
            mParametersOut.push_back(
                {static_cast<int>(mRecord.parametersOut.records[index].value),
                 static_cast<std::int64_t>(mPosition) + mRecord.parametersOut.records[index].sampleOffset});
        mPosition += frames;
        return result;
    }

    std::uint32_t mTotal;
    std::uint32_t mPosition = 0;
    std::vector<float> mInput[2];
    std::vector<float> mOutput[2];
    std::vector<float> mFeedback;
    float* mFeedbackPointer;
    float* mInputPointers[2] = {};
    float* mOutputPointers[2] = {};
    std::vector<float> mAuxiliary[2];
    float* mAuxiliaryPointers[2] = {};
    ProcessDataWithBuffers mRecord;
    bool mAudioIn = true;
    /** Sends two auxiliary input channels (extraEvents), for an info with a list capacity. */
    bool mAuxiliaryIn = false;
    /** (slice number, host frame) of each MIDI and parameter output received. */
    std::vector<std::pair<int, std::int64_t>> mMidiOut;
    std::vector<std::pair<int, std::int64_t>> mParametersOut;
};

/** Expands a block-size pattern until it covers `total` frames (the last block is cut). */
std::vector<std::uint32_t> Blocks(const std::vector<std::uint32_t>& pattern, std::uint32_t total)
{
    std::vector<std::uint32_t> blocks;
    std::uint32_t covered = 0;
    for (std::size_t index = 0; covered < total; ++index)
    {
        std::uint32_t block = pattern[index % pattern.size()];
        block = std::min(block, total - covered);
        blocks.push_back(block);
        covered += block;
    }
    return blocks;
}

/** A rebufferizer set up for a slice size, its fake processor and a host. */
struct Rig
{
    Rig(std::uint32_t slice, std::uint32_t totalFrames) : Rig(MakeInfo(static_cast<std::int32_t>(slice)), totalFrames)
    {
    }

    /** Set up for `info` and its slice size. */
    Rig(const Info_V6& info, std::uint32_t totalFrames) : mHost(totalFrames)
    {
        mRebufferizer.SetUp(info, 0);
        mRebufferizer.SetSliceSize(static_cast<std::uint32_t>(info.sliceSize));
    }

    bool Run(std::uint32_t frames, const std::vector<ParameterChange>& points = {},
             const std::vector<MidiRecord>& midi = {})
    {
        return mHost.Run(mRebufferizer, mEngine, frames, points, midi);
    }

    /** Runs the host's record as prepared by the test (Host::Block). */
    bool RunPrepared()
    {
        const bool result =
            mRebufferizer.Process(mHost.mRecord, &mEngine, &FakeEngine::Value, &mEngine, &FakeEngine::Render);
        mHost.mPosition += mHost.mRecord.frameCount;
        return result;
    }

    Rebufferizer mRebufferizer;
    FakeEngine mEngine;
    Host mHost;
};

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

// ---------------------------------------------------------------------------
// Silence handed out

namespace
{
/** A processor side that clears its slices, as the engine does, and writes the
    samples a row asks for into the first slice it renders after. */
struct QuietEngine
{
    struct Mark
    {
        std::uint32_t mBuffer; // 0 and 1: outputs; 2 and 3: feedback streams
        std::uint32_t mFrame;  // in the slice
        float mValue;
    };
    std::vector<Mark> mMarks;
    /** Reports which of its buffers hold +0, and leaves uncleared the buffers the host
        gives at +0, as the engine does. */
    bool mReports = false;
    /** Slices given with every buffer at +0. */
    std::uint32_t mGivenAtZero = 0;

    static float Value(void*, std::int32_t) { return 0.0f; }

    static std::int32_t Render(void* context, QuilvaneProcessData* slice)
    {
        using namespace Quilvane::Processor;
        auto& engine = *static_cast<QuietEngine*>(context);
        const std::uint32_t given = engine.mReports ? slice->renderReport : 0u;
        const std::uint32_t both = kRenderGivenOutputsZero | kRenderGivenFeedbackZero;
        engine.mGivenAtZero += (given & both) == both ? 1 : 0;
        // The other leaves the word as the host set it, as a processor that never reads it does.
        for (std::uint32_t channel = 0; channel < slice->outputCount && (given & kRenderGivenOutputsZero) == 0;
             ++channel)
            std::fill(slice->outputs[channel], slice->outputs[channel] + slice->frameCount, 0.0f);
        for (std::uint32_t stream = 0; stream < slice->auxiliaryCount && (given & kRenderGivenFeedbackZero) == 0;
             ++stream)
            std::fill(slice->auxiliaryBuffers[stream], slice->auxiliaryBuffers[stream] + slice->frameCount, 0.0f);
        for (const Mark& mark : engine.mMarks)
        {
            float* buffer = mark.mBuffer < 2 ? slice->outputs[mark.mBuffer] : slice->auxiliaryBuffers[mark.mBuffer - 2];
            buffer[std::min(mark.mFrame, slice->frameCount - 1)] = mark.mValue;
        }
        engine.mMarks.clear();
        if (engine.mReports)
        {
            auto zero = [slice](float* const* buffers, std::uint32_t count) {
                for (std::uint32_t channel = 0; channel < count; ++channel)
                    for (std::uint32_t frame = 0; frame < slice->frameCount; ++frame)
                        if (std::signbit(buffers[channel][frame]) || buffers[channel][frame] != 0.0f)
                            return false;
                return true;
            };
            slice->renderReport =
                (zero(slice->outputs, slice->outputCount) ? Quilvane::Processor::kRenderReportOutputsZero : 0u) |
                (zero(slice->auxiliaryBuffers, slice->auxiliaryCount) ? Quilvane::Processor::kRenderReportFeedbackZero
                                                                      : 0u);
        }
        return 1;
    }
};

/** One rebufferizer with its host buffers: two outputs and two feedback streams. */
struct QuietRig
{
    static constexpr std::uint32_t kOutputFrames = 5000;

    QuietRig()
    {
        Info_V6 info = testsupport::MakeTestInfo(48, 9);
        info.auxiliaryCount = 2;
        mRebufferizer.SetUp(info, 0);
        mRebufferizer.SetSliceSize(48);
        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            mOutput[channel].assign(kOutputFrames, 0.0f);
            mOutputPointers[channel] = mOutput[channel].data();
            // A handler's feedback buffers hold the longest host block.
            mFeedback[channel].assign(kLargestHostBlock, 0.0f);
        }
        mFeedbackPointers = {mFeedback[0].data(), mFeedback[1].data()};
        mRecord.outputCount = 2;
        mRecord.auxiliaryCount = 2;
        mRecord.sampleRate = 48000.0f;
        mRecord.header.sampleRate = 48000.0f;
    }

    /** One block into the host outputs, first filled with what a host may leave there. */
    bool Run(std::uint32_t frames, const std::vector<QuietEngine::Mark>& marks)
    {
        for (std::vector<float>& channel : mOutput)
            std::fill(channel.begin(), channel.end(), 7.0f);
        mRecord.outputs = mOutputPointers;
        mRecord.auxiliaryBuffers = mFeedbackPointers.data();
        mRecord.frameCount = frames;
        mRecord.midiIn.count = 0;
        mRecord.parametersIn.count = 0;
        mRecord.midiOut.count = 0;
        mRecord.parametersOut.count = 0;
        mEngine.mMarks = marks;
        return mRebufferizer.Process(mRecord, &mEngine, &QuietEngine::Value, &mEngine, &QuietEngine::Render);
    }

    Rebufferizer mRebufferizer;
    QuietEngine mEngine;
    std::vector<float> mOutput[2];
    float* mOutputPointers[2] = {};
    std::vector<float> mFeedback[2];
    std::array<float*, 2> mFeedbackPointers{};
    ProcessDataWithBuffers mRecord;
};

/** Whether two buffers hold the same bits. */
bool SameBits(const float* a, const float* b, std::uint32_t frames)
{
    return std::memcmp(a, b, frames * sizeof(float)) == 0;
}

/** What a row of the silence tables does before its block. */
enum class RigStep
{
    kNone,
    kSliceSize64,
    kSliceSize48,
    kReset,
    kFixed480,
    kNotFixed,
    kMoveFeedback, // the host names other feedback buffers (the test moves them)
    kOneOutput,    // the host names one output channel
    kTwoOutputs    // and both again
};

/** One block of a silence table: its cause, the step before it, its frames and what the
    processor writes in its first slice. */
struct RigRow
{
    const char* mCause;
    RigStep mStep;
    std::uint32_t mFrames;
    std::vector<QuietEngine::Mark> mMarks;
    // Frames not known to be +0 (past the last slice rendered, or of a slice that was
    // not all +0) may leave silence unreported, never reported where it is not. Such
    // rows hand out frames that are not +0 (each says so), so they are checked exactly.
    bool mMayGoUnreported = false;
};

void ApplyRigStep(Rebufferizer& rebufferizer, RigStep step)
{
    switch (step)
    {
    case RigStep::kSliceSize64:
        rebufferizer.SetSliceSize(64);
        break;
    case RigStep::kSliceSize48:
        rebufferizer.SetSliceSize(48);
        break;
    case RigStep::kReset:
        rebufferizer.Reset();
        break;
    case RigStep::kFixed480:
        rebufferizer.SetFixedHostBlockSize(480, true);
        break;
    case RigStep::kNotFixed:
        rebufferizer.SetFixedHostBlockSize(512, false);
        break;
    default:
        break;
    }
}

bool AllPositiveZero(const float* samples, std::uint32_t frames)
{
    return std::all_of(samples, samples + frames, [](float sample) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof(bits));
        return bits == 0;
    });
}
} // namespace

// Through silence and each cause that ends it, silence is reported for a block exactly
// when every output sample handed out in it is +0 (what the host's buffers held before
// does not count), from the first block of each cause on.
TEST(Rebufferizer, SilenceHandedOutIsExactThroughEveryCauseThatEndsIt)
{
    using Step = RigStep;
    using Row = RigRow;
    const float denormal = std::numeric_limits<float>::denorm_min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Row> rows = {
        {"silence from the start", Step::kNone, 512, {}},
        {"silence", Step::kNone, 512, {}},
        {"a note in an output", Step::kNone, 512, {{0, 5, 0.25f}}},
        {"the block after the note", Step::kNone, 512, {}},
        {"silence after the note", Step::kNone, 512, {}},
        {"a meter moves, the outputs silent", Step::kNone, 512, {{3, 47, 1e-3f}}},
        {"the block after the meter", Step::kNone, 512, {}},
        {"silence after the meter", Step::kNone, 512, {}},
        {"-0 in an output", Step::kNone, 512, {{1, 0, -0.0f}}},
        {"silence after -0", Step::kNone, 512, {}},
        {"a denormal in the feedback", Step::kNone, 512, {{2, 20, denormal}}},
        {"a NaN in an output", Step::kNone, 512, {{0, 30, nan}}},
        {"silence after the NaN", Step::kNone, 512, {}},
        {"silence again", Step::kNone, 512, {}},
        {"a block longer than the slice buffers", Step::kNone, 4500, {}},
        {"a note in a long block", Step::kNone, 4500, {{2, 40, 0.5f}}},
        {"silence in long blocks", Step::kNone, 4500, {}},
        {"silence in long blocks again", Step::kNone, 4500, {}},
        {"a short block", Step::kNone, 100, {}},
        {"a note in a short block", Step::kNone, 100, {{2, 3, 0.5f}}},
        {"one frame", Step::kNone, 1, {}},
        {"one frame after", Step::kNone, 1, {}},
        {"silence after short blocks", Step::kNone, 512, {}},
        {"silence", Step::kNone, 512, {}},
        // Frames 48 to 63 of the outputs are left loud by a longer slice, then not
        // rendered again by the shorter slices that follow.
        {"a note in a block's last slice", Step::kNone, 48, {{0, 10, 0.5f}}},
        {"one longer slice over that note, loud at its end", Step::kSliceSize64, 64, {{1, 20, 0.5f}, {0, 62, 0.5f}}},
        {"shorter slices over it", Step::kSliceSize48, 512, {}},
        {"a longer slice", Step::kSliceSize64, 512, {}, true},
        {"a note with the longer slice", Step::kNone, 512, {{3, 63, 0.5f}}},
        {"silence with the longer slice", Step::kNone, 512, {}},
        {"a reset", Step::kReset, 512, {{0, 1, 0.5f}}},
        {"silence after the reset", Step::kNone, 512, {}},
        {"the slice as before", Step::kSliceSize48, 512, {}},
        {"blocks aligned with the slices", Step::kFixed480, 480, {}},
        {"a meter while aligned", Step::kNone, 480, {{2, 10, 0.5f}}},
        {"aligned silence", Step::kNone, 480, {}},
        {"aligned silence again", Step::kNone, 480, {}},
        {"blocks no longer aligned", Step::kNotFixed, 512, {}},
        {"silence", Step::kNone, 512, {}},
        {"silence again", Step::kNone, 512, {}},
        {"a note while not aligned", Step::kNone, 512, {{1, 47, 0.5f}}},
        {"silence after it", Step::kNone, 512, {}},
        // A slice rendered in one block, handed out in the next, which renders none.
        {"a reset", Step::kReset, 32, {}},
        {"a short block completing a slice, notes in it", Step::kNone, 16, {{0, 5, 0.5f}, {1, 30, 0.5f}}},
        {"a short block handing that slice out", Step::kNone, 16, {}},
        {"the rest of that slice after the short blocks", Step::kNone, 512, {}, true},
        // Frames of a longer slice that a shorter one did not render again.
        {"a note in a block's last slice, before the longer slice", Step::kNone, 48, {{0, 10, 0.5f}}},
        {"one longer slice, loud near its end", Step::kSliceSize64, 64, {{1, 40, 0.5f}, {0, 60, 0.5f}}, true},
        {"one shorter slice", Step::kSliceSize48, 48, {}, true},
        {"the longer slice again", Step::kSliceSize64, 64, {}, true},
        {"silence with the longer slice", Step::kNone, 512, {}},
        {"silence at the end", Step::kNone, 512, {}},
    };

    QuietRig own;
    int silentBlocks = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mCause);
        Rebufferizer& rebufferizer = own.mRebufferizer;
        ApplyRigStep(rebufferizer, row.mStep);
        ASSERT_TRUE(own.Run(row.mFrames, row.mMarks));
        const bool silent =
            AllPositiveZero(own.mOutput[0].data(), row.mFrames) && AllPositiveZero(own.mOutput[1].data(), row.mFrames);
        if (row.mMayGoUnreported)
        {
            EXPECT_FALSE(silent) << "the row cannot show a report of silence";
            EXPECT_TRUE(silent || !rebufferizer.HandedOutSilence());
        }
        else
            EXPECT_EQ(silent, rebufferizer.HandedOutSilence());
        silentBlocks += silent ? 1 : 0;
    }
    EXPECT_GE(silentBlocks, 20);

    // A block refused or of no frames hands out nothing, whatever the block before reported.
    ASSERT_TRUE(own.Run(512, {}));
    ASSERT_TRUE(own.mRebufferizer.HandedOutSilence());
    ASSERT_TRUE(own.Run(0, {}));
    EXPECT_FALSE(own.mRebufferizer.HandedOutSilence());
    ASSERT_TRUE(own.Run(512, {}));
    ASSERT_TRUE(own.mRebufferizer.HandedOutSilence());
    own.mRecord.auxiliaryCount = 1;
    EXPECT_FALSE(
        own.mRebufferizer.Process(own.mRecord, &own.mEngine, &QuietEngine::Value, &own.mEngine, &QuietEngine::Render));
    EXPECT_FALSE(own.mRebufferizer.HandedOutSilence());
    own.mRecord.auxiliaryCount = 2;

    // Unasked, the rendered slices are not scanned: silent blocks go unreported until
    // the report is asked for again and a slice is rendered after that.
    own.mRebufferizer.SetSilenceWanted(false);
    for (int block = 0; block < 2; ++block)
    {
        ASSERT_TRUE(own.Run(512, {}));
        EXPECT_TRUE(AllPositiveZero(own.mOutput[0].data(), 512));
        EXPECT_FALSE(own.mRebufferizer.HandedOutSilence());
    }
    own.mRebufferizer.SetSilenceWanted(true);
    ASSERT_TRUE(own.Run(512, {}));
    EXPECT_FALSE(own.mRebufferizer.HandedOutSilence()) << "the carried slice was not scanned";
    ASSERT_TRUE(own.Run(512, {}));
    EXPECT_TRUE(own.mRebufferizer.HandedOutSilence());
}

// The processor's report of buffers holding +0, and its slice buffers left uncleared where
// the rebufferizer gives them at +0, change nothing the host receives: block by block, its
// outputs, both feedback streams and the silence reported are those of a rebufferizer whose
// processor reports nothing and reads nothing of the word, through a note ending into rest,
// a feedback stream moving while the outputs rest, feedback buffers the host moves, resets,
// aligned and carried slices, slice sizes changing over loud frames, long, short and
// one-frame blocks.
TEST(Rebufferizer, TheProcessorsReportOfZeroBuffersChangesNothingTheHostReceives)
{
    using Step = RigStep;
    const std::vector<RigRow> rows = {
        {"rest", Step::kNone, 512, {}},
        {"rest again", Step::kNone, 512, {}},
        {"a note", Step::kNone, 512, {{0, 5, 0.25f}, {2, 5, 0.5f}, {3, 40, -0.5f}}},
        {"the note ends", Step::kNone, 512, {{1, 47, 1e-3f}}},
        {"the block after the note", Step::kNone, 512, {}},
        {"rest after the note", Step::kNone, 512, {}},
        {"a feedback stream moves while the outputs rest", Step::kNone, 512, {{3, 10, 0.125f}}},
        {"it moves on", Step::kNone, 512, {{2, 47, 0.25f}}},
        {"it stops", Step::kNone, 512, {}},
        {"rest", Step::kNone, 512, {}},
        {"-0 in the feedback", Step::kNone, 512, {{2, 0, -0.0f}}},
        {"rest after -0", Step::kNone, 512, {}},
        {"the host moves its feedback buffers", Step::kMoveFeedback, 512, {}},
        {"rest in the moved buffers", Step::kNone, 512, {}},
        {"the host moves them back", Step::kMoveFeedback, 512, {}},
        {"a long block", Step::kNone, 4500, {}},
        {"a long block with feedback", Step::kNone, 4500, {{3, 30, 0.5f}}},
        {"long rest", Step::kNone, 4500, {}},
        {"long rest again", Step::kNone, 4500, {}},
        {"a short block after long ones", Step::kNone, 100, {}},
        {"feedback in a short block", Step::kNone, 100, {{2, 3, 0.5f}}},
        {"one frame", Step::kNone, 1, {}},
        {"one frame after", Step::kNone, 1, {}},
        {"rest after short blocks", Step::kNone, 512, {}},
        {"a reset after feedback", Step::kReset, 512, {{3, 1, 0.5f}}},
        {"rest after the reset", Step::kNone, 512, {}},
        {"a longer slice", Step::kSliceSize64, 512, {}},
        {"feedback with the longer slice", Step::kNone, 512, {{2, 63, 0.5f}}},
        {"rest with the longer slice", Step::kNone, 512, {}},
        // Frames 48 to 63 of the slice buffers left loud by a longer slice, then not
        // rendered again by a shorter one: not given at +0 to the longer slice after.
        {"a note near the longer slice's end, one slice", Step::kNone, 64, {{0, 60, 0.5f}, {3, 62, 0.25f}}},
        {"one slice as before over it", Step::kSliceSize48, 48, {}},
        {"the longer slice again over the frames it left", Step::kSliceSize64, 64, {}},
        {"rest with the longer slice again", Step::kNone, 512, {}},
        {"the slice as before", Step::kSliceSize48, 512, {}},
        {"aligned blocks", Step::kFixed480, 480, {}},
        {"feedback while aligned", Step::kNone, 480, {{3, 10, 0.5f}}},
        {"aligned rest", Step::kNone, 480, {}},
        {"the host moves its buffers while aligned", Step::kMoveFeedback, 480, {}},
        {"aligned rest again", Step::kNone, 480, {}},
        {"blocks no longer aligned", Step::kNotFixed, 512, {}},
        {"rest", Step::kNone, 512, {}},
        {"a short block completing a slice, feedback in it", Step::kNone, 16, {{2, 5, 0.5f}}},
        {"a short block handing that slice out", Step::kNone, 16, {}},
        {"rest at the end", Step::kNone, 512, {}},
        {"rest at the end again", Step::kNone, 512, {}},
        // A slice rendered while the host names one output leaves the other channel's
        // buffer as the slice before left it; the report covers only the named channel.
        {"a reset before one output", Step::kReset, 32, {}},
        {"a short block rendering a slice, the second output loud", Step::kNone, 16, {{1, 40, 0.5f}}},
        {"the host names one output, a slice rendered", Step::kOneOutput, 64, {}},
        {"two outputs again, that slice handed out", Step::kTwoOutputs, 32, {}},
        {"rest with two outputs", Step::kNone, 512, {}},
    };

    QuietRig own;
    QuietRig reference;
    own.mEngine.mReports = true;
    // The buffers a host moves to hold what it last left there.
    std::vector<float> moved[2][2];
    for (auto& rig : moved)
        for (std::vector<float>& channel : rig)
            channel.assign(kLargestHostBlock, 7.0f);
    bool inMoved = false;
    int resting = 0;
    for (const RigRow& row : rows)
    {
        SCOPED_TRACE(row.mCause);
        QuietRig* rigs[2] = {&own, &reference};
        for (std::uint32_t index = 0; index < 2; ++index)
        {
            QuietRig& rig = *rigs[index];
            if (row.mStep == Step::kMoveFeedback)
            {
                for (std::uint32_t channel = 0; channel < 2; ++channel)
                    rig.mFeedbackPointers[channel] =
                        inMoved ? rig.mFeedback[channel].data() : moved[index][channel].data();
            }
            if (row.mStep == Step::kOneOutput || row.mStep == Step::kTwoOutputs)
                rig.mRecord.outputCount = row.mStep == Step::kOneOutput ? 1 : 2;
            ApplyRigStep(rig.mRebufferizer, row.mStep);
            ASSERT_TRUE(rig.Run(row.mFrames, row.mMarks));
        }
        if (row.mStep == Step::kMoveFeedback)
            inMoved = !inMoved;
        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            EXPECT_TRUE(SameBits(own.mOutput[channel].data(), reference.mOutput[channel].data(), row.mFrames))
                << "output " << channel;
            EXPECT_TRUE(
                SameBits(own.mFeedbackPointers[channel], reference.mFeedbackPointers[channel], kLargestHostBlock))
                << "feedback " << channel;
        }
        EXPECT_EQ(reference.mRebufferizer.HandedOutSilence(), own.mRebufferizer.HandedOutSilence());
        resting += own.mRebufferizer.HandedOutSilence() ? 1 : 0;
    }
    EXPECT_GE(resting, 15);
    EXPECT_GE(own.mEngine.mGivenAtZero, 100u) << "slices at rest are given at +0";

    // At rest the copies are skipped: what the host's buffers hold beside the hand-out
    // stays, until the rebufferizer is reset or the buffers are named again.
    ASSERT_TRUE(own.Run(512, {}));
    ASSERT_TRUE(own.Run(512, {}));
    own.mFeedbackPointers[1][100] = 3.0f;
    ASSERT_TRUE(own.Run(512, {}));
    EXPECT_EQ(3.0f, own.mFeedbackPointers[1][100]) << "a copy of +0 over +0 was not skipped";
    own.mRebufferizer.Reset();
    ASSERT_TRUE(own.Run(512, {}));
    EXPECT_TRUE(AllPositiveZero(own.mFeedbackPointers[1], 512)) << "a reset kept what the host's buffers held";
}

// ---------------------------------------------------------------------------
// Host outputs written portion by portion

namespace
{
/** A processor side whose slices are +0 or loud by a pattern over the slice number; a loud
    slice's sample names its channel, slice and frame. It clears, or leaves the buffers the
    host gives at +0, and reports as the engine does when asked to. */
struct PatternEngine
{
    std::uint32_t mSlices = 0;
    std::uint32_t mLoudEvery = 0; // 0: never loud; else slices k with k % mLoudEvery == mLoudAt
    std::uint32_t mLoudAt = 0;
    bool mReports = false;

    bool Loud(std::uint32_t slice) const { return mLoudEvery != 0 && slice % mLoudEvery == mLoudAt; }
    static float Sample(std::uint32_t channel, std::uint32_t slice, std::uint32_t frame)
    {
        return (channel == 0 ? 1.0f : -1.0f) * static_cast<float>(slice * 1000 + frame + 1);
    }
    static float Value(void*, std::int32_t) { return 0.0f; }
    static std::int32_t Render(void* context, QuilvaneProcessData* slice)
    {
        using namespace Quilvane::Processor;
        auto& engine = *static_cast<PatternEngine*>(context);
        const std::uint32_t index = engine.mSlices++;
        const bool given = engine.mReports && (slice->renderReport & kRenderGivenOutputsZero) != 0;
        const bool loud = engine.Loud(index);
        for (std::uint32_t channel = 0; channel < slice->outputCount; ++channel)
            for (std::uint32_t frame = 0; frame < slice->frameCount; ++frame)
                if (loud || !given)
                    slice->outputs[channel][frame] = loud ? Sample(channel, index, frame) : 0.0f;
        slice->renderReport = engine.mReports && !loud ? kRenderReportOutputsZero : 0u;
        return 1;
    }
};

struct HandOutCase
{
    const char* mName;
    std::vector<std::uint32_t> mBlocks; // repeated until kFrames
    std::uint32_t mLoudEvery;
    std::uint32_t mLoudAt;
    bool mReports;
    bool mFixed = false; // the host promises its first block's size
    bool mSecondOutputNull = false;
    std::uint32_t mHostOutputs = 2; // the host's output channel count (the processor has 2)
    bool mOutputsNull = false;      // the host names no output channels at all
};

void PrintTo(const HandOutCase& test, std::ostream* out)
{
    *out << test.mName;
}

class RebufferizerHandOut : public ::testing::TestWithParam<HandOutCase>
{
};
} // namespace

// Whatever mix of +0 and loud slices a block hands out, each host output frame of the
// block gets the sample of the slice stream one slice earlier (the same slice when the
// blocks are aligned), every +0 with every bit clear, and no frame past the block nor a
// channel the host leaves null (or does not name) is written.
TEST_P(RebufferizerHandOut, EveryFrameOfTheBlockGetsItsSliceSampleAndNothingElseIsWritten)
{
    const HandOutCase& test = GetParam();
    constexpr std::uint32_t kSlice = 44;
    constexpr std::uint32_t kFrames = 6000;
    constexpr float kLeft = 7.0f; // what the host's buffers hold before each block
    Rebufferizer rebufferizer;
    Info_V6 info = testsupport::MakeTestInfo(static_cast<std::int32_t>(kSlice), 9);
    info.auxiliaryCount = 0;
    ASSERT_TRUE(rebufferizer.SetUp(info, 0));
    rebufferizer.SetSliceSize(kSlice);
    rebufferizer.SetFixedHostBlockSize(test.mBlocks[0], test.mFixed);
    PatternEngine engine;
    engine.mLoudEvery = test.mLoudEvery;
    engine.mLoudAt = test.mLoudAt;
    engine.mReports = test.mReports;

    const std::uint32_t delay = test.mFixed ? 0 : kSlice;
    std::vector<float> output[2];
    ProcessDataWithBuffers record;
    record.outputCount = test.mHostOutputs;
    record.sampleRate = 48000.0f;
    record.header.sampleRate = 48000.0f;
    std::uint32_t position = 0;
    int zeroFrames = 0;
    int loudFrames = 0;
    for (std::size_t block = 0; position < kFrames; ++block)
    {
        const std::uint32_t frames = std::min(test.mBlocks[block % test.mBlocks.size()], kFrames - position);
        if (test.mFixed && frames != test.mBlocks[0])
            break; // a shorter last block would take the delay from then on
        for (std::vector<float>& channel : output)
            channel.assign(frames + 64, kLeft);
        // As many pointers as the host names (a sanitizer sees a read past them); otherwise the
        // processor's second buffer sits next to them, to show a write to a channel not named.
        std::vector<float*> pointers = {output[0].data(), test.mSecondOutputNull ? nullptr : output[1].data()};
#if defined(ORVELLA_ADDRESS_SANITIZER)
        pointers.resize(test.mHostOutputs);
#endif
        record.outputs = test.mOutputsNull ? nullptr : pointers.data();
        record.frameCount = frames;
        ASSERT_TRUE(rebufferizer.Process(record, &engine, &PatternEngine::Value, &engine, &PatternEngine::Render));
        if (test.mOutputsNull)
        {
            EXPECT_FALSE(rebufferizer.HandedOutSilence()) << "silence claimed for outputs the host did not name";
        }
        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            const bool written =
                !test.mOutputsNull && channel < test.mHostOutputs && (channel == 0 || !test.mSecondOutputNull);
            for (std::uint32_t frame = 0; frame < frames + 64; ++frame)
            {
                float expected = kLeft;
                const std::uint32_t at = position + frame; // host frame of the whole run
                if (frame < frames && written)
                {
                    expected = 0.0f;
                    if (at >= delay)
                    {
                        const std::uint32_t slice = (at - delay) / kSlice;
                        if (engine.Loud(slice))
                            expected = PatternEngine::Sample(channel, slice, (at - delay) % kSlice);
                    }
                    zeroFrames += expected == 0.0f ? 1 : 0;
                    loudFrames += expected != 0.0f ? 1 : 0;
                }
                std::uint32_t got = 0;
                std::uint32_t want = 0;
                std::memcpy(&got, &output[channel][frame], sizeof(got));
                std::memcpy(&want, &expected, sizeof(want));
                ASSERT_EQ(want, got) << "channel " << channel << ", block " << block << " of " << frames
                                     << " frames, frame " << frame << " (host frame " << at << ")";
            }
        }
        position += frames;
    }
    EXPECT_TRUE(test.mOutputsNull || zeroFrames > 0);
    EXPECT_TRUE(test.mOutputsNull || test.mLoudEvery == 0 || loudFrames > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Portions, RebufferizerHandOut,
    ::testing::Values(
        HandOutCase{"RestInBlocksOf512", {512}, 0, 0, true}, HandOutCase{"RestUnreported", {512}, 0, 0, false},
        HandOutCase{"EveryThirdSliceLoud", {512}, 3, 1, true},
        HandOutCase{"EveryOtherSliceLoudUnreported", {512}, 2, 0, false},
        HandOutCase{"AllButEveryFifthLoud", {512}, 5, 0, true},
        HandOutCase{"OneLoudSliceInVaryingBlocks", {100, 7, 1, 300, 44, 45, 43, 512}, 1000, 20, true},
        HandOutCase{"EveryFourthLoudInVaryingBlocks", {100, 7, 1, 300, 44, 45, 43, 512}, 4, 3, true},
        HandOutCase{"OneFrameBlocks", {1}, 3, 0, true}, HandOutCase{"AlignedBlocks", {176}, 3, 1, true, true},
        HandOutCase{"AlignedRest", {440}, 0, 0, true, true},
        HandOutCase{"SecondOutputNull", {512}, 3, 2, true, false, true},
        HandOutCase{"SecondOutputNullAtRest", {512}, 0, 0, false, false, true},
        HandOutCase{"OneHostOutput", {512}, 3, 2, true, false, false, 1},
        HandOutCase{"OneHostOutputAtRest", {512}, 0, 0, true, false, false, 1},
        HandOutCase{"NoHostOutputsAtRest", {512}, 0, 0, true, false, false, 2, true},
        HandOutCase{"NoHostOutputsWithLoudSlices", {100, 7, 1, 300, 512}, 3, 1, true, false, false, 2, true}));

namespace
{
/** The pattern engine, throwing instead of rendering on its third call. */
struct ThrowingEngine
{
    PatternEngine mPattern;
    std::uint32_t mCalls = 0;
    static std::int32_t Render(void* context, QuilvaneProcessData* slice)
    {
        auto& engine = *static_cast<ThrowingEngine*>(context);
        if (engine.mCalls++ == 2)
            throw std::runtime_error("render failed");
        return PatternEngine::Render(&engine.mPattern, slice);
    }
};
} // namespace

// A call left by a throwing render leaves nothing for the next call: the +0 frames it had
// not written yet are not written into the next, shorter block (past its end, or over its
// loud frames).
TEST(Rebufferizer, ACallLeftByAThrowingRenderLeavesNoUnwrittenFramesForTheNext)
{
    constexpr std::uint32_t kSlice = 44;
    Rebufferizer rebufferizer;
    Info_V6 info = testsupport::MakeTestInfo(static_cast<std::int32_t>(kSlice), 9);
    info.auxiliaryCount = 0;
    ASSERT_TRUE(rebufferizer.SetUp(info, 0));
    rebufferizer.SetSliceSize(kSlice);
    ThrowingEngine engine;
    engine.mPattern.mLoudEvery = 1000; // slice 1 only
    engine.mPattern.mLoudAt = 1;
    engine.mPattern.mReports = true;
    ProcessDataWithBuffers record;
    record.outputCount = 2;
    record.sampleRate = 48000.0f;
    record.header.sampleRate = 48000.0f;

    // 512 frames: the +0 carry and slice 0 handed out, the render of the third slice throws.
    std::vector<float> first[2] = {std::vector<float>(512, 7.0f), std::vector<float>(512, 7.0f)};
    float* firstPointers[2] = {first[0].data(), first[1].data()};
    record.outputs = firstPointers;
    record.frameCount = 512;
    EXPECT_THROW(rebufferizer.Process(record, &engine, &PatternEngine::Value, &engine, &ThrowingEngine::Render),
                 std::runtime_error);

    // 64 frames: the loud slice 1 (still in the carry) first, then +0. Under a sanitizer the
    // buffers end with the block; otherwise 64 frames past it hold 7.0 and must keep it.
#if defined(ORVELLA_ADDRESS_SANITIZER)
    constexpr std::uint32_t kBuffer = 64;
#else
    constexpr std::uint32_t kBuffer = 128;
#endif
    std::vector<float> second[2] = {std::vector<float>(kBuffer, 7.0f), std::vector<float>(kBuffer, 7.0f)};
    float* secondPointers[2] = {second[0].data(), second[1].data()};
    record.outputs = secondPointers;
    record.frameCount = 64;
    ASSERT_TRUE(rebufferizer.Process(record, &engine, &PatternEngine::Value, &engine, &ThrowingEngine::Render));
    for (std::uint32_t channel = 0; channel < 2; ++channel)
        for (std::uint32_t frame = 0; frame < kBuffer; ++frame)
        {
            const float expected = frame < kSlice ? PatternEngine::Sample(channel, 1, frame) : frame < 64 ? 0.0f : 7.0f;
            ASSERT_EQ(expected, second[channel][frame]) << "channel " << channel << ", frame " << frame;
        }
}

namespace
{
/** Renders +0 and names one slot MIDI list more than the block has (none), left empty. */
std::int32_t RenderAnExtraEmptySlotList(void* context, QuilvaneProcessData* slice)
{
    ++*static_cast<std::uint32_t*>(context);
    for (std::uint32_t channel = 0; channel < slice->outputCount; ++channel)
        std::fill(slice->outputs[channel], slice->outputs[channel] + slice->frameCount, 0.0f);
    slice->partCount = 1;
    return 1;
}
} // namespace

// A slice naming a slot MIDI list beyond the block's, even an empty one, is noted once a
// slice, as the lists' full keeping notes it, when no list holds an entry.
TEST(Rebufferizer, AnEmptySlotListBeyondTheBlocksIsNotedOnceASlice)
{
    Rebufferizer rebufferizer;
    Info_V6 info = testsupport::MakeTestInfo(44, 9);
    info.auxiliaryCount = 0;
    info.partCount = 1;
    ASSERT_TRUE(rebufferizer.SetUp(info, 0));
    rebufferizer.SetSliceSize(44);
    std::vector<float> output[2] = {std::vector<float>(512), std::vector<float>(512)};
    float* pointers[2] = {output[0].data(), output[1].data()};
    ProcessDataWithBuffers record;
    record.outputs = pointers;
    record.outputCount = 2;
    record.frameCount = 512;
    record.partCount = 0;
    record.sampleRate = 48000.0f;
    record.header.sampleRate = 48000.0f;
    std::uint32_t renders = 0;
    for (int block = 0; block < 3; ++block)
        ASSERT_TRUE(rebufferizer.Process(record, nullptr, nullptr, &renders, &RenderAnExtraEmptySlotList));
    ASSERT_GT(renders, 30u);
    EXPECT_EQ(renders, rebufferizer.GetDiagnostics().Pending(ProcessingDiagnostics::kUnknownMidiSlot));
}

// A host working in place (its input buffers are its output buffers) gets its input one
// slice later through a pass-through processor, +0 stretches included: each input frame is
// read before its frame is written, whatever the blocks' sizes.
TEST(Rebufferizer, InPlaceBuffersGiveTheInputOneSliceLater)
{
    constexpr std::uint32_t kSlice = 44;
    constexpr std::uint32_t kFrames = 6000;
    const std::vector<std::uint32_t> sizes = {100, 7, 1, 300, 44, 45, 43, 512};
    // Every third slice of the input is +0, the others name their frame.
    auto input = [](std::uint32_t channel, std::uint32_t frame) {
        const float value = (frame / kSlice) % 3 == 0 ? 0.0f : static_cast<float>(frame + 1);
        return channel == 0 ? value : -value;
    };
    Rebufferizer rebufferizer;
    Info_V6 info = testsupport::MakeTestInfo(static_cast<std::int32_t>(kSlice), 9);
    info.auxiliaryCount = 0;
    ASSERT_TRUE(rebufferizer.SetUp(info, 0));
    rebufferizer.SetSliceSize(kSlice);
    FakeEngine engine;
    ProcessDataWithBuffers record;
    record.inputCount = 2;
    record.outputCount = 2;
    record.sampleRate = 48000.0f;
    record.header.sampleRate = 48000.0f;
    std::uint32_t position = 0;
    for (std::size_t block = 0; position < kFrames; ++block)
    {
        const std::uint32_t frames = std::min(sizes[block % sizes.size()], kFrames - position);
        std::vector<float> buffers[2] = {std::vector<float>(frames), std::vector<float>(frames)};
        for (std::uint32_t channel = 0; channel < 2; ++channel)
            for (std::uint32_t frame = 0; frame < frames; ++frame)
                buffers[channel][frame] = input(channel, position + frame);
        float* pointers[2] = {buffers[0].data(), buffers[1].data()};
        record.inputs = pointers;
        record.outputs = pointers;
        record.frameCount = frames;
        ASSERT_TRUE(rebufferizer.Process(record, &engine, &FakeEngine::Value, &engine, &FakeEngine::Render));
        for (std::uint32_t channel = 0; channel < 2; ++channel)
            for (std::uint32_t frame = 0; frame < frames; ++frame)
            {
                const std::uint32_t at = position + frame;
                const float expected = at >= kSlice ? input(channel, at - kSlice) : 0.0f;
                ASSERT_EQ(expected, buffers[channel][frame])
                    << "channel " << channel << ", block " << block << ", host frame " << at;
            }
        position += frames;
    }
}

#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
namespace
{
/** Reports its outputs at +0 while one sample of its first slice is not. */
std::int32_t RenderFalselyReportedSilence(void* context, QuilvaneProcessData* slice)
{
    auto& slices = *static_cast<std::uint32_t*>(context);
    for (std::uint32_t channel = 0; channel < slice->outputCount; ++channel)
        std::fill(slice->outputs[channel], slice->outputs[channel] + slice->frameCount, 0.0f);
    if (slices++ == 0)
        slice->outputs[1][3] = 0.5f;
    slice->renderReport = Quilvane::Processor::kRenderReportOutputsZero;
    return 1;
}

/** One block whose first slice is falsely reported at +0, handed out in the block's next portion. */
void HandOutAFalselyReportedSlice()
{
    Rebufferizer rebufferizer;
    Info_V6 info = testsupport::MakeTestInfo(44, 9);
    info.auxiliaryCount = 0;
    rebufferizer.SetUp(info, 0);
    rebufferizer.SetSliceSize(44);
    std::vector<float> output[2] = {std::vector<float>(512), std::vector<float>(512)};
    float* pointers[2] = {output[0].data(), output[1].data()};
    ProcessDataWithBuffers record;
    record.outputs = pointers;
    record.outputCount = 2;
    record.frameCount = 512;
    record.sampleRate = 48000.0f;
    record.header.sampleRate = 48000.0f;
    std::uint32_t slices = 0;
    rebufferizer.Process(record, nullptr, nullptr, &slices, &RenderFalselyReportedSilence);
}
} // namespace

TEST(RebufferizerDeathTest, OutputsFalselyReportedAtZeroStopTheSanitizedProgramWhereHandedOut)
{
    EXPECT_DEATH(HandOutAFalselyReportedSlice(), "output 1 frame 3 is known to hold \\+0 but holds 0x3f000000");
}
#endif

// ---------------------------------------------------------------------------
// Input frames the host did not give

namespace staleinput
{
/** What one host block of a sequence brings as input. */
enum class Given
{
    kNone,          // no input array, no channels, no auxiliary inputs
    kAll,           // both inputs and the auxiliary input
    kNullArray,     // two channels named with a null array, no auxiliary inputs
    kFirstNull,     // both channels, the first one null, and the auxiliary input
    kOneChannel,    // the first channel only (a count of one)
    kAuxiliaryOnly, // the auxiliary input, no main inputs
};

struct Block
{
    std::uint32_t mFrames;
    Given mGiven;
    /** The block's automation asks the value callback, which throws before any of its
        frames is taken (a block shorter than a slice). */
    bool mThrows = false;
    /** What the owner does before the block (in the middle of a slice). */
    enum class Before
    {
        kNothing,
        kReset,
        kSliceSize, // the same slice size set again
    } mBefore = Before::kNothing;
};

struct Case
{
    const char* mName;
    std::vector<Block> mBlocks;
    /** The host promises blocks of one slice each (they line up with the slices). */
    bool mFixedSlice = false;
    /** How many blocks take the path at rest; not checked when negative. */
    int mBlocksAtRest = -1;
};

void PrintTo(const Case& test, std::ostream* out)
{
    *out << test.mName;
}

constexpr std::uint32_t kSlice = 32;
constexpr std::uint32_t kChannels = 3; // two inputs, then the auxiliary input

/** What the processor saw of each input channel, slice by slice. */
struct Seen
{
    std::vector<std::array<std::vector<float>, kChannels>> mSlices;

    static std::int32_t Render(void* context, QuilvaneProcessData* slice)
    {
        auto& seen = *static_cast<Seen*>(context);
        const auto* const* auxiliary = static_cast<float* const*>(slice->extraEvents);
        const float* channels[kChannels] = {slice->inputs[0], slice->inputs[1], auxiliary[0]};
        seen.mSlices.emplace_back();
        for (std::uint32_t channel = 0; channel < kChannels; ++channel)
            seen.mSlices.back()[channel].assign(channels[channel], channels[channel] + slice->frameCount);
        for (std::uint32_t channel = 0; channel < slice->outputCount; ++channel)
            std::fill(slice->outputs[channel], slice->outputs[channel] + slice->frameCount, 0.0f);
        return 1;
    }
    static float Throw(void*, std::int32_t) { throw std::runtime_error("value refused"); }
};

bool Gives(Given given, std::uint32_t channel)
{
    switch (given)
    {
    case Given::kNone:
    case Given::kNullArray:
        return false;
    case Given::kAll:
        return true;
    case Given::kFirstNull:
        return channel != 0;
    case Given::kOneChannel:
        return channel == 0;
    case Given::kAuxiliaryOnly:
        return channel == 2;
    }
    return false;
}

} // namespace staleinput

class RebufferizerStaleInput : public ::testing::TestWithParam<staleinput::Case>
{
};

// A slice taken over several host blocks hands the processor, in every input channel, the
// host's frames where the host gave that channel and +0 wherever it did not (a block without
// inputs, a null channel, fewer channels, a null array, a block left by a throwing value
// callback): never frames of an earlier slice or of the block that threw.
TEST_P(RebufferizerStaleInput, TheProcessorReadsTheHostsFramesOrZeroInEveryInputChannel)
{
    using namespace staleinput;
    const Case& test = GetParam();
    Info_V6 info = MakeInfo(static_cast<std::int32_t>(kSlice));
    info.listCapacity = 1;
    Rebufferizer rebufferizer;
    ASSERT_TRUE(rebufferizer.SetUp(info, 0));
    rebufferizer.SetSliceSize(kSlice);
    if (test.mFixedSlice)
        rebufferizer.SetFixedHostBlockSize(kSlice, true);

    // Every host frame of every channel is told apart from +0 and from every other.
    std::vector<float> expected[kChannels];
    std::uint32_t hostFrame = 0;
    Seen seen;
    for (const Block& block : test.mBlocks)
    {
        if (block.mBefore != Block::Before::kNothing)
        {
            // The frames of the open slice are dropped: none of them reaches the processor.
            if (block.mBefore == Block::Before::kReset)
                rebufferizer.Reset();
            else
                rebufferizer.SetSliceSize(kSlice);
            for (auto& channel : expected)
                channel.resize(channel.size() / kSlice * kSlice);
        }
        std::vector<float> input[kChannels];
        for (std::uint32_t channel = 0; channel < kChannels; ++channel)
            for (std::uint32_t frame = 0; frame < block.mFrames; ++frame)
                input[channel].push_back(static_cast<float>((channel + 1) * 100000 + hostFrame + frame + 1));
        hostFrame += block.mFrames;
        float* inputs[2] = {Gives(block.mGiven, 0) ? input[0].data() : nullptr,
                            Gives(block.mGiven, 1) ? input[1].data() : nullptr};
        float* auxiliary[1] = {input[2].data()};
        std::vector<float> output[2] = {std::vector<float>(block.mFrames), std::vector<float>(block.mFrames)};
        float* outputs[2] = {output[0].data(), output[1].data()};
        std::vector<float> feedback(kSlice * 8);
        float* feedbackPointer = feedback.data();

        ProcessDataWithBuffers record;
        record.outputs = outputs;
        record.outputCount = 2;
        record.auxiliaryBuffers = &feedbackPointer;
        record.auxiliaryCount = 1;
        record.sampleRate = 48000.0f;
        record.header.sampleRate = 48000.0f;
        record.frameCount = block.mFrames;
        const bool main = block.mGiven == Given::kAll || block.mGiven == Given::kFirstNull ||
                          block.mGiven == Given::kOneChannel || block.mGiven == Given::kNullArray;
        record.inputs = main && block.mGiven != Given::kNullArray ? inputs : nullptr;
        record.inputCount = !main ? 0 : block.mGiven == Given::kOneChannel ? 1 : 2;
        const bool withAuxiliary = Gives(block.mGiven, 2);
        record.extraEvents = withAuxiliary ? auxiliary : nullptr;
        record.extraEventCount = withAuxiliary ? 1 : 0;
        if (block.mThrows)
        {
            ASSERT_LT(block.mFrames, kSlice);
            AppendParameter(record.parametersIn, 16,
                            ParameterChange{3, static_cast<std::int32_t>(block.mFrames - 1), 0.5f});
            EXPECT_THROW(rebufferizer.Process(record, nullptr, &Seen::Throw, &seen, &Seen::Render), std::runtime_error);
            continue;
        }
        ASSERT_TRUE(rebufferizer.Process(record, nullptr, &Seen::Throw, &seen, &Seen::Render));
        for (std::uint32_t channel = 0; channel < kChannels; ++channel)
            for (std::uint32_t frame = 0; frame < block.mFrames; ++frame)
                expected[channel].push_back(Gives(block.mGiven, channel) ? input[channel][frame] : 0.0f);
    }

    ASSERT_EQ(expected[0].size() / kSlice, seen.mSlices.size());
    for (std::size_t slice = 0; slice < seen.mSlices.size(); ++slice)
        for (std::uint32_t channel = 0; channel < kChannels; ++channel)
            for (std::uint32_t frame = 0; frame < kSlice; ++frame)
            {
                const float want = expected[channel][slice * kSlice + frame];
                const float got = seen.mSlices[slice][channel][frame];
                ASSERT_EQ(std::memcmp(&want, &got, sizeof(float)), 0)
                    << "slice " << slice << ", channel " << channel << ", frame " << frame << ": " << got
                    << " instead of " << want;
            }
    if (test.mBlocksAtRest >= 0)
    {
        EXPECT_EQ(static_cast<std::uint64_t>(test.mBlocksAtRest), rebufferizer.GetBlocksAtRest());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RebufferizerStaleInput,
    ::testing::Values(
        staleinput::Case{
            "InputGapThenInput",
            {{40, staleinput::Given::kAll}, {20, staleinput::Given::kNone}, {40, staleinput::Given::kAll}}},
        // Once the slices without input have cleared what was given (the second block's
        // slice clears the frames after the given ones, the third's the given ones),
        // blocks without input take the path at rest again: the fourth and fifth.
        staleinput::Case{"AtRestAgainAfterInputStops",
                         {{40, staleinput::Given::kAll},
                          {24, staleinput::Given::kNone},
                          {64, staleinput::Given::kNone},
                          {32, staleinput::Given::kNone},
                          {32, staleinput::Given::kNone}},
                         false,
                         2},
        staleinput::Case{"AlignedBlocks",
                         {{32, staleinput::Given::kAll},
                          {32, staleinput::Given::kNone},
                          {32, staleinput::Given::kAll},
                          {32, staleinput::Given::kOneChannel},
                          {32, staleinput::Given::kNone}},
                         true},
        staleinput::Case{"ResetInTheMiddleOfASlice",
                         {{20, staleinput::Given::kAll},
                          {32, staleinput::Given::kNone, false, staleinput::Block::Before::kReset},
                          {40, staleinput::Given::kAll},
                          {30, staleinput::Given::kOneChannel, false, staleinput::Block::Before::kReset},
                          {34, staleinput::Given::kNone}},
                         false,
                         1},
        staleinput::Case{"SliceSizeSetInTheMiddleOfASlice",
                         {{20, staleinput::Given::kAll},
                          {32, staleinput::Given::kNone, false, staleinput::Block::Before::kSliceSize},
                          {40, staleinput::Given::kAll}}},
        staleinput::Case{"InputNoInputInput",
                         {{10, staleinput::Given::kAll},
                          {10, staleinput::Given::kNone},
                          {50, staleinput::Given::kAll},
                          {20, staleinput::Given::kNone},
                          {30, staleinput::Given::kAll}}},
        staleinput::Case{
            "InputThenSlicesAtRest",
            {{20, staleinput::Given::kAll}, {100, staleinput::Given::kNone}, {44, staleinput::Given::kAll}}},
        staleinput::Case{"NullChannel",
                         {{20, staleinput::Given::kAll},
                          {30, staleinput::Given::kFirstNull},
                          {30, staleinput::Given::kAll},
                          {40, staleinput::Given::kFirstNull}}},
        staleinput::Case{"FewerChannels",
                         {{20, staleinput::Given::kOneChannel},
                          {50, staleinput::Given::kAll},
                          {20, staleinput::Given::kOneChannel},
                          {40, staleinput::Given::kAll}}},
        staleinput::Case{"NullArray",
                         {{20, staleinput::Given::kAll},
                          {12, staleinput::Given::kNullArray},
                          {40, staleinput::Given::kAll},
                          {70, staleinput::Given::kNullArray}}},
        staleinput::Case{
            "AuxiliaryOnly",
            {{20, staleinput::Given::kAll}, {20, staleinput::Given::kAuxiliaryOnly}, {40, staleinput::Given::kAll}}},
        staleinput::Case{"ThrowingBlockWithInput",
                         {{20, staleinput::Given::kAll},
                          {8, staleinput::Given::kAll, true},
                          {8, staleinput::Given::kNone},
                          {40, staleinput::Given::kAll}}},
        staleinput::Case{
            "ThrowingBlockWithoutInput",
            {{20, staleinput::Given::kAll}, {8, staleinput::Given::kNone, true}, {40, staleinput::Given::kAll}}},
        staleinput::Case{"ThrowingBlockCompletingNothing",
                         {{20, staleinput::Given::kNone},
                          {8, staleinput::Given::kAll, true},
                          {20, staleinput::Given::kOneChannel},
                          {4, staleinput::Given::kNone},
                          {30, staleinput::Given::kAll}}}),
    [](const ::testing::TestParamInfo<staleinput::Case>& param) { return std::string(param.param.mName); });
