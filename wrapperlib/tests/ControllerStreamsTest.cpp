// The processors' audio streams as the controller binds them: each stream
// parameter receives the address of its slot's stream buffer at processing
// set-up, two parameters with one stream id make the set-up fail, and the
// bindings are emptied again (terminate does it too); the editor's builder
// finds the ring of a bound stream parameter of its own controller. Also the slot's
// engine-cache substitutes, sent to the engine in place of a value. The
// product has no engine: the stream buffers are made by the tests, and what
// goes to the engine is read from the slot's input queue.

#include "../../basictools/tests/LogLinesCapture.h"
#include "SlotRecordsTestAccess.h"
#include "ControllerModelSupport.h"

#include "Content/ContentLoader.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Processing/MessageThreadCall.h"
#include "Processing/PlugInHandler.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"
#include "Processing/ScopeFrequencies.h"
#include "VST3/DadarUIBuilder.h"
#include "VST3/EngineCache.h"
#include "Utils/StreamReader.h"

#include "CException.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerStateStore.h"
#include "VST3/SlotData.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerProcessorHosting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;

namespace
{
using controllertest::kProduct;
constexpr std::int32_t kSourceEngine = 3;

/** The internal parameters of the product: three stream parameters, one of
    them naming a stream the tests never create; the synth parts' harmonic
    feedback and the editor's list of their frequencies. */
const char* const kInternalParams = "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
                                    "<param name=\"Level\" defaultvalnorm=\"0.5\"/>\n"
                                    "<param name=\"Other\" defaultvalnorm=\"0.5\"/>\n"
                                    "<param name=\"ScopeA\" datasize=\"8\" stream=\"1\" "
                                    "transmittedtoprocessor=\"0\"/>\n"
                                    "<param name=\"Blob\" datasize=\"8\" transmittedtoprocessor=\"0\"/>\n"
                                    "<param name=\"ScopeB\" datasize=\"8\" stream=\"0\" "
                                    "transmittedtoprocessor=\"0\"/>\n"
                                    "<param name=\"ScopeFar\" datasize=\"8\" stream=\"5\" "
                                    "transmittedtoprocessor=\"0\"/>\n"
                                    "<param name=\"Synth1_Engine_HarmonicOsc_HarmonicsFeedback\" datasize=\"24\" "
                                    "transmittedtoprocessor=\"0\"/>\n"
                                    "<param name=\"Synth2_Engine_HarmonicOsc_HarmonicsFeedback\" datasize=\"24\" "
                                    "transmittedtoprocessor=\"0\"/>\n"
                                    "<param name=\"Editor_ScopeFrequencies\" datasize=\"8\" "
                                    "transmittedtoprocessor=\"0\"/>\n";

/** Records the data values a parameter's listeners hear. */
class DataRecorder : public IParamListener
{
public:
    void ParamChanged(std::uint32_t, const ParamValue& value, std::int32_t source) override
    {
        if (!value.IsData())
            return;
        const auto* bytes = static_cast<const std::uint8_t*>(value.GetData());
        mHeard.push_back({source, std::vector<std::uint8_t>(bytes, bytes + value.GetSize())});
    }
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> mHeard;
};

/** A slot's editor view holding the reader of one stream, as an oscilloscope's widget
    does. At its leave it reads its buffer (a reader detaches from it there) and notes
    what it found: the ring's places and whether the controller still held its
    processing, which owns the buffer. */
class StreamView : public ISlotUIBuilder
{
public:
    struct Leave
    {
        bool mLeft = false;
        bool mProcessingHeld = false;
        std::uint32_t mPlaces = 0;
    };

    StreamView(SampleFifo& fifo, std::function<bool()> processingHeld, Leave& leave)
        : mFifo(fifo), mReader(Quilvane::JuceQuilvaneLib::StreamReader::For(&fifo)),
          mProcessingHeld(std::move(processingHeld)), mLeave(leave)
    {
    }
    StreamView(const StreamView&) = delete;
    StreamView& operator=(const StreamView&) = delete;
    ~StreamView() override
    {
        mLeave.mProcessingHeld = mProcessingHeld();
        mLeave.mPlaces = mFifo.GetCapacity();
        mReader.reset();
        mLeave.mLeft = true;
    }
    std::int32_t GetSlot() const override { return 0; }

private:
    SampleFifo& mFifo;
    std::shared_ptr<Quilvane::JuceQuilvaneLib::StreamReader> mReader;
    std::function<bool()> mProcessingHeld;
    Leave& mLeave;
};

/** The controller with the calls these tests make, through its faces and its state store. */
class StreamsController
{
public:
    StreamsController() : mModel("Streams Host") {}

