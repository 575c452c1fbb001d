// The plug-in handler over an in-process fake processor: initialisation by
// interface level, termination, set-up, the processing path (slices, values,
// MIDI, data, outputs), the callbacks of the processor, and the rule that the
// processing path neither allocates nor logs.

#include "DenormalFlush.h"
#include "Processing/IPerformanceManager.h"
#include "Processing/PlugInHandler.h"
#include "Processing/PrePlugInHandler.h"

#include "Params/ParameterDescriptor.h"

#include "CException.h"

#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../basictools/tests/AllocationCounting.h"
#include "../../basictools/tests/ResidentPages.h"
#include "FakeProcessor.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cstdint>
#include <fstream>
#include <cctype>
#include <sstream>
#include <thread>

using namespace Quilvane::WrapperLib;
using testsupport::FakeFactory;
using testsupport::FakeProcessor;

namespace
{
/** A handler whose engine id offset a test chooses. */
class OffsetHandler : public PlugInHandler
{
public:
    using PlugInHandler::PlugInHandler;
    bool InitializeAt(std::uint32_t offset) { return InitializeWithOffset(offset, false); }
};

class RecordingPerformanceManager : public IPerformanceManager
{
public:
    void RecordValue(const std::string& name, const std::string& unit, float value) override
    {
        mName = name;
        mUnit = unit;
        mValue = value;
        ++mCalls;
    }
    bool IsRecordingStatistics() override { return false; }

    std::string mName;
    std::string mUnit;
    float mValue = -1.0f;
    int mCalls = 0;
};

/** A host block record with two outputs, the handler's feedback buffers and
    input frames numbered from 1. */
class HostBlock
{
public:
    explicit HostBlock(PlugInHandler& handler, std::uint32_t inputs = 2) : mHandler(handler)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            mInput[channel].assign(8192, 0.0f);
            mOutput[channel].assign(8192, 0.0f);
            mInputPointers[channel] = mInput[channel].data();
            mOutputPointers[channel] = mOutput[channel].data();
        }
        mRecord.inputs = mInputPointers;
        mRecord.outputs = mOutputPointers;
        mRecord.inputCount = inputs;
        mRecord.outputCount = 2;
    }

    /** Fills and runs a block of `frames` frames; answers Process's result. */
    std::int32_t Run(std::uint32_t frames)
    {
        for (std::uint32_t frame = 0; frame < frames; ++frame)
        {
            mInput[0][frame] = static_cast<float>(mPosition + frame + 1);
            mInput[1][frame] = -static_cast<float>(mPosition + frame + 1);
        }
        mRecord.frameCount = frames;
        mRecord.auxiliaryBuffers = mHandler.GetFeedbackBuffers();
        mRecord.auxiliaryCount = mHandler.GetFeedbackCount();
        mRecord.midiOut.count = 0;
        mRecord.parametersOut.count = 0;
        const std::int32_t result = mHandler.Process(mRecord);
        mRecord.parametersIn.count = 0;
        mRecord.midiIn.count = 0;
        mRecord.dataIn.count = 0;
        mPosition += frames;
        return result;
    }

    PlugInHandler& mHandler;
    std::vector<float> mInput[2];
    std::vector<float> mOutput[2];
    float* mInputPointers[2];
    float* mOutputPointers[2];
    ProcessDataWithBuffers mRecord;
    std::uint32_t mPosition = 0;
};

class HandlerTest : public ::testing::Test
{
protected:
    /** A handler over a fake processor of the level, initialised. */
    void Make(std::int32_t level = 9, std::uint32_t parameters = 8)
    {
        mFactory = std::make_unique<FakeFactory>(level);
        mFactory->mParameterCount = parameters;
        mHandler = std::make_unique<PlugInHandler>("FakeEngine", 101, mFactory.get(), &mPerformance);
        mProcessor = mFactory->mLast;
    }

    void MakeReady(std::int32_t level = 9, float sampleRate = 48000.0f)
    {
        Make(level);
        ASSERT_TRUE(mHandler->Initialize(false));
        ASSERT_TRUE(mHandler->SetUpProcessing(&sampleRate));
    }

    RecordingPerformanceManager mPerformance;
    std::unique_ptr<FakeFactory> mFactory;
    std::unique_ptr<PlugInHandler> mHandler;
    FakeProcessor* mProcessor = nullptr;
};

// ---------------------------------------------------------------------------
// Initialisation

TEST_F(HandlerTest, InitialiseLearnsNamesAndInformation)
{
    Make(9, 0);
    mProcessor->mParameters = {{"Cutoff", 0, 0}, {"Mode", 4, 1}, {"Gain", 0, 2}};
    ASSERT_TRUE(mHandler->Initialize(false));
    EXPECT_TRUE(mHandler->IsInitialized());
    EXPECT_EQ(mHandler.get(), mProcessor->mHandler);
    EXPECT_EQ(3u, mHandler->GetNameIndex().size());
    EXPECT_EQ(1, mHandler->GetNameIndex().at("Mode"));
    EXPECT_FALSE(mHandler->IsAllContinuous());
    EXPECT_EQ(4, mHandler->GetProcessorValueCount(1));
    EXPECT_EQ(0, mHandler->GetProcessorValueCount(0));
    EXPECT_EQ(3u, mHandler->GetParameterInfos(0).size());
    EXPECT_EQ(1u, mHandler->GetFeedbackCount());
    ASSERT_NE(nullptr, mHandler->GetFeedbackBuffers());
    EXPECT_EQ(0.0f, mHandler->GetFeedbackBuffers()[0][4095]);
}

struct LevelCase
{
    std::int32_t mLevel;
    bool mBasic;
    std::int32_t mExpectedLevel;
    std::int32_t mSlice;
    std::int32_t mListCapacity;
    bool mFlag;
    std::int32_t mParts;
    float mMinRate;
    std::uint32_t mFeedback;
};

