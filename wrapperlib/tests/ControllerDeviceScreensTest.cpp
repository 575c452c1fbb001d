// A whole controller with the product's controller descriptions, the third-
// generation keyboard reported by a loopback port factory (no MIDI system is
// needed) and a preset browser over a real database: a loaded preset reaches
// the device as its browse screen, byte for byte; the device's encoder moves
// the browser's selection and its push loads the highlighted preset; and a
// device action whose screen needs a missing preset browser leaves the call
// that carried it returning normally. A display button first takes a database
// fill still running, and a preset file saved with an extension is shown
// under its own name.

#include "ControllerModelSupport.h"
#include "Midi/RecordingPort.h"
#include "../../basictools/tests/LogLinesCapture.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Midi/Controllers/MidiControllerBrowser.h"
#include "Midi/Controllers/Talvex3/Tvx3Format.h"
#include "Midi/OutputHWManager.h"
#include "Midi/OutputMidiManager.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/HardwareControllerLink.h"
#include "VST3/IEditorViewHost.h"
#include "VST3/ControllerHardwareOutputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using controllertest::WaitFor;

namespace
{
/** A controller whose MIDI output reaches a recording port of the "Talvex mk3 MIDI 1" device. */
class DeviceController
{
public:
    DeviceController() : mModel("Device Host", Hooks(mLoopback)) {}

    OutputMidiManager* GetOutputMidiManager() const
    {
        return mModel.HostParamsHost().HardwareOutputs().GetOutputMidiManager();
    }
    OutputHWManager* GetOutputHWManager() const
    {
        return mModel.HostParamsHost().HardwareOutputs().GetOutputHWManager();
    }
    PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    ControllerHostParams& HostParams() const { return mModel.Face().HostParams(); }
    float GetParamFloat(std::uint32_t id) const { return mModel.Face().GetParamFloat(id); }
    std::int32_t setStateFromPresetData(Quilvane::JuceQuilvaneLib::PresetData& data, bool restoreModified) const
    {
        return mModel.SetStateFromPresetData(data, restoreModified);
    }
    void RebuildHardwareScreens() const { mModel.ViewHost().Hardware().RebuildHardwareScreens(); }

    LoopbackPortFactory* mLoopback = nullptr;

private:
    static controllertest::ControllerHooks Hooks(LoopbackPortFactory*& loopback)
    {
        controllertest::ControllerHooks hooks;
        hooks.mOutputMidiManager = [&loopback](OutputMidiServices& services) {
            auto factory = std::make_unique<LoopbackPortFactory>(std::vector<std::string>{"Talvex mk3 MIDI 1"});
            loopback = factory.get();
            services.listOutputDevices = [devices = factory->mDevices] { return devices; };
            // The controller the user chose on the Global page.
            services.preferredController = [] { return std::string("Talvex mk3"); };
            return std::unique_ptr<IMidiOutputPortFactory>(std::move(factory));
        };
        return hooks;
    }

    controllertest::ModelController mModel;
};
using DevicePtr = std::unique_ptr<DeviceController>;

/** The browse screen of a preset of the product (type "Keys") as the device receives it through
    the "lcd" action of its protocol 3: the payload alone between the action's bytes. */
MidiBytes BrowseScreenOf(const std::string& name)
{
    MidiBytes message = {0xF0, 0x00, 0x7D, 0x2A, 0x7F, 0x42, 0x00, 0x02, 0x1F};
    const std::optional<std::uint8_t> icon =
        Tvx3Format::InstrumentIcon(static_cast<std::uint32_t>(controllertest::kProduct));
    EXPECT_TRUE(icon.has_value());
    const Tvx3Format::Bytes payload =
        Tvx3Format::TwoLineIconMsg(16, {name, 0xFFFFFF, true}, {"Keys"}, icon.value_or(0));
    message.insert(message.end(), payload.begin(), payload.end());
    message.push_back(0xF7);
    return message;
}

/** What `read` answers, read on the message thread, where the screens and the browser live. */
template <typename Read>
auto OnMessageThread(Read read)
{
    decltype(read()) result{};
    CallOnMessageThread([&] { result = read(); });
    return result;
}

/** How often the device received the message. */
std::size_t TimesSent(const std::vector<MidiBytes>& sent, const MidiBytes& message)
{
    return static_cast<std::size_t>(std::count(sent.begin(), sent.end(), message));
}

class ControllerDeviceScreens : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "controller-device-screens",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Gain\" defaultvalnorm=\"0.25\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
        // The product's controller descriptions and screens beside its contents.
        const std::string resources = Quilvane::Resources::GetInstance()->GetResourcesFolder();
        std::filesystem::copy(std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/controllers",
                              resources + "/controllers", std::filesystem::copy_options::recursive);
    }

