// The road of one parameter value through the controller on the message
// thread: which change sources notify the listeners, record an undo step,
// reach the host as performEdit (slot 0) or the engine's input queue, and open
// the host's gesture; the kind and size refusal; the host-automation marker;
// the MIDI channel change that silences the old channel; the linked-part
// transfer; the host's automation that no longer reaches the engine from the
// controller side; and bursts of host changes from other threads, which the
// message thread takes in one pass. The product has no engine: the queues are
// only filled.

#include "ControllerModelSupport.h"
#include "SlotRecordsTestAccess.h"
#include "../../basictools/tests/LogLinesCapture.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Processing/MessageThreadCall.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"
#include "Undo/UndoSystem.h"
#include "VST3/BaseControllerMessageListener.h"
#include "VST3/Accessibility.h"
#include "VST3/HardwareServices.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "Params/BaseParameter.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/IHostParamsHost.h"
#include "VST3/SlotData.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerProcessorHosting.h"
#include "VST3/ControllerHardwareOutputs.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;
using controllertest::RecordingHandler;
using controllertest::WaitFor;

namespace
{
using controllertest::kProduct;

/** The controller with the calls these tests make through its faces and the tests' model
    controller; the connected controller's model when a test names one. */
class RoadController
{
public:
    explicit RoadController(const char* hostName) : mModel(hostName, Hooks(*this)) {}

    /** Takes the view as the one it created for the host. */
    void AdoptPlugView(Vst::EditorView* view) const { mModel.AdoptPlugView(view); }
    Vst::EditController& ViewsController() const { return mModel.ViewsController(); }
    Vst::EditorView* GetPlugView() const { return mModel.Face().GetPlugView(); }
    void editorAttached(Vst::EditorView* view) const { mModel.ViewsController().editorAttached(view); }
    void editorRemoved(Vst::EditorView* view) const { mModel.ViewsController().editorRemoved(view); }
    void editorDestroyed(Vst::EditorView* view) const { mModel.ViewsController().editorDestroyed(view); }
    bool IsGUIVisible() const { return mModel.GUIVisible(); }
    tresult setComponentHandler(Vst::IComponentHandler* handler) const
    {
        return mModel.Edit().setComponentHandler(handler);
    }
    int32 getParameterCount() const { return mModel.Edit().getParameterCount(); }
    tresult getParameterInfo(int32 index, Vst::ParameterInfo& info) const
    {
        return mModel.Edit().getParameterInfo(index, info);
    }
    tresult setParamNormalized(Vst::ParamID id, Vst::ParamValue value) const
    {
        return mModel.Edit().setParamNormalized(id, value);
    }
    Vst::ParamValue getParamNormalized(Vst::ParamID id) const { return mModel.Edit().getParamNormalized(id); }
    ControllerHostParams& HostParams() const { return mModel.Face().HostParams(); }
    ControllerMidiControl& MidiControl() const { return mModel.MidiControl(); }
    MidiAssignments& GetConfig(std::int32_t index) const { return mModel.MidiAssignments().GetConfig(index); }
    BaseControllerMessageListener* GetMessageListener() const { return mModel.MessageListener(); }
    OutputHWManager* GetOutputHWManager() const
    {
        return mModel.HostParamsHost().HardwareOutputs().GetOutputHWManager();
    }
    PlugInsManager* GetPlugInsManager() const { return mModel.HostParamsHost().ProcessorHosting().GetPlugInsManager(); }
    ProcessDataManager* GetProcessDataManager() const
    {
        return mModel.HostParamsHost().ProcessorHosting().GetProcessDataManager();
    }
    BaseParameter& GetParamInterface(std::uint32_t id) const
    {
        return mModel.Face().HostParams().LookupParamInterface(id);
    }
    SlotData GetSlotContext(std::int32_t slot) const { return mModel.SlotEngines().Context(slot); }
    std::optional<float> GetParamFloatInContext(std::uint32_t id, const SlotData& context) const
    {
        return Quilvane::WrapperLib::GetParamFloatInContext(id, context);
    }
    SlotRecord& GetSlotRecord(std::int32_t slot) const
    {
        return Quilvane::WrapperLib::SlotRecordsTestAccess::Record(mModel.HostParamsHost().SlotEngines(), slot);
    }
    ParamMappingMgr& GetParamMappingMgr() const { return *mModel.Face().FindParamMappingMgr(); }
    PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    UndoSystem* GetUndoSystem() const { return mModel.Face().GetUndoSystem(); }
    void SetNoteParameter(std::int32_t note, bool on, bool force) const
    {
        mModel.Face().HostParams().SetNoteParameter(note, on, force);
    }
    bool GetReservedInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
    {
        return mModel.Face().ReservedIds().GetReservedInternalParamId(kind, slot, id);
    }

    std::string mControllerModel;

private:
    static controllertest::ControllerHooks Hooks(RoadController& road)
    {
        controllertest::ControllerHooks hooks;
        hooks.mCurrentMidiControllerName = [&road] { return road.mControllerModel; };
        return hooks;
    }

    controllertest::ModelController mModel;
};

using RoadPtr = std::unique_ptr<RoadController>;

/** A listener that records what it hears and runs an optional reaction. */
class HostChangesRecorder : public IParamListener
{
public:
    void ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t source) override
    {
        mHeard.push_back({source, value.IsFloat() ? value.GetFloat() : -2.0f});
        if (mReaction)
            mReaction(id);
    }
    std::vector<std::pair<std::int32_t, float>> mHeard;
    std::function<void(std::uint32_t)> mReaction;
};