class HandlerLevels : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P(HandlerLevels, ReadsTheRecordAsFarAsTheGenerationHasIt)
{
    const LevelCase& test = GetParam();
    FakeFactory factory(test.mLevel);
    factory.mParameterCount = 2;
    PlugInHandler handler("Levels", 101, &factory, nullptr);
    factory.mLast->mInfo.listCapacity = 3;
    factory.mLast->mInfo.infoFlag = true;
    factory.mLast->mInfo.partCount = 2;
    ASSERT_TRUE(handler.Initialize(test.mBasic));
    const Quilvane::Processor::Info_V6& info = handler.GetInfo();
    EXPECT_EQ(2, info.parameterCount);
    EXPECT_EQ(2, info.outputCount);
    EXPECT_EQ(2, info.inputCount);
    EXPECT_EQ(test.mExpectedLevel, info.interfaceLevel);
    EXPECT_EQ(test.mSlice, info.sliceSize);
    EXPECT_EQ(test.mListCapacity, info.listCapacity);
    EXPECT_EQ(test.mFlag, info.infoFlag);
    EXPECT_EQ(test.mParts, info.partCount);
    EXPECT_EQ(test.mMinRate, info.minSampleRate);
    EXPECT_EQ(test.mMinRate == 44100.0f ? 384000.0f : 192000.0f, info.maxSampleRate);
    EXPECT_EQ(test.mFeedback, handler.GetFeedbackCount());
}

INSTANTIATE_TEST_SUITE_P(Generations, HandlerLevels,
                         ::testing::Values(LevelCase{1, false, 0, 0, 0, false, 0, 44100.0f, 0},
                                           LevelCase{3, false, 3, 44, 0, false, 0, 44100.0f, 1},
                                           LevelCase{4, false, 4, 44, 3, false, 0, 44100.0f, 1},
                                           LevelCase{5, false, 5, 44, 3, true, 0, 44100.0f, 1},
                                           LevelCase{6, false, 6, 44, 3, true, 2, 44100.0f, 1},
                                           LevelCase{9, false, 9, 44, 3, true, 2, 22050.0f, 1},
                                           LevelCase{10, false, 0, 0, 0, false, 0, 44100.0f, 0},
                                           LevelCase{9, true, 0, 0, 0, false, 0, 44100.0f, 0}));

TEST_F(HandlerTest, DuplicateNamesThrowAfterEveryParameterWasRead)
{
    testsupport::LogLinesCapture log({"process"});
    Make(9, 0);
    mProcessor->mParameters = {{"A", 0, 0}, {"B", 0, 1}, {"A", 0, 2}, {"C", 0, 3}};
    EXPECT_THROW(mHandler->Initialize(false), Quilvane::CException);
    EXPECT_FALSE(mHandler->IsInitialized());
    EXPECT_EQ(2, mHandler->GetNameIndex().at("A"));
    EXPECT_EQ(1u, mHandler->GetNameIndex().count("C"));
    if (log.Active())
    {
        EXPECT_EQ(1u, log.LinesWith("Duplicate param name: A, idx: 2, paramId:2").size());
    }
}

TEST_F(HandlerTest, DuplicateIdsKeepTheLaterRecord)
{
    testsupport::LogLinesCapture log({"process"});
    Make(9, 0);
    mProcessor->mParameters = {{"A", 0, 0}, {"B", 5, 0}};
    ASSERT_TRUE(mHandler->Initialize(false));
    EXPECT_STREQ("B", mHandler->GetParameterInfos(0).at(0).name);
    if (log.Active())
    {
        EXPECT_EQ(1u, log.LinesWith("Duplicate param id: 0 for param: B, idx: 1").size());
    }
}

/** Two handlers over processors of one fake factory, not initialised; the
    processors enumerate the given parameters. */
struct HandlerPair
{
    explicit HandlerPair(const std::vector<FakeProcessor::Parameter>& parameters)
    {
        mFactory.mParameterCount = 0;
        mFirst = std::make_unique<PlugInHandler>("FakeEngine", 101, &mFactory, nullptr);
        mFactory.mLast->mParameters = parameters;
        mSecond = std::make_unique<PlugInHandler>("FakeEngine", 101, &mFactory, nullptr);
        mFactory.mLast->mParameters = parameters;
    }

    FakeFactory mFactory{9};
    std::unique_ptr<PlugInHandler> mFirst;
    std::unique_ptr<PlugInHandler> mSecond;
};

TEST(HandlerParameterTables, HandlersOfTheSameEnumerationShareOneSet)
{
    HandlerPair pair({{"SharedCutoff", 0, 0}, {"SharedMode", 4, 1}, {"SharedGain", 0, 2}, {"SharedShape", 3, 7}});
    PlugInHandler& first = *pair.mFirst;
    PlugInHandler& second = *pair.mSecond;
    ASSERT_TRUE(first.Initialize(false));
    ASSERT_TRUE(second.Initialize(false));
    EXPECT_EQ(first.GetParameterTables(), second.GetParameterTables());
    EXPECT_EQ(7, second.GetNameIndex().at("SharedShape"));
    EXPECT_EQ(3, second.GetProcessorValueCount(7));
    EXPECT_FALSE(second.IsAllContinuous());
    // The set outlives the handler that built it.
    const std::shared_ptr<const ParameterTables> kept = first.GetParameterTables();
    ASSERT_TRUE(first.Terminate());
    EXPECT_TRUE(first.GetNameIndex().empty());
    EXPECT_EQ(kept, second.GetParameterTables());
    EXPECT_STREQ("SharedMode", second.GetParameterInfos(0).at(1).name);
    ASSERT_TRUE(first.Initialize(false));
    EXPECT_EQ(kept, first.GetParameterTables());
}

struct DifferingEnumeration
{
    const char* mWhat;
    FakeProcessor::Parameter mThird;
};

class HandlerParameterTablesDiffer : public ::testing::TestWithParam<DifferingEnumeration>
{
};

