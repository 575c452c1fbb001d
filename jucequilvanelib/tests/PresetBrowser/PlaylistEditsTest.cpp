// Edits inside a playlist on real playlist folders and a real database: songs
// added, renamed, reordered and deleted, presets renamed, moved between songs,
// deleted, copied and pasted, and the playlists' own order; the preset
// player's presets become presets of this instrument in their copies. After
// each edit the copies find lists are the files the database's rows name.

#include "LogLinesCapture.h"
#include "PlaylistTestSupport.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/PlaylistFile.h"

#include <boost/filesystem.hpp>

#include <map>
#include <regex>

using namespace browsertest;
using namespace playlisttest;
using Quilvane::JuceQuilvaneLib::PlaylistFile;

namespace playlisteditstest
{
/** The copies below the folder (not the playlist's own file). */
std::set<std::string> FindFiles(const std::string& folder)
{
    return Lines(testsupport::CommandOutput("find " + testsupport::ShellQuote(folder) +
                                            " -type f ! -name '*.json' 2>/dev/null"));
}

using Entry = PlaylistController::Entry;

/** The preset player's multi preset "Stack" holding one part of this instrument, both factory. */
Quilvane::JuceQuilvaneLib::PresetData PlayerStack()
{
    Quilvane::JuceQuilvaneLib::PresetData stack;
    stack.id.name = "Stack";
    stack.id.packName = "Player Bank";
    stack.id.instrumentIndex = 60;
    stack.id.mode = 1;
    stack.id.isFactory = true;
    Quilvane::JuceQuilvaneLib::PresetDataId inner;
    inner.name = "Inner";
    inner.packName = "Factory";
    inner.instrumentIndex = kFixtureProductKey;
    inner.instrumentVersion = "1.0";
    inner.isFactory = true;
    stack.parts = {inner};
    stack.values["_Slot1_Master Volume"] = 0.25f;
    return stack;
}

class PlaylistEditsTest : public PlaylistFolderTest
{
protected:
    /** The mirror rows name exactly the copies that lie in the playlist's folder. */
    void ExpectMirrorMatchesFolder(const std::string& playlist) const
    {
        EXPECT_EQ(MirroredFiles(playlist), FindFiles(PlaylistFolder(playlist).string()));
    }
    /** "Set": song "A" with the first two presets, song "B" with the third; opened. */
    void MakeSet()
    {
        Create("Set", {});
        {
            PlaylistFile file("Set", "Orvella", mBrowser.get(), nullptr, true, false);
            auto& first = file.AddSong("A", -1);
            ASSERT_TRUE(file.AddPreset(mPresets[0], first, -1));
            ASSERT_TRUE(file.AddPreset(mPresets[1], file.GetData().songs[0], -1));
            ASSERT_TRUE(file.AddPreset(mPresets[2], file.AddSong("B", -1), -1));
            file.Save(true);
        }
        ASSERT_TRUE(mPlaylists->OpenPlaylist("Set"));
        ASSERT_EQ(mPlaylists->GetEntries().size(), 5u);
    }
    /** Names of the rows, song headings in brackets. */
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (const Entry& row : mPlaylists->GetEntries())
            names.push_back(row.song ? "[" + row.name + "]" : row.name);
        return names;
    }
};
} // namespace playlisteditstest

using namespace playlisteditstest;

