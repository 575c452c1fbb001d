// Preset rows and their links written by the model, read back with the
// sqlite3 tool; status rows, orphan clean-up and the lookup tables.

#include "PresetBrowser/PresetBrowserModel.h"

#include "InstrumentCatalog/CatalogVariations.h"
#include "LogLinesCapture.h"
#include "PresetDbTestSupport.h"
#include "Preset/PresetData.h"
#include "stlutils.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <chrono>

using namespace Quilvane::JuceQuilvaneLib;
using presetdbtest::FreshDatabasePath;
using presetdbtest::Sqlite3;

namespace
{
class PresetWrites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TOOL("sqlite3");
        mPath = FreshDatabasePath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(mModel.OpenDatabase(mPath));
    }

    std::string Query(const std::string& sql) { return Sqlite3(mPath, sql); }

    PresetDataId MakeId(const std::string& name)
    {
        PresetDataId id;
        id.name = name;
        id.packName = "Bank; DROP TABLE Packs; --";
        id.isFactory = false;
        id.instrumentIndex = 101;
        id.soundDesigner = "O'Brien";
        id.artist = "Art -- ist";
        id.type = "Keys";
        id.subtype = "Electric Piano";
        id.comment = "It's a 'comment'; -- with SQL text";
        id.metadata = {{"Author's note", "value; DELETE FROM Preset_Id"}, {"Tempo", "120"}};
        id.characteristics = {{"Characteristics", {"Warm", "Bright"}}, {"Genres", {"Jazz"}}};
        return id;
    }

    std::string mPath;
    PresetBrowserModel mModel;
};
} // namespace

TEST_F(PresetWrites, OutsideTextsAreStoredVerbatim)
{
    const PresetDataId id = MakeId("Lead 'One'; --");
    const std::string file = testsupport::FreshScratchFolder("verbatim") + "/it's; -- here.preset";
    testsupport::WriteFileBytes(file, "x");
    const std::int32_t key = mModel.AddOrUpdatePreset(id, file, 1700000000);
    ASSERT_GT(key, 0);
    EXPECT_EQ(Query("SELECT p.name, pi.name, pi.comment, pi.file_path, sd.name, a.name, pi.time_last_save FROM "
                    "Preset_Id pi JOIN Packs p ON p.key_id = pi.pack JOIN Sound_Designers sd ON sd.key_id = "
                    "pi.sound_designer JOIN Artists a ON a.key_id = pi.artist;"),
              "Bank; DROP TABLE Packs; --|Lead 'One'; --|It's a 'comment'; -- with SQL text|" + file +
                  "|O'Brien|Art -- ist|1700000000\n");
    EXPECT_EQ(Query("SELECT name, value FROM Preset_Metadata ORDER BY name;"),
              "Author's note|value; DELETE FROM Preset_Id\nTempo|120\n");
    EXPECT_EQ(Query("SELECT t.name, st.name FROM Preset_Id pi JOIN Types_V2 t ON t.key_id = pi.type_v2 JOIN "
                    "Subtypes_V2 st ON st.key_id = pi.subtype_v2;"),
              "Keys|Electric Piano\n");
    // The characteristics exist; the links are the caller's.
    EXPECT_EQ(Query("SELECT c.name, ct.name FROM Characteristics c JOIN Characteristics_Types ct ON ct.key_id = "
                    "c.type_key ORDER BY c.name;"),
              "Bright|Characteristics\nJazz|Genres\nWarm|Characteristics\n");
    EXPECT_EQ(Query("SELECT count(*) FROM Preset_Characteristics;"), "0\n");
    PresetBrowserModel::NamePairKeys lookup = mModel.GetCharacteristicKeys();
    mModel.LinkPresetToCharacteristics(id.characteristics, std::to_string(key), lookup);
    EXPECT_EQ(Query("SELECT count(*) FROM Preset_Characteristics WHERE preset_key = " + std::to_string(key) + ";"),
              "3\n");
    EXPECT_EQ(mModel.GetPresetKeyFromPath(file), std::to_string(key));
    EXPECT_EQ(mModel.GetPackKey(id.packName, false), Query("SELECT key_id FROM Packs;").substr(0, 1));
    EXPECT_EQ(mModel.GetPresetPathByIdentity(id, true), file);
}

