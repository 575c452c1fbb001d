// The MIDI mapping tests' set-up: a controller with the calls the tests make through
// its faces and MIDI control, the installed description with its mapped parameters,
// the fixture, and the listeners and handlers that record on which thread the learns
// and the host's restarts arrive.
#pragma once

#include "../../basictools/tests/AllocationCounting.h"
#include "SlotRecordsTestAccess.h"
#include "../../basictools/tests/ResidentPages.h"
#include "ControllerModelSupport.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "Midi/MidiRPN.h"
#include "Midi/MidiTakeover.h"
#include "Params/ParamIds.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/BaseController.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerLifetime.h"
#include "VST3/HardwareServices.h"
#include "VST3/SlotData.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "Midi/OutputMidiManager.h"
#include "VST3/ControllerMidiState.h"
#include "Params/HostDetection.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/ResourceFiles.h"

#include "Resources.h"
#include "stlutils.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerHardwareOutputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;

namespace midimappingtest
{
constexpr Vst::ParamID kCutoff = 2;
constexpr Vst::ParamID kLevel = 3;
// Parameters that RPN values in the signed format reach through their mappings.
constexpr Vst::ParamID kBend = 4;      // linear over -1 to 1
constexpr Vst::ParamID kDetune = 5;    // linear over -12 to 12, RPN scale 1/8
constexpr Vst::ParamID kWave = 6;      // four named steps over 0 to 3, RPN scale 1/4
constexpr Vst::ParamID kFrequency = 7; // Exp(6) over 20 to 20000, RPN scale 1/20000
constexpr Vst::ParamID kPan = 8;       // linear over -1 to 1, flipped

/** The controller with the calls these tests make through its faces, its MIDI control and
    its MIDI configurations; its host a test chooses. */
class MidiController
{
public:
    tresult initialize(FUnknown* context) const { return mModel.Edit().initialize(context); }
    tresult terminate() const { return mModel.Edit().terminate(); }
    void SetHost(const std::string& name, std::int32_t kind) const
    {
        mModel.Lifecycle().Facts().mHostName = name;
        mModel.Lifecycle().Facts().mHostKind = kind;
    }
    tresult setComponentHandler(Vst::IComponentHandler* handler) const
    {
        return mModel.Edit().setComponentHandler(handler);
    }
    tresult setParamNormalized(Vst::ParamID id, Vst::ParamValue value) const
    {
        return mModel.Edit().setParamNormalized(id, value);
    }
    tresult getMidiControllerAssignment(int32 busIndex, int16 channel, Vst::CtrlNumber number, Vst::ParamID& id) const
    {
        return mModel.MidiMapping().getMidiControllerAssignment(busIndex, channel, number, id);
    }
    ControllerMidiControl& MidiControl() const { return mModel.MidiControl(); }
    ControllerHostParams& HostParams() const { return mModel.Face().HostParams(); }
    PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    ParameterDescriptors& GetProductParamDescriptors() const { return mModel.ProductParamDescriptors(); }
    OutputHWManager* GetOutputHWManager() const
    {
        return mModel.HostParamsHost().HardwareOutputs().GetOutputHWManager();
    }
    OutputMidiManager* GetOutputMidiManager() const
    {
        return mModel.HostParamsHost().HardwareOutputs().GetOutputMidiManager();
    }
    BaseParameter& GetParamInterface(std::uint32_t id) const
    {
        return mModel.Face().HostParams().LookupParamInterface(id);
    }
    std::string GetParamName(std::int32_t paramId) const { return mModel.ParamName(paramId); }
    SlotData GetSlotContext(std::int32_t slot) const { return mModel.SlotEngines().Context(slot); }
    SlotRecord& GetSlotRecord(std::int32_t slot) const
    {
        return Quilvane::WrapperLib::SlotRecordsTestAccess::Record(mModel.HostParamsHost().SlotEngines(), slot);
    }
    bool GetReservedInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
    {
        return mModel.Face().ReservedIds().GetReservedInternalParamId(kind, slot, id);
    }
    bool GetReservedVstParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
    {
        return mModel.SlotEngines().GetReservedVstParamId(kind, slot, id);
    }
    bool GetInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
    {
        return mModel.SlotEngines().GetInternalParamId(kind, slot, id);
    }
    bool IsMidiLearnOn() const { return mModel.Face().MidiControl().IsMidiLearnOn(); }
    void SetLastSelectedParameterId(std::int32_t paramId, bool remove, bool toggleLearn) const
    {
        mModel.Face().MidiControl().SetLastSelectedParameterId(paramId, remove, toggleLearn);
    }
    void SetMidiLearn(bool on) const { MidiControl().SetMidiLearn(on); }
    std::int32_t MIDICCAssignmentParamChanged() const { return MidiControl().MIDICCAssignmentParamChanged(); }
    void SelectParamForLearn(std::int32_t paramId, bool flag) const
    {
        MidiControl().SelectParamForLearn(paramId, flag);
    }
    std::int32_t GetAssignedParam(std::int32_t controller, std::int32_t channel, std::int32_t configuration) const
    {
        return MidiControl().GetAssignedParam(controller, channel, configuration);
    }
    bool SetMidiAssignment(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                           std::int32_t configuration, bool notifyHost) const
    {
        return MidiControl().SetMidiAssignment(paramId, controller, channel, configuration, notifyHost);
    }
    void RemoveConfigEntry(std::int32_t controller, std::int32_t channel, std::int32_t configuration) const
    {
        MidiControl().RemoveConfigEntry(controller, channel, configuration);
    }
    void SetAssignmentMode(std::int32_t mode, std::int32_t controller, std::int32_t channel,
                           std::int32_t configuration) const
    {
        MidiControl().SetAssignmentMode(mode, controller, channel, configuration);
    }
    void SetAssignmentRange(std::int32_t controller, std::int32_t channel, std::int32_t configuration, float minimum,
                            float maximum) const
    {
        MidiControl().SetAssignmentRange(controller, channel, configuration, minimum, maximum);
    }
    bool SetAssignmentFlag(std::uint8_t flag, std::int32_t controller, std::int32_t channel,
                           std::int32_t configuration) const
    {
        return MidiControl().SetAssignmentFlag(flag, controller, channel, configuration);
    }
    void NotifyAssignmentsReset() const { MidiControl().NotifyAssignmentsReset(); }
    void NotifyAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                 std::int32_t configuration, float minimum, float maximum) const
    {
        MidiControl().NotifyAssignmentChanged(paramId, controller, channel, configuration, minimum, maximum);
    }
    bool HandleRpnNrpn(std::uint32_t& id, float& value, const MidiRPN::Message& message) const
    {
        return MidiControl().HandleRpnNrpn(id, value, message);
    }
    std::int32_t GetMidiLearnParamId() const { return MidiControl().GetMidiLearnParamId(); }
    std::int32_t GetAssignmentRecordParamId() const { return MidiControl().GetAssignmentRecordParamId(); }
    MidiAssignments& GetConfig(std::int32_t index) const { return Configs().GetConfig(index); }
    std::string GetCurrentConfigAsXml() const { return Configs().GetCurrentConfigAsXml(); }
    bool SetCurrentConfigFromXml(const std::string& text) const { return Configs().SetCurrentConfigFromXml(text); }
    void SetCurrentMidiConfigName(const Quilvane::JuceQuilvaneLib::MidiConfigId& id) const
    {
        Configs().SetCurrentMidiConfigName(id);
    }

private:
    /** The MIDI configurations the controller keeps. */
    Quilvane::JuceQuilvaneLib::MidiConfigManager& Configs() const { return mModel.MidiAssignments(); }

