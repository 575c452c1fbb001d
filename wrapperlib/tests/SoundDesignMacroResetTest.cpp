// The sound designer's reset of one macro on the product's preset manager and a
// running controller: the preset file's macro parameters are removed, the
// preset is applied to the instrument as its whole state, and it is saved back
// with that macro at its defaults, the other macro and the sound as they were.

#include "PresetManagerTestSupport.h"

#include "../../basictools/tests/LogLinesCapture.h"

#include "Preset/PresetManager.h"
#include "Preset/SpellChecker.h"
#include "Processing/MessageThreadCall.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "VST3/BaseController.h"
#include "sounddesign/SoundDesignerModeController.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace macroresettest
{
namespace jql = Quilvane::JuceQuilvaneLib;
namespace sdm = Quilvane::JuceQuilvaneLib::SoundDesignManager;
namespace stdfs = std::filesystem;
using Quilvane::WrapperLib::CallOnMessageThread;

constexpr const char* kMacroResetPack = "Glass";

class MacroResetOnTheInstrument : public presetmanagertest::ManagerOnAController
{
public:
    MacroResetOnTheInstrument() : ManagerOnAController("macroreset") {}

    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "macro-reset",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n"
            "<param name=\"__Macro1\" defaultvalnorm=\"0\"/>\n<param name=\"__Macro2\" defaultvalnorm=\"0\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"__Macro1_Name\" datasize=\"32\"/>\n<param name=\"__Macro2_Name\" datasize=\"32\"/>\n");
    }

protected:
    void TearDown() override
    {
        CallOnMessageThread([this] {
            mDesigner.reset();
            mManager->SetBrowserController(nullptr);
        });
    }

    static jql::PresetData Preset(const std::string& name, float cutoff, float macro2, const std::string& macro2Name)
    {
        jql::PresetData preset;
        preset.id = jql::PresetDataId(kMacroResetPack, name, "Pad", "Mira Solberg", 0);
        preset.id.subtype = "Warm Pad";
        preset.id.instrumentIndex = jql::PresetBrowserController::kProductKey;
        preset.id.instrumentVersion = "1.0";
        preset.id.isFactory = true;
        preset.values = {{"Cutoff", cutoff}, {"__Macro1", 0.25f}, {"__Macro2", macro2}};
        preset.textValues = {{"__Macro1_Name", "Drive"}, {"__Macro2_Name", macro2Name}};
        return preset;
    }

    /** The pack's preset files below the presets folder, the database filled from them, and
        the sound designer's controller on the pack. */
    std::string OpenPack(const jql::PresetData& preset)
    {
        const std::string presets = mFolder + "/presets";
        const std::string path = presets + "/" + jql::PresetData::GetPresetRelativePath(preset.id).string();
        stdfs::create_directories(stdfs::path(path).parent_path());
        jql::PresetData written = preset;
        EXPECT_TRUE(jql::WritePresetFile(path, written));
        mManager->mPresetsFolder = presets;
        CallOnMessageThread([&] {
            auto browser = std::make_unique<jql::PresetBrowserController>(presets + "/db.db3", mManager,
                                                                          std::vector<std::string>{"Orvella"});
            jql::PresetBrowserController* created = browser.get();
            mManager->SetBrowserController(std::move(browser));
            created->Initialize(true, false, false);
            mDesigner = std::make_unique<sdm::SoundDesignerModeController>(*mManager, 101, nullptr);
            mDesigner->SelectBank(kMacroResetPack);
        });
        return path;
    }

    std::unique_ptr<sdm::SoundDesignerModeController> mDesigner;
};

/** A name parameter back at its default holds no text. */
bool NoName(const jql::PresetData& preset, const std::string& key)
{
    const auto found = preset.textValues.find(key);
    return found == preset.textValues.end() || found->second.find_first_not_of('\0') == std::string::npos;
}

