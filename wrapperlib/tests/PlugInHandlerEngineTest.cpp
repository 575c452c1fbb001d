// The handler driving the real processor library: loading, set-up,
// parameter enumeration, blocks of many sizes through the rebufferizer,
// silence out without notes, data packets back, the master output on its
// two streams, no allocation while processing, and blocks at rest rendered
// in runs of slices heard as slice by slice.

#include "Processing/PlugInHandler.h"
#include "Processing/PrePlugInHandler.h"
#include "Processing/ProcessorLibrary.h"

#include "../../basictools/tests/AllocationCounting.h"
#include "FirstBitDifference.h"
#include "RealProcessorHandlerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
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

/** What one handler hands its host over a run: output and feedback frames, the lists
    and packets with their positions, and every parameter's value at each phase's end. */
struct HandedRun
{
    std::vector<float> mAudio;
    std::vector<std::string> mLists;
    std::vector<float> mValues;
};

/** One handler over the real processor, played by the same script as another. */
struct ScriptedHandler
{
    /** Loads, sets up for 48 kHz and ends a preset load, so that the streams run while the
        editor is shown (check with ASSERT_NO_FATAL_FAILURE). */
    void Start(bool restRuns)
    {
        ASSERT_NO_FATAL_FAILURE(mOwner.Load());
        Quilvane::WrapperLib::PlugInHandler& handler = *mOwner.mHandler;
        ASSERT_TRUE(handler.Initialize(false));
        const float rate = 48000.0f;
        ASSERT_TRUE(handler.SetUpProcessing(&rate));
        ASSERT_TRUE(handler.SetHostBlockSize({4096, false}));
        handler.Reset();
        handler.GetRebufferizer().SetRestSlicesWanted(restRuns);
        MakeHeldNotesAudible(handler);
        mBlock = std::make_unique<StereoBlock>(handler);
        const std::int32_t loading = handler.GetNameIndex().at("PresetLoading");
        ASSERT_NO_FATAL_FAILURE(Run(256, {}, {{loading, 0, 1.0f}}));
        ASSERT_NO_FATAL_FAILURE(Run(256, {}, {{loading, 0, 0.0f}}));
    }

    void Run(std::uint32_t frames, const std::vector<MidiRecord>& midi, const std::vector<ParameterChange>& values)
    {
        Quilvane::WrapperLib::PlugInHandler& handler = *mOwner.mHandler;
        StereoBlock& block = *mBlock;
        std::copy(midi.begin(), midi.end(), block.mRecord.MidiInputStorage());
        block.mRecord.midiIn.count = static_cast<std::uint32_t>(midi.size());
        std::copy(values.begin(), values.end(), block.mRecord.ParameterInputStorage());
        block.mRecord.parametersIn.count = static_cast<std::uint32_t>(values.size());
        block.Prepare(frames);
        ASSERT_EQ(1, handler.Process(block.mRecord));
        handler.PollBusy();
        block.mRecord.midiIn.count = 0;
        block.mRecord.parametersIn.count = 0;
        for (std::uint32_t channel = 0; channel < 2; ++channel)
            mHanded.mAudio.insert(mHanded.mAudio.end(), block.mOutput[channel].begin(),
                                  block.mOutput[channel].begin() + frames);
        for (std::uint32_t stream = 0; stream < block.mRecord.auxiliaryCount; ++stream)
        {
            const float* feedback = block.mRecord.auxiliaryBuffers[stream];
            mHanded.mAudio.insert(mHanded.mAudio.end(), feedback, feedback + std::min(frames, kLargestHostBlock));
        }
        const std::string at = " at " + std::to_string(mPosition) + "+";
        for (std::uint32_t k = 0; k < block.mRecord.parametersOut.count; ++k)
        {
            const ParameterChange& change = block.mRecord.parametersOut.records[k];
            mHanded.mLists.push_back("value " + std::to_string(change.id) + " " + std::to_string(change.value) + at +
                                     std::to_string(change.sampleOffset));
        }
        for (std::uint32_t k = 0; k < block.mRecord.midiOut.count; ++k)
            mHanded.mLists.push_back("midi " + std::to_string(block.mRecord.midiOut.records[k].bytes[0]) + at +
                                     std::to_string(block.mRecord.midiOut.records[k].sampleOffset));
        for (std::uint32_t k = 0; k < block.mRecord.dataOut.count; ++k)
        {
            const Quilvane::Processor::DataPacket& packet = block.mRecord.dataOut.records[k];
            // The bytes as one FNV-1a hash, so that a difference reads as a line.
            std::uint64_t hash = 14695981039346656037ull;
            const auto* bytes = static_cast<const unsigned char*>(packet.data);
            for (std::int64_t b = 0; bytes != nullptr && b < packet.size; ++b)
                hash = (hash ^ bytes[b]) * 1099511628211ull;
            mHanded.mLists.push_back("packet " + std::to_string(packet.id) + " of " + std::to_string(packet.size) + at +
                                     std::to_string(hash));
        }
        mPosition += frames;
    }

