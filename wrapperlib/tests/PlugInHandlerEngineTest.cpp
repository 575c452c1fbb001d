// The handler driving the real processor library: loading, set-up,
// parameter enumeration, blocks of many sizes through the rebufferizer,
// silence out without notes, data packets back, the master output on its
// two streams, and no allocation while processing.

#include "Processing/PlugInHandler.h"
#include "Processing/PrePlugInHandler.h"
#include "Processing/ProcessorLibrary.h"

#include "../../basictools/tests/AllocationCounting.h"
#include "RealProcessorHandlerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
constexpr std::uint32_t kParameterCount = 20180;

using EngineTest = RealProcessorHandlerFixture;

TEST_F(EngineTest, InitialisationEnumeratesEveryParameter)
{
    ASSERT_TRUE(mHandler->Initialize(false));
    EXPECT_EQ("Orvella", mHandler->GetName());
    const Quilvane::Processor::Info_V6& info = mHandler->GetInfo();
    EXPECT_EQ(static_cast<std::int32_t>(kParameterCount), info.parameterCount);
    EXPECT_EQ(9, info.interfaceLevel);
    EXPECT_EQ(2, info.outputCount);
    EXPECT_EQ(0, info.inputCount);
    EXPECT_EQ(44, info.sliceSize);
    EXPECT_EQ(44100.0f, info.minSampleRate);
    EXPECT_EQ(384000.0f, info.maxSampleRate);
    EXPECT_EQ(static_cast<std::uint32_t>(info.auxiliaryCount), mHandler->GetFeedbackCount());

    EXPECT_EQ(kParameterCount, mHandler->GetParameterInfos(0).size());
    EXPECT_EQ(kParameterCount, mHandler->GetNameIndex().size());
    EXPECT_EQ(20178, mHandler->GetNameIndex().at("ToolTipUpdate"));
    EXPECT_EQ(20179, mHandler->GetNameIndex().at("ToolTipText"));
    const ParameterFacts& text = mHandler->GetParameterInfos(0).at(20179);
    EXPECT_EQ(Quilvane::Processor::ParameterInfoRecord::kDataParameter, text.kind);
    EXPECT_EQ(256, text.dataSize);
    for (const auto& [id, record] : mHandler->GetParameterInfos(0))
        ASSERT_NE('\0', record.name[0]) << id;

    EXPECT_TRUE(mHandler->Terminate());
    EXPECT_FALSE(mHandler->IsInitialized());
}

TEST_F(EngineTest, SliceSizesFollowTheSampleRate)
{
    ASSERT_TRUE(mHandler->Initialize(false));
    auto* processor = static_cast<Quilvane::Processor::IProcessor_V9*>(mHandler->GetProcessor());
    const std::pair<float, std::uint32_t> cases[] = {{44100.0f, 44}, {48000.0f, 48},   {88200.0f, 88},
                                                     {96000.0f, 96}, {192000.0f, 192}, {384000.0f, 384}};
    for (const auto& [rate, slice] : cases)
    {
        ASSERT_TRUE(mHandler->SetUpProcessing(&rate)) << rate;
        EXPECT_EQ(slice, mHandler->GetRebufferizer().GetSliceSize()) << rate;
        EXPECT_EQ(static_cast<std::int32_t>(slice), mHandler->GetInfo().sliceSize) << rate;
        EXPECT_EQ(static_cast<std::int32_t>(slice), processor->GetInfoV6()->sliceSize) << rate;
    }
}

TEST_F(EngineTest, BlocksOfEverySizeRenderSilenceWithoutAllocating)
{
    ASSERT_TRUE(mHandler->Initialize(false));
    const float rate = 48000.0f;
    ASSERT_TRUE(mHandler->SetUpProcessing(&rate));
    ASSERT_TRUE(mHandler->SetHostBlockSize({4096, false}));
    mHandler->Reset();
    StereoBlock block(*mHandler);

    const std::uint32_t sizes[] = {1, 7, 48, 64, 100, 128, 256, 441, 512, 1024, 2048, 4096, 3, 47, 49};
    std::uint64_t frames = 0;
    long allocations = 0;
    {
        allocationcounting::AllocationWatch watch;
        for (int round = 0; round < 3; ++round)
        {
            for (const std::uint32_t size : sizes)
            {
                block.Prepare(size);
                ASSERT_EQ(1, mHandler->Process(block.mRecord)) << size;
                mHandler->PollBusy();
                frames += size;
                for (int channel = 0; channel < 2; ++channel)
                    for (std::uint32_t frame = 0; frame < size; ++frame)
                        ASSERT_EQ(0.0f, block.mOutput[channel][frame]) << size << " " << frame;
            }
        }
        allocations = watch.Count();
    }
    EXPECT_EQ(0, allocations);
    EXPECT_EQ(frames % 48, mHandler->GetRebufferizer().GetPendingFrames());
    mHandler->ReportProcessingDiagnostics();
    EXPECT_EQ(0u, mHandler->GetDiagnostics().Pending(ProcessingDiagnostics::kParamIdMinusOne));
}