    tresult terminate() const { return mModel.Edit().terminate(); }
    tresult setupProcessing(Vst::ProcessSetup& setup) const { return mModel.Processor().setupProcessing(setup); }
    IProcessDataController& ProcessData() const { return mModel.ProcessData(); }
    ControllerHostParams& HostParams() const { return mModel.Face().HostParams(); }
    bool SetParamData(std::int32_t changeKind, std::uint32_t id, ParamValue value) const
    {
        return mModel.Face().SetParamData(changeKind, id, std::move(value));
    }
    float GetParamFloat(std::uint32_t id) const { return mModel.Face().GetParamFloat(id); }
    void GetInternalParamDataNoFlag(std::uint32_t id, std::uint32_t& size, const std::uint8_t*& data) const
    {
        mModel.InternalParamData(id, size, data);
    }
    float GetMinSampleRate() const { return mModel.MinSampleRate(); }
    ProcessDataManager* GetProcessDataManager() const
    {
        return mModel.HostParamsHost().ProcessorHosting().GetProcessDataManager();
    }
    PlugInsManager* GetPlugInsManager() const { return mModel.HostParamsHost().ProcessorHosting().GetPlugInsManager(); }
    SlotData GetRecordContext(std::int32_t slot, bool alternate) const { return mModel.RecordContext(slot, alternate); }
    ReservedParamTables& GetReservedTablesForUpdate(bool alternate) const
    {
        return mModel.SlotEngines().ReservedTablesForUpdate(alternate);
    }
    bool CreateParameters(const SlotData& context, ReservedParamTables& reserved, std::uint32_t instrumentId) const
    {
        return mModel.CreateSlotParameters(context, reserved, instrumentId);
    }
    SlotRecord& GetSlotRecord(std::int32_t slot) const
    {
        return Quilvane::WrapperLib::SlotRecordsTestAccess::Record(mModel.HostParamsHost().SlotEngines(), slot);
    }
    SlotRecord& GetAlternateSlotRecord(std::int32_t slot) const { return mModel.AlternateSlotRecord(slot); }
    void SwapAlternateSlot(std::int32_t slot, bool swapRecords) const { mModel.SwapAlternateSlot(slot, swapRecords); }
    void BindSlotStreams(std::int32_t instrumentId, std::int32_t slot) const
    {
        mModel.StateStore().BindSlotStreams(instrumentId, slot);
    }
    void UnbindSlotStreams(std::int32_t instrumentId, std::int32_t slot) const
    {
        mModel.StateStore().UnbindSlotStreams(instrumentId, slot);
    }
    /** Builds slot 0's UI builder as the editor does (message thread). */
    void CreateUIBuilder() { mModel.CreateUIBuilder(); }

private:
    controllertest::ModelController mModel;
};

class ControllerStreams : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct("controller-streams",
                                       "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param "
                                       "name=\"VST3_CtrlAllNotesOff\"/>\n"
                                       "<param name=\"Gain\" defaultvalnorm=\"0.25\"/>\n",
                                       kInternalParams);
    }

