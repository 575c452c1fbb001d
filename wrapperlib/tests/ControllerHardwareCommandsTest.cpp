// The product's controller with its own contents (and the part, tab and
// latency parameters a two-part instrument declares) and its controller
// descriptions, its MIDI outputs on a loopback factory: what the hardware's
// buttons do through their reserved parameters, which part the hardware
// targets, selects, shifts and removes, and how the save button counts.

#include "ControllerModelSupport.h"
#include "SlotRecordsTestAccess.h"
#include "Midi/RecordingPort.h"

#include "Macros/ParamMappingMgr.h"
#include "Midi/ControllerDescription.h"
#include "Midi/OutputHWManager.h"
#include "Midi/OutputMidiManager.h"
#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "VST3/Accessibility.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/ControllerMidiState.h"
#include "VST3/IHostParamsHost.h"
#include "VST3/ReservedParameters.h"
#include "Processing/IProcessDataController.h"
#include "VST3/SlotData.h"
#include "VST3/ReservedStepIndex.h"

#include "DeclarativeUI/IUndoSystem.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerHardwareOutputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hardwarecommandstest
{
using namespace Quilvane::WrapperLib;
using controllertest::WaitFor;
using Quilvane::JuceQuilvaneLib::PresetData;
using Quilvane::JuceQuilvaneLib::PresetDataId;

/** The product's controller on a loopback factory with one Talvex mk3 connected, with the
    calls these tests make through its faces and the tests' model controller. */
class CommandsController
{
public:
    explicit CommandsController(const char* host) : mModel(host, Hooks(*this)) {}

    LoopbackPortFactory* mFactory = nullptr;

    Steinberg::tresult setComponentHandler(Steinberg::Vst::IComponentHandler* handler) const
    {
        return mModel.Edit().setComponentHandler(handler);
    }
    OutputMidiManager* GetOutputMidiManager() const
    {
        return mModel.HostParamsHost().HardwareOutputs().GetOutputMidiManager();
    }
    OutputHWManager* GetOutputHWManager() const
    {
        return mModel.HostParamsHost().HardwareOutputs().GetOutputHWManager();
    }
    ParamMappingMgr* FindParamMappingMgr() const { return mModel.HostParamsHost().FindParamMappingMgr(); }
    PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    UndoSystem* GetUndoSystem() const { return mModel.Face().GetUndoSystem(); }
    ControllerHostParams& HostParams() const { return mModel.Face().HostParams(); }
    ControllerMidiControl& MidiControl() const { return mModel.MidiControl(); }
    std::optional<std::uint32_t> GetReservedParamId(const std::string& name) const
    {
        return mModel.ProcessData().GetReservedParamId(name);
    }
    float GetParamFloat(std::uint32_t id) const { return mModel.Face().GetParamFloat(id); }
    BaseParameter* FindParameter(std::uint32_t id) const { return mModel.Face().FindParameter(id); }
    controllertest::ParamBytes GetParamData(std::uint32_t id) const { return mModel.ParamData(id); }
    ReservedParamTables& GetReservedTablesForUpdate() const
    {
        return mModel.SlotEngines().ReservedTablesForUpdate(false);
    }
    SlotRecord& GetSlotRecord(std::int32_t slot) const
    {
        return Quilvane::WrapperLib::SlotRecordsTestAccess::Record(mModel.HostParamsHost().SlotEngines(), slot);
    }
    std::int32_t setStateFromPresetData(PresetData& data, bool restoreModified) const
    {
        return mModel.SetStateFromPresetData(data, restoreModified);
    }
    std::int32_t GetControlledTab() const { return mModel.ControlledTab(); }
    std::uint64_t GetSelectedControllerFlags() const { return mModel.SelectedControllerFlags(); }
    void OnTabLongPress() const { mModel.TabLongPress(); }
    bool IsTabLongPressFired() const { return mModel.TabLongPressFired(); }
    void OnValidateLongPress() const { mModel.ValidateLongPress(); }
    bool IsValidateLongPressFired() const { return mModel.ValidateLongPressFired(); }
    void SignalBrowserPanel() const { mModel.SignalBrowserPanel(); }
    bool IsActiveFilterCategory() const { return mModel.ActiveFilterCategory(); }
    bool IsActiveFilterPreset() const { return mModel.ActiveFilterPreset(); }
    std::int32_t ShiftPartMidiChannel(std::int32_t part, std::int32_t delta) const
    {
        return mModel.ShiftPartMidiChannel(part, delta);
    }
    void ShiftPartRangeBound(std::int32_t delta) const { mModel.ShiftPartRangeBound(delta); }

private:
    static controllertest::ControllerHooks Hooks(CommandsController& commands)
    {
        controllertest::ControllerHooks hooks;
        hooks.mMidiOutputPortFactory = [&commands]() -> std::unique_ptr<IMidiOutputPortFactory> {
            auto factory = std::make_unique<LoopbackPortFactory>(std::vector<std::string>{"Talvex mk3 MIDI"});
            commands.mFactory = factory.get();
            return factory;
        };
        return hooks;
    }

    // Made after the factory's pointer, which its start-up sets.
    controllertest::ModelController mModel;
};
using CommandsPtr = std::unique_ptr<CommandsController>;

/** The toolbar's save action, counted. */
class SaveCounter : public Quilvane::JuceQuilvaneLib::IBrowserToolbar
{
public:
    void RunSaveAction(Quilvane::JuceQuilvaneLib::PresetSaveOptions& options) override
    {
        ++mSaves;
        mSaveAs = options.mustUseSaveAs;
    }
    int mSaves = 0;
    bool mSaveAs = true;
};

std::string Choice(const std::string& name, const std::vector<std::string>& items, int defaultItem)
{
    std::string xml = "<param name=\"" + name + "\" transmittedtoprocessor=\"0\" savedinpreset=\"0\" default_item=\"" +
                      std::to_string(defaultItem) + "\">";
    for (const std::string& item : items)
        xml += "<item text=\"" + item + "\"/>";
    return xml + "</param>\n";
}

std::string Plain(const std::string& name)
{
    return "<param name=\"" + name + "\" transmittedtoprocessor=\"0\" savedinpreset=\"0\"/>\n";
}

/** A multi preset of two parts of the product. */
PresetData TwoPartPreset()
{
    PresetData preset;
    preset.id = PresetDataId("Bank A", "Duo", "Keys", "Mira Solberg", 1);
    preset.id.instrumentIndex = 60;
    preset.id.instrumentPart1 = controllertest::kProduct;
    preset.id.instrumentPart2 = controllertest::kProduct;
    for (const char* name : {"Lower", "Upper"})
    {
        PresetDataId part("Bank A", name, "Keys", "Mira Solberg", 0);
        part.instrumentIndex = static_cast<std::int32_t>(controllertest::kProduct);
        preset.parts.push_back(part);
    }
    return preset;
}

class ControllerHardwareCommands : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        const std::vector<std::string> octaves = {"-2", "-1", "0", "1", "2"};
        // The edited part's tab and the part buttons are the product's own.
        std::string parts = Plain("TransposePlus") + Plain("TransposeMinus") + Plain("LatencyUpdated") +
                            Plain("StartPage") + Plain("HardwareSaveLEDControl");
        std::vector<std::string> channels = {"All"};
        std::vector<std::string> notes;
        for (int n = 1; n <= 16; ++n)
            channels.push_back(std::to_string(n));
        for (int n = 0; n < 128; ++n)
            notes.push_back(std::to_string(n));
        parts += Plain("MidiEvent");
        for (const char* slot : {"Slot1", "Slot2"})
            parts += Choice(std::string(slot) + "_TransposeOctave", octaves, 2) +
                     Choice(std::string(slot) + "_Transpose", octaves, 2) +
                     Choice(std::string(slot) + "_MidiChannel", channels, 0) +
                     Choice(std::string(slot) + "_LowNote", notes, 0) +
                     Choice(std::string(slot) + "_HighNote", notes, 127);
        controllertest::InstallProductContents("controller-hardware-commands", parts);
        const std::string folder = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/controllers";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(
            std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/controllers/controllers.prefmidi.xml",
            folder + "/controllers.prefmidi.xml", std::filesystem::copy_options::overwrite_existing);
    }

