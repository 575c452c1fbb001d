// The playlist controller on real playlist folders and a real database: private
// copies in identifier folders (checked with find and sqlite3), renames whose
// folder move fails, duplicates, deletions, hostile names and entry paths,
// ".qplst" archives (checked with unzip, and made with Python's zipfile, also
// in the older player's form), and stepping through the rows of an open
// playlist.

#include "ExternalTool.h"
#include "LogLinesCapture.h"
#include "PlaylistTestSupport.h"
#include "Preset/PresetLoader.h"
#include "PresetBrowser/PlaylistFile.h"
#include "SpecialFilePlaces.h"

#include <chrono>
#include <regex>

using namespace browsertest;
using namespace playlisttest;
using Quilvane::JuceQuilvaneLib::PlaylistFile;

namespace playlistcontrollertest
{
/** A preset manager that keeps the files it is asked to load. */
class LoadRecorder : public Quilvane::JuceQuilvaneLib::BasicPresetManager
{
public:
    void RequestPresetLoad(const Quilvane::JuceQuilvaneLib::PresetToLoadInfo& request) override
    {
        mLoads.push_back(request.mPath);
    }
    std::vector<std::string> mLoads;
};

/** The hardware output of a controller model. */
class ModelOutput : public Quilvane::JuceQuilvaneLib::IOutputHWManager
{
public:
    void SendPresetData(const Quilvane::JuceQuilvaneLib::PresetData&, std::int32_t, std::int32_t) override {}
    void SendCurrentPreset(bool) override {}
    void ShowDisplayInfo(const Quilvane::JuceQuilvaneLib::HardwareDisplayInfo&) override {}
    void SetBrowseMode(bool) override {}
    void SelectPart(std::int32_t) override {}
    void ReselectCurrentPart() override {}
    void AddOrReplacePart() override {}
    void ShowLikedList(bool) override {}
    void RefreshDisplay(bool) override {}
    bool KeepsCategoryList() const override { return false; }
    std::string GetControllerModel() const override { return mModel; }
    std::string mModel;
};

class PlaylistControllerTest : public PlaylistFolderTest
{
protected:
    /** The browser loads through a recording preset manager. */
    LoadRecorder& RecordLoads()
    {
        mBrowser->mPresetManager = &mRecorder;
        return mRecorder;
    }
    void TearDown() override
    {
        mBrowser->mPresetManager = nullptr;
        PlaylistFolderTest::TearDown();
    }
    LoadRecorder mRecorder;
};
} // namespace playlistcontrollertest

using namespace playlistcontrollertest;

TEST_F(PlaylistControllerTest, ACreatedPlaylistHoldsPrivateCopiesInIdentifierFoldersThatTheMirrorNames)
{
    Create("Gig", mPresets);
    const fs::path json = PlaylistFolder("Gig") / "Gig.json";
    const std::string text = testsupport::ReadFileBytes(json.string());
    EXPECT_EQ(text.find('\n'), std::string::npos) << "compact";
    const nlohmann::json file = nlohmann::json::parse(text);
    EXPECT_EQ(file["version"], 2);
    ASSERT_EQ(file["songs"].size(), 1u);
    EXPECT_EQ(file["songs"][0]["name"], "Song 1");
    ASSERT_EQ(file["songs"][0]["presets"].size(), 3u);
    const std::regex uuid("^[0-9a-f]{4}(-[0-9a-f]{4}){3}$");
    for (const auto& preset : file["songs"][0]["presets"])
        EXPECT_TRUE(std::regex_match(preset["uuid"].get<std::string>(), uuid)) << preset.dump();
    // The copies find lists are the files the database's mirror rows name.
    const std::set<std::string> copies = Find((PlaylistFolder("Gig") / "Song 1").string(), "f");
    EXPECT_EQ(copies.size(), 3u);
    EXPECT_EQ(MirroredFiles("Gig"), copies);
    // The originals are untouched, and the copies are user presets.
    for (const std::string& preset : mPresets)
        EXPECT_TRUE(fs::is_regular_file(preset));
    EXPECT_EQ(Sql("SELECT DISTINCT pk.name FROM Preset_Id pi JOIN Packs pk ON pk.key_id = pi.pack WHERE pi.file_path "
                  "LIKE '%/Playlists/Gig/%';"),
              "User");
}

TEST_F(PlaylistControllerTest, NewNamesAreTheFirstFreeOnes)
{
    Create("Playlist 1", {});
    Create("Playlist 3", {});
    EXPECT_EQ(mPlaylists->MakeUniquePlaylistName(), "Playlist 2");
    Create("Live", {});
    Create("Live (1)", {});
    std::string name = "Live", error;
    EXPECT_FALSE(mPlaylists->CreatePlaylist(name, error, false));
    EXPECT_EQ(error, "This Playlist already exists.");
    ASSERT_TRUE(mPlaylists->CreatePlaylist(name, error, true)) << error;
    EXPECT_EQ(name, "Live (2)");
    EXPECT_TRUE(fs::is_regular_file(PlaylistFolder("Live (2)") / "Live (2).json"));
}

