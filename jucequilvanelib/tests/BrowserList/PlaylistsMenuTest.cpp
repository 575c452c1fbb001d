// The playlists menu built from GUI XML over a filled database on a virtual X
// server: one row per playlist of the controller in the stored order, laid out
// at the editor's scale, rows clicked open their playlist (drawn on), the
// open playlist deleted sends the browser back to all sounds, the drop
// positions a dragged row takes, and presets resting on a row opening its
// playlist before they are dropped into it. A playlist opened through the
// controller (a restored state) is drawn on in the menu as well.

#include "BrowserListFixture.h"

#include "DeclarativeUI/SmartComponent.h"
#include "graphics/QuilvaneContext.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/gui/PlaylistsMenu.h"
#include "PresetBrowser/gui/PresetsResultListDragSource.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>

namespace qj = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

namespace playlistsmenutest
{
using browserlisttest::BrowserXml;

std::string MenuXml(const std::string& extra = "")
{
    return R"(<presetbrowser title="Browser" w="400" h="300">)" + BrowserXml() +
           R"(<playlistsmenu title="Playlists Menu" x="0" y="0" w="200" h="10" item-h="40" item-spacing="4.5"
               item-active-color="FF2050A0" )" +
           extra + "/></presetbrowser>";
}

} // namespace playlistsmenutest

/** The menu over the browser list's fixture (named outside the helpers' namespace, so that no
    other file of a batch sees the fixtures' names). */
class PlaylistsMenuTest : public browserlisttest::BrowserListTest
{
protected:
    qj::PlaylistsMenu& Menu()
    {
        auto* menu = Built<qj::PlaylistsMenu>("Playlists Menu");
        EXPECT_NE(menu, nullptr);
        return *menu;
    }
    qj::PlaylistController& Playlists()
    {
        return *dynamic_cast<qj::PlaylistController*>(mBrowser->GetPlaylistController());
    }
    void Create(const std::vector<std::string>& names)
    {
        for (std::string name : names)
        {
            std::string error;
            ASSERT_TRUE(Playlists().CreatePlaylist(name, error, false, {})) << error;
        }
    }
    std::vector<std::string> RowTexts()
    {
        std::vector<std::string> texts;
        for (const auto& row : Menu().GetRows())
            texts.push_back(row->GetText());
        return texts;
    }
};

using playlistsmenutest::MenuXml;

TEST_F(PlaylistsMenuTest, RowsFollowTheItemHeightSpacingAndScale)
{
    struct Case
    {
        std::vector<std::string> playlists;
        float scale;
        std::vector<int> rowY;
        int rowHeight;
        int menuHeight;
    };
    const std::vector<Case> cases = {
        {{}, 2.0f, {}, 80, 80},
        {{"One", "Two", "Three"}, 2.0f, {0, 89, 178}, 80, 258},
        {{"One", "Two", "Three"}, 1.0f, {0, 44, 88}, 40, 128},
    };
    for (const Case& each : cases)
    {
        Create(each.playlists);
        ASSERT_TRUE(Build(MenuXml())) << mBuilder->GetBuildError();
        RunPosted();
        ui::QuilvaneContext context;
        context.mUiScale = each.scale;
        Menu().SetRenderingContext(&context);
        Menu().RefreshPlaylists(true);
        SCOPED_TRACE(each.scale);
        ASSERT_EQ(RowTexts(), each.playlists);
        for (std::size_t i = 0; i < each.rowY.size(); ++i)
        {
            EXPECT_EQ(Menu().GetRows()[i]->getY(), each.rowY[i]) << i;
            EXPECT_EQ(Menu().GetRows()[i]->getHeight(), each.rowHeight) << i;
            EXPECT_EQ(Menu().GetRows()[i]->getWidth(), 200) << i;
        }
        EXPECT_EQ(Menu().getHeight(), each.menuHeight);
        Menu().SetRenderingContext(nullptr);
        for (const std::string& name : each.playlists)
            Playlists().DeletePlaylist(name);
    }
}