protected:
    void SetUp() override
    {
        mController = std::make_unique<CommandsController>("Commands Host");
        ASSERT_TRUE(WaitFor([&] { return mController->GetOutputMidiManager()->HasPort(); }));
        ASSERT_NE(mController->GetOutputHWManager(), nullptr);
        ASSERT_NE(mController->GetPresetManager()->GetBrowserController(), nullptr);
        mController->setComponentHandler(&mHandler);
    }
    void TearDown() override
    {
        if (mController != nullptr)
            mController->setComponentHandler(nullptr);
    }

    std::uint32_t Id(const char* name) const
    {
        const std::optional<std::uint32_t> id = mController->GetReservedParamId(name);
        EXPECT_TRUE(id.has_value()) << name;
        return id.value_or(0);
    }
    void Set(std::int32_t source, const char* name, float value) { SetId(source, Id(name), value); }
    void SetId(std::int32_t source, std::uint32_t id, float value)
    {
        CallOnMessageThread([&] { mController->HostParams().SetParamDataNow(source, id, ParamValue(value)); });
    }
    /** A press and a release as the hardware sends them. */
    void Press(const char* name)
    {
        Set(5, name, 1.0f);
        Set(5, name, 0.0f);
    }
    float Value(const char* name) const { return mController->GetParamFloat(Id(name)); }
    Quilvane::JuceQuilvaneLib::PresetBrowserController& Browser() const
    {
        return mController->GetPresetManager()->RequireBrowserController();
    }
    void SetCurrentPreset(const PresetData& preset)
    {
        CallOnMessageThread([&] { mController->GetPresetManager()->SetCurrentPresetData(preset); });
    }

    /** The browser with three presets, the first of them loaded; their rows. */
    const std::vector<Quilvane::JuceQuilvaneLib::PresetBrowserModel::ResultRow>& FillBrowser()
    {
        Quilvane::JuceQuilvaneLib::PresetBrowserController& browser = Browser();
        const std::string folder = mController->GetPresetManager()->GetPresetFolder() + "/timed";
        EXPECT_TRUE(controllertest::WaitForPresetDatabase(browser));
        CallOnMessageThread([&] {
            // The database the tests share keeps the presets an earlier test added.
            browser.RunFilterQuery(true, false);
            if (!browser.GetModel().mRows.empty())
                return;
            for (const char* name : {"Alpha", "Beta", "Gamma"})
                controllertest::AddPresetToBrowser(browser, folder, "Bank A", name);
            browser.RunFilterQuery(true, false);
        });
        const auto& rows = browser.GetModel().mRows;
        EXPECT_EQ(rows.size(), 3u);
        if (!rows.empty())
        {
            PresetData loaded;
            loaded.id = rows[0].mId;
            CallOnMessageThread([&] { mController->setStateFromPresetData(loaded, false); });
            EXPECT_TRUE(WaitFor([&] { return CurrentPreset() == rows[0].mId.name; }));
        }
        return rows;
    }
    std::string CurrentPreset() const { return mController->GetPresetManager()->GetCurrentPresetIdentity().id.name; }
    /** How often the preset manager recorded the hardware's usage event `action`. */
    std::size_t Usage(const std::string& action) const
    {
        const auto& events = mController->GetPresetManager()->mStatisticEvents;
        return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const auto& event) {
            return std::get<0>(event) == "HW" && std::get<1>(event) == action;
        }));
    }
    std::size_t Restarts(std::int32_t flag) const
    {
        return static_cast<std::size_t>(std::count(mHandler.mRestarts.begin(), mHandler.mRestarts.end(), flag));
    }

    CommandsPtr mController;
    controllertest::RecordingHandler mHandler;
};