/** The host's handler and listeners attached to a controller for one test; detached at the end. */
class Attached
{
public:
    explicit Attached(RoadController& controller) : mController(controller)
    {
        mController.setComponentHandler(&mHandler);
    }
    ~Attached()
    {
        for (const auto& [id, listener] : mListeners)
            mController.HostParams().GetListenerRegistry().RemoveListener(id, listener);
        mController.setComponentHandler(nullptr);
    }
    void Listen(std::uint32_t id, IParamListener& listener)
    {
        mController.HostParams().GetListenerRegistry().AddListener(id, &listener);
        mListeners.emplace_back(id, &listener);
    }
    RecordingHandler mHandler;

private:
    RoadController& mController;
    std::vector<std::pair<std::uint32_t, IParamListener*>> mListeners;
};

class ControllerHostChanges : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "controller-host-changes",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Gain\" defaultvalnorm=\"0.25\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n"
            "<param name=\"SlotTransfer1_Cutoff\" defaultvalnorm=\"0\"/>\n"
            "<param name=\"CutoffBase\" is_mapping_basevalue_param=\"1\" mappable_param=\"Cutoff\" "
            "mapping_index=\"0\"/>\n"
            "<param name=\"HardwareSaveLEDControl\" defaultvalnorm=\"0\"/>\n"
            "<param name=\"HardwareUndoLEDControl\"><item text='Off'/><item text='On'/><item text='Pressed'/>"
            "</param>\n"
            "<param name=\"HardwareRedoLEDControl\"><item text='Off'/><item text='On'/></param>\n"
            "<param name=\"HardwareDisplayLEDControl1\"><item text='a'/><item text='b'/><item text='c'/>"
            "<item text='d'/></param>\n"
            "<param name=\"HardwareDisplayLEDControl2\"><item text='a'/><item text='b'/></param>\n"
            "<param name=\"SplitPointMode\" defaultvalnorm=\"0\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Level\" defaultvalnorm=\"0.5\"/>\n"
            "<param name=\"Blob\" datasize=\"8\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"MIDI Channel\" savedinpreffile=\"1\"/>\n" +
                controllertest::KeyboardNotes());
    }

protected:
    static RoadPtr Initialised(const char* hostName = "Road Host")
    {
        return std::make_unique<RoadController>(hostName);
    }

    static std::uint32_t Id(const char* name)
    {
        const auto [index, found] = InstrumentParamDescArray::GetInstance()->FindParamIdByName(kProduct, name);
        EXPECT_TRUE(found) << name;
        return ParamIdInSlot(index, 0);
    }

    static float Value(RoadController& controller, std::uint32_t id)
    {
        return controller.GetParamFloatInContext(id, controller.GetSlotContext(0)).value_or(-1.0f);
    }

    static std::size_t QueueSize(RoadController& controller, std::uint32_t slot)
    {
        return controller.GetProcessDataManager()->GetSlotQueues(slot).mParamInputQueue.Size();
    }

    /** Sets on the message thread; the road's answer. */
    static bool Set(RoadController& controller, std::int32_t source, std::uint32_t id, ParamValue value)
    {
        bool result = false;
        CallOnMessageThread([&] { result = controller.HostParams().SetParamDataNow(source, id, std::move(value)); });
        return result;
    }
};
} // namespace