// The rows set their text as the menu's text is set: left-aligned 8 px from
// the row's left edge, not centred.
TEST_F(PlaylistsMenuTest, RowsTakeTheMenusTextJustificationAndPosition)
{
    Create({"Gig"});
    ASSERT_TRUE(Build(MenuXml(R"(text-x="8" text-justify="l" text-color="FFFFFFFF" text-fontsize="14" )")))
        << mBuilder->GetBuildError();
    RunPosted();
    Menu().RefreshPlaylists(true);
    ASSERT_EQ(RowTexts(), std::vector<std::string>{"Gig"});
    qj::Button& row = *Menu().GetRows()[0];
    EXPECT_EQ(row.GetDrawable().GetTextPart().GetJustification() & juce::Justification::horizontallyJustified, 0);
    EXPECT_TRUE((row.GetDrawable().GetTextPart().GetJustification() & juce::Justification::left) != 0);
    // The text's first lit column lies a few pixels right of x 8, far left of the centre.
    const juce::Image image = row.createComponentSnapshot(row.getLocalBounds(), false);
    int first = -1;
    for (int x = 0; x < image.getWidth() && first < 0; ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getBrightness() > 0.6f)
            {
                first = x;
                break;
            }
    EXPECT_GE(first, 8);
    EXPECT_LE(first, 12) << "the text starts at the menu's text x";
}

// "IsEmpty" follows the rows: 1 when the rows are cleared, 0 for each row
// added; no separator is drawn under the rows, whatever its colour.
TEST_F(PlaylistsMenuTest, IsEmptyFollowsTheRowsAndNoSeparatorIsDrawn)
{
    ASSERT_TRUE(Build(MenuXml(R"(separator-color="FFFF0000" )"))) << mBuilder->GetBuildError();
    RunPosted();
    std::vector<int> told;
    ui::SignalInfo info;
    ASSERT_TRUE(Menu().GetSignal("IsEmpty", info));
    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&told](int empty) { told.push_back(empty); });
    Menu().RefreshPlaylists(true);
    EXPECT_EQ(told, std::vector<int>{1});
    Create({"Gig", "Rehearsal"});
    told.clear();
    Menu().RefreshPlaylists(true);
    EXPECT_EQ(told, (std::vector<int>{1, 0, 0}));
    const juce::Image image = Menu().createComponentSnapshot(Menu().getLocalBounds(), false);
    int red = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            red += image.getPixelAt(x, y).getARGB() == 0xFFFF0000u ? 1 : 0;
    EXPECT_EQ(red, 0);
    told.clear();
    Playlists().DeletePlaylist("Gig");
    Playlists().DeletePlaylist("Rehearsal");
    Menu().RefreshPlaylists(true);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 1);
}

// A rebuild while a row is pressed keeps that row alive (it may be the source
// of a drag), hidden and out of the rows; the first rebuild after the release
// lets it go.
TEST_F(PlaylistsMenuTest, ARowPressedDuringARebuildIsHeldUntilTheRelease)
{
    Create({"P0", "P1"});
    ASSERT_TRUE(Build(MenuXml())) << mBuilder->GetBuildError();
    RunPosted();
    Menu().RefreshPlaylists(true);
    ShowRoot();
    ASSERT_EQ(Menu().GetRows().size(), 2u);
    qj::Button* pressed = Menu().GetRows()[1].get();
    juce::ComponentPeer& peer = *mRoot->getPeer();
    const juce::Point<float> at = mRoot->getLocalPoint(pressed, pressed->getLocalBounds().getCentre()).toFloat();
    peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                          juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                          juce::Time::currentTimeMillis());
    Menu().RefreshPlaylists(true);
    ASSERT_EQ(Menu().GetHeldRow(), pressed) << "the pressed row lives on";
    EXPECT_FALSE(pressed->isVisible());
    EXPECT_EQ(pressed->getParentComponent(), nullptr);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"P0", "P1"})) << "the rows are built again";
    for (const auto& row : Menu().GetRows())
        EXPECT_NE(row.get(), pressed);
    peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, {},
                          juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                          juce::Time::currentTimeMillis() + 20);
    RunPosted();
    Menu().RefreshPlaylists(true);
    EXPECT_EQ(Menu().GetHeldRow(), nullptr);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"P0", "P1"}));
}

