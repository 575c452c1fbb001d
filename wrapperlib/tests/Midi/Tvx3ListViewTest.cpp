// The third-generation list screens on a browser whose payloads the display
// parameter records: the visible window, the rows entering it at the top and
// bottom, full refreshes after long jumps, and the empty list; the list of
// playlists byte by byte against the references printed by tvx3_references.py.

#include "Midi/Controllers/Talvex3/Screens/Tvx3ListView.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3PlaylistView.h"
#include "Midi/Controllers/Talvex3/Tvx3Browser.h"
#include "Midi/OutputHWManager.h"
#include "ManualTimer.h"

#include "../../../basictools/tests/LogLinesCapture.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Tvx3ListViewTest
{
using namespace Quilvane::WrapperLib;
using namespace std::string_literals;

class Rows : public Tvx3ListView<std::monostate>
{
public:
    Rows(OutputHWManager& manager, int count) : Tvx3ListView("rows", "ROWS", manager)
    {
        for (int row = 0; row < count; ++row)
            AppendItem({"R" + std::to_string(row), {}, std::nullopt});
    }
    bool SelectElement(std::size_t index) override
    {
        mChosen.push_back(index);
        return true;
    }
    std::vector<std::size_t> mChosen;
};

class Tvx3ListViewTest : public ::testing::Test
{
protected:
    Tvx3ListViewTest()
    {
        OutputHWManager::Services services;
        services.writeDisplay = [this](const std::string& bytes) { return mWritten.push_back(bytes), true; };
        services.makeTimer = [](std::function<void()>) { return std::make_unique<ManualTimer>(); };
        mManager = std::make_unique<OutputHWManager>(nullptr, std::move(services));
        mBrowser = std::make_unique<Tvx3Browser>("browser", *mManager);
        mBrowser->SetLoaded();
    }
    Rows& MakeList(int count, std::size_t cursor)
    {
        auto& rows = static_cast<Rows&>(mBrowser->AddChild(std::make_unique<Rows>(*mManager, count)));
        rows.SetLoaded();
        rows.GetModel().cursor = cursor;
        mWritten.clear();
        return rows;
    }
    static HardwareEvent Turn(std::int32_t steps)
    {
        HardwareEvent turn;
        turn.kind = HardwareEvent::kEncoderTurn;
        turn.steps = steps;
        return turn;
    }
    static std::string Row(std::uint8_t layout, int row, std::optional<int> cursor)
    {
        std::string bytes =
            std::string(1, static_cast<char>(layout)) + "\x00R"s + std::to_string(row) + "\x00\x02\x00\x00"s;
        if (cursor)
            bytes += "\x03"s + static_cast<char>(*cursor >> 7) + static_cast<char>(*cursor & 0x7F) + "\x00"s;
        return bytes;
    }
    static std::string Title(int rows)
    {
        return "\x14\x00ROWS\x00\x02"s + static_cast<char>(rows >> 7) + static_cast<char>(rows & 0x7F) + "\x00"s;
    }

    Tvx3PlaylistView& MakePlaylists(const std::vector<std::string>& names)
    {
        auto& view = static_cast<Tvx3PlaylistView&>(
            mBrowser->AddChild(std::make_unique<Tvx3PlaylistView>("Playlist Screen", *mManager, names)));
        view.SetLoaded();
        mWritten.clear();
        return view;
    }

    juce::ScopedJuceInitialiser_GUI mToolkit;
    testsupport::LogLinesCapture mLog{{"controllers", "controllers "}};
    std::vector<std::string> mWritten;
    std::unique_ptr<OutputHWManager> mManager;
    std::unique_ptr<Tvx3Browser> mBrowser;
};

TEST_F(Tvx3ListViewTest, TheWindowKeepsTheCursorOnItsFourthRow)
{
    const struct
    {
        std::size_t rows, cursor, begin, end;
    } cases[] = {{20, 0, 0, 7},    {20, 3, 0, 7}, {20, 4, 1, 8}, {20, 9, 6, 13},
                 {20, 19, 13, 20}, {5, 4, 0, 5},  {0, 0, 0, 0}};
    for (const auto& row : cases)
        EXPECT_EQ(Tvx3Format::VisibleWindow(row.rows, row.cursor), std::make_pair(row.begin, row.end))
            << row.rows << " rows, cursor " << row.cursor;
}

TEST_F(Tvx3ListViewTest, TurnsSendOnlyWhatEntersTheWindow)
{
    Rows& rows = MakeList(20, 3);
    EXPECT_TRUE(rows.PropagateEvent(Turn(1)));
    EXPECT_EQ(mWritten, (std::vector<std::string>{Row(21, 7, 4)}));
    mWritten.clear();
    rows.PropagateEvent(Turn(-1)); // 4 -> 3: row 0 comes back at the top
    EXPECT_EQ(mWritten, (std::vector<std::string>{Row(22, 0, 3)}));
    mWritten.clear();
    rows.PropagateEvent(Turn(-2)); // 3 -> 1: the window stays, the cursor alone moves
    EXPECT_EQ(mWritten, (std::vector<std::string>{"\x15\x03\x00\x01\x00"s}));
    mWritten.clear();
    rows.PropagateEvent(Turn(-5)); // clamped to 0
    EXPECT_EQ(rows.GetModel().cursor, 0u);
    mWritten.clear();
    rows.PropagateEvent(Turn(-1)); // already at the top: nothing
    EXPECT_TRUE(mWritten.empty());
    rows.GetModel().cursor = 2;
    rows.PropagateEvent(Turn(7)); // a jump of seven: the whole window again
    std::vector<std::string> expected{Title(20)};
    for (int row = 6; row <= 12; ++row)
        expected.push_back(Row(21, row, 9));
    EXPECT_EQ(mWritten, expected);
    mWritten.clear();
    rows.PropagateEvent(Turn(100));
    EXPECT_EQ(rows.GetModel().cursor, 19u);
    rows.PropagateEvent(Turn(1));
    EXPECT_EQ(rows.GetModel().cursor, 19u);
    // A released click chooses the row under the cursor; a press does nothing.
    HardwareEvent click;
    click.kind = HardwareEvent::kEncoderClick;
    click.on = true;
    EXPECT_TRUE(rows.PropagateEvent(click));
    click.on = false;
    EXPECT_TRUE(rows.PropagateEvent(click));
    EXPECT_EQ(rows.mChosen, (std::vector<std::size_t>{19}));
}

TEST_F(Tvx3ListViewTest, AnEmptyListSwallowsTurnsAndSendsNothing)
{
    Rows& rows = MakeList(0, 0);
    EXPECT_TRUE(rows.PropagateEvent(Turn(3)));
    EXPECT_TRUE(mWritten.empty());
    rows.Display(false);
    EXPECT_EQ(mWritten, (std::vector<std::string>{Title(0)}));
}
TEST_F(Tvx3ListViewTest, ShowsThePlaylistsInTheirOrderUnderItsTitle)
{
    Tvx3PlaylistView& view = MakePlaylists({"Live Set", "Rehearsal", "Demo"});
    view.FullRefresh();
    ASSERT_EQ(mWritten.size(), 4u);
    // playlists title: 14 00 50 6C 61 79 6C 69 73 74 73 00 02 00 03 00
    EXPECT_EQ(mWritten[0], "\x14\x00Playlists\x00\x02\x00\x03\x00"s);
    // playlist row: 15 00 4C 69 76 65 20 53 65 74 00 02 00 00 03 00 00 00
    EXPECT_EQ(mWritten[1], "\x15\x00Live Set\x00\x02\x00\x00\x03\x00\x00\x00"s);
    EXPECT_EQ(mWritten[2], "\x15\x00Rehearsal\x00\x02\x00\x00\x03\x00\x00\x00"s);
    EXPECT_EQ(mWritten[3], "\x15\x00"s + "Demo\x00\x02\x00\x00\x03\x00\x00\x00"s);
    EXPECT_FALSE(view.GetModel().hasIcons);
    EXPECT_FALSE(view.GetModel().defaultIcon.has_value());
}

TEST_F(Tvx3ListViewTest, AChosenPlaylistIsTakenAndLoggedAsNotAvailable)
{
    Tvx3PlaylistView& view = MakePlaylists({"Live Set", "Rehearsal"});
    HardwareEvent turn;
    turn.kind = HardwareEvent::kEncoderTurn;
    turn.steps = 1;
    EXPECT_TRUE(view.PropagateEvent(turn));
    EXPECT_EQ(view.GetModel().cursor, 1u);
    HardwareEvent click;
    click.kind = HardwareEvent::kEncoderClick;
    click.on = false;
    EXPECT_TRUE(view.PropagateEvent(click));
    EXPECT_TRUE(view.SelectElement(1));
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("[SetActivePlaylist] TODO: setting active playlist not implemented").size(), 2u);
    }
    ASSERT_EQ(view.GetModel().items.size(), 2u);
    EXPECT_EQ(view.GetModel().items[1].text, "Rehearsal");
}

TEST_F(Tvx3ListViewTest, WithoutAControllerThereAreNoPlaylists)
{
    EXPECT_TRUE(mManager->BrowserRequests().GetPlaylistNames().empty());
    Tvx3PlaylistView& view = MakePlaylists(mManager->BrowserRequests().GetPlaylistNames());
    view.FullRefresh();
    EXPECT_EQ(mWritten, (std::vector<std::string>{"\x14\x00Playlists\x00\x02\x00\x00\x00"s}));
}
} // namespace Tvx3ListViewTest
