// The sound-designer utilities on a real pack: preset files written with the
// preset writer, a real database, the jobs run on the job thread, and what
// they change read back with the preset reader, ls, sqlite3 and Python's csv.

#include "SoundDesignTestSupport.h"

#include "sounddesign/PresetNameEdits.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/PresetData.h"

#include "ExternalTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

using namespace sounddesigntest;
using Quilvane::JuceQuilvaneLib::ReadPresetFile;
using testsupport::CommandOutput;
using testsupport::ShellQuote;

namespace
{
/** Sets an environment variable for the life of the object. */
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value) : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (mOld)
            setenv(mName, mOld->c_str(), 1);
        else
            unsetenv(mName);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* mName;
    std::optional<std::string> mOld;
};

std::vector<std::string> Names(const std::vector<PresetDataId>& ids)
{
    std::vector<std::string> names;
    for (const PresetDataId& id : ids)
        names.push_back(id.packName + "/" + id.name);
    return names;
}
} // namespace

using SoundDesignerExportFolder = PackFixture;

TEST_F(SoundDesignerExportFolder, WithoutPreferenceTheReportsGoToTheDesktop)
{
    Open();
    const ScopedEnv home("HOME", folder.string());
    const ScopedEnv config("XDG_CONFIG_HOME", (folder / "config").string());
    fs::create_directories(folder / "Desktop");
    controller->RefreshExportFolder();
    EXPECT_EQ(controller->mExportFolder, folder.string() + "/Desktop/");
    // The desktop folder ends with "/": the report's path holds two, which the file system takes.
    const std::string report = controller->ExportFilePath("report.csv");
    EXPECT_EQ(report, folder.string() + "/Desktop//report.csv");
    std::ofstream(report) << "x\n";
    EXPECT_TRUE(fs::exists(folder / "Desktop" / "report.csv"));
}

TEST_F(SoundDesignerExportFolder, AChosenFolderIsKeptAsThePreferenceAndReported)
{
    Open();
    const std::string chosen = (folder / "reports").string();
    controller->SetExportFolder(chosen);
    EXPECT_EQ(manager.mPreferences.at({0, "SoundDesign_export_folder_path"}), chosen);
    EXPECT_FALSE(manager.mSavedAtOnce);
    EXPECT_EQ(controller->mExportFolder, chosen);
    EXPECT_EQ(controller->GetStatus().first, "New path : " + chosen);
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Success);

    // A job reads the preference again, on its own thread.
    manager.mPreferences[{0, "SoundDesign_export_folder_path"}] = "/elsewhere";
    std::string path;
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c, &path] { path = c->ExportFilePath("a.csv"); });
    EXPECT_EQ(path, "/elsewhere/a.csv");
}

using SoundDesignerProductPresets = PackFixture;

TEST_F(SoundDesignerProductPresets, EveryPackOfTheProductIsListedInByteOrder)
{
    Write("Deep One");
    Write("Bright", kGoodComment, GoodTraits(), "alpha");
    PresetTraits user = GoodTraits();
    user.factory = false;
    Write("Mine", kGoodComment, user, "Zeta User");
    Open();
    std::vector<PresetDataId> listed;
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c, &listed] { listed = c->CollectProductPresets(); });
    // "Glass Pack" < "Zeta User" < "alpha" in byte order; user packs are listed too.
    EXPECT_EQ(Names(listed), (std::vector<std::string>{"Glass Pack/Deep One", "Zeta User/Mine", "alpha/Bright"}));
    EXPECT_EQ(controller->GetStatus().first, "Getting all presets... ");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Warning);
}

TEST_F(SoundDesignerProductPresets, ADatabaseWithoutTheProductsPacksGivesNone)
{
    Open();
    EXPECT_TRUE(controller->CollectProductPresets().empty());
    manager.mBrowser = nullptr;
    EXPECT_THROW(controller->CollectProductPresets(), std::runtime_error);
}

using SoundDesignerNameRules = ::testing::Test;

