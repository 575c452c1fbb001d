// The preset tables of the sound-designer mode on a real pack: the comparison
// table read back with Python's csv module, the filter of what differs, the
// data-parameter cells, and the comments file imported into preset files.

#include "SoundDesignTestSupport.h"

#include "sounddesign/PresetSection.h"

#include "Preset/PresetData.h"

#include "ExternalTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include "PresetBrowser/BrowserViewState.h"

using namespace sounddesigntest;
using Quilvane::JuceQuilvaneLib::ReadPresetFile;
using Quilvane::JuceQuilvaneLib::WritePresetFile;
using testsupport::CommandOutput;
using testsupport::ShellQuote;

namespace
{
/** A result list view whose selection the test sets on the controller. */
class ListView : public Quilvane::JuceQuilvaneLib::IPresetBrowserView
{
public:
    void RefreshResults(bool /*revealCurrent*/) override {}
    void SelectRow(std::int32_t /*row*/, bool /*keepVisible*/) override {}
    std::vector<std::int32_t> GetSelectedRows() const override { return {}; }
};

std::string WithoutLineEnds(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

/** Runs a Python check on a file; its output, trimmed. */
std::string RunPython(const fs::path& folder, const std::string& script, const fs::path& file)
{
    const fs::path check = folder / "check.py";
    std::ofstream(check) << script;
    return WithoutLineEnds(
        CommandOutput("python3 " + ShellQuote(check.string()) + " " + ShellQuote(file.string()) + " 2>&1"));
}

void RequirePython()
{
    if (!testsupport::HaveTool("python3"))
    {
        if (std::getenv("CI") != nullptr)
            FAIL() << "python3 is missing";
        GTEST_SKIP() << "python3 is missing";
    }
}
} // namespace

class PresetTables : public PackFixture
{
protected:
    /** Selects the result rows of the named presets (the list in name order). */
    void Select(const std::vector<std::int32_t>& rows)
    {
        browser->RunFilterQuery(true, false);
        browser->View().SetBrowserView(&view);
        browser->View().SetSelectedRows(rows);
    }
    void TearDown() override
    {
        if (browser != nullptr)
            browser->View().SetBrowserView(nullptr);
        PackFixture::TearDown();
    }
    void Export(const fs::path& file, std::int32_t mode)
    {
        sdm::SoundDesignerModeController* c = controller.get();
        const std::string path = file.string();
        RunThreaded([c, path, mode] { c->ExportPresetsToCsv(path, mode); });
    }
    ListView view;
};

TEST_F(PresetTables, TheComparisonOfTwoPresetsKeepsWhatDiffersAndParsesAsCsv)
{
    RequirePython();
    const fs::path one = Write("Deep One", "A comment, with \"quotes\"");
    Write("Deep Two", "Another comment");
    PresetData record;
    ASSERT_TRUE(ReadPresetFile(record, one.string(), 0));
    record.values["Only In One"] = 0.25f;
    record.textValues["Name Data"] = std::string("AB\0C\0\0", 6);
    ASSERT_TRUE(WritePresetFile(one.string(), record));
    Open();
    Select({0, 1});
    const fs::path table = folder / "diff.csv";
    Export(table, 1);
    EXPECT_EQ(controller->GetStatus().first, "Export done");
    const std::string script =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
        "assert rows[0]==['Preset','Deep One','Deep Two'],rows[0]\n"
        "titles=[r[0] for r in rows if len(r)==1]\n"
        "assert titles==['Info','Metadata','Modified Parameters','Added Parameters','Modified Data Parameters',"
        "'Added Data Parameters'],titles\n"
        "info=rows[rows.index(['Info'])+1:rows.index(['Metadata'])-1]\n"
        "assert info==[['Comment','A comment, with \"quotes\"','Another comment']],info\n"
        "added=rows[rows.index(['Added Parameters'])+1]\n"
        "assert added[0]=='Only In One' and len(added)==2,added\n"
        "data=rows[rows.index(['Added Data Parameters'])+1]\n"
        "assert data==['Name Data','AB C'],data\n"
        "print('ok')\n";
    EXPECT_EQ(RunPython(folder, script, table), "ok");
}

TEST_F(PresetTables, APlainExportListsEveryInfoRowAndRefusesWithoutASelection)
{
    RequirePython();
    Write("Deep One");
    Open();
    const fs::path table = folder / "all.csv";
    Export(table, 0);
    EXPECT_EQ(controller->GetStatus().first, "Unable to get presets from the result list selection");
    Select({});
    Export(table, 0);
    EXPECT_EQ(controller->GetStatus().first, "Need to select at least 1 preset in the result list.");
    Select({0});
    Export(table, 1);
    EXPECT_EQ(controller->GetStatus().first, "Need to select at least 2 presets in the result list.");
    Export(table, 0);
    EXPECT_EQ(controller->GetStatus().first, "Export done");
    const std::string script = "import csv,sys\n"
                               "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                               "assert rows[0]==['Preset','Deep One'],rows[0]\n"
                               "info=rows[rows.index(['Info'])+1:rows.index(['Metadata'])-1]\n"
                               "print(','.join(r[0] for r in info))\n";
    EXPECT_EQ(RunPython(folder, script, table),
              "Bank,Comment,Factory,Favorite,Instrument,Mode,Sound Designer,Store Product Id,Timestamp,Variation,"
              "Version");
}

TEST_F(PresetTables, TheInstrumentsOfAMultiPresetsPartsHaveTheirDescriptionsLoaded)
{
    const fs::path one = Write("Deep One");
    Write("Deep Two");
    Open();
    Select({0, 1});
    // The first preset becomes a multi whose parts play this instrument and the sampler.
    PresetData record;
    ASSERT_TRUE(ReadPresetFile(record, one.string(), 0));
    ASSERT_TRUE(manager.ConvertPresetToPatchwellSlot(record, 1, false));
    record.parts[1] = record.parts[0];
    record.parts[1].instrumentIndex = 69;
    record.id.instrumentPart2 = 69;
    ASSERT_TRUE(WritePresetFile(one.string(), record));
    Export(folder / "multi.csv", 1);
    EXPECT_EQ(controller->GetStatus().first, "Export done");
    EXPECT_EQ(manager.mLoadedInstruments, (std::vector<std::int32_t>{101, 69}));
}

TEST_F(PresetTables, DataParameterCellsTellMappingsTextsAndBytes)
{
    Write("Deep One");
    Open();
    const std::pair<std::string, std::string> cases[] = {
        {"__Mapped1", std::string("\xff\xff\xff\xff", 4)},
        {"__Mapped2", std::string("\x07\x00\x00\x00", 4)},
        {"Label", std::string("AB\0C\0\0", 6)},
        {"Blob", std::string("\x01\x7f", 2)},
        {"Accent", "caf\xc3\xa9"},
    };
    const std::string expected[] = {"None", "7", "AB C", "(hexdump) 017f", "(hexdump) 636166c3a9"};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(controller->RenderDataParameterValue(cases[i].first, cases[i].second), expected[i]) << i;
}

TEST(PresetSectionFilter, RowsThatDifferOrThatOnePresetLacksStay)
{
    sdm::PresetSection section;
    sdm::PresetSection::SetCell(0, section.info, std::string("Same"), "x");
    sdm::PresetSection::SetCell(1, section.info, std::string("Same"), "x");
    sdm::PresetSection::SetCell(0, section.info, std::string("Differs"), "x");
    sdm::PresetSection::SetCell(1, section.info, std::string("Differs"), "y");
    sdm::PresetSection::SetCell(0, section.parameters, sdm::DisplayKey("Cutoff", "A"), "1");
    sdm::PresetSection::SetCell(1, section.parameters, sdm::DisplayKey("Cutoff", "B"), "1");
    sdm::RemoveUnchangedRows(section, 2, true);
    EXPECT_EQ(section.info.count("Same"), 0u);
    EXPECT_EQ(section.info.count("Differs"), 1u);
    EXPECT_TRUE(section.parameters.empty());
    EXPECT_EQ(section.addedParameters.size(), 2u);
    EXPECT_EQ(sdm::QuoteCell(std::nullopt), "");
    EXPECT_EQ(sdm::QuoteCell(std::string("a\"b")), "\"a\"\"b\"");
}

using CommentsImport = PackFixture;

TEST_F(CommentsImport, EachLineWritesItsCommentAndAPathOutsideThePresetsIsRefused)
{
    Write("Deep One");
    Write("Deep Two");
    Open();
    const fs::path comments = folder / "comments.csv";
    std::ofstream(comments, std::ios::binary) << "Orvella/Factory/Glass Pack/Deep One;\"A new, \"\"quoted\"\" one\"\n"
                                              << "Orvella/Factory/Glass Pack/Deep Two,Second; with a semicolon\n";
    controller->mImportFilePath = comments.string();
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c] { c->ImportComments(); });
    EXPECT_EQ(controller->GetStatus().first, "Successfully import comments into presets");
    PresetData one;
    PresetData two;
    ASSERT_TRUE(ReadPresetFile(one, (PackFolder() / "Deep One").string(), 0));
    ASSERT_TRUE(ReadPresetFile(two, (PackFolder() / "Deep Two").string(), 0));
    EXPECT_EQ(one.id.comment, "A new, \"\"quoted\"\" one");
    EXPECT_EQ(two.id.comment, "Second; with a semicolon");

    // A preset file outside the presets folder, which the line would reach.
    fs::create_directories(folder / "x");
    fs::copy_file(PackFolder() / "Deep One", folder / "x/y");
    const std::string outside = testsupport::ReadFileBytes((folder / "x/y").string());
    const fs::path marker = folder / "marker";
    std::ofstream(marker) << "before the refused lines";
    for (const std::string& line : {std::string("../../x;text"), std::string("../x/y;text"),
                                    (folder / "x/y").string() + ";text", std::string("Orvella/./x;text")})
    {
        std::ofstream(comments, std::ios::binary | std::ios::trunc) << line << "\n";
        RunThreaded([c] { c->ImportComments(); });
        EXPECT_EQ(controller->GetStatus().first, "Cannot load preset " + line);
        EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Error);
    }
    EXPECT_EQ(testsupport::ReadFileBytes((folder / "x/y").string()), outside);
    const std::string written =
        CommandOutput("find " + ShellQuote(folder.string()) + " -newer " + ShellQuote(marker.string()) +
                      " -type f -not -name comments.csv -not -name check.py");
    EXPECT_EQ(written, "") << written;

    std::ofstream(comments, std::ios::binary | std::ios::trunc) << "no separator here\n";
    RunThreaded([c] { c->ImportComments(); });
    EXPECT_EQ(controller->GetStatus().first, "Bad formatted: no separator here");
}
