// The browser's playlists in the product's editor, over a data folder that
// holds the factory bank and a playlist "Gig" of two songs of three presets
// each: a press on the playlist's row opens it even when it is held, its
// preset rows show their names, a click on a preset row loads it, and a host
// state saved there comes back to the same entry, drawn chosen, in a fresh
// instance. Over the factory bank alone: with no playlist open the playlists
// and the stage view show what to do, and three presets of the list dropped
// on the new-playlist button beside it make a playlist of one song.

#include "OrvellaBrowserData.h"

#include "../../basictools/tests/ExternalTool.h"
#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <vector>

using namespace editorpages;
using namespace Quilvane;

// (A namespace of its own: the test files compile in batches.)
namespace editorplaylists
{
namespace
{
namespace fs = std::filesystem;

/** The playlists' list and the open playlist's rows, as the installed GUI places them. */
constexpr int kRowPitch = 26;
const std::string kPlaylist = "Gig";
const std::vector<std::string> kSongs = {"Opening", "Closing"};
constexpr int kPresetsPerSong = 3;

/** The entry folder of preset `p` of song `s`. */
std::string EntryUuid(int s, int p)
{
    return "ab0" + std::to_string(s) + "-0000-0000-000" + std::to_string(p);
}

class OrvellaEditorPlaylists : public OrvellaEditorPages
{
protected:
    /** A data folder with the playlist's songs, each entry a copy of a factory preset (the
        plug-in installs the rest of the bank there at its start and registers the playlist). */
    static std::string DataFolderWithPlaylist(const std::string& name)
    {
        const std::string data = testsupport::FreshScratchFolder(name) + "/data";
        std::vector<fs::path> factory;
        for (const auto& entry : fs::recursive_directory_iterator(kResources + "/presets/Factory"))
            if (entry.is_regular_file())
                factory.push_back(entry.path());
        std::sort(factory.begin(), factory.end());
        EXPECT_GE(factory.size(), kSongs.size() * kPresetsPerSong);
        const fs::path playlist = fs::path(data) / "Quilvane/preset/Orvella/Playlists" / kPlaylist;
        std::size_t next = 0;
        for (std::size_t s = 0; s < kSongs.size(); ++s)
            for (int p = 0; p < kPresetsPerSong && next < factory.size(); ++p, ++next)
            {
                const fs::path entry = playlist / kSongs[s] / EntryUuid(static_cast<int>(s), p);
                fs::create_directories(entry);
                fs::copy_file(factory[next], entry / factory[next].filename());
            }
        return data;
    }

    /** The row of the playlist's list (first playlist) and of the open playlist's editor. */
    static Rect MenuRow(int row)
    {
        const Rect menu = Gui().ByTitle("Playlists Menu")->rect;
        return {menu.x, menu.y + row * kRowPitch, menu.w, 24};
    }
    static Rect EditorRow(int row)
    {
        const Rect editor = Gui().ByTitle("Playlist Editor")->rect;
        return {editor.x, editor.y + row * kRowPitch, editor.w, 26};
    }
    /** The browser's tab, after more clicks on the empty corner (the browser page keeps the
        editor busy for a while after its first frame). */
    static std::string BrowserTab()
    {
        return " --drag 5,630,5,630 --drag 5,630,5,630 --drag 5,630,5,630" +
               Click(Gui().ByTitle("Main Tab " + std::to_string(kPages.size()))->rect) + " --drag 5,630,5,630";
    }
    static std::string PlaylistsTab() { return BrowserTab() + Click(Gui().ByTitle("Playlists Button")->rect); }
    /** The open playlist's name, as its label draws it. */
    static std::string ProbeName()
    {
        const Rect label = Gui().ByTitle("Playlist Editor Current Playlist Name")->rect;
        return " --probe " + std::to_string(label.x + 10) + "," + std::to_string(label.CentreY());
    }

    /** The runs' shared data folder (the editor's home is fresh for each run). */
    static std::string Environment(const std::string& data) { return "XDG_DATA_HOME=" + ShellQuote(data); }

    static std::string Database(const std::string& data) { return data + "/Quilvane/preset/db.db3"; }

