// The new-playlist button and the playlist editor built from GUI XML over a
// filled database on a virtual X server: the naming popup's proposal, the
// playlists a click or a drop makes (read back with sqlite3), the editor's
// selection by pointer clicks with Shift and Ctrl (drawn on), copy and paste
// through the keyboard with fresh identifiers, the delete question, songs
// dragged inside landing before a song heading, and presets dropped from the
// result list landing at the drop position.

#include "BrowserListFixture.h"

#include "DeclarativeUI/SmartComponent.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/gui/NewPlaylistButton.h"
#include "PresetBrowser/gui/PlaylistComponent.h"
#include "dialogs/TextInputPopup.h"
#include "widgets/text/TextBox.h"

#include <set>

namespace qj = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

namespace playlistcomponenttest
{
using browserlisttest::BrowserXml;

inline const char* kTextInput = R"(<text-input-popup title="TextInputPopup" w="300" h="150">
  <label title="TextInputPopup Title" w="260" h="30"/><label title="TextInputPopup Title Icon" x="270" w="30" h="30"/>
  <label title="TextInputPopup Message" y="30" w="300" h="30"/>
  <textbox title="TextInputPopup Text Entry" y="70" w="300" h="30"/>
  <button title="TextInputPopup Buttons 1" y="110" w="100" h="30"/>
  <button title="TextInputPopup Buttons 2" x="110" y="110" w="100" h="30"/></text-input-popup>)";

std::string EditorXml()
{
    return R"(<presetbrowser title="Browser" w="400" h="300">)" + BrowserXml() + kTextInput +
           R"(<newplaylistbutton title="New Playlist" x="300" y="0" w="100" h="30" text="+ New"
                text-color="FFE0E0E0" text-color-hover="FF40FF40" bg-color="FF303030"/>
              <zoomablecomponent title="Editor Zoomable" x="0" y="0" w="200" h="300" attached_comp="Editor">
                <playlistcomponent title="Editor" x="0" y="0" w="200" h="10" item-h="20"
                  item-active-color="FF2050A0" text-color="FFF0F0F0" text-color-grey="FFA0A0A0"/></zoomablecomponent>
              <label title="Editor Current Playlist Name" x="210" y="40" w="100" h="20"/>
              <label title="Editor Current Playlist Info" x="210" y="60" w="180" h="20"/>
              </presetbrowser>)";
}
} // namespace playlistcomponenttest

class PlaylistComponentTest : public browserlisttest::BrowserListTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build(playlistcomponenttest::EditorXml())) << mBuilder->GetBuildError();
        ShowRoot();
        RunPosted();
    }
    qj::PlaylistController& Playlists()
    {
        return *dynamic_cast<qj::PlaylistController*>(mBrowser->GetPlaylistController());
    }
    qj::PlaylistComponent& Editor() { return *Built<qj::PlaylistComponent>("Editor"); }
    qj::NewPlaylistButton& NewButton() { return *Built<qj::NewPlaylistButton>("New Playlist"); }
    qj::TextInputPopup& Input() { return *Built<qj::TextInputPopup>("TextInputPopup"); }
    std::string PathOf(const std::string& preset) { return mBrowser->GetModel().mRows[RowOf(preset)].mFilePath; }
    void Type(const std::string& text)
    {
        ASSERT_TRUE(Input().IsShowing());
        Input().GetTextBox()->SetText(text);
        Input().OnReturnKeyPressed(Input().GetTextBox());
        RunPosted();
    }
    /** "Gig": Song 1 with three presets, Song 2 with two, opened. Rows: S1 p p p S2 p p. */
    void MakeGig()
    {
        std::string name = "Gig";
        std::string error;
        ASSERT_TRUE(Playlists().CreatePlaylist(name, error, false,
                                               {PathOf("Deep Sub"), PathOf("Glass Keys"), PathOf("Dawn Pad")}))
            << error;
        ASSERT_TRUE(Playlists().AddSong("Gig", "Song 2", error, false)) << error;
        Playlists().AddPresetsToPlaylist({PathOf("Night Pad"), PathOf("Amber Lead")}, "Gig");
        Playlists().SetPlaylist("Gig");
        RunPosted();
        ASSERT_EQ(Editor().GetRows().size(), 7u);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const qj::PlaylistRow& row : Playlists().GetEntries())
            names.push_back(row.name);
        return names;
    }
    /** A presets source other than the editor: the result list with prepared presets. */
    qj::IPresetDragSource& ResultsWith(const std::vector<std::string>& presets)
    {
        auto& source = dynamic_cast<qj::IPresetDragSource&>(List());
        source.mPrefilledPresets.clear();
        for (const std::string& preset : presets)
            source.mPrefilledPresets.push_back({{}, PathOf(preset)});
        source.mUsePrefilled = true;
        return source;
    }
    juce::DragAndDropTarget::SourceDetails From(juce::Component& source, juce::Point<int> at,
                                                const char* description = "ROW_PRESET_DRAG")
    {
        return {juce::var(juce::String(description)), &source, at};
    }
};