TEST_F(PlaylistControllerTest, NamesThatAreNoSingleFolderAreRefused)
{
    Create("Gig", {mPresets[0]});
    const std::set<std::string> before = Find(mTop);
    for (const std::string hostile : {"a/b", "..", ".", "a\\b", "../../outside", "x\x01y", "", " lead", "/abs"})
    {
        std::string name = hostile, error;
        EXPECT_FALSE(mPlaylists->CreatePlaylist(name, error, true)) << hostile;
        EXPECT_FALSE(error.empty()) << hostile;
        EXPECT_FALSE(mPlaylists->RenamePlaylist("Gig", hostile, error)) << hostile;
        EXPECT_FALSE(mPlaylists->DuplicatePlaylist("Gig", hostile, error)) << hostile;
        EXPECT_FALSE(mPlaylists->DeletePlaylist(hostile)) << hostile;
        PlaylistFile file("Gig", "Orvella", mBrowser.get(), nullptr, true, false);
        EXPECT_THROW(file.AddSong(hostile, -1), std::invalid_argument) << hostile;
        EXPECT_THROW(file.Rename(hostile), std::invalid_argument) << hostile;
    }
    EXPECT_EQ(Find(mTop), before);
}

TEST_F(PlaylistControllerTest, EntryPathsLeavingThePlaylistFolderAreNeverDeleted)
{
    Create("Gig", {mPresets[0]});
    // A hand-edited file: one entry points out of the presets folder, a song name is a path.
    const fs::path json = PlaylistFolder("Gig") / "Gig.json";
    nlohmann::json file = ReadJson(json);
    file["songs"][0]["presets"].push_back(
        {{"idx", 1}, {"name", "victim"}, {"path", "/../outside/victim"}, {"uuid", "0000-0000-0000-0000"}});
    file["songs"].push_back({{"idx", 1}, {"name", "a/b"}, {"presets", nlohmann::json::array()}});
    std::ofstream(json) << file.dump();
    const std::set<std::string> outside = Outside();
    testsupport::LogLinesCapture log({"playlists"});
    ASSERT_TRUE(mPlaylists->DeletePlaylist("Gig"));
    EXPECT_FALSE(fs::exists(PlaylistFolder("Gig")));
    EXPECT_TRUE(fs::is_regular_file(mTop + "/outside/victim"));
    EXPECT_EQ(Outside(), outside);
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("Refused a path outside the playlist").empty());
    }
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Playlists_V2 WHERE name = 'Gig';"), "0");

    // A playlist folder that is a link to a folder elsewhere is neither written nor emptied.
    fs::create_directory_symlink(mTop + "/outside", PlaylistFolder("Linked"));
    std::string name = "Linked", error;
    EXPECT_FALSE(mPlaylists->CreatePlaylist(name, error, false));
    mBrowser->GetModel().TagRows().InsertPlaylist("Linked", "101", 0);
    EXPECT_TRUE(mPlaylists->DeletePlaylist("Linked"));
    EXPECT_FALSE(mPlaylists->PlaylistExists("Linked"));
    EXPECT_TRUE(fs::is_regular_file(mTop + "/outside/victim"));
    EXPECT_EQ(Outside(), outside);
}