TEST_F(ControllerHardwareCommands, ThePartsTheHardwareTargetsSelectsAndRemovesReachTheBrowserAndTheMapper)
{
    OutputHWManager& hardware = *mController->GetOutputHWManager();
    // This browser adds no parts and edits no part slot: nothing is targeted, and a slot the
    // hardware selects leaves "MapControllerTab" as it is.
    EXPECT_EQ(hardware.GetTargetPart(), 0);
    const float tab = Value("MapControllerTab");
    CallOnMessageThread([&] { hardware.ResetPartSelection(); });
    CallOnMessageThread([&] { hardware.BrowserRequests().SelectSlotFromHardware(2); });
    EXPECT_EQ(Value("MapControllerTab"), tab);
    ASSERT_NE(mController->FindParamMappingMgr(), nullptr);
    EXPECT_FALSE(mController->FindParamMappingMgr()->SlotButtons().IsHwSlotSelectBusy());

    // Removing part 2 of a two-part preset leaves part 1; a slot that is no part removes nothing.
    SetCurrentPreset(TwoPartPreset());
    CallOnMessageThread([&] { hardware.RemoveSlotOnCurrentPreset(0); });
    EXPECT_EQ(mController->GetPresetManager()->GetCurrentPresetIdentity().id.instrumentPart2, controllertest::kProduct);
    CallOnMessageThread([&] { hardware.RemoveSlotOnCurrentPreset(2); });
    EXPECT_TRUE(
        WaitFor([&] { return mController->GetPresetManager()->GetCurrentPresetIdentity().id.instrumentPart2 == 0; }));
    const PresetData left = mController->GetPresetManager()->GetCurrentPresetIdentity();
    EXPECT_EQ(left.id.instrumentPart1, controllertest::kProduct);
    ASSERT_EQ(left.parts.size(), 2u);
    EXPECT_EQ(left.parts[0].name, "Lower");
    EXPECT_TRUE(left.parts[1].name.empty());

    // SHIFT is held from the hardware or the host, never from the controller's own writes.
    struct Case
    {
        std::int32_t mSource;
        float mValue;
        bool mHeld;
    };
    for (const Case& test : {Case{5, 1.0f, true}, Case{2, 0.0f, true}, Case{5, 1.0f, true}, Case{5, 0.0f, false},
                             Case{3, 1.0f, false}, Case{0, 0.0f, false}, Case{0, 1.0f, true}})
    {
        SCOPED_TRACE(std::to_string(test.mSource) + " " + std::to_string(test.mValue));
        Set(test.mSource, "HW Controller Shift", test.mValue);
        EXPECT_EQ(Browser().Browsing().IsHardwareShiftHeld(), test.mHeld);
    }
}

TEST_F(ControllerHardwareCommands, TheSaveButtonSavesFromTheHardwareWhenThePresetCanBeSavedAndLightsWhilePressed)
{
    SaveCounter toolbar;
    CallOnMessageThread([&] { Browser().View().SetToolbarBrowser(&toolbar); });
    OutputHWManager& hardware = *mController->GetOutputHWManager();
    struct Case
    {
        bool mFactory;
        std::int32_t mSource;
        float mValue;
        int mSaves;
        float mLight;
    };
    // The light: full while a counted press holds it, half while the modified preset waits.
    for (const Case& test :
         {Case{false, 5, 1.0f, 1, 1.0f}, Case{false, 5, 0.0f, 0, 0.5f}, Case{false, 0, 1.0f, 0, 1.0f},
          Case{false, 5, 0.4f, 0, 0.5f}, Case{true, 5, 1.0f, 0, 0.0f}})
    {
        SCOPED_TRACE(std::to_string(test.mFactory) + " " + std::to_string(test.mSource) + " " +
                     std::to_string(test.mValue));
        PresetData preset;
        preset.id = PresetDataId("Bank A", "Mine", "Keys", "Mira Solberg", 0);
        preset.id.isFactory = test.mFactory;
        SetCurrentPreset(preset);
        CallOnMessageThread([&] {
            mController->GetPresetManager()->mModified = true;
            hardware.Lights().SetPresetModified(true);
        });
        toolbar.mSaves = 0;
        Set(test.mSource, "HardwareSaveControl", test.mValue);
        EXPECT_EQ(toolbar.mSaves, test.mSaves);
        if (test.mSaves > 0)
        {
            EXPECT_FALSE(toolbar.mSaveAs);
        }
        EXPECT_EQ(Value("HardwareSaveLEDControl"), test.mLight);
    }
    CallOnMessageThread([&] { Browser().View().ForgetToolbar(&toolbar); });
}

TEST_F(ControllerHardwareCommands, TheHardwaresButtonsFollowTheirRules)
{
    // Part 1 follows the hardware's octave and transpose buttons; part 2 does not. The
    // parts' settings are five steps, "-2" to "2", from "0".
    mController->GetSlotRecord(1).mTransferMode = true;
    const auto item = [&](const char* name) {
        BaseParameter* parameter = mController->FindParameter(Id(name));
        EXPECT_NE(parameter, nullptr) << name;
        return parameter != nullptr ? parameter->GetItems()[std::min<std::size_t>(
                                          4, static_cast<std::size_t>(parameter->GetValue().GetFloat() * 5.0f))]
                                    : std::string();
    };
    struct Case
    {
        const char* mName;
        std::int32_t mSource;
        float mValue;
        const char* mOctave1;
        const char* mTranspose1;
    };
    const std::vector<Case> cases = {
        {"Oct Plus", 0, 1.0f, "0", "0"}, // from the host: nothing
        {"Oct Plus", 5, 0.0f, "0", "0"}, // a release: nothing
        {"Oct Plus", 5, 1.0f, "1", "0"},        {"Oct Minus", 5, 1.0f, "0", "0"},
        {"Oct Minus", 5, 0.0f, "0", "0"},       {"Oct Minus", 5, 1.0f, "-1", "0"},
        {"TransposePlus", 5, 1.0f, "-1", "1"},  {"TransposeMinus", 2, 1.0f, "-1", "1"}, // the controller's own write
        {"TransposeMinus", 5, 0.0f, "-1", "1"}, {"TransposeMinus", 5, 1.0f, "-1", "0"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.mName) + " " + std::to_string(test.mSource) + " " + std::to_string(test.mValue));
        Set(test.mSource, test.mName, test.mValue);
        EXPECT_EQ(item("Slot1_TransposeOctave"), test.mOctave1);
        EXPECT_EQ(item("Slot1_Transpose"), test.mTranspose1);
        EXPECT_EQ(item("Slot2_TransposeOctave"), "0");
        EXPECT_EQ(item("Slot2_Transpose"), "0");
    }

    // The tab buttons: pressed from the hardware only.
    const std::uint32_t tabs = Id("ControllerTabSelect1");
    SetId(5, tabs + 2, 1.0f);
    SetId(0, tabs + 1, 1.0f);
    EXPECT_EQ(Browser().Browsing().GetTabsPressed(), (std::array<bool, 3>{false, false, true}));
    SetId(5, tabs + 2, 0.0f);
    EXPECT_EQ(Browser().Browsing().GetTabsPressed(), (std::array<bool, 3>{false, false, false}));

    // Undo and redo act on the release of the hardware's button.
    Quilvane::JuceQuilvaneLib::IUndoSystem* history = mController->GetUndoSystem();
    ASSERT_NE(history, nullptr);
    int done = 1;
    CallOnMessageThread([&] {
        history->BeginTransaction("Edit", false);
        history->AddChange([&] { return ++done, true; }, [&] { return --done, true; }, "Edit");
        history->EndTransaction(false);
    });
    ASSERT_TRUE(history->CanUndo());
    Set(5, "HardwareUndoControl", 1.0f);
    EXPECT_EQ(done, 1);
    Set(5, "HardwareUndoControl", 0.0f);
    EXPECT_TRUE(WaitFor([&] { return done == 0; }));
    Press("HardwareRedoControl");
    EXPECT_TRUE(WaitFor([&] { return done == 1; }));

    // The host hears once that the latency changed while the flag stays set.
    mHandler.mRestarts.clear();
    Set(0, "LatencyUpdated", 1.0f);
    Set(0, "LatencyUpdated", 0.75f);
    Set(0, "StartPage", 1.0f);
    EXPECT_EQ(std::count(mHandler.mRestarts.begin(), mHandler.mRestarts.end(), Steinberg::Vst::kLatencyChanged), 1);
}