    /** The entry uuid of preset `preset` of song `song` (from 0) as the database orders them. */
    static std::string UuidAt(const std::string& data, int song, int preset)
    {
        return Sqlite(Database(data), "SELECT pp.uuid FROM Playlist_Presets pp JOIN Playlist_Songs s ON s.key_id = "
                                      "pp.song_key JOIN Playlists_V2 p ON p.key_id = s.playlist_key WHERE p.name = '" +
                                          kPlaylist + "' AND s.idx = " + std::to_string(song) +
                                          " AND pp.idx = " + std::to_string(preset));
    }

    /** The playlist entries of a saved host state ("" for none). */
    static std::pair<std::string, std::string> SavedPlaylistPlace(const std::string& file)
    {
        if (!fs::is_regular_file(file))
            return {"-", "-"};
        JuceQuilvaneLib::PresetData state;
        WrapperLib::StateStream::ReadFromArchiveText(state, testsupport::ReadFileBytes(file));
        const auto text = [&state](const char* key) {
            const auto found = state.textValues.find(key);
            return found == state.textValues.end() ? std::string() : found->second;
        };
        return {text("__STATE__RESERVED__PL"), text("__STATE__RESERVED__PL__UUID")};
    }

    /** Pixels of the box brighter than its darkest one by more than `margin`. */
    static int BrightPixels(const Png& png, const Rect& box, int margin)
    {
        int ground = 255;
        for (int y = box.y; y < box.y + box.h; ++y)
            for (int x = box.x; x < box.x + box.w; ++x)
                ground = std::min(ground, Brightness(png.At(x, y)));
        int count = 0;
        for (int y = box.y; y < box.y + box.h; ++y)
            for (int x = box.x; x < box.x + box.w; ++x)
                count += Brightness(png.At(x, y)) > ground + margin ? 1 : 0;
        return count;
    }
    /** Drawn text of the row; a hint's dimmed text counts as well. */
    static int TextPixels(const Png& png, const Rect& row) { return BrightPixels(png, row, 80); }
    static int HintPixels(const Png& png, const Rect& box) { return BrightPixels(png, box, 40); }