    controllertest::ModelController mModel;
};
using ControllerPtr = std::unique_ptr<MidiController>;
using controllertest::WaitFor;

/** Waits (bounded) until the message thread has run what was posted to it before, the learns
    a host thread queued among them. It waits on a posted job of its own, not as
    CallOnMessageThread does: the message thread sees no thread of ours waiting for it. */
inline bool LearnsRun()
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    if (!juce::MessageManager::callAsync([done] { done->set_value(); }))
        return false;
    return ran.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

/** On the message thread: learn on, the cutoff selected for it (and `listener`, when given,
    told of what is learned). */
inline void LearnCutoff(MidiController& controller, IMidiLearnListener* listener = nullptr)
{
    CallOnMessageThread([&] {
        if (listener != nullptr)
            controller.MidiControl().AddMidiLearnListener(listener);
        controller.SetMidiLearn(true);
        controller.SelectParamForLearn(static_cast<std::int32_t>(kCutoff), false);
    });
}

class MidiMapping : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "midi-mapping",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n"
            "<param name=\"Bend\" mapping-min=\"-1\" mapping-max=\"1\"/>\n"
            "<param name=\"Detune\" mapping-min=\"-12\" mapping-max=\"12\" rpnscalefactor=\"0.125\"/>\n"
            "<param name=\"Wave\" mapping-min=\"0\" mapping-max=\"3\" rpnscalefactor=\"0.25\"><item text=\"Sine\"/>"
            "<item text=\"Triangle\"/><item text=\"Saw\"/><item text=\"Square\"/></param>\n"
            "<param name=\"Frequency\" mapping=\"Exp(6)\" mapping-min=\"20\" mapping-max=\"20000\" "
            "rpnscalefactor=\"0.00005\"/>\n"
            "<param name=\"Pan\" mapping-min=\"-1\" mapping-max=\"1\" mapping-flipped=\"true\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
    }

    void SetUp() override
    {
        mController.reset(new MidiController());
        ASSERT_EQ(mController->initialize(nullptr), kResultOk);
        mBase = mController->MidiControl().GetFirstMidiHelperId();
    }

    Vst::ParamID Helper(std::int32_t channel, std::int32_t controller) const
    {
        return mBase + static_cast<Vst::ParamID>(channel * 130 + controller);
    }

    /** A parameter's value, read on the message thread that writes it. */
    float Value(Vst::ParamID id)
    {
        float value = 0.0f;
        CallOnMessageThread(
            [&] { value = mController->HostParams().GetHostParameters().getParameter(id)->GetValue().GetFloat(); });
        return value;
    }

    /** A controller message as the host delivers it: the helper parameter's new value. */
    tresult Send(std::int32_t channel, std::int32_t controller, std::int32_t value7)
    {
        return mController->setParamNormalized(Helper(channel, controller), value7 / 127.0);
    }

    const std::vector<std::pair<std::string, std::int32_t>>& Selections() const
    {
        return mController->GetPresetManager()->RequireBrowserController().MidiRequests().GetSelections();
    }

    ControllerPtr mController;
    std::uint32_t mBase = 0;
};