TEST_F(PlaylistControllerTest, ARenameMovesTheFolderAndAFailedMoveLeavesTheOldPlaylistLoadable)
{
    Create("Gig", mPresets);
    ASSERT_TRUE(mPlaylists->OpenPlaylist("Gig"));
    std::string error;
    ASSERT_TRUE(mPlaylists->RenamePlaylist("Gig", "Show", error)) << error;
    EXPECT_FALSE(fs::exists(PlaylistFolder("Gig")));
    EXPECT_TRUE(fs::is_regular_file(PlaylistFolder("Show") / "Show.json"));
    EXPECT_FALSE(fs::exists(PlaylistFolder("Show") / "Gig.json"));
    EXPECT_EQ(ReadJson(PlaylistFolder("Show") / "Show.json")["name"], "Show");
    EXPECT_EQ(MirroredFiles("Show"), Find((PlaylistFolder("Show") / "Song 1").string(), "f"));
    EXPECT_EQ(mPlaylists->GetCurrentPlaylistName(), "Show");
    EXPECT_EQ(mPlaylists->GetEntries().size(), 4u);

    // A stray folder of the new name that is not empty: the move fails.
    fs::create_directories(PlaylistFolder("Blocked") / "keep");
    EXPECT_FALSE(mPlaylists->RenamePlaylist("Show", "Blocked", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadJson(PlaylistFolder("Show") / "Show.json")["songs"][0]["presets"].size(), 3u);
    mPlaylists->SetPlaylist("");
    ASSERT_TRUE(mPlaylists->OpenPlaylist("Show"));
    EXPECT_EQ(mPlaylists->GetEntries().size(), 4u);
}

TEST_F(PlaylistControllerTest, ADuplicateHasItsOwnCopiesAndIdentifiers)
{
    Create("Gig", mPresets);
    std::string error;
    EXPECT_FALSE(mPlaylists->DuplicatePlaylist("Gig", "Gig", error));
    EXPECT_EQ(error, "You must select a different name");
    ASSERT_TRUE(mPlaylists->DuplicatePlaylist("Gig", "Encore", error)) << error;
    EXPECT_EQ(mPlaylists->GetCurrentPlaylistName(), "Encore");
    const std::set<std::string> copies = Find((PlaylistFolder("Encore") / "Song 1").string(), "f");
    EXPECT_EQ(copies.size(), 3u);
    EXPECT_EQ(MirroredFiles("Encore"), copies);
    EXPECT_EQ(MirroredFiles("Gig").size(), 3u);
    EXPECT_EQ(Sql("SELECT COUNT(DISTINCT uuid) FROM Playlist_Presets;"), "6");
}

TEST_F(PlaylistControllerTest, DeletingAPlaylistMovesTheLaterOnesUp)
{
    for (const char* name : {"A", "B", "C", "D"})
        Create(name, {});
    ASSERT_TRUE(mPlaylists->OpenPlaylist("B"));
    ASSERT_TRUE(mPlaylists->DeletePlaylist("B"));
    EXPECT_EQ(mPlaylists->GetCurrentPlaylistName(), "");
    EXPECT_EQ(Sql("SELECT group_concat(name || ':' || idx, ' ') FROM (SELECT name, idx FROM Playlists_V2 ORDER BY "
                  "idx);"),
              "A:0 C:1 D:2");
    EXPECT_EQ(ReadJson(PlaylistFolder("D") / "D.json")["idx"], 2);
    EXPECT_FALSE(fs::exists(PlaylistFolder("B")));
    EXPECT_FALSE(mPlaylists->DeletePlaylist("B"));
}

TEST_F(PlaylistControllerTest, ANamelessPlaylistInADamagedListIsCleanedAway)
{
    for (const char* name : {"A", "B", "C"})
        Create(name, {});
    // A row without a name between A and B, with a song, and the file it would have written.
    Sql("UPDATE Playlists_V2 SET idx = idx + 1 WHERE idx >= 1;");
    mBrowser->GetModel().TagRows().InsertPlaylist("", "101", 1);
    const std::string key = mBrowser->GetModel().TagRows().GetPlaylistKey("", "101");
    ASSERT_FALSE(key.empty());
    mBrowser->GetModel().TagRows().InsertPlaylistSongs(key, "Song 1", 0);
    const fs::path stray = PlaylistFolder(".json");
    std::ofstream(stray) << "{}";
    testsupport::LogLinesCapture log({"playlists"});
    ASSERT_TRUE(log.Active());
    ASSERT_TRUE(mPlaylists->DeletePlaylist(""));
    EXPECT_EQ(log.LinesWith("Cleaning an empty playlist. That should not be possible.").size(), 1u);
    EXPECT_TRUE(log.LinesWith("does not exist").empty());
    EXPECT_EQ(Sql("SELECT group_concat(name || ':' || idx, ' ') FROM (SELECT name, idx FROM Playlists_V2 ORDER BY "
                  "idx);"),
              "A:0 B:1 C:2");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Playlist_Songs WHERE playlist_key = '" + key + "';"), "0");
    EXPECT_EQ(ReadJson(PlaylistFolder("C") / "C.json")["idx"], 2);
    EXPECT_FALSE(fs::exists(stray));
    for (const char* name : {"A", "B", "C"})
        EXPECT_TRUE(fs::is_regular_file(PlaylistFolder(name) / (std::string(name) + ".json"))) << name;

    // No nameless row, or one with the index -1: nothing is deleted.
    log.Clear();
    EXPECT_FALSE(mPlaylists->DeletePlaylist(""));
    EXPECT_EQ(log.LinesWith("GetPlaylist() called with argument  which does not exist.").size(), 1u);
    EXPECT_EQ(log.LinesWith("Error: The playlist  does not exist").size(), 1u);
    mBrowser->GetModel().TagRows().InsertPlaylist("", "101", -1);
    std::ofstream(stray) << "{}";
    log.Clear();
    EXPECT_FALSE(mPlaylists->DeletePlaylist(""));
    EXPECT_TRUE(log.LinesWith("Cleaning").empty());
    EXPECT_TRUE(fs::exists(stray));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Playlists_V2;"), "4");
}

TEST_F(PlaylistControllerTest, TheRowsOfTheOpenPlaylistComeFromTheDatabaseAndKeepTheirIdentifiers)
{
    Create("Live Set", {});
    {
        PlaylistFile file("Live Set", "Orvella", mBrowser.get(), nullptr, true, false);
        auto& opening = file.AddSong("Opening", -1);
        ASSERT_TRUE(file.AddPreset(mPresets[0], opening, -1));
        ASSERT_TRUE(file.AddPreset(mPresets[1], file.GetData().songs[0], -1));
        ASSERT_TRUE(file.AddPreset(mPresets[2], file.AddSong("Encore", -1), -1));
        file.Save(true);
    }
    EXPECT_FALSE(mPlaylists->OpenPlaylist("Nowhere"));
    ASSERT_TRUE(mPlaylists->OpenPlaylist("Live Set"));
    EXPECT_EQ(mPlaylists->GetSongNames(), (std::vector<std::string>{"Opening", "Encore"}));
    ASSERT_EQ(mPlaylists->GetEntries().size(), 5u);
    mPlaylists->SelectFirstPreset();
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), 1);
    EXPECT_EQ(mPlaylists->GetItemDisplayName(1, false), "Deep Sub");
    // The next song's first preset is loaded; past the last song the first comes again.
    const LoadRecorder& loads = RecordLoads();
    EXPECT_TRUE(mPlaylists->SelectAdjacentSong(1));
    EXPECT_EQ(mPlaylists->GetCurrentSongName(), "Encore");
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), 4);
    EXPECT_TRUE(mPlaylists->SelectAdjacentSong(1));
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), 1);
    EXPECT_TRUE(mPlaylists->SelectAdjacentSong(-1));
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), 4);
    const auto entries = mPlaylists->GetEntries();
    EXPECT_EQ(loads.mLoads, (std::vector<std::string>{entries[4].path, entries[1].path, entries[4].path}));
    // A position only: nothing more is loaded.
    EXPECT_TRUE(mPlaylists->SelectPresetOfSong(0, 1, true));
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), 2);
    EXPECT_EQ(loads.mLoads.size(), 3u);
    // A preset loaded from the browser's list: the playlist has no current entry any more, and
    // a state saved now names none.
    ASSERT_TRUE(mBrowser->Stepping().LoadPresetFromPath(1, 0, mPresets[2], 2));
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), -1);
    EXPECT_EQ(mPlaylists->GetCurrentItemUuid(), "");
    EXPECT_TRUE(mPlaylists->SelectPresetOfSong(0, 1, true));
    // A load that fails leaves the position.
    mBrowser->mPresetManager = nullptr;
    EXPECT_FALSE(mPlaylists->SelectAdjacentSong(1));
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), 2);
    const std::string uuid = mPlaylists->GetCurrentItemUuid();
    EXPECT_EQ(uuid, mPlaylists->GetEntries()[2].uuid);
    EXPECT_FALSE(uuid.empty());
    // Found again by its identifier after the playlist was closed and opened.
    mPlaylists->ExitPlaylists();
    EXPECT_EQ(mPlaylists->GetCurrentPlaylistName(), "");
    ASSERT_TRUE(mPlaylists->OpenPlaylist("Live Set"));
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), 2);
}