TEST_F(PlaylistComponentTest, TheNamingPopupProposesTheFirstFreeNameAndAClickMakesOneSong)
{
    for (std::string name : {std::string("Playlist 1"), std::string("Playlist 3"), std::string("Live")})
    {
        std::string error;
        ASSERT_TRUE(Playlists().CreatePlaylist(name, error, false, {})) << error;
    }
    ClickOn(NewButton());
    ASSERT_TRUE(Input().IsShowing());
    EXPECT_EQ(Input().GetTextBox()->GetText(), "Playlist 2");
    Type("Playlist 2");
    EXPECT_EQ(Sql("SELECT s.name FROM Playlist_Songs s JOIN Playlists_V2 p ON s.playlist_key = p.key_id "
                  "WHERE p.name = 'Playlist 2';"),
              "Song 1");
    // A taken name is made unique instead of refused; ".." (the entry takes no "/") is refused
    // and the popup stays open with it.
    ClickOn(NewButton());
    Type("Live");
    EXPECT_TRUE(Playlists().PlaylistExists("Live (1)"));
    const auto before = Playlists().GetPlaylistNames();
    ClickOn(NewButton());
    Type("..");
    EXPECT_TRUE(Input().IsShowing());
    EXPECT_EQ(Popup().GetTitleText(), "Error");
    EXPECT_EQ(Playlists().GetPlaylistNames(), before);
    std::size_t folders = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(mFolder) / "Orvella" / "Playlists"))
        ++folders;
    EXPECT_EQ(folders, before.size());
}

TEST_F(PlaylistComponentTest, ThreePresetsDroppedOnTheButtonMakeOneSongHoldingThem)
{
    qj::IPresetDragSource& source = ResultsWith({"Deep Sub", "Glass Keys", "Night Pad"});
    auto& list = List();
    const juce::Colour rest = NewButton().GetTextColour();
    ASSERT_TRUE(NewButton().isInterestedInDragSource(From(list, {5, 5})));
    NewButton().itemDragEnter(From(list, {5, 5}));
    EXPECT_EQ(NewButton().GetTextColour(), juce::Colour(0xFF40FF40u));
    NewButton().itemDropped(From(list, {5, 5}));
    EXPECT_EQ(NewButton().GetTextColour(), rest);
    EXPECT_FALSE(source.mUsePrefilled);
    Type("Set");
    EXPECT_EQ(Sql("SELECT count(*) FROM Playlist_Songs s JOIN Playlists_V2 p ON s.playlist_key = p.key_id "
                  "WHERE p.name = 'Set';"),
              "1");
    EXPECT_EQ(Sql("SELECT pi.name FROM Playlist_Presets pp JOIN Preset_Id pi ON pi.key_id = pp.preset_key JOIN "
                  "Playlist_Songs s ON s.key_id = pp.song_key JOIN Playlists_V2 p ON s.playlist_key = p.key_id "
                  "WHERE p.name = 'Set' ORDER BY pp.idx;"),
              "Deep Sub\nGlass Keys\nNight Pad");
}

