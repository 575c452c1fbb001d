// The product's controller with its own contents and controller descriptions,
// its MIDI outputs replaced by a loopback factory that reports scripted device
// names: choosing a controller opens its port and sends its init and close
// messages, a port that fails waits for the editor with its notice, the lock
// follows the port, the standalone host hears the ports in order and
// chooses a controller by its input port, and the chosen model's knobs drive
// the destinations the mapping description lays out for it, on the main part
// and on a multi preset's parts; the product's default macro rows share no
// destination, also through a reload of them.

#include "../../basictools/tests/AllocationCounting.h"
#include "SlotRecordsTestAccess.h"
#include "ControllerModelSupport.h"
#include "GUI/DadarBaseView.h"
#include "Midi/RecordingPort.h"

#include "Macros/ParamMappingMgr.h"
#include "Midi/Controllers/MidiControllerBrowser.h"
#include "Midi/OutputMidiManager.h"
#include "Params/BaseParameter.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParameterDescriptors.h"
#include "Params/ParamIds.h"
#include "Params/ParamValue.h"
#include "Params/Preferences.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/PresetData.h"
#include "Preset/PresetManager.h"
#include "VST3/ControllerStateStore.h"
#include "Processing/MessageThreadCall.h"
#include "Processing/ProcessDataManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/HardwareServices.h"
#include "VST3/IHostParamsHost.h"
#include "VST3/SlotData.h"
#include "VST3/ILifecycleHost.h"
#include "Processing/IProcessDataController.h"
#include "Preset/PresetManagerHost.h"
#include "VST3/StandaloneHostNotifier.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "Midi/IMidiConfigAccess.h"
#include "Midi/MidiAssignments.h"
#include "Midi/MidiConfigManager.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Resources.h"

#include "NKS/NKSMetadata.h"
#include "public.sdk/source/common/memorystream.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerProcessorHosting.h"
#include "VST3/ControllerHardwareOutputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace hardwareporttest
{
using namespace Quilvane::WrapperLib;
using controllertest::WaitFor;
using Quilvane::JuceQuilvaneLib::IStandaloneHostReceiver;

/** The product's controller on the loopback factory the test scripts, with the calls these
    tests make through its faces and the tests' model controller. */
class PortController
{
public:
    explicit PortController(const char* host) : mModel(host, Hooks(*this)) {}

    static std::vector<std::string>& Devices()
    {
        static std::vector<std::string> devices;
        return devices;
    }
    static bool& Failing()
    {
        static bool failing = false;
        return failing;
    }
    LoopbackPortFactory* mFactory = nullptr;

    const controllertest::ModelController& Model() const { return mModel; }
    OutputMidiManager* GetOutputMidiManager() const
    {
        return mModel.HostParamsHost().HardwareOutputs().GetOutputMidiManager();
    }
    ProcessDataManager* GetProcessDataManager() const
    {
        return mModel.HostParamsHost().ProcessorHosting().GetProcessDataManager();
    }
    ParamMappingMgr* FindParamMappingMgr() const { return mModel.HostParamsHost().FindParamMappingMgr(); }
    ControllerHostParams& HostParams() const { return mModel.Face().HostParams(); }
    ControllerMidiControl& MidiControl() const { return mModel.MidiControl(); }
    PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    float GetParamFloat(std::uint32_t id) const { return mModel.Face().GetParamFloat(id); }
    BaseParameter* FindParameter(std::uint32_t id) const { return mModel.Face().FindParameter(id); }
    controllertest::ParamBytes GetParamData(std::uint32_t id) const { return mModel.ParamData(id); }
    bool GetSlotPreferenceValue(std::int32_t slot, const std::string& key, std::string& value) const
    {
        return mModel.SlotEngines().GetSlotPreferenceValue(slot, key, value);
    }
    SlotRecord& GetSlotRecord(std::int32_t slot) const
    {
        return Quilvane::WrapperLib::SlotRecordsTestAccess::Record(mModel.HostParamsHost().SlotEngines(), slot);
    }
    const std::string& GetControllersXML() const { return mModel.LifecycleHost().GetControllersXML(); }
    const std::string& GetChosenControllerName() const { return mModel.Lifecycle().Facts().mChosenControllerName; }
    std::string GetCurrentFallbackMidiConfigName() const
    {
        return mModel.MidiAssignments().GetCurrentFallbackMidiConfigName();
    }
    bool HasFallbackConfig(const std::string& model) const { return mModel.MidiAssignments().HasFallbackConfig(model); }
    bool HasConfig(const Quilvane::JuceQuilvaneLib::MidiConfigId& id) const
    {
        return mModel.MidiAssignments().HasConfig(id);
    }
    bool SaveCurrentConfigAs(const std::string& name) const
    {
        return mModel.MidiAssignments().SaveCurrentConfigAs(name);
    }
    Quilvane::JuceQuilvaneLib::IMidiConfigAccess* GetMidiConfigAccess() const { return mModel.MidiConfigAccess(); }
    bool GetMappingDestination(std::uint32_t paramId, float value, std::uint32_t& destination,
                               float& contributions) const
    {
        return mModel.ProcessData().MappingQueries().GetMappingDestination(paramId, value, destination, contributions);
    }
    void CollectMappedValues(std::uint32_t slot, std::uint32_t paramId, float value,
                             std::vector<std::pair<std::uint32_t, float>>& pairs) const
    {
        mModel.ProcessData().MappingQueries().CollectMappedValues(slot, paramId, value, pairs);
    }
    void SetDelayedCall(std::function<void(int, std::function<void()>)> call) const
    {
        mModel.SetDelayedCall(std::move(call));
    }
    void SetControllerLockState(std::int32_t state) const { mModel.SetControllerLockState(state); }
    void ShowPortNotice(const std::string& name) const { mModel.ShowPortNotice(name); }
    std::size_t GetPendingEditorOperationCount() const { return mModel.PendingEditorOperationCount(); }
    void ConnectStandaloneHost(IStandaloneHostReceiver* receiver) const
    {
        mModel.StandaloneNotifier().Attach(receiver);
    }
    void Attach(IStandaloneHostReceiver* receiver) const { mModel.StandaloneNotifier().Attach(receiver); }
    void OnStandaloneHostMessage(std::int32_t type, const void* data) const
    {
        mModel.StandaloneListener().OnStandaloneHostMessage(type, data);
    }
    float GetMinSampleRate() const { return mModel.MinSampleRate(); }
    float GetMaxSampleRate() const { return mModel.MaxSampleRate(); }
    std::vector<nks::metadata::Parameter> GetNKSPerformanceParameters() const
    {
        return mModel.NKSPerformanceParameters();
    }
    Steinberg::tresult getNKSMetadata(Steinberg::IBStream* stream) const
    {
        return mModel.NKSMetadata().getNKSMetadata(stream);
    }
    Steinberg::IPlugView* createView(Steinberg::FIDString name) const { return mModel.Edit().createView(name); }
    Steinberg::tresult setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) const
    {
        return mModel.Edit().setParamNormalized(id, value);
    }
    Steinberg::Vst::EditorView* GetPlugView() const { return mModel.Face().GetPlugView(); }

private:
    static controllertest::ControllerHooks Hooks(PortController& port)
    {
        controllertest::ControllerHooks hooks;
        hooks.mMidiOutputPortFactory = [&port]() -> std::unique_ptr<IMidiOutputPortFactory> {
            auto factory = std::make_unique<LoopbackPortFactory>(Devices());
            factory->mFailing = Failing();
            port.mFactory = factory.get();
            return factory;
        };
        return hooks;
    }

    // Made after the factory's pointer, which its start-up sets.
    controllertest::ModelController mModel;

public:
    /** The default configuration the musician chose for each controller model. */
    std::array<std::string, Quilvane::JuceQuilvaneLib::MidiConfigManager::kControllerModelCount>&
        mDefaultConfigPerController = mModel.MidiAssignments().mDefaultConfigPerController;
};
using PortPtr = std::unique_ptr<PortController>;

/** What the standalone host hears: each message's kind and bytes. */
class HostRecorder : public IStandaloneHostReceiver
{
public:
    void Receive(std::int32_t type, const void* data, std::size_t size) override
    {
        // What was held before the host came is delivered first, without a count.
        if (size == kNoSize)
            return;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        mHeard.emplace_back(type, data != nullptr ? std::vector<std::uint8_t>(bytes, bytes + size)
                                                  : std::vector<std::uint8_t>{});
    }
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> mHeard;
};