TEST_F(ControllerHostChanges, EachSourceTakesItsOwnRoad)
{
    RoadPtr controller = Initialised();
    ASSERT_NE(controller->GetProcessDataManager(), nullptr);
    ASSERT_TRUE(controller->GetProcessDataManager()->IsSetUp());
    UndoSystem& undo = *controller->GetUndoSystem();
    const std::uint32_t gain = Id("Gain");   // slot 0, host parameter
    const std::uint32_t level = Id("Level"); // slot 0, internal parameter: never the host's
    // Direct engine sends wait for the slot's engine to be bound; this product has none.
    std::vector<SlotEntry>& entries = controller->GetPlugInsManager()->GetMainSlots();
    ASSERT_FALSE(entries.empty());
    ASSERT_TRUE(entries[0].mBindingPending);
    const std::size_t before = QueueSize(*controller, 0);
    EXPECT_TRUE(Set(*controller, 2, level, ParamValue(0.125f)));
    EXPECT_EQ(QueueSize(*controller, 0), before);
    entries[0].mBindingPending = false;
    HostChangesRecorder gainHeard, levelHeard;
    Attached attached(*controller);
    RecordingHandler& handler = attached.mHandler;
    attached.Listen(gain, gainHeard);
    attached.Listen(level, levelHeard);

    struct Row
    {
        std::int32_t mSource;
        bool mNotified;
        bool mStored;
        bool mUndo;
        bool mSent;     // performEdit for the host parameter, the input queue for the internal one
        bool mGesture;  // the host's beginEdit and endEdit around the change
        bool mModified; // the preset is marked modified
    };
    const Row rows[] = {
        {0, true, true, false, false, false, true},   {1, false, true, false, false, false, false},
        {2, true, true, false, true, false, true},    {3, true, true, true, false, false, false},
        {4, false, true, false, false, false, false}, {5, true, true, true, false, false, true},
        {6, true, false, false, false, false, false}, {8, true, true, false, false, false, false},
        {10, true, true, true, true, true, true},     {12, true, true, true, true, false, true},
    };
    PresetManager& presets = *controller->GetPresetManager();
    float value = 0.3f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "source " << row.mSource);
        value += 0.05f;
        for (const std::uint32_t id : {gain, level})
        {
            const bool host = id == gain;
            HostChangesRecorder& heard = host ? gainHeard : levelHeard;
            heard.mHeard.clear();
            handler.mCalls.clear();
            const float valueBefore = Value(*controller, id);
            const std::size_t undoSteps = undo.GetTransactionCount();
            const std::size_t queued = QueueSize(*controller, 0);
            presets.mModifiedMarks.clear();

            EXPECT_EQ(Set(*controller, row.mSource, id, ParamValue(value)), row.mSource != 6);

            using Marks = std::vector<std::pair<std::int32_t, std::int32_t>>;
            EXPECT_EQ(presets.mModifiedMarks, (row.mModified ? Marks{{0, -1}} : Marks{}));

            EXPECT_EQ(Value(*controller, id), row.mStored ? value : valueBefore);
            if (row.mNotified)
                EXPECT_EQ(heard.mHeard, (std::vector<std::pair<std::int32_t, float>>{{row.mSource, value}}));
            else
                EXPECT_TRUE(heard.mHeard.empty());
            // Only host parameters (flag 0x2 by default) are undoable here; the internal one is not saved in presets.
            if (host)
            {
                EXPECT_EQ(undo.GetTransactionCount(), undoSteps + (row.mUndo ? 1 : 0));
            }
            std::vector<RecordingHandler::Call> expected;
            if (row.mGesture)
                expected.push_back({'b', id, 0.0});
            if (host && row.mSent)
                expected.push_back({'p', id, static_cast<double>(value)});
            if (row.mGesture)
                expected.push_back({'e', id, 0.0});
            EXPECT_EQ(handler.mCalls.size(), expected.size());
            EXPECT_TRUE(handler.mCalls == expected);
            EXPECT_EQ(QueueSize(*controller, 0), queued + (!host && row.mSent ? 1 : 0));
            EXPECT_EQ(controller->HostParams().GetParamIdSentToHost(), -1);
        }
        // Each recorded change its own step.
        std::this_thread::sleep_for(std::chrono::milliseconds(130));
    }
    entries[0].mBindingPending = true;
}

TEST_F(ControllerHostChanges, ValuesOfAnotherKindOrTooLargeAreRefusedAndLogged)
{
    RoadPtr controller = Initialised();
    const std::uint32_t gain = Id("Gain");
    const std::uint32_t blob = Id("Blob");
    HostChangesRecorder heard;
    Attached attached(*controller);
    RecordingHandler& handler = attached.mHandler;
    attached.Listen(gain, heard);
    attached.Listen(blob, heard);
    const std::uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::uint8_t twelve[12] = {};
    const std::uint8_t four[4] = {9, 9, 9, 9};
    const ParamValue blobBefore = controller->GetParamInterface(blob).GetValue();
    ASSERT_TRUE(blobBefore.IsData());

    testsupport::LogLinesCapture capture({"parameters"});
    struct Case
    {
        const char* mWhat;
        std::uint32_t mId;
        ParamValue mValue;
        bool mSizeLogged;
        bool mKindLogged;
    };
    const Case cases[] = {
        {"data for a float", gain, ParamValue(four, sizeof four), false, true},
        {"larger data for a float", gain, ParamValue(twelve, sizeof twelve), true, true},
        {"float for data", blob, ParamValue(0.5f), false, true},
        {"data beyond the declared size", blob, ParamValue(twelve, sizeof twelve), true, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhat);
        capture.Clear();
        EXPECT_FALSE(Set(*controller, 10, test.mId, ParamValue(test.mValue)));
        if (capture.Active())
        {
            const auto size = capture.LinesWith("is bigger than the param data descriptor size (");
            const auto kind = capture.LinesWith("Invalid parameter type");
            EXPECT_EQ(size.size(), test.mSizeLogged ? 1u : 0u);
            EXPECT_EQ(kind.size(), test.mKindLogged ? 1u : 0u);
            if (test.mSizeLogged && test.mKindLogged)
            {
                EXPECT_NE(capture.LinesWith("parameter value size set (12)").size(), 0u);
            }
        }
    }
    EXPECT_EQ(Value(*controller, gain), 0.25f);
    EXPECT_TRUE(controller->GetParamInterface(blob).GetValue() == blobBefore);
    EXPECT_TRUE(heard.mHeard.empty());
    // The host's gesture a refused source-10 change opened is closed again.
    std::size_t begun = 0, ended = 0, performed = 0;
    for (const RecordingHandler::Call& call : handler.mCalls)
    {
        begun += call.mKind == 'b';
        ended += call.mKind == 'e';
        performed += call.mKind == 'p';
    }
    EXPECT_EQ(begun, 4u);
    EXPECT_EQ(ended, begun);
    EXPECT_EQ(performed, 0u);
    // Data of the declared size is taken.
    EXPECT_TRUE(Set(*controller, 2, blob, ParamValue(eight, sizeof eight)));
    EXPECT_TRUE(controller->GetParamInterface(blob).GetValue() == ParamValue(eight, sizeof eight));
}