TEST_F(PlaylistControllerTest, AnExportedArchiveListsThePlaylistUnderItsRootAndImportsUnderAFreeName)
{
    SKIP_WITHOUT_TOOL("unzip");
    Create("Live", mPresets);
    const std::string archive = mWork + "/Live.qplst";
    ASSERT_TRUE(mPlaylists->Export("Live", archive, "Live"));
    EXPECT_EQ(testsupport::RunCommand("unzip -tq " + testsupport::ShellQuote(archive) + " >/dev/null"), 0);
    const std::string listing = testsupport::CommandOutput("unzip -Z1 " + testsupport::ShellQuote(archive));
    const std::set<std::string> names = Lines(listing);
    EXPECT_EQ(names.count("Live/Live.json"), 1u) << listing;
    EXPECT_EQ(names.count("Live/"), 0u) << listing;
    const nlohmann::json file = ReadJson(PlaylistFolder("Live") / "Live.json");
    std::set<std::string> uuids;
    for (const auto& preset : file["songs"][0]["presets"])
    {
        uuids.insert(preset["uuid"].get<std::string>());
        EXPECT_EQ(
            names.count("Live/Song 1/" + preset["uuid"].get<std::string>() + "/" + preset["name"].get<std::string>()),
            1u)
            << listing;
    }

    // The name is taken: the import becomes "Live (1)" with new identifiers.
    ASSERT_TRUE(mPlaylists->Import(archive));
    const fs::path copy = PlaylistFolder("Live (1)");
    ASSERT_TRUE(fs::is_regular_file(copy / "Live (1).json"));
    EXPECT_FALSE(fs::exists(copy / "Live.json"));
    const nlohmann::json imported = ReadJson(copy / "Live (1).json");
    ASSERT_EQ(imported["songs"][0]["presets"].size(), 3u);
    for (const auto& preset : imported["songs"][0]["presets"])
        EXPECT_EQ(uuids.count(preset["uuid"].get<std::string>()), 0u);
    EXPECT_EQ(MirroredFiles("Live (1)"), Find((copy / "Song 1").string(), "f"));
    EXPECT_EQ(MirroredFiles("Live (1)").size(), 3u);
    EXPECT_TRUE(mPlaylists->PlaylistExists("Live (1)"));
    EXPECT_FALSE(fs::exists(fs::path(mFolder) / "tmp") && !fs::is_empty(fs::path(mFolder) / "tmp"));
}