TEST_F(ControllerHardwareCommands, TabPressesCycleTheControlledPart)
{
    // A single preset: live, part 1, part 2, live, through the macro mapper, which this
    // browser's parts leave as they are.
    SetCurrentPreset(PresetData());
    std::vector<std::int32_t> tabs;
    for (int press = 0; press < 4; ++press)
    {
        Press("MapControllerTab");
        tabs.push_back(mController->GetControlledTab());
    }
    EXPECT_EQ(tabs, (std::vector<std::int32_t>{1, 2, 0, 1}));
    EXPECT_EQ(Value("MapControllerTab"), 0.0f);
    // From the host, nothing.
    Set(0, "MapControllerTab", 1.0f);
    Set(0, "MapControllerTab", 0.0f);
    EXPECT_EQ(mController->GetControlledTab(), 1);

    // A two-part preset: the tab parameter shows the controlled part.
    SetCurrentPreset(TwoPartPreset());
    std::vector<float> values;
    for (int press = 0; press < 3; ++press)
    {
        Press("MapControllerTab");
        values.push_back(Value("MapControllerTab"));
    }
    EXPECT_EQ(values, (std::vector<float>{2.0f / 3.0f, 0.0f, 1.0f / 3.0f}));

    // A press held a second acts once, when the timer fires; its release does nothing more.
    Set(5, "MapControllerTab", 1.0f);
    CallOnMessageThread([&] {
        mController->OnTabLongPress();
        mController->OnTabLongPress();
    });
    EXPECT_EQ(mController->GetControlledTab(), 2);
    Set(5, "MapControllerTab", 0.0f);
    EXPECT_EQ(mController->GetControlledTab(), 2);
    EXPECT_FALSE(mController->IsTabLongPressFired());
}

TEST_F(ControllerHardwareCommands, TheTimedSelectionLoadsTheNextOrPreviousPresetAndReturnsToTheCentre)
{
    Quilvane::JuceQuilvaneLib::PresetBrowserController& browser = Browser();
    const std::string folder = mController->GetPresetManager()->GetPresetFolder() + "/timed";
    ASSERT_TRUE(controllertest::WaitForPresetDatabase(browser));
    CallOnMessageThread([&] {
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            controllertest::AddPresetToBrowser(browser, folder, "Bank A", name);
        browser.RunFilterQuery(true, false);
    });
    const auto& rows = browser.GetModel().mRows;
    ASSERT_EQ(rows.size(), 3u);
    PresetData loaded;
    loaded.id = rows[0].mId;
    CallOnMessageThread([&] { mController->setStateFromPresetData(loaded, false); });
    const auto current = [&] { return mController->GetPresetManager()->GetCurrentPresetIdentity().id.name; };
    ASSERT_TRUE(WaitFor([&] { return current() == rows[0].mId.name; }));

    struct Case
    {
        float mValue;
        std::size_t mRow;
    };
    // The centre does nothing; a step forward, or back, loads the preset there.
    for (const Case& test : {Case{64.0f / 127.0f, 0}, Case{65.0f / 127.0f, 1}, Case{66.0f / 127.0f, 2},
                             Case{40.0f / 127.0f, 1}, Case{0.0f, 1}})
    {
        SCOPED_TRACE(test.mValue * 127.0f);
        Set(0, "Select Preset Timeout", test.mValue);
        EXPECT_TRUE(WaitFor([&] { return current() == rows[test.mRow].mId.name; })) << current();
        EXPECT_NEAR(Value("Select Preset Timeout"), test.mValue == 0.0f ? 0.0f : 64.0f / 127.0f, 1e-6f);
    }
    // The controller's own writes browse nothing.
    Set(2, "Select Preset Timeout", 65.0f / 127.0f);
    EXPECT_EQ(current(), rows[1].mId.name);
}

TEST_F(ControllerHardwareCommands, TheLearnModeTheMidiChannelAndTheTakeoverModeFollowTheirParameters)
{
    ControllerMidiState& state = mController->MidiControl().GetState();
    mHandler.mRestarts.clear();
    // The channel is the entry of "All", "1" to "16" the value selects; the host hears of a new one.
    struct Channel
    {
        float mValue;
        std::int32_t mChannel;
        std::size_t mRestarts;
    };
    for (const Channel& test :
         {Channel{3.5f / 17.0f, 3, 1}, Channel{3.2f / 17.0f, 3, 1}, Channel{0.0f, 0, 2}, Channel{1.0f, 16, 3}})
    {
        SCOPED_TRACE(test.mValue * 17.0f);
        Set(0, "MIDI Channel", test.mValue);
        EXPECT_EQ(state.mMidiInputChannel, test.mChannel);
        EXPECT_EQ(Restarts(Steinberg::Vst::kMidiCCAssignmentChanged), test.mRestarts);
    }
    // The takeover mode that assignments of the global mode use: "None", "Hook", "Scale".
    for (const auto& [value, mode] : {std::pair{0.0f, 0}, std::pair{0.5f, 1}, std::pair{0.9f, 2}, std::pair{0.1f, 0}})
    {
        Set(0, "MIDITakeOverMode", value);
        EXPECT_EQ(state.mGlobalTakeoverMode.load(), mode) << value;
    }

    // While learning, only the choice of a controller acts.
    Set(0, "MIDI Assign", 1.0f);
    EXPECT_TRUE(state.mLearnOn.load());
    Set(0, "MIDI Channel", 5.5f / 17.0f);
    Set(0, "MIDITakeOverMode", 0.9f);
    EXPECT_EQ(state.mMidiInputChannel, 16);
    EXPECT_EQ(state.mGlobalTakeoverMode.load(), 0);
    const BaseParameter* list = mController->FindParameter(Id("MIDI Controller"));
    ASSERT_NE(list, nullptr);
    const std::vector<std::string>& names = list->GetItems();
    const auto mkII = std::find(names.begin(), names.end(), "Talvex mkII");
    ASSERT_NE(mkII, names.end());
    Set(0, "MIDI Controller", static_cast<float>(mkII - names.begin()) / static_cast<float>(names.size() - 1));
    const auto chosenName = [&] {
        const auto data = mController->GetParamData(Id("MidiControllerName"));
        return data.mIsData && data.mBytes != nullptr ? std::string(reinterpret_cast<const char*>(data.mBytes))
                                                      : std::string();
    };
    EXPECT_EQ(chosenName(), "Talvex mkII");
    Set(0, "MIDI Assign", 0.0f);
    EXPECT_FALSE(state.mLearnOn.load());
    Set(0, "MIDI Channel", 5.5f / 17.0f);
    EXPECT_EQ(state.mMidiInputChannel, 5);
}