TEST_F(ControllerHostChanges, TheAutomationMarkerLastsOneHostChangeAndRoutesProToolsEchoes)
{
    for (const char* hostName : {"Road Host", "Pro Tools"})
    {
        SCOPED_TRACE(hostName);
        const bool proTools = std::string(hostName) == "Pro Tools";
        RoadPtr controller = Initialised(hostName);
        const std::uint32_t gain = Id("Gain");
        const std::uint32_t cutoff = Id("Cutoff");
        // A listener of the automated parameter moves another one, as a linked control would.
        HostChangesRecorder reacting;
        std::vector<std::int32_t> markerSeen;
        reacting.mReaction = [&](std::uint32_t) {
            markerSeen.push_back(controller->HostParams().GetParamIdAutomation());
            controller->HostParams().SetParamDataNow(2, cutoff, ParamValue(0.8f));
            markerSeen.push_back(controller->HostParams().GetParamIdAutomation());
        };
        Attached attached(*controller);
        RecordingHandler& handler = attached.mHandler;
        attached.Listen(gain, reacting);
        const std::size_t queued = QueueSize(*controller, 0);

        EXPECT_TRUE(Set(*controller, 0, gain, ParamValue(0.6f)));
        const auto marked = static_cast<std::int32_t>(gain);
        EXPECT_EQ(markerSeen, (std::vector<std::int32_t>{marked, marked}));
        EXPECT_EQ(controller->HostParams().GetParamIdAutomation(), -1);
        EXPECT_EQ(Value(*controller, cutoff), 0.8f);
        // The host's own value is not echoed; the linked change reaches the host, except in
        // Pro Tools during automation, where it goes straight to the engine.
        if (proTools)
        {
            EXPECT_TRUE(handler.mCalls.empty());
            EXPECT_EQ(QueueSize(*controller, 0), queued + 1);
        }
        else
        {
            const std::vector<RecordingHandler::Call> echo{{'p', cutoff, static_cast<double>(0.8f)}};
            EXPECT_TRUE(handler.mCalls == echo);
            EXPECT_EQ(QueueSize(*controller, 0), queued);
        }
        // The marker is reset on the other ways out too: an equal host value, a refused kind.
        EXPECT_TRUE(Set(*controller, 0, gain, ParamValue(0.6f)));
        EXPECT_EQ(controller->HostParams().GetParamIdAutomation(), -1);
        EXPECT_FALSE(Set(*controller, 0, gain, ParamValue("abcd", 4)));
        EXPECT_EQ(controller->HostParams().GetParamIdAutomation(), -1);
        // Outside host automation nothing is marked.
        reacting.mReaction = [&](std::uint32_t) {
            markerSeen.push_back(controller->HostParams().GetParamIdAutomation());
        };
        markerSeen.clear();
        EXPECT_TRUE(Set(*controller, 5, gain, ParamValue(0.4f)));
        EXPECT_EQ(markerSeen, (std::vector<std::int32_t>{-1}));
    }
}

TEST_F(ControllerHostChanges, ANewMidiChannelPulsesAllSoundsOffAndReleasesTheKeyboard)
{
    RoadPtr controller = Initialised();
    const std::uint32_t channel = Id("MIDI Channel");
    const std::uint32_t soundsOff = Id("VST3_CtrlAllSoundsOff");
    const std::uint32_t note60 = Id("KeyboardNote61");
    const std::uint32_t note61 = Id("KeyboardNote62");
    HostChangesRecorder soundsOffHeard, note60Heard, note61Heard;
    Attached attached(*controller);
    RecordingHandler& handler = attached.mHandler;
    attached.Listen(soundsOff, soundsOffHeard);
    attached.Listen(note60, note60Heard);
    attached.Listen(note61, note61Heard);

    // A note the on-screen keyboard plays.
    CallOnMessageThread([&] { controller->SetNoteParameter(60, true, false); });
    EXPECT_FLOAT_EQ(Value(*controller, note60), 100.0f / 127.0f);
    note60Heard.mHeard.clear();
    handler.mCalls.clear();

    // A change of the channel with a low source leaves everything sounding.
    EXPECT_TRUE(Set(*controller, 3, channel, ParamValue(0.2f)));
    EXPECT_TRUE(soundsOffHeard.mHeard.empty());
    EXPECT_TRUE(note60Heard.mHeard.empty());

    // A change from a GUI control (sources above 10): the pulse, then the release.
    EXPECT_TRUE(Set(*controller, 11, channel, ParamValue(0.4f)));
    EXPECT_EQ(soundsOffHeard.mHeard, (std::vector<std::pair<std::int32_t, float>>{{2, 1.0f}, {2, 0.0f}}));
    EXPECT_TRUE(handler.mCalls == (std::vector<RecordingHandler::Call>{{'p', soundsOff, 1.0}, {'p', soundsOff, 0.0}}));
    EXPECT_EQ(note60Heard.mHeard, (std::vector<std::pair<std::int32_t, float>>{{2, 0.0f}}));
    EXPECT_EQ(Value(*controller, note60), 0.0f);
    // A note that did not sound is not sent again.
    EXPECT_TRUE(note61Heard.mHeard.empty());
}