protected:
    using ControllerPtr = std::unique_ptr<StreamsController>;

    static ControllerPtr Initialised() { return std::make_unique<StreamsController>(); }

    static std::uint32_t Id(const char* name)
    {
        const auto [index, found] = InstrumentParamDescArray::GetInstance()->FindParamIdByName(kProduct, name);
        EXPECT_TRUE(found) << name;
        return ParamIdInSlot(index, 0);
    }

    /** The parameter's data bytes (read on the message thread). */
    static std::vector<std::uint8_t> Data(StreamsController& controller, std::uint32_t id)
    {
        std::vector<std::uint8_t> bytes;
        CallOnMessageThread([&] {
            std::uint32_t size = 0;
            const std::uint8_t* data = nullptr;
            controller.GetInternalParamDataNoFlag(id, size, data);
            if (data != nullptr)
                bytes.assign(data, data + size);
        });
        return bytes;
    }

    static std::vector<std::uint8_t> AddressBytes(const void* address)
    {
        std::vector<std::uint8_t> bytes(sizeof address);
        std::memcpy(bytes.data(), &address, sizeof address);
        return bytes;
    }

    /** Gives a stream list of the process-data manager `count` buffers. */
    static std::vector<FeedbackQueueEntry>& MakeStreams(StreamsController& controller, std::uint32_t list,
                                                        std::size_t count)
    {
        std::vector<FeedbackQueueEntry>& streams =
            controller.GetProcessDataManager()->GetSlotQueues(list).mFeedbackQueues;
        CallOnMessageThread([&] { ProcessDataManager::ResizeOutputQueues(streams, count); });
        return streams;
    }

    static tresult SetUpAt(StreamsController& controller, double rate)
    {
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, rate};
        return controller.setupProcessing(setup);
    }

    /** An instrument read from a contents description whose two stream
        parameters name the same stream id. */
    static std::uint32_t DuplicateStreamInstrument()
    {
        const std::string folder = testsupport::FreshScratchFolder("controller-streams-duplicate");
        const std::string path = folder + "/duplicate.xml";
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<rootnode version=\"1.4.9\">\n"
                               "<processor instance=\"Duplicate"
                            << ::getpid()
                            << "\" libname=\"absentengine\" libpath=\".\"/>\n<vst>\n"
                               "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param "
                               "name=\"VST3_CtrlAllNotesOff\"/>\n"
                               "</vst>\n<internal>\n"
                               "<param name=\"First\" datasize=\"8\" stream=\"2\" "
                               "transmittedtoprocessor=\"0\"/>\n"
                               "<param name=\"Second\" datasize=\"8\" stream=\"2\" "
                               "transmittedtoprocessor=\"0\"/>\n"
                               "</internal>\n</rootnode>\n";
        const std::uint32_t instrument = paramtest::FreshInstrument();
        ContentLoader loader(instrument, 1, {});
        EXPECT_EQ(Quilvane::MultiThreadLoader::kLoaded, loader.Load(path, "Host"));
        return instrument;
    }
};

const std::string kDuplicateMessage = "Multiple streams define the same id for their \"stream\" attribute.";
} // namespace

TEST_F(ControllerStreams, TheContentsDescriptionNamesTheStreamParameters)
{
    ControllerPtr controller = Initialised(); // reads the product's description
    const ParameterDescriptors& set = InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(kProduct);
    const std::set<std::uint32_t> expected{SlotFreeParamId(Id("ScopeA")), SlotFreeParamId(Id("ScopeB")),
                                           SlotFreeParamId(Id("ScopeFar"))};
    EXPECT_EQ(expected, set.mStreamParams);
    EXPECT_EQ(1, set.mInternalParamDescriptors[IndexOfParamId(Id("ScopeA"))].mStreamId);
    EXPECT_EQ(0, set.mInternalParamDescriptors[IndexOfParamId(Id("ScopeB"))].mStreamId);
}