TEST_F(EngineTest, ANoteRendersFiniteAudio)
{
    ASSERT_TRUE(mHandler->Initialize(false));
    const float rate = 44100.0f;
    ASSERT_TRUE(mHandler->SetUpProcessing(&rate));
    StereoBlock block(*mHandler);
    block.mRecord.MidiInputStorage()[0] = MakeMidiRecord(0x90, 60, 110, 5);
    block.mRecord.midiIn.count = 1;
    for (int round = 0; round < 50; ++round)
    {
        block.Prepare(256);
        ASSERT_EQ(1, mHandler->Process(block.mRecord));
        block.mRecord.midiIn.count = 0;
        for (int channel = 0; channel < 2; ++channel)
            for (std::uint32_t frame = 0; frame < 256; ++frame)
                ASSERT_TRUE(std::isfinite(block.mOutput[channel][frame]));
    }
}

TEST_F(EngineTest, TheEngineOffersFourDisplayStreamsAndItsNoteSounds)
{
    ASSERT_TRUE(mHandler->Initialize(false));
    const float rate = 48000.0f;
    ASSERT_TRUE(mHandler->SetUpProcessing(&rate));
    // The synth parts' display signals; the plug-in passes the output on to the editor itself.
    ASSERT_EQ(4u, mHandler->GetFeedbackCount());
    StereoBlock block(*mHandler);
    const auto id = [&](const char* name) { return mHandler->GetNameIndex().at(name); };
    // The engine feeds its streams once a load has ended, while the editor is open.
    const auto send = [&](std::vector<std::pair<std::int32_t, float>> values) {
        RenderBlock(*mHandler, block, 256, values);
    };
    // The parts, layers and master audible, the amplitude envelopes held.
    MakeHeldNotesAudible(*mHandler);
    send({{id("PresetLoading"), 1.0f}});
    send({{id("PresetLoading"), 0.0f}, {id("GUI Visible"), 1.0f}});
    block.mRecord.MidiInputStorage()[0] = MakeMidiRecord(0x90, 69, 110, 0);
    block.mRecord.midiIn.count = 1;
    double energy = 0.0;
    for (int round = 0; round < 40; ++round)
    {
        block.Prepare(256);
        ASSERT_EQ(1, mHandler->Process(block.mRecord));
        block.mRecord.midiIn.count = 0;
        for (std::uint32_t channel = 0; channel < 2; ++channel)
            for (std::uint32_t frame = 0; frame < 256; ++frame)
            {
                const float heard = block.mOutput[channel][frame];
                ASSERT_TRUE(std::isfinite(heard)) << "round " << round << " channel " << channel << " frame " << frame;
                energy += static_cast<double>(heard) * heard;
            }
    }
    EXPECT_GT(energy, 1.0) << "the note sounds";
}

TEST_F(EngineTest, ATooltipRequestComesBackAsADataPacket)
{
    ASSERT_TRUE(mHandler->Initialize(false));
    const float rate = 44100.0f;
    ASSERT_TRUE(mHandler->SetUpProcessing(&rate));
    StereoBlock block(*mHandler);
    block.mRecord.ParameterInputStorage()[0] = {20178, 0, 12.0f};
    block.mRecord.parametersIn.count = 1;
    block.Prepare(44);
    ASSERT_EQ(1, mHandler->Process(block.mRecord));
    ASSERT_EQ(1u, block.mRecord.dataOut.count);
    EXPECT_EQ(20179, block.mRecord.dataOut.records[0].id);
    EXPECT_EQ(256, block.mRecord.dataOut.records[0].size);

    block.mRecord.parametersIn.count = 0;
    block.Prepare(44);
    ASSERT_EQ(1, mHandler->Process(block.mRecord));
    EXPECT_EQ(0u, block.mRecord.dataOut.count);
}
} // namespace