TEST_P(HandlerParameterTablesDiffer, AnEnumerationThatDiffersInOneRecordGetsItsOwnSet)
{
    const DifferingEnumeration& test = GetParam();
    HandlerPair pair({{"DifferA", 0, 0}, {"DifferB", 2, 1}, {"DifferC", 0, 2}});
    pair.mFactory.mLast->mParameters[2] = test.mThird;
    PlugInHandler& first = *pair.mFirst;
    PlugInHandler& second = *pair.mSecond;
    ASSERT_TRUE(first.Initialize(false));
    ASSERT_TRUE(second.Initialize(false)) << test.mWhat;
    EXPECT_NE(first.GetParameterTables(), second.GetParameterTables()) << test.mWhat;
    const PlugInHandler::ParameterInfos& infos = second.GetParameterInfos(0);
    ASSERT_EQ(1u, infos.count(static_cast<std::int32_t>(test.mThird.mId))) << test.mWhat;
    const ParameterFacts& third = infos.at(static_cast<std::int32_t>(test.mThird.mId));
    EXPECT_EQ(test.mThird.mName, third.name) << test.mWhat;
    EXPECT_EQ(test.mThird.mValueCount, third.valueCount) << test.mWhat;
    EXPECT_EQ(test.mThird.mMaximum, third.maximum) << test.mWhat;
    EXPECT_EQ(static_cast<std::int32_t>(test.mThird.mId), second.GetNameIndex().at(test.mThird.mName)) << test.mWhat;
    // The first handler's records stay as its own processor gave them.
    EXPECT_EQ(2, first.GetNameIndex().at("DifferC"));
    EXPECT_EQ(1.0f, first.GetParameterInfos(0).at(2).maximum);
}

INSTANTIATE_TEST_SUITE_P(OneRecord, HandlerParameterTablesDiffer,
                         ::testing::Values(DifferingEnumeration{"name", {"DifferD", 0, 2}},
                                           DifferingEnumeration{"name prefix", {"Differ", 0, 2}},
                                           DifferingEnumeration{"value count", {"DifferC", 5, 2}},
                                           DifferingEnumeration{"id", {"DifferC", 0, 9}},
                                           DifferingEnumeration{"maximum", {"DifferC", 0, 2, 0.5f}}));

TEST_F(HandlerTest, InitialisationFailures)
{
    testsupport::LogLinesCapture log({"process"});
    Make(9, 4);
    mProcessor->mFailInfoAt = 2;
    EXPECT_FALSE(mHandler->Initialize(false));
    EXPECT_FALSE(mHandler->IsInitialized());
    EXPECT_EQ(2u, mHandler->GetNameIndex().size());

    Make(9, 4);
    mProcessor->mInitResult = false;
    EXPECT_FALSE(mHandler->Initialize(false));

    PlugInHandler without("NoProcessor", 101, nullptr, nullptr);
    EXPECT_EQ(nullptr, without.GetProcessor());
    EXPECT_FALSE(without.Initialize(false));
    EXPECT_FALSE(without.SetParameterValue(ParameterDescriptor(), 0.5f));

    Make(9, 0);
    EXPECT_TRUE(mHandler->Initialize(false));
    if (log.Active())
    {
        EXPECT_EQ(1u, log.LinesWith("ERROR : Processor Parameters info can not be accessed for idx 2").size());
        EXPECT_EQ(1u, log.LinesWith("Processor init failed").size());
        EXPECT_EQ(1u, log.LinesWith("Processor has not been initialized").size());
        EXPECT_EQ(1u, log.LinesWith("ERROR : inProcessor.GetInfo().mParameterNumber empty !").size());
    }
}

TEST_F(HandlerTest, TerminateRefusesAnUninitialisedHandlerAndKeepsTheProcessor)
{
    testsupport::LogLinesCapture log({"process"});
    int terminations = 0;
    {
        Make(9);
        mProcessor->mTerminateCallsOut = &terminations;
        EXPECT_FALSE(mHandler->Terminate());
        mHandler.reset();
    }
    EXPECT_EQ(0, terminations);
    if (log.Active())
    {
        EXPECT_EQ(1u, log.LinesWith("ERROR : Handler is not initialized, always call initialize first").size());
    }

    Make(9);
    ASSERT_TRUE(mHandler->Initialize(false));
    mProcessor->mTerminateResult = false;
    EXPECT_FALSE(mHandler->Terminate());
    EXPECT_TRUE(mHandler->IsInitialized());
    mProcessor->mTerminateResult = true;
    EXPECT_TRUE(mHandler->Terminate());
    EXPECT_FALSE(mHandler->IsInitialized());
    EXPECT_TRUE(mHandler->GetNameIndex().empty());
    EXPECT_NE(nullptr, mHandler->GetProcessor());
    // A terminated handler may be initialised anew.
    EXPECT_TRUE(mHandler->Initialize(false));

    mProcessor->mTerminateCallsOut = &terminations;
    mHandler.reset();
    EXPECT_EQ(1, terminations);
    if (log.Active())
    {
        EXPECT_EQ(1u, log.LinesWith("Dtor (call terminate) for plugins FakeEngine...").size());
    }
}

// ---------------------------------------------------------------------------
// Set-up

TEST_F(HandlerTest, SetUpProcessingWritesTheSliceSizeBackAndPreparesTheProcessor)
{
    Make(9);
    const float rate = 96000.0f;
    EXPECT_FALSE(mHandler->SetUpProcessing(&rate));
    ASSERT_TRUE(mHandler->Initialize(false));
    mProcessor->mSliceAnswer = 96;
    ASSERT_TRUE(mHandler->SetUpProcessing(&rate));
    EXPECT_EQ(1, mProcessor->mSetupCalls);
    EXPECT_EQ(96000.0f, mProcessor->mSetupRate);
    EXPECT_EQ(96u, mHandler->GetRebufferizer().GetSliceSize());
    EXPECT_EQ(96, mHandler->GetInfo().sliceSize);
    EXPECT_EQ(96, mProcessor->mInfo.sliceSize);

    // Too long a slice is refused, but stays in both records.
    mProcessor->mSliceAnswer = 4096;
    EXPECT_FALSE(mHandler->SetUpProcessing(&rate));
    EXPECT_EQ(4096, mProcessor->mInfo.sliceSize);
    EXPECT_EQ(4096, mHandler->GetInfo().sliceSize);
    EXPECT_EQ(96u, mHandler->GetRebufferizer().GetSliceSize());
    EXPECT_EQ(1, mProcessor->mSetupCalls);
}