std::vector<std::uint8_t> Text(const std::string& text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

std::vector<std::uint8_t> Int32(std::int32_t value)
{
    std::vector<std::uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

const MidiBytes kConnect{0xF0, 0x00, 0x7D, 0x2A, 0x7F, 0x42, 0x00, 0x02, 0x40, 0x01, 0xF7};
const MidiBytes kDisconnect{0xF0, 0x00, 0x7D, 0x2A, 0x7F, 0x42, 0x00, 0x02, 0x40, 0x00, 0xF7};

class ControllerHardwarePort : public ::testing::Test
{
protected:
    /** The product installed with its own contents and controller descriptions, the standalone
        node replaced when given. */
    static void Install(const std::string& standalone = "")
    {
        controllertest::InstallProductContents("controller-hardware-port", "");
        std::string descriptions = testsupport::ReadFileBytes(
            std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/controllers/controllers.prefmidi.xml");
        if (!standalone.empty())
            descriptions = std::regex_replace(descriptions, std::regex("<standalone [^>]*/>"), standalone);
        const std::string folder = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/controllers";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/controllers.prefmidi.xml") << descriptions;
    }

    PortPtr Initialised(std::vector<std::string> devices, bool failing = false, const char* host = "Port Host")
    {
        PortController::Devices() = std::move(devices);
        PortController::Failing() = failing;
        auto controller = std::make_unique<PortController>(host);
        controller->SetDelayedCall([this](int milliseconds, std::function<void()> call) {
            mDelayed.emplace_back(milliseconds, std::move(call));
        });
        return controller;
    }

    /** The product with its installed mapping description, a Talvex mk3 connected. */
    PortPtr InitialisedWithTheMappingDescription()
    {
        Install();
        std::filesystem::copy_file(std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/mapping.pref.xml",
                                   Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/mapping.pref.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        return Initialised({"Talvex mk3 MIDI"});
    }

    static std::uint32_t Id(const char* name, PortController& controller)
    {
        return controllertest::ReservedId(controller.Model(), name);
    }

    /** The "MIDI Controller" value of a controller's name. */
    static float ChoiceOf(PortController& controller, const std::string& name)
    {
        return controllertest::MidiControllerChoice(controller.Model(), name);
    }

    static void Set(PortController& controller, std::int32_t source, const char* name, float value)
    {
        const std::uint32_t id = Id(name, controller);
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { controller.HostParams().SetParamDataNow(source, id, ParamValue(value)); });
    }

    static float Value(PortController& controller, const char* name)
    {
        return controller.GetParamFloat(Id(name, controller));
    }

    static Quilvane::JuceQuilvaneLib::PresetBrowserController& Browser(PortController& controller)
    {
        return controller.GetPresetManager()->RequireBrowserController();
    }

    /** Whether the device heard `message` from its `from`-th message on; read on the message
        thread, where the port sends. */
    static bool Heard(PortController& controller, const MidiBytes& message, std::size_t from)
    {
        bool heard = false;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            const std::vector<MidiBytes>& sent = controller.mFactory->mSent;
            heard = from <= sent.size() &&
                    std::find(sent.begin() + static_cast<std::ptrdiff_t>(from), sent.end(), message) != sent.end();
        });
        return heard;
    }

    /** The product with its mapping description, a Talvex mk3 chosen, and both parts of a multi
        holding the instrument. */
    PortPtr InitialisedWithTwoParts()
    {
        PortPtr controller = InitialisedWithTheMappingDescription();
        EXPECT_TRUE(
            WaitFor([&] { return controller->GetOutputMidiManager()->GetCurrentController() == "Talvex mk3"; }));
        // A part reads the instrument's file by its name; its descriptors are those read at start-up.
        const std::string parameterFile = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/Orvella.xml";
        if (!std::filesystem::exists(parameterFile))
        {
            mWrittenFile = parameterFile;
            std::ofstream(parameterFile) << "<rootnode/>\n";
        }
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            controller->Model().ReloadSlotParameters(1, static_cast<std::int32_t>(controllertest::kProduct));
            controller->Model().ReloadSlotParameters(2, static_cast<std::int32_t>(controllertest::kProduct));
        });
        return controller;
    }

    void TearDown() override
    {
        if (!mWrittenFile.empty())
            std::filesystem::remove(mWrittenFile);
    }

    std::vector<std::pair<int, std::function<void()>>> mDelayed;
    std::string mWrittenFile;
};

TEST_F(ControllerHardwarePort, AFoundControllerIsChosenAndLeavingItSendsItsCloseMessage)
{
    Install();
    PortPtr controller = Initialised({"Talvex mk3 MIDI"});
    OutputMidiManager& output = *controller->GetOutputMidiManager();
    ASSERT_TRUE(WaitFor([&] { return output.GetCurrentController() == "Talvex mk3" && output.HasPort(); }));
    std::vector<std::string> connected;
    output.GetConnectedControllers(connected);
    EXPECT_EQ(connected, std::vector<std::string>{"Talvex mk3"});
    EXPECT_TRUE(Heard(*controller, kConnect, 0));
    std::string preference;
    controller->GetSlotPreferenceValue(0, "MidiController", preference);
    EXPECT_EQ(preference, "Talvex mk3");
    EXPECT_EQ(Browser(*controller).View().GetControllerName(), "Talvex mk3");
    const controllertest::ParamBytes name = controller->GetParamData(Id("MidiControllerName", *controller));
    ASSERT_TRUE(name.mIsData);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.mBytes)), "Talvex mk3");

    // The musician picks the generic controller: the device hears goodbye and its port closes.
    std::size_t before = 0;
    Quilvane::WrapperLib::CallOnMessageThread([&] { before = controller->mFactory->mSent.size(); });
    Set(*controller, 0, "MIDI Controller", ChoiceOf(*controller, "Generic MIDI Controller"));
    ASSERT_TRUE(WaitFor([&] { return output.GetCurrentController() == "Generic MIDI Controller"; }));
    EXPECT_TRUE(Heard(*controller, kDisconnect, before));
    EXPECT_FALSE(output.HasPort());
    controller->GetSlotPreferenceValue(0, "MidiController", preference);
    EXPECT_EQ(preference, "Generic MIDI Controller");
    EXPECT_EQ(Browser(*controller).View().GetControllerName(), "Generic MIDI Controller");
    EXPECT_EQ(controller->GetChosenControllerName(), "Generic MIDI Controller");
}

TEST_F(ControllerHardwarePort, ResettingTheControllerChoiceSetsItToTheFirstEntry)
{
    Install();
    PortPtr controller = Initialised({"Talvex mk3 MIDI"});
    const float mk3 = ChoiceOf(*controller, "Talvex mk3");
    ASSERT_GT(mk3, 0.0f);
    Set(*controller, 0, "MIDI Controller", mk3);
    ASSERT_EQ(Value(*controller, "MIDI Controller"), mk3);
    Quilvane::WrapperLib::CallOnMessageThread([&] { controller->MidiControl().ResetMidiControllerParam(); });
    EXPECT_TRUE(WaitFor([&] { return Value(*controller, "MIDI Controller") == 0.0f; }));
}

TEST_F(ControllerHardwarePort, AStoredPreferenceOfTheFormerNameOfAModelChoosesTheModel)
{
    Install();
    PortPtr controller = Initialised({"Talvex mk3 MIDI", "Talvex mkII"});
    OutputMidiManager& output = *controller->GetOutputMidiManager();
    // The first choice, made while the ports open, is over before the preference changes: a
    // choice still on its way would land after the reading below.
    ASSERT_TRUE(WaitFor([&] { return !controller->mFactory->mOpened.empty() && output.HasPort(); }));
    // The preference the plug-in wrote when it described the second generation as "Talvex mk2".
    std::string preferred;
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        controller->GetSlotRecord(0).mPreferences.SetValue("MidiController", "Talvex mk2");
        preferred = output.Services().preferredController();
    });
    EXPECT_EQ(preferred, "Talvex mkII");
    // Reading the descriptions again starts with the preferred controller.
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { EXPECT_TRUE(output.LoadMIDIControllersFile(controller->GetControllersXML())); });
    EXPECT_TRUE(WaitFor([&] { return output.GetCurrentController() == "Talvex mkII" && output.HasPort(); }))
        << output.GetCurrentController();
}

TEST_F(ControllerHardwarePort, AmongSeveralConnectedControllersTheStoredChoiceIsTaken)
{
    struct Case
    {
        const char* mStored;
        std::vector<std::string> mDevices;
        const char* mChosen;
        std::int32_t mPort; // the device opened, by its place in the list
    };
    for (const Case& test : {Case{"Talvex mkII", {"Talvex mk3 MIDI", "Talvex mkII"}, "Talvex mkII", 1},
                             Case{"Talvex mk3", {"Talvex mkII", "Talvex mk3 MIDI"}, "Talvex mk3", 1},
                             Case{"Talvex mk2", {"Talvex mk3 MIDI", "Talvex mkII"}, "Talvex mkII", 1},
                             // Without a choice, the first of the connected models, in the descriptions' order.
                             Case{"", {"Talvex mkII", "Talvex mk3 MIDI"}, "Talvex mk3", 1}})
    {
        SCOPED_TRACE(std::string("stored: ") + test.mStored);
        Install();
        if (*test.mStored != '\0')
        {
            // The choice a former session stored in the preferences.
            Preferences stored;
            stored.SetFolder(Quilvane::Resources::GetInstance()->GetResourcesFolder());
            stored.SetValue("MidiController", test.mStored);
            ASSERT_TRUE(stored.Save());
        }
        PortPtr controller = Initialised(test.mDevices);
        OutputMidiManager& output = *controller->GetOutputMidiManager();
        EXPECT_TRUE(WaitFor([&] { return output.GetCurrentController() == test.mChosen && output.HasPort(); }))
            << output.GetCurrentController();
        std::vector<std::int32_t> opened;
        std::string fallback;
        std::string chosen;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            opened = controller->mFactory->mOpened;
            fallback = controller->GetCurrentFallbackMidiConfigName();
            chosen = controller->GetChosenControllerName();
        });
        EXPECT_EQ(opened, std::vector<std::int32_t>(opened.size(), test.mPort)) << "another device was opened";
        EXPECT_FALSE(opened.empty());
        EXPECT_EQ(chosen, test.mChosen);
        EXPECT_EQ(fallback, test.mChosen);
        EXPECT_EQ(Value(*controller, "MIDI Controller"), ChoiceOf(*controller, test.mChosen));
    }
}

/** The names of the controller models the configuration access announces. */
class FallbackNames : public Quilvane::JuceQuilvaneLib::IMidiConfigAccess::IListener
{
public:
    explicit FallbackNames(Quilvane::JuceQuilvaneLib::IMidiConfigAccess& access) : mAccess(access) {}
    void OnFallbackConfigChanged() override { mHeard.push_back(mAccess.GetControllerName()); }
    Quilvane::JuceQuilvaneLib::IMidiConfigAccess& mAccess;
    std::vector<std::string> mHeard;
};

