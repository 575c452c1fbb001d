// The sound-designer controller on a real pack: preset files written with the
// preset writer, a real database, the validation on the job thread, the
// repairs checked on disk and in the database, the report read back with
// Python's csv module, and the job runner's refusals, stops and failures.

#include "SoundDesignTestSupport.h"

#include "Preset/PresetData.h"
#include "Resources.h"

#include <boost/filesystem/path.hpp>

#include "ExternalTool.h"
#include "LogLinesCapture.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

using namespace sounddesigntest;
using Quilvane::JuceQuilvaneLib::ReadPresetFile;
using testsupport::CommandOutput;
using testsupport::HaveTool;
using testsupport::ShellQuote;

namespace
{
bool InCi()
{
    return std::getenv("CI") != nullptr;
}

#define REQUIRE_TOOL(tool)                                                                                             \
    if (!HaveTool(tool))                                                                                               \
    {                                                                                                                  \
        if (InCi())                                                                                                    \
            FAIL() << tool << " is missing";                                                                           \
        GTEST_SKIP() << tool << " is missing";                                                                         \
    }

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
} // namespace

using SoundDesignerValidation = PackFixture;

TEST_F(SoundDesignerValidation, APackThatPassesEveryRuleIsValid)
{
    Write("Deep One");
    Write("Deep Two");
    Open();
    Validate();
    const auto [errors, warnings] = controller->CopyResults();
    EXPECT_TRUE(errors.IsEmpty()) << errors.GetResults().begin()->second.front().message;
    EXPECT_TRUE(warnings.IsEmpty()) << warnings.GetResults().begin()->second.front().message;
    EXPECT_EQ(controller->GetStatus().first, "Glass Pack is valid !");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Success);
    EXPECT_DOUBLE_EQ(controller->GetProgress(), 1.0);
}

TEST_F(SoundDesignerValidation, ShortCommentsGiveWarningsOnly)
{
    Write("Deep One", "Warm bass.");
    Open();
    Validate();
    const auto [errors, warnings] = controller->CopyResults();
    EXPECT_TRUE(errors.IsEmpty());
    EXPECT_EQ(Ids(warnings), (std::multiset<std::int32_t>{19}));
    EXPECT_EQ(controller->GetStatus().first, "Glass Pack is not valid");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Warning);
}

TEST_F(SoundDesignerValidation, AnUnreadableFileIsLoggedAndTheOthersAreStillChecked)
{
    Write("Deep One");
    const fs::path broken = Write("Deep Two");
    Write("Deep Three", "lower-case start of a long comment.");
    Open();
    // Broken after the database knows it: the archive stops in its third line.
    std::ofstream(broken, std::ios::binary | std::ios::trunc) << "22 serialization::archive 19 0 5\n1 2\nnot a number";
    testsupport::LogLinesCapture log({"preset"});
    Validate();
    const auto [errors, warnings] = controller->CopyResults();
    EXPECT_EQ(Ids(errors), (std::multiset<std::int32_t>{43}));
    const PresetCheckResult unreadable = FirstOf(errors, 43);
    EXPECT_EQ(unreadable.message, "Orvella/Factory/Glass Pack/Deep Two");
    EXPECT_EQ(unreadable.reportedPath, broken.string());
    // The next preset was read from its own file.
    EXPECT_EQ(Ids(warnings), (std::multiset<std::int32_t>{0}));
    EXPECT_EQ(FirstOf(warnings, 0).preset.id.name, "Deep Three");
    if (log.Active())
    {
        const std::vector<std::string> lines = log.LinesWith(broken.string());
        ASSERT_FALSE(lines.empty());
        // The line names the reader's source file and line, then the preset's file.
        EXPECT_NE(lines.front().find("PresetFiles.cpp:"), std::string::npos) << lines.front();
    }
}