TEST_F(PlaylistComponentTest, ClicksSelectAsShiftAndCtrlSayAndAPlainClickLoads)
{
    MakeGig();
    auto& rows = Editor().GetRows();
    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto shift = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    struct Step
    {
        int row;
        juce::ModifierKeys mods;
        std::set<int> selection;
        int kind;
        int holdMs = 20;
    };
    const std::vector<Step> steps = {
        {1, juce::ModifierKeys::leftButtonModifier, {1}, 1},
        {6, shift, {1, 2, 3, 5, 6}, 1}, // the song heading between is left out
        {2, ctrl, {1, 3, 5, 6}, 1},
        {4, ctrl, {4}, 2}, // another kind starts a new selection
        {4, ctrl, {}, 0},
        {6, shift, {6}, 1},                                       // no anchor: a plain click
        {2, juce::ModifierKeys::leftButtonModifier, {2}, 1, 900}, // a press held long still clicks
        {6, juce::ModifierKeys::leftButtonModifier, {6}, 1},
    };
    for (const Step& step : steps)
    {
        ClickOn(*rows[static_cast<std::size_t>(step.row)], step.mods, step.holdMs);
        SCOPED_TRACE(step.row);
        EXPECT_EQ(Editor().GetSelection(), step.selection);
        EXPECT_EQ(Editor().GetSelectionKind(), step.kind);
    }
    // The plain clicks loaded their presets (the playlist's own copies); the selected row is drawn
    // in the active colour.
    const auto entries = Playlists().GetEntries();
    EXPECT_EQ(mManager.mLoads,
              (std::vector<std::string>{entries[1].path, entries[6].path, entries[2].path, entries[6].path}));
    EXPECT_EQ(Playlists().GetCurrentPosition(), 6);
    const juce::Image image = Snapshot(Editor());
    EXPECT_EQ(image.getPixelAt(2, rows[6]->getY() + 2), juce::Colour(0xFF2050A0u));
    EXPECT_NE(image.getPixelAt(2, rows[5]->getY() + 2), juce::Colour(0xFF2050A0u));
    // A preset row draws its number and its name over the row's look.
    const auto inked = [&image](const juce::Component& row, int x0, int x1) {
        const juce::Colour ground = image.getPixelAt(row.getWidth() - 2, row.getY() + 1);
        int count = 0;
        for (int y = row.getY(); y < row.getBottom(); ++y)
            for (int x = x0; x < x1; ++x)
                count += image.getPixelAt(x, y) != ground ? 1 : 0;
        return count;
    };
    EXPECT_GT(inked(*rows[5], 0, 40), 5) << "no number";
    EXPECT_GT(inked(*rows[5], 50, 95), 10) << "no name";
    ASSERT_FALSE(entries[5].typeName.empty());
    EXPECT_EQ(entries[5].typeName, Sql("SELECT t.name FROM Preset_Id p JOIN Types_V2 t ON t.key_id = p.type_v2 "
                                       "WHERE p.file_path = '" +
                                       PathOf("Night Pad") + "'"));
    EXPECT_GT(inked(*rows[5], 100, 145), 10) << "no type";
    EXPECT_EQ(Built<ui::SmartComponent>("Editor Current Playlist Name")->GetText(), "Gig");
    EXPECT_EQ(
        Built<ui::SmartComponent>("Editor Current Playlist Info")->GetText().rfind("2 Songs - Last updated on ", 0),
        0u);
}