TEST_F(PresetWrites, SecondAddUpdatesTheRowAndKeepsItsHiddenMark)
{
    const std::string file = testsupport::FreshScratchFolder("update") + "/p.preset";
    testsupport::WriteFileBytes(file, "x");
    PresetDataId id = MakeId("Pad");
    id.playlistPreset = 1;
    const std::int32_t first = mModel.AddOrUpdatePreset(id, file, 1);
    id.playlistPreset = 0;
    id.comment = "changed";
    id.metadata = {{"Only", "this"}};
    const std::int32_t second = mModel.AddOrUpdatePreset(id, file, 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Query("SELECT count(*), hide_in_browser, comment, time_last_save FROM Preset_Id;"), "1|1|changed|2\n");
    EXPECT_EQ(Query("SELECT name || '=' || value FROM Preset_Metadata;"), "Only=this\n");

    // A path not in canonical form is stored canonical; looked up as given it is not found,
    // so the row is replaced under a new key.
    const std::string folder = testsupport::FreshScratchFolder("update");
    testsupport::WriteFileBytes(folder + "/q.preset", "x");
    const std::string crooked = folder + "/./q.preset";
    const std::int32_t a = mModel.AddOrUpdatePreset(id, crooked, 3);
    EXPECT_EQ(mModel.GetPresetKeyFromPath(folder + "/q.preset"), std::to_string(a));
    const std::int32_t b = mModel.AddOrUpdatePreset(id, crooked, 4);
    EXPECT_NE(a, b);
    EXPECT_EQ(Query("SELECT count(*) FROM Preset_Id WHERE file_path = '" + folder + "/q.preset';"), "1\n");
}

TEST_F(PresetWrites, UpdateLeavesColumnsWhoseKeysAreEmpty)
{
    const std::string file = testsupport::FreshScratchFolder("partial") + "/p.preset";
    testsupport::WriteFileBytes(file, "x");
    const std::int32_t key = mModel.AddOrUpdatePreset(MakeId("Keep"), file, 1);
    const std::string before = Query("SELECT type_v2, comment FROM Preset_Id;");
    PresetBrowserModel::PresetUpdate update;
    update.key = std::to_string(key);
    update.comment = "ignored";
    update.timeLastSave = 9;
    update.instrumentIndex = 101;
    mModel.UpdatePresetRow(update);
    EXPECT_EQ(Query("SELECT type_v2, comment FROM Preset_Id;"), before);
    EXPECT_EQ(Query("SELECT time_last_save FROM Preset_Id;"), "9\n");
}

TEST_F(PresetWrites, DeletePresetRemovesItsRowAndLinks)
{
    const std::string file = testsupport::FreshScratchFolder("delete") + "/p.preset";
    testsupport::WriteFileBytes(file, "x");
    const PresetDataId id = MakeId("Gone");
    const std::int32_t key = mModel.AddOrUpdatePreset(id, file, 1);
    PresetBrowserModel::NamePairKeys lookup = mModel.GetCharacteristicKeys();
    mModel.LinkPresetToCharacteristics(id.characteristics, std::to_string(key), lookup);
    mModel.DeletePreset(std::to_string(key), true);
    EXPECT_EQ(Query("SELECT (SELECT count(*) FROM Preset_Id) + (SELECT count(*) FROM Preset_Metadata) + (SELECT "
                    "count(*) FROM Preset_Characteristics);"),
              "0\n");
    testsupport::LogLinesCapture log({"database"});
    mModel.DeletePreset("12345", true);
    EXPECT_TRUE(log.LinesWith("query failed").empty());
}

TEST_F(PresetWrites, MissingCharacteristicStopsTheLinksAtItsType)
{
    mModel.InsertCharacteristics({{"A", {"a1", "a2"}}});
    PresetBrowserModel::NamePairKeys lookup = mModel.GetCharacteristicKeys();
    testsupport::LogLinesCapture log({"database"});
    mModel.LinkPresetToCharacteristics({{"A", {"a1", "a2"}}, {"B", {"unknown"}}}, "7", lookup);
    EXPECT_EQ(Query("SELECT count(*) FROM Preset_Characteristics WHERE preset_key = 7;"), "2\n");
    EXPECT_EQ(log.LinesWith("Some characteristics are missing in the database").size(), 1u);
    EXPECT_EQ(lookup.count({"unknown", "B"}), 1u);
    EXPECT_EQ((lookup[{"unknown", "B"}]), 0);
}