TEST_F(ControllerHostChanges, ALinkedPartTogglesItsTransferParameterAndShowsIt)
{
    RoadPtr controller = Initialised();
    const std::uint32_t cutoff = Id("Cutoff");
    const std::uint32_t transfer = Id("SlotTransfer1_Cutoff");
    Quilvane::WrapperLib::Accessibility::SetEnabled(true);

    // Without the transfer mode nothing moves.
    EXPECT_TRUE(Set(*controller, 5, cutoff, ParamValue(0.7f)));
    EXPECT_EQ(Value(*controller, transfer), 0.0f);

    controller->GetSlotRecord(1).mTransferMode = true;
    EXPECT_TRUE(Set(*controller, 5, cutoff, ParamValue(0.6f)));
    EXPECT_EQ(Value(*controller, transfer), 1.0f);
    EXPECT_EQ(Quilvane::WrapperLib::Accessibility::GetLastAnnouncement(), "Cutoff:\nPart 1 On");
    EXPECT_TRUE(Set(*controller, 5, cutoff, ParamValue(0.5f)));
    EXPECT_EQ(Value(*controller, transfer), 0.0f);
    EXPECT_EQ(Quilvane::WrapperLib::Accessibility::GetLastAnnouncement(), "Cutoff:\nPart 1 Off");
    // Part 2 has no transfer parameter for it; the live part's own mode stops every transfer.
    controller->GetSlotRecord(2).mTransferMode = true;
    EXPECT_TRUE(Set(*controller, 5, cutoff, ParamValue(0.4f)));
    EXPECT_EQ(Value(*controller, transfer), 1.0f);
    controller->GetSlotRecord(0).mTransferMode = true;
    EXPECT_TRUE(Set(*controller, 5, cutoff, ParamValue(0.3f)));
    EXPECT_EQ(Value(*controller, transfer), 1.0f);
    Quilvane::WrapperLib::Accessibility::SetEnabled(false);
}

TEST_F(ControllerHostChanges, HostAutomationLeavesTheEngineToTheProcessCall)
{
    RoadPtr controller = Initialised();
    const std::uint32_t gain = Id("Gain");
    HostChangesRecorder heard;
    Attached attached(*controller);
    RecordingHandler& handler = attached.mHandler;
    attached.Listen(gain, heard);
    const std::size_t queued = QueueSize(*controller, 0);
    EXPECT_EQ(controller->setParamNormalized(gain, 0.75), kResultOk);
    ASSERT_TRUE(WaitFor([&] { return !heard.mHeard.empty(); }));
    EXPECT_EQ(heard.mHeard, (std::vector<std::pair<std::int32_t, float>>{{0, 0.75f}}));
    EXPECT_EQ(QueueSize(*controller, 0), queued);
    EXPECT_TRUE(handler.mCalls.empty());
    EXPECT_EQ(controller->HostParams().GetParamIdAutomation(), -1);
}

TEST_F(ControllerHostChanges, AHostValueForAnAssignedParameterResetsItsControllerHelpers)
{
    RoadPtr controller = Initialised();
    const std::uint32_t gain = Id("Gain");
    ASSERT_TRUE(controller->GetConfig(0).Assign(gain, 7, 2));
    const std::uint32_t helper = controller->MidiControl().GetFirstMidiHelperId() + 2 * 130 + 7;
    ASSERT_NE(controller->HostParams().GetParameter(helper), nullptr);
    CallOnMessageThread([&] { controller->HostParams().GetParameter(helper)->SetNormalizedAndMirror(0.5); });
    testsupport::LogLinesCapture capture({"midi"});
    EXPECT_EQ(controller->setParamNormalized(gain, 0.75), kResultOk);
    EXPECT_TRUE(WaitFor([&] { return controller->HostParams().GetParameter(helper)->GetValue().GetFloat() == -1.0f; }));
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith("] Unassigned param id " + std::to_string(gain) + " cc 7 chan 2").size(), 1u);
    }
    EXPECT_EQ(controller->getParamNormalized(gain), 0.75);
    // The helper's marker stays the wrapper's own: the host reads a normalised value.
    EXPECT_EQ(controller->getParamNormalized(helper), 0.0);
}

TEST_F(ControllerHostChanges, AMappedValueRoleSetsItsParameterAndTellsTheMacroManager)
{
    RoadPtr controller = Initialised();
    const std::uint32_t cutoff = Id("Cutoff");
    const std::uint32_t base = Id("CutoffBase");
    ParamMappingMgr& mapper = controller->GetParamMappingMgr();
    HostChangesRecorder cutoffHeard;
    Attached attached(*controller);
    attached.Listen(cutoff, cutoffHeard);

    EXPECT_TRUE(Set(*controller, 5, base, ParamValue(0.375f)));
    EXPECT_EQ(Value(*controller, cutoff), 0.375f);
    EXPECT_EQ(cutoffHeard.mHeard, (std::vector<std::pair<std::int32_t, float>>{{5, 0.375f}}));
    ASSERT_EQ(mapper.mParamChangeCount, 1u);
    EXPECT_EQ(mapper.mLastParamChange.mRole, ParamMappingMgr::ChangeRole::kMappedValue);
    EXPECT_EQ(mapper.mLastParamChange.mId, base);
    EXPECT_EQ(mapper.mLastParamChange.mSource, 5);

    // Changes the macros drive themselves (source 9) and silent ones take no macro role.
    for (const std::int32_t source : {9, 1, 4, 8})
    {
        SCOPED_TRACE(source);
        EXPECT_TRUE(Set(*controller, source, base, ParamValue(0.625f + 0.01f * static_cast<float>(source))));
        EXPECT_EQ(Value(*controller, cutoff), 0.375f);
        EXPECT_EQ(mapper.mParamChangeCount, 1u);
    }
}