TEST_F(SoundDesignerValidation, AMissingSampleIsAnError)
{
    PathSamplesManager samples;
    samples.mFolder = (folder / "samples").string();
    manager.mSamplesManager = &samples;
    const fs::path path = Write("Deep One");
    PresetData record;
    ASSERT_TRUE(ReadPresetFile(record, path.string(), 0));
    record.textValues["SamplePath"] = (folder / "samples/Gone.wav").string() + std::string(4, '\0');
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(path.string(), record));
    Write("Deep Two");
    Open();
    Validate();
    const auto [errors, warnings] = controller->CopyResults();
    EXPECT_EQ(Ids(errors), (std::multiset<std::int32_t>{28}));
    EXPECT_EQ(FirstOf(errors, 28).preset.id.name, "Deep One");
    manager.mSamplesManager = nullptr;
}

TEST_F(SoundDesignerValidation, AMisspelledCommentWordGivesOneWarningWithHunspellsSuggestions)
{
    REQUIRE_TOOL("hunspell");
    // "wavetable" and "Orvella" are words of the product that the English dictionary lacks.
    Write("Deep One", "A warm wavetable bass of Orvella with teh soft attack.");
    // The English dictionaries and the product's own words, among the resources as the bundle
    // installs them.
    ValidateWithInstalledDictionaries(true);
    const auto [errors, warnings] = controller->CopyResults();
    EXPECT_TRUE(errors.IsEmpty());
    ASSERT_EQ(Ids(warnings), (std::multiset<std::int32_t>{44}));
    // "& teh 9 0: tea, ten, ..." from the spelling tool itself.
    const std::string answer = CommandOutput("echo teh | hunspell -d en_US -a");
    const std::size_t colon = answer.find(": ", answer.find("& teh"));
    ASSERT_NE(colon, std::string::npos) << answer;
    const std::string suggestions = Trimmed(answer.substr(colon + 2, answer.find('\n', colon) - colon - 2));
    EXPECT_EQ(FirstOf(warnings, 44).message, "Deep One: teh -> (" + suggestions + ")");
}

// Without the English dictionaries among the resources the window's controller has no spell
// checker: the comments are not checked (no dictionary of the system stands in).
TEST_F(SoundDesignerValidation, WithoutTheBundlesDictionariesTheCommentsSpellingIsNotChecked)
{
    Write("Deep One", "A warm wavetable bass of Orvella with teh soft attack.");
    ValidateWithInstalledDictionaries(false);
    const auto [errors, warnings] = controller->CopyResults();
    EXPECT_TRUE(errors.IsEmpty());
    EXPECT_TRUE(warnings.IsEmpty()) << FirstOf(warnings, 44).message;
}

TEST_F(SoundDesignerValidation, CancelEndsTheValidationAtItsNextPresetAndKeepsWhatWasFound)
{
    /** Presses "CANCEL" while the first preset is checked. */
    class StoppingController : public sdm::SoundDesignerModeController
    {
    public:
        using SoundDesignerModeController::SoundDesignerModeController;
        void CheckPresetExtra(PresetCheckResultContainer&, PresetCheckResultContainer&, PresetData&) override
        {
            ++mChecked;
            RequestStop();
        }
        int mChecked = 0;
    };
    for (const char* name : {"Deep One", "Deep Two", "Deep Three"})
        Write(name, "lower start of a long enough comment.");
    Open();
    auto stopping = std::make_unique<StoppingController>(manager, 101, nullptr);
    StoppingController* c = stopping.get();
    controller = std::move(stopping);
    controller->SelectBank(kPack);
    Validate();
    EXPECT_EQ(c->mChecked, 1);
    EXPECT_EQ(controller->GetStatus().first, "Validation cancelled");
    EXPECT_DOUBLE_EQ(controller->GetProgress(), 1.0);
    EXPECT_EQ(Ids(controller->CopyResults().second), (std::multiset<std::int32_t>{0}));

    // A stop before the job reads its selection ends it there too.
    sdm::SoundDesignerModeController* plain = controller.get();
    RunThreaded([plain] {
        plain->RequestStop();
        plain->ValidatePack();
    });
    EXPECT_EQ(controller->GetStatus().first, "Validation cancelled");
}

using SoundDesignerFixes = PackFixture;

