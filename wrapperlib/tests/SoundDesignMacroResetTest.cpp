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
#include "Macros/IMappingParams.h"
#include "VST3/IHostParamsHost.h"
#include "VST3/SlotData.h"
#include "Macros/ParamMappingMgr.h"
#include "Params/InstrumentParamDescArray.h"
#include "Resources.h"
#include "sounddesign/SoundDesignerModeController.h"
#include "VST3/ControllerSlotEngines.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>
#include <filesystem>
#include <fstream>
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
        const auto macro = [](int k) {
            const std::string n = std::to_string(k);
            return "<param name=\"__Macro" + n + "\" defaultvalnorm=\"0\" mappable=\"1\" nb_mapping=\"2\" " +
                   "mapping_param=\"Macro" + n + "_Mapped\"/>\n";
        };
        controllertest::InstallProduct(
            "macro-reset",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" display_name=\"Filter Cutoff\" defaultvalnorm=\"0.5\"/>\n"
            "<param name=\"Colour\" defaultvalnorm=\"0\"/>\n<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n" +
                macro(1) + macro(2) +
                "<param name=\"Shape\" display_name=\"Wave Shape\" default_item=\"0\"><item text=\"Sine\"/>"
                "<item text=\"Saw\"/><item text=\"Square\"/></param>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Macro Edited\" transmittedtoprocessor=\"0\" default_item=\"0\">"
            "<item text=\"Macro 1\"/><item text=\"Macro 2\"/></param>\n"
            "<param name=\"__Macro1_Name\" datasize=\"32\" is_macro_name_param=\"1\"/>\n"
            "<param name=\"__Macro2_Name\" datasize=\"32\" is_macro_name_param=\"1\"/>\n"
            "<param name=\"SamplePath\" display_name=\"Sample File\" datasize=\"16\"/>\n" +
                controllertest::MappingRows("__Macro1", "Macro1_Mapped", 2) +
                controllertest::MappingRows("__Macro2", "Macro2_Mapped", 2));
        // Macro 1 drives Cutoff by default, macro 2 Colour and Level.
        std::ofstream(Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/mapping.pref.xml")
            << "<rootnode><block name=\"Macro\" nbblock=\"2\"><param name=\"Mapped\" dest_slot=\"current\">"
               "<dest name=\"Cutoff\"/><dest name=\"Colour\"/><dest name=\"Level\"/></param></block>"
               "<defaultmappingmacro name=\"Test\"><macro name=\"Brightness\">"
               "<dest name=\"Cutoff\" min=\"_CUR_\" max=\"_CUR_ + 0.25\"/></macro>"
               "<macro name=\"Timbre\"><dest name=\"Colour\" min=\"0\" max=\"1\"/>"
               "<dest name=\"Level\" min=\"_CUR_\" max=\"_CUR_ + 0.5\"/></macro>"
               "</defaultmappingmacro></rootnode>\n";
    }

    std::uint32_t Id(const std::string& name) const
    {
        const auto found = Quilvane::WrapperLib::InstrumentParamDescArray::GetInstance()->FindParamIdByName(
            static_cast<std::uint32_t>(mController->HostParamsHost().SlotEngines().Slots()[0].mInstrumentIndex), name);
        EXPECT_TRUE(found.second) << name;
        return found.first;
    }

    /** The destination a live row drives. */
    std::int32_t LiveRow(std::size_t macro, std::size_t row)
    {
        Quilvane::WrapperLib::ParamMappingMgr& mappings = *mController->Face().FindParamMappingMgr();
        return mappings.Records().GetRowDestination(mappings.Records().GetMacros().at(macro).mRows.at(row));
    }

    /** The text a live macro-name parameter holds. */
    std::string LiveName(std::size_t macro)
    {
        const std::uint32_t id = mController->Face().FindParamMappingMgr()->Records().GetMacros().at(macro).mNameId;
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        const bool isData = mController->MappingParams().GetParamBytes(id, bytes, size);
        return isData && bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes)) : std::string();
    }