TEST_F(ControllerHardwarePort, TheChosenModelsOwnConfigurationDrivesItsButtonsAndNamesTheModel)
{
    using Quilvane::JuceQuilvaneLib::MidiConfigManager;
    Install();
    testsupport::LogLinesCapture capture({"midi"});
    PortPtr controller = Initialised({"Talvex mk3 MIDI"});
    OutputMidiManager& output = *controller->GetOutputMidiManager();
    ASSERT_TRUE(WaitFor([&] { return output.GetCurrentController() == "Talvex mk3" && output.HasPort(); }));
    std::string fallback;
    Quilvane::WrapperLib::CallOnMessageThread([&] { fallback = controller->GetCurrentFallbackMidiConfigName(); });
    EXPECT_EQ(fallback, "Talvex mk3");
    // Every model the configurations know has its configuration, all names resolved.
    for (const std::string& model : MidiConfigManager::KnownControllerNames())
        EXPECT_TRUE(controller->HasFallbackConfig(model)) << model;
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith("Can't load param name"), std::vector<std::string>{});
        EXPECT_EQ(capture.LinesWith(" Error : CC"), std::vector<std::string>{});
        EXPECT_EQ(capture.LinesWith("Failed to load controller MIDI Config"), std::vector<std::string>{});
    }

    // The device's SHIFT button, CC 107 on channel 16, which no configuration of the
    // musician assigns: held while pressed.
    const auto press = [&](std::int32_t value7) {
        const Steinberg::Vst::ParamID helper = controller->MidiControl().GetFirstMidiHelperId() + 15 * 130 + 107;
        EXPECT_EQ(controller->setParamNormalized(helper, value7 / 127.0), Steinberg::kResultOk);
    };
    press(127);
    EXPECT_TRUE(WaitFor([&] { return Browser(*controller).Browsing().IsHardwareShiftHeld(); }));
    press(0);
    EXPECT_TRUE(WaitFor([&] { return !Browser(*controller).Browsing().IsHardwareShiftHeld(); }));

    // Picking a model makes its configuration the fallback one: the MIDI page hears of it and
    // reads the model's name, its layout and its default configuration.
    Quilvane::JuceQuilvaneLib::IMidiConfigAccess& access = *controller->GetMidiConfigAccess();
    FallbackNames heard(access);
    Quilvane::WrapperLib::CallOnMessageThread([&] { access.AddConfigListener(&heard); });
    struct Pick
    {
        const char* mModel;
        const char* mLayout;
    };
    for (const Pick& pick : {Pick{"Pocora", "Generic"}, Pick{"Talvex mkII", "Talvex"}, Pick{"Pocora 3", "Pocora 3"}})
    {
        SCOPED_TRACE(pick.mModel);
        Set(*controller, 0, "MIDI Controller", ChoiceOf(*controller, pick.mModel));
        std::string name;
        std::string layout;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            name = access.GetControllerName();
            layout = access.GetControllerLayoutConfigName();
        });
        EXPECT_EQ(name, pick.mModel);
        EXPECT_EQ(layout, pick.mLayout);
    }
    std::string stage;
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        access.RemoveConfigListener(&heard);
        ASSERT_TRUE(controller->SaveCurrentConfigAs("Stage"));
        access.SetDefaultUserConfigName("Stage");
        stage = access.GetDefaultUserConfigName();
    });
    EXPECT_EQ(heard.mHeard, (std::vector<std::string>{"Pocora", "Talvex mkII", "Pocora 3"}));
    EXPECT_EQ(stage, "Stage");
    EXPECT_EQ(controller->mDefaultConfigPerController[MidiConfigManager::ControllerIndexOfName("Pocora 3")], "Stage");
    EXPECT_EQ(controller->mDefaultConfigPerController[0], "");
}

// The factory configurations installed with the product give a host that asks for NKS
// metadata the performance knobs of the "Pocora 3" layout.
TEST_F(ControllerHardwarePort, TheInstalledFactoryConfigurationsGiveTheHostItsPerformanceKnobs)
{
    Install();
    std::filesystem::copy_file(std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/plugin.prefmidi.xml",
                               Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/plugin.prefmidi.xml",
                               std::filesystem::copy_options::overwrite_existing);
    PortPtr controller = Initialised({}, false, "NKS Host");
    ASSERT_TRUE(controller->HasConfig({"Pocora 3", true}));
    const std::vector<nks::metadata::Parameter> page = controller->GetNKSPerformanceParameters();
    EXPECT_EQ(page.size(), 8u);
    for (const nks::metadata::Parameter& knob : page)
        EXPECT_FALSE(knob.name.empty()) << knob.id;
    Steinberg::IPtr<Steinberg::MemoryStream> stream = Steinberg::owned(new Steinberg::MemoryStream());
    EXPECT_EQ(controller->getNKSMetadata(stream), Steinberg::kResultOk);
    EXPECT_GT(stream->getSize(), 0);
}

TEST_F(ControllerHardwarePort, APortThatFailsWaitsForTheEditorWithItsNoticeWhenTheControllerAsksForIt)
{
    Install();
    struct Case
    {
        const char* mHost;
        const char* mController;
        bool mNotice;
    };
    for (const Case& test : {Case{"Port Host", "Talvex mk3", true}, Case{"Port Host", "Talvex mkII", false},
                             Case{"Pro Tools", "Talvex mk3", false}})
    {
        SCOPED_TRACE(std::string(test.mHost) + " " + test.mController);
        PortPtr controller = Initialised({"Talvex mkII", "Talvex mk3 MIDI"}, true, test.mHost);
        OutputMidiManager& output = *controller->GetOutputMidiManager();
        // The start-up choice (the first connected controller) has been tried.
        ASSERT_TRUE(WaitFor([&] { return !controller->mFactory->mOpened.empty(); }));
        Set(*controller, 0, "MIDI Controller", ChoiceOf(*controller, "Generic MIDI Controller"));
        ASSERT_TRUE(WaitFor([&] { return output.GetCurrentController() == "Generic MIDI Controller"; }));
        const std::size_t before = controller->GetPendingEditorOperationCount();
        const std::size_t opened = controller->mFactory->mOpened.size();
        Set(*controller, 0, "MIDI Controller", ChoiceOf(*controller, test.mController));
        ASSERT_TRUE(WaitFor([&] { return controller->mFactory->mOpened.size() > opened; }));
        EXPECT_EQ(output.GetCurrentController(), test.mController);
        EXPECT_FALSE(output.HasPort());
        EXPECT_EQ(controller->GetPendingEditorOperationCount(), before + (test.mNotice ? 1u : 0u));
    }
}

TEST_F(ControllerHardwarePort, TheLockFollowsThePortAndIsReleasedLater)
{
    Install();
    PortPtr controller = Initialised({"Talvex mk3 MIDI"});
    OutputMidiManager& output = *controller->GetOutputMidiManager();
    ASSERT_TRUE(WaitFor([&] { return output.HasPort(); }));
    const auto port = [&] { return dynamic_cast<RecordingPort*>(output.GetPort()); };
    ASSERT_NE(port(), nullptr);

    // The port holds the controller for this instance: the switch stays on, the browser shows it.
    controller->mFactory->mLockState = 2;
    port()->mLockState = 2;
    Set(*controller, 0, "MIDI Controller Lock", 1.0f);
    ASSERT_NE(port(), nullptr);
    EXPECT_EQ(Value(*controller, "MIDI Controller Lock"), 1.0f);
    EXPECT_EQ(Browser(*controller).View().GetMidiFocusState(), 2);

    // Turning it off releases the port's lock 50 ms later.
    mDelayed.clear();
    Set(*controller, 0, "MIDI Controller Lock", 0.0f);
    ASSERT_EQ(mDelayed.size(), 1u);
    EXPECT_EQ(mDelayed[0].first, 50);
    const int unlocks = port()->mUnlocks;
    Quilvane::WrapperLib::CallOnMessageThread([&] { mDelayed[0].second(); });
    EXPECT_EQ(port()->mUnlocks, unlocks + 1);

    // A port that does not hold the controller turns the switch back off.
    controller->mFactory->mLockState = 0;
    port()->mLockState = 0;
    Set(*controller, 0, "MIDI Controller Lock", 1.0f);
    EXPECT_TRUE(WaitFor([&] { return Value(*controller, "MIDI Controller Lock") == 0.0f; }));
    EXPECT_EQ(Browser(*controller).View().GetMidiFocusState(), 0);

    // A state the switch has no position for reaches the browser only.
    Quilvane::WrapperLib::CallOnMessageThread([&] { controller->SetControllerLockState(2); });
    EXPECT_EQ(Value(*controller, "MIDI Controller Lock"), 1.0f);
    Quilvane::WrapperLib::CallOnMessageThread([&] { controller->SetControllerLockState(3); });
    EXPECT_EQ(Browser(*controller).View().GetMidiFocusState(), 3);
    EXPECT_EQ(Value(*controller, "MIDI Controller Lock"), 1.0f);
}

TEST_F(ControllerHardwarePort, AReleaseStillWaitingWhenTheControllerGoesDoesNothing)
{
    Install();
    PortPtr controller = Initialised({"Talvex mk3 MIDI"});
    OutputMidiManager& output = *controller->GetOutputMidiManager();
    ASSERT_TRUE(WaitFor([&] { return output.HasPort(); }));
    controller->mFactory->mLockState = 2;
    dynamic_cast<RecordingPort&>(*output.GetPort()).mLockState = 2;
    Set(*controller, 0, "MIDI Controller Lock", 1.0f);

    // The release waits its 50 ms; the controller (and its port) are gone before it runs.
    mDelayed.clear();
    Set(*controller, 0, "MIDI Controller Lock", 0.0f);
    ASSERT_EQ(mDelayed.size(), 1u);
    controller.reset();
    Quilvane::WrapperLib::CallOnMessageThread([&] { mDelayed[0].second(); });
    mDelayed.clear();
}

TEST_F(ControllerHardwarePort, TheStandaloneHostHearsThePortsInOrder)
{
    using Heard = std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>>;
    struct Case
    {
        const char* mStandalone;
        Heard mPorts;
    };
    const std::vector<Case> cases = {
        {"", {{1, Text("Talvex mk3 MIDI")}}},
        {"<standalone enablemidioutput=\"1\" openallports=\"1\" excludedmidiinputs=\"Thru\" "
         "excludedmidioutputs=\"Thru,Sync\"/>",
         {{5, Text("Thru")}, {6, Text("Thru")}, {6, Text("Sync")}, {4, {1}}, {8, {1, 1}}}},
        {"<standalone enablemidioutput=\"1\" openallinputs=\"1\"/>", {{4, {1}}, {8, {1, 0}}}},
        {"<standalone midiinputs=\"Keys,Pads\" midioutputs=\"Out A\"/>",
         {{1, Text("Keys")}, {1, Text("Pads")}, {2, Text("Out A")}}}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mStandalone);
        Install(test.mStandalone);
        PortPtr controller = Initialised({"Talvex mk3 MIDI"});
        ASSERT_TRUE(WaitFor([&] { return controller->GetOutputMidiManager()->HasPort(); }));
        HostRecorder host;
        Quilvane::WrapperLib::CallOnMessageThread([&] { controller->ConnectStandaloneHost(&host); });
        const Heard& heard = host.mHeard;
        Heard expected = test.mPorts;
        expected.emplace_back(17, Int32(static_cast<std::int32_t>(controller->GetMinSampleRate())));
        expected.emplace_back(18, Int32(static_cast<std::int32_t>(controller->GetMaxSampleRate())));
        EXPECT_EQ(heard, expected);
        Quilvane::WrapperLib::CallOnMessageThread([&] { controller->Attach(nullptr); });
    }
}