TEST_F(SoundDesignerFixes, FixingAnUnderscoreRenamesTheFileAndItsRow)
{
    Write("Pad_One");
    Open();
    Validate();
    PresetCheckResult result = FirstOf(controller->CopyResults().first, 4);
    ASSERT_TRUE(controller->ApplyAutomaticFix(result));
    EXPECT_EQ(result.preset.id.name, "Pad One");
    EXPECT_EQ(fs::path(result.currentPath).filename(), "Pad One");
    ASSERT_TRUE(controller->SaveFixedPreset(result, true));
    EXPECT_EQ(FilesIn(PackFolder()), (std::vector<std::string>{"Pad One"}));
    EXPECT_EQ(Trimmed(presetdbtest::Sqlite3(Database(), "SELECT file_path FROM Preset_Id;")),
              (PackFolder() / "Pad One").string());
    PresetData reread;
    ASSERT_TRUE(ReadPresetFile(reread, (PackFolder() / "Pad One").string(), 0));
    EXPECT_EQ(reread.id.name, "Pad One");
    EXPECT_EQ(reread.id.comment, kGoodComment);
    EXPECT_EQ(controller->CopyResults().first.Count(4), 0u);
    EXPECT_EQ(controller->GetStatus().first, "Fixed Pad One");
}

TEST_F(SoundDesignerFixes, AFailedSaveLeavesTheOldFileAndRowWhole)
{
    const fs::path old = Write("Pad_One");
    const std::string before = testsupport::ReadFileBytes(old.string());
    Open();
    Validate();
    // A folder where the repaired preset would be written: the write fails, also for root.
    fs::create_directories(PackFolder() / "Pad One");
    PresetCheckResult result = FirstOf(controller->CopyResults().first, 4);
    ASSERT_TRUE(controller->ApplyAutomaticFix(result));
    EXPECT_FALSE(controller->SaveFixedPreset(result, true));
    EXPECT_EQ(testsupport::ReadFileBytes(old.string()), before);
    EXPECT_EQ(Trimmed(presetdbtest::Sqlite3(Database(), "SELECT file_path FROM Preset_Id;")), old.string());
    EXPECT_EQ(controller->GetStatus().first, "Error when trying to fix Pad One");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Error);
}