TEST_F(ControllerHostChanges, TheHardwareSaveLightFollowsThePresetModifiedMark)
{
    RoadPtr controller = Initialised();
    PresetManager& presets = *controller->GetPresetManager();
    OutputHWManager& hardware = *controller->GetOutputHWManager();
    const std::uint32_t light = Id("HardwareSaveLEDControl");
    EXPECT_FALSE(hardware.Lights().IsPresetModified());
    EXPECT_EQ(Value(*controller, light), 0.0f);

    // A change from the host marks the preset modified; only the Talvex mk3 has the light.
    EXPECT_TRUE(Set(*controller, 0, Id("Gain"), ParamValue(0.7f)));
    EXPECT_TRUE(presets.mModified);
    EXPECT_TRUE(hardware.Lights().IsPresetModified());
    EXPECT_EQ(Value(*controller, light), 0.0f);

    // A loaded preset clears the mark and the light follows it.
    controller->mControllerModel = "Talvex mk3";
    EXPECT_TRUE(Set(*controller, 1, light, ParamValue(1.0f)));
    const auto load = [&](bool factory) {
        Quilvane::JuceQuilvaneLib::PresetData preset;
        preset.id.name = factory ? "Stock" : "Fresh";
        preset.id.packName = factory ? "Factory" : "User";
        preset.id.isFactory = factory;
        presets.Load(preset, PresetToLoadInfo{});
        EXPECT_FALSE(presets.mModified);
        // The listeners hear of the load on the message thread.
        EXPECT_TRUE(WaitFor([&] { return !hardware.Lights().IsPresetModified(); }));
    };
    load(false);
    EXPECT_EQ(Value(*controller, light), 0.0f);

    // A modified preset that can be saved in place half-lights it.
    EXPECT_TRUE(Set(*controller, 0, Id("Gain"), ParamValue(0.2f)));
    EXPECT_EQ(Value(*controller, light), 0.5f);

    // While marked, further changes do not write the light again.
    EXPECT_TRUE(Set(*controller, 1, light, ParamValue(0.0f)));
    EXPECT_TRUE(Set(*controller, 0, Id("Gain"), ParamValue(0.8f)));
    EXPECT_EQ(Value(*controller, light), 0.0f);

    // A factory preset is not saved over: modified, it leaves the light off.
    load(true);
    EXPECT_TRUE(Set(*controller, 0, Id("Gain"), ParamValue(0.3f)));
    EXPECT_TRUE(hardware.Lights().IsPresetModified());
    EXPECT_EQ(Value(*controller, light), 0.0f);
}

TEST_F(ControllerHostChanges, TheScreensSaveTheCurrentPresetToAFileAndNeedABrowserToHighlight)
{
    RoadPtr controller = Initialised();
    PresetManager& presets = *controller->GetPresetManager();
    const OutputHWManager::Services& services = controller->GetOutputHWManager()->GetServices();
    ASSERT_TRUE(services.saveCurrentPresetFile);
    ASSERT_TRUE(services.highlightFirstResult);

    Quilvane::JuceQuilvaneLib::PresetData preset;
    preset.id.name = "Backed Up";
    preset.id.packName = "User";
    presets.Load(preset, PresetToLoadInfo{});
    EXPECT_TRUE(Set(*controller, 0, Id("Gain"), ParamValue(0.7f)));
    const std::string path = services.saveCurrentPresetFile();
    ASSERT_FALSE(path.empty());
    const boost::filesystem::path written(path);
    EXPECT_TRUE(boost::filesystem::is_regular_file(written)) << path;
    EXPECT_EQ(written.filename().string(), "Backed Up");
    EXPECT_EQ(written.parent_path(), boost::filesystem::path(presets.GetPresetFolder()) / "tmp");
    // The file holds the preset as it sounds now: loading it gives the changed value back.
    EXPECT_TRUE(Set(*controller, 0, Id("Gain"), ParamValue(0.1f)));
    Quilvane::JuceQuilvaneLib::PresetData reread;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(reread, written, 0)) << path;
    presets.Load(reread, PresetToLoadInfo{});
    EXPECT_NEAR(Value(*controller, Id("Gain")), 0.7f, 1e-4f);

    // The browser's first result becomes the highlighted one (none without results).
    Quilvane::JuceQuilvaneLib::PresetBrowserController* browser = presets.GetBrowserController();
    ASSERT_NE(browser, nullptr);
    browser->GetModel().mPendingRow = -1;
    EXPECT_NO_THROW(services.highlightFirstResult());
    EXPECT_EQ(browser->GetModel().mPendingRow, browser->GetModel().mRows.empty() ? -1 : 0);
}