TEST_F(ControllerHardwarePort, TheStandaloneHostsInputPortChoosesTheController)
{
    Install();
    PortPtr controller = Initialised({"Talvex mkII", "Talvex mk3 MIDI"});
    OutputMidiManager& output = *controller->GetOutputMidiManager();
    ASSERT_TRUE(WaitFor([&] { return !controller->mFactory->mOpened.empty(); }));
    HostRecorder host;
    Quilvane::WrapperLib::CallOnMessageThread([&] { controller->ConnectStandaloneHost(&host); });

    // A port no description knows changes nothing.
    const float before = Value(*controller, "MIDI Controller");
    const std::string current = output.GetCurrentController();
    Quilvane::WrapperLib::CallOnMessageThread([&] { controller->OnStandaloneHostMessage(0, "Nothing MIDI"); });
    EXPECT_EQ(Value(*controller, "MIDI Controller"), before);
    EXPECT_EQ(output.GetCurrentController(), current);

    Quilvane::WrapperLib::CallOnMessageThread([&] { controller->OnStandaloneHostMessage(0, "Talvex mk3 MIDI"); });
    EXPECT_TRUE(WaitFor([&] { return output.GetCurrentController() == "Talvex mk3" && output.HasPort(); }));
    EXPECT_EQ(Value(*controller, "MIDI Controller"), ChoiceOf(*controller, "Talvex mk3"));
    EXPECT_EQ(Browser(*controller).View().GetControllerName(), "Talvex mk3");

    Quilvane::WrapperLib::CallOnMessageThread([&] { controller->OnStandaloneHostMessage(1, "Out B"); });
    EXPECT_EQ(output.GetRequestedOutputName(), "Out B");

    // The global input channel reaches the host as its index.
    const std::uint32_t channel = Id("GlobalInputMidiChannel", *controller);
    const std::size_t count = controller->FindParameter(channel)->GetItems().size();
    ASSERT_GT(count, 3u);
    host.mHeard.clear();
    Set(*controller, 0, "GlobalInputMidiChannel", 3.0f / static_cast<float>(count - 1));
    ASSERT_FALSE(host.mHeard.empty());
    EXPECT_EQ(host.mHeard.back(), (std::pair<std::int32_t, std::vector<std::uint8_t>>{14, {3}}));
    Quilvane::WrapperLib::CallOnMessageThread([&] { controller->Attach(nullptr); });
}

TEST_F(ControllerHardwarePort, TheNoticeOfAPortThatFailedShowsWithTheEditorAndRetriesAfter200ms)
{
    Install();
    // An editor of the notice alone.
    std::string gui;
    ASSERT_TRUE(Quilvane::Resources::GetInstance()->FindFile(
        Quilvane::stlutils::RemoveExtension(CurrentModuleName()) + "_gui.xml", gui, false, true));
    std::ofstream(gui) << "<rootnode><database instruments=\"Orvella\"/><components w=\"400\" h=\"300\">"
                          "<message-popup title=\"MessagePopup\" w=\"300\" h=\"160\"/></components></rootnode>";
    PortPtr controller = Initialised({"Talvex mk3 MIDI"}, true);
    // The controller found at the start could not be opened: the notice waits for the editor.
    ASSERT_TRUE(WaitFor([&] { return controller->GetPendingEditorOperationCount() == 1; }));
    auto* view = dynamic_cast<DadarBaseView*>(controller->createView("editor"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetBuilder(), nullptr);
    auto* popup =
        dynamic_cast<Quilvane::JuceQuilvaneLib::IMessagePopup*>(view->GetBuilder()->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(controller->GetPendingEditorOperationCount(), 0u);
    EXPECT_EQ(popup->GetTitleText(), "Information");
    EXPECT_EQ(popup->GetMessageText(), "Couldn't open port Talvex mk3 MIDI.");
    EXPECT_EQ(popup->GetButtonLabel(0), "Retry");
    EXPECT_EQ(popup->GetButtonLabel(1), "Cancel");

    // Cancel tries nothing; Retry tries the port again 200 ms later.
    const std::size_t opened = controller->mFactory->mOpened.size();
    Quilvane::WrapperLib::CallOnMessageThread([&] { popup->OnButtonClicked(1); });
    EXPECT_TRUE(mDelayed.empty());
    Quilvane::WrapperLib::CallOnMessageThread([&] { popup->Reset(0); });
    Quilvane::WrapperLib::CallOnMessageThread([&] { controller->ShowPortNotice("Talvex mk3"); });
    controller->mFactory->mFailing = false;
    Quilvane::WrapperLib::CallOnMessageThread([&] { popup->OnButtonClicked(0); });
    ASSERT_EQ(mDelayed.size(), 1u);
    EXPECT_EQ(mDelayed[0].first, 200);
    EXPECT_EQ(controller->mFactory->mOpened.size(), opened);
    Quilvane::WrapperLib::CallOnMessageThread([&] { mDelayed[0].second(); });
    EXPECT_GT(controller->mFactory->mOpened.size(), opened);
    EXPECT_TRUE(controller->GetOutputMidiManager()->HasPort());

    view->release();
    EXPECT_TRUE(WaitFor([&] { return controller->GetPlugView() == nullptr; }));
}
// The knobs of the chosen model (CC 41 on, channel 1) move the hardware controls, whose
// rows drive what the installed mapping description lays out for that model; another
// model rebuilds the rows, and each control starts where its new destination is. The
// processing side's copy of each control follows every one of these moves.
TEST_F(ControllerHardwarePort, TheChosenModelsKnobsDriveTheDestinationsItsHardwareLayoutGives)
{
    PortPtr controller = InitialisedWithTheMappingDescription();
    ASSERT_TRUE(WaitFor([&] { return controller->GetOutputMidiManager()->GetCurrentController() == "Talvex mk3"; }));
    ParamMappingMgr& mapper = *controller->FindParamMappingMgr();
    const auto rowDestination = [&](std::size_t row) {
        std::int32_t destination = -2;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            for (const MacroMappings* control : mapper.Records().GetHardwareControls())
                if (control->mHardwareRow == static_cast<std::int32_t>(row))
                    destination = mapper.Records().GetRowDestination(control->mRows[0]);
        });
        return destination;
    };
    const auto id = [&](const char* name) { return static_cast<std::int32_t>(mapper.Records().FindParam(name)); };
    ASSERT_EQ(mapper.Records().GetHardwareControls().size(), 9u);
    const auto knob = [&](std::int32_t cc, std::int32_t value7) {
        const Steinberg::Vst::ParamID helper = controller->MidiControl().GetFirstMidiHelperId() + cc;
        EXPECT_EQ(controller->setParamNormalized(helper, value7 / 127.0), Steinberg::kResultOk);
    };
    const auto value = [&](const char* name) { return controller->GetParamFloat(mapper.Records().FindParam(name)); };
    // What the processing side holds of a control, which its takeover compares a knob's value with.
    ProcessDataManager& processing = *controller->GetProcessDataManager();
    const auto copy = [&](const char* name) { return processing.GetSlotValue(mapper.Records().FindParam(name)); };

    struct Knob
    {
        std::size_t mRow;
        const char* mTalvex;
        const char* mGeneric;
    };
    // The second knob drives row 1 (not row 11); the fifth lies on the filter on this model.
    const Knob knobs[] = {{0, "Morph", "Morph"},
                          {1, "Colour", "Colour"},
                          {4, "LayerA_Filter_Cutoff", "FXA"},
                          {7, "LayerB_Filter_Resonance", "Reverb"},
                          {8, "MasterFX_Reverb_Wet", "MasterFX_Reverb_Wet"}};
    for (const Knob& k : knobs)
    {
        SCOPED_TRACE(k.mTalvex);
        ASSERT_TRUE(WaitFor([&] { return rowDestination(k.mRow) == id(k.mTalvex); })) << rowDestination(k.mRow);
        const std::string control = "HW Control " + std::to_string(k.mRow + 1);
        for (const std::int32_t value7 : {100, 27})
        {
            knob(41 + static_cast<std::int32_t>(k.mRow), value7);
            const float expected = static_cast<float>(value7) / 127.0f;
            EXPECT_TRUE(WaitFor([&] { return std::fabs(value(k.mTalvex) - expected) < 1e-4f; })) << value(k.mTalvex);
            EXPECT_NEAR(value(control.c_str()), expected, 1e-4f);
            EXPECT_NEAR(copy(control.c_str()), expected, 1e-4f);
        }
    }
    // The processing side: a control's value goes on to the destination its row drives.
    const std::uint32_t cutoffId = mapper.Records().FindParam("LayerA_Filter_Cutoff");
    processing.UpdateSlotValues(cutoffId, 0.875f);
    ASSERT_FLOAT_EQ(processing.GetSlotValue(cutoffId), 0.875f);
    processing.UpdateSlotValues(mapper.Records().FindParam("HW Control 5"), 0.3125f);
    EXPECT_FLOAT_EQ(processing.GetSlotValue(cutoffId), 0.3125f);
    std::uint32_t destination = 0;
    float contributions = -1.0f;
    EXPECT_TRUE(controller->GetMappingDestination(mapper.Records().FindParam("HW Control 5"), 0.3125f, destination,
                                                  contributions));
    EXPECT_EQ(destination, cutoffId);
    EXPECT_FLOAT_EQ(contributions, 0.0f);
    // The second knob lies on the first macro's first destination: the macro's row adds to it.
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    controller->CollectMappedValues(0, mapper.Records().FindParam("__Macro1"), 0.25f, pairs);
    EXPECT_TRUE(controller->GetMappingDestination(mapper.Records().FindParam("HW Control 2"), 0.5f, destination,
                                                  contributions));
    EXPECT_EQ(destination, mapper.Records().FindParam("Colour"));
    EXPECT_FLOAT_EQ(contributions, 0.25f);
    // A macro is no single link.
    EXPECT_FALSE(
        controller->GetMappingDestination(mapper.Records().FindParam("__Macro1"), 0.5f, destination, contributions));

    // The host or the editor moves a knob's destination: the knob's control follows, to the
    // value less the macro's part on it (held at 0), and the destination keeps what was set.
    struct Move
    {
        std::int32_t mSource;
        const char* mDestination;
        const char* mControl;
        float mValue;
        float mExpected;
    };
    const Move moves[] = {{0, "Colour", "HW Control 2", 0.75f, 0.5f},
                          {11, "Colour", "HW Control 2", 0.125f, 0.0f},
                          {0, "LayerA_Filter_Cutoff", "HW Control 5", 0.625f, 0.625f},
                          {11, "LayerB_Filter_Resonance", "HW Control 8", 0.25f, 0.25f}};
    for (const Move& move : moves)
    {
        SCOPED_TRACE(move.mDestination);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            controller->HostParams().SetParamDataNow(move.mSource, mapper.Records().FindParam(move.mDestination),
                                                     ParamValue(move.mValue));
        });
        EXPECT_FLOAT_EQ(value(move.mControl), move.mExpected);
        EXPECT_FLOAT_EQ(copy(move.mControl), move.mExpected);
        EXPECT_FLOAT_EQ(value(move.mDestination), move.mValue);
    }
    // The program's own write of a destination leaves the control where it is.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        controller->HostParams().SetParamDataNow(2, mapper.Records().FindParam("LayerA_Filter_Cutoff"),
                                                 ParamValue(0.5f));
    });
    EXPECT_FLOAT_EQ(value("HW Control 5"), 0.625f);
    EXPECT_FLOAT_EQ(copy("HW Control 5"), 0.625f);

    // The generic controller lays out nothing: each row takes its own destination, and its
    // control the value that destination holds.
    const std::uint32_t fxa = mapper.Records().FindParam("FXA");
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { controller->HostParams().SetParamDataNow(0, fxa, ParamValue(0.375f)); });
    const float cutoff = value("LayerA_Filter_Cutoff");
    Set(*controller, 0, "MIDI Controller", ChoiceOf(*controller, "Generic MIDI Controller"));
    for (const Knob& k : knobs)
        EXPECT_TRUE(WaitFor([&] { return rowDestination(k.mRow) == id(k.mGeneric); })) << k.mGeneric;
    EXPECT_NEAR(value("HW Control 5"), 0.375f, 1e-6f);
    EXPECT_NEAR(copy("HW Control 5"), 0.375f, 1e-6f);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        controller->HostParams().SetParamDataNow(5, mapper.Records().FindParam("HW Control 5"), ParamValue(0.75f));
    });
    EXPECT_TRUE(WaitFor([&] { return std::fabs(value("FXA") - 0.75f) < 1e-6f; })) << value("FXA");
    EXPECT_FLOAT_EQ(copy("HW Control 5"), 0.75f);
    EXPECT_EQ(value("LayerA_Filter_Cutoff"), cutoff);
}

