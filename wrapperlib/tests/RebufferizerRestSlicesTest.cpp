// Blocks at rest render their whole slices in one call where the processor takes them:
// the host is handed the same audio, feedback and lists, frame for frame, as when every
// slice has a call of its own, through blocks of every size, with events at odd offsets
// and slices that sound in the middle of a run.

#include "Processing/Rebufferizer.h"

#include "FakeProcessor.h"
#include "FirstBitDifference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using Quilvane::Processor::Info_V6;

namespace
{
constexpr std::uint32_t kRestSlice = 48;

/** A processor that counts its slices and, by a script of slice numbers, writes audio or
    feedback or puts a MIDI event and a parameter change out; a MIDI event or a parameter
    value in keeps it sounding for a few slices. It takes the further slices a call asks
    for as the engine does: after a slice that handed back only +0 and no list entry. */
struct ScriptedRestEngine
{
    std::uint32_t mSlices = 0;
    std::uint32_t mCalls = 0;
    std::uint32_t mSoundingUntil = 0;
    bool mTakesFurtherSlices = true;
    std::vector<std::uint32_t> mLoudSlices;
    std::vector<std::uint32_t> mFeedbackSlices;
    std::vector<std::uint32_t> mListSlices;
    MidiRecord mMidiOut[1] = {};
    /** Every call's asked count, for the test to see that runs were asked for. */
    std::uint32_t mLargestAsk = 0;

    static float Value(void*, std::int32_t) { return 0.0f; }

    static bool Holds(const std::vector<std::uint32_t>& slices, std::uint32_t slice)
    {
        return std::find(slices.begin(), slices.end(), slice) != slices.end();
    }

    /** One slice; answers whether it handed back nothing but +0. */
    bool RenderOne(QuilvaneProcessData& slice, std::uint32_t given)
    {
        using namespace Quilvane::Processor;
        const std::uint32_t number = mSlices++;
        if ((given & kRenderGivenOutputsZero) == 0)
        {
            for (std::uint32_t channel = 0; channel < slice.outputCount; ++channel)
                std::fill_n(slice.outputs[channel], slice.frameCount, 0.0f);
        }
        if ((given & kRenderGivenFeedbackZero) == 0)
        {
            for (std::uint32_t stream = 0; stream < slice.auxiliaryCount; ++stream)
                std::fill_n(slice.auxiliaryBuffers[stream], slice.frameCount, 0.0f);
        }
        if (slice.midiIn.count > 0 || slice.parametersIn.count > 0)
            mSoundingUntil = number + 3;
        const bool loud = number < mSoundingUntil || Holds(mLoudSlices, number);
        const bool feedback = Holds(mFeedbackSlices, number);
        const bool lists = Holds(mListSlices, number);
        if (loud)
        {
            for (std::uint32_t channel = 0; channel < slice.outputCount; ++channel)
                for (std::uint32_t frame = 0; frame < slice.frameCount; ++frame)
                    slice.outputs[channel][frame] =
                        static_cast<float>(number * 1000 + frame) + 0.5f * static_cast<float>(channel);
        }
        if (feedback)
        {
            for (std::uint32_t stream = 0; stream < slice.auxiliaryCount; ++stream)
                for (std::uint32_t frame = 0; frame < slice.frameCount; ++frame)
                    slice.auxiliaryBuffers[stream][frame] = -static_cast<float>(number * 1000 + frame);
        }
        slice.midiOut.count = 0;
        slice.parametersOut.count = 0;
        if (lists)
        {
            mMidiOut[0] = MakeMidiRecord(0x90, static_cast<std::uint8_t>(number & 0x7f), 100, 5);
            slice.midiOut.records = mMidiOut;
            slice.midiOut.count = 1;
            AppendParameter(slice.parametersOut, 4096, ParameterChange{7, 9, static_cast<float>(number)});
        }
        slice.renderReport = (loud ? 0u : kRenderReportOutputsZero) | (feedback ? 0u : kRenderReportFeedbackZero);
        return !loud && !feedback && !lists;
    }