TEST_F(HandlerTest, OlderGenerationsGetTheSliceSizeInTheirEmbeddedRecords)
{
    const float rate = 48000.0f;
    for (const std::int32_t level : {4, 5})
    {
        Make(level);
        ASSERT_TRUE(mHandler->Initialize(false));
        mProcessor->mSliceAnswer = 48;
        ASSERT_TRUE(mHandler->SetUpProcessing(&rate));
        const std::size_t offset =
            level == 4 ? Quilvane::Processor::kProcessorInfoV4Offset : Quilvane::Processor::kProcessorInfoV5Offset;
        Quilvane::Processor::InfoRecord_V5 written{};
        std::memcpy(&written, mProcessor->mHeader + offset - 8,
                    level == 4 ? sizeof(Quilvane::Processor::Info_V4) : sizeof(written));
        EXPECT_EQ(48, written.sliceSize) << level;
        EXPECT_EQ(level, written.interfaceLevel) << level;
        EXPECT_EQ(8, written.parameterCount) << level;
        EXPECT_EQ(44, mProcessor->mInfo.sliceSize) << "the record object is not touched at level " << level;
    }
    // Level 3 leaves the records alone but rebufferizes with the new size.
    Make(3);
    ASSERT_TRUE(mHandler->Initialize(false));
    mProcessor->mSliceAnswer = 48;
    ASSERT_TRUE(mHandler->SetUpProcessing(&rate));
    EXPECT_EQ(44, mHandler->GetInfo().sliceSize);
    EXPECT_EQ(48u, mHandler->GetRebufferizer().GetSliceSize());
}

TEST_F(HandlerTest, HostBlockSizes)
{
    Make(9);
    EXPECT_TRUE(mHandler->SetHostBlockSize({128, true}));
    EXPECT_TRUE(mHandler->GetRebufferizer().IsFixedHostBlockSize());
    // Any block a host may send can be promised, the longest too; a longer promise is refused.
    for (const std::uint32_t size : {4095u, 4096u, 8192u, kLargestHostBlock})
    {
        EXPECT_TRUE(mHandler->SetHostBlockSize({size, true})) << size;
        EXPECT_TRUE(mHandler->GetRebufferizer().IsFixedHostBlockSize()) << size;
        EXPECT_EQ(size, mHandler->GetRebufferizer().GetFixedHostBlockSize());
    }
    EXPECT_FALSE(mHandler->SetHostBlockSize({kLargestHostBlock + 1, true}));
    EXPECT_FALSE(mHandler->GetRebufferizer().IsFixedHostBlockSize());
    EXPECT_TRUE(mHandler->SetHostBlockSize({8192, false}));
    EXPECT_FALSE(mHandler->GetRebufferizer().IsFixedHostBlockSize());
    EXPECT_EQ(8192u, mHandler->GetRebufferizer().GetFixedHostBlockSize());
}

// ---------------------------------------------------------------------------
// Processing

TEST_F(HandlerTest, ProcessIsRefusedBeforeInitialisation)
{
    Make(9);
    HostBlock block(*mHandler);
    EXPECT_EQ(0, block.Run(64));
    EXPECT_EQ(0u, mProcessor->mSliceCount);
}

TEST_F(HandlerTest, BlocksOfAnySizeRenderInSlicesWithOneSliceOfDelay)
{
    MakeReady(9, 48000.0f);
    ASSERT_EQ(44u, mHandler->GetRebufferizer().GetSliceSize());
    HostBlock block(*mHandler);
    std::vector<float> output;
    for (const std::uint32_t frames : {1u, 63u, 128u, 44u, 7u, 300u, 1u, 1u, 500u})
    {
        ASSERT_EQ(1, block.Run(frames));
        output.insert(output.end(), block.mOutput[0].begin(), block.mOutput[0].begin() + frames);
    }
    for (std::size_t frame = 0; frame < output.size(); ++frame)
        ASSERT_EQ(frame < 44 ? 0.0f : static_cast<float>(frame - 44 + 1), output[frame]) << frame;
    ASSERT_EQ(output.size() / 44, mProcessor->mSliceCount);
    for (std::uint32_t slice = 0; slice < mProcessor->mSliceCount; ++slice)
        EXPECT_EQ(static_cast<float>(slice * 44 + 1), mProcessor->mSlices[slice].mFirstInput);
}

// The feedback blocks (kFeedbackFrames each) read as zeros and hold memory only
// for the pages that blocks' frames reach.
TEST_F(HandlerTest, AFeedbackBlockHoldsMemoryOnlyAsFarAsTheBlocksReach)
{
    MakeReady(9, 48000.0f);
    ASSERT_EQ(1u, mHandler->GetFeedbackCount());
    const float* feedback = mHandler->GetFeedbackBuffers()[0];
    constexpr std::size_t kBytes = PlugInHandler::kFeedbackFrames * sizeof(float);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(residentpages::OwnPages(feedback, kBytes), 0u) << "set up";
    HostBlock block(*mHandler);
    for (int run = 0; run < 8; ++run)
        ASSERT_EQ(1, block.Run(128));
    EXPECT_EQ(residentpages::OwnPages(feedback, kBytes), (128 * sizeof(float) - 1) / page + 1) << "after blocks of 128";
    for (std::uint32_t frame = 128; frame < PlugInHandler::kFeedbackFrames; ++frame)
        ASSERT_EQ(feedback[frame], 0.0f) << frame;
}

TEST_F(HandlerTest, AFixedBlockSizeRendersWithoutDelayAndAShorterBlockStillPlays)
{
    testsupport::LogLinesCapture log({"process"});
    MakeReady(9);
    mProcessor->mSliceAnswer = 32;
    const float rate = 44100.0f;
    ASSERT_TRUE(mHandler->SetUpProcessing(&rate));
    ASSERT_TRUE(mHandler->SetHostBlockSize({128, true}));
    HostBlock block(*mHandler);
    ASSERT_EQ(1, block.Run(128));
    EXPECT_EQ(1.0f, block.mOutput[0][0]);
    EXPECT_EQ(128.0f, block.mOutput[0][127]);
    EXPECT_EQ(4u, mProcessor->mSliceCount);

    // A host that promised 128 frames sends 64: the block is processed.
    ASSERT_EQ(1, block.Run(64));
    EXPECT_EQ(6u, mProcessor->mSliceCount);
    if (log.Active())
    {
        EXPECT_TRUE(log.LinesWith("Standalone error").empty()) << "nothing is logged while processing";
        mHandler->ReportProcessingDiagnostics();
        EXPECT_EQ(1u, log.LinesWith("Standalone error: called setUpProcessing with a buffer size of 128, but called "
                                    "process with a buffer size of 64.")
                          .size());
    }
}