TEST_F(SoundDesignerFixes, ASaveIntoAReadOnlyFolderLeavesTheOldFileAndRowWhole)
{
    RUN_UNPRIVILEGED_UNDER_ROOT();
    const fs::path old = Write("Pad_One");
    const std::string before = testsupport::ReadFileBytes(old.string());
    Open();
    Validate();
    PresetCheckResult result = FirstOf(controller->CopyResults().first, 4);
    ASSERT_TRUE(controller->ApplyAutomaticFix(result));
    fs::permissions(PackFolder(), fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    const bool saved = controller->SaveFixedPreset(result, true);
    fs::permissions(PackFolder(), fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_FALSE(saved);
    EXPECT_EQ(FilesIn(PackFolder()), (std::vector<std::string>{"Pad_One"}));
    EXPECT_EQ(testsupport::ReadFileBytes(old.string()), before);
    EXPECT_EQ(Trimmed(presetdbtest::Sqlite3(Database(), "SELECT file_path FROM Preset_Id;")), old.string());
}

TEST_F(SoundDesignerFixes, ARepairOntoAnotherPresetsPlaceIsRefusedAndBothPresetsStay)
{
    // A rename (id 4) or a pack move (id 6) whose new place is taken by another preset.
    struct Case
    {
        std::int32_t id;
        std::string name, pack, takenPack;
    };
    for (const Case& c : {Case{4, "Pad_One", kPack, kPack}, Case{6, "Lead", "Glass_Pack", kPack}})
    {
        SCOPED_TRACE(c.id);
        SetUp();
        const fs::path old = Write(c.name, kGoodComment, GoodTraits(), c.pack);
        const fs::path other =
            Write(c.id == 4 ? "Pad One" : c.name, "Another preset with its own comment.", GoodTraits(), c.takenPack);
        const std::string oldBytes = testsupport::ReadFileBytes(old.string());
        const std::string otherBytes = testsupport::ReadFileBytes(other.string());
        Open(c.pack);
        Validate();
        PresetCheckResult result = FirstOf(controller->CopyResults().first, c.id);
        ASSERT_TRUE(controller->ApplyAutomaticFix(result));
        ASSERT_EQ(fs::path(PackFolder(result.preset.id.packName) / result.preset.id.name), other);
        testsupport::LogLinesCapture log({"preset"});
        ASSERT_TRUE(log.Active());
        EXPECT_FALSE(controller->SaveFixedPreset(result, true));
        EXPECT_EQ(log.LinesWith("already exists in").size(), 1u);
        EXPECT_EQ(testsupport::ReadFileBytes(old.string()), oldBytes);
        EXPECT_EQ(testsupport::ReadFileBytes(other.string()), otherBytes);
        EXPECT_EQ(Trimmed(presetdbtest::Sqlite3(Database(), "SELECT COUNT(*) FROM Preset_Id;")), "2");
        EXPECT_EQ(controller->GetStatus().first, "Error when trying to fix " + result.preset.id.name);
        TearDown();
    }
}

TEST_F(SoundDesignerFixes, AFixThatKeepsThePlaceRewritesTheFileOnce)
{
    Write("Deep One", "A warm analog bass with a soft attack ");
    Open();
    Validate();
    PresetCheckResult result = FirstOf(controller->CopyResults().second, 1);
    ASSERT_TRUE(controller->ApplyAutomaticFix(result));
    ASSERT_TRUE(controller->SaveFixedPreset(result, false));
    PresetData reread;
    ASSERT_TRUE(ReadPresetFile(reread, (PackFolder() / "Deep One").string(), 0));
    EXPECT_EQ(reread.id.comment, "A warm analog bass with a soft attack.");
    EXPECT_EQ(Trimmed(presetdbtest::Sqlite3(Database(), "SELECT COUNT(*) FROM Preset_Id;")), "1");
    EXPECT_EQ(FilesIn(PackFolder()), (std::vector<std::string>{"Deep One"}));
}

TEST_F(SoundDesignerFixes, ANameThatWouldLeaveItsFolderIsRefusedBeforeAnythingIsWritten)
{
    const fs::path old = Write("Pad_One");
    Open();
    Validate();
    PresetCheckResult result = FirstOf(controller->CopyResults().first, 4);
    result.preset.id.name = "../../Pad";
    EXPECT_FALSE(controller->SaveFixedPreset(result, true));
    EXPECT_TRUE(fs::exists(old));
    EXPECT_FALSE(fs::exists(presets / "Orvella/Pad"));
    EXPECT_FALSE(fs::exists(presets / "Pad"));
}

TEST_F(SoundDesignerFixes, EachRepairChangesWhatItsKindNames)
{
    struct Case
    {
        std::int32_t id;
        std::string name, pack, comment;
        bool factory;
        std::string expectName, expectPack, expectComment;
        bool expectFactory;
        bool passes;
    };
    const std::vector<Case> cases{
        {0, "Pad", "Pack", "soft pad.", true, "Pad", "Pack", "Soft pad.", true, true},
        {0, "Pad", "Pack", "", true, "Pad", "Pack", "", true, false},
        {0, "Pad", "Pack", "(soft) pad.", true, "Pad", "Pack", "(soft) pad.", true, false},
        {1, "Pad", "Pack", "  Soft pad \t", true, "Pad", "Pack", "  Soft pad.", true, true},
        {2, "Pad ( One )", "Pack", "", true, "Pad (One )", "Pack", "", true, true},
        {3, "Pad ( One )", "Pack", "", true, "Pad ( One)", "Pack", "", true, true},
        {4, "Pad_One_Two", "Pack", "", true, "Pad One Two", "Pack", "", true, true},
        {5, "soft pad of the night", "Pack", "", true, "Soft Pad of the Night", "Pack", "", true, true},
        {5, "pad (soft)", "Pack", "", true, "Pad (Soft)", "Pack", "", true, false},
        {6, "Pad", " My_Pack_ ", "", true, "Pad", "My Pack", "", true, true},
        {8, "Pad", "Pack", "", false, "Pad", "Pack", "", true, true},
        {8, "Pad", "Pack", "", true, "Pad", "Pack", "", true, true},
        {17, "Pad", "Pack", "", true, "Pad", "Pack", "", true, true},
        {18, "Pad", "my pack of sounds", "", true, "Pad", "My Pack of Sounds", "", true, true},
        {4, "", "Pack", "", true, "", "Pack", "", true, false},
    };
    Open();
    for (const Case& c : cases)
    {
        PresetCheckResult result;
        result.code = c.id;
        result.preset.id.name = c.name;
        result.preset.id.packName = c.pack;
        result.preset.id.comment = c.comment;
        result.preset.id.isFactory = c.factory;
        result.currentPath = "/p/Orvella/" + std::string(c.factory ? "Factory/" : "User/") + c.pack + "/" + c.name;
        EXPECT_EQ(controller->ApplyAutomaticFix(result), c.passes) << c.id << " " << c.name;
        EXPECT_EQ(result.preset.id.name, c.expectName) << c.id;
        EXPECT_EQ(result.preset.id.packName, c.expectPack) << c.id;
        EXPECT_EQ(result.preset.id.comment, c.expectComment) << c.id;
        EXPECT_EQ(result.preset.id.isFactory, c.expectFactory) << c.id;
        if (c.passes && (c.id == 4 || c.id == 6 || c.id == 8))
        {
            EXPECT_EQ(result.currentPath, "/p/Orvella/Factory/" + c.expectPack + "/" + c.expectName) << c.id;
        }
    }
}

TEST_F(SoundDesignerFixes, RepairsOfValuesRemoveWhatTheyName)
{
    Open();
    PresetCheckResult result;
    result.preset.id.name = "Pad";
    result.preset.id.packName = "Pack";
    result.preset.id.instrumentIndex = 60;
    result.preset.values = {{"Part1_OnOff", 0.0f}, {"Part2_OnOff", 0.7f}, {"HardwareMappingChanged", 1.0f}};
    result.preset.textValues = {{"A__STATE__RESERVED__", "x"}, {"Keep", "y"}};
    result.code = 14;
    EXPECT_TRUE(controller->ApplyAutomaticFix(result));
    EXPECT_EQ(result.preset.values.at("Part1_OnOff"), 1.0f);
    EXPECT_EQ(result.preset.values.at("Part2_OnOff"), 0.7f);
    result.code = 15;
    EXPECT_TRUE(controller->ApplyAutomaticFix(result));
    EXPECT_EQ(result.preset.textValues.count("A__STATE__RESERVED__"), 0u);
    EXPECT_EQ(result.preset.textValues.count("Keep"), 1u);
    result.code = 16;
    EXPECT_TRUE(controller->ApplyAutomaticFix(result));
    EXPECT_EQ(result.preset.values.count("HardwareMappingChanged"), 0u);
    result.code = 9;
    result.preset.id.isFavorite = true;
    EXPECT_TRUE(controller->ApplyAutomaticFix(result));
    EXPECT_FALSE(result.preset.id.isFavorite);
    // Without a running instrument nothing repairs the macro mappings.
    result.code = 12;
    EXPECT_FALSE(controller->ApplyAutomaticFix(result));
}

using SoundDesignerReport = PackFixture;

TEST_F(SoundDesignerReport, EveryCsvReaderGetsTheSameColumns)
{
    REQUIRE_TOOL("python3");
    PresetTraits traits = GoodTraits();
    traits.characteristics = {{"Characteristics", {"Analog", "Digital"}}, {"Genres", {"Ambient"}}};
    Write("Deep_One", "short, \"quoted\"\nline", traits);
    Open();
    Validate();
    const fs::path report = folder / "report.csv";
    {
        std::ofstream out(report, std::ios::binary);
        controller->WriteValidationReport(out);
    }
    const std::string script = "import csv,sys\n"
                               "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                               "assert rows[0][0].startswith('Validation of bank Glass Pack on '),rows[0]\n"
                               "assert rows[1]==[],rows[1]\n"
                               "assert rows[2]==['Preset','Designer','Bank','Instrument','Type','Comment',"
                               "'Error Type','Error Message','Styles'],rows[2]\n"
                               "data=[r for r in rows[3:] if r]\n"
                               "assert data and all(len(r)==9 for r in data),data\n"
                               "assert all(r[5]=='short, \"quoted\"\\nline' for r in data),data\n"
                               "assert all(r[8]=='Analog, Digital, Ambient' for r in data),data\n"
                               "print(len(data))\n";
    const fs::path check = folder / "check.py";
    std::ofstream(check) << script;
    const std::string output =
        CommandOutput("python3 " + ShellQuote(check.string()) + " " + ShellQuote(report.string()) + " 2>&1");
    const auto [errors, warnings] = controller->CopyResults();
    std::size_t count = 0;
    for (const PresetCheckResultContainer* results : {&errors, &warnings})
        count += Ids(*results).size();
    EXPECT_EQ(Trimmed(output), std::to_string(count)) << output;
}

using SoundDesignerJobs = PackFixture;

TEST_F(SoundDesignerJobs, ASecondJobWhileOneRunsIsRefused)
{
    Open();
    sdm::SoundDesignerModeController* c = controller.get();
    int runs = 0;
    controller->RunJob(
        [c, &runs] {
            ++runs;
            while (!c->IsStopRequested())
                juce::Thread::sleep(1);
        },
        true);
    controller->RunJob([&runs] { ++runs; }, true);
    EXPECT_EQ(controller->GetStatus().first, "A task is running. Wait or cancel it");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Warning);
    controller->RequestStop();
    ASSERT_TRUE(PumpUntil([c] { return c->GetJobState() == sdm::JobState::Finished; }, 30000));
    // Until its end is reported a new job is dropped without a word.
    controller->RunJob([&runs] { ++runs; }, true);
    EXPECT_TRUE(controller->ReportFinishedJob());
    RunThreaded([&runs] { ++runs; });
    EXPECT_EQ(runs, 2);
}

TEST_F(SoundDesignerJobs, AJobThatThrowsEndsWithAnErrorStatus)
{
    Open();
    RunThreaded([] { throw std::runtime_error("disk gone"); });
    EXPECT_EQ(controller->GetStatus().first, "disk gone");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Error);
    controller->SelectBank("");
    RunThreaded([c = controller.get()] { c->ValidatePack(); });
    EXPECT_EQ(controller->GetStatus().first, "Please select a pack");
    manager.mBrowser = nullptr;
    controller->SelectBank(kPack);
    RunThreaded([c = controller.get()] { c->ValidatePack(); });
    EXPECT_EQ(controller->GetStatus().first, sdm::SoundDesignerModeController::kNoBrowserController);
}