TEST_F(PlaylistEditsTest, SongsAreAddedUnderFreeNamesRenamedWithTheirFoldersAndDeleted)
{
    MakeSet();
    std::string error;
    EXPECT_FALSE(mPlaylists->AddSong("Set", "", error, true));
    EXPECT_EQ(error, "This Song name cannot be empty.");
    for (const char* hostile : {"a/b", "..", "x\\y"})
    {
        error.clear();
        EXPECT_FALSE(mPlaylists->AddSong("Set", hostile, error, true)) << hostile;
        EXPECT_FALSE(error.empty()) << hostile;
    }
    EXPECT_FALSE(mPlaylists->AddSong("Set", "A", error, false));
    EXPECT_EQ(error, "This Song already exists.");
    ASSERT_TRUE(mPlaylists->AddSong("Set", "Intro", error, true)) << error;
    ASSERT_TRUE(mPlaylists->AddSong("Set", "Intro", error, true)) << error;
    ASSERT_TRUE(mPlaylists->AddSong("Set", "Intro", error, true)) << error;
    EXPECT_EQ(mPlaylists->GetSongNames(), (std::vector<std::string>{"A", "B", "Intro", "Intro (1)", "Intro (2)"}));
    EXPECT_TRUE(fs::is_directory(PlaylistFolder("Set") / "Intro (2)"));

    EXPECT_TRUE(mPlaylists->RenameSong("Set", "A", "A", error));
    EXPECT_FALSE(mPlaylists->RenameSong("Set", "Nope", "C", error));
    EXPECT_EQ(error, "This song does not exist");
    EXPECT_FALSE(mPlaylists->RenameSong("Set", "A", "B", error));
    EXPECT_EQ(error, "This song already exists");
    EXPECT_FALSE(mPlaylists->RenameSong("Set", "A", "a/b", error));
    ASSERT_TRUE(mPlaylists->RenameSong("Set", "A", "Opener", error)) << error;
    EXPECT_FALSE(fs::exists(PlaylistFolder("Set") / "A"));
    EXPECT_EQ(FindFiles((PlaylistFolder("Set") / "Opener").string()).size(), 2u);
    ExpectMirrorMatchesFolder("Set");
    EXPECT_EQ(RowNames()[0], "[Opener]");

    mPlaylists->DeleteSongs("Set", {"Opener", "Intro (1)"});
    EXPECT_EQ(mPlaylists->GetSongNames(), (std::vector<std::string>{"B", "Intro", "Intro (2)"}));
    EXPECT_FALSE(fs::exists(PlaylistFolder("Set") / "Opener"));
    EXPECT_EQ(Sql("SELECT group_concat(s.name || '=' || s.idx, ',') FROM (SELECT * FROM Playlist_Songs ORDER BY idx) "
                  "s JOIN Playlists_V2 p ON p.key_id = s.playlist_key WHERE p.name = 'Set';"),
              "B=0,Intro=1,Intro (2)=2");
    ExpectMirrorMatchesFolder("Set");
    EXPECT_EQ(Sql("SELECT count(*) FROM Preset_Id WHERE file_path LIKE '%/Opener/%';"), "0");
}

TEST_F(PlaylistEditsTest, SongsReorderInTheFileAndTheDatabase)
{
    MakeSet();
    std::vector<std::string> songs = mPlaylists->GetSongNames();
    mPlaylists->OrderSongs("Set", songs, {"B"}, -1);
    EXPECT_EQ(songs, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(Sql("SELECT group_concat(name, ',') FROM (SELECT s.name FROM Playlist_Songs s JOIN Playlists_V2 p ON "
                  "p.key_id = s.playlist_key WHERE p.name = 'Set' ORDER BY s.idx);"),
              "B,A");
    const auto json = nlohmann::json::parse(testsupport::ReadFileBytes((PlaylistFolder("Set") / "Set.json").string()));
    EXPECT_EQ(json["songs"][0]["name"], "B");
    EXPECT_EQ(json["songs"][0]["idx"], 0);
    mPlaylists->OnPlaylistModified("Set");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"[B]", "Night Pad", "[A]", "Deep Sub", "Glass Keys"}));
    testsupport::LogLinesCapture log({"playlists"});
    mPlaylists->OrderSongs("Set", songs, {"B"}, 2);
    EXPECT_EQ(songs, (std::vector<std::string>{"B", "A"}));
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Trying to move songs to invalid index 2").size(), 1u);
    }
}