TEST_F(ControllerStreams, SetUpSizesEveryBufferAndHandsEachParameterItsStreamsAddress)
{
    ControllerPtr controller = Initialised();
    std::vector<FeedbackQueueEntry>& streams = MakeStreams(*controller, 0, 2);
    std::vector<FeedbackQueueEntry>& fourth = MakeStreams(*controller, 3, 1);
    // Each ring exists while a reader is attached, as an open editor's is.
    const SampleFifo::Attachment readers[] = {SampleFifo::Attachment(*streams[0].mRing),
                                              SampleFifo::Attachment(*streams[1].mRing),
                                              SampleFifo::Attachment(*fourth[0].mRing)};
    const std::vector<std::uint8_t> blob = Data(*controller, Id("Blob"));
    const std::vector<std::uint8_t> far = Data(*controller, Id("ScopeFar"));

    ASSERT_EQ(kResultOk, SetUpAt(*controller, 48000.0));
    for (const SampleFifo* buffer : {streams[0].mRing.get(), streams[1].mRing.get(), fourth[0].mRing.get()})
    {
        EXPECT_EQ(48000.0f, buffer->GetSampleRate());
        EXPECT_EQ(9601u, buffer->GetCapacity());
    }
    // By stream id, not by the parameters' order.
    EXPECT_EQ(AddressBytes(streams[1].mRing.get()), Data(*controller, Id("ScopeA")));
    EXPECT_EQ(AddressBytes(streams[0].mRing.get()), Data(*controller, Id("ScopeB")));
    // A stream the slot has no buffer for, and a parameter that is no stream, are
    // left alone.
    EXPECT_EQ(far, Data(*controller, Id("ScopeFar")));
    EXPECT_EQ(blob, Data(*controller, Id("Blob")));

    // A new rate replaces the rings, not the buffers the engine writes into.
    ASSERT_EQ(kResultOk, SetUpAt(*controller, 96000.0));
    EXPECT_EQ(19201u, streams[1].mRing->GetCapacity());
    EXPECT_EQ(AddressBytes(streams[1].mRing.get()), Data(*controller, Id("ScopeA")));
    // A rate outside the range sizes the buffers for the clamped rate.
    ASSERT_EQ(kResultOk, SetUpAt(*controller, 22050.0));
    EXPECT_EQ(controller->GetMinSampleRate(), streams[0].mRing->GetSampleRate());
}

TEST_F(ControllerStreams, AProcessorSwappedIntoTheSlotGetsItsStreamsBound)
{
    ControllerPtr controller = Initialised();
    std::vector<FeedbackQueueEntry>& streams = MakeStreams(*controller, 0, 2);
    PlugInsManager& manager = *controller->GetPlugInsManager();
    ASSERT_FALSE(manager.GetIncomingSlots().empty());
    CallOnMessageThread([&] {
        // The alternate record holds the product again, a new processor waiting to come in.
        ASSERT_TRUE(controller->CreateParameters(controller->GetRecordContext(0, true),
                                                 controller->GetReservedTablesForUpdate(true), kProduct));
        SlotRecord& alternate = controller->GetAlternateSlotRecord(0);
        alternate.mInstrumentIndex = static_cast<std::int32_t>(kProduct);
        alternate.mProcessorSwapPending = true;
        manager.GetIncomingSlots()[0].mHandler =
            std::make_unique<PlugInHandler>("Incoming", static_cast<std::int32_t>(kProduct), nullptr, nullptr);
        controller->SwapAlternateSlot(0, true);
    });
    ASSERT_TRUE(manager.GetMainSlots()[0].HasHandler());
    EXPECT_EQ(AddressBytes(streams[1].mRing.get()), Data(*controller, Id("ScopeA")));
    EXPECT_EQ(AddressBytes(streams[0].mRing.get()), Data(*controller, Id("ScopeB")));
}

TEST_F(ControllerStreams, UnbindingEmptiesTheBindingsAndTerminateDoesIt)
{
    ControllerPtr controller = Initialised();
    std::vector<FeedbackQueueEntry>& streams = MakeStreams(*controller, 0, 2);
    ASSERT_EQ(kResultOk, SetUpAt(*controller, 44100.0));
    ASSERT_EQ(AddressBytes(streams[0].mRing.get()), Data(*controller, Id("ScopeB")));

    const std::vector<std::uint8_t> zeros(8, 0);
    CallOnMessageThread([&] { controller->UnbindSlotStreams(static_cast<std::int32_t>(kProduct), 0); });
    EXPECT_EQ(zeros, Data(*controller, Id("ScopeA")));
    EXPECT_EQ(zeros, Data(*controller, Id("ScopeB")));
    EXPECT_EQ(zeros, Data(*controller, Id("ScopeFar")));

    // Bound again, then the controller ends: the listeners hear the empty
    // binding.
    ASSERT_EQ(kResultOk, SetUpAt(*controller, 44100.0));
    DataRecorder recorder;
    const std::uint32_t scopeA = Id("ScopeA");
    CallOnMessageThread([&] { controller->HostParams().GetListenerRegistry().AddListener(scopeA, &recorder); });
    EXPECT_EQ(kResultOk, controller->terminate());
    controller.reset();
    ASSERT_FALSE(recorder.mHeard.empty());
    EXPECT_EQ(kSourceEngine, recorder.mHeard.back().first);
    EXPECT_EQ(zeros, recorder.mHeard.back().second);
}

