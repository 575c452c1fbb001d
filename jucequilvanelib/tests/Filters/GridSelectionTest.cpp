// Selecting in a filter grid on a virtual X server: clicks toggle items and
// report them through the grid's signals, the slots fill and select by
// comma-separated names, the add item and the last element are never
// selected, the selected text colour comes from hexadecimal text, and a slot
// whose model throws logs the fault instead of passing it on.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FilterGridTestSupport.h"

#include "PresetBrowser/gui/SmartFilledComponent.h"

#include <stdexcept>

namespace gridselectiontest
{
using namespace gridtest;

class GridSelectionTest : public GridFixture
{
protected:
    GridSelectionTest() { EXPECT_TRUE(Build("grids.xml")) << mBuilder->GetBuildError(); }

    static std::vector<bool> States(const qj::SimpleFilledComponent& grid)
    {
        std::vector<bool> states;
        for (std::size_t i = 0; i < grid.GetShownCount(); ++i)
            states.push_back(grid.GetItem(i)->GetToggleState());
        return states;
    }
};

TEST_F(GridSelectionTest, TheSlotsFillAndSelectByCommaSeparatedNamesWithoutReportingIt)
{
    qj::SimpleFilledComponent& grid = Grid("Three");
    SignalLog& log = mSignalLog;
    Listen(grid);
    Slot(grid, "FillWithNames", std::string(",alpha,,beta,"));
    EXPECT_EQ(Texts(grid), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(States(grid), (std::vector<bool>{true, true}));
    EXPECT_TRUE(log.With("SelectedNames").empty());
    Slot(grid, "SelectedNames", std::string("beta"));
    EXPECT_EQ(States(grid), (std::vector<bool>{false, true}));
    Slot(grid, "SelectedNames", std::string());
    EXPECT_EQ(States(grid), (std::vector<bool>{false, false}));
    EXPECT_TRUE(log.With("SelectedNames").empty());
    // The items keep the selection that follows their texts: a refill keeps "beta" on.
    Slot(grid, "SelectedNames", std::string("beta"));
    grid.SetItems({"gamma", "beta"}, false, true);
    EXPECT_EQ(States(grid), (std::vector<bool>{false, true}));
    Slot(grid, "ClearSelection");
    EXPECT_EQ(States(grid), (std::vector<bool>{false, false}));
    // A name the grid family does not know goes to the component's own slots.
    ui::SignalInfo info;
    EXPECT_TRUE(grid.GetSlot("TooltipDisplayOnlyParamName", info));
    EXPECT_FALSE(grid.GetSlot("NoSuchGridSlot", info));
}

TEST_F(GridSelectionTest, TheInfoViewsSelectThroughTheViewInterfaceWithoutReportingIt)
{
    // The preset info viewer and the save popup show a preset's values in
    // grids they know only as filter views.
    qj::SimpleFilledComponent& grid = Grid("Three");
    SignalLog& log = mSignalLog;
    Listen(grid);
    grid.SetItems({"alpha", "beta", "gamma"}, false, true);
    qj::FilterView& view = grid;
    view.SelectValues({"gamma", "alpha", "missing"});
    EXPECT_EQ(States(grid), (std::vector<bool>{true, false, true}));
    view.SetValueSelected("beta", true);
    view.SetValueSelected("alpha", false);
    view.SetValueSelected("missing", true);
    EXPECT_EQ(States(grid), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(view.GetSelectedValues(), (std::vector<std::string>{"beta", "gamma"}));
    EXPECT_EQ(view.GetAddItemName(), grid.GetAddItemName());
    EXPECT_TRUE(log.With("SelectedNames").empty());
    EXPECT_TRUE(log.With("AddOrRemoveNames").empty());
}

TEST_F(GridSelectionTest, TheSelectionIsSortedByByteValueWithoutDuplicatesOrTheFixedItems)
{
    qj::SimpleFilledComponent& grid = Grid("Last");
    Slot(grid, "FillWithNames", std::string("b,B,a,b, + "));
    grid.GetItem(grid.GetShownCount() - 1)->SetToggleState(true);
    EXPECT_EQ(Texts(grid).back(), "More") << "the last element follows the names";
    EXPECT_EQ(grid.GetSelectedItems(), (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_TRUE(grid.IsItemSelected("B"));
    EXPECT_FALSE(grid.IsItemSelected("More"));
    EXPECT_FALSE(grid.IsItemSelected(" + "));
}

TEST_F(GridSelectionTest, AClickTogglesTheItemAndReportsItThroughTheSignals)
{
    qj::SimpleFilledComponent& grid = Grid("Last");
    SignalLog& log = mSignalLog;
    Listen(grid);
    grid.SetItems({"Warm", "Dark", " + "}, false, true);
    ShowInWindow();
    log.mLines.clear();
    Click(*grid.GetItem(1));
    EXPECT_TRUE(grid.GetItem(1)->GetToggleState());
    EXPECT_EQ(log.mLines, (std::vector<std::string>{"AddOrRemoveNames(Dark,1)", "SelectedNames(Dark)",
                                                    "ElementClicked()", "ElementClickedString(Dark)"}));
    log.mLines.clear();
    Click(*grid.GetItem(0));
    Click(*grid.GetItem(1));
    EXPECT_EQ(log.With("AddOrRemoveNames"),
              (std::vector<std::string>{"AddOrRemoveNames(Warm,1)", "AddOrRemoveNames(Dark,0)"}));
    EXPECT_EQ(log.Last("SelectedNames"), "SelectedNames(Warm)");

    // The add item is clicked but changes no selection.
    log.mLines.clear();
    Click(*grid.GetItem(2));
    EXPECT_EQ(log.mLines, (std::vector<std::string>{"ElementClicked()", "ElementClickedString( + )"}));

    // The last element reports only itself.
    log.mLines.clear();
    Click(*grid.GetItem(3));
    EXPECT_EQ(log.mLines, (std::vector<std::string>{"LastAdditionalElementClicked()"}));
    EXPECT_EQ(grid.GetSelectedItems(), (std::vector<std::string>{"Warm"}));
}

TEST_F(GridSelectionTest, AddingANameKeepsOneAddItemAtTheEnd)
{
    struct Case
    {
        std::vector<std::string> texts;
        std::vector<std::string> after;
        std::vector<bool> states;
    };
    const Case cases[] = {
        {{"a", "w"}, {"a", "w", " + "}, {false, true, false}},
        {{"w", "a", "w"}, {"w", "a", " + "}, {true, false, false}},
        {{"a", "w", " + "}, {"a", "w", " + "}, {false, true, false}},
        {{"w"}, {"w", " + "}, {true, false}},
    };
    qj::SimpleFilledComponent& grid = Grid("Three");
    SignalLog& log = mSignalLog;
    Listen(grid);
    for (const Case& c : cases)
    {
        grid.SetItems(c.texts, false, true);
        grid.ClearItemSelection(false);
        log.mLines.clear();
        grid.AddItem("w");
        EXPECT_EQ(Texts(grid), c.after);
        EXPECT_EQ(States(grid), c.states);
        EXPECT_EQ(log.With("AddOrRemoveNames"), (std::vector<std::string>{"AddOrRemoveNames(w,1)"}));
    }
}

TEST_F(GridSelectionTest, TheSelectedTextColourComesFromHexadecimalText)
{
    qj::SimpleFilledComponent& grid = Grid("Drawn");
    grid.SetItems({"on", "off"}, false, true);
    grid.ForEachItemWithText({"on"}, false);
    struct Case
    {
        const char* text;
        juce::uint32 colour;
    };
    for (const Case& c : {Case{"FF00FF00", 0xFF00FF00u}, Case{"  0x80123456", 0x80123456u}, Case{"zz", 0x00FFFFFFu}})
    {
        Slot(grid, "SetTextColorActive", std::string(c.text));
        EXPECT_EQ(grid.GetData().mTextColourActive.getARGB(), c.colour) << c.text;
        EXPECT_EQ(grid.GetData().mTitleTextSelectedColour.getARGB(), c.colour) << c.text;
        EXPECT_EQ(grid.GetItem(0)->GetTextColour().getARGB(), c.colour == 0x00FFFFFFu ? 0xFFFFFFFFu : c.colour)
            << "a selected item shows the colour, an unset one its normal text colour: " << c.text;
        EXPECT_EQ(grid.GetItem(1)->GetTextColour().getARGB(), 0xFFFFFFFFu) << c.text;
    }
}

TEST_F(GridSelectionTest, TheSnapshotShowsSelectedAndUnselectedFills)
{
    qj::SimpleFilledComponent& grid = Grid("Drawn");
    grid.SetItems({"x", "y"}, false, true);
    ShowInWindow();
    Click(*grid.GetItem(1));
    ASSERT_TRUE(grid.GetItem(1)->GetToggleState());
    const juce::Image image = grid.createComponentSnapshot(grid.getLocalBounds(), false, 1.0f);
    const auto pixel = [&](std::size_t item) {
        const juce::Rectangle<int> bounds = grid.GetItem(item)->getBounds();
        return image.getPixelAt(bounds.getX() + 3, bounds.getCentreY());
    };
    EXPECT_EQ(pixel(0), juce::Colour(0xFF204080u));
    EXPECT_EQ(pixel(1), juce::Colour(0xFF808000u));
}

TEST_F(GridSelectionTest, TheTitleColourFollowsWhetherSomethingIsSelected)
{
    struct Case
    {
        const char* grid;
        const char* none;
        const char* some;
    };
    // Unset title colours fall back to the grid's text colour and to the selected text colour.
    for (const Case& c : {Case{"Titled", "FF112233", "FF445566"}, Case{"Drawn", "FFFFFFFF", "FF000000"}})
    {
        qj::SimpleFilledComponent& grid = Grid(c.grid);
        SignalLog& log = mSignalLog;
        Listen(grid);
        log.mLines.clear();
        grid.SetItems({"x", "y"}, false, true);
        EXPECT_EQ(log.Last("UpdateListenersColor"), std::string("UpdateListenersColor(") + c.none + ")") << c.grid;
        Slot(grid, "SelectedNames", std::string("y"));
        grid.SetItems({"x", "y"}, false, true);
        EXPECT_EQ(log.Last("UpdateListenersColor"), std::string("UpdateListenersColor(") + c.some + ")") << c.grid;
        EXPECT_EQ(log.Last("ComponentChanged"), "ComponentChanged(y)") << c.grid;
    }
}

TEST_F(GridSelectionTest, TheSelectionHistoryRecordsTheLastStateOfEachNameUntilCleared)
{
    qj::SimpleFilledComponent& grid = Grid("Three");
    grid.SetItems({"a", "b", "c"}, true, true);
    grid.NotifyItemSelected(true, "b", false, false);
    grid.NotifyItemSelected(true, "c", false, false);
    grid.NotifyItemSelected(false, "b", false, false);
    grid.NotifyItemSelected(true, " + ", false, false);
    EXPECT_EQ(grid.GetSelectionHistory(), (std::vector<std::pair<std::string, bool>>{{"b", false}, {"c", true}}));
    grid.SetItems({"a", "b", "c"}, false, false);
    grid.NotifyItemSelected(true, "a", false, false);
    EXPECT_EQ(grid.GetSelectionHistory().size(), 2u) << "without keep-history nothing is recorded";
    grid.SetItems({"a"}, false, true);
    EXPECT_TRUE(grid.GetSelectionHistory().empty());
}

TEST(GridFixtures, AFaultyGridElementFailsTheBuildWithAMessageThatNamesIt)
{
    struct Case
    {
        const char* file;
        const char* text;
    };
    for (const Case& c :
         {Case{"grid-without-item-h.xml", "Attribute (item-h) required not defined"},
          Case{"grid-bad-title-bounds.xml", "Attribute title-bounds is not a list of integers: 0,0,wide,20"},
          Case{"grid-without-popup.xml", "Mandatory component MessagePopup not found"}})
    {
        GridFixture::BuildErrorProbe probe;
        EXPECT_FALSE(probe.Build(c.file)) << c.file;
        EXPECT_NE(probe.Error().find(std::string("[XML] Error on parse file ") + c.file), std::string::npos)
            << probe.Error();
        EXPECT_NE(probe.Error().find(c.text), std::string::npos) << probe.Error();
    }
}

/** A model whose selection reset fails, as a database fault would. */
class FailingModel : public qj::SmartFilledController
{
public:
    void ClearSelection(bool) override { throw std::runtime_error("selection store gone"); }
};

TEST_F(GridSelectionTest, ASlotWhoseModelThrowsLogsTheFaultAndTheGridGoesOn)
{
    FailingModel model;
    model.mValues = {"a", "b"};
    model.mMatching = {"a", "b"};
    auto& grid = Grid<qj::SmartFilledComponent>("Hiding");
    model.AddView(&grid);
    mLog.Clear();
    EXPECT_NO_THROW(Slot(grid, "ClearSelectionAndRefilter"));
    EXPECT_FALSE(mLog.LinesWith("selection store gone").empty());
    EXPECT_EQ(Texts(grid), (std::vector<std::string>{"a", "b"}));
    model.ClearViews();
    grid.AttachModel(nullptr);
}
} // namespace gridselectiontest