protected:
    /** The message thread runs before the first controller starts, as a host's does. */
    struct MessageLoopHeld
    {
        MessageLoopHeld() { Quilvane::Vst3Platform::AcquireMessageLoop(); }
        ~MessageLoopHeld() { Quilvane::Vst3Platform::ReleaseMessageLoop(); }
    } mMessageLoop;

    static std::uint32_t Id(const char* name)
    {
        const auto [index, found] =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(controllertest::kProduct, name);
        EXPECT_TRUE(found) << name;
        return ParamIdInSlot(index, 0);
    }
    /** The controller initialised as hosts do, on the message thread (where the output side
        selects its controller). */
    static DevicePtr Initialised()
    {
        DevicePtr controller;
        CallOnMessageThread([&] { controller = std::make_unique<DeviceController>(); });
        return controller;
    }
    /** A change as the device makes it (source 5), on the message thread; the call's answer. */
    static bool FromDevice(DeviceController& controller, const char* name, float value)
    {
        bool result = false;
        CallOnMessageThread([&] { result = controller.HostParams().SetParamDataNow(5, Id(name), ParamValue(value)); });
        return result;
    }
    /** The controller's preset browser over a database of the product's presets of these names
        (type "Keys"); null without a browser. */
    static Quilvane::JuceQuilvaneLib::PresetBrowserController* FilledBrowser(DeviceController& controller,
                                                                             const std::vector<std::string>& names)
    {
        Quilvane::JuceQuilvaneLib::PresetBrowserController* browser =
            controller.GetPresetManager()->GetBrowserController();
        if (browser == nullptr)
            return nullptr;
        const std::string folder = controller.GetPresetManager()->GetPresetFolder() + "/device";
        // Added at once, while the database may still open on its own thread; the rows are
        // read once it has arrived (its instruments' rows written).
        CallOnMessageThread([&] {
            for (const std::string& name : names)
                controllertest::AddPresetToBrowser(*browser, folder, "Bank A", name);
        });
        EXPECT_TRUE(controllertest::WaitForPresetDatabase(*browser));
        CallOnMessageThread([&] { browser->RunFilterQuery(true, false); });
        return browser;
    }
};
} // namespace

TEST_F(ControllerDeviceScreens, TheDeviceShowsLoadedPresetsAndItsEncoderBrowsesAndLoadsThem)
{
    DevicePtr controller = Initialised();
    ASSERT_NE(controller->mLoopback, nullptr);
    OutputMidiManager& output = *controller->GetOutputMidiManager();
    OutputHWManager& hardware = *controller->GetOutputHWManager();
    EXPECT_EQ(output.GetCurrentController(), "Talvex mk3");
    EXPECT_TRUE(output.HasPort());
    ASSERT_NE(hardware.ScreenModel().GetSysexBrowser(), nullptr);
    Quilvane::JuceQuilvaneLib::PresetBrowserController* browser =
        FilledBrowser(*controller, {"Alpha", "Beta", "Gamma"});
    ASSERT_NE(browser, nullptr);
    const auto& rows = browser->GetModel().mRows;
    ASSERT_EQ(rows.size(), 3u);

    // The host loads a preset: the device shows it on its browse screen.
    Quilvane::JuceQuilvaneLib::PresetData loaded;
    loaded.id = rows[0].mId;
    CallOnMessageThread([&] { controller->setStateFromPresetData(loaded, false); });
    const std::string first = rows[0].mId.name;
    EXPECT_TRUE(WaitFor([&] { return TimesSent(controller->mLoopback->mSent, BrowseScreenOf(first)) > 0; })) << first;

    // One step of the device's encoder (65 of 127) moves the browser's selection, which the
    // device shows without loading it; the parameter is set back to the encoder's centre.
    EXPECT_TRUE(FromDevice(*controller, "Browse Preset", 65.0f / 127.0f));
    std::int32_t pending = -1;
    CallOnMessageThread([&] { pending = browser->GetModel().mPendingRow; });
    ASSERT_GE(pending, 0);
    ASSERT_LT(static_cast<std::size_t>(pending), rows.size());
    const std::string highlighted = rows[static_cast<std::size_t>(pending)].mId.name;
    EXPECT_NE(highlighted, first);
    EXPECT_TRUE(WaitFor([&] { return TimesSent(controller->mLoopback->mSent, BrowseScreenOf(highlighted)) > 0; }))
        << highlighted;
    EXPECT_EQ(controller->GetPresetManager()->GetCurrentPresetIdentity().id.name, first);
    EXPECT_NEAR(controller->GetParamFloat(Id("Browse Preset")), 64.0f / 127.0f, 1e-3f);

    // The encoder's push, then its release, loads the highlighted preset.
    EXPECT_TRUE(FromDevice(*controller, "Validate Preset", 1.0f));
    EXPECT_TRUE(FromDevice(*controller, "Validate Preset", 0.0f));
    EXPECT_TRUE(WaitFor([&] {
        return controller->GetPresetManager()->GetCurrentPresetIdentity().id.name == highlighted;
    })) << highlighted;
}

