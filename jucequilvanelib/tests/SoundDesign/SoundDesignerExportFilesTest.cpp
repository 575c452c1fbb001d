// The report files of the sound-designer mode written into the export folder
// on a real pack: the pack CSV table, the comments and artists files (the
// comments read back by the comments import) and the spelling issues.

#include "SoundDesignTestSupport.h"

#include "Preset/PresetData.h"

#include "ExternalTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

using namespace sounddesigntest;
using Quilvane::JuceQuilvaneLib::ReadPresetFile;
using Quilvane::JuceQuilvaneLib::WritePresetFile;

namespace
{
std::vector<std::string> LinesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ExportFiles : public PackFixture
{
protected:
    void OpenWithFolder()
    {
        Open();
        exportFolder = folder / "reports";
        fs::create_directories(exportFolder);
        controller->SetExportFolder(exportFolder.string());
    }
    void Run(void (sdm::SoundDesignerModeController::*job)())
    {
        sdm::SoundDesignerModeController* c = controller.get();
        RunThreaded([c, job] { (c->*job)(); });
    }
    fs::path exportFolder;
};
} // namespace

TEST_F(ExportFiles, ThePackTableHasEightSeparatorsOnEveryLine)
{
    Write("Deep One", "A bass; warm and round.");
    PresetTraits traits = GoodTraits();
    traits.designer = "Mira; Solberg";
    Write("Deep Two", "Line one\nline two", traits);
    OpenWithFolder();
    Run(&sdm::SoundDesignerModeController::ExportPackToCsv);
    EXPECT_EQ(controller->GetStatus().first, "Successfully exported to CSV");
    const std::vector<std::string> lines = LinesOf(exportFolder / "Glass Pack.csv");
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines)
        EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 8) << line;
    EXPECT_EQ(lines[0], "Preset;Designer;Bank;Instrument;Type;Subtype;Artist;Comment;");
    EXPECT_EQ(lines[1], "Deep One;Mira Solberg;Glass Pack;Orvella;Bass;Sub Bass;;A bass. warm and round.;");
    EXPECT_EQ(lines[2], "Deep Two;Mira  Solberg;Glass Pack;Orvella;Bass;Sub Bass;;Line one line two;");
}

TEST_F(ExportFiles, ExportedCommentsReadBackIntoThePresets)
{
    Write("Deep One", "A bass, warm and round.");
    Write("Deep Two", "Semi; colon");
    OpenWithFolder();
    Run(&sdm::SoundDesignerModeController::ExportComments);
    EXPECT_EQ(controller->GetStatus().first, "Successfully exported comments to text");
    const fs::path file = exportFolder / "Glass Pack_COMMENTS.csv";
    EXPECT_EQ(LinesOf(file), (std::vector<std::string>{"Orvella/Factory/Glass Pack/Deep One;A bass, warm and round.",
                                                       "Orvella/Factory/Glass Pack/Deep Two;Semi. colon"}));
    // The comments change, then the file brings them back.
    for (const char* name : {"Deep One", "Deep Two"})
    {
        PresetData record;
        ASSERT_TRUE(ReadPresetFile(record, (PackFolder() / name).string(), 0));
        record.id.comment = "changed";
        ASSERT_TRUE(WritePresetFile((PackFolder() / name).string(), record));
    }
    controller->mImportFilePath = file.string();
    Run(&sdm::SoundDesignerModeController::ImportComments);
    EXPECT_EQ(controller->GetStatus().first, "Successfully import comments into presets");
    PresetData one;
    PresetData two;
    ASSERT_TRUE(ReadPresetFile(one, (PackFolder() / "Deep One").string(), 0));
    ASSERT_TRUE(ReadPresetFile(two, (PackFolder() / "Deep Two").string(), 0));
    EXPECT_EQ(one.id.comment, "A bass, warm and round.");
    EXPECT_EQ(two.id.comment, "Semi. colon");
}

TEST_F(ExportFiles, ArtistsAndSpellingIssuesGoToTheirFiles)
{
    Write("Deep One", "A warm bass with teh soft attack.");
    OpenWithFolder();
    Run(&sdm::SoundDesignerModeController::ExportArtists);
    EXPECT_EQ(controller->GetStatus().first, "Exporting artists to csv");
    EXPECT_EQ(LinesOf(exportFolder / "Glass Pack_ARTISTS.csv"), std::vector<std::string>{"Deep One;"});
    Run(&sdm::SoundDesignerModeController::ExportSpellIssues);
    EXPECT_EQ(controller->GetStatus().first, "Successfully exported spell issues to text");
    EXPECT_TRUE(LinesOf(exportFolder / "preset_spell_issues.txt").empty());
    if (testsupport::HaveTool("hunspell") || std::getenv("CI") != nullptr)
    {
        Validate();
        Run(&sdm::SoundDesignerModeController::ExportSpellIssues);
        const std::vector<std::string> lines = LinesOf(exportFolder / "preset_spell_issues.txt");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("Deep One: teh", 0), 0u) << lines[0];
    }
    // A folder that cannot take the file.
    controller->SetExportFolder((folder / "missing/folder").string());
    Run(&sdm::SoundDesignerModeController::ExportSpellIssues);
    EXPECT_EQ(controller->GetStatus().first, "Error when trying to open file");
}