TEST_F(ControllerHardwareCommands, TheRulesActOnTheIdTheirKindHoldsNowWhenTheTablesMoveIt)
{
    ControllerMidiState& state = mController->MidiControl().GetState();
    // Slot 0's entry of a kind in whichever table holds it.
    const auto entry = [&](const char* kind) -> std::int32_t& {
        const std::optional<ReservedKindPlace> place = FindReservedKind(kind);
        EXPECT_TRUE(place.has_value()) << kind;
        ReservedParamTables& tables = mController->GetReservedTablesForUpdate();
        const std::size_t index = place ? place->mIndex : 0;
        if (place && place->mTable == 1)
            return tables.mTableB[0][index];
        if (place && place->mTable == 2)
            return tables.mTableC[0][index];
        return tables.mTableA[0][index];
    };
    struct Case
    {
        const char* mKind;
        /** The kind whose parameter takes the rule while the tables are moved. */
        const char* mTo;
        float mOn;
        std::function<std::int32_t()> mHeard;
        /** What the rule made of the other parameter's value, and of its own parameter's. */
        std::int32_t mActed;
        std::int32_t mActedOwn;
    };
    const Case cases[] = {
        {"MIDI Assign", "StartPage", 1.0f, [&] { return static_cast<std::int32_t>(state.mLearnOn.load()); }, 1, 1},
        {"LatencyUpdated", "StartPage", 1.0f,
         [&] { return static_cast<std::int32_t>(Restarts(Steinberg::Vst::kLatencyChanged)); }, 1, 1},
        // The takeover mode's list ("None", "Hook", "Scale"): its last entry is channel 2; the
        // channel list's ("All", "1" to "16") is 16.
        {"MIDI Channel", "MIDITakeOverMode", 1.0f, [&] { return state.mMidiInputChannel.load(); }, 2, 16},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mKind);
        mHandler.mRestarts.clear();
        const std::uint32_t own = Id(test.mKind);
        const std::uint32_t moved = Id(test.mTo);
        ASSERT_NE(own, moved);
        const std::int32_t before = test.mHeard();
        ASSERT_NE(before, test.mActed);

        // The kind's entry now names the other parameter: its own no longer acts, the other does.
        // The tables are the message thread's: written there, so its own drain never reads them mid-write.
        CallOnMessageThread([&] { entry(test.mKind) = static_cast<std::int32_t>(moved); });
        EXPECT_EQ(Id(test.mKind), moved);
        SetId(0, own, test.mOn);
        EXPECT_EQ(test.mHeard(), before);
        SetId(0, moved, test.mOn);
        EXPECT_EQ(test.mHeard(), test.mActed);
        SetId(0, moved, 0.0f);

        // Back in place, the kind's own parameter acts again.
        CallOnMessageThread([&] { entry(test.mKind) = static_cast<std::int32_t>(own); });
        mHandler.mRestarts.clear();
        SetId(0, own, 0.0f);
        const std::int32_t settled = test.mHeard();
        SetId(0, moved, test.mOn);
        EXPECT_EQ(test.mHeard(), settled);
        SetId(0, own, test.mOn);
        EXPECT_EQ(test.mHeard(), test.mActedOwn);
        SetId(0, own, 0.0f);
        SetId(0, moved, 0.0f);
    }
}

TEST_F(ControllerHardwareCommands, AStepBuildsThePanelOfAPageThatWaitsAndSignalsIt)
{
    const auto& rows = FillBrowser();
    ASSERT_EQ(rows.size(), 3u);
    // The editor's browser waits on a page not built yet: the maker builds its panel and view.
    struct Panel : Quilvane::JuceQuilvaneLib::IPresetBrowserPanel
    {
        void DisplayMissingFilePopup(const std::string&) override {}
        bool IsPanelShowing() const override { return false; }
        void SignalHardwareBrowsing() override { ++mSignals; }
        int mSignals = 0;
    } panel;
    controllertest::QuietBrowserView view;
    int built = 0;
    std::size_t stepsAtBuild = 0;
    CallOnMessageThread([&] {
        Browser().View().SetBrowserViewMaker(
            [&] {
                ++built;
                stepsAtBuild = Usage("Browse Filter");
                Browser().View().SetPresetBrowser(&panel);
                Browser().View().SetBrowserView(&view);
            },
            &panel);
    });
    // A step of the filter encoder (it browses the filters here).
    Set(0, "Browse Filter", 65.0f / 127.0f);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(Usage("Browse Filter"), 1u);
    // Built before the step, as at an opening that built it: the page's set-up starts
    // the browsing afresh, which after the step would undo where the step went.
    EXPECT_EQ(stepsAtBuild, 0u) << "the page was built after the step";
    EXPECT_EQ(panel.mSignals, 1) << "the built panel brings its page forward";
    // Built, the next step signals the panel again and builds nothing.
    Set(0, "Browse Filter", 65.0f / 127.0f);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(panel.mSignals, 2);
    CallOnMessageThread([&] {
        Browser().View().SetBrowserViewMaker(nullptr, nullptr);
        Browser().View().SetPresetBrowser(nullptr);
        Browser().View().SetBrowserView(nullptr);
    });
}