TEST_F(ControllerDeviceScreens, WithShiftHeldOnTheFilterPageTheDisplayShowsTheFilterItemBeingBrowsed)
{
    DevicePtr controller = Initialised();
    OutputHWManager& hardware = *controller->GetOutputHWManager();
    ASSERT_NE(hardware.ScreenModel().GetSysexBrowser(), nullptr);
    Quilvane::JuceQuilvaneLib::PresetBrowserController* browser = FilledBrowser(*controller, {"Alpha", "Beta"});
    ASSERT_NE(browser, nullptr);
    std::vector<std::string> shown;
    CallOnMessageThread([&] {
        hardware.ScreenModel().GetSysexBrowser()->ConnectFilterInfoChanged(
            [&shown](const FilterInfo& item) { shown.push_back(item.first + "/" + item.second); });
    });
    const auto refreshed = [&] {
        shown.clear();
        CallOnMessageThread([&] { browser->Hardware().RefreshHardwareDisplay(true); });
        return shown;
    };

    // The fifth display button opens the filter page on a filter level of the browser, whose
    // lists the button has counted (the browser was never shown).
    ASSERT_TRUE(OnMessageThread([&] { return browser->Filters().GetTypesFilter().mValues.empty(); }));
    // The same button written by the host or the plug-in itself opens nothing.
    for (const std::int32_t source : {0, 2})
    {
        CallOnMessageThread([&] {
            controller->HostParams().SetParamDataNow(source, Id("HardwareDisplayControl5"), ParamValue(1.0f));
            controller->HostParams().SetParamDataNow(source, Id("HardwareDisplayControl5"), ParamValue(0.0f));
        });
        EXPECT_FALSE(OnMessageThread([&] { return hardware.IsFiltersPageActive(); })) << "source " << source;
    }
    EXPECT_TRUE(FromDevice(*controller, "HardwareDisplayControl5", 1.0f));
    EXPECT_TRUE(FromDevice(*controller, "HardwareDisplayControl5", 0.0f));
    ASSERT_TRUE(OnMessageThread([&] { return hardware.IsFiltersPageActive(); }));
    ASSERT_TRUE(OnMessageThread([&] { return browser->Browsing().IsHardwareFilterBrowsing(); }));
    Quilvane::JuceQuilvaneLib::HardwareDisplayInfo current;
    CallOnMessageThread([&] { current = browser->Browsing().GetHardwareDisplayInfo(); });
    ASSERT_FALSE(current.mainText.empty());
    ASSERT_FALSE(current.contextText.empty());

    // The device's SHIFT button sets the browser's flag while it is held, and the display then
    // shows the browser's current filter item alone.
    EXPECT_TRUE(FromDevice(*controller, "HW Controller Shift", 1.0f));
    EXPECT_TRUE(OnMessageThread([&] { return browser->Browsing().IsHardwareShiftHeld(); }));
    EXPECT_EQ(refreshed(), std::vector<std::string>{current.mainText + "/" + current.contextText});
    EXPECT_TRUE(OnMessageThread([&] { return hardware.IsFiltersPageActive(); }));
    // Released, the refresh draws the screens (the loaded preset at the root), not the item.
    EXPECT_TRUE(FromDevice(*controller, "HW Controller Shift", 0.0f));
    EXPECT_FALSE(OnMessageThread([&] { return browser->Browsing().IsHardwareShiftHeld(); }));
    EXPECT_EQ(refreshed(), std::vector<std::string>{});
    EXPECT_FALSE(OnMessageThread([&] { return hardware.IsFiltersPageActive(); }));
    // The filter level ended with the page: SHIFT held again shows no filter item.
    EXPECT_FALSE(OnMessageThread([&] { return browser->Browsing().IsHardwareFilterBrowsing(); }));
    EXPECT_TRUE(FromDevice(*controller, "HW Controller Shift", 1.0f));
    EXPECT_EQ(refreshed(), std::vector<std::string>{});
    EXPECT_TRUE(FromDevice(*controller, "HW Controller Shift", 0.0f));
}