TEST_F(HandlerTest, ParameterEntriesReachTheProcessorPerSlice)
{
    testsupport::LogLinesCapture log({"process"});
    MakeReady(9);
    HostBlock block(*mHandler);
    ParameterChange* entries = block.mRecord.ParameterInputStorage();
    entries[0] = {-1, 0, 0.5f};
    entries[1] = {2, 0, 0.25f};
    entries[2] = {3, 0, 0.1f};
    entries[3] = {3, 0, 0.9f};
    block.mRecord.parametersIn.count = 4;
    ASSERT_EQ(1, block.Run(44));
    ASSERT_EQ(1u, mProcessor->mSliceCount);
    const FakeProcessor::Slice& slice = mProcessor->mSlices[0];
    ASSERT_EQ(3u, slice.mParameterCount);
    EXPECT_EQ(2, slice.mParameters[0].id);
    EXPECT_EQ(0.1f, slice.mParameters[1].value);
    EXPECT_EQ(0.9f, slice.mParameters[2].value);
    EXPECT_EQ(0.9f, mProcessor->mValues[3]);
    if (log.Active())
    {
        EXPECT_TRUE(log.LinesWith("Trying to send param id -1 to engine").empty());
        mHandler->ReportProcessingDiagnostics();
        EXPECT_EQ(1u, log.LinesWith("Trying to send param id -1 to engine").size());
    }
}

TEST_F(HandlerTest, TheTickReportsEveryLiveHandlerWhereverItIsHeld)
{
    // The message thread's tick finds handlers without the slot tables, which
    // the audio thread exchanges; a destroyed handler is no longer visited.
    Make();
    FakeFactory otherFactory;
    auto other = std::make_unique<PlugInHandler>("OtherEngine", 102, &otherFactory, &mPerformance);
    for (PlugInHandler* handler : {mHandler.get(), other.get()})
        handler->GetDiagnostics().Note(ProcessingDiagnostics::kParamIdMinusOne);
    PlugInHandler::ReportAllProcessingDiagnostics();
    EXPECT_EQ(0u, mHandler->GetDiagnostics().Pending(ProcessingDiagnostics::kParamIdMinusOne));
    EXPECT_EQ(0u, other->GetDiagnostics().Pending(ProcessingDiagnostics::kParamIdMinusOne));
    other.reset();
    mHandler->GetDiagnostics().Note(ProcessingDiagnostics::kParamIdMinusOne);
    PlugInHandler::ReportAllProcessingDiagnostics();
    EXPECT_EQ(0u, mHandler->GetDiagnostics().Pending(ProcessingDiagnostics::kParamIdMinusOne));
}

TEST_F(HandlerTest, MidiReachesTheProcessorAndDataBeforeTheFirstSlice)
{
    MakeReady(9);
    HostBlock block(*mHandler);
    block.mRecord.MidiInputStorage()[0] = MakeMidiRecord(0x90, 60, 100, 10);
    block.mRecord.midiIn.count = 1;
    char bytes[] = "payload";
    block.mRecord.DataInputStorage()[0] = {4, 0, 7, bytes};
    block.mRecord.dataIn.count = 1;
    ASSERT_EQ(1, block.Run(88));
    ASSERT_EQ(1u, mProcessor->mDataCount);
    EXPECT_EQ(4, mProcessor->mData[0].id);
    EXPECT_EQ(7, mProcessor->mData[0].size);
    EXPECT_EQ(bytes, mProcessor->mData[0].data);
    ASSERT_EQ(2u, mProcessor->mSliceCount);
    ASSERT_EQ(1u, mProcessor->mSlices[0].mMidi.size() > 0 ? mProcessor->mSlices[0].mMidiCount : 0u);
    EXPECT_EQ(60, mProcessor->mSlices[0].mMidi[0].bytes[1]);
    EXPECT_EQ(0u, mProcessor->mSlices[1].mMidiCount);
}

TEST_F(HandlerTest, AnEngineIdOffsetMovesIdsBothWays)
{
    FakeFactory factory(9);
    factory.mParameterCount = 8;
    OffsetHandler handler("Offset", 101, &factory, nullptr);
    FakeProcessor& processor = *factory.mLast;
    ASSERT_TRUE(handler.InitializeAt(5));
    EXPECT_EQ(8, handler.GetNameIndex().at("Param3"));
    const float rate = 44100.0f;
    ASSERT_TRUE(handler.SetUpProcessing(&rate));
    processor.mChangesOut = {{3, 0, 0.75f}};
    processor.mChangesPerSlice = 1;
    processor.mDataOut = {{2, 0, 0, nullptr}};

    HostBlock block(handler);
    ParameterChange* entries = block.mRecord.ParameterInputStorage();
    entries[0] = {4, 0, 0.5f}; // below the offset: not the processor's
    entries[1] = {7, 0, 0.6f}; // processor id 2
    block.mRecord.parametersIn.count = 2;
    char bytes[] = "x";
    block.mRecord.DataInputStorage()[0] = {3, 0, 1, bytes};
    block.mRecord.DataInputStorage()[1] = {6, 0, 1, bytes};
    block.mRecord.dataIn.count = 2;
    ASSERT_EQ(1, block.Run(44));

    ASSERT_EQ(1u, processor.mSlices[0].mParameterCount);
    EXPECT_EQ(2, processor.mSlices[0].mParameters[0].id);
    ASSERT_EQ(1u, processor.mDataCount);
    EXPECT_EQ(1, processor.mData[0].id);
    ASSERT_EQ(1u, block.mRecord.dataOut.count);
    EXPECT_EQ(7, block.mRecord.dataOut.records[0].id);
    // The change of the first slice is handed out one slice later.
    ASSERT_EQ(1, block.Run(44));
    ASSERT_GE(block.mRecord.parametersOut.count, 1u);
    EXPECT_EQ(8, block.mRecord.parametersOut.records[0].id);
    EXPECT_EQ(0.75f, block.mRecord.parametersOut.records[0].value);
}