TEST_F(ControllerStreams, AnOpenEditorsStreamReadersLeaveBeforeTerminateFreesTheirBuffers)
{
    // The editor is open with a reader of a stream when the controller terminates: the
    // editor closes while the processing, and with it the stream buffers, still exist
    // (a reader left on a freed buffer is caught by the sanitizer trees at its leave).
    ControllerPtr controller = Initialised();
    std::vector<FeedbackQueueEntry>& streams = MakeStreams(*controller, 0, 2);
    ASSERT_EQ(kResultOk, SetUpAt(*controller, 44100.0));
    StreamView::Leave leave; // outlives the controller
    const StreamsController* held = controller.get();
    CallOnMessageThread([&] {
        controller->GetSlotRecord(0).mInstrumentUI = std::make_unique<StreamView>(
            *streams[1].mRing, [held] { return held->GetProcessDataManager() != nullptr; }, leave);
    });
    EXPECT_EQ(8821u, streams[1].mRing->GetCapacity()) << "the ring of the open editor's stream";
    EXPECT_EQ(kResultOk, controller->terminate());
    EXPECT_TRUE(leave.mLeft);
    EXPECT_TRUE(leave.mProcessingHeld) << "the reader left after the stream buffers were freed";
    EXPECT_EQ(8821u, leave.mPlaces);
    controller.reset();
}

TEST_F(ControllerStreams, TwoStreamsWithOneIdThrowAndFailTheSetUp)
{
    const std::uint32_t duplicate = DuplicateStreamInstrument();
    ControllerPtr controller = Initialised();
    try
    {
        CallOnMessageThread([&] { controller->BindSlotStreams(static_cast<std::int32_t>(duplicate), 1); });
        ADD_FAILURE() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_EQ(0u, std::string(error.what()).find(kDuplicateMessage + "(BaseController:")) << error.what();
    }

    // The host hears a failed set-up, not the exception.
    testsupport::LogLinesCapture capture({"init"});
    const std::int32_t product = controller->GetSlotRecord(0).mInstrumentIndex;
    CallOnMessageThread([&] { controller->GetSlotRecord(0).mInstrumentIndex = static_cast<std::int32_t>(duplicate); });
    EXPECT_EQ(kResultFalse, SetUpAt(*controller, 48000.0));
    CallOnMessageThread([&] { controller->GetSlotRecord(0).mInstrumentIndex = product; });
    if (capture.Active())
    {
        EXPECT_EQ(1u, capture.LinesWith(kDuplicateMessage).size());
    }
    EXPECT_EQ(kResultOk, SetUpAt(*controller, 48000.0));
}