TEST_F(ControllerHardwareCommands, TheFilterPageServiceBuildsTheViewOfAPageThatWaitsAndShowsIt)
{
    ASSERT_EQ(FillBrowser().size(), 3u);
    struct View : controllertest::QuietBrowserView
    {
        void ShowPanel() override { ++mShown; }
        int mShown = 0;
    } view;
    int built = 0;
    CallOnMessageThread([&] {
        Browser().View().SetBrowserViewMaker(
            [&] {
                ++built;
                Browser().View().SetBrowserView(&view);
            },
            &view);
    });
    const auto& services = mController->GetOutputHWManager()->GetServices();
    ASSERT_TRUE(services.showFilterPanel);
    CallOnMessageThread([&] { services.showFilterPanel(); });
    EXPECT_EQ(built, 1);
    EXPECT_EQ(view.mShown, 1) << "the view built for the filter page is brought forward";
    CallOnMessageThread([&] { services.showFilterPanel(); });
    EXPECT_EQ(built, 1);
    EXPECT_EQ(view.mShown, 2);
    CallOnMessageThread([&] {
        Browser().View().SetBrowserViewMaker(nullptr, nullptr);
        Browser().View().SetBrowserView(nullptr);
    });
}

TEST_F(ControllerHardwareCommands, ShiftReleasedShowsTheSelectionWhileAnEditorIsOpenItsPageBuiltOrNot)
{
    const auto& rows = FillBrowser();
    ASSERT_EQ(rows.size(), 3u);
    controllertest::QuietBrowserView view;
    struct Case
    {
        const char* mName;
        bool mView;
        bool mMaker;
        bool mShows;
    };
    const Case cases[] = {
        {"page built", true, false, true},
        {"page waiting", false, true, true},
        {"editor closed", false, false, false},
    };
    OutputHWManager& hardware = *mController->GetOutputHWManager();
    for (const Case& c : cases)
    {
        int built = 0;
        CallOnMessageThread([&] {
            if (c.mView)
                Browser().View().SetBrowserView(&view);
            if (c.mMaker)
                Browser().View().SetBrowserViewMaker([&] { ++built; }, &view);
            Quilvane::JuceQuilvaneLib::PresetData stale;
            stale.id.name = "stale";
            hardware.ShowPreset(stale, false, false);
        });
        ASSERT_EQ(hardware.GetShownPreset().id.name, "stale") << c.mName;
        Set(0, "HW Controller Shift", 1.0f);
        Set(0, "HW Controller Shift", 0.0f);
        std::string shown;
        CallOnMessageThread([&] { shown = hardware.GetShownPreset().id.name; });
        if (c.mShows)
            EXPECT_EQ(shown, CurrentPreset()) << c.mName;
        else
            EXPECT_EQ(shown, "stale") << c.mName;
        EXPECT_EQ(built, 0) << c.mName << ": the selection needs no page";
        CallOnMessageThread([&] {
            Browser().View().SetBrowserViewMaker(nullptr, nullptr);
            Browser().View().SetBrowserView(nullptr);
        });
    }
}

TEST_F(ControllerHardwareCommands, OneEncoderBrowsesPresetsOrWithShiftTheFiltersOnAControllerThatFixesItsBrowsing)
{
    const auto& rows = FillBrowser();
    ASSERT_EQ(rows.size(), 3u);
    CallOnMessageThread([&] {
        mController->GetOutputMidiManager()->GetDescriptions().FindController("Talvex mk3").flags |= kFixBrowsingParams;
    });
    ASSERT_NE(mController->GetSelectedControllerFlags() & kFixBrowsingParams, 0u);
    Accessibility::SetEnabled(true);

    // A browser panel that is not on screen hears of each step.
    struct Panel : Quilvane::JuceQuilvaneLib::IPresetBrowserPanel
    {
        void DisplayMissingFilePopup(const std::string&) override {}
        bool IsPanelShowing() const override { return mShowing; }
        void SignalHardwareBrowsing() override { ++mSignals; }
        void CloseFilterOverlay() override { ++mOverlayCloses; }
        bool mShowing = false;
        int mSignals = 0;
        int mOverlayCloses = 0;
    } panel;
    CallOnMessageThread([&] { Browser().View().SetPresetBrowser(&panel); });

    // Without SHIFT the filter encoder browses presets, loading each: the first step says what
    // is browsed, the next one only the name.
    Set(0, "Browse Filter", 65.0f / 127.0f);
    EXPECT_TRUE(WaitFor([&] { return CurrentPreset() == rows[1].mId.name; })) << CurrentPreset();
    EXPECT_EQ(Accessibility::GetLastAnnouncement(), "Browsing presets, " + rows[1].mId.name);
    Set(0, "Browse Filter", 65.0f / 127.0f);
    EXPECT_TRUE(WaitFor([&] { return CurrentPreset() == rows[2].mId.name; })) << CurrentPreset();
    EXPECT_EQ(Accessibility::GetLastAnnouncement(), rows[2].mId.name);
    EXPECT_EQ(Usage("Browse Preset"), 2u);
    EXPECT_EQ(Usage("Browse Filter"), 0u);
    EXPECT_EQ(panel.mSignals, 2);
    panel.mShowing = true;

    // With SHIFT held the preset encoder browses the filters and loads nothing.
    Set(0, "HW Controller Shift", 1.0f);
    Set(0, "Browse Preset", 65.0f / 127.0f);
    EXPECT_EQ(Usage("Browse Filter"), 1u);
    EXPECT_EQ(Usage("Browse Preset"), 2u);
    EXPECT_EQ(CurrentPreset(), rows[2].mId.name);
    EXPECT_TRUE(Browser().Browsing().IsHardwareFilterBrowsing());
    // Its push validates the filter on the release; held, it loads no preset.
    Set(0, "Validate Preset", 1.0f);
    EXPECT_EQ(Usage("Validate Filter"), 0u);
    CallOnMessageThread([&] { mController->OnValidateLongPress(); });
    EXPECT_FALSE(mController->IsValidateLongPressFired());
    Set(0, "Validate Preset", 0.0f);
    EXPECT_EQ(Usage("Validate Filter"), 1u);
    EXPECT_EQ(Usage("Validate Preset"), 0u);
    EXPECT_EQ(panel.mSignals, 2);
    // Releasing SHIFT closes the panel's filter overlay; holding it did not.
    EXPECT_EQ(panel.mOverlayCloses, 0);
    Set(0, "HW Controller Shift", 0.0f);
    EXPECT_EQ(panel.mOverlayCloses, 1);
    EXPECT_FALSE(Browser().Browsing().IsHardwareShiftHeld());
    Accessibility::SetEnabled(false);

    // Without a preset browser controller the commands do nothing (the change is logged).
    const std::string last = rows[2].mId.name;
    CallOnMessageThread([&] { mController->GetPresetManager()->SetBrowserController(nullptr); });
    EXPECT_THROW(mController->SignalBrowserPanel(), std::runtime_error);
    Set(0, "HW Controller Shift", 0.0f);
    Set(0, "Browse Filter", 65.0f / 127.0f);
    Set(0, "Next Preset", 1.0f);
    EXPECT_EQ(CurrentPreset(), last);
}