TEST_F(PlaylistComponentTest, CtrlCAndCtrlVPasteCopiesWithNewIdentifiersAndDeleteAsksFirst)
{
    MakeGig();
    ClickOn(*Editor().GetRows()[2]);
    const std::string uuid = Playlists().GetEntries()[2].uuid;
    EXPECT_TRUE(Editor().keyPressed(juce::KeyPress('c', juce::ModifierKeys::ctrlModifier, 'c')));
    EXPECT_TRUE(Editor().keyPressed(juce::KeyPress('v', juce::ModifierKeys::ctrlModifier, 'v')));
    RunPosted();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Song 1", "Deep Sub", "Glass Keys", "Glass Keys", "Dawn Pad", "Song 2",
                                                 "Night Pad", "Amber Lead"}));
    const auto entries = Playlists().GetEntries();
    EXPECT_NE(entries[3].uuid, uuid);
    EXPECT_NE(entries[3].path, entries[2].path);
    EXPECT_TRUE(std::filesystem::exists(entries[3].path));
    EXPECT_EQ(Sql("SELECT count(*) FROM Playlist_Presets;"), "6");
    // The delete key asks; "Ok" removes the copy.
    ClickOn(*Editor().GetRows()[3]);
    EXPECT_TRUE(Editor().keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(Popup().GetMessageText(), "Are you sure you want to delete 1 Preset ?\n");
    Editor().DeleteItems(1);
    EXPECT_EQ(Sql("SELECT count(*) FROM Playlist_Presets;"), "5");
    EXPECT_FALSE(std::filesystem::exists(entries[3].path));
    // Nothing selected: the keys go on to other handlers.
    Editor().SelectOnly(-1);
    EXPECT_FALSE(Editor().keyPressed(juce::KeyPress('c', juce::ModifierKeys::ctrlModifier, 'c')));
}

TEST_F(PlaylistComponentTest, ADraggedSongLandsOnlyBeforeASongHeading)
{
    MakeGig();
    auto& editor = Editor();
    ClickOn(*editor.GetRows()[4]); // Song 2
    ASSERT_EQ(editor.GetSelectionKind(), 2);
    editor.itemDragMove(From(editor, {10, 1}, qj::PlaylistComponent::kDragDescription));
    ASSERT_TRUE(editor.IsDragHovering());
    // Rows 20 high: S1 0-20, presets to 80, S2 80-100, presets to 140.
    const std::vector<std::pair<int, int>> cases = {{5, -1}, {25, -1}, {45, 3}, {65, 3}, {85, 3}, {105, 3}, {139, 6}};
    for (const auto& [y, expected] : cases)
        EXPECT_EQ(editor.GetInsertIndex({10, y}), expected) << y;
    editor.itemDropped(From(editor, {10, 25}, qj::PlaylistComponent::kDragDescription));
    EXPECT_FALSE(editor.IsDragHovering());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Song 2", "Night Pad", "Amber Lead", "Song 1", "Deep Sub",
                                                 "Glass Keys", "Dawn Pad"}));
    EXPECT_EQ(Sql("SELECT s.name FROM Playlist_Songs s ORDER BY s.idx;"), "Song 2\nSong 1");
}

TEST_F(PlaylistComponentTest, PresetsDroppedFromTheResultsLandAtTheDropPosition)
{
    MakeGig();
    auto& editor = Editor();
    auto& list = List();
    ResultsWith({"Cold Bass"});
    EXPECT_FALSE(editor.isInterestedInDragSource(From(list, {10, 30}, qj::PlaylistComponent::kDragDescription)));
    ASSERT_TRUE(editor.isInterestedInDragSource(From(list, {10, 30})));
    // Over the lower half of the first preset: after it, its song heading shown as the target.
    editor.itemDragMove(From(list, {10, 35}));
    EXPECT_EQ(editor.GetDropTargetRow(), 0);
    EXPECT_TRUE(editor.IsRowSelected(0));
    editor.itemDropped(From(list, {10, 35}));
    EXPECT_EQ(editor.GetDropTargetRow(), -1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Song 1", "Deep Sub", "Cold Bass", "Glass Keys", "Dawn Pad", "Song 2",
                                                 "Night Pad", "Amber Lead"}));
    EXPECT_EQ(Sql("SELECT pi.name FROM Playlist_Presets pp JOIN Preset_Id pi ON pi.key_id = pp.preset_key JOIN "
                  "Playlist_Songs s ON s.key_id = pp.song_key WHERE s.name = 'Song 1' ORDER BY pp.idx;"),
              "Deep Sub\nCold Bass\nGlass Keys\nDawn Pad");
}
