// Playlist files: the fill writes one for every playlist folder it finds, with
// the presets already lying in their entry folders, and mirrors it into the
// database (read back with the sqlite3 tool); the reading rules of the file;
// entries whose preset is gone leave the file and the database.

#include "BrowserControllerTestSupport.h"

#include "LogLinesCapture.h"
#include "PresetBrowser/PlaylistFile.h"

#include <gtest/gtest.h>

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::PlaylistFile;

namespace
{
std::string ReadPlaylistText(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

class PlaylistFilesTest : public MessageManagerTest
{
protected:
    void SetUp() override
    {
        mFolder = testsupport::FreshScratchFolder("playlist-files");
        mDatabase = mFolder + "/db.db3";
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Deep Sub");
        WritePreset(mFolder, "Orvella/Playlists/Live Set/Opening", "0a1b-2c3d-4e5f-6a7b", "Deep Sub");
        WritePreset(mFolder, "Orvella/Playlists/Live Set/Opening", "1111-2222-3333-4444", "Glass Keys");
        WritePreset(mFolder, "Orvella/Playlists/Live Set/Encore", "5555-6666-7777-8888", "Night Pad");
    }
    fs::path PlaylistPath(const std::string& name) const
    {
        return fs::path(mFolder) / "Orvella" / "Playlists" / name / (name + ".json");
    }
    std::string Sql(const std::string& statement) const
    {
        std::string text = presetdbtest::Sqlite3(mDatabase, statement);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
    std::string Mirror() const
    {
        return Sql("SELECT group_concat(line, ' ') FROM (SELECT s.name || ':' || pp.idx || ':' || pp.uuid AS line "
                   "FROM Playlist_Presets pp JOIN Playlist_Songs s ON s.key_id = pp.song_key "
                   "JOIN Playlists_V2 p ON p.key_id = pp.playlist_key WHERE p.name = 'Live Set' "
                   "ORDER BY s.name, pp.idx);");
    }

    std::string mFolder;
    std::string mDatabase;
};
} // namespace

TEST_F(PlaylistFilesTest, TheFillWritesAFileForEveryPlaylistFolderAndMirrorsIt)
{
    auto controller = FillNow(mDatabase);
    const std::string text = ReadPlaylistText(PlaylistPath("Live Set"));
    const nlohmann::json file = nlohmann::json::parse(text);
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(text.rfind("{\"idx\":0,\"instrument\":\"Orvella\",\"name\":\"Live Set\",\"songs\":[", 0), 0U) << text;
    EXPECT_EQ(file["version"], 2);
    ASSERT_EQ(file["songs"].size(), 2U);
    std::map<std::string, std::vector<std::string>> songs;
    for (const auto& song : file["songs"])
        for (const auto& preset : song["presets"])
            songs[song["name"].get<std::string>()].push_back(preset["uuid"].get<std::string>() + " " +
                                                             preset["name"].get<std::string>() + " " +
                                                             preset["path"].get<std::string>());
    EXPECT_EQ(songs["Encore"],
              std::vector<std::string>{"5555-6666-7777-8888 Night Pad "
                                       "/Orvella/Playlists/Live Set/Encore/5555-6666-7777-8888/Night Pad"});
    EXPECT_EQ(songs["Opening"].size(), 2U);
    // The mirror: one row per entry with its song, position and identifier (the scan's order
    // of the two Opening entries is the folder's).
    const std::string mirror = Mirror();
    EXPECT_EQ(mirror.rfind("Encore:0:5555-6666-7777-8888 Opening:0:", 0), 0U) << mirror;
    EXPECT_NE(mirror.find("Opening:1:"), std::string::npos) << mirror;
    EXPECT_NE(mirror.find("0a1b-2c3d-4e5f-6a7b"), std::string::npos) << mirror;
    EXPECT_NE(mirror.find("1111-2222-3333-4444"), std::string::npos) << mirror;
    EXPECT_EQ(Sql("SELECT count(*) FROM Playlist_Presets;"), "3");
    EXPECT_EQ(Sql("SELECT count(*) FROM Playlist_Songs;"), "2");

    // Again: nothing doubles.
    controller.reset();
    controller = FillNow(mDatabase);
    EXPECT_EQ(nlohmann::json::parse(ReadPlaylistText(PlaylistPath("Live Set"))), file);
    EXPECT_EQ(Sql("SELECT count(*) FROM Playlist_Presets;"), "3");
    EXPECT_EQ(Sql("SELECT count(*) FROM Playlists_V2;"), "1");
}

TEST_F(PlaylistFilesTest, AFileIsReadByItsRulesAndAnUnreadableOneIsKeptAside)
{
    auto controller = FillNow(mDatabase);
    struct Case
    {
        const char* what;
        std::string text;
        std::int32_t idx;  // what the playlist reads (not registered before)
        std::size_t songs; // songs read
        bool kept;         // the file is kept aside at the next save
    };
    const Case cases[] = {
        {"version 2, a fraction", R"({"idx":2.9,"instrument":"Other","name":"Elsewhere","songs":[],"version":2})", 2, 0,
         false},
        {"a flag as a number",
         R"({"idx":true,"instrument":"Orvella","name":"x","songs":[{"idx":0,"name":"A",)"
         R"("presets":[]}],"version":2})",
         1, 1, false},
        {"version 1 comes last", R"({"idx":7,"instrument":"Orvella","name":"x","songs":[],"version":1})", -1, 0, false},
        {"a song without presets",
         R"({"idx":3,"instrument":"Orvella","name":"x","songs":[{"idx":0,"name":"A"}],)"
         R"("version":2})",
         0, 0, true},
    };
    int n = 0;
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        const std::string name = "P" + std::to_string(++n);
        const fs::path path = PlaylistPath(name);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << entry.text;
        const std::string before = Sql("SELECT count(*) FROM Playlists_V2;");
        testsupport::LogLinesCapture log({"preset"});
        PlaylistFile playlist(name, "Orvella", controller.get(), nullptr, true, false);
        EXPECT_EQ(playlist.GetData().name, name) << "the folder's name";
        EXPECT_EQ(playlist.GetData().instrument, "Orvella");
        EXPECT_EQ(playlist.GetData().version, 2);
        EXPECT_EQ(playlist.GetData().idx, entry.idx < 0 ? std::stoi(before) : entry.idx);
        EXPECT_EQ(playlist.GetData().songs.size(), entry.songs);
        EXPECT_FALSE(playlist.GetPlaylistKey().empty());
        if (log.Active())
        {
            EXPECT_EQ(log.LinesWith("[INVALID JSON] The json file is not valid ").size(), entry.kept ? 1U : 0U);
        }
        playlist.Save(true);
        EXPECT_EQ(fs::exists(path.string() + ".unreadable"), entry.kept);
        if (entry.kept)
        {
            EXPECT_EQ(ReadPlaylistText(path.string() + ".unreadable"), entry.text);
        }
        const nlohmann::json saved = nlohmann::json::parse(ReadPlaylistText(path));
        EXPECT_EQ(saved["version"], 2);
        EXPECT_EQ(saved["name"], name);
    }
}

TEST_F(PlaylistFilesTest, AnEntryWhosePresetIsGoneLeavesTheFileAndTheDatabase)
{
    auto controller = FillNow(mDatabase);
    const fs::path gone = fs::path(mFolder) / "Orvella/Playlists/Live Set/Opening/0a1b-2c3d-4e5f-6a7b/Deep Sub";
    fs::remove(gone);
    testsupport::LogLinesCapture log({"playlists"});
    PlaylistFile playlist("Live Set", "Orvella", controller.get(), nullptr, true, false);
    playlist.Save(true);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("[PlaylistFile::CheckPresets] Couldn't find preset key or file : ").size(), 1U);
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM Preset_Id WHERE file_path LIKE '%0a1b-2c3d-4e5f-6a7b%';"), "0");
    EXPECT_EQ(Sql("SELECT count(*) FROM Playlist_Presets;"), "2");
    const nlohmann::json file = nlohmann::json::parse(ReadPlaylistText(PlaylistPath("Live Set")));
    for (const auto& song : file["songs"])
        if (song["name"] == "Opening")
        {
            ASSERT_EQ(song["presets"].size(), 1U);
            EXPECT_EQ(song["presets"][0]["uuid"], "1111-2222-3333-4444");
            EXPECT_EQ(song["presets"][0]["idx"], 0) << "renumbered";
        }
}

TEST_F(PlaylistFilesTest, APlaylistWhoseFileIsGoneLeavesTheDatabaseAtTheNextFill)
{
    {
        auto controller = FillNow(mDatabase);
        PlaylistFile other("Other Set", "Orvella", controller.get(), nullptr, true, false);
        other.Save(true);
    }
    ASSERT_EQ(Sql("SELECT count(*) FROM Playlists_V2;"), "2");
    // "Other Set" keeps its file; "Live Set" goes with its whole folder.
    fs::remove_all(fs::path(mFolder) / "Orvella/Playlists/Live Set");
    auto controller = FillNow(mDatabase);
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM Playlists_V2;"), "Other Set");
    EXPECT_EQ(Sql("SELECT count(*) FROM Playlist_Songs;"), "0");
    EXPECT_EQ(Sql("SELECT count(*) FROM Playlist_Presets;"), "0");
    EXPECT_TRUE(fs::exists(PlaylistPath("Other Set")));
}
