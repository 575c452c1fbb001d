// The stage view built from GUI XML over a filled database on a virtual X
// server: the panel's song rows and its companion's preset rows follow the
// playlist controller, the arrows and the slots step through presets and
// songs as a table says (loads recorded by the preset manager), a click on a
// song row displays it, the rows are drawn large at the render scale, and a
// panel destroyed with its follow step still queued runs clean.

#include "BrowserListFixture.h"

#include "DeclarativeUI/SmartComponent.h"
#include "graphics/QuilvaneContext.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/gui/PlaylistLivePanel.h"

namespace qj = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

namespace playlistlivepaneltest
{
using browserlisttest::BrowserXml;

std::string StageXml()
{
    return R"(<presetbrowser title="Browser" w="400" h="300">)" + BrowserXml() +
           R"(<zoomablecomponent title="Playlist Live Viewport" x="0" y="0" w="150" h="300" attached_comp="Live Panel">
                <liveplaylistpanel title="Live Panel" x="0" y="0" w="150" h="10" item-height="50"
                  item-text-color-active="FF000000" item-text-color-inactive="FFFFFFFF"
                  item-bg-color-active="FFE0A020" item-hover-color="FF404040"/></zoomablecomponent>
              <zoomablecomponent title="Playlist Content Viewport" x="160" y="0" w="200" h="120"
                attached_comp="Live Playlist Component">
                <liveplaylistcomponent title="Live Playlist Component" x="0" y="0" w="200" h="10" item-height="50"
                  item-text-color-active="FF000000" item-bg-color-active="FF20A0E0"
                  item-hover-color="FF606060"/></zoomablecomponent>
              <button title="Stage Choose Playlist Menu Button" x="370" y="0" w="30" h="30"/>
              </presetbrowser>)";
}
} // namespace playlistlivepaneltest

class PlaylistLivePanelTest : public browserlisttest::BrowserListTest
{
protected:
    void SetUp() override
    {
        // "Gig": rows 0 Song 1, 1 Deep Sub, 2 Glass Keys, 3 Empty, 4 Song 3, 5 Night Pad, 6 Amber Lead.
        std::string name = "Gig";
        std::string error;
        ASSERT_TRUE(Playlists().CreatePlaylist(name, error, false, {PathOf("Deep Sub"), PathOf("Glass Keys")}))
            << error;
        ASSERT_TRUE(Playlists().AddSong("Gig", "Empty", error, false)) << error;
        ASSERT_TRUE(Playlists().AddSong("Gig", "Song 3", error, false)) << error;
        Playlists().AddPresetsToPlaylist({PathOf("Night Pad"), PathOf("Amber Lead")}, "Gig");
        Playlists().SetPlaylist("Gig");
        ASSERT_EQ(Playlists().GetEntries().size(), 7u);
        ASSERT_TRUE(Build(playlistlivepaneltest::StageXml())) << mBuilder->GetBuildError();
        ShowRoot();
        RunPosted();
    }
    qj::PlaylistController& Playlists()
    {
        return *dynamic_cast<qj::PlaylistController*>(mBrowser->GetPlaylistController());
    }
    qj::PlaylistLivePanel& Panel() { return *Built<qj::PlaylistLivePanel>("Live Panel"); }
    qj::PlaylistLiveComponent& Presets() { return *Built<qj::PlaylistLiveComponent>("Live Playlist Component"); }
    /** The playlist's own copy at that row. */
    std::string CopyAt(int row) { return Playlists().GetEntries()[static_cast<std::size_t>(row)].path; }
    std::string PathOf(const std::string& preset) { return mBrowser->GetModel().mRows[RowOf(preset)].mFilePath; }
    /** Puts the current position on the row (-1: none) and lets the panel follow it. */
    void StartAt(int row)
    {
        if (row >= 0)
            Playlists().SelectEntry(row, false);
        else
            Playlists().mPosition = Playlists().mCursor = -1;
        RunPosted();
        mManager.mLoads.clear();
    }
    std::vector<std::string> RowTexts(const std::vector<std::unique_ptr<qj::PresetLiveComponent>>& rows)
    {
        std::vector<std::string> texts;
        for (const auto& row : rows)
            texts.push_back(row->GetText());
        return texts;
    }
};