TEST_F(ControllerDeviceScreens, WithShiftHeldALikeFromTheDeviceActsOnlyOnAListOfPresets)
{
    namespace qj = Quilvane::JuceQuilvaneLib;
    DevicePtr controller = Initialised();
    qj::PresetBrowserController* browser = FilledBrowser(*controller, {"Alpha"});
    ASSERT_NE(browser, nullptr);
    const auto& like = controller->GetOutputHWManager()->GetServices().toggleHighlightedLike;
    ASSERT_TRUE(like);
    ASSERT_FALSE(browser->GetModel().mRows.empty());
    // A like of the first row, highlighted as by the device's encoder.
    const auto liked = [&] {
        std::optional<std::pair<bool, qj::PresetDataId>> answer;
        CallOnMessageThread([&] {
            browser->GetModel().mPendingRow = 0;
            answer = like();
        });
        return answer ? std::optional<bool>(answer->first) : std::nullopt;
    };
    // A list of presets of the browser's tree, as the hardware reaches it below a filter value.
    qj::BrowseNode* presetList = nullptr;
    for (const auto& category : browser->Browsing().GetBrowseTreeRoot().mChildren)
        for (const auto& child : category->mChildren)
            if (presetList == nullptr && child->mKind == qj::kBrowsePresetList)
                presetList = child.get();
    ASSERT_NE(presetList, nullptr);

    EXPECT_TRUE(FromDevice(*controller, "HW Controller Shift", 1.0f));
    EXPECT_EQ(liked(), std::nullopt) << "no filter level";
    CallOnMessageThread([&] { browser->Browsing().SetCurrentBrowseNode(presetList->mParent); });
    EXPECT_EQ(liked(), std::nullopt) << "a filter category";
    CallOnMessageThread([&] { browser->Browsing().SetCurrentBrowseNode(presetList); });
    EXPECT_EQ(liked(), std::optional<bool>(true));
    // Without SHIFT the like acts wherever the browser is.
    EXPECT_TRUE(FromDevice(*controller, "HW Controller Shift", 0.0f));
    CallOnMessageThread([&] { browser->Browsing().SetCurrentBrowseNode(nullptr); });
    EXPECT_EQ(liked(), std::optional<bool>(false));
}

TEST_F(ControllerDeviceScreens, AnInterfaceReloadBuildsTheScreensAgainAndShowsThemOnTheDevice)
{
    DevicePtr controller = Initialised();
    OutputHWManager& hardware = *controller->GetOutputHWManager();
    ASSERT_NE(hardware.ScreenModel().GetSysexBrowser(), nullptr);
    Quilvane::JuceQuilvaneLib::PresetData loaded;
    loaded.id = Quilvane::JuceQuilvaneLib::PresetDataId("Bank A", "Reloaded", "Keys", "Mira Solberg", 0);
    loaded.id.instrumentIndex = static_cast<std::int32_t>(controllertest::kProduct);
    CallOnMessageThread([&] { controller->setStateFromPresetData(loaded, false); });
    const MidiBytes screen = BrowseScreenOf("Reloaded");
    ASSERT_TRUE(WaitFor([&] { return TimesSent(controller->mLoopback->mSent, screen) > 0; }));
    // The filter page leaves the browser of the screens in its state 1.
    EXPECT_TRUE(FromDevice(*controller, "HardwareDisplayControl5", 1.0f));
    EXPECT_TRUE(FromDevice(*controller, "HardwareDisplayControl5", 0.0f));
    ASSERT_EQ(OnMessageThread([&] { return hardware.ScreenModel().GetSysexBrowser()->GetState(); }), 1u);
    const std::size_t before = OnMessageThread([&] { return TimesSent(controller->mLoopback->mSent, screen); });

    // A rebuilt description starts at the root and shows the loaded preset again.
    CallOnMessageThread([&] { controller->RebuildHardwareScreens(); });
    ASSERT_NE(hardware.ScreenModel().GetSysexBrowser(), nullptr);
    EXPECT_EQ(OnMessageThread([&] { return hardware.ScreenModel().GetSysexBrowser()->GetState(); }), 0u);
    EXPECT_TRUE(WaitFor([&] { return TimesSent(controller->mLoopback->mSent, screen) > before; }));
}