protected:
    void TearDown() override
    {
        // A set-up that failed before the manager was found has failed the test already.
        CallOnMessageThread([this] {
            mDesigner.reset();
            if (mManager != nullptr)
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
        preset.values = {{"Cutoff", cutoff}, {"Level", 0.375f}, {"__Macro1", 0.25f}, {"__Macro2", macro2}};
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

/** The destination a stored row names; -1 for none. */
std::int32_t StoredRow(const jql::PresetData& preset, const std::string& key)
{
    const auto found = preset.textValues.find(key);
    std::int32_t destination = -1;
    if (found != preset.textValues.end() && found->second.size() >= sizeof destination)
        std::memcpy(&destination, found->second.data(), sizeof destination);
    return destination;
}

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
    ASSERT_FLOAT_EQ(CurrentPresetData().values.at("__Macro2"), 0.6f);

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
    // Macro 2 regenerated by the instrument: at 0, with the description's rows and name; the
    // range of Level's row starts at the preset's Level.
    EXPECT_FLOAT_EQ(saved.values.at("__Macro2"), 0.0f);
    EXPECT_EQ(saved.textValues.at("__Macro2_Name").c_str(), std::string("Timbre"));
    EXPECT_EQ(StoredRow(saved, "Macro2_Mapped1"), std::int32_t(Id("Colour")));
    EXPECT_EQ(StoredRow(saved, "Macro2_Mapped2"), std::int32_t(Id("Level")));
    EXPECT_FLOAT_EQ(saved.values.at("Macro2_Mapped1_RangeStart"), 0.0f);
    EXPECT_FLOAT_EQ(saved.values.at("Macro2_Mapped1_RangeEnd"), 1.0f);
    EXPECT_FLOAT_EQ(saved.values.at("Macro2_Mapped2_RangeStart"), 0.375f);
    EXPECT_FLOAT_EQ(saved.values.at("Macro2_Mapped2_RangeEnd"), 0.875f);
    // Macro 1 and the sound as the file had them, without the wrapper's prefixes: macro 1
    // is not regenerated.
    EXPECT_FLOAT_EQ(saved.values.at("__Macro1"), 0.25f);
    EXPECT_EQ(saved.textValues.at("__Macro1_Name").c_str(), std::string("Drive"));
    EXPECT_EQ(StoredRow(saved, "Macro1_Mapped1"), -1);
    EXPECT_FLOAT_EQ(saved.values.at("Cutoff"), 0.8f);
    for (const auto& [name, value] : saved.values)
        EXPECT_EQ(name.rfind("_Slot", 0), std::string::npos) << name;
    // One file for the preset, and the instrument now plays it.
    std::vector<std::string> files;
    for (const auto& entry : stdfs::directory_iterator(stdfs::path(path).parent_path()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"Amber Pad"});
    EXPECT_FLOAT_EQ(Value(2), 0.8f);
    EXPECT_EQ(CurrentPresetData().id.name, "Amber Pad");
    EXPECT_EQ(LiveRow(1, 0), std::int32_t(Id("Colour")));
    EXPECT_EQ(LiveRow(0, 0), -1);
}

TEST_F(MacroResetOnTheInstrument, APresetOfAnotherInstrumentIsNotApplied)
{
    CallOnMessageThread([&] { ASSERT_TRUE(mManager->ApplyPresetData(Preset("Cold Bell", 0.2f, 0.6f, "Shine"))); });
    jql::PresetData other = Preset("Foreign", 0.9f, 0.1f, "Other");
    other.id.instrumentIndex = 25;
    jql::PresetData multi = Preset("Multi", 0.9f, 0.1f, "Other");
    mManager->ConvertPresetToPatchwellSlot(multi, 1, false);
    multi.id.instrumentPart1 = 25;
    // Both parts hold an instrument: this one plays one part, the other would be lost.
    jql::PresetData layered = Preset("Layered", 0.9f, 0.1f, "Other");
    mManager->ConvertPresetToPatchwellSlot(layered, 1, true);
    layered.id.instrumentPart2 = 25;
    for (const jql::PresetData& refused : {other, multi, layered})
    {
        bool applied = true;
        CallOnMessageThread([&] { applied = mManager->ApplyPresetData(refused); });
        EXPECT_FALSE(applied) << refused.id.name;
    }
    EXPECT_FLOAT_EQ(Value(2), 0.2f);
    EXPECT_EQ(CurrentPresetData().id.name, "Cold Bell");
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
    EXPECT_EQ(CurrentPresetData().id.name, "Late Bell");
}
TEST_F(MacroResetOnTheInstrument, OnlyThisInstrumentsParameterDescriptionsAreAtHand)
{
    EXPECT_TRUE(
        mManager->LoadInstrumentParameters(mController->HostParamsHost().SlotEngines().Slots()[0].mInstrumentIndex));
    EXPECT_TRUE(mManager->LoadInstrumentParameters(jql::PresetBrowserController::kProductKey));
    for (const std::int32_t other : {0, -1, 25, 60})
        EXPECT_FALSE(mManager->LoadInstrumentParameters(other)) << other;
}
TEST_F(MacroResetOnTheInstrument, GeneratingMacrosNamesTheEmptyOnesAndRefusesOneBeyondTheMacros)
{
    Quilvane::WrapperLib::ParamMappingMgr& mappings = *mController->Face().FindParamMappingMgr();
    ASSERT_EQ(mappings.Records().GetMacros().size(), 2u);
    bool generated = false;
    CallOnMessageThread([&] {
        ASSERT_TRUE(mManager->ApplyPresetData(Preset("Cold Bell", 0.2f, 0.6f, "Shine")));
        mappings.SetMappedParameterModel(mappings.Records().GetMacros()[0].mSourceId, std::int32_t(Id("Cutoff")), 0);
        generated = mManager->GenerateMacro(2, 0, false);
    });
    // After part 2: macro 1 drives Cutoff and keeps its name; macro 2 drives nothing and is named.
    EXPECT_TRUE(generated);
    EXPECT_EQ(LiveName(0), "Drive");
    EXPECT_EQ(LiveName(1), "Timbre");
    // After part 1 every handled macro is named.
    CallOnMessageThread([&] { generated = mManager->GenerateMacro(1, 0, true); });
    EXPECT_TRUE(generated);
    EXPECT_EQ(LiveName(0), "Brightness");
    EXPECT_EQ(LiveRow(0, 0), std::int32_t(Id("Cutoff")));
    const testsupport::LogLinesCapture log({"common"});
    CallOnMessageThread([&] { generated = mManager->GenerateMacro(1, 2, true); });
    EXPECT_FALSE(generated);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Trying to generate macro at 2").size(), 1u);
    }
    // Off the message thread without its lock nothing changes the instrument.
    EXPECT_FALSE(mManager->GenerateMacro(1, 0, false));
    EXPECT_FALSE(mManager->LoadSlotMappings(0, 1, true));
}
TEST_F(MacroResetOnTheInstrument, DisplayTextsComeFromTheInstrumentsDescriptions)
{
    const std::uint32_t own = jql::PresetBrowserController::kProductKey;
    ASSERT_TRUE(mManager->LoadInstrumentParameters(static_cast<std::int32_t>(own)));
    using Texts = std::pair<std::string, std::string>;
    struct Case
    {
        std::uint32_t instrument;
        const char* name;
        float value;
        Texts expected;
    };
    for (const Case& c :
         {Case{own, "Shape", 0.0f, {"Wave Shape", "Sine"}}, Case{own, "Shape", 0.5f, {"Wave Shape", "Saw"}},
          Case{own, "Shape", 1.0f, {"Wave Shape", "Square"}}, Case{own, "Cutoff", 0.25f, {"Filter Cutoff", "0.250"}},
          // Unknown parameter or instrument: the name and the value in decimal.
          Case{own, "Missing", 0.5f, {"Missing", "0.500000"}}, Case{25, "Cutoff", 0.5f, {"Cutoff", "0.500000"}}})
        EXPECT_EQ(mManager->GetParameterDisplayTexts(c.instrument, c.name, c.value), c.expected)
            << c.instrument << " " << c.name << " " << c.value;
    EXPECT_EQ(mManager->GetParameterDisplayNameByName(own, "SamplePath"), "Sample File");
    EXPECT_EQ(mManager->GetParameterDisplayNameByName(own, "Missing"), "Missing");
    EXPECT_EQ(mManager->GetParameterDisplayNameByName(25, "SamplePath"), "SamplePath");
}
} // namespace macroresettest