TEST_F(PresetWrites, RegistrationOfNamesAndVariations)
{
    EXPECT_EQ(mModel.GetOrInsertPack("", true), 0);
    EXPECT_EQ(mModel.GetOrInsertSoundDesigner(""), 0);
    EXPECT_EQ(mModel.GetOrInsertSubtypeV2("x", ""), 0);
    const std::int32_t type = mModel.GetOrInsertTypeV2("Bass");
    EXPECT_GT(type, 0);
    EXPECT_EQ(mModel.GetOrInsertTypeV2("Bass"), type);
    EXPECT_GT(mModel.GetOrInsertSubtypeV2("", "Bass"), 0);
    EXPECT_EQ(Query("SELECT count(*) FROM Subtypes_V2 WHERE name = '';"), "1\n");

    std::set<std::string> onlyEmpty{""};
    mModel.InsertArtists(onlyEmpty);
    EXPECT_TRUE(onlyEmpty.empty());
    EXPECT_EQ(Query("SELECT count(*) FROM Artists;"), "0\n");
    mModel.InsertSoundDesigners({""});
    EXPECT_EQ(Query("SELECT count(*) FROM Sound_Designers WHERE name = '';"), "1\n");
    mModel.InsertPacks({{"Same", true}, {"Same", false}, {"It's", false}});
    EXPECT_EQ(Query("SELECT name || ':' || factory FROM Packs ORDER BY name, factory;"), "It's:0\nSame:0\nSame:1\n");
    mModel.InsertTypesV2({"Lead", "Pad"});
    mModel.InsertSubtypes({{"Mono", "Lead"}, {"Warm", "Pad"}, {"Lost", "NoSuchType"}});
    EXPECT_EQ(Query("SELECT st.name || '>' || t.name FROM Subtypes_V2 st JOIN Types_V2 t ON t.key_id = st.type_key "
                    "WHERE st.name != '' ORDER BY st.name;"),
              "Mono>Lead\nWarm>Pad\n");

    // Many names go in several statements, all of them written.
    std::set<std::string> many;
    for (int i = 0; i < 1000; ++i)
        many.insert("designer " + std::to_string(i));
    mModel.InsertSoundDesigners(many);
    EXPECT_EQ(Query("SELECT count(*) FROM Sound_Designers;"), "1001\n");

    // Instruments with their variations; a variation index outside the list gives key 1.
    const auto& table = InstrumentVariationTable();
    ASSERT_FALSE(table.empty());
    const auto [withVariations, variations] = *table.begin();
    const auto count = static_cast<std::int32_t>(variations.names.size());
    mModel.InsertInstruments({static_cast<std::int32_t>(withVariations), 101});
    EXPECT_EQ(Query("SELECT count(*) FROM Variations WHERE instrument_id = " + std::to_string(withVariations) + ";"),
              std::to_string(count) + "\n");
    EXPECT_EQ(Query("SELECT count(*) FROM Variations WHERE instrument_id = 101 AND variation_idx = 0;"), "1\n");
    EXPECT_EQ(mModel.InsertOrUpdateVariation(count, static_cast<std::int32_t>(withVariations), false), 1);
    EXPECT_EQ(mModel.InsertOrUpdateVariation(-1, static_cast<std::int32_t>(withVariations), false), 1);
    const std::int32_t key101 = mModel.InsertOrUpdateVariation(5, 101, false);
    EXPECT_GT(key101, 0);
    // A stored name that differs is renamed in place.
    Query("UPDATE Variations SET name = 'stale', display_name = 'stale' WHERE key_id = " + std::to_string(key101) +
          ";");
    EXPECT_EQ(mModel.InsertOrUpdateVariation(0, 101, true), key101);
    EXPECT_NE(Query("SELECT name FROM Variations WHERE key_id = " + std::to_string(key101) + ";"), "stale\n");
    // Variations of instruments no longer registered go with the next registration.
    Query("DELETE FROM Instruments WHERE key_id = 101;");
    mModel.InsertInstruments({static_cast<std::int32_t>(withVariations)});
    EXPECT_EQ(Query("SELECT count(*) FROM Variations WHERE instrument_id = 101;"), "0\n");
}

