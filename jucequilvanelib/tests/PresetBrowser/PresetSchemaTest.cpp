// The preset database file as the model opens it: created at version 50 with
// its 27 tables and 6 indexes, older files emptied and rebuilt, newer ones
// left alone unless they lack the tables (then set aside and made again). The sqlite3 tool makes the fixtures and reads
// the results.

#include "PresetBrowser/PresetBrowserModel.h"

#include "LogLinesCapture.h"
#include "PresetDbTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Quilvane::JuceQuilvaneLib;
using presetdbtest::FreshDatabasePath;
using presetdbtest::Sqlite3;

namespace
{
const char* const kTableList =
    "Artists\nCharacteristics\nCharacteristics_Types\nDescriptions\nFeatured\nInstruments\n"
    "Packs\nPlaylist_Presets\nPlaylist_Songs\nPlaylists\nPlaylists_V2\nPreset_Characteristics\n"
    "Preset_Id\nPreset_Metadata\nPreset_Playlists\nPreset_Recommendation_Coords\n"
    "Preset_Recommendation_Names\nPreset_Tags\nPreset_Tags_V2\nSound_Designers\nStatus\n"
    "Subtypes_V2\nTags\nTags_V2\nTypes\nTypes_V2\nVariations\n";

std::string Tables(const std::string& path)
{
    return Sqlite3(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;");
}

std::string IndexCount(const std::string& path)
{
    return Sqlite3(path, "SELECT count(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL;");
}
} // namespace

TEST(PresetSchema, FreshFileGetsTheCurrentSchema)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    testsupport::LogLinesCapture log({"database"});
    const std::string folder = testsupport::FreshScratchFolder("schema-fresh");
    // The presets folder need not exist yet.
    const std::string path = folder + "/presets/db.db3";
    {
        PresetBrowserModel model;
        ASSERT_TRUE(model.OpenDatabase(path));
    }
    EXPECT_EQ(Sqlite3(path, "PRAGMA user_version; PRAGMA journal_mode;"), "50\nwal\n");
    EXPECT_EQ(Tables(path), kTableList);
    EXPECT_EQ(IndexCount(path), "6\n");
    EXPECT_EQ(Sqlite3(path, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name;"),
              "charac_name\ncharac_type_name\npack_name\npid_instkey\npid_instkey1\npid_instkey2\n");
    // Every table's creation line is followed by its success line; Playlist_Songs logs as "Songs".
    EXPECT_EQ(log.LinesWith("Creating table ").size(), 27u);
    EXPECT_EQ(log.LinesWith("-> success").size(), 27u);
    EXPECT_EQ(log.LinesWith("Creating table Songs : ").size(), 1u);
    EXPECT_TRUE(log.LinesWith("Tables not created correctly").empty());

    // Opening it again changes nothing and creates nothing.
    log.Clear();
    PresetBrowserModel again;
    ASSERT_TRUE(again.OpenDatabase(path));
    EXPECT_TRUE(log.LinesWith("Creating table ").empty());
    EXPECT_TRUE(log.LinesWith("EmptyDatabase").empty());
}

TEST(PresetSchema, ColumnDefaultsAndUniqueRules)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string path = FreshDatabasePath("schema-defaults");
    {
        PresetBrowserModel model;
        ASSERT_TRUE(model.OpenDatabase(path));
    }
    EXPECT_EQ(Sqlite3(path, "INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                            "time_last_save) VALUES ('n', 101, 1, 1, '/p', '0'); SELECT instrument_variation_key_id, "
                            "instrument_variation_part1_key_id, instrument_variation_part2_key_id, featured_idx, "
                            "time_last_open, comment FROM Preset_Id;"),
              "1|1|1|10000|0|\n");
    EXPECT_EQ(Sqlite3(path, "INSERT INTO Packs (name, factory) VALUES ('P', 1); INSERT INTO Packs (name, factory) "
                            "VALUES ('P', 0); SELECT count(*) FROM Packs;"),
              "2\n");
    EXPECT_NE(testsupport::RunCommand("sqlite3 " + testsupport::ShellQuote(path) +
                                      " \"INSERT INTO Packs (name, factory) VALUES ('P', 1)\""),
              0);
    EXPECT_NE(testsupport::RunCommand("sqlite3 " + testsupport::ShellQuote(path) +
                                      " \"INSERT INTO Playlist_Presets (preset_key, playlist_key, song_key, uuid) "
                                      "VALUES (1, 1, 1, 'a'); INSERT INTO Playlist_Presets (preset_key, playlist_key, "
                                      "song_key, uuid) VALUES (1, 2, 2, 'b')\""),
              0);
    // Column names and their order in the file, tabs of the statement included.
    EXPECT_EQ(Sqlite3(path, "SELECT count(*) FROM pragma_table_info('Preset_Id');"), "29\n");
    EXPECT_NE(Sqlite3(path, "SELECT sql FROM sqlite_master WHERE name = 'Preset_Id';").find("`name`\tTEXT NOT NULL"),
              std::string::npos);
}