TEST_F(PlaylistEditsTest, PresetsMovedUnderAnotherSongMoveTheirCopiesThere)
{
    MakeSet();
    std::vector<Entry> rows = mPlaylists->GetEntries();
    const std::string deepSub = rows[1].uuid;
    // Past the end is refused; one below it sends the preset after the last song's presets.
    testsupport::LogLinesCapture log({"playlists"});
    mPlaylists->OrderPresets("Set", rows, {deepSub}, static_cast<std::int32_t>(rows.size()));
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Trying to move presets to invalid index 5").size(), 1u);
    }
    mPlaylists->OrderPresets("Set", rows, {deepSub}, static_cast<std::int32_t>(rows.size()) - 1);
    mPlaylists->OnPlaylistModified("Set");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"[A]", "Glass Keys", "[B]", "Night Pad", "Deep Sub"}));
    const std::set<std::string> inB = FindFiles((PlaylistFolder("Set") / "B").string());
    EXPECT_EQ(inB.count((PlaylistFolder("Set") / "B" / deepSub / "Deep Sub").string()), 1u) << *inB.begin();
    EXPECT_FALSE(fs::exists(PlaylistFolder("Set") / "A" / deepSub));
    ExpectMirrorMatchesFolder("Set");
    // Back to the top: a row dragged from below lands right after the row it was dropped on.
    rows = mPlaylists->GetEntries();
    mPlaylists->OrderPresets("Set", rows, {deepSub}, 0);
    mPlaylists->OnPlaylistModified("Set");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"[A]", "Deep Sub", "Glass Keys", "[B]", "Night Pad"}));
    ExpectMirrorMatchesFolder("Set");
}

TEST_F(PlaylistEditsTest, RowsWhoseCopyIsNotThePlaylistsAreNeverMoved)
{
    MakeSet();
    const std::set<std::string> outside = Outside();
    std::vector<Entry> rows = mPlaylists->GetEntries();
    rows[1].path =
        (PlaylistFolder("Set") / "A" / rows[1].uuid / ".." / ".." / ".." / ".." / ".." / ".." / "outside" / "victim")
            .string();
    rows[2].path = mTop + "/outside/victim";
    const std::string ownUuid = rows[4].uuid;
    mPlaylists->OrderPresets("Set", rows, {ownUuid}, 0);
    EXPECT_EQ(Outside(), outside);
    EXPECT_EQ(testsupport::ReadFileBytes(mTop + "/outside/victim"), "keep me");
    mPlaylists->OnPlaylistModified("Set");
    // Only the playlist's own copy stays listed, now in the first song.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"[A]", "Night Pad", "[B]"}));
    EXPECT_EQ(mPlaylists->GetEntries()[1].uuid, ownUuid);
}

TEST_F(PlaylistEditsTest, PresetsAreRenamedByIdentifier)
{
    MakeSet();
    const Entry row = mPlaylists->GetEntries()[2];
    std::string error;
    EXPECT_FALSE(mPlaylists->RenamePreset("Set", row.name, "0000-0000-0000-0000", "Other", error));
    EXPECT_EQ(error, "This preset does not exist.");
    EXPECT_FALSE(mPlaylists->RenamePreset("Set", row.name, row.uuid, "x/y", error));
    EXPECT_FALSE(mPlaylists->RenamePreset("Set", row.name, row.uuid, "", error));
    EXPECT_EQ(error, "This Preset name cannot be empty.");
    ASSERT_TRUE(mPlaylists->RenamePreset("Set", row.name, row.uuid, "Bright Keys", error)) << error;
    EXPECT_EQ(mPlaylists->GetItemDisplayName(2, false), "Bright Keys");
    EXPECT_EQ(mPlaylists->GetEntries()[2].uuid, row.uuid);
    EXPECT_TRUE(fs::is_regular_file(fs::path(row.path).parent_path() / "Bright Keys"));
    EXPECT_FALSE(fs::exists(row.path));
    ExpectMirrorMatchesFolder("Set");
}