TEST_F(PlaylistLivePanelTest, StepsThroughPresetsAndSongsAsTheTableSays)
{
    using Step = std::function<void(qj::PlaylistLivePanel&)>;
    const auto key = [](int code, juce::ModifierKeys mods = {}) {
        return [code, mods](qj::PlaylistLivePanel& panel) { panel.keyPressed(juce::KeyPress(code, mods, 0)); };
    };
    const Step next = [this](qj::PlaylistLivePanel& panel) { CallVoidSlot(panel, "next-preset"); };
    const Step previous = [this](qj::PlaylistLivePanel& panel) { CallVoidSlot(panel, "previous-preset"); };
    const Step nextSong = [this](qj::PlaylistLivePanel& panel) { CallVoidSlot(panel, "next-song"); };
    const Step previousSong = [this](qj::PlaylistLivePanel& panel) { CallVoidSlot(panel, "previous-song"); };
    struct Case
    {
        const char* what;
        int start;
        Step step;
        int position;
        int loaded; // the row whose copy is loaded, -1 none
        int displayed;
    };
    const std::vector<Case> cases = {
        {"next from nowhere: the first preset", -1, next, 1, 1, 0},
        {"previous from nowhere: nothing", -1, previous, -1, -1, 0},
        {"next within a song", 1, next, 2, 2, 0},
        {"next on a song's last preset: the next song with presets", 2, next, 5, 5, 2},
        {"next on the last row: nothing", 6, next, 6, -1, 2},
        {"previous across the presetless song", 5, previous, 2, 2, 0},
        {"previous on the first preset: row 0, nothing loaded", 1, previous, 0, -1, 0},
        {"down arrow", 1, key(juce::KeyPress::downKey), 2, 2, 0},
        {"up arrow", 6, key(juce::KeyPress::upKey), 5, 5, 2},
        {"an arrow with Shift is not handled", 1, key(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier), 1,
         -1, 0},
        {"next song onto a song without presets: shown, nothing loaded", 1, nextSong, 1, -1, 1},
        {"previous song onto a song without presets", 5, previousSong, 5, -1, 1},
        {"previous song on the first song: nothing", 2, previousSong, 2, -1, 0},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.what);
        StartAt(each.start);
        each.step(Panel());
        RunPosted();
        EXPECT_EQ(Playlists().GetCurrentPosition(), each.position);
        EXPECT_EQ(mManager.mLoads,
                  each.loaded < 0 ? std::vector<std::string>{} : std::vector<std::string>{CopyAt(each.loaded)});
        EXPECT_EQ(Panel().GetDisplayedSong(), each.displayed);
    }
    // From the presetless song the next song loads the first preset of Song 3.
    StartAt(1);
    CallVoidSlot(Panel(), "next-song");
    CallVoidSlot(Panel(), "next-song");
    RunPosted();
    EXPECT_EQ(mManager.mLoads, std::vector<std::string>{CopyAt(5)});
    EXPECT_EQ(Panel().GetDisplayedSong(), 2);
}

TEST_F(PlaylistLivePanelTest, TheListsFollowTheCurrentPresetAndAreDrawnLarge)
{
    std::vector<std::string>& songPreset = Texts(Panel(), "song-preset-name-changed");
    StartAt(5);
    ASSERT_EQ(Panel().GetSongRows().size(), 3u);
    EXPECT_EQ(Panel().GetDisplayedSong(), 2);
    EXPECT_EQ(RowTexts(Presets().GetRows()), (std::vector<std::string>{"Night Pad", "Amber Lead"}));
    ASSERT_FALSE(songPreset.empty());
    EXPECT_EQ(songPreset.back(), "Song 3 : Night Pad");
    // Rows of 50 at scale 1, the song row of the displayed song and the current preset on.
    EXPECT_EQ(Panel().GetSongRows()[2]->getY(), 100);
    EXPECT_EQ(Panel().GetSongRows()[2]->getHeight(), 50);
    EXPECT_EQ(Panel().getHeight(), 150);
    EXPECT_TRUE(Panel().GetSongRows()[2]->GetToggleState());
    EXPECT_FALSE(Panel().GetSongRows()[0]->GetToggleState());
    const juce::Image songs = Snapshot(Panel());
    EXPECT_EQ(songs.getPixelAt(2, 102), juce::Colour(0xFFE0A020u));
    EXPECT_NE(songs.getPixelAt(2, 2), juce::Colour(0xFFE0A020u));
    const juce::Image presets = Snapshot(Presets());
    EXPECT_EQ(presets.getPixelAt(2, 2), juce::Colour(0xFF20A0E0u));
    // The selected position in the displayed song is marked with the hover colour under its text.
    const juce::Colour plain = presets.getPixelAt(2, 52);
    Panel().SelectOnly(6);
    const juce::Image marked = Snapshot(Presets());
    EXPECT_EQ(marked.getPixelAt(2, 52), juce::Colour(0xFF606060u));
    EXPECT_EQ(marked.getPixelAt(2, 2), juce::Colour(0xFF20A0E0u));
    Panel().SelectOnly(5);
    EXPECT_EQ(Snapshot(Presets()).getPixelAt(2, 52), plain);
    // A click on the first song's row displays it and loads its first preset.
    ClickOn(*Panel().GetSongRows()[0]);
    RunPosted();
    EXPECT_EQ(Panel().GetDisplayedSong(), 0);
    EXPECT_EQ(mManager.mLoads, std::vector<std::string>{CopyAt(1)});
    EXPECT_EQ(RowTexts(Presets().GetRows()), (std::vector<std::string>{"Deep Sub", "Glass Keys"}));
    // At render scale 2 the rows double.
    ui::QuilvaneContext context;
    context.mUiScale = 2.0f;
    Panel().SetRenderingContext(&context);
    Panel().Refresh();
    EXPECT_EQ(Panel().GetSongRows()[1]->getY(), 100);
    EXPECT_EQ(Panel().GetSongRows()[1]->getHeight(), 100);
    Panel().SetRenderingContext(nullptr);
}