TEST_F(ControllerStreams, TheBuilderFindsOnlyTheRingsItsControllerBound)
{
    ControllerPtr controller = Initialised();
    ControllerPtr other = Initialised();
    std::vector<FeedbackQueueEntry>& streams = MakeStreams(*controller, 0, 2);
    std::vector<FeedbackQueueEntry>& otherStreams = MakeStreams(*other, 0, 2);
    DadarUIBuilder* builder = nullptr;
    DadarUIBuilder* otherBuilder = nullptr;
    CallOnMessageThread([&] {
        controller->CreateUIBuilder();
        other->CreateUIBuilder();
        builder = dynamic_cast<DadarUIBuilder*>(controller->GetSlotRecord(0).mInstrumentUI.get());
        otherBuilder = dynamic_cast<DadarUIBuilder*>(other->GetSlotRecord(0).mInstrumentUI.get());
    });
    ASSERT_NE(builder, nullptr);
    ASSERT_NE(otherBuilder, nullptr);
    const std::uint32_t scopeA = Id("ScopeA");
    const auto found = [](DadarUIBuilder* from, std::uint32_t id) {
        Quilvane::JuceQuilvaneLib::SampleFifo* ring = nullptr;
        CallOnMessageThread([&] { ring = from->GetStreamFifo(id); });
        return ring;
    };
    // Nothing before the processing set-up binds the streams.
    EXPECT_EQ(found(builder, scopeA), nullptr);

    ASSERT_EQ(kResultOk, SetUpAt(*controller, 48000.0));
    EXPECT_EQ(found(builder, scopeA), streams[1].mRing.get());
    EXPECT_EQ(found(builder, Id("ScopeB")), streams[0].mRing.get());
    // A stream the slot has no ring for, parameters that are no streams, the
    // same stream in a slot that holds no instrument.
    for (const std::uint32_t id : {Id("ScopeFar"), Id("Blob"), Id("Level"), ParamIdInSlot(SlotFreeParamId(scopeA), 2),
                                   static_cast<std::uint32_t>(DadarUIBuilder::kInvalidParamId)})
        EXPECT_EQ(found(builder, id), nullptr) << id;
    // Another controller's rings are its own, and only once it bound them.
    EXPECT_EQ(found(otherBuilder, scopeA), nullptr);
    ASSERT_EQ(kResultOk, SetUpAt(*other, 48000.0));
    EXPECT_EQ(found(otherBuilder, scopeA), otherStreams[1].mRing.get());
    EXPECT_EQ(found(builder, scopeA), streams[1].mRing.get());

    // A sine the processing thread writes, block by block, comes out of the
    // ring the builder found, every value once and in order.
    Quilvane::JuceQuilvaneLib::SampleFifo* ring = found(builder, scopeA);
    std::optional<SampleFifo::Attachment> reader(std::in_place, *ring);
    constexpr std::uint32_t kFrames = 4800;
    constexpr std::uint32_t kBlock = 64;
    std::vector<float> sine(kFrames);
    for (std::uint32_t frame = 0; frame < kFrames; ++frame)
        sine[frame] = static_cast<float>(std::sin(6.283185307179586 * 440.0 * frame / 48000.0));
    std::thread processing([&] {
        for (std::uint32_t at = 0; at < kFrames;)
            at += ring->Write(sine.data() + at, std::min(kBlock, kFrames - at));
    });
    std::vector<float> heard;
    std::vector<float> block(kBlock);
    while (heard.size() < kFrames)
    {
        const std::uint32_t got = ring->Read(block.data(), kBlock);
        heard.insert(heard.end(), block.begin(), block.begin() + got);
        if (got == 0)
            std::this_thread::yield();
    }
    processing.join();
    EXPECT_EQ(heard, sine);
    reader.reset();

    // Unbound again, the builder finds nothing.
    CallOnMessageThread([&] { controller->UnbindSlotStreams(static_cast<std::int32_t>(kProduct), 0); });
    EXPECT_EQ(found(builder, scopeA), nullptr);
    CallOnMessageThread([&] {
        controller->GetSlotRecord(0).mInstrumentUI.reset();
        other->GetSlotRecord(0).mInstrumentUI.reset();
    });
}