TEST_F(PlaylistControllerTest, ArchivesMadeElsewhereImportOrAreRefusedLeavingNothing)
{
    SKIP_WITHOUT_TOOL("python3");
    // Archives written with Python's zipfile: (archive file, entries as name=content).
    const std::string preset = testsupport::ReadFileBytes(mPresets[0]);
    testsupport::WriteFileBytes(mWork + "/preset.bin", preset);
    const auto makeZip = [this](const std::string& archive,
                                const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n";
        for (const auto& [name, content] : entries)
            script +=
                "z.writestr(" + nlohmann::json(name).dump() + "," +
                (content == "@preset" ? std::string("open(sys.argv[2],'rb').read()") : nlohmann::json(content).dump()) +
                ")\n";
        script += "z.close()\n";
        testsupport::WriteFileBytes(mWork + "/make.py", script);
        ASSERT_EQ(testsupport::RunCommand("python3 " + testsupport::ShellQuote(mWork + "/make.py") + " " +
                                          testsupport::ShellQuote(archive) + " " +
                                          testsupport::ShellQuote(mWork + "/preset.bin")),
                  0);
    };
    const std::string json =
        R"({"idx":0,"instrument":"Orvella","name":"Tour","songs":[{"idx":0,"name":"Opener","presets":[{"idx":0,"name":"Deep Sub","path":"/Orvella/Playlists/Tour/Opener/1234-abcd-0000-ffff/Deep Sub","uuid":"1234-abcd-0000-ffff"}]}],"version":2})";
    makeZip(mWork + "/Tour.qplst", {{"Tour/Tour.json", json}, {"Tour/Opener/1234-abcd-0000-ffff/Deep Sub", "@preset"}});
    ASSERT_TRUE(mPlaylists->Import(mWork + "/Tour.qplst"));
    ASSERT_TRUE(mPlaylists->OpenPlaylist("Tour"));
    ASSERT_EQ(mPlaylists->GetEntries().size(), 2u);
    EXPECT_EQ(mPlaylists->GetEntries()[1].uuid, "1234-abcd-0000-ffff") << "an unchanged name keeps the identifiers";

    std::string other = json;
    other.replace(other.find("\"Orvella\""), 9, "\"Another\"");
    other.replace(other.find("\"Tour\""), 6, "\"Away\"");
    const std::set<std::string> outside = Outside();
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> refused = {
        {"Away.qplst", {{"Away/Away.json", other}}},
        {"Escape.qplst", {{"../x", "bad"}, {"Escape/Escape.json", json}}},
        {"...qplst", {{"../Tour.json", json}}},
        {"Empty.qplst", {{"Empty/readme", "no playlist file"}}},
    };
    for (const auto& [name, entries] : refused)
    {
        makeZip(mWork + "/" + name, entries);
        EXPECT_FALSE(mPlaylists->Import(mWork + "/" + name)) << name;
    }
    EXPECT_FALSE(fs::exists(PlaylistFolder("Away")));
    EXPECT_FALSE(fs::exists(PlaylistFolder("Escape")));
    EXPECT_FALSE(fs::exists(PlaylistFolder("Empty")));
    EXPECT_EQ(mPlaylists->GetPlaylistNames(), std::vector<std::string>{"Tour"});
    EXPECT_EQ(Outside(), outside);
    EXPECT_TRUE(Find(mFolder + "/tmp", "f").empty());
}

TEST_F(PlaylistControllerTest, ASpecialEntryNamedAsTheArchiveIsRefusedAtOnceAndLogged)
{
    testsupport::LogLinesCapture log({"file", "playlists"});
    const std::vector<std::string> names = mPlaylists->GetPlaylistNames();
    for (const testsupport::SpecialEntry entry : testsupport::kSpecialEntries)
    {
        const std::string archive = mWork + "/Odd" + std::to_string(static_cast<int>(entry)) + ".qplst";
        testsupport::PlaceSpecialEntry(archive, entry);
        log.Clear();
        bool imported = true;
        ASSERT_TRUE(testsupport::EndsWithin(std::chrono::seconds(5), [&] { imported = mPlaylists->Import(archive); },
                                            {archive}))
            << NameOf(entry);
        EXPECT_FALSE(imported) << NameOf(entry);
        if (log.Active())
        {
            EXPECT_EQ(log.LinesWith("Skipped " + archive + ": ").size(), 1u) << NameOf(entry);
            EXPECT_EQ(log.LinesWith("Couldn't unzip : " + archive).size(), 1u) << NameOf(entry);
        }
    }
    EXPECT_EQ(mPlaylists->GetPlaylistNames(), names);
    EXPECT_TRUE(Find(mFolder + "/tmp", "f").empty());
}