TEST_F(ControllerHardwareCommands, AValidatePressLoadsOnItsReleaseOrOnceWhenHeldASecond)
{
    const auto& rows = FillBrowser();
    ASSERT_EQ(rows.size(), 3u);
    Quilvane::JuceQuilvaneLib::PresetBrowserController& browser = Browser();
    // A short press loads the highlighted preset when it is released.
    CallOnMessageThread([&] { browser.Stepping().BrowseStep(1, 0.0f); });
    Set(0, "Validate Preset", 1.0f);
    EXPECT_TRUE(browser.Browsing().IsValidatePressed());
    EXPECT_EQ(CurrentPreset(), rows[0].mId.name);
    Set(0, "Validate Preset", 0.0f);
    EXPECT_TRUE(WaitFor([&] { return CurrentPreset() == rows[1].mId.name; })) << CurrentPreset();
    EXPECT_EQ(Usage("Validate Preset"), 1u);

    // Held a second: the long press loads, the release loads nothing more.
    CallOnMessageThread([&] { browser.Stepping().BrowseStep(1, 0.0f); });
    Set(0, "Validate Preset", 1.0f);
    CallOnMessageThread([&] {
        mController->OnValidateLongPress();
        mController->OnValidateLongPress();
    });
    EXPECT_TRUE(mController->IsValidateLongPressFired());
    EXPECT_TRUE(WaitFor([&] { return CurrentPreset() == rows[2].mId.name; })) << CurrentPreset();
    Set(0, "Validate Preset", 0.0f);
    EXPECT_FALSE(mController->IsValidateLongPressFired());
    EXPECT_EQ(Usage("Validate Preset"), 1u);
    // The controller's own writes press nothing.
    Set(2, "Validate Preset", 1.0f);
    EXPECT_FALSE(browser.Browsing().IsValidatePressed());
}

// A filter snapshot chosen on the hardware: its odd steps leave the filter view and record the
// snapshot's number; an even step, and a source the browse commands refuse, do nothing.
TEST_F(ControllerHardwareCommands, AFilterSnapshotsOddStepLeavesTheFilterViewAndRecordsItsNumber)
{
    ASSERT_EQ(FillBrowser().size(), 3u);
    const auto snapshots = [&] {
        std::vector<std::int32_t> numbers;
        for (const auto& event : mController->GetPresetManager()->mStatisticEvents)
            if (std::get<0>(event) == "HW" && std::get<1>(event) == "Snapshot")
                numbers.push_back(std::get<2>(event));
        return numbers;
    };
    struct Case
    {
        std::int32_t mSource;
        float mValue;
        bool mLeaves;
        std::vector<std::int32_t> mNumbers; // every snapshot number recorded so far
    };
    const Case cases[] = {
        {0, 2.0f / 128.0f, false, {}},       // an even step
        {3, 3.0f / 128.0f, false, {}},       // a preset's value, refused
        {0, 3.0f / 128.0f, true, {2}},       // from the host
        {5, 127.0f / 128.0f, true, {2, 64}}, // from the hardware, the last step
        {5, 1.0f, true, {2, 64, 64}},        // held at the top
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.mSource) + " " + std::to_string(test.mValue));
        if (!Browser().Browsing().IsCategoryBrowsing())
        {
            Set(0, "Active Filter Category", 0.0f);
            Set(0, "Active Filter Category", 1.0f);
        }
        ASSERT_TRUE(Browser().Browsing().IsCategoryBrowsing());
        Set(test.mSource, "Select TalvexMk2 Filter", test.mValue);
        EXPECT_EQ(Browser().Browsing().IsCategoryBrowsing(), !test.mLeaves);
        EXPECT_EQ(snapshots(), test.mNumbers);
    }
}