// A multi preset's parts hold the instrument: each part's hardware rows are rebuilt from the
// description's layout for the chosen model, among the part's own parameters, unless the
// preset keeps the rows it stored (only the odd rows 1, 3, 5 and 7 of a user's preset are
// rebuilt then, none of a factory preset's); each part's control starts where its destination
// is, and a knob's CC given to a part's control drives that part's parameter alone. The
// processing side's values of a part follow its parameters when they are made again.
TEST_F(ControllerHardwarePort, APartsHardwareRowsFollowTheChosenModelsLayoutOrKeepWhatThePresetStored)
{
    PortPtr controller = InitialisedWithTwoParts();
    ParamMappingMgr& mapper = *controller->FindParamMappingMgr();
    const auto inSlot = [&](const char* name, std::uint32_t slot) {
        return ParamIdInSlot(mapper.Records().FindParam(name), slot);
    };
    const auto rowDestination = [&](std::uint32_t slot, std::int32_t row) {
        std::int32_t destination = -2;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            for (const MacroMappings* control : mapper.Records().GetHardwareControls(slot))
                if (control->mHardwareRow == row)
                    destination = mapper.Records().GetSourceRowDestination(*control, control->mRows[0]);
        });
        return destination;
    };
    ASSERT_EQ(mapper.Records().GetHardwareControls(2).size(), 9u);
    const std::string prefix = Quilvane::JuceQuilvaneLib::InstrumentCatalog::GetSlotParamPrefix(2, 60).first;
    const auto stored = [](std::uint32_t index) {
        const auto value = static_cast<std::int32_t>(index);
        return std::string(reinterpret_cast<const char*>(&value), sizeof value);
    };

    struct Case
    {
        const char* mName;
        bool mFactory;
        const char* mFirstVersion; // empty: a preset never saved by a release
        // What part 2's rows 4, 5 and 7 drive after the load, each stored on Morph.
        const char* mRow4;
        const char* mRow5;
        const char* mRow7;
    };
    const Case cases[] = {
        {"a new user preset: every row rebuilt", false, "", "LayerA_Filter_Cutoff", "LayerA_Filter_Resonance",
         "LayerB_Filter_Resonance"},
        {"a user preset with its rows changed: the odd rows rebuilt", false, "5.9.0", "Morph",
         "LayerA_Filter_Resonance", "LayerB_Filter_Resonance"},
        {"a factory preset with its rows changed: every row kept", true, "5.9.0", "Morph", "Morph", "Morph"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Quilvane::JuceQuilvaneLib::PresetData preset = controller->Model().StateStore().BuildPresetDataFromParameters();
        preset.id.name = c.mName;
        preset.id.packName = "User";
        preset.id.instrumentIndex = 60;
        preset.id.mode = 1;
        preset.id.isFactory = c.mFactory;
        preset.id.pwVersionFirst = c.mFirstVersion;
        preset.id.instrumentPart1 = controllertest::kProduct;
        preset.id.instrumentPart2 = controllertest::kProduct;
        preset.parts.resize(2);
        for (Quilvane::JuceQuilvaneLib::PresetDataId& part : preset.parts)
            part.instrumentIndex = static_cast<std::int32_t>(controllertest::kProduct);
        for (const int row : {4, 5, 7})
            preset.textValues[prefix + "__HW_Mapped__" + std::to_string(row)] =
                stored(mapper.Records().FindParam("Morph"));
        // The musician changed part 2's hardware rows: a preset that is not new keeps them.
        preset.values[prefix + "HardwareMappingChanged"] = 1.0f;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            controller->HostParams().SetParamDataNow(0, inSlot("HardwareMappingChanged", 2), ParamValue(1.0f));
        });
        const std::int32_t applied = mapper.GetApplyCount();
        std::thread loader([&] {
            EXPECT_TRUE(controller->GetPresetManager()->Load(preset, Quilvane::JuceQuilvaneLib::PresetToLoadInfo{}));
        });
        loader.join();
        ASSERT_TRUE(WaitFor([&] {
            Quilvane::WrapperLib::CallOnMessageThread([] {});
            return mapper.GetApplyCount() > applied && rowDestination(2, 5) != -2;
        }));
        Quilvane::WrapperLib::CallOnMessageThread([] {});
        EXPECT_EQ(rowDestination(2, 4), static_cast<std::int32_t>(inSlot(c.mRow4, 2)));
        EXPECT_EQ(rowDestination(2, 5), static_cast<std::int32_t>(inSlot(c.mRow5, 2)));
        EXPECT_EQ(rowDestination(2, 7), static_cast<std::int32_t>(inSlot(c.mRow7, 2)));
        // Part 1 stored nothing: its rows are the layout's, on its own parameters; the main
        // part's stay on its own.
        EXPECT_EQ(rowDestination(1, 4), static_cast<std::int32_t>(inSlot("LayerA_Filter_Cutoff", 1)));
        EXPECT_EQ(rowDestination(1, 0), static_cast<std::int32_t>(inSlot("Morph", 1)));
        EXPECT_EQ(rowDestination(0, 4), static_cast<std::int32_t>(inSlot("LayerA_Filter_Cutoff", 0)));
    }

    // Each part's control starts where its destination is, on the processing side too.
    ProcessDataManager& processing = *controller->GetProcessDataManager();
    const std::uint32_t partCutoff = inSlot("LayerA_Filter_Cutoff", 1);
    const std::uint32_t partControl = inSlot("HW Control 5", 1);
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { controller->HostParams().SetParamDataNow(2, partCutoff, ParamValue(0.625f)); });
    Quilvane::WrapperLib::CallOnMessageThread([&] { mapper.ApplyPresetMappings(0); });
    Quilvane::WrapperLib::CallOnMessageThread([] {});
    EXPECT_FLOAT_EQ(controller->GetParamFloat(partControl), 0.625f);
    EXPECT_FLOAT_EQ(processing.GetSlotValue(partControl), 0.625f);
    // The editor moves the part's cutoff: the part's control follows; the program's own write
    // leaves it.
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { controller->HostParams().SetParamDataNow(11, partCutoff, ParamValue(0.375f)); });
    EXPECT_FLOAT_EQ(controller->GetParamFloat(partControl), 0.375f);
    EXPECT_FLOAT_EQ(processing.GetSlotValue(partControl), 0.375f);
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { controller->HostParams().SetParamDataNow(2, partCutoff, ParamValue(0.625f)); });
    EXPECT_FLOAT_EQ(controller->GetParamFloat(partControl), 0.375f);
    EXPECT_FLOAT_EQ(controller->GetParamFloat(partCutoff), 0.625f);

    // The fifth knob given to part 1's control: it drives part 1's cutoff, and neither the
    // main part's nor part 2's.
    const float mainCutoff = controller->GetParamFloat(inSlot("LayerA_Filter_Cutoff", 0));
    const float otherCutoff = controller->GetParamFloat(inSlot("LayerA_Filter_Cutoff", 2));
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        EXPECT_TRUE(controller->Model().MidiAssignments().GetConfig(1).Update(
            45, 0, [&](MidiAssignmentCell& cell) { cell.mParamId = partControl; }));
    });
    for (const std::int32_t value7 : {100, 27})
    {
        const Steinberg::Vst::ParamID helper = controller->MidiControl().GetFirstMidiHelperId() + 45;
        EXPECT_EQ(controller->setParamNormalized(helper, value7 / 127.0), Steinberg::kResultOk);
        const float expected = static_cast<float>(value7) / 127.0f;
        EXPECT_TRUE(WaitFor([&] { return std::fabs(controller->GetParamFloat(partCutoff) - expected) < 1e-4f; }))
            << controller->GetParamFloat(partCutoff);
        EXPECT_NEAR(controller->GetParamFloat(partControl), expected, 1e-4f);
        EXPECT_NEAR(processing.GetSlotValue(partControl), expected, 1e-4f);
    }
    EXPECT_EQ(controller->GetParamFloat(inSlot("LayerA_Filter_Cutoff", 0)), mainCutoff);
    EXPECT_EQ(controller->GetParamFloat(inSlot("LayerA_Filter_Cutoff", 2)), otherCutoff);

    // Part 1 takes the instrument again through the alternates and the records swap: the
    // processing side's values of the part are the new parameters' (the control at its
    // default), not those of the parameters the swap put aside.
    ASSERT_GT(processing.GetSlotValue(partControl), 0.0f);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        controller->GetPresetManager()->mLoadMode = 1;
        controller->Model().ReloadSlotParameters(1, static_cast<std::int32_t>(controllertest::kProduct));
        controller->GetPresetManager()->mLoadMode = 0;
        // Until the swap the part plays on with its parameters as they are.
        EXPECT_NEAR(processing.GetSlotValue(partControl), 27.0f / 127.0f, 1e-4f);
        controller->Model().SwapAlternateSlot(1, true);
    });
    EXPECT_EQ(controller->GetParamFloat(partControl), 0.0f);
    EXPECT_EQ(processing.GetSlotValue(partControl), 0.0f);
}