/** Records the assignments the MIDI-learn widgets hear and whether each came on the
    message thread (where the learn moves the cells and writes the editor's record). */
struct ThreadProbeListener : IMidiLearnListener
{
    void OnAssignmentsReset() override {}
    void OnSelectionChanged(std::int32_t, bool) override {}
    void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel, std::int32_t, float,
                             float) override
    {
        const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
        const bool onMessageThread = manager != nullptr && manager->isThisTheMessageThread();
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back((onMessageThread ? "" : "off the message thread: ") + std::to_string(paramId) + " " +
                          std::to_string(controller) + " " + std::to_string(channel));
    }
    void OnRangeChanged(std::int32_t, std::int32_t, std::int32_t, float, float) override {}
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEvents;
    }
    std::mutex mMutex;
    std::vector<std::string> mEvents;
};

/** Records the thread of each request to read the MIDI assignments again. */
struct RestartThreadHandler : controllertest::RecordingHandler
{
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (flags == Vst::kMidiCCAssignmentChanged)
            mThreads.push_back(std::this_thread::get_id());
        return kResultOk;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mThreads;
    }
    std::mutex mMutex;
    std::vector<std::thread::id> mThreads;
};

/** Whether the host has heard `count` requests to read the assignments within 10 s (a
    put-off one comes from a timer). */
inline bool RestartsArrive(RestartThreadHandler& handler, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (handler.Threads().size() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return handler.Threads().size() == count;
}

/** The message thread's id. */
inline std::thread::id MessageThreadId()
{
    std::thread::id id;
    CallOnMessageThread([&] { id = std::this_thread::get_id(); });
    return id;
}
} // namespace midimappingtest
