// The rebufferizer tests' rig: a fake processor that records every slice and renders
// output = input, a host that feeds blocks and keeps what it is handed, and a
// rebufferizer set up for a slice size between them.
#pragma once

#include "FakeProcessor.h"
#include "Processing/Rebufferizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using Quilvane::Processor::Info_V6;

namespace rebufferizertest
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

inline Info_V6 MakeInfo(std::int32_t sliceSize)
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
inline std::vector<std::uint32_t> Blocks(const std::vector<std::uint32_t>& pattern, std::uint32_t total)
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
} // namespace rebufferizertest