TEST_F(PlaylistLivePanelTest, APanelDestroyedWithItsFollowStepQueuedIsLeftAlone)
{
    Playlists().SelectEntry(5, false); // posts the follow steps
    mBuilder.reset();                  // the panel goes before they run
    mRoot.reset();
    RunPosted();
    // The controller no longer knows the view: a later change reaches nothing.
    Playlists().SelectEntry(1, false);
    RunPosted();
    EXPECT_EQ(Playlists().GetCurrentPosition(), 1);
}

TEST_F(PlaylistLivePanelTest, ThePlaylistMenuLoadsTheChosenPlaylistsFirstPreset)
{
    std::string name = "Set";
    std::string error;
    ASSERT_TRUE(Playlists().CreatePlaylist(name, error, false, {PathOf("Amber Lead"), PathOf("Deep Sub")})) << error;
    StartAt(2);
    const std::vector<std::string> names = Playlists().GetPlaylistNames();
    const auto item = [&names](const std::string& playlist) {
        return static_cast<int>(std::find(names.begin(), names.end(), playlist) - names.begin()) + 1;
    };
    ASSERT_EQ(names.size(), 2u);
    // A click on the menu button opens the menu; dismissing it changes nothing.
    ClickOn(*Built<ui::SmartComponent>("Stage Choose Playlist Menu Button"));
    RunPosted();
    juce::PopupMenu::dismissAllActiveMenus();
    RunPosted();
    EXPECT_EQ(Playlists().GetCurrentPlaylistName(), "Gig");
    EXPECT_EQ(Playlists().GetCurrentPosition(), 2);
    EXPECT_TRUE(mManager.mLoads.empty());
    // The open playlist chosen again, or an item past the list: nothing.
    for (const int chosen : {item("Gig"), static_cast<int>(names.size()) + 1, 0})
    {
        Panel().TakePlaylistMenuResult(chosen);
        RunPosted();
        EXPECT_EQ(Playlists().GetCurrentPlaylistName(), "Gig") << chosen;
        EXPECT_TRUE(mManager.mLoads.empty()) << chosen;
    }
    // Another playlist: it opens and its first preset's copy loads; the panel shows its song.
    Panel().TakePlaylistMenuResult(item("Set"));
    RunPosted();
    EXPECT_EQ(Playlists().GetCurrentPlaylistName(), "Set");
    EXPECT_EQ(Playlists().GetCurrentPosition(), 1);
    EXPECT_EQ(mManager.mLoads, std::vector<std::string>{CopyAt(1)});
    EXPECT_NE(CopyAt(1).find("/Set/"), std::string::npos) << CopyAt(1);
    EXPECT_EQ(Panel().GetDisplayedSong(), 0);
    EXPECT_EQ(RowTexts(Presets().GetRows()), (std::vector<std::string>{"Amber Lead", "Deep Sub"}));
}

TEST_F(PlaylistLivePanelTest, TheNowPlayingLineHoldsOnlyTheNamesThatAreThere)
{
    struct Join
    {
        const char* song;
        const char* preset;
        const char* line;
    };
    for (const Join& each : std::vector<Join>{{"", "", ""},
                                              {"Song 1", "", "Song 1"},
                                              {"", "Deep Sub", "Deep Sub"},
                                              {"Song 1", "Deep Sub", "Song 1 : Deep Sub"}})
        EXPECT_EQ(qj::JoinSongAndPreset(each.song, each.preset), each.line) << each.song << "|" << each.preset;
    // What the panel publishes as the playlist moves: no lone separator anywhere.
    std::vector<std::string>& line = Texts(Panel(), "song-preset-name-changed");
    struct Case
    {
        const char* what;
        std::function<void()> step;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"no preset playing yet: the displayed song",
         [this] {
             StartAt(-1);
             Panel().Refresh();
         },
         "Song 1"},
        {"a preset playing", [this] { StartAt(5); }, "Song 3 : Night Pad"},
        {"a song without presets displayed",
         [this] {
             StartAt(1);
             CallVoidSlot(Panel(), "next-song");
             RunPosted();
         },
         "Empty"},
        {"no playlist open",
         [this] {
             Playlists().SetPlaylist("");
             RunPosted();
         },
         ""},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.what);
        line.clear();
        each.step();
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), each.line);
    }
}