// With the product's contents no hardware row of the main part drives a macro, so a part of a
// multi loaded leads no macro to a part's destination: generating the macros after either part,
// directly or through the part's load, neither adds nor loses a row of any slot.
TEST_F(ControllerHardwarePort, TheProductsMacrosGeneratedAfterAPartKeepEveryRowOfEverySlot)
{
    PortPtr controller = InitialisedWithTwoParts();
    ParamMappingMgr& mapper = *controller->FindParamMappingMgr();
    // Every row of every source of the first `slots` slots, and the macros' names.
    const auto everyRow = [&](std::uint32_t slots = 3) {
        std::vector<std::int32_t> rows;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            for (std::uint32_t slot = 0; slot < slots; ++slot)
                for (const auto* list : {&mapper.Records().GetSlotMappings(slot)->mMacros,
                                         &mapper.Records().GetSlotMappings(slot)->mSingleRowSources})
                    for (const MacroMappings& source : *list)
                        for (const MappingRow& row : source.mRows)
                            rows.push_back(mapper.Records().GetSourceRowDestination(source, row));
        });
        return rows;
    };
    const auto names = [&] {
        std::vector<std::string> texts;
        for (const MacroMappings& macro : mapper.Records().GetMacros())
        {
            const std::uint8_t* bytes = nullptr;
            std::uint32_t size = 0;
            texts.emplace_back(controller->Model().MappingParams().GetParamBytes(macro.mNameId, bytes, size) &&
                                       bytes != nullptr
                                   ? reinterpret_cast<const char*>(bytes)
                                   : "");
        }
        return texts;
    };
    ASSERT_EQ(mapper.Records().GetMacros().size(), 4u);
    ASSERT_EQ(mapper.Records().GetHardwareControls(0).size(), 9u);
    ASSERT_EQ(mapper.Records().GetHardwareControls(2).size(), 9u);
    for (const MacroMappings* control : mapper.Records().GetHardwareControls(0))
        EXPECT_EQ(mapper.Records().GetMacroNumber(std::uint32_t(mapper.Records().GetRowDestination(control->mRows[0]))),
                  0)
            << control->mHardwareRow;
    for (std::uint64_t k = 0; k < 4; ++k)
        EXPECT_EQ(mapper.GetHardwareMappedDestination(k), -1) << k;
    const std::vector<std::int32_t> before = everyRow();
    const std::vector<std::string> named = names();
    ASSERT_EQ(named, (std::vector<std::string>{"Brightness", "Timbre", "Time", "Movement"}));
    ASSERT_GT(std::count_if(before.begin(), before.end(), [](std::int32_t d) { return d != -1; }), 4);
    for (const std::int32_t part : {1, 2})
    {
        bool generated = false;
        Quilvane::WrapperLib::CallOnMessageThread([&] { generated = mapper.GenerateMacro(part, 0, false); });
        EXPECT_TRUE(generated);
        EXPECT_EQ(everyRow(), before) << part;
        EXPECT_EQ(names(), named) << part;
    }
    // A multi's second part loaded: the load generates the macros after it.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        Quilvane::JuceQuilvaneLib::PresetData identity = controller->GetPresetManager()->GetCurrentPresetIdentity();
        identity.id.instrumentIndex = 60;
        identity.id.mode = 1;
        identity.parts.resize(2);
        for (Quilvane::JuceQuilvaneLib::PresetDataId& part : identity.parts)
            part.instrumentIndex = static_cast<std::int32_t>(controllertest::kProduct);
        controller->GetPresetManager()->SetCurrentPresetData(identity);
    });
    const std::vector<std::int32_t> mainRows = everyRow(1);
    const std::int32_t applied = mapper.GetApplyCount();
    Quilvane::WrapperLib::CallOnMessageThread([&] { mapper.ApplyPresetMappings(2); });
    Quilvane::WrapperLib::CallOnMessageThread([] {});
    EXPECT_GT(mapper.GetApplyCount(), applied);
    // The load gives the parts, whose preset stored nothing, their default rows; the main
    // part's macros, which the generation alone could add to, keep theirs.
    EXPECT_EQ(everyRow(1), mainRows);
    EXPECT_EQ(names(), named);
    const std::vector<std::int32_t> loaded = everyRow();
    ASSERT_NE(loaded, before);
    for (const std::int32_t part : {1, 2})
    {
        Quilvane::WrapperLib::CallOnMessageThread([&] { mapper.GenerateMacro(part, 0, false); });
        EXPECT_EQ(everyRow(), loaded) << part;
    }
}

// The product's manager holds the file's families, then one empty family for each macro; the
// macros' selectors still offer what the file's families give.
TEST_F(ControllerHardwarePort, TheProductsFamiliesAreTheFilesFollowedByAnEmptyOneForEachMacro)
{
    PortPtr controller = InitialisedWithTheMappingDescription();
    ParamMappingMgr& mapper = *controller->FindParamMappingMgr();
    const std::vector<MappingFamilyDescriptor>& families = mapper.GetDescription().mFamilies;
    ASSERT_EQ(families.size(), 9u);
    EXPECT_EQ(families[4].mName, "__HW_Mapped__");
    for (std::size_t k = 0; k < 4; ++k)
    {
        const MappingFamilyDescriptor& own = families[k];
        const MappingFamilyDescriptor& generated = families[5 + k];
        EXPECT_EQ(generated.mName, own.mName);
        EXPECT_EQ(generated.mName, "Macro" + std::to_string(k + 1) + "_Mapped");
        EXPECT_EQ(generated.mMacroIndex, std::int32_t(k));
        EXPECT_EQ(generated.mSlotOffset, -2);
        EXPECT_FALSE(generated.mDefaultMapping);
        ASSERT_EQ(generated.mPages.size(), 1u);
        EXPECT_TRUE(generated.mPages[0].empty());
        ASSERT_EQ(own.mPages.size(), 1u);
        EXPECT_FALSE(own.mPages[0].empty());
        std::vector<SelectableDestination> offered;
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { offered = mapper.Selectors().GetSelectableDestinations("__Macro" + std::to_string(k + 1), false); });
        EXPECT_FALSE(offered.empty()) << k;
        EXPECT_LE(offered.size(), own.mPages[0].size()) << k;
    }
}