TEST_F(HandlerTest, OutputOverflowsDropTheRestAndAreReportedLater)
{
    testsupport::LogLinesCapture log({"process"});
    MakeReady(9);
    mProcessor->mChangesOut.assign(5000, ParameterChange{1, 0, 0.5f});
    mProcessor->mChangesPerSlice = 5000;
    mProcessor->mMidiOut.assign(1100, MakeMidiRecord(0x90, 64, 90, 0));
    HostBlock block(*mHandler);
    ASSERT_EQ(1, block.Run(44));
    EXPECT_EQ(1024u, block.mRecord.midiOut.count);
    if (!log.Active())
        return;
    EXPECT_TRUE(log.LinesWith("queue is full").empty());
    mHandler->ReportProcessingDiagnostics();
    EXPECT_EQ(1u, log.LinesWith("Failed to push parameters from engine, queue is full. 904 packets lost.").size());
    EXPECT_EQ(1u, log.LinesWith("Failed to push Midi Output from engine, queue is full. 76 packets lost.").size());
}

TEST_F(HandlerTest, TheFlagByteStopsMidiOutputCollection)
{
    MakeReady(5);
    const float rate = 44100.0f;
    mProcessor->mInfo.infoFlag = true;
    ASSERT_TRUE(mHandler->Initialize(false));
    ASSERT_TRUE(mHandler->SetUpProcessing(&rate));
    mProcessor->mMidiOut.assign(3, MakeMidiRecord(0x90, 64, 90, 0));
    HostBlock block(*mHandler);
    ASSERT_EQ(1, block.Run(44));
    EXPECT_EQ(0u, block.mRecord.midiOut.count);
}

TEST_F(HandlerTest, LevelOneProcessorsGetTheWholeBlock)
{
    MakeReady(1);
    HostBlock block(*mHandler);
    char bytes[] = "x";
    block.mRecord.DataInputStorage()[0] = {1, 0, 1, bytes};
    block.mRecord.dataIn.count = 1;
    EXPECT_EQ(7, block.Run(100));
    EXPECT_EQ(1, mProcessor->mBlockCalls);
    EXPECT_EQ(&block.mRecord, static_cast<ProcessDataWithBuffers*>(mProcessor->mLastBlock));
    EXPECT_EQ(0u, mProcessor->mDataCount);
    EXPECT_EQ(0u, mProcessor->mSliceCount);
}

TEST_F(HandlerTest, RenderingFlushesDenormalsAndRestoresTheEnvironment)
{
    MakeReady(9);
    ASSERT_FALSE(Quilvane::ScopedDenormalFlush::IsFlushing());
    HostBlock block(*mHandler);
    ASSERT_EQ(1, block.Run(88));
    ASSERT_EQ(2u, mProcessor->mSliceCount);
    EXPECT_TRUE(mProcessor->mSlices[0].mFlushing);
    EXPECT_EQ(0.0f, mProcessor->mSlices[0].mDenormalProduct);
    EXPECT_FALSE(Quilvane::ScopedDenormalFlush::IsFlushing());
    volatile float tiny = 1e-39f;
    EXPECT_NE(0.0f, tiny * 0.5f);
}

TEST_F(HandlerTest, TheGenerationsThatReadItAreToldTheirSlicesRunInTheScopesEnvironment)
{
    // From level 8 on the render entry reads the given bits: there each slice says that
    // it runs in the environment a denormal scope sets, so the processor need not set it
    // again. Older generations are told nothing new; every slice still runs flushed.
    const float rate = 48000.0f;
    for (const std::int32_t level : {2, 4, 6, 7, 8, 9})
    {
        Make(level);
        ASSERT_TRUE(mHandler->Initialize(false)) << level;
        ASSERT_TRUE(mHandler->SetUpProcessing(&rate)) << level;
        HostBlock block(*mHandler);
        ASSERT_EQ(1, block.Run(132)) << level;
        ASSERT_EQ(3u, mProcessor->mSliceCount) << level;
        for (std::uint32_t index = 0; index < mProcessor->mSliceCount; ++index)
        {
            const FakeProcessor::Slice& slice = mProcessor->mSlices[index];
            EXPECT_EQ(level >= 8, slice.mGivenFlushing) << "level " << level << ", slice " << index;
            EXPECT_TRUE(slice.mScopeEnvironment) << "level " << level << ", slice " << index;
            EXPECT_TRUE(slice.mFlushing) << "level " << level << ", slice " << index;
        }
    }
    EXPECT_FALSE(Quilvane::ScopedDenormalFlush::IsScopeEnvironment());
}