TEST_F(MacroResetOnTheInstrument, ResettingOneMacroSavesItAtItsDefaultsAndKeepsTheRest)
{
    const std::string path = OpenPack(Preset("Amber Pad", 0.8f, 0.9f, "Air"));
    // The instrument plays another preset whose macro 2 is set: the reset must not take its value.
    CallOnMessageThread([&] { ASSERT_TRUE(mManager->ApplyPresetData(Preset("Cold Bell", 0.2f, 0.6f, "Shine"))); });
    ASSERT_FLOAT_EQ(mManager->GetCurrentPresetData().values.at("__Macro2"), 0.6f);

    std::string status;
    CallOnMessageThread([&] {
        mDesigner->RunMacroReset(1, true);
        status = mDesigner->GetStatus().first;
    });
    EXPECT_EQ(status, "Reset Macros Done");

    jql::PresetData saved;
    ASSERT_TRUE(jql::ReadPresetFile(saved, path, 2));
    EXPECT_EQ(saved.id.name, "Amber Pad");
    EXPECT_EQ(saved.id.packName, kMacroResetPack);
    EXPECT_EQ(saved.id.instrumentIndex, jql::PresetBrowserController::kProductKey);
    EXPECT_EQ(saved.id.mode, 0);
    EXPECT_TRUE(saved.parts.empty());
    // Macro 2 regenerated by the instrument: its defaults, no name.
    EXPECT_FLOAT_EQ(saved.values.at("__Macro2"), 0.0f);
    EXPECT_TRUE(NoName(saved, "__Macro2_Name"));
    // Macro 1 and the sound as the file had them, without the wrapper's prefixes.
    EXPECT_FLOAT_EQ(saved.values.at("__Macro1"), 0.25f);
    EXPECT_EQ(saved.textValues.at("__Macro1_Name").c_str(), std::string("Drive"));
    EXPECT_FLOAT_EQ(saved.values.at("Cutoff"), 0.8f);
    for (const auto& [name, value] : saved.values)
        EXPECT_EQ(name.rfind("_Slot", 0), std::string::npos) << name;
    // One file for the preset, and the instrument now plays it.
    std::vector<std::string> files;
    for (const auto& entry : stdfs::directory_iterator(stdfs::path(path).parent_path()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"Amber Pad"});
    EXPECT_FLOAT_EQ(Value(2), 0.8f);
    EXPECT_EQ(mManager->GetCurrentPresetData().id.name, "Amber Pad");
}

TEST_F(MacroResetOnTheInstrument, APresetOfAnotherInstrumentIsNotApplied)
{
    CallOnMessageThread([&] { ASSERT_TRUE(mManager->ApplyPresetData(Preset("Cold Bell", 0.2f, 0.6f, "Shine"))); });
    jql::PresetData other = Preset("Foreign", 0.9f, 0.1f, "Other");
    other.id.instrumentIndex = 25;
    jql::PresetData multi = Preset("Multi", 0.9f, 0.1f, "Other");
    mManager->ConvertPresetToPatchwellSlot(multi, 1, false);
    multi.id.instrumentPart1 = 25;
    for (const jql::PresetData& refused : {other, multi})
    {
        bool applied = true;
        CallOnMessageThread([&] { applied = mManager->ApplyPresetData(refused); });
        EXPECT_FALSE(applied) << refused.id.name;
    }
    EXPECT_FLOAT_EQ(Value(2), 0.2f);
    EXPECT_EQ(mManager->GetCurrentPresetData().id.name, "Cold Bell");
    // Another thread applies only while it holds the message thread, as a job does.
    const jql::PresetData late = Preset("Late Bell", 0.375f, 0.6f, "Shine");
    EXPECT_FALSE(mManager->ApplyPresetData(late));
    EXPECT_FLOAT_EQ(Value(2), 0.2f);
    const testsupport::LogLinesCapture log({"internal"});
    std::thread([&] {
        const juce::MessageManagerLock lock;
        EXPECT_TRUE(lock.lockWasGained());
        EXPECT_TRUE(mManager->ApplyPresetData(late));
    }).join();
    // What the load asks of the message thread ran at once, under the job's lock.
    EXPECT_TRUE(log.LinesWith("Timeout waiting for the message thread").empty());
    EXPECT_FLOAT_EQ(Value(2), 0.375f);
    EXPECT_EQ(mManager->GetCurrentPresetData().id.name, "Late Bell");
}
TEST_F(MacroResetOnTheInstrument, OnlyThisInstrumentsParameterDescriptionsAreAtHand)
{
    EXPECT_TRUE(mManager->LoadInstrumentParameters(mController->GetPresetInstrumentIndex()));
    EXPECT_TRUE(mManager->LoadInstrumentParameters(jql::PresetBrowserController::kProductKey));
    for (const std::int32_t other : {0, -1, 25, 60})
        EXPECT_FALSE(mManager->LoadInstrumentParameters(other)) << other;
}
} // namespace macroresettest