TEST_F(SoundDesignerJobs, DestroyingTheControllerEndsAJobWaitingForTheMessageThread)
{
    Open();
    std::atomic<bool> waiting{false};
    std::atomic<bool> refused{false};
    controller->RunJob(
        [c = controller.get(), &waiting, &refused] {
            waiting = true;
            // The message thread does not run its loop: this waits until the stop ends the wait.
            refused = !c->WithMessageThreadLock([] {});
        },
        true);
    while (!waiting)
        juce::Thread::sleep(1);
    juce::Thread::sleep(20);
    controller.reset();
    EXPECT_TRUE(refused);
}

TEST_F(SoundDesignerJobs, ThePresetsToProcessComeFromThePackOrTheResultList)
{
    Write("Deep One");
    Write("Deep Two");
    Write("Other", kGoodComment, GoodTraits(), "Other Pack");
    Open();
    EXPECT_EQ(controller->CollectPresetsToProcess().size(), 2u);
    controller->SelectBank(sdm::SoundDesignerModeController::kFullResultList);
    EXPECT_TRUE(controller->mUseResultList);
    EXPECT_EQ(controller->mPackName, "Full Result List");
    browser->RunFilterQuery(true, false);
    EXPECT_EQ(controller->CollectPresetsToProcess().size(), 3u);
    controller->SelectBank(sdm::SoundDesignerModeController::kFromSelection);
    EXPECT_TRUE(controller->CollectPresetsToProcess().empty());
    EXPECT_EQ(controller->GetStatus().first, "Unable to get presets from the result list selection");
}