#if defined(__x86_64__)
TEST_F(HandlerTest, EverySliceOfABlockRendersInTheDefaultEnvironmentWhateverTheHostsAndRendersLeft)
{
    // The x87 unit is checked once a block: each slice must still start in the default
    // environment, with what the slice before left undone, and the host get its own back,
    // with the SSE flags that the work between the slices raised (an automated value
    // interpolated at each slice's position, asking the processor for the value before
    // the ramp's first point).
    struct HostEnvironment
    {
        const char* mName;
        void (*mSetUp)();
        bool mRamp = false;
        /** SSE flags the block adds to the host's. */
        unsigned mRaised = 0;
    };
    const HostEnvironment hosts[] = {
        {"default", [] {}},
        {"x87 flags raised", [] { std::feraiseexcept(FE_OVERFLOW | FE_INEXACT); }},
        {"x87 double precision",
         [] {
             const std::uint16_t word = 0x027F;
             asm volatile("fldcw %0" : : "m"(word));
         }},
        {"SSE rounding toward zero, flags raised", [] { _mm_setcsr(_mm_getcsr() | 0x6000u | 0x3Fu); }},
        {"SSE flags clear, a ramp interpolated inexactly", [] { _mm_setcsr(_mm_getcsr() & ~0x3Fu); }, true, 0x20u},
    };
    MakeReady(9);
    mProcessor->mChangeX87Unit = true;
    HostBlock block(*mHandler);
    for (const HostEnvironment& host : hosts)
    {
        std::fenv_t original;
        std::fegetenv(&original);
        host.mSetUp();
        std::fenv_t before;
        std::fegetenv(&before);
        const std::uint32_t firstSlice = mProcessor->mSliceCount;
        if (host.mRamp)
        {
            mProcessor->mValues[1] = 0.25f;
            block.mRecord.ParameterInputStorage()[0] = {1, 50, 0.1f};
            block.mRecord.ParameterInputStorage()[1] = {1, 150, 0.7f};
            block.mRecord.parametersIn.count = 2;
        }
        const std::int32_t result = block.Run(176);
        std::fenv_t after;
        std::fegetenv(&after);
        std::fesetenv(&original);
        ASSERT_EQ(1, result) << host.mName;
        ASSERT_EQ(firstSlice + 4u, mProcessor->mSliceCount) << host.mName;
        for (std::uint32_t index = firstSlice; index < mProcessor->mSliceCount; ++index)
        {
            const FakeProcessor::Slice& slice = mProcessor->mSlices[index];
            EXPECT_TRUE(slice.mFlushing) << host.mName << ", slice " << index - firstSlice;
            EXPECT_TRUE(slice.mX87AtDefaults) << host.mName << ", slice " << index - firstSlice;
            EXPECT_TRUE(slice.mScopeEnvironment) << host.mName << ", slice " << index - firstSlice;
            EXPECT_TRUE(slice.mGivenFlushing) << host.mName << ", slice " << index - firstSlice;
            EXPECT_EQ(0.0f, slice.mDenormalProduct) << host.mName << ", slice " << index - firstSlice;
        }
        if (host.mRamp)
        {
            // The slice at frame 132 gets the ramp's value there.
            const FakeProcessor::Slice& slice = mProcessor->mSlices[firstSlice + 3];
            ASSERT_EQ(1u, slice.mParameterCount) << host.mName;
            EXPECT_EQ(1, slice.mParameters[0].id) << host.mName;
            EXPECT_NEAR(0.1f + 0.6f * 0.82f, slice.mParameters[0].value, 1e-6f) << host.mName;
        }
        EXPECT_EQ(before.__mxcsr | host.mRaised, after.__mxcsr) << host.mName;
        EXPECT_EQ(before.__control_word, after.__control_word) << host.mName;
        EXPECT_EQ(before.__status_word & 0x3Fu, after.__status_word & 0x3Fu) << host.mName;
    }
}
#endif

TEST(AllocationWatch, CountsAllocations)
{
    allocationcounting::AllocationWatch watch;
    // Through a volatile pointer the vector escapes, so the optimiser may
    // not elide the new/delete pair (nor the vector's own buffer).
    std::vector<int>* volatile numbers = new std::vector<int>(100, 1);
    delete numbers;
    EXPECT_EQ(2, watch.Count());
}

TEST_F(HandlerTest, TheProcessingPathAllocatesNothing)
{
    MakeReady(9);
    mProcessor->mChangesOut.assign(10, ParameterChange{1, 0, 0.5f});
    mProcessor->mChangesPerSlice = 10;
    mProcessor->mMidiOut.assign(2, MakeMidiRecord(0x90, 64, 90, 0));
    mProcessor->mLogWhileRendering = true;
    HostBlock block(*mHandler);
    char bytes[] = "data";
    long allocations = 0;
    {
        allocationcounting::AllocationWatch watch;
        std::uint32_t sizes[] = {1, 17, 44, 128, 512, 3, 1000, 64, 4096, 2};
        for (int round = 0; round < 5; ++round)
        {
            for (const std::uint32_t frames : sizes)
            {
                ParameterChange* entries = block.mRecord.ParameterInputStorage();
                for (std::uint32_t point = 0; point < 4; ++point)
                    entries[point] = {static_cast<std::int32_t>(round % 3),
                                      static_cast<std::int32_t>(point * frames / 4), 0.1f * static_cast<float>(point)};
                block.mRecord.parametersIn.count = 4;
                block.mRecord.MidiInputStorage()[0] = MakeMidiRecord(0x90, 60, 100, 0);
                block.mRecord.midiIn.count = 1;
                block.mRecord.DataInputStorage()[0] = {5, 0, 4, bytes};
                block.mRecord.dataIn.count = 1;
                ASSERT_EQ(1, block.Run(frames));
                mHandler->PollBusy();
            }
        }
        allocations = watch.Count();
    }
    EXPECT_EQ(0, allocations);
    EXPECT_GT(mProcessor->mSliceCount, 100u);
}

TEST_F(HandlerTest, ValueAndPacketOperationsNeedAnInitialisedHandler)
{
    Make(9);
    ParameterChange packet{3, 0, 0.5f};
    mHandler->AddTransitionTrigger(3);
    EXPECT_FALSE(mHandler->SendParameterPacket(packet));
    EXPECT_EQ(0u, mProcessor->mSetValueCount);
    float value = 0.0f;
    EXPECT_FALSE(mHandler->GetValue(3, &value));

    ASSERT_TRUE(mHandler->Initialize(false));
    EXPECT_TRUE(mHandler->SendParameterPacket(packet));
    EXPECT_FALSE(mHandler->SendParameterPacket({4, 0, 0.25f}));
    EXPECT_EQ(0.5f, mProcessor->mValues[3]);
    EXPECT_EQ(0.25f, mProcessor->mValues[4]);
    EXPECT_TRUE(mHandler->GetValue(3, &value));
    EXPECT_EQ(0.5f, value);

    ParameterDescriptor descriptor;
    descriptor.mEngineParamId = 6;
    EXPECT_TRUE(mHandler->SetParameterValue(descriptor, 0.125f));
    EXPECT_EQ(0.125f, mProcessor->mValues[6]);

    mHandler->LinkSharedParameter(1, 2);
    mHandler->LinkSharedParameter(1, 3);
    EXPECT_EQ(3, mHandler->GetSharedParameterLinks().at(1));
    EXPECT_FALSE(mHandler->IsPreProcessorId(100000));
    EXPECT_FALSE(mHandler->FindIdByName("Param1").has_value());
    EXPECT_EQ(0, mHandler->GetPreProcessorValueCount(1));
}

// ---------------------------------------------------------------------------
// Callbacks of the processor