TEST(SoundDesignerNameRules, AffixesAreAddedAtTheirEndAndRemovedAtTheirFirstOccurrence)
{
    struct Case
    {
        std::string name, affix;
        bool prefix, add;
        std::string expected;
    };
    const Case cases[] = {
        {"Pad", " V2", false, true, "Pad V2"},
        {"Pad", "Old ", true, true, "Old Pad"},
        // The first occurrence goes, with neither blank around it.
        {"Pad V2 V2", "V2", false, false, "Pad  V2"},
        // The suffix choice does not matter to a removal: the first occurrence is at the start.
        {"V2 Pad V2", "V2", false, false, " Pad V2"},
        {"Pad", "V2", true, false, "Pad"},
        {"Pad", "", false, false, "Pad"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdm::AffixedName(c.name, c.affix, c.prefix, c.add), c.expected) << c.name << " / " << c.affix;
}

TEST(SoundDesignerNameRules, WordsInCapitalsKeepTheirFirstCapitalOnly)
{
    const std::pair<std::string, std::string> cases[] = {
        {"DEEP BASS", "Deep Bass"}, {"FM_KEYS", "Fm_Keys"}, {"deep bass", "deep bass"},
        {"ABC-DEF", "Abc-def"},     {"PAD 2B", "Pad 2B"},   {"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(sdm::CaseConvertedName(name), expected) << name;
}

TEST(SoundDesignerNameRules, AnInstrumentIsFoundByItsCatalogNameOnly)
{
    const std::string product = Quilvane::JuceQuilvaneLib::InstrumentCatalog::GetName(101);
    ASSERT_FALSE(product.empty());
    EXPECT_EQ(sdm::InstrumentIndexOfName(product), 101);
    EXPECT_EQ(sdm::InstrumentIndexOfName("No Such Instrument"), 0);
    EXPECT_EQ(sdm::InstrumentIndexOfName(""), 0);
}

using SoundDesignerBulkEdits = PackFixture;

namespace
{
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

PresetData Reread(const fs::path& path)
{
    PresetData record;
    EXPECT_TRUE(ReadPresetFile(record, path.string(), 0)) << path;
    return record;
}
} // namespace

TEST_F(SoundDesignerBulkEdits, ARenameLeavesOneFileAndOneRowPerPreset)
{
    SKIP_WITHOUT(testsupport::HaveTool("sqlite3"), "sqlite3");
    Write("Pad");
    Write("Lead");
    Open();
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c] { c->AffixChange(false, true, " V2"); });
    EXPECT_EQ(controller->GetStatus().first, "Affix Changed");
    EXPECT_DOUBLE_EQ(controller->GetProgress(), 1.0);
    const std::vector<std::string> listed = Lines(CommandOutput("ls -1 " + ShellQuote(PackFolder().string())));
    EXPECT_EQ(listed, (std::vector<std::string>{"Lead V2", "Pad V2"}));
    EXPECT_EQ(Lines(presetdbtest::Sqlite3(Database(), "SELECT file_path FROM Preset_Id ORDER BY file_path;")),
              (std::vector<std::string>{(PackFolder() / "Lead V2").string(), (PackFolder() / "Pad V2").string()}));
    EXPECT_EQ(Reread(PackFolder() / "Pad V2").id.name, "Pad V2");
    EXPECT_EQ(Reread(PackFolder() / "Pad V2").id.comment, kGoodComment);

    // A removal goes through the same cycle, whatever the position choice.
    RunThreaded([c] { c->AffixChange(true, false, " V2"); });
    EXPECT_EQ(FilesIn(PackFolder()), (std::vector<std::string>{"Lead", "Pad"}));
    EXPECT_EQ(presetdbtest::Sqlite3(Database(), "SELECT COUNT(*) FROM Preset_Id;"), "2\n");
}

TEST_F(SoundDesignerBulkEdits, AFailedSaveKeepsTheOldFileAndItsRow)
{
    SKIP_WITHOUT(testsupport::HaveTool("sqlite3"), "sqlite3");
    const fs::path old = Write("Pad");
    const std::string before = testsupport::ReadFileBytes(old.string());
    Open();
    // A folder where the renamed preset would be written: the save fails, also for root.
    fs::create_directories(PackFolder() / "Pad V2");
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c] { c->AffixChange(false, true, " V2"); });
    EXPECT_EQ(testsupport::ReadFileBytes(old.string()), before);
    EXPECT_EQ(Lines(presetdbtest::Sqlite3(Database(), "SELECT file_path FROM Preset_Id;")),
              (std::vector<std::string>{old.string()}));
}