struct OlderFile
{
    const char* name;
    int version;
    bool rebuilt;
    /** Kept beside it as "db.db3.broken-<time>" (a newer file that lacks the tables). */
    bool setAside;
};

class PresetSchemaVersions : public ::testing::TestWithParam<OlderFile>
{
};

TEST_P(PresetSchemaVersions, OlderFilesAreEmptiedAndRebuiltNewerOnesKept)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const OlderFile file = GetParam();
    const std::string path = FreshDatabasePath(std::string("schema-") + file.name);
    // A file of someone else's making: other columns, a row, an index.
    Sqlite3(path, "CREATE TABLE Preset_Id (key_id INTEGER PRIMARY KEY, old_column TEXT); INSERT INTO Preset_Id "
                  "(old_column) VALUES ('old row'); CREATE INDEX old_index ON Preset_Id(old_column); PRAGMA "
                  "user_version = " +
                      std::to_string(file.version) + ";");
    {
        PresetBrowserModel model;
        ASSERT_TRUE(model.OpenDatabase(path));
    }
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        if (entry.path().filename().string().rfind("db.db3.broken-", 0) == 0)
            aside.push_back(entry.path().string());
    ASSERT_EQ(aside.size(), file.setAside ? 1u : 0u);
    if (file.setAside)
    {
        EXPECT_EQ(Sqlite3(aside.front(), "SELECT old_column FROM Preset_Id;"), "old row\n");
    }
    if (file.rebuilt)
    {
        EXPECT_EQ(Sqlite3(path, "PRAGMA user_version;"), "50\n");
        EXPECT_EQ(Tables(path), kTableList);
        EXPECT_EQ(IndexCount(path), "6\n");
        EXPECT_EQ(Sqlite3(path, "SELECT count(*) FROM Preset_Id;"), "0\n");
        EXPECT_EQ(Sqlite3(path, "SELECT count(*) FROM pragma_table_info('Preset_Id') WHERE name = 'old_column';"),
                  "0\n");
    }
    else
    {
        EXPECT_EQ(Sqlite3(path, "PRAGMA user_version;"), std::to_string(file.version) + "\n");
        EXPECT_EQ(Tables(path), "Preset_Id\n");
        EXPECT_EQ(Sqlite3(path, "SELECT old_column FROM Preset_Id;"), "old row\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PresetSchemaVersions,
                         ::testing::Values(OlderFile{"v12", 12, true, false}, OlderFile{"vminus3", -3, true, false},
                                           OlderFile{"v49", 49, true, false}, OlderFile{"v0", 0, true, false},
                                           OlderFile{"v51", 51, true, true}),
                         [](const ::testing::TestParamInfo<OlderFile>& param) {
                             return std::string(param.param.name);
                         });

TEST(PresetSchema, CurrentVersionWithoutTablesGetsThem)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string path = FreshDatabasePath("schema-v50-empty");
    Sqlite3(path, "PRAGMA user_version = 50;");
    {
        PresetBrowserModel model;
        ASSERT_TRUE(model.OpenDatabase(path));
    }
    EXPECT_EQ(Tables(path), kTableList);
    EXPECT_EQ(Sqlite3(path, "PRAGMA user_version;"), "50\n");
}

TEST(PresetSchema, DatabaseThatCannotBeOpenedLeavesAnEmptyModel)
{
    testsupport::LogLinesCapture log({"database"});
    // A file where the database's folder should be.
    const std::string blocking = testsupport::FreshScratchFolder("schema-unopenable") + "/file";
    std::ofstream(blocking) << "no folder";
    const std::string path = blocking + "/db.db3";
    PresetBrowserModel model;
    EXPECT_FALSE(model.OpenDatabase(path));
    EXPECT_EQ(log.LinesWith("Failed to open/create database : " + path).size(), 1u);
    EXPECT_FALSE(model.GetDatabase().IsLoaded());
    EXPECT_EQ(model.GetPresetKeyFromPath("/x"), "");
    EXPECT_EQ(model.SetStatus("DBUpdate", "1"), Database::kNotLoaded);

    PresetBrowserModel stubbed;
    EXPECT_FALSE(
        stubbed.OpenDatabase(testsupport::FreshScratchFolder("schema-stub") + "/db.db3", 1000, {ORVELLA_SQLITE_STUB}));
    EXPECT_TRUE(stubbed.TagRows().GetTags(false).empty());
}
