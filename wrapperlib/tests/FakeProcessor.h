#pragma once
// An in-process processor for the handler tests: it answers the processor
// interface of any level, records what reaches it per slice in fixed storage
// (so that rendering allocates nothing), and copies its input to its output.

#include "DenormalFlush.h"
#include "ProcessorInterface.h"

#include <array>
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport
{
using namespace Quilvane::Processor;

/** The record the fakes answer: two inputs and outputs, one feedback stream,
    the slice size and level given, 22.05 to 192 kHz. */
inline Info_V6 MakeTestInfo(std::int32_t sliceSize, std::int32_t level)
{
    Info_V6 info{};
    info.outputCount = 2;
    info.inputCount = 2;
    info.auxiliaryCount = 1;
    info.sliceSize = sliceSize;
    info.interfaceLevel = level;
    info.minSampleRate = 22050.0f;
    info.maxSampleRate = 192000.0f;
    return info;
}

class FakeProcessor : public IProcessor_V9
{
public:
    struct Parameter
    {
        std::string mName;
        std::int32_t mValueCount = 0;
        std::uint32_t mId = 0;
        float mMaximum = 1.0f;
    };

    /** What one render call received. */
    struct Slice
    {
        std::uint32_t mFrames = 0;
        float mFirstInput = 0.0f;
        float mTempo = 0.0f;
        float mSongPosition = 0.0f;
        std::int32_t mPositionOffset = 0;
        std::uint8_t mPlaying = 0;
        bool mFlushing = false;
        /** The x87 unit held its default control word and no exception flag. */
        bool mX87AtDefaults = false;
        /** The slice came with kRenderGivenFlushing, and the environment was the one a
            denormal scope sets. */
        bool mGivenFlushing = false;
        bool mScopeEnvironment = false;
        float mDenormalProduct = 1.0f;
        std::uint32_t mParameterCount = 0;
        std::array<ParameterChange, 32> mParameters{};
        std::uint32_t mMidiCount = 0;
        std::array<MidiRecord, 16> mMidi{};
    };

    static constexpr std::uint32_t kMaxSlices = 8192;
    static constexpr std::uint32_t kMaxValues = 4096;

    // Bytes 8 to 111 of the object: the records hosts of levels 1 to 5 read
    // and write at fixed offsets.
    unsigned char mHeader[kProcessorHeaderSize - 8] = {};

    explicit FakeProcessor(std::int32_t level = 9, std::int32_t sliceSize = 44)
    {
        mInfo = MakeTestInfo(sliceSize, level);
        mSliceAnswer = static_cast<std::uint32_t>(sliceSize);
        mSlices.resize(kMaxSlices);
        mValues.assign(kMaxValues, -1.0f);
        mSetValues.resize(65536);
    }

    void AddParameters(std::uint32_t count)
    {
        for (std::uint32_t index = 0; index < count; ++index)
            mParameters.push_back({"Param" + std::to_string(index), 0, index});
    }

    // ---- IProcessor
    Info* GetInfo() override { return &mInfo; }
    std::int32_t ProcessLevel1(QuilvaneProcessData* data) override
    {
        ++mBlockCalls;
        mLastBlock = data;
        return 7;
    }
    bool SetupProcessing(const float* sampleRate) override
    {
        ++mSetupCalls;
        mSetupRate = *sampleRate;
        return true;
    }
    bool Initialize(IProcessorHandler* handler) override
    {
        mHandler = handler;
        mInfo.parameterCount = static_cast<std::int32_t>(mParameters.size());
        return mInitResult;
    }
    bool Terminate() override
    {
        ++mTerminateCalls;
        if (mTerminateCallsOut != nullptr)
            ++*mTerminateCallsOut;
        return mTerminateResult;
    }
    bool Unused5() override { return true; }
    bool Unused6() override { return true; }
    bool GetParameterValue(std::uint32_t id, float* value) override
    {
        if (id >= kMaxValues)
            return false;
        *value = mValues[id];
        return *value != -1.0f;
    }
    bool SetParameterValue(std::uint32_t id, float value) override
    {
        if (mSetValueCount < mSetValues.size())
            mSetValues[mSetValueCount++] = {static_cast<std::int32_t>(id), 0, value};
        if (id < kMaxValues)
            mValues[id] = value;
        return id < kMaxValues;
    }
    bool GetDataParameter(std::uint32_t, void*, std::uint32_t* size) override
    {
        *size = 0;
        return false;
    }
    bool SetDataParameter(std::uint32_t id, const void* bytes, std::uint32_t* size) override
    {
        if (mDataCount < mData.size())
            mData[mDataCount++] = {static_cast<std::int32_t>(id), 0, static_cast<std::int64_t>(*size),
                                   const_cast<void*>(bytes)};
        return true;
    }
    bool GetParameterInfo(std::uint32_t id, ParameterInfoRecord* info) override
    {
        for (const Parameter& parameter : mParameters)
        {
            if (parameter.mId == id)
                return Fill(parameter, info);
        }
        return false;
    }
    bool GetParameterInfoWithId(std::uint32_t index, std::uint32_t* id, ParameterInfoRecord* info) override
    {
        if (static_cast<std::int32_t>(index) == mFailInfoAt || index >= mParameters.size())
            return false;
        *id = mParameters[index].mId;
        return Fill(mParameters[index], info);
    }
    std::uint32_t GetLevel() override { return static_cast<std::uint32_t>(mInfo.interfaceLevel); }
    std::uint32_t GetParameterCount() override { return static_cast<std::uint32_t>(mParameters.size()); }

    // ---- IProcessor_V2 and later
    std::int32_t ProcessLevel2(QuilvaneProcessData* data) override { return Render(data); }
    bool QueueMidiMessage(const MidiRecord* message) override
    {
        if (mPendingMidiCount < mPendingMidi.size())
            mPendingMidi[mPendingMidiCount++] = *message;
        return true;
    }
    bool Unused19() override { return true; }
    bool Unused20() override { return true; }
    bool Unused21() override { return false; }
    bool ClearEvents() override
    {
        mPendingMidiCount = 0;
        mSliceValueStart = mSetValueCount;
        return true;
    }
    bool ParametersDelivered() override { return true; }
    bool TakeParameterChanges(const ParameterChange** list, std::int32_t* count) override
    {
        *list = mChangesOut.empty() ? nullptr : mChangesOut.data();
        *count = mChangesPerSlice;
        return mChangesPerSlice > 0;
    }
    bool TakeDataPackets(const DataPacket** list, std::int32_t* count) override
    {
        *list = mDataOut.empty() ? nullptr : mDataOut.data();
        *count = static_cast<std::int32_t>(mDataOut.size());
        return !mDataOut.empty();
    }
    bool TakeMidiOutput(const MidiRecord** list, std::int32_t* count) override
    {
        *list = mMidiOut.empty() ? nullptr : mMidiOut.data();
        *count = static_cast<std::int32_t>(mMidiOut.size());
        return !mMidiOut.empty();
    }
    std::uint32_t GetSliceSize(float) override { return mSliceAnswer; }
    std::int32_t ProcessLevel3(QuilvaneProcessData* data) override { return Render(data); }
    std::int32_t ProcessLevel4(QuilvaneProcessData* data) override { return Render(data); }
    std::uint32_t GetLatency() override { return static_cast<std::uint32_t>(mInfo.sliceSize); }
    std::uint32_t GetExtraLatency() override { return 0; }
    std::int32_t ProcessLevel6(QuilvaneProcessData* data) override { return Render(data); }
    void EnterCache() override {}
    void LeaveCache() override {}
    Info_V6* GetInfoV6() override { return &mInfo; }
    bool IsBusy() override { return mBusy; }
    void RunPendingCommands() override {}
    bool Process(QuilvaneProcessData* data) override { return Render(data) != 0; }

    // ---- Settings
    Info_V6 mInfo{};
    std::vector<Parameter> mParameters;
    bool mInitResult = true;
    bool mTerminateResult = true;
    std::int32_t mFailInfoAt = -1;
    std::uint32_t mSliceAnswer = 44;
    bool mBusy = false;
    bool mLogWhileRendering = false;
    /** Each render raises x87 flags and sets another x87 precision (x86). */
    bool mChangeX87Unit = false;
    std::vector<ParameterChange> mChangesOut;
    std::int32_t mChangesPerSlice = 0;
    std::vector<DataPacket> mDataOut;
    std::vector<MidiRecord> mMidiOut;

    // ---- Recordings
    IProcessorHandler* mHandler = nullptr;
    int mSetupCalls = 0;
    float mSetupRate = 0.0f;
    int mTerminateCalls = 0;
    int* mTerminateCallsOut = nullptr; // counts beyond the processor's life
    int mBlockCalls = 0;
    QuilvaneProcessData* mLastBlock = nullptr;
    std::vector<Slice> mSlices;
    std::uint32_t mSliceCount = 0;
    std::vector<float> mValues;
    std::vector<ParameterChange> mSetValues;
    std::size_t mSetValueCount = 0;
    std::array<DataPacket, 64> mData{};
    std::size_t mDataCount = 0;

private:
    bool Fill(const Parameter& parameter, ParameterInfoRecord* info)
    {
        std::strncpy(info->name, parameter.mName.c_str(), ParameterInfoRecord::kNameSize - 1);
        info->valueCount = parameter.mValueCount;
        info->maximum = parameter.mMaximum;
        return true;
    }

    std::int32_t Render(QuilvaneProcessData* data)
    {
        if (mLogWhileRendering && mHandler != nullptr)
            mHandler->Log("engine line while rendering", IProcessorHandler::kLogError);
        Slice& slice = mSlices[mSliceCount < kMaxSlices ? mSliceCount++ : kMaxSlices - 1];
        slice.mFrames = data->frameCount;
        slice.mFirstInput = data->inputCount > 0 && data->inputs != nullptr ? data->inputs[0][0] : 0.0f;
        slice.mTempo = data->tempo;
        slice.mSongPosition = data->songPosition;
        slice.mPositionOffset = data->hostWord;
        slice.mPlaying = data->playing;
        slice.mFlushing = Quilvane::ScopedDenormalFlush::IsFlushing();
        slice.mX87AtDefaults = Quilvane::ScopedDenormalFlush::X87AtDefaults();
        slice.mGivenFlushing = (data->renderReport & Quilvane::Processor::kRenderGivenFlushing) != 0;
        slice.mScopeEnvironment = Quilvane::ScopedDenormalFlush::IsScopeEnvironment();
#if defined(__x86_64__) || defined(__i386__)
        if (mChangeX87Unit)
        {
            // What a render leaves in the x87 unit must not reach the next slice or the host.
            std::feraiseexcept(FE_OVERFLOW | FE_INEXACT);
            const std::uint16_t precision = 0x027F;
            asm volatile("fldcw %0" : : "m"(precision));
        }
#endif
        volatile float tiny = 1e-39f;
        slice.mDenormalProduct = tiny * 0.5f;
        slice.mParameterCount = 0;
        for (std::size_t index = mSliceValueStart; index < mSetValueCount && slice.mParameterCount < 32; ++index)
            slice.mParameters[slice.mParameterCount++] = mSetValues[index];
        slice.mMidiCount = 0;
        for (std::size_t index = 0; index < mPendingMidiCount && slice.mMidiCount < 16; ++index)
            slice.mMidi[slice.mMidiCount++] = mPendingMidi[index];

        // Output = input; feedback = the slice's input as well.
        for (std::uint32_t channel = 0; channel < data->outputCount; ++channel)
        {
            for (std::uint32_t frame = 0; frame < data->frameCount; ++frame)
                data->outputs[channel][frame] =
                    channel < data->inputCount && data->inputs != nullptr ? data->inputs[channel][frame] : 0.0f;
        }
        for (std::uint32_t stream = 0; stream < data->auxiliaryCount; ++stream)
        {
            for (std::uint32_t frame = 0; frame < data->frameCount; ++frame)
                data->auxiliaryBuffers[stream][frame] =
                    data->inputCount > 0 && data->inputs != nullptr ? data->inputs[0][frame] : 0.0f;
        }
        return 1;
    }

    std::array<MidiRecord, 256> mPendingMidi{};
    std::size_t mPendingMidiCount = 0;
    std::size_t mSliceValueStart = 0;
};

/** A factory over FakeProcessor whose texts follow its interface table. */
class FakeFactory : public IProcessorFactory
{
public:
    explicit FakeFactory(std::int32_t level = 9) : mLevel(level)
    {
        std::strcpy(mVersion, "1.2.3");
        std::strcpy(mVendor, "Fake Vendor");
        std::strcpy(mName, "FakeProcessor");
    }
    std::int32_t GetInterfaceLevel() override { return mLevel; }
    IProcessor* CreateProcessor() override
    {
        mLast = new FakeProcessor(mLevel);
        mLast->AddParameters(mParameterCount);
        return mLast;
    }

    char mVersion[kFactoryTextSize];
    char mVendor[kFactoryTextSize];
    char mName[kFactoryTextSize];
    std::int32_t mLevel;
    std::uint32_t mParameterCount = 8;
    FakeProcessor* mLast = nullptr;
};
} // namespace testsupport