TEST_F(PlaylistControllerTest, ArchivesOfTheOlderPlayersFormImportTheirConcertAsOnePlaylist)
{
    SKIP_WITHOUT_TOOL("python3");
    testsupport::LogLinesCapture log({"playlists", "init"});
    const std::string preset = testsupport::ReadFileBytes(mPresets[0]);
    testsupport::WriteFileBytes(mWork + "/preset.bin", preset);
    const std::string concert = R"(<rootnode>
  <playlist name="Set A"><preset path="Keys/One"/><preset path="Keys/Two" name="Second"/></playlist>
  <playlist name="Set B"><preset path="Keys/One"/><preset path="Keys/Missing"/><preset path="Keys/Two"/>
    <preset path="Keys/Three"/></playlist>
</rootnode>)";
    // (archive file, the package folder inside it): the archive's own name, and a renamed archive
    // whose first entry is the package.
    const std::vector<std::pair<std::string, std::string>> archives = {{"Old.qplst", "Old.qplst"},
                                                                       {"Renamed.qplst", "Stage.qplst"}};
    for (const auto& [archive, package] : archives)
    {
        SCOPED_TRACE(archive);
        std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n";
        script += "z.writestr(" + nlohmann::json(package + "/Playlist/plugin.concert.xml").dump() + "," +
                  nlohmann::json(concert).dump() + ")\n";
        // A concert's preset paths start in its playlist's folder.
        for (const char* file :
             {"Set A/Keys/One", "Set A/Keys/Two", "Set B/Keys/One", "Set B/Keys/Two", "Set B/Keys/Three"})
            script += "z.writestr(" + nlohmann::json(package + "/Playlist/" + file).dump() +
                      ",open(sys.argv[2],'rb').read())\n";
        script += "z.close()\n";
        testsupport::WriteFileBytes(mWork + "/make.py", script);
        ASSERT_EQ(testsupport::RunCommand("python3 " + testsupport::ShellQuote(mWork + "/make.py") + " " +
                                          testsupport::ShellQuote(mWork + "/" + archive) + " " +
                                          testsupport::ShellQuote(mWork + "/preset.bin")),
                  0);
        ASSERT_TRUE(mPlaylists->Import(mWork + "/" + archive));
    }
    // One playlist per archive, named as the package, one song per playlist of the concert, each
    // preset copied into a folder of its own; the preset that is not in the package is left out.
    const std::vector<std::string> names = mPlaylists->GetPlaylistNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"Old", "Stage"}));
    for (const std::string& playlist : {std::string("Old"), std::string("Stage")})
    {
        SCOPED_TRACE(playlist);
        ASSERT_TRUE(mPlaylists->OpenPlaylist(playlist));
        std::vector<std::string> rows;
        for (const auto& row : mPlaylists->GetEntries())
            rows.push_back(row.song ? "[" + row.name + "]" : "preset");
        EXPECT_EQ(rows,
                  (std::vector<std::string>{"[Set A]", "preset", "preset", "[Set B]", "preset", "preset", "preset"}));
        std::multiset<std::string> files;
        for (const std::string& copy : Find(PlaylistFolder(playlist).string(), "f"))
            if (fs::path(copy).extension() != ".json")
                files.insert(fs::path(copy).parent_path().parent_path().filename().string() + "/" +
                             fs::path(copy).filename().string());
        EXPECT_EQ(files,
                  (std::multiset<std::string>{"Set A/One", "Set A/Second", "Set B/One", "Set B/Two", "Set B/Three"}));
        std::set<std::string> copies;
        for (const std::string& copy : Find(PlaylistFolder(playlist).string(), "f"))
            if (fs::path(copy).extension() != ".json")
                copies.insert(copy);
        EXPECT_EQ(MirroredFiles(playlist), copies);
    }
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("Keys/Missing could not be read").empty());
    }
    EXPECT_TRUE(Find(mFolder + "/tmp", "f").empty()) << "the scratch folders are left behind";
}

TEST_F(PlaylistControllerTest, NextPresetOnTheLastOfASongGoesToTheNextSongThatHasPresets)
{
    Create("Set", {});
    {
        PlaylistFile file("Set", "Orvella", mBrowser.get(), nullptr, true, false);
        ASSERT_TRUE(file.AddPreset(mPresets[0], file.AddSong("One", -1), -1));
        file.AddSong("Nothing", -1);
        ASSERT_TRUE(file.AddPreset(mPresets[1], file.AddSong("Three", -1), -1));
        file.Save(true);
    }
    ASSERT_TRUE(mPlaylists->OpenPlaylist("Set"));
    mPlaylists->mLive = true;
    ASSERT_TRUE(mBrowser->IsPlaylistLive());
    mPlaylists->SelectFirstPreset();
    ASSERT_EQ(mPlaylists->GetCurrentPosition(), 1);
    // Rows: One, its preset, Nothing, Three, its preset. Each step loads its preset.
    const LoadRecorder& loads = RecordLoads();
    mBrowser->Stepping().SelectNextPreset(false);
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), 4);
    EXPECT_EQ(mPlaylists->GetCurrentSongName(), "Three");
    EXPECT_EQ(mPlaylists->GetCurrentItemUuid(), mPlaylists->GetEntries()[4].uuid);
    mBrowser->Stepping().SelectPreviousPreset(false);
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), 1);
    const auto entries = mPlaylists->GetEntries();
    EXPECT_EQ(loads.mLoads, (std::vector<std::string>{entries[4].path, entries[1].path}));
    // "Nothing" has no presets: the song after "Three" is "One" again, the one before "One" is "Three".
    EXPECT_TRUE(mPlaylists->SelectAdjacentSong(-1));
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), 4);
    EXPECT_TRUE(mPlaylists->SelectAdjacentSong(1));
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), 1);
    // Leaving the playlists ends the live play.
    mPlaylists->ExitPlaylists();
    EXPECT_FALSE(mBrowser->IsPlaylistLive());
}