    static std::int32_t Render(void* context, QuilvaneProcessData* slice)
    {
        using namespace Quilvane::Processor;
        auto& engine = *static_cast<ScriptedRestEngine*>(context);
        ++engine.mCalls;
        const std::uint32_t given = slice->renderReport;
        const std::uint32_t asked =
            engine.mTakesFurtherSlices ? (given >> kRenderGivenRestSlicesShift) & kRestSlicesLargest : 0;
        engine.mLargestAsk = std::max(engine.mLargestAsk, asked);
        bool quiet = engine.RenderOne(*slice, given);
        std::uint32_t further = 0;
        while (further < asked && quiet)
        {
            quiet = engine.RenderOne(*slice, kRenderGivenOutputsZero | kRenderGivenFeedbackZero);
            ++further;
        }
        slice->renderReport |= further << kRenderReportRestSlicesShift;
        return 1;
    }
};

/** What a host is handed over a run of blocks: every output frame, the feedback frames of
    every block, and the lists with their host positions. */
struct Handed
{
    std::vector<float> mOutput[2];
    std::vector<float> mFeedback;
    std::vector<std::string> mLists;
};

/** One block of a run: its frames and what it brings. */
struct RestBlock
{
    std::uint32_t mFrames;
    std::int32_t mMidiOffset = -1;      // a note at this offset
    std::int32_t mParameterOffset = -1; // a value at this offset
};

struct RestRig
{
    explicit RestRig(bool furtherSlices, const ScriptedRestEngine& script) : mEngine(script)
    {
        Info_V6 info = testsupport::MakeTestInfo(kRestSlice, 9);
        info.auxiliaryCount = 1;
        mRebufferizer.SetUp(info, 0);
        mRebufferizer.SetSliceSize(kRestSlice);
        mRebufferizer.SetRestSlicesWanted(furtherSlices);
        mFeedback.assign(kLargestHostBlock, 0.0f);
        mFeedbackPointer = mFeedback.data();
        mRecord.outputCount = 2;
        mRecord.auxiliaryBuffers = &mFeedbackPointer;
        mRecord.auxiliaryCount = 1;
        mRecord.sampleRate = 48000.0f;
        mRecord.header.sampleRate = 48000.0f;
    }

    void Run(const RestBlock& block, Handed& handed)
    {
        std::vector<float> output[2];
        for (std::vector<float>& channel : output)
            channel.assign(block.mFrames, 7.0f);
        float* pointers[2] = {output[0].data(), output[1].data()};
        mRecord.outputs = pointers;
        mRecord.frameCount = block.mFrames;
        mRecord.midiOut.count = 0;
        mRecord.parametersOut.count = 0;
        mRecord.midiIn.count = 0;
        mRecord.parametersIn.count = 0;
        if (block.mMidiOffset >= 0)
        {
            mRecord.MidiInputStorage()[0] = MakeMidiRecord(0x90, 60, 100, block.mMidiOffset);
            mRecord.midiIn.count = 1;
        }
        if (block.mParameterOffset >= 0)
        {
            mRecord.ParameterInputStorage()[0] = ParameterChange{3, block.mParameterOffset, 0.25f};
            mRecord.parametersIn.count = 1;
        }
        ASSERT_TRUE(mRebufferizer.Process(mRecord, &mEngine, &ScriptedRestEngine::Value, &mEngine,
                                          &ScriptedRestEngine::Render));
        for (std::uint32_t channel = 0; channel < 2; ++channel)
            handed.mOutput[channel].insert(handed.mOutput[channel].end(), output[channel].begin(),
                                           output[channel].end());
        handed.mFeedback.insert(handed.mFeedback.end(), mFeedback.begin(),
                                mFeedback.begin() + std::min(block.mFrames, kLargestHostBlock));
        for (std::uint32_t index = 0; index < mRecord.midiOut.count; ++index)
            handed.mLists.push_back("midi " + std::to_string(mRecord.midiOut.records[index].bytes[1]) + " at " +
                                    std::to_string(mPosition + mRecord.midiOut.records[index].sampleOffset));
        for (std::uint32_t index = 0; index < mRecord.parametersOut.count; ++index)
            handed.mLists.push_back("value " + std::to_string(mRecord.parametersOut.records[index].value) + " at " +
                                    std::to_string(mPosition + mRecord.parametersOut.records[index].sampleOffset));
        mPosition += block.mFrames;
    }