/** A browser whose hardware slot hook answers as told and records what it was asked. */
class SlotSelectingBrowser : public Quilvane::JuceQuilvaneLib::PresetBrowserController
{
public:
    using PresetBrowserController::PresetBrowserController;
    bool SelectSlotFromHardware(std::int32_t fromSlot, std::int32_t slot) override
    {
        mAsked.emplace_back(fromSlot, slot);
        return mAccepts;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> mAsked;
    bool mAccepts = false;
};

// The edited part's tab picks the part whose macros the editor shows and ends an assignment;
// the hardware part buttons hold the split point while pressed and, let go alone, ask the
// browser to show their part; a hardware event never throws, also without a browser.
TEST_F(ControllerHardwarePort, TheTabShowsAPartsMacrosAndAPartButtonLetGoAloneAsksTheBrowserForItsPart)
{
    PortPtr controller = InitialisedWithTwoParts();
    ParamMappingMgr& mapper = *controller->FindParamMappingMgr();
    PortController& c = *controller;
    const auto shownSlot = [&] {
        std::uint32_t slot = 9;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            if (!mapper.GetShownMacros().empty())
                slot = SlotOfParamId(mapper.GetShownMacros().front().mSourceId);
        });
        return slot;
    };
    ASSERT_EQ(mapper.GetCurrentSlot(), 0u);
    ASSERT_EQ(shownSlot(), 0u);

    // The tab's value x 3 is the part; the same part again, or a preset action's write, changes
    // nothing; a change of part ends the assignment.
    struct TabCase
    {
        std::int32_t mSource;
        float mValue;
        std::uint32_t mSlot;
        float mAssign; // "MapAssignModeOn" afterwards, switched on before
    };
    for (const TabCase& t : {TabCase{0, 1.0f / 3.0f, 1, 0.0f}, TabCase{0, 0.4f, 1, 1.0f}, TabCase{11, 1.0f, 2, 0.0f},
                             TabCase{4, 0.0f, 2, 1.0f}, TabCase{2, 0.5f, 1, 0.0f}, TabCase{0, 0.0f, 0, 0.0f}})
    {
        Set(c, 2, "MapAssignModeOn", 1.0f);
        Set(c, t.mSource, "MapControllerTab", t.mValue);
        EXPECT_EQ(mapper.GetCurrentSlot(), t.mSlot) << t.mSource << " " << t.mValue;
        EXPECT_EQ(mapper.GetActiveSlot(), t.mSlot) << t.mValue;
        EXPECT_EQ(shownSlot(), t.mSlot) << t.mValue;
        EXPECT_EQ(Value(c, "MapAssignModeOn"), t.mAssign) << t.mSource << " " << t.mValue;
    }
    Set(c, 2, "MapAssignModeOn", 0.0f);
    // The hardware's own tab button holds the main part's split point instead.
    Set(c, 5, "MapControllerTab", 1.0f);
    EXPECT_EQ(Value(c, "SplitPointMode"), 1.0f);
    EXPECT_TRUE(mapper.SlotButtons().IsSlotButtonHeld(0));
    EXPECT_EQ(mapper.GetCurrentSlot(), 0u);
    Set(c, 5, "MapControllerTab", 0.0f);
    EXPECT_EQ(Value(c, "SplitPointMode"), 0.0f);
    EXPECT_FALSE(mapper.SlotButtons().IsSlotButtonHeld(0));

    // The product's browser changes no part: its answer writes and logs nothing.
    {
        testsupport::LogLinesCapture log({"gui"});
        Quilvane::WrapperLib::CallOnMessageThread([&] { mapper.SlotButtons().ProcessHwEventSelectSlot(0, 2); });
        EXPECT_FALSE(mapper.SlotButtons().IsHwSlotSelectBusy());
        EXPECT_EQ(Value(c, "MapControllerTab"), 0.0f);
        if (log.Active())
        {
            EXPECT_TRUE(log.LinesWith("select slot").empty());
        }
    }

    // A browser that records the requests.
    SlotSelectingBrowser* browser = nullptr;
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        const std::string instrument = Quilvane::JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(
            static_cast<std::uint32_t>(controllertest::kProduct), false);
        auto made =
            std::make_unique<SlotSelectingBrowser>(testsupport::FreshScratchFolder("hardware-slot-browser") + "/db.db3",
                                                   c.GetPresetManager(), std::vector<std::string>{instrument});
        browser = made.get();
        c.GetPresetManager()->SetBrowserController(std::move(made));
    });
    ASSERT_NE(browser, nullptr);
    using Asked = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // The part buttons follow the main part's: their ids are the next two.
    const std::uint32_t firstButton = Id("ControllerTabSelect1", c);
    const auto press = [&](std::uint32_t part, float value) {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { c.HostParams().SetParamDataNow(5, firstButton + part, ParamValue(value)); });
    };

    // A release without its press asks for nothing and sends the tab nowhere (the tab holds
    // part 1 here without having shown it); a press sends the tab's value again, which shows it.
    Set(c, 8, "MapControllerTab", 1.0f / 3.0f);
    press(1, 0.0f);
    EXPECT_EQ(mapper.GetCurrentSlot(), 0u);
    EXPECT_FALSE(mapper.SlotButtons().IsSlotButtonHeld(1));
    press(1, 1.0f);
    EXPECT_EQ(mapper.GetCurrentSlot(), 1u);
    EXPECT_TRUE(mapper.SlotButtons().IsSlotButtonHeld(1));
    EXPECT_EQ(Value(c, "SplitPointMode"), 1.0f);
    Quilvane::WrapperLib::CallOnMessageThread([&] { mapper.SlotButtons().AddHeldButtonEvent(7); });
    // Let go alone: the browser is asked for part 1 from the part shown; it says no.
    press(1, 0.0f);
    EXPECT_EQ(browser->mAsked, (Asked{{1, 1}}));
    EXPECT_FALSE(mapper.SlotButtons().IsSlotButtonHeld(1));
    EXPECT_EQ(Value(c, "SplitPointMode"), 0.0f);
    EXPECT_TRUE(mapper.SlotButtons().GetHeldButtonEvents().empty());
    EXPECT_FALSE(mapper.SlotButtons().IsHwSlotSelectBusy());
    Set(c, 0, "MapControllerTab", 0.0f);
    ASSERT_EQ(mapper.GetCurrentSlot(), 0u);

    // A browser that accepts: the tab takes the part (slot x 0.5), which the editor then shows.
    browser->mAccepts = true;
    {
        testsupport::LogLinesCapture log({"gui"});
        press(2, 1.0f);
        press(2, 0.0f);
        if (log.Active())
        {
            EXPECT_EQ(log.LinesWith("Process hw event to select slot - idx = 2").size(), 1u);
        }
    }
    EXPECT_EQ(browser->mAsked, (Asked{{1, 1}, {0, 2}}));
    EXPECT_EQ(Value(c, "MapControllerTab"), 1.0f);
    EXPECT_EQ(mapper.GetCurrentSlot(), 2u);
    Set(c, 0, "MapControllerTab", 0.0f);

    // Both part buttons held together: letting them go asks for nothing, the combination ends
    // with the last one.
    browser->mAsked.clear();
    press(1, 1.0f);
    press(2, 1.0f);
    EXPECT_TRUE(mapper.SlotButtons().AreBothSlotButtonsHeld());
    press(1, 0.0f);
    EXPECT_TRUE(mapper.SlotButtons().AreBothSlotButtonsHeld());
    press(2, 0.0f);
    EXPECT_FALSE(mapper.SlotButtons().AreBothSlotButtonsHeld());
    // A hold that edited the parts: its release asks for nothing either.
    press(2, 1.0f);
    mapper.SlotButtons().SetSlotButtonComboUsed(true);
    press(2, 0.0f);
    EXPECT_FALSE(mapper.SlotButtons().IsSlotButtonComboUsed());
    EXPECT_TRUE(browser->mAsked.empty());
    EXPECT_EQ(mapper.GetCurrentSlot(), 0u);
    // While a macro's destination is being assigned, the buttons do nothing but send the tab.
    Set(c, 2, "MapAssignModeOn", 1.0f);
    {
        testsupport::LogLinesCapture log({"gui"});
        press(1, 1.0f);
        if (log.Active())
        {
            EXPECT_EQ(log.LinesWith("Cannot process hw event to select slot : mapping in progress").size(), 1u);
        }
    }
    EXPECT_FALSE(mapper.SlotButtons().IsSlotButtonHeld(1));
    EXPECT_EQ(Value(c, "SplitPointMode"), 0.0f);
    Set(c, 2, "MapAssignModeOn", 0.0f);

    // Without a browser: logged, nothing thrown into the caller, the busy flag cleared.
    Quilvane::WrapperLib::CallOnMessageThread([&] { c.GetPresetManager()->SetBrowserController(nullptr); });
    {
        testsupport::LogLinesCapture log({"gui"});
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { EXPECT_NO_THROW(mapper.SlotButtons().ProcessHwEventSelectSlot(0, 1)); });
        EXPECT_FALSE(mapper.SlotButtons().IsHwSlotSelectBusy());
        press(1, 1.0f);
        press(1, 0.0f);
        Set(c, 0, "MapControllerTab", 1.0f);
        EXPECT_EQ(mapper.GetCurrentSlot(), 2u);
        if (log.Active())
        {
            EXPECT_EQ(
                log.LinesWith("select slot - idx = 1: The preset Browser Controller hasn't been created yet").size(),
                2u);
            EXPECT_EQ(log.LinesWith("Edited part 2: The preset Browser Controller hasn't been created yet").size(), 1u);
        }
    }
    EXPECT_EQ(Value(c, "MapControllerTab"), 1.0f);
}

// A preset's mappings applied tell the browser the part shown; without a browser that is
// reported once per application, nothing is thrown and the tab still shows the part.
TEST_F(ControllerHardwarePort, APresetsMappingsAppliedWithoutABrowserReportItAndStillShowThePart)
{
    PortPtr controller = InitialisedWithTwoParts();
    ParamMappingMgr& mapper = *controller->FindParamMappingMgr();
    PortController& c = *controller;
    const auto apply = [&] {
        const std::int32_t applied = mapper.GetApplyCount();
        Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_NO_THROW(mapper.ApplyPresetMappings(0)); });
        Quilvane::WrapperLib::CallOnMessageThread([] {});
        EXPECT_GT(mapper.GetApplyCount(), applied);
    };
    const std::string notice = "The preset Browser Controller hasn't been created yet";
    testsupport::LogLinesCapture log({"gui"});
    REQUIRE_LOG_LINES(log);
    apply();
    EXPECT_TRUE(log.LinesWith(notice).empty());

    Quilvane::WrapperLib::CallOnMessageThread([&] { c.GetPresetManager()->SetBrowserController(nullptr); });
    log.Clear();
    apply();
    const std::uint32_t shown = mapper.GetCurrentSlot();
    EXPECT_EQ(log.LinesWith("Edited part " + std::to_string(shown) + ": " + notice).size(), 1u);
    EXPECT_EQ(log.LinesWith(notice).size(), 1u);
    EXPECT_FLOAT_EQ(Value(c, "MapControllerTab"), static_cast<float>(shown) * 0.33333334f);
    EXPECT_FALSE(mapper.SlotButtons().IsHwSlotSelectBusy());
}

/** A controller's browse model that records the parts the hardware display was told to show. */
class PartRecordingBrowser : public MidiControllerBrowser
{
public:
    explicit PartRecordingBrowser(OutputHWManager& manager) : MidiControllerBrowser("part-recording", manager) {}
    std::uint64_t GetState() const override { return 0; }
    void SetState(std::uint64_t state, bool fromUndo) override
    {
        (void)state;
        (void)fromUndo;
    }
    std::uint64_t GetStateCount() const override { return 1; }
    void UpdateControlledSlot(int slot) override { mShown.push_back(slot); }

    std::vector<int> mShown;
};

// A change of the edited part, from the editor or the program, refreshes the hardware's part
// display with the part the tab now holds; the same part again, a preset action's write and the
// mapping code's own echo leave the display alone.
TEST_F(ControllerHardwarePort, TheEditedPartReachesTheHardwaresPartDisplay)
{
    PortPtr controller = InitialisedWithTwoParts();
    PortController& c = *controller;
    OutputHWManager* hardware = c.Model().HostParamsHost().HardwareOutputs().GetOutputHWManager();
    ASSERT_NE(hardware, nullptr);
    MidiControllerBrowser* before = nullptr;
    std::unique_ptr<PartRecordingBrowser> browser;
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        before = hardware->ScreenModel().GetSysexBrowser();
        browser = std::make_unique<PartRecordingBrowser>(*hardware);
    });
    struct TabCase
    {
        std::int32_t mSource;
        float mValue;
        std::vector<int> mShown; // the parts the display was told, in order
    };
    // One refresh tells the part twice: the part's own line, then the preset page showing it.
    for (const TabCase& t : {TabCase{1, 1.0f / 3.0f, {1}}, TabCase{2, 0.4f, {}}, TabCase{1, 1.0f, {2}},
                             TabCase{4, 0.0f, {}}, TabCase{8, 0.0f, {}}, TabCase{0, 0.0f, {0}}, TabCase{0, 0.1f, {}},
                             TabCase{5, 1.0f, {}}, TabCase{5, 0.0f, {}}, TabCase{2, 0.5f, {1}}, TabCase{0, 0.0f, {0}}})
    {
        Quilvane::WrapperLib::CallOnMessageThread([&] { browser->mShown.clear(); });
        Set(c, t.mSource, "MapControllerTab", t.mValue);
        std::vector<int> shown;
        Quilvane::WrapperLib::CallOnMessageThread([&] { shown = browser->mShown; });
        std::vector<int> expected;
        for (const int part : t.mShown)
            expected.insert(expected.end(), {part, part});
        EXPECT_EQ(shown, expected) << t.mSource << " " << t.mValue;
    }
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        hardware->ScreenModel().SetSysexBrowser(before);
        browser.reset();
    });
}