TEST_F(PlaylistEditsTest, PastedRowsAreNewCopiesAndDeletedRowsLeaveTheCopyBuffer)
{
    MakeSet();
    std::string name = "Other";
    std::string error;
    ASSERT_TRUE(mPlaylists->CreatePlaylist(name, error, false, {mPresets[0]}));
    EXPECT_FALSE(mPlaylists->PasteCopiedElements(-2, "")) << "nothing copied";
    mPlaylists->CopyRows({1, 2});
    ASSERT_TRUE(mPlaylists->HasCopiedRows());
    // Pasted after the last row of the open playlist, then at the end of another one.
    ASSERT_TRUE(mPlaylists->PasteCopiedElements(4, ""));
    ASSERT_TRUE(mPlaylists->PasteCopiedElements(-2, "Other"));
    mPlaylists->OnPlaylistModified("Set");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"[A]", "Deep Sub", "Glass Keys", "[B]", "Night Pad", "Deep Sub",
                                                    "Glass Keys"}));
    std::set<std::string> uuids;
    for (const Entry& row : mPlaylists->GetEntries())
        if (!row.song)
        {
            EXPECT_TRUE(PlaylistFile::IsUuid(row.uuid)) << row.uuid;
            uuids.insert(row.uuid);
        }
    EXPECT_EQ(uuids.size(), 5u) << "every copy has its own identifier";
    ExpectMirrorMatchesFolder("Set");
    ExpectMirrorMatchesFolder("Other");
    EXPECT_EQ(FindFiles(PlaylistFolder("Other").string()).size(), 3u);

    // Deleting the copied rows also drops them from the copy buffer.
    mPlaylists->DeletePresets({1, 2});
    EXPECT_FALSE(mPlaylists->HasCopiedRows());
    EXPECT_FALSE(mPlaylists->PasteCopiedElements(-2, ""));
    mPlaylists->OnPlaylistModified("Set");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"[A]", "[B]", "Night Pad", "Deep Sub", "Glass Keys"}));
    EXPECT_TRUE(FindFiles((PlaylistFolder("Set") / "A").string()).empty());
    ExpectMirrorMatchesFolder("Set");
}

TEST_F(PlaylistEditsTest, PlaylistsMoveInTheOrderAsATable)
{
    for (const char* playlist : {"P0", "P1", "P2", "P3"})
    {
        std::string name = playlist;
        std::string error;
        ASSERT_TRUE(mPlaylists->CreatePlaylist(name, error, false, {}));
    }
    struct Case
    {
        const char* moved;
        std::int32_t afterRow;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"P3", 0, {"P0", "P3", "P1", "P2"}}, {"P0", 2, {"P3", "P1", "P0", "P2"}}, {"P2", -1, {"P2", "P3", "P1", "P0"}},
        {"P1", 4, {"P2", "P3", "P1", "P0"}}, {"P0", 3, {"P2", "P3", "P1", "P0"}},
    };
    for (const Case& each : cases)
    {
        std::int32_t idx = -1;
        for (const auto& [name, stored] : mPlaylists->LoadPlaylists())
            if (name == each.moved)
                idx = stored;
        mPlaylists->MovePlaylist(idx, each.afterRow);
        EXPECT_EQ(mPlaylists->GetPlaylistNames(), each.order) << each.moved << " after " << each.afterRow;
        for (const auto& [name, stored] : mPlaylists->LoadPlaylists())
        {
            const auto json =
                nlohmann::json::parse(testsupport::ReadFileBytes((PlaylistFolder(name) / (name + ".json")).string()));
            EXPECT_EQ(json["idx"], stored) << name;
        }
    }
}

TEST_F(PlaylistEditsTest, TheInfoLineCountsSongsAndTellsTheLastChange)
{
    EXPECT_EQ(mPlaylists->GetCurrentPlaylistInfo(), "");
    MakeSet();
    std::string error;
    mPlaylists->OnPlaylistModified("Set");
    EXPECT_TRUE(std::regex_match(mPlaylists->GetCurrentPlaylistInfo(),
                                 std::regex("2 Songs - Last updated on \\d\\d/\\d\\d/\\d{4} - \\d\\d:\\d\\d")))
        << mPlaylists->GetCurrentPlaylistInfo();
    mPlaylists->DeleteSongs("Set", {"B"});
    EXPECT_EQ(mPlaylists->GetCurrentPlaylistInfo().rfind("1 Song - ", 0), 0u) << mPlaylists->GetCurrentPlaylistInfo();
}