// What a hardware screen shows of the playing playlist: the current position's song and preset,
// or, while the highlight is elsewhere, the highlighted song and entry (a song heading: no entry).
TEST_F(PlaylistControllerTest, TheHardwareTextsFollowTheCurrentPositionOrTheHighlight)
{
    Create("Set", {});
    {
        PlaylistFile file("Set", "Orvella", mBrowser.get(), nullptr, true, false);
        auto& opening = file.AddSong("Opening", -1);
        ASSERT_TRUE(file.AddPreset(mPresets[0], opening, -1));
        ASSERT_TRUE(file.AddPreset(mPresets[1], file.GetData().songs[0], -1));
        ASSERT_TRUE(file.AddPreset(mPresets[2], file.AddSong("Encore", -1), -1));
        file.Save(true);
    }
    ASSERT_TRUE(mPlaylists->OpenPlaylist("Set"));
    using Texts = std::pair<std::string, std::string>;
    // No position yet: nothing to show.
    EXPECT_EQ(mPlaylists->GetCurrentSongAndPreset(), Texts());
    EXPECT_EQ(mPlaylists->GetHardwareTexts(false, true), Texts());
    // Rows: Opening, two presets, Encore, its preset. The loaded entry is marked while it is the
    // highlighted one too.
    const std::string second = mPlaylists->GetEntries()[2].name;
    const std::string last = mPlaylists->GetEntries()[4].name;
    ASSERT_FALSE(second.empty());
    mPlaylists->SelectEntry(2, false);
    EXPECT_EQ(mPlaylists->GetCurrentSongAndPreset(), Texts("Opening", second));
    EXPECT_EQ(mPlaylists->GetHardwareTexts(false, true), Texts("Opening", "2 *" + second));
    EXPECT_EQ(mPlaylists->GetHardwareTexts(false, false), Texts("Opening", second));
    // The highlight on the next song's heading: the loaded preset stays the current position,
    // no longer marked.
    mPlaylists->SelectEntry(3, false);
    EXPECT_EQ(mPlaylists->GetCurrentPosition(), 2);
    EXPECT_EQ(mPlaylists->GetHardwareTexts(true, true), Texts("Encore", ""));
    EXPECT_EQ(mPlaylists->GetHardwareTexts(false, true), Texts("Opening", "2 " + second));
    mPlaylists->SelectEntry(4, false);
    EXPECT_EQ(mPlaylists->GetHardwareTexts(true, true), Texts("Encore", "1 *" + last));
    EXPECT_EQ(mPlaylists->GetCurrentSongAndPreset(), Texts("Encore", last));
}