TEST_F(ControllerHardwareCommands, TheBrowserButtonsFollowTheirRules)
{
    const auto& rows = FillBrowser();
    ASSERT_EQ(rows.size(), 3u);
    struct Case
    {
        const char* mName;
        std::int32_t mSource;
        float mValue;
        const char* mEvent;  // the usage event recorded, or none
        const char* mPreset; // the preset loaded after it
    };
    const std::string alpha = rows[0].mId.name;
    const std::string beta = rows[1].mId.name;
    const std::vector<Case> cases = {
        {"Next Preset", 2, 1.0f, nullptr, "Alpha"},        // the controller's own write
        {"Next Preset", 0, 0.0f, nullptr, "Alpha"},        // a release
        {"Next Preset", 0, 1.0f, "Next", "Beta"},          // from the host
        {"Previous Preset", 5, 1.0f, "Previous", "Alpha"}, // from the hardware
        {"Clear Filters", 0, 1.0f, nullptr, "Alpha"},      // the hardware's only
        {"Clear Filters", 5, 0.0f, nullptr, "Alpha"},
        {"Clear Filters", 5, 1.0f, "Clear Filter", "Alpha"},
        {"Active Filter Category", 3, 1.0f, nullptr, "Alpha"},
        {"Active Filter Category", 0, 1.0f, "Active Filter Category", "Alpha"},
        {"Next Preset", 0, 0.0f, nullptr, "Alpha"},
        {"Next Preset", 0, 1.0f, "Next", "Beta"}, // in the category view: a preset, and the status
        {"Active Filter Preset", 0, 1.0f, "Active Filter Preset", "Beta"},
    };
    CallOnMessageThread([&] { Browser().View().SetAnnouncementsEnabled(true); });
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.mName) + " " + std::to_string(test.mSource) + " " + std::to_string(test.mValue));
        const std::size_t before = test.mEvent != nullptr ? Usage(test.mEvent) : 0;
        Set(test.mSource, test.mName, test.mValue);
        if (test.mEvent != nullptr)
        {
            EXPECT_EQ(Usage(test.mEvent), before + 1);
        }
        const std::string expected = std::string(test.mPreset) == "Alpha" ? alpha : beta;
        EXPECT_TRUE(WaitFor([&] { return CurrentPreset() == expected; })) << CurrentPreset();
    }
    EXPECT_EQ(Usage("Clear Filter"), 1u);
    EXPECT_EQ(Usage("Next"), 2u);
    // Entering the category view said where the browser is; after the step there the browse
    // status said it again.
    const std::vector<std::string>& spoken = Browser().View().GetAnnouncements();
    EXPECT_EQ(std::count_if(spoken.begin(), spoken.end(),
                            [](const std::string& text) { return text.rfind("Browsing Root, ", 0) == 0; }),
              2);
    EXPECT_TRUE(mController->IsActiveFilterCategory());
    EXPECT_TRUE(mController->IsActiveFilterPreset());
    // Entering the category view went to the filters; leaving it left them.
    EXPECT_FALSE(Browser().Browsing().IsCategoryBrowsing());

    // The multi-filter selection is never accepted: a press ends back at 0.
    Set(0, "Select Multi Filter", 1.0f);
    EXPECT_EQ(Value("Select Multi Filter"), 0.0f);

    // The hardware asks for every value: each action of the description sends its parameter's
    // value (here the light of a button the description is given); from the host nothing is sent.
    OutputMidiManager& output = *mController->GetOutputMidiManager();
    const std::uint32_t button = Id("TransposePlus");
    CallOnMessageThread([&] {
        ActionEntry light;
        light.type = kSetLed;
        light.version = 3;
        light.paramId = static_cast<std::int32_t>(button);
        light.itemId = 20;
        output.GetDescriptions().FindController("Talvex mk3").paramActions[button] = light;
        output.lastSentValues.erase(static_cast<std::int32_t>(button));
    });
    const auto sent = [&] {
        bool found = false;
        CallOnMessageThread([&] { found = output.lastSentValues.count(static_cast<std::int32_t>(button)) != 0; });
        return found;
    };
    Set(0, "SendValuesToMIDIController", 1.0f);
    Set(0, "SendValuesToMIDIController", 0.0f);
    EXPECT_FALSE(sent());
    // This controller paces its messages: they leave one per tick of the manager's timer.
    Set(5, "SendValuesToMIDIController", 1.0f);
    EXPECT_TRUE(WaitFor(sent));

    // A MIDI event of the controller reaches the browser.
    const std::int32_t events = Browser().View().GetMidiEventCount();
    Set(0, "MidiEvent", 1.0f);
    EXPECT_EQ(Browser().View().GetMidiEventCount(), events + 1);

    // Accessibility is switched by the host or the editor, never by the controller's own writes.
    Set(0, "EnableAccessibility", 1.0f);
    EXPECT_TRUE(Accessibility::IsEnabled());
    Set(2, "EnableAccessibility", 0.0f);
    EXPECT_TRUE(Accessibility::IsEnabled());
    Set(0, "EnableAccessibility", 0.0f);
    EXPECT_FALSE(Accessibility::IsEnabled());
}

TEST_F(ControllerHardwareCommands, ThePartPagesStepAPartsMidiChannelAndTheEditedKeyRangeBound)
{
    // Channels "All", "1" to "16": a step moves one entry, clamped at both ends.
    struct Step
    {
        std::int32_t mPart;
        std::int32_t mDelta;
        std::int32_t mResult;
        float mChannel1;
    };
    for (const Step& test :
         {Step{1, 1, 0, 1.0f / 16.0f}, Step{1, -3, 0, 0.0f}, Step{1, 20, 0, 1.0f}, Step{3, 1, 1, 1.0f}})
    {
        SCOPED_TRACE(std::to_string(test.mPart) + " " + std::to_string(test.mDelta));
        std::int32_t result = -1;
        CallOnMessageThread([&] { result = mController->ShiftPartMidiChannel(test.mPart, test.mDelta); });
        EXPECT_EQ(result, test.mResult);
        EXPECT_FLOAT_EQ(Value("Slot1_MidiChannel"), test.mChannel1);
        EXPECT_EQ(Value("Slot2_MidiChannel"), 0.0f);
    }

    // The bound the manager edits (0 part 1 low, 1 part 1 high, 2 part 2 low, 3 part 2 high).
    OutputHWManager& hardware = *mController->GetOutputHWManager();
    const auto note = [&](const char* name) { return static_cast<int>(ReservedStepIndex(128, Value(name))); };
    CallOnMessageThread([&] {
        hardware.PartPages().SetPartEdit(1, true);
        mController->ShiftPartRangeBound(-12);
        hardware.PartPages().SetPartEdit(2, true);
        mController->ShiftPartRangeBound(60);
        mController->ShiftPartRangeBound(1);
        hardware.PartPages().SetPartEdit(0, true);
        mController->ShiftPartRangeBound(-1);
    });
    EXPECT_EQ(note("Slot1_LowNote"), 0);
    EXPECT_EQ(note("Slot1_HighNote"), 115);
    EXPECT_EQ(note("Slot2_LowNote"), 61);
    EXPECT_EQ(note("Slot2_HighNote"), 127);

    // The part pages of the hardware reach these through the manager's services: a part's
    // octave (octaves "-2" to "2", "0" at first) steps and is announced, its channel steps.
    const OutputHWManager::Services& services = hardware.GetServices();
    ASSERT_TRUE(services.partOctaveStep && services.partChannelStep);
    Accessibility::SetEnabled(true);
    CallOnMessageThread([&] {
        services.partOctaveStep(2, 1);
        services.partChannelStep(2, 2);
    });
    const auto octave = [&](const char* name) { return ReservedStepIndex(5, Value(name)); };
    EXPECT_EQ(octave("Slot2_TransposeOctave"), 3u);
    EXPECT_EQ(octave("Slot1_TransposeOctave"), 2u);
    EXPECT_EQ(Accessibility::GetLastAnnouncement(), "Octave Part 2 1");
    EXPECT_FLOAT_EQ(Value("Slot2_MidiChannel"), 2.0f / 16.0f);
    CallOnMessageThread([&] { services.partOctaveStep(1, -1); });
    EXPECT_EQ(octave("Slot1_TransposeOctave"), 1u);
    EXPECT_EQ(Accessibility::GetLastAnnouncement(), "Octave Part 1 -1");
    Accessibility::SetEnabled(false);
}
} // namespace hardwarecommandstest