TEST_F(PlaylistsMenuTest, AClickOpensThePlaylistAndItsRowIsDrawnOn)
{
    Create({"Gig", "Rehearsal"});
    ASSERT_TRUE(Build(MenuXml())) << mBuilder->GetBuildError();
    ShowRoot();
    RunPosted();
    ASSERT_EQ(RowTexts(), (std::vector<std::string>{"Gig", "Rehearsal"}));
    const int& opened = Count(Menu(), "OpenPlaylistsView");
    ClickOn(*Menu().GetRows()[1]);
    RunPosted();
    EXPECT_EQ(Playlists().GetCurrentPlaylistName(), "Rehearsal");
    EXPECT_GE(opened, 1);
    EXPECT_TRUE(Menu().IsRowSelected(1));
    EXPECT_FALSE(Menu().IsRowSelected(0));
    const juce::Image image = Snapshot(Menu());
    const auto& rows = Menu().GetRows();
    EXPECT_EQ(image.getPixelAt(2, rows[1]->getY() + 2), juce::Colour(0xFF2050A0u));
    EXPECT_NE(image.getPixelAt(2, rows[0]->getY() + 2), juce::Colour(0xFF2050A0u));
    // A highlight from outside shows only that row on; a click clears it.
    Menu().HighlightPlaylist(0);
    EXPECT_TRUE(Menu().IsRowSelected(0));
    EXPECT_FALSE(Menu().IsRowSelected(1));
    ClickOn(*Menu().GetRows()[1]);
    EXPECT_EQ(Menu().GetHighlightedRow(), -1);
    // A press held long, as a slow hand or a busy editor makes it, opens the row as well.
    ClickOn(*Menu().GetRows()[0], juce::ModifierKeys::leftButtonModifier, 900);
    RunPosted();
    EXPECT_EQ(Playlists().GetCurrentPlaylistName(), "Gig");
    EXPECT_TRUE(Menu().IsRowSelected(0));
}

TEST_F(PlaylistsMenuTest, APlaylistOpenedFromOutsideTheMenuIsDrawnOnInIt)
{
    // A restored state opens its playlist through the controller while the menu
    // shows no playlist open: the menu learns it from the posted refresh.
    Create({"Gig", "Rehearsal"});
    ASSERT_TRUE(Build(MenuXml())) << mBuilder->GetBuildError();
    ShowRoot();
    RunPosted();
    ASSERT_EQ(RowTexts(), (std::vector<std::string>{"Gig", "Rehearsal"}));
    ASSERT_FALSE(Playlists().mPlaylistOpen);
    const int& opened = Count(Menu(), "OpenPlaylistsView");
    ASSERT_TRUE(Playlists().OpenPlaylist("Rehearsal"));
    RunPosted();
    EXPECT_GE(opened, 1);
    const auto& rows = Menu().GetRows();
    EXPECT_TRUE(rows[1]->GetToggleState());
    EXPECT_FALSE(rows[0]->GetToggleState());
    const juce::Image image = Snapshot(Menu());
    EXPECT_EQ(image.getPixelAt(2, rows[1]->getY() + 2), juce::Colour(0xFF2050A0u)) << "the open playlist's row is off";
    EXPECT_NE(image.getPixelAt(2, rows[0]->getY() + 2), juce::Colour(0xFF2050A0u));
}