TEST_F(ControllerHostChanges, TheScreensBackupIsOneFileInTheTemporaryFolderWhateverThePresetName)
{
    RoadPtr controller = Initialised();
    PresetManager& presets = *controller->GetPresetManager();
    const std::function<std::string()>& save = controller->GetOutputHWManager()->GetServices().saveCurrentPresetFile;
    ASSERT_TRUE(save);
    const boost::filesystem::path tmp = boost::filesystem::path(presets.GetPresetFolder()) / "tmp";
    const auto current = [&](const std::string& name) {
        Quilvane::JuceQuilvaneLib::PresetData preset;
        preset.id.name = name;
        preset.id.packName = "User";
        presets.Load(preset, PresetToLoadInfo{});
    };
    const std::pair<std::string, std::string> names[] = {
        {".", "current"}, {"..", "current"}, {"", "current"},        {"../Escaped", "___Escaped"},
        {"a/b", "a_b"},   {"/abs", "_abs"},  {".hidden", "_hidden"},
    };
    for (const auto& [name, file] : names)
    {
        current(name);
        const std::string path = save();
        EXPECT_EQ(boost::filesystem::path(path), tmp / file) << name;
        EXPECT_TRUE(boost::filesystem::is_regular_file(path)) << name;
        Quilvane::JuceQuilvaneLib::PresetData reread;
        EXPECT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(reread, path, 0)) << name;
    }
    // Nothing but files directly inside the folder.
    for (const auto& entry : boost::filesystem::recursive_directory_iterator(tmp))
        EXPECT_EQ(entry.path().parent_path(), tmp) << entry.path();

    // A write that cannot happen answers no path, and says why.
    testsupport::LogLinesCapture capture({"preset"});
    boost::filesystem::create_directories(tmp / "Taken" / "inside");
    current("Taken");
    EXPECT_EQ(save(), "");
    EXPECT_TRUE(boost::filesystem::is_directory(tmp / "Taken" / "inside"));
    boost::filesystem::remove_all(tmp);
    std::ofstream(tmp.string()) << "not a folder";
    current("Elsewhere");
    EXPECT_EQ(save(), "");
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith("Cannot create the temporary preset folder").size(), 1u);
        EXPECT_GE(capture.LinesWith((tmp / "Taken").string()).size(), 1u);
    }
    boost::filesystem::remove(tmp);
}

TEST_F(ControllerHostChanges, TheUndoAndRedoLightsFollowTheHistory)
{
    RoadPtr controller = Initialised();
    UndoSystem& undo = *controller->GetUndoSystem();
    const std::uint32_t undoLight = Id("HardwareUndoLEDControl");
    const std::uint32_t redoLight = Id("HardwareRedoLEDControl");
    const auto settled = [] { CallOnMessageThread([] {}); };
    EXPECT_EQ(Value(*controller, undoLight), 0.0f);
    EXPECT_EQ(Value(*controller, redoLight), 0.0f);

    // An undoable change: "On" of the undo light's three names.
    EXPECT_TRUE(Set(*controller, 3, Id("Gain"), ParamValue(0.7f)));
    EXPECT_TRUE(WaitFor([&] { return Value(*controller, undoLight) == 0.5f; }));
    // The same state again is not written.
    EXPECT_TRUE(Set(*controller, 1, undoLight, ParamValue(0.0f)));
    EXPECT_TRUE(Set(*controller, 3, Id("Gain"), ParamValue(0.8f)));
    settled();
    EXPECT_EQ(Value(*controller, undoLight), 0.0f);
    EXPECT_EQ(Value(*controller, redoLight), 0.0f);

    // Undo: redo lights; the undo light is written again only when nothing is left to undo
    // (repeated changes of one parameter may make one step).
    EXPECT_TRUE(Set(*controller, 1, undoLight, ParamValue(0.5f)));
    CallOnMessageThread([&] { EXPECT_TRUE(undo.Undo()); });
    EXPECT_TRUE(WaitFor([&] { return Value(*controller, redoLight) == 1.0f; }));
    settled();
    EXPECT_EQ(Value(*controller, undoLight), undo.CanUndo() ? 0.5f : 0.0f);
}

TEST_F(ControllerHostChanges, ScreenButtonLightsNeedTheirFourNames)
{
    RoadPtr controller = Initialised();
    OutputHWManager& hardware = *controller->GetOutputHWManager();
    testsupport::LogLinesCapture capture({"midi"});
    CallOnMessageThread([&] {
        hardware.Lights().SetHardwareScreenButtonLEDState(0, 3);
        hardware.Lights().SetHardwareScreenButtonLEDState(1, 1);
        hardware.Lights().SetHardwareScreenButtonLEDState(4, 1); // no such button
        hardware.Lights().SetSplitPointMode(true);
    });
    EXPECT_EQ(Value(*controller, Id("HardwareDisplayLEDControl1")), 0.75f);
    EXPECT_EQ(Value(*controller, Id("HardwareDisplayLEDControl2")), 0.0f);
    EXPECT_EQ(Value(*controller, Id("SplitPointMode")), 1.0f);
    if (capture.Active())
    {
        EXPECT_EQ(capture
                      .LinesWith("OutputHWManager hardware screen button LED States don't match with parameter values "
                                 "items nb for HardwareDisplayLEDControl2")
                      .size(),
                  1u);
    }
}