namespace playlisteditstest
{
/** Records what the controller tells a view, one line per call. */
struct RecordingView : PlaylistController::IView
{
    void UpdateContent() override { calls.push_back("content"); }
    void SetCurrentIndex(std::int32_t row) override { calls.push_back("current " + std::to_string(row)); }
    void AutoScrollToIndex(std::int32_t row) override { calls.push_back("scroll " + std::to_string(row)); }
    void SetSelectedIndex(std::int32_t row) override { calls.push_back("selected " + std::to_string(row)); }
    std::vector<std::string> calls;
};

struct RecordingMenu : PlaylistController::IMenu
{
    void RefreshPlaylists(bool rebuildRows) override { refreshes += rebuildRows ? 1 : 0; }
    void HighlightPlaylist(std::int32_t) override {}
    void ShowCurrentPlaylist() override {}
    int refreshes = 0;
};

/** Runs the message loop until the jobs posted so far have run (the queue keeps its order). */
void RunPostedJobs()
{
    auto done = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([done] { *done = true; });
    while (!*done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}
} // namespace playlisteditstest

TEST_F(PlaylistEditsTest, ViewsAreToldOfEachChangeAndTheMenuThroughPostedJobs)
{
    RecordingView view;
    RecordingView leaving;
    mPlaylists->AddView(&view);
    mPlaylists->AddView(&view);
    mPlaylists->AddView(&leaving);
    mPlaylists->RemoveView(&leaving);
    MakeSet();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"content"})) << "registered once";
    view.calls.clear();
    mPlaylists->SelectEntry(2, false);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"current 2", "selected 2", "scroll 2"}));
    view.calls.clear();
    std::string error;
    ASSERT_TRUE(mPlaylists->AddSong("Set", "Encore", error, false));
    EXPECT_EQ(view.calls.front(), "content");
    EXPECT_TRUE(leaving.calls.empty());

    RecordingMenu menu;
    mPlaylists->SetMenu(&menu);
    RunPostedJobs(); // The jobs posted before the menu came.
    menu.refreshes = 0;
    Create("Second", {});
    EXPECT_EQ(menu.refreshes, 0) << "posted, not called at once";
    RunPostedJobs();
    EXPECT_EQ(menu.refreshes, 1);
    // A job still queued when the menu goes does nothing.
    mPlaylists->MovePlaylist(0, 1);
    mPlaylists->SetMenu(nullptr);
    RunPostedJobs();
    EXPECT_EQ(menu.refreshes, 1);
    EXPECT_EQ(mPlaylists->GetPlaylistNames(), (std::vector<std::string>{"Second", "Set"}));
    mPlaylists->RemoveView(&view);
}

TEST_F(PlaylistEditsTest, APresetPlayersPresetBecomesAUserSinglePresetOfThisInstrumentInItsCopy)
{
    using Quilvane::JuceQuilvaneLib::PresetData;
    testsupport::LogLinesCapture log({"playlists"});
    PresetData stack = PlayerStack();
    stack.id.isFavorite = true;
    const std::string source = mWork + "/Stack";
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(boost::filesystem::path(source), stack));
    Create("Set", {source, mPresets[0]});
    const std::set<std::string> copies = FindFiles(PlaylistFolder("Set").string());
    ASSERT_EQ(copies.size(), 2u);
    std::map<std::string, PresetData> byName;
    for (const std::string& copy : copies)
    {
        PresetData read;
        ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(read, boost::filesystem::path(copy), 0)) << copy;
        byName[fs::path(copy).filename().string()] = read;
    }
    // The player's preset is now a single preset of this instrument made of its part, with the
    // part's values; as every copy, a user preset of the playlist, liked or not.
    ASSERT_EQ(byName.count("Stack"), 1u);
    const PresetData& converted = byName["Stack"];
    EXPECT_EQ(converted.id.instrumentIndex, kFixtureProductKey);
    EXPECT_EQ(converted.id.mode, 0);
    EXPECT_TRUE(converted.parts.empty());
    EXPECT_EQ(converted.id.name, "Inner");
    EXPECT_EQ(converted.id.packName, "User");
    EXPECT_FALSE(converted.id.isFactory);
    EXPECT_EQ(converted.id.playlistPreset, 1);
    ASSERT_EQ(converted.values.count("Master Volume"), 1u);
    EXPECT_FLOAT_EQ(converted.values.at("Master Volume"), 0.25f);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("[Playlist] Convert preset Stack from a (by mistake) Patchwell preset to a Orvella "
                                "preset.")
                      .size(),
                  1u);
    }
    // A preset of this instrument keeps its kind; a factory one remembers where it came from.
    ASSERT_EQ(byName.count("Deep Sub"), 1u);
    const PresetData& copied = byName["Deep Sub"];
    EXPECT_EQ(copied.id.instrumentIndex, kFixtureProductKey);
    EXPECT_EQ(copied.id.packName, "User");
    EXPECT_TRUE(copied.id.originalFactory);
    EXPECT_EQ(copied.id.originalPackName, "Factory");
    EXPECT_EQ(copied.id.originalPresetName, "Deep Sub");
    ExpectMirrorMatchesFolder("Set");
}