TEST_F(ControllerDeviceScreens, TheDevicesBackButtonWalksTheScreensBack)
{
    DevicePtr controller = Initialised();
    OutputHWManager& hardware = *controller->GetOutputHWManager();
    ASSERT_NE(FilledBrowser(*controller, {"Alpha"}), nullptr);
    EXPECT_TRUE(FromDevice(*controller, "HardwareDisplayControl5", 1.0f));
    EXPECT_TRUE(FromDevice(*controller, "HardwareDisplayControl5", 0.0f));
    ASSERT_EQ(OnMessageThread([&] { return hardware.ScreenModel().GetSysexBrowser()->GetState(); }), 1u);
    EXPECT_TRUE(FromDevice(*controller, "HardwareBackControl", 1.0f));
    EXPECT_TRUE(FromDevice(*controller, "HardwareBackControl", 0.0f));
    EXPECT_EQ(OnMessageThread([&] { return hardware.ScreenModel().GetSysexBrowser()->GetState(); }), 0u);
    EXPECT_FALSE(OnMessageThread([&] { return hardware.IsFiltersPageActive(); }));
}

TEST_F(ControllerDeviceScreens, TheDevicesSoftConnectPutsThePluginInItsModeAgain)
{
    DevicePtr controller = Initialised();
    OutputHWManager& hardware = *controller->GetOutputHWManager();
    CallOnMessageThread([&] { hardware.SendSoftConnect(false); });
    ASSERT_EQ(controller->GetParamFloat(Id("HardwareSendSoftConnect")), 0.0f);
    // A release of the input is no request.
    FromDevice(*controller, "HardwareReceiveSoftConnect", 0.0f);
    EXPECT_EQ(controller->GetParamFloat(Id("HardwareSendSoftConnect")), 0.0f);
    EXPECT_TRUE(FromDevice(*controller, "HardwareReceiveSoftConnect", 1.0f));
    EXPECT_EQ(controller->GetParamFloat(Id("HardwareSendSoftConnect")), 1.0f);
}

TEST_F(ControllerDeviceScreens, ADeviceActionWhoseScreenNeedsAMissingBrowserLeavesTheCallReturningNormally)
{
    DevicePtr controller = Initialised();
    ASSERT_NE(controller->GetOutputHWManager()->ScreenModel().GetSysexBrowser(), nullptr);
    testsupport::LogLinesCapture capture({"controllers", "controllers "});
    CallOnMessageThread([&] { controller->GetPresetManager()->SetBrowserController(nullptr); });
    // The fifth display button opens the filter page, whose list needs the preset browser.
    bool answered = false;
    EXPECT_NO_THROW(answered = FromDevice(*controller, "HardwareDisplayControl5", 1.0f));
    EXPECT_TRUE(answered);
    EXPECT_NO_THROW(FromDevice(*controller, "HardwareDisplayControl5", 0.0f));
    EXPECT_NO_THROW(FromDevice(*controller, "Browse Preset", 63.0f / 127.0f));
    if (capture.Active())
    {
        EXPECT_FALSE(capture.LinesWith("The preset Browser Controller hasn't been created yet").empty());
    }
    // The device's controls still arrive afterwards.
    EXPECT_NO_THROW(FromDevice(*controller, "Validate Preset", 1.0f));
    EXPECT_NO_THROW(FromDevice(*controller, "Validate Preset", 0.0f));
}