    ScriptedRestEngine mEngine;
    Rebufferizer mRebufferizer;
    std::vector<float> mFeedback;
    float* mFeedbackPointer = nullptr;
    ProcessDataWithBuffers mRecord;
    std::uint64_t mPosition = 0;
};

TEST(RebufferizerRestSlices, BlocksAtRestHandOutWhatOneCallASliceHandsOut)
{
    ScriptedRestEngine script;
    // Slices that sound, write feedback or put list entries out in the middle of what
    // would be one call's run, next to each other and alone.
    script.mLoudSlices = {5, 17, 18, 40, 95, 96, 97, 180, 181, 400};
    script.mFeedbackSlices = {9, 18, 60, 61, 130, 401};
    script.mListSlices = {12, 40, 75, 76, 250};
    // 16384 frames hold more slices than one call may be asked for.
    const std::uint32_t sizes[] = {1, 7, 64, 512, 4096, 16384};
    for (const std::uint32_t size : sizes)
    {
        // A stretch at rest, a note at an odd offset, rest, a value at an odd offset, rest,
        // and a block of another size between.
        std::vector<RestBlock> blocks;
        const std::uint32_t restBlocks = std::max<std::uint32_t>(4, 12000 / size);
        for (std::uint32_t k = 0; k < restBlocks; ++k)
            blocks.push_back({size});
        blocks.push_back({size, static_cast<std::int32_t>(size / 3 | 1) % static_cast<std::int32_t>(size)});
        for (std::uint32_t k = 0; k < restBlocks / 2; ++k)
            blocks.push_back({size});
        blocks.push_back({37});
        blocks.push_back({size, -1, static_cast<std::int32_t>((size * 2) / 3 | 1) % static_cast<std::int32_t>(size)});
        for (std::uint32_t k = 0; k < restBlocks; ++k)
            blocks.push_back({size});

        Handed each;
        Handed runs;
        RestRig sliceBySlice(false, script);
        RestRig batched(true, script);
        for (const RestBlock& block : blocks)
        {
            ASSERT_NO_FATAL_FAILURE(sliceBySlice.Run(block, each));
            ASSERT_NO_FATAL_FAILURE(batched.Run(block, runs));
        }
        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ(-1, testsupport::FirstBitDifference(each.mOutput[channel], runs.mOutput[channel]))
                << "blocks of " << size << ", output " << channel;
        }
        EXPECT_EQ(-1, testsupport::FirstBitDifference(each.mFeedback, runs.mFeedback)) << "blocks of " << size;
        EXPECT_EQ(each.mLists, runs.mLists) << "blocks of " << size;
        EXPECT_EQ(sliceBySlice.mEngine.mSlices, batched.mEngine.mSlices) << "blocks of " << size;
        // The script sounds: every kind of slice reached the host.
        EXPECT_FALSE(each.mLists.empty()) << size;
        EXPECT_NE(each.mOutput[0].end(),
                  std::find_if(each.mOutput[0].begin(), each.mOutput[0].end(), [](float v) { return v != 0.0f; }));
        EXPECT_EQ(0u, sliceBySlice.mEngine.mLargestAsk) << size;
        EXPECT_EQ(0u, sliceBySlice.mRebufferizer.GetRestSlicesRendered()) << size;
        if (size >= 2 * kRestSlice)
        {
            // Blocks of two slices and more at rest take fewer calls than slices.
            EXPECT_GT(batched.mRebufferizer.GetRestSlicesRendered(), 0u) << size;
            EXPECT_LT(batched.mEngine.mCalls, sliceBySlice.mEngine.mCalls) << size;
            EXPECT_EQ(batched.mEngine.mSlices, batched.mEngine.mCalls + batched.mRebufferizer.GetRestSlicesRendered())
                << size;
        }
        // A block of more slices than one call may be asked for takes several calls.
        const std::uint32_t largest = Quilvane::Processor::kRestSlicesLargest;
        if (size / kRestSlice > largest + 1)
        {
            EXPECT_EQ(largest, batched.mEngine.mLargestAsk) << size;
        }
        else
        {
            EXPECT_LT(batched.mEngine.mLargestAsk, largest) << size;
        }
    }
}

TEST(RebufferizerRestSlices, OnlyBlocksAtRestWithTheTransportStoppedAskForFurtherSlices)
{
    ScriptedRestEngine script;
    RestRig rig(true, script);
    Handed handed;
    // Audio in, a playing transport, a promised block size that lines the slices up:
    // every slice has a call of its own.
    rig.mRecord.playing = 1;
    rig.mRecord.tempo = 120.0f;
    for (int k = 0; k < 4; ++k)
        ASSERT_NO_FATAL_FAILURE(rig.Run({512}, handed));
    EXPECT_EQ(0u, rig.mEngine.mLargestAsk);
    rig.mRecord.playing = 0;
    ASSERT_NO_FATAL_FAILURE(rig.Run({512}, handed));
    EXPECT_EQ(9u, rig.mEngine.mLargestAsk) << "a block of 512 frames holds 10 or 11 slices of 48";

    rig.mRebufferizer.SetFixedHostBlockSize(480, true);
    rig.mEngine.mLargestAsk = 0;
    for (int k = 0; k < 4; ++k)
        ASSERT_NO_FATAL_FAILURE(rig.Run({480}, handed));
    EXPECT_EQ(0u, rig.mEngine.mLargestAsk) << "slices lined up with the blocks";

    rig.mRebufferizer.SetFixedHostBlockSize(480, false);
    std::vector<float> input(512, 0.25f);
    float* inputs[2] = {input.data(), input.data()};
    rig.mRecord.inputs = inputs;
    rig.mRecord.inputCount = 2;
    for (int k = 0; k < 4; ++k)
        ASSERT_NO_FATAL_FAILURE(rig.Run({512}, handed));
    EXPECT_EQ(0u, rig.mEngine.mLargestAsk) << "audio in";
}
} // namespace