// The highlight moves from song to song without loading anything; a hardware pad loads the n-th
// preset counted from the song the hardware chose, on into the songs after it.
TEST_F(PlaylistControllerTest, SongsAreHighlightedWithoutALoadAndPadsCountFromTheChosenSong)
{
    Create("Set", {});
    {
        PlaylistFile file("Set", "Orvella", mBrowser.get(), nullptr, true, false);
        file.AddSong("One", -1);
        ASSERT_TRUE(file.AddPreset(mPresets[0], file.GetData().songs[0], -1));
        ASSERT_TRUE(file.AddPreset(mPresets[1], file.GetData().songs[0], -1));
        file.AddSong("Empty", -1);
        ASSERT_TRUE(file.AddPreset(mPresets[2], file.AddSong("Three", -1), -1));
        file.Save(true);
    }
    ASSERT_TRUE(mPlaylists->OpenPlaylist("Set"));
    // Rows: 0 One, 1 Deep Sub, 2 Glass Keys, 3 Empty, 4 Three, 5 Night Pad.
    ASSERT_EQ(mPlaylists->GetEntries().size(), 6u);
    const LoadRecorder& loads = RecordLoads();
    const struct
    {
        bool next;
        bool toFirstPreset;
        std::int32_t from;
        std::int32_t to;
    } moves[] = {
        {true, false, 1, 3},  {true, true, 1, 5},  {true, false, 3, 4},   {true, true, 4, 4},  {true, false, 5, 5},
        {false, false, 5, 3}, {false, true, 5, 1}, {false, false, 2, -1}, {false, true, 1, 1}, {false, false, 4, 3},
    };
    for (const auto& m : moves)
    {
        mPlaylists->SelectEntry(2, false);
        mPlaylists->SelectEntry(m.from, false);
        const std::int32_t position = mPlaylists->GetCurrentPosition();
        if (m.next)
            mPlaylists->SelectNextSong(m.toFirstPreset);
        else
            mPlaylists->SelectPriorSong(m.toFirstPreset);
        EXPECT_EQ(mPlaylists->GetCursor(), m.to) << m.next << m.toFirstPreset << " from " << m.from;
        EXPECT_EQ(mPlaylists->GetCurrentPosition(), position) << m.next << m.toFirstPreset << " from " << m.from;
    }
    EXPECT_TRUE(loads.mLoads.empty());

    const auto entries = mPlaylists->GetEntries();
    const struct
    {
        std::int32_t song;
        std::int32_t pad;
        std::int32_t loaded;
    } pads[] = {{0, 0, 1}, {0, 1, 2}, {0, 2, 5}, {2, 0, 5}, {2, 1, -1}, {1, 0, 5}};
    for (const auto& p : pads)
    {
        ASSERT_TRUE(mBrowser->Browsing().SelectPlaylistSong(p.song));
        const std::size_t before = loads.mLoads.size();
        EXPECT_EQ(mBrowser->Browsing().SelectPlaylistItem(p.pad), p.loaded >= 0) << p.song << " " << p.pad;
        if (p.loaded < 0)
        {
            EXPECT_EQ(loads.mLoads.size(), before);
            continue;
        }
        ASSERT_EQ(loads.mLoads.size(), before + 1) << p.song << " " << p.pad;
        EXPECT_EQ(loads.mLoads.back(), entries[static_cast<std::size_t>(p.loaded)].path) << p.song << " " << p.pad;
        EXPECT_EQ(mPlaylists->GetCurrentPosition(), p.loaded);
    }
    // A song the playlist does not have is refused; a playlist chosen from the hardware forgets
    // the song: pads count from the first.
    EXPECT_FALSE(mBrowser->Browsing().SelectPlaylistSong(3));
    EXPECT_EQ(mPlaylists->GetSongCursor(), 1);
    ASSERT_TRUE(mBrowser->Browsing().OpenPlaylistAt(0));
    EXPECT_EQ(mPlaylists->GetSongCursor(), -1);
    EXPECT_TRUE(mBrowser->Browsing().SelectPlaylistItem(0));
    EXPECT_EQ(loads.mLoads.back(), entries[1].path);
    EXPECT_FALSE(mBrowser->Browsing().SelectPlaylistItem(-1));
}

// A preset's text: its number in its song and its name, the loaded one marked "*" while it is
// the highlighted one too; the "Pocora 3" puts the mark first, the essential edition shows none.
TEST_F(PlaylistControllerTest, TheLoadedPresetIsMarkedWhereEachControllerModelWantsIt)
{
    Create("Set", {});
    {
        PlaylistFile file("Set", "Orvella", mBrowser.get(), nullptr, true, false);
        file.AddSong("Opening", -1);
        for (const std::string& preset : mPresets)
            ASSERT_TRUE(file.AddPreset(preset, file.GetData().songs[0], -1));
        file.Save(true);
    }
    ASSERT_TRUE(mPlaylists->OpenPlaylist("Set"));
    ModelOutput output;
    mBrowser->Hardware().SetOutputHWManager(&output);
    // Rows: Opening, Deep Sub, Glass Keys, Night Pad.
    mPlaylists->SelectEntry(3, false);
    const struct
    {
        const char* model;
        std::int32_t highlighted;
        const char* withNumber;
        const char* withoutNumber;
    } cases[] = {
        {"", 3, "3 *Night Pad", "Night Pad"},
        {"Pocora 3", 3, "*3 Night Pad", "*Night Pad"},
        {"Talvex Essential mk3", 3, "3 Night Pad", "Night Pad"},
        {"Talvex mk3", 3, "3 *Night Pad", "Night Pad"},
        {"", 1, "3 Night Pad", "Night Pad"},
        {"Pocora 3", 1, "3 Night Pad", "Night Pad"},
    };
    for (const auto& c : cases)
    {
        output.mModel = c.model;
        mPlaylists->mCursor = c.highlighted;
        EXPECT_EQ(mPlaylists->GetItemDisplayName(3, true), c.withNumber) << c.model << " " << c.highlighted;
        EXPECT_EQ(mPlaylists->GetItemDisplayName(3, false), c.withoutNumber) << c.model << " " << c.highlighted;
    }
    // The mark follows the state, whichever entry is asked for; a song heading is its name.
    output.mModel.clear();
    mPlaylists->mCursor = 3;
    EXPECT_EQ(mPlaylists->GetItemDisplayName(1, true), "1 *Deep Sub");
    EXPECT_EQ(mPlaylists->GetItemDisplayName(0, true), "Opening");
    mBrowser->Hardware().SetOutputHWManager(nullptr);
}
