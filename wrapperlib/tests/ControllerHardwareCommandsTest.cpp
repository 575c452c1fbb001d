// The product's controller with its own contents (and the part, tab and
// latency parameters a two-part instrument declares) and its controller
// descriptions, its MIDI outputs on a loopback factory: what the hardware's
// buttons do through their reserved parameters, which part the hardware
// targets, selects, shifts and removes, and how the save button counts.

#include "ControllerTestSupport.h"
#include "Midi/RecordingPort.h"

#include "Macros/ParamMappingMgr.h"
#include "Midi/OutputHWManager.h"
#include "Midi/OutputMidiManager.h"
#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "VST3/ControllerHostParams.h"

#include "DeclarativeUI/IUndoSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace hardwarecommandstest
{
using namespace Quilvane::WrapperLib;
using controllertest::WaitFor;
using Quilvane::JuceQuilvaneLib::PresetData;
using Quilvane::JuceQuilvaneLib::PresetDataId;

class CommandsController : public BaseController
{
public:
    LoopbackPortFactory* mFactory = nullptr;

protected:
    std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory() override
    {
        auto factory = std::make_unique<LoopbackPortFactory>(std::vector<std::string>{"Talvex mk3 MIDI"});
        mFactory = factory.get();
        return factory;
    }
};
using CommandsPtr = std::unique_ptr<CommandsController, controllertest::ControllerDeleter>;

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
        std::string parts = Plain("MapControllerTab") + Plain("ControllerTabSelect1") + Plain("ControllerTabSelect2") +
                            Plain("ControllerTabSelect3") + Plain("TransposePlus") + Plain("TransposeMinus") +
                            Plain("LatencyUpdated") + Plain("StartPage") + Plain("HardwareSaveLEDControl");
        for (const char* slot : {"Slot1", "Slot2"})
            parts += Choice(std::string(slot) + "_TransposeOctave", octaves, 2) +
                     Choice(std::string(slot) + "_Transpose", octaves, 2);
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
        mController = controllertest::InitialisedInHost<CommandsController>("Commands Host");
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
    CallOnMessageThread([&] { hardware.SelectSlotFromHardware(2); });
    EXPECT_EQ(Value("MapControllerTab"), tab);
    ASSERT_NE(mController->FindParamMappingMgr(), nullptr);
    EXPECT_FALSE(mController->FindParamMappingMgr()->IsHwSlotSelectBusy());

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
        EXPECT_EQ(Browser().mHardwareShift, test.mHeld);
    }
}

TEST_F(ControllerHardwareCommands, TheSaveButtonSavesFromTheHardwareWhenThePresetCanBeSavedAndLightsWhilePressed)
{
    SaveCounter toolbar;
    CallOnMessageThread([&] { Browser().SetToolbarBrowser(&toolbar); });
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
            hardware.SetPresetModified(true);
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
    CallOnMessageThread([&] { Browser().ForgetToolbar(&toolbar); });
}

TEST_F(ControllerHardwareCommands, TheHardwaresButtonsFollowTheirRules)
{
    // Part 1 follows the hardware's octave and transpose buttons; part 2 does not. The
    // parts' settings are five steps, "-2" to "2", from "0".
    mController->GetSlotRecords()[1].mTransferMode = true;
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
    EXPECT_EQ(Browser().mTabPressed, (std::array<bool, 3>{false, false, true}));
    SetId(5, tabs + 2, 0.0f);
    EXPECT_EQ(Browser().mTabPressed, (std::array<bool, 3>{false, false, false}));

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
} // namespace hardwarecommandstest