TEST_F(ControllerHostChanges, EditorNotificationsTrackTheViewAndWriteGuiVisible)
{
    RoadPtr controller = Initialised();
    testsupport::LogLinesCapture capture({"gui"});
    std::uint32_t visible = 0;
    ASSERT_TRUE(controller->GetReservedInternalParamId(IControllerFace::kTableCGuiVisible, 0, visible));
    EXPECT_EQ(Value(*controller, visible), 0.0f);

    auto* view = new Vst::EditorView(&controller->ViewsController());
    controller->AdoptPlugView(view);
    // Off the message thread the write travels through the message queue.
    controller->editorAttached(view);
    EXPECT_TRUE(controller->IsGUIVisible());
    EXPECT_TRUE(WaitFor([&] { return Value(*controller, visible) == 1.0f; }));
    controller->editorRemoved(view);
    EXPECT_FALSE(controller->IsGUIVisible());
    EXPECT_TRUE(WaitFor([&] { return Value(*controller, visible) == 0.0f; }));
    // The view tells the controller when it goes: the controller forgets it.
    view->release();
    EXPECT_EQ(controller->GetPlugView(), nullptr);

    // A view without a current one, and a null view in both states.
    auto* second = new Vst::EditorView(&controller->ViewsController());
    controller->AdoptPlugView(second);
    controller->editorDestroyed(nullptr); // forgotten anyway
    EXPECT_EQ(controller->GetPlugView(), nullptr);
    controller->editorDestroyed(nullptr);
    second->release(); // already forgotten
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith("inView is null").size(), 2u);
        EXPECT_EQ(capture.LinesWith("mPlugView != null but inView == null -> we delete mPlugView anyway").size(), 1u);
        EXPECT_EQ(capture.LinesWith("mPlugView already destroyed and null").size(), 2u);
        EXPECT_FALSE(capture.LinesWith("mPlugView already destroyed and nullBaseController:").empty());
    }
}

// A validator's thread-safety check sets every parameter from several threads
// at once. The values wait in their parameters' places: while the message
// thread is busy, four threads setting every parameter fifty times post one
// message in all, the host reads each value back at once, and the message
// thread's pass leaves every parameter at the value set last, heard once. The
// threads' program changes reach the preset browser one at a time, and the
// last one is the browser's last selection.
TEST_F(ControllerHostChanges, ABurstOfHostChangesFromOtherThreadsCostsOnePassOfTheMessageThread)
{
    RoadPtr controller = Initialised();
    std::vector<Vst::ParamID> ids;
    std::vector<Vst::ParamID> programs;
    for (int32 index = 0; index < controller->getParameterCount(); ++index)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(index, info), kResultOk);
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
            programs.push_back(info.id);
        else if (!controller->MidiControl().IsMidiHelperId(info.id))
            ids.push_back(info.id);
    }
    ASSERT_GE(ids.size(), 7u);
    ASSERT_FALSE(programs.empty());
    std::vector<HostChangesRecorder> heard(ids.size());
    Attached attached(*controller);
    for (std::size_t index = 0; index < ids.size(); ++index)
        attached.Listen(ids[index], heard[index]);
    BaseControllerMessageListener* listener = controller->GetMessageListener();
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(WaitFor([] { return true; })); // whatever initialisation posted is handled

    // The message thread is held until every change has been made.
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    juce::MessageManager::callAsync([&] {
        held = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::int64_t requests = listener->GetDrainRequestCount();

    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back([&, thread] {
            for (int round = 0; round < kRounds; ++round)
            {
                const double value = (thread * kRounds + round + 1) / 512.0;
                for (const Vst::ParamID id : ids)
                    if (controller->setParamNormalized(id, value) != kResultOk)
                        ++refused;
                for (const Vst::ParamID id : programs)
                    controller->setParamNormalized(id, value);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    const auto last = [](std::size_t index) { return 0.875 - static_cast<double>(index) / 1024.0; };
    for (std::size_t index = 0; index < ids.size(); ++index)
        EXPECT_EQ(controller->setParamNormalized(ids[index], last(index)), kResultOk);
    EXPECT_EQ(controller->setParamNormalized(programs.front(), 42.0 / 127.0), kResultOk);
    EXPECT_EQ(refused.load(), 0);
    // The host reads its values back before the message thread has run.
    for (std::size_t index = 0; index < ids.size(); ++index)
        EXPECT_EQ(controller->getParamNormalized(ids[index]), static_cast<float>(last(index))) << ids[index];
    EXPECT_EQ(listener->GetDrainRequestCount() - requests, 1);
    const auto& selected = controller->GetPresetManager()->RequireBrowserController().MidiRequests().GetSelections();
    EXPECT_EQ(selected.size(), programs.size() * kThreads * kRounds + 1);
    EXPECT_EQ(selected.back(), (std::pair<std::string, std::int32_t>{"preset", 42}));
    released = true;

    // Some parameters follow others: the cutoff its mapping base, the save light the
    // preset-modified mark; the timed preset selection and the browse encoders return to their
    // centre once they acted, and the multi-filter selection, never accepted, to 0.
    const auto independent =
        [&, driven = std::vector<std::uint32_t>{Id("Cutoff"), Id("HardwareSaveLEDControl"), Id("Select Preset Timeout"),
                                                Id("Browse Preset"), Id("Browse Filter"), Id("Select Multi Filter")}](
            std::size_t index) { return std::find(driven.begin(), driven.end(), ids[index]) == driven.end(); };
    ASSERT_TRUE(WaitFor([&] {
        for (std::size_t index = 0; index < ids.size(); ++index)
            if (independent(index) && Value(*controller, ids[index]) != static_cast<float>(last(index)))
                return false;
        return true;
    }));
    CallOnMessageThread([&] {
        for (std::size_t index = 0; index < ids.size(); ++index)
            if (independent(index))
            {
                EXPECT_EQ(heard[index].mHeard,
                          (std::vector<std::pair<std::int32_t, float>>{{0, static_cast<float>(last(index))}}))
                    << ids[index];
            }
    });
    EXPECT_EQ(listener->GetDrainRequestCount() - requests, 1);
}