    /** How many pixels of the row have the chosen row's colour. */
    static int OnPixels(const Png& png, const Rect& row)
    {
        int count = 0;
        for (int y = row.y + 2; y < row.y + row.h - 2; ++y)
            for (int x = row.x + 2; x < row.x + row.w - 2; ++x)
                count += Near(png.At(x, y), kTabOn, 6) ? 1 : 0;
        return count;
    }
};

// The rows of "Gig" in the editor: 0 Opening, 1-3 its presets, 4 Closing, 5-7 its presets.
constexpr int kSecondSongThirdPresetRow = 1 + kPresetsPerSong + 1 + 2;

TEST_F(OrvellaEditorPlaylists, AHeldPressOpensAPlaylistAndAStateSavedOnSong2Preset3RestoresThere)
{
    SKIP_WITHOUT_X_SERVER();
    const std::string data = DataFolderWithPlaylist("orvella-playlists-data");
    const std::string folder = testsupport::FreshScratchFolder("orvella-playlists-states");
    const std::string saved = folder + "/saved.state", again = folder + "/again.state";
    const Rect gig = MenuRow(0), target = EditorRow(kSecondSongThirdPresetRow);
    // The press on the playlist's row is held half a second, as a slow hand or a busy
    // editor makes it; the preset row's load runs on the loader's thread.
    const std::string open = PlaylistsTab() + " --drag " + std::to_string(gig.CentreX()) + "," +
                             std::to_string(gig.CentreY()) + "," + std::to_string(gig.CentreX()) + "," +
                             std::to_string(gig.CentreY()) + ",0.5";
    const Run save = Editor("orvella-playlists-save",
                            open + ProbeName() + CaptureHere("orvella-playlists-save", "opened") + Click(target) +
                                // The pointer leaves the row, whose hover look would hide its on look.
                                " --move " + std::to_string(target.CentreX()) + "," + std::to_string(target.CentreY()) +
                                ",5,630" + " --wait 3 --state-out-raw " + ShellQuote(saved),
                            Environment(data));
    ASSERT_TRUE(Succeeded(save.run)) << save.run.errors;
    const std::vector<HostFields> probes = HostRecords(save.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 1u) << save.run.result.out;
    EXPECT_EQ(probes[0].at("text"), kPlaylist) << "the held press did not open the playlist";
    const std::string uuid = UuidAt(data, 1, 2);
    ASSERT_TRUE(std::regex_match(uuid, std::regex("[0-9a-f]{4}(-[0-9a-f]{4}){3}"))) << uuid;
    const Png opened = Captured("orvella-playlists-save", "opened");
    const Rect firstPreset = EditorRow(1);
    EXPECT_GT(TextPixels(opened, firstPreset), 20) << "the preset rows draw no text";
    EXPECT_EQ(SavedPlaylistPlace(saved), std::make_pair(kPlaylist, uuid));
    EXPECT_GT(OnPixels(save.png, MenuRow(0)), 100) << "the open playlist's row is not drawn on";
    EXPECT_GT(OnPixels(save.png, target), 100) << "the loaded preset's row is not drawn on";

    // A fresh instance given that state comes back to the same entry: the browser shows the
    // playlist open on its tab, and a state saved from there names the same entry.
    const Run restore = Editor("orvella-playlists-restore",
                               " --state-in-raw " + ShellQuote(saved) + " --wait 2" + BrowserTab() + ProbeName() +
                                   " --state-out-raw " + ShellQuote(again),
                               Environment(data));
    ASSERT_TRUE(Succeeded(restore.run)) << restore.run.errors;
    EXPECT_EQ(SavedPlaylistPlace(again), std::make_pair(kPlaylist, uuid));
    const std::vector<HostFields> shown = HostRecords(restore.run.result.out, "probe");
    ASSERT_EQ(shown.size(), 1u) << restore.run.result.out;
    EXPECT_EQ(shown[0].at("text"), kPlaylist);
    EXPECT_GT(OnPixels(restore.png, Gui().ByTitle("Playlists Button")->rect), 100) << "the playlists' tab is not on";
    EXPECT_GT(OnPixels(restore.png, MenuRow(0)), 100);
    // The restored entry's row is drawn chosen, as after its click; the first preset's is not.
    EXPECT_GT(OnPixels(restore.png, target), 100) << "the restored entry's row is not drawn on";
    EXPECT_LT(OnPixels(restore.png, firstPreset), 20);
}

TEST_F(OrvellaEditorPlaylists, WithNoPlaylistOpenThePlaylistsAndTheStageViewSayWhatToDo)
{
    SKIP_WITHOUT_X_SERVER();
    const std::string data = testsupport::FreshScratchFolder("orvella-playlists-none-data") + "/data";
    const std::string run = "orvella-playlists-none";
    const Rect now = Gui().ByTitle("Stage Now Playing")->rect;
    const Run r =
        Editor(run,
               PlaylistsTab() + CaptureHere(run, "mode") + Click(Gui().ByTitle("Playlist Stage Button")->rect) +
                   " --probe " + std::to_string(now.x + 20) + "," + std::to_string(now.CentreY()),
               Environment(data));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    // The now-playing line holds no lone separator: nothing plays, so it holds no text of its
    // own (the probe passes over it to the text behind) ...
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 1u) << r.run.result.out;
    EXPECT_NE(probes[0].at("name"), "Stage Now Playing") << probes[0].at("text");
    // ... and the line, like the playlists' information line, shows the hint of what to do.
    EXPECT_GT(HintPixels(r.png, now), 200) << "the stage view shows no hint";
    // The view covers the page: the result list's rows, drawn before it opened, are hidden.
    const Png mode = Captured(run, "mode");
    const Rect list{kListX, kListY, 400, 300};
    EXPECT_GT(TextPixels(mode, list), 500);
    EXPECT_LT(TextPixels(r.png, list), 20) << "the stage view did not open";
    EXPECT_GT(HintPixels(mode, Gui().ByTitle("Playlist Editor Current Playlist Info")->rect), 60)
        << "the playlists show no hint";
}

TEST_F(OrvellaEditorPlaylists, ThreePresetsDroppedFromTheListOnTheNewPlaylistButtonMakeOneSong)
{
    SKIP_WITHOUT_X_SERVER();
    const std::string data = testsupport::FreshScratchFolder("orvella-playlists-drop-data") + "/data";
    const std::string run = "orvella-playlists-drop";
    const auto listRow = [](int row) { return Rect{kListX + 10, kListY + row * kRowH, 300, kRowH}; };
    const Rect button = Gui().ByTitle("New Playlist Button")->rect;
    const InstalledGui::Element* ok = Gui().ByTitle("TextInputPopup Buttons 1");
    ASSERT_NE(ok, nullptr);
    // Rows 0 to 2 chosen (a click, a Shift-click), then dragged from the middle one onto the
    // button beside the list; the naming popup's proposal is taken and the playlist opened.
    const std::string drag = " --drag " + std::to_string(listRow(1).CentreX()) + "," +
                             std::to_string(listRow(1).CentreY()) + "," + std::to_string(button.CentreX()) + "," +
                             std::to_string(button.CentreY());
    const Run r =
        Editor(run,
               PlaylistsTab() + Click(listRow(0)) + " --key-down Shift_L" + Click(listRow(2)) + " --key-up Shift_L" +
                   CaptureHere(run, "chosen") + drag + " --move 5,630,5,630,1" + CaptureHere(run, "named") +
                   Click(ok->rect) + " --move 5,630,5,630,1" + Click(MenuRow(0)) + " --move 5,630,5,630,1",
               Environment(data));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::string database = Database(data);
    EXPECT_EQ(Sqlite(database, "SELECT name FROM Playlists_V2"), "Playlist 1");
    EXPECT_EQ(Sqlite(database, "SELECT count(*) FROM Playlist_Songs s JOIN Playlists_V2 p ON p.key_id = "
                               "s.playlist_key WHERE p.name = 'Playlist 1'"),
              "1");
    const std::string presets = Sqlite(database, "SELECT count(DISTINCT pp.preset_key) FROM Playlist_Presets pp JOIN "
                                                 "Playlist_Songs s ON s.key_id = pp.song_key JOIN Playlists_V2 p ON "
                                                 "p.key_id = s.playlist_key WHERE p.name = 'Playlist 1'");
    EXPECT_EQ(presets, "3") << "the song does not hold the three presets";
    // The new playlist, opened from its row, shows in the editor beside the list: its song and
    // three preset rows.
    for (int row = 0; row <= 3; ++row)
        EXPECT_GT(TextPixels(r.png, EditorRow(row)), 20) << "row " << row;
    EXPECT_LT(TextPixels(r.png, EditorRow(4)), 5);
}

TEST_F(OrvellaEditorPlaylists, DeletingTheOpenPlaylistFromItsRowMenuGoesBackToAllSounds)
{
    SKIP_WITHOUT_X_SERVER();
    const std::string data = DataFolderWithPlaylist("orvella-playlists-delete-data");
    const Rect gig = MenuRow(0);
    // The row menu opens at the pointer: its third item is "Delete"; the confirmation's
    // first button ("Ok") lies where the message popup centres it.
    const std::string rightClick =
        " --right-click " + std::to_string(gig.CentreX()) + "," + std::to_string(gig.CentreY());
    const Rect deleteItem{gig.CentreX() + 33, gig.CentreY() + 42, 1, 1}, ok{669, 421, 1, 1};
    const std::string run = "orvella-playlists-delete";
    const std::string asking = CaptureHere(run, "asked");
    const Run r =
        Editor(run,
               PlaylistsTab() + Click(gig) + ProbeName() + rightClick + " --capture-screen " +
                   ShellQuote(CapturesOf(run) + "/menu.png") + Click(deleteItem) + asking + Click(ok) + " --wait 1",
               Environment(data));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 1u) << r.run.result.out;
    ASSERT_EQ(probes[0].at("text"), kPlaylist) << "the playlist was not open";
    // The confirmation dims the editor.
    const Png asked = Captured(run, "asked");
    ASSERT_EQ(asked.width, kEditorWidth);
    EXPECT_LT(OnPixels(asked, Gui().ByTitle("Playlists Button")->rect), 20) << "no confirmation was asked";
    // The open playlist is gone from disk and from the database, and the browser shows all sounds.
    EXPECT_FALSE(fs::exists(fs::path(data) / "Quilvane/preset/Orvella/Playlists" / kPlaylist));
    EXPECT_EQ(Sqlite(Database(data), "SELECT count(*) FROM Playlists_V2 WHERE name = '" + kPlaylist + "'"), "0");
    EXPECT_GT(OnPixels(r.png, Gui().ByTitle("All Sounds Button")->rect), 100) << "the browser did not go back";
    EXPECT_LT(OnPixels(r.png, Gui().ByTitle("Playlists Button")->rect), 20);
}
} // namespace
} // namespace editorplaylists