TEST(ScopeFrequencies, AFrequencyIsTheFirstPartialsWhileOneSounds)
{
    struct Case
    {
        std::vector<float> spectrum; // frequency, gain A, gain B per partial
        float expected;
    };
    const float nan = std::nanf("");
    const std::vector<Case> cases = {
        {{440.0f, 0.9f, 0.9f, 880.0f, 0.0f, 0.0f}, 440.0f},
        {{110.0f, 0.0f, 0.0f, 220.0f, 0.0f, 0.5f}, 110.0f}, // a higher partial sounds alone
        {{440.0f, 0.0f, 0.0f, 880.0f, 0.0f, 0.0f}, 0.0f},   // silent
        {{0.0f, 0.0f, 0.0f}, 0.0f},                         // no harmonic voice
        {{nan, 1.0f, 1.0f}, 0.0f},
        {{440.0f, 1.0f}, 0.0f}, // shorter than one partial
        {{}, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScopeFrequencies::FirstPartialFrequency(c.spectrum.data(), c.spectrum.size() * sizeof(float)),
                  c.expected)
            << c.spectrum.size();
}

TEST_F(ControllerStreams, AStreamFedWhileParametersChangeAndTheRateMovesComesOutInOrder)
{
    ControllerPtr controller = Initialised();
    std::vector<FeedbackQueueEntry>& streams = MakeStreams(*controller, 0, 2);
    const SampleFifo::Attachment reader(*streams[0].mRing);
    ASSERT_EQ(kResultOk, SetUpAt(*controller, 48000.0));
    DadarUIBuilder* builder = nullptr;
    CallOnMessageThread([&] {
        controller->CreateUIBuilder();
        builder = dynamic_cast<DadarUIBuilder*>(controller->GetSlotRecord(0).mInstrumentUI.get());
    });
    ASSERT_NE(builder, nullptr);
    const std::uint32_t scopeB = Id("ScopeB");
    const std::uint32_t level = Id("Level");
    // The processing thread writes a rising count, block by block, into the
    // slot's ring, which a set-up at a new rate replaces meanwhile.
    std::atomic<bool> done{false};
    std::thread processing([&] {
        float next = 0.0f;
        float block[32];
        while (!done.load())
        {
            for (std::uint32_t k = 0; k < 32; ++k)
                block[k] = next + static_cast<float>(k);
            const std::uint32_t written = streams[0].mRing->Write(block, 32);
            next += static_cast<float>(written);
            if (written == 0)
                std::this_thread::yield();
        }
    });
    std::vector<float> heard;
    const auto readWhatCame = [&] {
        if (Quilvane::JuceQuilvaneLib::SampleFifo* ring = builder->GetStreamFifo(scopeB))
        {
            float got[256];
            const std::uint32_t count = ring->Read(got, 256);
            heard.insert(heard.end(), got, got + count);
        }
    };
    for (int round = 0; round < 200; ++round)
    {
        CallOnMessageThread([&] {
            controller->SetParamData(2, level, ParamValue(static_cast<float>(round % 10) / 10.0f));
            readWhatCame();
        });
        if (round % 50 == 49)
        {
            ASSERT_EQ(kResultOk, SetUpAt(*controller, round % 100 == 49 ? 96000.0 : 48000.0));
        }
    }
    // On a loaded machine the processing thread may not have run during the rounds: the
    // stream is read on until something came (within 30 s).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (heard.empty() && std::chrono::steady_clock::now() < giveUp)
    {
        CallOnMessageThread(readWhatCame);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    done.store(true);
    processing.join();
    ASSERT_FALSE(heard.empty());
    // A new ring drops what the old one held, never reorders.
    for (std::size_t k = 1; k < heard.size(); ++k)
        ASSERT_LT(heard[k - 1], heard[k]) << k;
    CallOnMessageThread([&] { controller->GetSlotRecord(0).mInstrumentUI.reset(); });
}

TEST_F(ControllerStreams, EachSynthPartsHarmonicFeedbackSetsItsEntryOfTheScopesList)
{
    ControllerPtr controller = Initialised();
    ScopeFrequencies frequencies;
    const auto take = [&](const char* name, std::vector<float> spectrum) {
        CallOnMessageThread([&] {
            frequencies.Take(controller->ProcessData(), Id(name), spectrum.data(), spectrum.size() * sizeof(float));
        });
    };
    const auto list = [&] {
        std::vector<float> values(ScopeFrequencies::kSynthParts);
        const std::vector<std::uint8_t> bytes = Data(*controller, Id("Editor_ScopeFrequencies"));
        EXPECT_EQ(bytes.size(), values.size() * sizeof(float));
        std::memcpy(values.data(), bytes.data(), std::min(bytes.size(), values.size() * sizeof(float)));
        return values;
    };
    EXPECT_EQ(list(), (std::vector<float>{0.0f, 0.0f}));
    take("Synth2_Engine_HarmonicOsc_HarmonicsFeedback", {220.0f, 0.5f, 0.5f, 440.0f, 0.1f, 0.1f});
    EXPECT_EQ(list(), (std::vector<float>{0.0f, 220.0f}));
    take("Synth1_Engine_HarmonicOsc_HarmonicsFeedback", {330.0f, 0.5f, 0.5f, 660.0f, 0.0f, 0.0f});
    EXPECT_EQ(list(), (std::vector<float>{330.0f, 220.0f}));
    // Part 2 falls silent; other data leaves the list alone.
    take("Synth2_Engine_HarmonicOsc_HarmonicsFeedback", {220.0f, 0.0f, 0.0f, 440.0f, 0.0f, 0.0f});
    take("Blob", {100.0f, 1.0f, 1.0f});
    EXPECT_EQ(list(), (std::vector<float>{330.0f, 0.0f}));
}

TEST(EngineCache, HoldsUpToThreeSubstitutes)
{
    EngineCache cache;
    EXPECT_FALSE(cache.FindSubstitute(7));
    EXPECT_TRUE(cache.SetSubstitute(7, 0.1f));
    EXPECT_TRUE(cache.SetSubstitute(8, 0.2f));
    EXPECT_TRUE(cache.SetSubstitute(9, 0.3f));
    EXPECT_FALSE(cache.SetSubstitute(10, 0.4f));
    EXPECT_FALSE(cache.FindSubstitute(10));
    // A held parameter takes a new substitute even when the cache is full.
    EXPECT_TRUE(cache.SetSubstitute(8, 0.5f));
    EXPECT_EQ(0.5f, cache.FindSubstitute(8));
    EXPECT_TRUE(cache.RemoveSubstitute(7));
    EXPECT_FALSE(cache.RemoveSubstitute(7));
    EXPECT_TRUE(cache.SetSubstitute(10, 0.4f));
    EXPECT_EQ(0.4f, cache.FindSubstitute(10));
    EXPECT_EQ(0.5f, cache.FindSubstitute(8));
    EXPECT_EQ(0.3f, cache.FindSubstitute(9));
    EXPECT_EQ(3u, cache.GetCount());
    cache.Clear();
    EXPECT_FALSE(cache.FindSubstitute(9));
}

TEST_F(ControllerStreams, TheEngineReceivesASlotsSubstituteInsteadOfTheValue)
{
    ControllerPtr controller = Initialised();
    std::vector<SlotEntry>& entries = controller->GetPlugInsManager()->GetMainSlots();
    ASSERT_FALSE(entries.empty());
    entries[0].mBindingPending = false;
    auto& queue = controller->GetProcessDataManager()->GetSlotQueues(0).mParamInputQueue;
    ParameterInputEntry entry{};
    while (queue.Pop(entry))
    {
    }
    const std::uint32_t level = Id("Level");
    const std::uint32_t other = Id("Other");
    /** Sets a value with source 2 (sent to the engine) and answers what reached
     * the queue. */
    const auto sent = [&](std::uint32_t id, float value) {
        CallOnMessageThread([&] { controller->SetParamData(2, id, ParamValue(value)); });
        std::vector<std::pair<std::int32_t, float>> got;
        while (queue.Pop(entry))
            got.emplace_back(entry.mParamId, entry.mValue);
        return got;
    };
    using Sent = std::vector<std::pair<std::int32_t, float>>;
    const auto signedId = [](std::uint32_t id) { return static_cast<std::int32_t>(id); };

    CallOnMessageThread([&] {
        controller->GetSlotRecord(0).mEngineCache.SetSubstitute(level, 0.25f);
        // Another slot's substitute for the same number does not count in slot 0.
        controller->GetSlotRecord(1).mEngineCache.SetSubstitute(other, 0.125f);
    });
    EXPECT_EQ((Sent{{signedId(level), 0.25f}}), sent(level, 0.75f));
    EXPECT_EQ((Sent{{signedId(other), 0.5f}}), sent(other, 0.5f));
    // The parameter itself keeps the value it was given.
    float stored = 0.0f;
    CallOnMessageThread([&] { stored = controller->GetParamFloat(level); });
    EXPECT_EQ(0.75f, stored);

    CallOnMessageThread([&] { controller->GetSlotRecord(0).mEngineCache.RemoveSubstitute(level); });
    EXPECT_EQ((Sent{{signedId(level), 0.625f}}), sent(level, 0.625f));
    entries[0].mBindingPending = true;
}