TEST_F(PlaylistEditsTest, PresetsFoundInTheirEntryFoldersBecomeUserPresetsOfThisInstrumentWhereTheyLie)
{
    using Quilvane::JuceQuilvaneLib::PresetData;
    Create("Set", {});
    // An unpacked playlist: a preset player's multi preset and a factory preset of this
    // instrument, each in its entry's folder.
    const fs::path song = PlaylistFolder("Set") / "A";
    fs::create_directories(song / "0000-0000-0000-0001");
    fs::create_directories(song / "0000-0000-0000-0002");
    const std::string stackPath = (song / "0000-0000-0000-0001" / "Stack").string();
    const std::string subPath = (song / "0000-0000-0000-0002" / "Deep Sub").string();
    PresetData player = PlayerStack();
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(boost::filesystem::path(stackPath), player));
    fs::copy_file(mPresets[0], subPath);
    const auto read = [](const std::string& path) {
        PresetData record;
        EXPECT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(record, boost::filesystem::path(path), 0)) << path;
        return record;
    };
    const auto expectConverted = [&read](const std::string& path) {
        const PresetData converted = read(path);
        EXPECT_EQ(converted.id.instrumentIndex, kFixtureProductKey) << path;
        EXPECT_TRUE(converted.parts.empty()) << path;
        EXPECT_EQ(converted.id.packName, "User") << path;
        EXPECT_FALSE(converted.id.isFactory) << path;
        EXPECT_EQ(converted.id.playlistPreset, 1) << path;
    };
    PlaylistFile file("Set", "Orvella", mBrowser.get(), nullptr, true, false);
    file.AddExistingPresets("A", {{"0000-0000-0000-0001", stackPath}, {"0000-0000-0000-0002", subPath}});
    ASSERT_EQ(file.GetData().songs.size(), 1u);
    ASSERT_EQ(file.GetData().songs[0].presets.size(), 2u);
    expectConverted(stackPath);
    expectConverted(subPath);
    EXPECT_TRUE(read(subPath).id.originalFactory);
    EXPECT_EQ(read(subPath).id.originalPresetName, "Deep Sub");
    // Listed again, an entry already held is not added twice; a preset player's file put
    // back in its place still becomes a preset of this instrument, a preset of this
    // instrument is left as it is.
    player = PlayerStack();
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(boost::filesystem::path(stackPath), player));
    const std::string subBefore = testsupport::CommandOutput("md5sum < " + testsupport::ShellQuote(subPath));
    file.AddExistingPresets("A", {{"0000-0000-0000-0001", stackPath}, {"0000-0000-0000-0002", subPath}});
    EXPECT_EQ(file.GetData().songs[0].presets.size(), 2u);
    expectConverted(stackPath);
    EXPECT_EQ(testsupport::CommandOutput("md5sum < " + testsupport::ShellQuote(subPath)), subBefore);
}