    /** Every parameter's value as the processor answers it now. */
    void KeepValues()
    {
        auto* processor = static_cast<Quilvane::Processor::IProcessor_V9*>(mOwner.mHandler->GetProcessor());
        for (std::uint32_t id = 0; id < kParameterCount - 2; ++id)
        {
            float value = -2.0f;
            processor->GetParameterValue(id, &value);
            mHanded.mValues.push_back(id < mDrawn.size() && mDrawn[id] ? 0.0f : value);
        }
    }

    RealProcessorHandler mOwner;
    std::unique_ptr<StereoBlock> mBlock;
    /** The ids whose values the instances drew apart at their start. */
    std::vector<bool> mDrawn;
    HandedRun mHanded;
    std::uint64_t mPosition = 0;
};

TEST_F(EngineTest, AnIdleStretchThenNotesRenderTheSameInRunsOfSlicesAsSliceBySlice)
{
    ASSERT_TRUE(mHandler->Initialize(false));
    const std::int32_t guiVisible = mHandler->GetNameIndex().at("GUI Visible");
    const std::uint32_t sizes[] = {1, 7, 64, 512, 4096};
    for (const std::uint32_t size : sizes)
    {
        ScriptedHandler each;
        ScriptedHandler runs;
        ASSERT_NO_FATAL_FAILURE(each.Start(false));
        ASSERT_NO_FATAL_FAILURE(runs.Start(true));
        // Values each instance draws for itself (the random start phases) are not compared.
        each.KeepValues();
        runs.KeepValues();
        std::vector<bool> drawn(each.mHanded.mValues.size());
        for (std::size_t k = 0; k < drawn.size(); ++k)
            drawn[k] = std::memcmp(&each.mHanded.mValues[k], &runs.mHanded.mValues[k], sizeof(float)) != 0;
        each.mDrawn = drawn;
        runs.mDrawn = drawn;
        each.mHanded.mValues.clear();
        runs.mHanded.mValues.clear();
        // A second at rest.
        const std::uint32_t restBlocks = std::max<std::uint32_t>(6, 48000 / size);
        const auto offset = [size](std::uint32_t wanted) {
            return static_cast<std::int32_t>(std::min(wanted, size - 1));
        };
        const auto play = [&](std::uint32_t frames, const std::vector<MidiRecord>& midi,
                              const std::vector<ParameterChange>& values) {
            each.Run(frames, midi, values);
            runs.Run(frames, midi, values);
        };
        const auto rest = [&](std::uint32_t blocks) {
            for (std::uint32_t k = 0; k < blocks && !::testing::Test::HasFatalFailure(); ++k)
                play(size, {}, {});
            each.KeepValues();
            runs.KeepValues();
        };
        // At rest, a note at an odd offset held, its release, the tail
        // and rest again; a block of another size; the editor's streams on at rest
        // and a second note while they run.
        rest(restBlocks);
        play(size, {MakeMidiRecord(0x90, 64, 100, offset(13))}, {});
        rest(std::max<std::uint32_t>(2, 9600 / size));
        play(size, {MakeMidiRecord(0x80, 64, 0, offset(29))}, {});
        rest(restBlocks);
        play(331, {}, {});
        rest(restBlocks / 2);
        play(size, {}, {{guiVisible, offset(7), 1.0f}});
        rest(restBlocks / 2);
        play(size, {MakeMidiRecord(0x90, 57, 90, offset(3))}, {});
        rest(std::max<std::uint32_t>(2, 4800 / size));
        play(size, {MakeMidiRecord(0x80, 57, 0, offset(1))}, {{guiVisible, offset(41), 0.0f}});
        rest(restBlocks);
        ASSERT_FALSE(::testing::Test::HasFatalFailure()) << size;

        EXPECT_EQ(-1, testsupport::FirstBitDifference(each.mHanded.mAudio, runs.mHanded.mAudio))
            << "blocks of " << size;
        const std::int64_t value = testsupport::FirstBitDifference(each.mHanded.mValues, runs.mHanded.mValues);
        std::string named;
        if (value >= 0)
        {
            const auto differing = static_cast<std::int32_t>(value % (kParameterCount - 2));
            for (const auto& [name, engineId] : mHandler->GetNameIndex())
                named = engineId == differing ? name : named;
            named += " " + std::to_string(each.mHanded.mValues[static_cast<std::size_t>(value)]) + " " +
                     std::to_string(runs.mHanded.mValues[static_cast<std::size_t>(value)]);
        }
        EXPECT_EQ(-1, value) << "blocks of " << size << ": " << named;
        EXPECT_EQ(each.mHanded.mLists, runs.mHanded.mLists) << "blocks of " << size;
        // The notes sound.
        double energy = 0.0;
        for (const float sample : each.mHanded.mAudio)
            energy += static_cast<double>(sample) * sample;
        EXPECT_GT(energy, 1.0) << size;
        Rebufferizer& sliceBySlice = each.mOwner.mHandler->GetRebufferizer();
        Rebufferizer& inRuns = runs.mOwner.mHandler->GetRebufferizer();
        EXPECT_EQ(0u, sliceBySlice.GetRestSlicesRendered()) << size;
        // Blocks of two slices or more at rest render most of their slices as runs.
        if (size >= 96)
        {
            EXPECT_GT(inRuns.GetRestSlicesRendered(), runs.mPosition / 48 / 2) << size;
        }
    }
}
} // namespace