TEST_F(SoundDesignerBulkEdits, ANameThatWouldLeaveItsFolderIsNotSavedAndNothingIsDeleted)
{
    const fs::path old = Write("Pad");
    Open();
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c] { c->AffixChange(true, true, "../../"); });
    EXPECT_TRUE(fs::exists(old));
    EXPECT_EQ(FilesIn(PackFolder()), (std::vector<std::string>{"Pad"}));
    EXPECT_EQ(FilesIn(presets / "Orvella"), (std::vector<std::string>{"Factory"}));
    EXPECT_FALSE(fs::exists(folder / "Pad"));
}

TEST_F(SoundDesignerBulkEdits, AStopEndsTheRenameBeforeItsNextPreset)
{
    Write("Pad");
    Open();
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c] {
        c->RequestStop();
        c->AffixChange(false, true, " V2");
    });
    EXPECT_EQ(controller->GetStatus().first, "Setting Affix");
    EXPECT_EQ(FilesIn(PackFolder()), (std::vector<std::string>{"Pad"}));
}

TEST_F(SoundDesignerBulkEdits, NameCaseAndInstrumentEditsRewriteTheIdentity)
{
    Write("DEEP BASS");
    Open();
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c] { c->NameCaseConversion(); });
    EXPECT_EQ(controller->GetStatus().first, "Conversion Done");
    EXPECT_EQ(FilesIn(PackFolder()), (std::vector<std::string>{"Deep Bass"}));
    RunThreaded([c] { c->InstrumentIdChange("No Such Instrument"); });
    EXPECT_EQ(controller->GetStatus().first, "Instrument ID changed to  - Please reload the bank");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Success);
}

TEST_F(SoundDesignerBulkEdits, RenamingAllMacrosGivesTheDefaultNames)
{
    const fs::path path = Write("Pad");
    Open();
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c] { c->MacroRenaming(0, false); });
    EXPECT_EQ(controller->GetStatus().first, "Rename Macros Done");
    const PresetData record = Reread(path);
    EXPECT_EQ(record.textValues.at("__Macro1_Name"), "Brightness");
    EXPECT_EQ(record.textValues.at("__Macro2_Name"), "Timbre");
    EXPECT_EQ(record.textValues.at("__Macro3_Name"), "Time");
    EXPECT_EQ(record.textValues.at("__Macro4_Name"), "Movement");
    EXPECT_EQ(record.values, (std::map<std::string, float>{{"Master Volume", 0.5f}}));

    // The reformat gives each name one capital.
    PresetData shouting = record;
    shouting.textValues["__Macro1_Name"] = "BRIGHT";
    shouting.textValues["__Macro2_Name"] = "fx";
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(path.string(), shouting));
    RunThreaded([c] { c->MacroNameReformat(); });
    EXPECT_EQ(controller->GetStatus().first, "Reformat Macros Done");
    EXPECT_EQ(Reread(path).textValues.at("__Macro1_Name"), "Bright");
    EXPECT_EQ(Reread(path).textValues.at("__Macro2_Name"), "FX");
}

TEST_F(SoundDesignerBulkEdits, AMacroResetIsRefusedWhileAJobRuns)
{
    const fs::path path = Write("Pad");
    Open();
    std::atomic<bool> release{false};
    controller->RunJob(
        [&release] {
            while (!release)
                juce::Thread::sleep(1);
        },
        true);
    controller->RunMacroReset(0, false);
    EXPECT_EQ(controller->GetStatus().first, "A task is running. Wait or cancel it");
    EXPECT_EQ(controller->GetJobState(), sdm::JobState::Running);
    release = true;
    ASSERT_TRUE(PumpUntil([this] { return controller->GetJobState() == sdm::JobState::Finished; }, 60000));
    controller->ReportFinishedJob();

    // Idle: the reset runs here, on the message thread, and saves the preset.
    PresetData macros = Reread(path);
    macros.textValues["__Macro1_Name"] = "Bright";
    macros.values["__Macro1"] = 0.3f;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(path.string(), macros));
    controller->RunMacroReset(0, false);
    EXPECT_EQ(controller->GetStatus().first, "Reset Macros Done");
    const PresetData reset = Reread(path);
    EXPECT_EQ(reset.textValues.count("__Macro1_Name"), 0u);
    EXPECT_EQ(reset.values.count("__Macro1"), 0u);
    EXPECT_EQ(reset.values.at("Master Volume"), 0.5f);
}