TEST_F(PlaylistsMenuTest, DeletingTheOpenPlaylistSendsTheBrowserBackToAllSounds)
{
    Create({"Gig", "Rehearsal"});
    ASSERT_TRUE(Build(MenuXml())) << mBuilder->GetBuildError();
    RunPosted();
    const int& allSounds = Count(Menu(), "OpenAllSoundsView");
    Playlists().SetPlaylist("Gig");
    Menu().DeletePlaylist("Rehearsal");
    EXPECT_EQ(allSounds, 0);
    Menu().OpenPopupDeletePlaylist("Gig");
    EXPECT_EQ(Popup().GetMessageText(), "Are you sure you want to delete Gig ?");
    Menu().DeletePlaylist("Gig");
    EXPECT_EQ(allSounds, 1);
    RunPosted();
    EXPECT_TRUE(RowTexts().empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(mFolder) / "Orvella" / "Playlists" / "Gig"));
}

TEST_F(PlaylistsMenuTest, ADraggedRowLandsWhereTheDropPositionSays)
{
    Create({"P0", "P1", "P2"});
    ASSERT_TRUE(Build(MenuXml())) << mBuilder->GetBuildError();
    RunPosted();
    // Rows 40 high with a 4 pixel gap: 0-40, 44-84, 88-128.
    const std::vector<std::pair<int, int>> cases = {
        {5, -1}, {25, 0}, {42, 0}, {50, 0}, {70, 1}, {86, 1}, {127, 2}, {200, 2},
    };
    for (const auto& [y, expected] : cases)
        EXPECT_EQ(Menu().GetDropIndex({10, y}), expected) << y;
    // Moving P0 behind P2 through the controller the drop calls.
    Playlists().MovePlaylist(0, Menu().GetDropIndex({10, 127}));
    RunPosted();
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"P1", "P2", "P0"}));
}

TEST_F(PlaylistsMenuTest, PresetsRestingOnARowOpenItsPlaylistOnceAndTheDropFillsIt)
{
    Create({"P0", "P1", "P2"});
    ASSERT_TRUE(Build(MenuXml())) << mBuilder->GetBuildError();
    RunPosted();
    auto& list = List();
    auto& source = dynamic_cast<qj::IPresetDragSource&>(list);
    source.mPrefilledPresets = {{{}, mBrowser->GetModel().mRows[0].mFilePath}};
    source.mUsePrefilled = true;
    const auto over = [&](int row, int dy = 0) {
        return juce::DragAndDropTarget::SourceDetails(
            juce::var("ROW_PRESET_DRAG"), &list,
            Menu().GetRows()[static_cast<std::size_t>(row)]->getBounds().getCentre() + juce::Point<int>(0, dy));
    };
    const auto current = [this] { return Playlists().GetCurrentPlaylistName(); };
    ASSERT_TRUE(Menu().isInterestedInDragSource(over(1)));
    Menu().itemDragEnter(over(1));
    Menu().itemDragMove(over(1));
    // The row under the presets is drawn as the drop target; its playlist opens only after the rest.
    EXPECT_TRUE(Menu().IsRowSelected(1));
    EXPECT_FALSE(Menu().IsRowSelected(0));
    EXPECT_EQ(current(), "");
    EXPECT_TRUE(PumpUntil([&] { return current() == "P1"; }, 5000)) << "resting on the row opened nothing";
    // Moving within the opened row leaves it open; resting on another row opens that one.
    Menu().itemDragMove(over(1, 3));
    EXPECT_EQ(current(), "P1");
    Menu().itemDragMove(over(2));
    EXPECT_EQ(current(), "P1");
    EXPECT_TRUE(PumpUntil([&] { return current() == "P2"; }, 5000));
    // The drop puts the preset into the row's playlist and ends the hover.
    Menu().itemDropped(over(2));
    RunPosted();
    EXPECT_FALSE(source.mUsePrefilled);
    EXPECT_EQ(Playlists().GetEntries().size(), 2u) << "a song and the dropped preset";
    EXPECT_FALSE(Menu().IsRowSelected(1));
    // The dropped preset is counted as a usage event, under its name.
    const auto& events = mBrowser->AsController()->mUsageEvents;
    const std::string dropped = std::filesystem::path(mBrowser->GetModel().mRows[0].mFilePath).stem().string();
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         std::make_tuple(std::string("Preset"), std::string("DropInPlaylist"), dropped)),
              1);
}