TEST_F(HandlerTest, ProcessorLogLinesGoToTheExternalCategory)
{
    testsupport::LogLinesCapture log({"external"});
    REQUIRE_LOG_LINES(log);
    Make(9);
    mHandler->Log("zero", 0);
    mHandler->Log("one", 1);
    mHandler->Log("two", 2);
    mHandler->Log("three", 3);
    auto levelOf = [&log](const std::string& text) {
        const auto lines = log.LinesWith("| " + text);
        return lines.size() == 1 ? lines[0] : std::string("missing");
    };
    EXPECT_NE(std::string::npos, levelOf("zero").find("| notice  |"));
    EXPECT_NE(std::string::npos, levelOf("one").find("| warning |"));
    EXPECT_NE(std::string::npos, levelOf("two").find("| error   |"));
    EXPECT_NE(std::string::npos, levelOf("three").find("| notice  |"));
}

TEST_F(HandlerTest, ProcessorLogLinesWhileProcessingWaitForTheReport)
{
    testsupport::LogLinesCapture log({"external"});
    REQUIRE_LOG_LINES(log);
    MakeReady(9);
    mProcessor->mLogWhileRendering = true;
    HostBlock block(*mHandler);
    ASSERT_EQ(1, block.Run(132));
    EXPECT_TRUE(log.LinesWith("engine line while rendering").empty());
    mHandler->ReportProcessingDiagnostics();
    const auto lines = log.LinesWith("engine line while rendering");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("| error   |"));
    EXPECT_EQ(1u, log.LinesWith("2 more processor log lines written while processing were dropped").size());
}

/** The files of a folder. */
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* directory = ::opendir(folder.c_str()))
    {
        while (dirent* entry = ::readdir(directory))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        ::closedir(directory);
    }
    return names;
}

/** ctime's text without blanks and line break, then ".dumplog":
    weekday, month, day, hh:mm:ss, year ("ThuDec1708:43:022026.dumplog"); a
    day before the 10th has one digit ("FriJan101:56:312027.dumplog"). */
bool IsDumpFileName(const std::string& name)
{
    const std::string suffix = ".dumplog";
    if (name.size() < 19 + suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    const std::size_t colon = stem.find(':');
    if (colon == std::string::npos || stem.find(' ') != std::string::npos || stem.find('\n') != std::string::npos)
        return false;
    const std::string time = stem.substr(colon - 2, 8);
    return std::isupper(static_cast<unsigned char>(stem[0])) && time[2] == ':' && time[5] == ':' &&
           stem.size() - (colon + 6) == 4;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(HandlerTest, DumpDataWritesUpToTheFirstNulIntoATimeNamedFile)
{
    Make(9);
    char saved[4096];
    ASSERT_NE(nullptr, ::getcwd(saved, sizeof(saved)));
    struct Case
    {
        std::string mFolder;
        std::string mData;
        std::string mExpected;
    };
    const Case cases[] = {{"dump-nul", std::string("abc\0def", 7), "abc"},
                          {"dump-plain", "xyz", "xyz"},
                          {"dump-empty", std::string("\0\0", 2), ""}};
    for (const Case& test : cases)
    {
        const std::string folder = testsupport::FreshScratchFolder(test.mFolder);
        ASSERT_EQ(0, ::chdir(folder.c_str()));
        mHandler->DumpData(test.mData.data(), test.mData.size());
        ASSERT_EQ(0, ::chdir(saved));
        const auto files = FilesIn(folder);
        ASSERT_EQ(1u, files.size());
        EXPECT_TRUE(IsDumpFileName(files[0])) << files[0];
        EXPECT_EQ(test.mExpected, ReadFile(folder + "/" + files[0]));
    }
}

TEST_F(HandlerTest, TheEndOfABackgroundLoadIsTimedAndReported)
{
    testsupport::LogLinesCapture log({"timing"});
    MakeReady(9);
    EXPECT_FALSE(mHandler->PollBusy());
    mProcessor->mBusy = true;
    EXPECT_TRUE(mHandler->PollBusy());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    mProcessor->mBusy = false;
    EXPECT_FALSE(mHandler->PollBusy());
    EXPECT_EQ(0, mPerformance.mCalls);
    mHandler->ReportProcessingDiagnostics();
    EXPECT_EQ(1, mPerformance.mCalls);
    EXPECT_EQ("FakeEngine: async load duration", mPerformance.mName);
    EXPECT_EQ("ms", mPerformance.mUnit);
    EXPECT_GE(mPerformance.mValue, 20.0f);
    if (log.Active())
    {
        EXPECT_EQ(1u, log.LinesWith("FakeEngine: async load duration: ").size());
    }

    // Below level 7 the processor is never asked.
    Make(6);
    ASSERT_TRUE(mHandler->Initialize(false));
    mProcessor->mBusy = true;
    EXPECT_FALSE(mHandler->PollBusy());
}

TEST(CreatePlugInHandler, BuildsAPlainHandlerOrAMultiHandlerSharingOnePreProcessor)
{
    FakeFactory processorFactory(9);
    FakeFactory preFactory(9);
    std::unique_ptr<PlugInHandler> handler;
    std::unique_ptr<PrePlugInHandler> shared;
    CreatePlugInHandler(handler, "Plain", 101, {nullptr, &processorFactory}, shared, nullptr);
    ASSERT_NE(nullptr, handler);
    EXPECT_EQ(nullptr, dynamic_cast<MultiPlugInHandler*>(handler.get()));
    EXPECT_EQ(processorFactory.mLast, handler->GetProcessor());
    EXPECT_FALSE(handler->IsInitialized());
    EXPECT_EQ(101, handler->GetInstrumentIndex());
    EXPECT_EQ(nullptr, shared);

    // The first handler of a library with a pre-processor creates the shared
    // pre-processor handler and drives it; the next one only points to it.
    CreatePlugInHandler(handler, "WithPre", 101, {&preFactory, &processorFactory}, shared, nullptr);
    ASSERT_NE(nullptr, handler);
    EXPECT_EQ(processorFactory.mLast, handler->GetProcessor());
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(preFactory.mLast, shared->GetProcessor());
    EXPECT_TRUE(handler->IsPreProcessorActive());
    std::unique_ptr<PlugInHandler> second;
    FakeProcessor* firstPre = preFactory.mLast;
    CreatePlugInHandler(second, "WithPre", 101, {&preFactory, &processorFactory}, shared, nullptr);
    EXPECT_EQ(firstPre, preFactory.mLast);
    EXPECT_FALSE(second->IsPreProcessorActive());
    second.reset();
    handler.reset();
}
} // namespace