TEST_F(SoundDesignerBulkEdits, SettingOneParameterChangesExactlyThatValueInEachPreset)
{
    std::vector<fs::path> paths;
    for (const char* name : {"Pad", "Lead", "Bass"})
    {
        paths.push_back(Write(name));
        PresetData record = Reread(paths.back());
        record.values["Cutoff"] = 0.7f;
        record.values["Reso"] = 0.1f;
        record.textValues["Sample"] = "a.wav";
        ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(paths.back().string(), record));
    }
    Open();
    std::vector<PresetData> before;
    for (const fs::path& path : paths)
        before.push_back(Reread(path));
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c] { c->ParameterSetting("Cutoff", "0.25", "="); });
    EXPECT_EQ(controller->GetStatus().first, "Cutoff  changed to 0.25 for 3 presets");
    for (std::size_t n = 0; n < paths.size(); ++n)
    {
        PresetData expected = before[n];
        expected.values["Cutoff"] = 0.25f;
        const PresetData after = Reread(paths[n]);
        EXPECT_EQ(after.values, expected.values) << paths[n];
        EXPECT_EQ(after.textValues, expected.textValues) << paths[n];
        EXPECT_EQ(after.id.name, expected.id.name);
    }
}

TEST_F(SoundDesignerBulkEdits, ParameterValuesOutsideTheRulesAreRefused)
{
    const fs::path path = Write("Pad");
    Open();
    const PresetData before = Reread(path);
    struct Case
    {
        std::string parameter, value, op;
        std::function<void(const PresetData&)> check;
    };
    const Case cases[] = {
        {"Master Volume", "1.5", "=", [](const PresetData& r) { EXPECT_EQ(r.values.at("Master Volume"), 0.5f); }},
        {"Missing", "0.5", "=", [](const PresetData& r) { EXPECT_EQ(r.values.count("Missing"), 0u); }},
        {"Missing", "word", "New", [](const PresetData& r) { EXPECT_EQ(r.textValues.count("Missing"), 0u); }},
        {"Added", "1", "New", [](const PresetData& r) { EXPECT_EQ(r.values.at("Added"), 1.0f); }},
    };
    sdm::SoundDesignerModeController* c = controller.get();
    for (const Case& k : cases)
    {
        // The done message counts every preset, refused or not.
        RunThreaded([c, &k] { c->ParameterSetting(k.parameter, k.value, k.op); });
        EXPECT_EQ(controller->GetStatus().first, k.parameter + "  changed to " + k.value + " for 1 presets");
        k.check(Reread(path));
    }
    // Every refusal left the preset's other values alone.
    PresetData after = Reread(path);
    after.values.erase("Added");
    EXPECT_EQ(after.values, before.values);
}

using SoundDesignerFilters = PackFixture;

TEST_F(SoundDesignerFilters, TheParameterFilterWritesACsvThatPythonReadsAndFillsTheResultList)
{
    SKIP_WITHOUT(testsupport::HaveTool("python3"), "python3");
    for (const auto& [name, cutoff] :
         std::vector<std::pair<std::string, float>>{{"Pad, Warm", 0.25f}, {"Lead", 0.75f}, {"Bass", 0.5f}})
    {
        const fs::path path = Write(name);
        PresetData record = Reread(path);
        record.values["Cutoff"] = cutoff;
        ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(path.string(), record));
    }
    Open();
    const fs::path reports = folder / "reports";
    fs::create_directories(reports);
    manager.mPreferences[{0, "SoundDesign_export_folder_path"}] = reports.string();
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c] { c->FilterPresetsByParameter("Cutoff", 2, 0.5f); });
    EXPECT_EQ(controller->GetStatus().first, "2 presets match. See the result list");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Success);
    const std::string csv = (reports / "Cutoff.csv").string();
    const std::string script = "import csv,sys\n"
                               "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                               "print(len(rows))\n"
                               "for r in rows: print(len(r), '|'.join(r))\n";
    const std::string out = CommandOutput("python3 -c " + ShellQuote(script) + " " + ShellQuote(csv));
    // Presets in the pack's order (by name), the values as a stream writes floats.
    EXPECT_EQ(out, "3\n2 Preset|Value\n2 " + (PackFolder() / "Bass").string() + "|0.5\n2 " +
                       (PackFolder() / "Lead").string() + "|0.75\n");
    ASSERT_EQ(browser->GetModel().mRows.size(), 2u);
    EXPECT_EQ(browser->GetModel().mRows[0].mFilePath, (PackFolder() / "Bass").string());
    EXPECT_GT(browser->GetModel().mRows[0].mKey, 0);
    EXPECT_EQ(browser->GetModel().mCurrentRow, -1);
}