// The processing side reads its copy of the hardware controls, as its takeover does, while the
// message thread moves them: a knob, a destination another hand moves (the control follows)
// and loads (each control starts where its destination is). Every value read is one the
// message thread wrote, the last moves arrive, and the reads allocate nothing.
TEST_F(ControllerHardwarePort, TheProcessingSideReadsTheControlsWhileTheMessageThreadMovesThem)
{
    PortPtr controller = InitialisedWithTheMappingDescription();
    ASSERT_TRUE(WaitFor([&] { return controller->GetOutputMidiManager()->GetCurrentController() == "Talvex mk3"; }));
    ParamMappingMgr& mapper = *controller->FindParamMappingMgr();
    const std::uint32_t cutoff = mapper.Records().FindParam("LayerA_Filter_Cutoff");
    const std::uint32_t resonance = mapper.Records().FindParam("LayerB_Filter_Resonance");
    // The fifth control follows the cutoff, the eighth is the knob on the resonance.
    const std::uint32_t controls[] = {mapper.Records().FindParam("HW Control 5"),
                                      mapper.Records().FindParam("HW Control 8")};
    ASSERT_TRUE(WaitFor([&] {
        std::uint32_t destination = 0;
        float contributions = 0.0f;
        return controller->GetMappingDestination(controls[0], 0.0f, destination, contributions) &&
               destination == cutoff;
    }));
    const auto set = [&](std::int32_t source, std::uint32_t id, float value) {
        controller->HostParams().SetParamDataNow(source, id, ParamValue(value));
    };
    // Every value written is a step of 1/8, the destinations' too, so each load's too.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        set(0, cutoff, 0.5f);
        set(5, controls[1], 0.5f);
    });
    ProcessDataManager& processing = *controller->GetProcessDataManager();
    const auto written = [](float value) {
        const float steps = value * 8.0f;
        return steps >= 0.0f && steps <= 8.0f && steps == std::floor(steps);
    };

    std::atomic<bool> done{false};
    std::atomic<long> allocations{0};
    std::atomic<long> reads{0};
    std::atomic<long> strays{0};
    float last[2] = {-1.0f, -1.0f};
    // The processing side: what its takeover reads of each control, and the row it drives.
    const auto read = [&] {
        for (bool finished = false; !finished; ++reads)
        {
            finished = done.load();
            for (std::size_t k = 0; k < 2; ++k)
            {
                const float current = processing.GetSlotValue(controls[k]);
                std::uint32_t destination = 0;
                float contributions = 0.0f;
                controller->GetMappingDestination(controls[k], current, destination, contributions);
                strays += written(current) ? 0 : 1;
                last[k] = current;
            }
        }
    };
    std::thread audio([&] { allocations = allocationcounting::CountOnThisThread(read).allocations; });
    while (reads.load() == 0)
        std::this_thread::yield();
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        for (int i = 0; i < 400; ++i)
        {
            set(5, controls[1], static_cast<float>(i % 9) / 8.0f);
            set(i % 2 == 0 ? 0 : 11, cutoff, static_cast<float>((i + 3) % 9) / 8.0f);
            if (i % 40 == 0)
                mapper.ApplyPresetMappings(0);
        }
        set(5, controls[1], 0.375f);
        set(0, cutoff, 0.625f);
    });
    done = true;
    audio.join();
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(strays.load(), 0);
    EXPECT_GE(reads.load(), 1);
    EXPECT_EQ(last[0], 0.625f);
    EXPECT_EQ(last[1], 0.375f);
    EXPECT_EQ(controller->GetParamFloat(resonance), 0.375f);
}

// The product's four default macros share no destination: neither a fresh instance nor a reload
// of the defaults reports a row sharing one, also after the musician gave one of Brightness's
// destinations to a row of Timbre, which the reload writes again.
TEST_F(ControllerHardwarePort, TheProductsDefaultMacroRowsShareNoDestinationAndTheirReloadReportsNone)
{
    const testsupport::LogLinesCapture log({"macro"});
    PortPtr controller = InitialisedWithTheMappingDescription();
    ParamMappingMgr& mapper = *controller->FindParamMappingMgr();
    const auto id = [&](const char* name) { return static_cast<std::int32_t>(mapper.Records().FindParam(name)); };
    const auto rows = [&] {
        std::vector<std::vector<std::int32_t>> destinations;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            for (const MacroMappings& macro : mapper.Records().GetMacros())
            {
                destinations.emplace_back();
                for (const MappingRow& row : macro.mRows)
                    destinations.back().push_back(mapper.Records().GetRowDestination(row));
            }
        });
        return destinations;
    };
    ASSERT_TRUE(WaitFor([&] { return !rows().empty() && rows()[0][0] == id("Colour"); }));
    const std::vector<std::vector<std::int32_t>> defaults = rows();
    ASSERT_EQ(defaults.size(), 4u);
    EXPECT_EQ(defaults[1][0], id("Morph"));
    EXPECT_EQ(defaults[1][5], -1);

    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mapper.SetMappedParameterModel(mapper.Records().GetMacros()[1].mSourceId, id("Colour"), 5); });
    EXPECT_EQ(rows()[0][0], -1);
    EXPECT_EQ(rows()[1][5], id("Colour"));
    Quilvane::WrapperLib::CallOnMessageThread([&] { mapper.LoadCurrentSlot(2, false, true, false, 0, 0, false); });
    EXPECT_EQ(rows(), defaults);
    if (log.Active())
    {
        EXPECT_TRUE(log.LinesWith("Safety handling of parameters shared between multiple macros").empty());
    }
}
} // namespace hardwareporttest

namespace hardwareporttest
{
// The product's default macro rows on a fresh instance: each macro sits at 0 and every default
// row's destination holds its own default value, which is what the processing side gives at the
// macro's place. When the musician has moved a macro and the rows
// are written again from the description, the macro stays, every destination keeps its value,
// and the processing side gives those values at the macro's place: the rows are fitted to it.
TEST_F(ControllerHardwarePort, TheProductsDefaultRowsGiveEachDestinationItsOwnValueAtTheMacrosPlace)
{
    PortPtr controller = InitialisedWithTheMappingDescription();
    ParamMappingMgr& mapper = *controller->FindParamMappingMgr();
    ASSERT_TRUE(WaitFor([&] {
        return !mapper.Records().GetMacros().empty() &&
               mapper.Records().GetRowDestination(mapper.Records().GetMacros()[0].mRows[0]) ==
                   static_cast<std::int32_t>(mapper.Records().FindParam("Colour"));
    }));
    struct Seen
    {
        float mMacro = 0.0f;
        std::vector<std::pair<std::uint32_t, float>> mDestinations; // the controller's values
        std::vector<std::pair<std::uint32_t, float>> mProcessed;    // the processing side's at the macro
    };
    const auto seen = [&] {
        std::vector<Seen> all;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            for (const MacroMappings& macro : mapper.Records().GetMacros())
            {
                Seen s;
                s.mMacro = controller->GetParamFloat(macro.mSourceId);
                for (const MappingRow& row : macro.mRows)
                    if (const std::int32_t d = mapper.Records().GetRowDestination(row); d >= 0)
                        s.mDestinations.emplace_back(std::uint32_t(d), controller->GetParamFloat(std::uint32_t(d)));
                s.mProcessed.reserve(MappingSnapshot::kMaxDestinationsPerSource);
                controller->CollectMappedValues(0, macro.mSourceId, s.mMacro, s.mProcessed);
                all.push_back(std::move(s));
            }
        });
        return all;
    };
    const auto expectConsistent = [&](const std::vector<Seen>& macros) {
        for (std::size_t k = 0; k < macros.size(); ++k)
        {
            SCOPED_TRACE("macro " + std::to_string(k + 1));
            ASSERT_EQ(macros[k].mProcessed.size(), macros[k].mDestinations.size());
            for (std::size_t i = 0; i < macros[k].mDestinations.size(); ++i)
            {
                EXPECT_EQ(macros[k].mProcessed[i].first, macros[k].mDestinations[i].first);
                EXPECT_NEAR(macros[k].mProcessed[i].second, macros[k].mDestinations[i].second, 1e-5f) << i;
            }
        }
    };
    const std::vector<Seen> fresh = seen();
    ASSERT_EQ(fresh.size(), 4u);
    const std::size_t rowCounts[] = {3, 3, 4, 3};
    const ParameterDescriptors* descriptors =
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(controllertest::kProduct);
    ASSERT_NE(descriptors, nullptr);
    for (std::size_t k = 0; k < fresh.size(); ++k)
    {
        SCOPED_TRACE("macro " + std::to_string(k + 1));
        EXPECT_FLOAT_EQ(fresh[k].mMacro, 0.0f);
        EXPECT_EQ(fresh[k].mDestinations.size(), rowCounts[k]);
        for (const auto& [destination, value] : fresh[k].mDestinations)
            EXPECT_FLOAT_EQ(value, descriptors->GetDescriptor(destination).mDefaultValue.GetFloat()) << destination;
    }
    expectConsistent(fresh);

    // Time at 0.6 moves its engine macro, the releases and the reverb send; the defaults written
    // again keep all of it.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        controller->HostParams().SetParamDataNow(11, mapper.Records().GetMacros()[2].mSourceId, ParamValue(0.6f));
    });
    const std::vector<Seen> moved = seen();
    EXPECT_NEAR(moved[2].mDestinations[0].second, 0.6f, 1e-6f);
    for (std::size_t i = 1; i < moved[2].mDestinations.size(); ++i)
        EXPECT_GT(moved[2].mDestinations[i].second, fresh[2].mDestinations[i].second) << i;
    expectConsistent(moved);
    Quilvane::WrapperLib::CallOnMessageThread([&] { mapper.LoadCurrentSlot(2, false, true, false, 0, 0, false); });
    const std::vector<Seen> reloaded = seen();
    EXPECT_FLOAT_EQ(reloaded[2].mMacro, 0.6f);
    for (std::size_t k = 0; k < reloaded.size(); ++k)
        for (std::size_t i = 0; i < reloaded[k].mDestinations.size(); ++i)
            EXPECT_NEAR(reloaded[k].mDestinations[i].second, moved[k].mDestinations[i].second, 1e-6f) << k << " " << i;
    expectConsistent(reloaded);
}
} // namespace hardwareporttest