TEST_F(PresetWrites, StatusRowsCarryTheirTimeInWholeSeconds)
{
    std::string value = "stale";
    std::uint64_t stamp = 9;
    EXPECT_EQ(mModel.GetStatus("DBUpdate", value, stamp), 0);
    EXPECT_EQ(value, "");
    EXPECT_EQ(stamp, 0u);
    const auto now = [] {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    };
    const std::uint64_t before = now();
    EXPECT_EQ(mModel.SetStatus("DBUpdate", "1"), 0);
    EXPECT_EQ(mModel.SetStatus("DBUpdate", "0"), 0);
    const std::uint64_t after = now();
    EXPECT_EQ(mModel.GetStatus("DBUpdate", value, stamp), 0);
    EXPECT_EQ(value, "0");
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(Query("SELECT count(*), typeof(timestamp) FROM Status;"), "1|text\n");
    EXPECT_EQ(Query("SELECT timestamp FROM Status;"), std::to_string(stamp) + "\n");
}

TEST_F(PresetWrites, OrphanCleanUpAndLookupTables)
{
    Query("INSERT INTO Packs (name, factory) VALUES ('Factory Unused', 1), ('User Unused', 0), ('Used', 0), ('Two', "
          "2); INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, time_last_save) SELECT "
          "'p', 101, 0, key_id, '/p', '0' FROM Packs WHERE name = 'Used';");
    PresetBrowserModel::LookupTables tables(mModel);
    EXPECT_EQ(tables.mPacks.size(), 4u);
    EXPECT_EQ(tables.mPacks.count({"Two", false}), 1u);
    EXPECT_EQ(mModel.DeleteOrphans("Packs", "pack", "Preset_Id", "factory = 0", ""), 0);
    EXPECT_EQ(Query("SELECT name FROM Packs ORDER BY name;"), "Factory Unused\nTwo\nUsed\n");

    Query("INSERT INTO Sound_Designers (name) VALUES ('b'), ('B'), ('a'), ('ab');");
    PresetBrowserModel::LookupTables again(mModel);
    std::vector<std::string> order;
    for (const auto& entry : again.mSoundDesigners)
        order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "ab", "b"}));
}

TEST_F(PresetWrites, RelativePathFromThePresetsFolder)
{
    const std::string folder = Quilvane::stlutils::GetParentPath(mPath);
    EXPECT_EQ(mModel.GetRelativePath(folder + "/User/Bank/Lead", true), "/User/Bank/Lead");
    EXPECT_EQ(mModel.GetRelativePath(folder + "/User/Bank/Lead", false), "User/Bank/Lead");
}