TEST_F(SoundDesignerFilters, TheComparisonsOfTheFilterAreExact)
{
    const fs::path path = Write("Pad");
    PresetData record = Reread(path);
    record.values["Cutoff"] = 0.3f;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(path.string(), record));
    Open();
    manager.mPreferences[{0, "SoundDesign_export_folder_path"}] = folder.string();
    const float next = std::nextafter(0.3f, 1.0f);
    const std::tuple<std::uint32_t, float, bool> cases[] = {
        {0, 0.3f, true}, {0, next, false}, {1, 0.3f, true},  {2, 0.3f, true},  {3, 0.3f, false},
        {4, 0.2f, true}, {5, next, true},  {5, 0.3f, false}, {6, 0.3f, false},
    };
    sdm::SoundDesignerModeController* c = controller.get();
    for (const auto& [code, value, matches] : cases)
    {
        const float v = value;
        const std::uint32_t k = code;
        RunThreaded([c, k, v] { c->FilterPresetsByParameter("Cutoff", k, v); });
        EXPECT_EQ(controller->GetStatus().first,
                  matches ? std::string("1 presets match. See the result list") : std::string("No preset match"))
            << code << " " << value;
    }
    fs::remove(folder / "Cutoff.csv");
    RunThreaded([c] { c->FilterPresetsByParameter("Nowhere", 0, 0.0f); });
    EXPECT_EQ(controller->GetStatus().first, "No preset match");
    EXPECT_FALSE(fs::exists(folder / "Nowhere.csv"));
}

TEST_F(SoundDesignerFilters, TheDesignerFilterMatchesTheNameExactlyOrAll)
{
    Write("Pad");
    PresetTraits other = GoodTraits();
    other.designer = "Ola Brenn";
    Write("Lead", kGoodComment, other, "Second Pack");
    Open();
    sdm::SoundDesignerModeController* c = controller.get();
    const std::tuple<std::string, std::string, std::size_t> cases[] = {
        {"Ola Brenn", "1 presets match. See the result list", 1},
        {"ALL", "2 presets match. See the result list", 2},
        {"ola brenn", "No preset match", 2},
    };
    for (const auto& [designer, status, rows] : cases)
    {
        const std::string d = designer;
        RunThreaded([c, d] { c->SoundDesignerFilter(d); });
        EXPECT_EQ(controller->GetStatus().first, status) << designer;
        EXPECT_EQ(browser->GetModel().mRows.size(), rows) << designer;
    }
}

TEST_F(SoundDesignerFilters, OnMultiPresetsTheFilterLooksThePrefixedNameUpAndNamesItsFileSo)
{
    const fs::path path = Write("Duo");
    PresetData record = Reread(path);
    record.values["_Slot-1_Cutoff"] = 0.4f;
    record.values["Cutoff"] = 0.9f;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(path.string(), record));
    Open();
    manager.mPreferences[{0, "SoundDesign_export_folder_path"}] = folder.string();
    controller->mMultiPartPresets = true;
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c] { c->FilterPresetsByParameter("Cutoff", 3, 0.5f); });
    EXPECT_EQ(controller->GetStatus().first, "1 presets match. See the result list");
    EXPECT_TRUE(fs::exists(folder / "_Slot-1_Cutoff.csv"));
    EXPECT_FALSE(fs::exists(folder / "Cutoff.csv"));
}