TEST_F(ControllerDeviceScreens, ADisplayButtonWaitsForTheDatabaseFillStillRunningBeforeItsFilterPage)
{
    namespace qj = Quilvane::JuceQuilvaneLib;
    DevicePtr controller = Initialised();
    PresetManager& presets = *controller->GetPresetManager();
    // A preset folder of its own, with enough presets that its fill is still running when the
    // device's button arrives.
    const std::string folder = testsupport::FreshScratchFolder("device-screens-fill");
    const std::string instrument =
        qj::InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(controllertest::kProduct), false);
    constexpr int kPresets = 150;
    for (int i = 0; i < kPresets; ++i)
    {
        qj::PresetData preset;
        preset.id = qj::PresetDataId("Bank F", "Fill " + std::to_string(i), "Keys", "Mira Solberg", 0);
        preset.id.instrumentIndex = static_cast<std::int32_t>(controllertest::kProduct);
        const std::string path = folder + "/" + instrument + "/User/Bank F/" + preset.id.name;
        std::filesystem::create_directories(folder + "/" + instrument + "/User/Bank F");
        ASSERT_TRUE(qj::WritePresetFile(boost::filesystem::path(path), preset));
    }
    qj::PresetBrowserController* browser = nullptr;
    CallOnMessageThread([&] {
        auto filling = std::make_unique<qj::PresetBrowserController>(folder + "/db.db3", &presets,
                                                                     std::vector<std::string>{instrument});
        browser = filling.get();
        presets.SetBrowserController(std::move(filling));
        browser->Hardware().SetOutputHWManager(controller->GetOutputHWManager());
        browser->Initialize(true, true, false);
    });
    ASSERT_NE(browser, nullptr);

    // The fifth display button opens the filter page: the browser took the whole fill first,
    // and its type list counts the presets of the folder.
    EXPECT_TRUE(FromDevice(*controller, "HardwareDisplayControl5", 1.0f));
    EXPECT_FALSE(OnMessageThread([&] { return browser->Fill().HasFillJob(); }));
    const std::vector<std::string> types = OnMessageThread([&] { return browser->Filters().GetTypesFilter().mValues; });
    EXPECT_NE(std::find(types.begin(), types.end(), "Keys"), types.end());
    CallOnMessageThread([&] { browser->RunFilterQuery(true, false); });
    EXPECT_EQ(OnMessageThread([&] { return browser->GetModel().mRows.size(); }), static_cast<std::size_t>(kPresets));
    EXPECT_TRUE(FromDevice(*controller, "HardwareDisplayControl5", 0.0f));
    EXPECT_TRUE(OnMessageThread([&] { return controller->GetOutputHWManager()->IsFiltersPageActive(); }));
}

TEST_F(ControllerDeviceScreens, APresetFileWithAnExtensionLoadsUnderItsOwnNameAndStaysAsItWas)
{
    namespace qj = Quilvane::JuceQuilvaneLib;
    DevicePtr controller = Initialised();
    qj::PresetBrowserController* browser = controller->GetPresetManager()->GetBrowserController();
    ASSERT_NE(browser, nullptr);
    const std::string folder = controller->GetPresetManager()->GetPresetFolder() + "/chosen/Bank E";
    std::filesystem::create_directories(folder);
    const struct
    {
        const char* file;
        const char* stored;
        const char* loaded;
    } cases[] = {
        // Saved elsewhere with an extension: its name is the stored one, the file is untouched.
        {"Warm Pad.qpreset", "Warm Pad", "Warm Pad"},
        // A dot inside a name without an extension is the name's.
        {"Lead v1.2", "Lead v1.2", "Lead v1.2"},
        // A renamed file takes its whole file name, as one without an extension does.
        {"Renamed.qpreset", "Before", "Renamed.qpreset"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        qj::PresetData preset;
        preset.id = qj::PresetDataId("Bank E", c.stored, "Keys", "Mira Solberg", 0);
        preset.id.instrumentIndex = static_cast<std::int32_t>(controllertest::kProduct);
        const std::string path = folder + "/" + c.file;
        ASSERT_TRUE(qj::WritePresetFile(boost::filesystem::path(path), preset));
        const std::string before = testsupport::ReadFileBytes(path);
        CallOnMessageThread([&] { EXPECT_TRUE(browser->Stepping().LoadPresetFromPath(0, 0, path, 3)); });
        EXPECT_TRUE(WaitFor([&] {
            return controller->GetPresetManager()->GetCurrentPresetIdentity().id.name == c.loaded;
        })) << OnMessageThread([&] { return controller->GetPresetManager()->GetCurrentPresetIdentity().id.name; });
        if (std::string(c.stored) == c.loaded)
        {
            EXPECT_EQ(testsupport::ReadFileBytes(path), before);
        }
    }
}