TEST_F(PresetWrites, LikesTagsAndPlaylists)
{
    const std::string folder = testsupport::FreshScratchFolder("tags");
    testsupport::WriteFileBytes(folder + "/a.preset", "x");
    testsupport::WriteFileBytes(folder + "/b.preset", "x");
    const std::int32_t a = mModel.AddOrUpdatePreset(MakeId("A"), folder + "/a.preset", 1);
    const std::int32_t b = mModel.AddOrUpdatePreset(MakeId("B"), folder + "/b.preset", 1);
    mModel.SetFavorites({std::to_string(a), std::to_string(b)}, true);
    EXPECT_EQ(Query("SELECT sum(favorite) FROM Preset_Id;"), "2\n");
    testsupport::LogLinesCapture log({"database"});
    mModel.SetFavorites({}, false);
    EXPECT_TRUE(log.LinesWith("[execute]").empty());

    mModel.TagRows().InsertTag("fav'2", "My 'tag'", 1, true, "FF0000");
    mModel.TagRows().InsertTag("hidden", "Hidden", 0, false, "00FF00");
    mModel.TagRows().InsertTag("hidden", "Again", 2, true, "000000");
    EXPECT_EQ(log.LinesWith("query failed with error code 19").size(), 1u);
    ASSERT_EQ(mModel.TagRows().GetTags(false).size(), 2u);
    EXPECT_EQ(mModel.TagRows().GetTags(false)[0].name, "hidden");
    ASSERT_EQ(mModel.TagRows().GetTags(true).size(), 1u);
    EXPECT_EQ(mModel.TagRows().GetTags(true)[0].display_name, "My 'tag'");
    const std::string tagKey = mModel.TagRows().GetTagKey("fav'2");
    EXPECT_EQ(mModel.TagRows().GetTagNameFromDisplayName("My 'tag'"), "fav'2");
    EXPECT_EQ(mModel.TagRows().GetTagKey(""), "");
    Query("INSERT INTO Preset_Tags_V2 VALUES (" + std::to_string(a) + ", " + tagKey + ", '0');");
    EXPECT_EQ(mModel.TagRows().GetPresetTags(folder + "/a.preset"), std::vector<std::string>{"fav'2"});
    EXPECT_EQ(mModel.TagRows().GetTagsOfPresets({folder + "/a.preset", folder + "/b.preset"}),
              std::set<std::string>{"fav'2"});

    mModel.TagRows().InsertPlaylist("Set 'A'", "101", 1);
    mModel.TagRows().InsertPlaylist("Set 'A'", "50", 0);
    mModel.TagRows().InsertPlaylist("Set 'A'", "101", 5);
    EXPECT_EQ(Query("SELECT count(*) FROM Playlists_V2;"), "2\n");
    const std::string playlist = mModel.TagRows().GetPlaylistKey("Set 'A'", "101");
    mModel.TagRows().InsertPlaylistSongs(playlist, "Song; one", 0);
    EXPECT_TRUE(mModel.TagRows().SongExists("Set 'A'", "101", "Song; one"));
    EXPECT_FALSE(mModel.TagRows().SongExists("Set 'A'", "50", "Song; one"));
    mModel.TagRows().RenamePlaylistSong(playlist, "Song; one", "Song -- two");
    EXPECT_FALSE(mModel.TagRows().GetPlaylistSongKey(playlist, "Song -- two").empty());
    EXPECT_EQ(mModel.TagRows().GetPlaylistSongKey(playlist, ""), "");
    Query("UPDATE Playlists_V2 SET last_change = '0';");
    mModel.TagRows().TouchPlaylist("Set 'A'");
    EXPECT_EQ(Query("SELECT count(*) FROM Playlists_V2 WHERE last_change != '0';"), "2\n");
    EXPECT_EQ(mModel.TagRows().GetPlaylistNames("101"), std::vector<std::string>{"Set 'A'"});
    Query("INSERT INTO Playlist_Presets VALUES (1, " + playlist + ", 1, 0, 'u');");
    Query("DELETE FROM Playlists_V2 WHERE key_id = " + playlist + ";");
    mModel.TagRows().DeletePlaylist(playlist);
    EXPECT_EQ(Query("SELECT (SELECT count(*) FROM Playlist_Songs) + (SELECT count(*) FROM Playlist_Presets);"), "0\n");
}

TEST_F(PresetWrites, SubtypesOfATypeMergeTheDatabaseAndTheTaxonomy)
{
    const std::string folder = testsupport::FreshScratchFolder("subtypes");
    testsupport::WriteFileBytes(folder + "/a.preset", "x");
    PresetDataId id = MakeId("A");
    id.subtype = "aaa only in the database";
    mModel.AddOrUpdatePreset(id, folder + "/a.preset", 1);
    const std::vector<std::string> subtypes = mModel.GetSubtypesOfType("Keys", 101);
    EXPECT_EQ(std::count(subtypes.begin(), subtypes.end(), "aaa only in the database"), 1);
    EXPECT_TRUE(std::is_sorted(subtypes.begin(), subtypes.end(), [](const std::string& x, const std::string& y) {
        return strcasecmp(x.c_str(), y.c_str()) < 0;
    }));
    const std::set<std::string> unique(subtypes.begin(), subtypes.end());
    EXPECT_EQ(unique.size(), subtypes.size());
}
