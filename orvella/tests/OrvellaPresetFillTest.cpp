// The plug-in fills its preset database when a host runs it: with the preset
// files installed in the user's presets folder, a run of the bundle in the
// command-line host that lasts until the fill ends leaves one row per preset
// file, every bank and type once, the featured presets of the installed list
// in its order, and the descriptions the bundle carries.

#include "HostTools.h"
#include "../../tools/vst3host/tests/EditorRuns.h"
#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"

#include "Preset/PresetData.h"
#include "Preset/PresetTextArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using testsupport::ShellQuote;

using orvellatests::kBundle;
using orvellatests::kVst3Host;

/** The paths of the featured list the product installs, in its order. */
std::vector<std::string> FeaturedPaths()
{
    const std::string text =
        testsupport::ReadFileBytes(std::string(ORVELLA_SOURCE_DIR) + "/orvella/presets/presets.featured.xml");
    std::vector<std::string> paths;
    const std::string key = "path=\"";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
    {
        const std::size_t begin = at + key.size();
        paths.push_back(text.substr(begin, text.find('"', begin) - begin));
    }
    return paths;
}

/** Writes a preset of the product at <presets><relative>, its name and bank its place's. */
void WritePreset(const fs::path& presets, const std::string& relative, const std::string& type)
{
    const fs::path path = presets.string() + relative;
    Quilvane::JuceQuilvaneLib::PresetData record;
    record.id.name = path.filename().string();
    record.id.packName = path.parent_path().filename().string();
    record.id.instrumentIndex = 101;
    record.id.instrumentVersion = "1.0";
    record.id.soundDesigner = "Lune Okafor";
    record.id.type = type;
    record.id.isFactory = true;
    std::ostringstream text;
    {
        Quilvane::JuceQuilvaneLib::PresetTextOArchive ar(text);
        Quilvane::JuceQuilvaneLib::PresetData::SaveToArchive(ar, record);
    }
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text.str();
}

/** The sqlite3 tool's output of the statement, its last newline kept. */
std::string SqliteOutput(const std::string& database, const std::string& sql)
{
    return testsupport::RunCapturingOutput("sqlite3 -batch " + ShellQuote(database) + " " + ShellQuote(sql) +
                                           " 2>/dev/null")
        .out;
}
} // namespace

TEST(OrvellaPresetFill, AHostRunFillsTheDatabaseFromTheInstalledPresets)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    // The editor's software renderer keeps threads of its own; the leak check is the editor tests' matter.
    testsupport::UseOneThreadSoftwareRendering();

    const std::string home = testsupport::FreshScratchFolder("orvella-preset-fill") + "/home";
    const fs::path presets = home + "/data/Quilvane/preset";
    const std::vector<std::string> featured = FeaturedPaths();
    ASSERT_GE(featured.size(), 6u);
    // The plug-in places the factory bank it carries (and its featured list) at its first start;
    // a bank of the user's own lies beside it.
    WritePreset(presets, "/Orvella/User/My Bank/Own Sound", "Lead");
    const fs::path bank = kBundle + "/Contents/Resources/presets/Factory";
    std::size_t bankFiles = 0;
    std::set<std::string> types{"Lead"};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(bank))
    {
        if (!entry.is_regular_file())
            continue;
        ++bankFiles;
        std::ifstream in(entry.path(), std::ios::binary);
        Quilvane::JuceQuilvaneLib::PresetData record;
        Quilvane::JuceQuilvaneLib::PresetData::ReadFromArchiveStream(record, in);
        types.insert(record.id.type);
    }
    ASSERT_GT(bankFiles, 0u);

    const std::string command =
        "HOME=" + ShellQuote(home) + " XDG_DATA_HOME=" + ShellQuote(home + "/data") + " " +
        testsupport::OnOwnDisplay(ShellQuote(kVst3Host) + " editor " + ShellQuote(kBundle) + " --wait 3") +
        " >/dev/null 2>&1";
    const std::string database = (presets / "db.db3").string();
    for (int attempt = 0;
         attempt < 3 && SqliteOutput(database, "SELECT value FROM Status WHERE name = 'DBUpdate';") != "0\n"; ++attempt)
        std::system(command.c_str());

    EXPECT_EQ(SqliteOutput(database, "SELECT value FROM Status WHERE name = 'DBUpdate';"), "0\n");
    EXPECT_EQ(SqliteOutput(database, "SELECT count(*) FROM Preset_Id;"), std::to_string(bankFiles + 1) + "\n");
    EXPECT_EQ(SqliteOutput(database, "SELECT name FROM Packs ORDER BY name;"), "Factory\nMy Bank\nTidal Glass\n");
    EXPECT_EQ(SqliteOutput(database,
                           "SELECT name FROM Types_V2 WHERE key_id IN (SELECT type_v2 FROM Preset_Id) ORDER BY "
                           "name;"),
              [&] {
                  std::string names;
                  for (const std::string& type : types)
                      names += type + "\n";
                  return names;
              }());
    std::string order;
    for (const std::string& path : featured)
        order += (presets.string() + path) + "\n";
    EXPECT_EQ(SqliteOutput(database,
                           "SELECT pi.file_path FROM Featured f JOIN Preset_Id pi ON pi.key_id = f.preset_key "
                           "WHERE f.instrument_key = 101 ORDER BY f.featured_idx;"),
              order);
    EXPECT_EQ(SqliteOutput(database, "SELECT count(*) FROM Descriptions WHERE table_display_name = 'Banks' AND name = "
                                     "'Tidal Glass';"),
              "1\n");
}
