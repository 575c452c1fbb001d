// The filter grid's geometry on a virtual X server: fixed columns spread the
// rounding over the gaps, the grid's height follows its rows, pages move by
// one item less than a page, items hidden as not matching take no cell, and
// flowing items are never narrower than twice their height.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FilterGridTestSupport.h"

#include "PresetBrowser/gui/SmartFilledComponent.h"

namespace gridlayouttest
{
using namespace gridtest;

std::vector<std::string> Names(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("n" + std::to_string(i));
    return names;
}

class GridLayoutTest : public GridFixture
{
protected:
    GridLayoutTest() { EXPECT_TRUE(Build("grids.xml")) << mBuilder->GetBuildError(); }

    /** The indices of the visible items. */
    static std::vector<std::size_t> Shown(const qj::SimpleFilledComponent& grid)
    {
        std::vector<std::size_t> shown;
        for (std::size_t i = 0; i < grid.GetShownCount(); ++i)
            if (grid.GetItem(i)->isVisible())
                shown.push_back(i);
        return shown;
    }
};

TEST_F(GridLayoutTest, FixedColumnsSpreadTheRemainderOfTheCellWidthOverTheGaps)
{
    struct Case
    {
        const char* grid;
        std::vector<int> xs;
        int width;
    };
    for (const Case& c : {Case{"Three", {0, 35, 70}, 30}, Case{"Tight", {0, 34, 68}, 32}, Case{"Single", {0}, 100}})
    {
        qj::SimpleFilledComponent& grid = Grid(c.grid);
        grid.SetItems({"a", "b", "c"}, false, true);
        for (std::size_t i = 0; i < c.xs.size(); ++i)
        {
            EXPECT_EQ(grid.GetItem(i)->getX(), c.xs[i]) << c.grid << " item " << i;
            EXPECT_EQ(grid.GetItem(i)->getY(), 0) << c.grid << " item " << i;
            EXPECT_EQ(grid.GetItem(i)->getWidth(), c.width) << c.grid << " item " << i;
        }
    }
    // One column: the second row starts one item height and one gap (3) lower.
    EXPECT_EQ(Grid("Single").GetItem(1)->getY(), 23);
}

TEST_F(GridLayoutTest, TheGridTakesTheHeightOfItsRowsWithTheirMargins)
{
    qj::SimpleFilledComponent& rows = Grid("Rows");
    rows.SetItems(Names(4), false, true);
    EXPECT_EQ(rows.GetRowCount(), 2);
    EXPECT_EQ(rows.getHeight(), 54);
    qj::SimpleFilledComponent& bottom = Grid("Bottom");
    bottom.SetItems(Names(4), false, true);
    EXPECT_EQ(bottom.getHeight(), 76);
    SignalLog& log = mSignalLog;
    Listen(rows);
    rows.SetItems({}, false, true);
    EXPECT_EQ(rows.GetRowCount(), 0);
    EXPECT_EQ(rows.getHeight(), 1) << "an empty grid keeps one scaled pixel";
    EXPECT_EQ(log.Last("IsEmpty"), "IsEmpty(1)");
    EXPECT_TRUE(Shown(rows).empty());
}

TEST_F(GridLayoutTest, ALineInTheSeparatorColourRunsAboveEveryRowButTheFirst)
{
    qj::SimpleFilledComponent& grid = Grid("Separated");
    grid.SetItems(Names(5), false, true);
    ASSERT_EQ(grid.GetRowSeparators().Lines().size(), 2u);
    // Rows start at 0, 24 and 48; each line (2 pixels) ends where its row begins.
    EXPECT_EQ(grid.GetRowSeparators().Lines()[0]->getBounds(), juce::Rectangle<int>(0, 22, 200, 2));
    EXPECT_EQ(grid.GetRowSeparators().Lines()[1]->getBounds(), juce::Rectangle<int>(0, 46, 200, 2));
    const juce::Image image = grid.createComponentSnapshot(grid.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(image.getPixelAt(100, 23), juce::Colour(0xFF00FF00u));
    grid.SetItems(Names(3), false, true);
    EXPECT_TRUE(grid.GetRowSeparators().Lines()[0]->isVisible());
    EXPECT_FALSE(grid.GetRowSeparators().Lines()[1]->isVisible()) << "no third row, no second line";
}

TEST_F(GridLayoutTest, PagesOverlapByOneItemAndStopAtTheLastFullPage)
{
    struct Step
    {
        const char* slot;
        int first;
        const char* previous;
        const char* next;
    };
    struct Case
    {
        const char* grid;
        int names;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"Paged",
         20,
         {{"ScrollNext", 7, "DisablePrevious(0)", "DisableNext(0)"},
          {"ScrollNext", 12, "DisablePrevious(0)", "DisableNext(1)"},
          {"ScrollNext", 12, "DisablePrevious(0)", "DisableNext(1)"},
          {"ScrollPrevious", 5, "DisablePrevious(0)", "DisableNext(0)"},
          {"ScrollPrevious", 0, "DisablePrevious(1)", "DisableNext(0)"}}},
        {"Quad",
         10,
         {{"ScrollNext", 3, "DisablePrevious(0)", "DisableNext(0)"},
          {"ScrollNext", 6, "DisablePrevious(0)", "DisableNext(1)"},
          {"ScrollNext", 6, "DisablePrevious(0)", "DisableNext(1)"},
          {"ScrollPrevious", 3, "DisablePrevious(0)", "DisableNext(0)"},
          {"ScrollPrevious", 0, "DisablePrevious(1)", "DisableNext(0)"}}},
        {"Paged", 5, {{"ScrollNext", 0, "DisablePrevious(1)", "DisableNext(0)"}}},
    };
    for (const Case& c : cases)
    {
        qj::SimpleFilledComponent& grid = Grid(c.grid);
        SignalLog& log = mSignalLog;
        log.mLines.clear();
        Listen(grid);
        grid.SetItems(Names(c.names), false, true);
        const int n = grid.GetData().mElemByRow;
        for (const Step& step : c.steps)
        {
            Slot(grid, step.slot);
            EXPECT_EQ(grid.GetFirstShownIndex(), step.first) << c.grid << " " << step.slot;
            EXPECT_EQ(log.Last("DisablePrevious"), step.previous) << c.grid << " " << step.slot;
            EXPECT_EQ(log.Last("DisableNext"), step.next) << c.grid << " " << step.slot;
            std::vector<std::size_t> expected;
            for (int i = step.first; i < std::min(step.first + n, c.names); ++i)
                expected.push_back(static_cast<std::size_t>(i));
            EXPECT_EQ(Shown(grid), expected) << c.grid << " " << step.slot;
            EXPECT_EQ(grid.GetItem(static_cast<std::size_t>(step.first))->getX(), 0);
        }
    }
}

TEST_F(GridLayoutTest, ShowAllSuspendsPagingOnlyForTheValueOne)
{
    qj::SimpleFilledComponent& grid = Grid("Quad");
    grid.SetItems(Names(10), false, true);
    Slot(grid, "ShowAll", 2);
    EXPECT_FALSE(grid.IsShowingAll());
    EXPECT_EQ(Shown(grid).size(), 4u);
    Slot(grid, "ShowAll", 1);
    EXPECT_TRUE(grid.IsShowingAll());
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(Shown(grid).size(), 10u);
    // Paging slots while everything shows only lay the items out again.
    SignalLog& log = mSignalLog;
    Listen(grid);
    Slot(grid, "ScrollNext");
    EXPECT_EQ(grid.GetFirstShownIndex(), 0);
    EXPECT_TRUE(log.With("DisableNext").empty());
    EXPECT_EQ(log.With("Reorganized").size(), 1u);
    Slot(grid, "ShowAll", 0);
    EXPECT_EQ(Shown(grid).size(), 4u);
    // A grid without rows per page has no show-all mode.
    qj::SimpleFilledComponent& plain = Grid("Three");
    Slot(plain, "ShowAll", 0);
    EXPECT_TRUE(plain.IsShowingAll());
}

TEST_F(GridLayoutTest, AnItemHiddenAsNotMatchingTakesNoCell)
{
    qj::SmartFilledController model;
    model.mValues = {"a", "b", "c", "d"};
    model.mMatching = {"a", "c", "d"};
    model.mSelection = {"b"};
    auto& grid = Grid<qj::SmartFilledComponent>("Hiding");
    model.AddView(&grid);
    ASSERT_EQ(grid.GetController(), &model);
    EXPECT_FALSE(grid.GetItem(1)->isVisible());
    EXPECT_FALSE(grid.GetItem(1)->GetToggleState()) << "a selected item that no longer matches is switched off";
    EXPECT_EQ(grid.GetItem(0)->getX(), 0);
    // Width 300, padding 5: cells of 96 with gaps of (300 - 288) / 2 = 6.
    EXPECT_EQ(grid.GetItem(0)->getWidth(), 96);
    EXPECT_EQ(grid.GetItem(2)->getX(), 102) << "the next item closes the gap";
    EXPECT_EQ(grid.GetItem(3)->getX(), 204);
    EXPECT_EQ(grid.GetRowCount(), 1);

    // Obscured: shown but disabled, unless selected.
    auto& obscuring = Grid<qj::SmartFilledComponent>("Obscuring");
    model.AddView(&obscuring);
    EXPECT_TRUE(obscuring.GetItem(1)->isVisible());
    EXPECT_TRUE(obscuring.GetItem(1)->isEnabled()) << "a selected item is never obscured";
    model.mSelection.clear();
    model.UpdateViews();
    EXPECT_FALSE(obscuring.GetItem(1)->isEnabled());
    EXPECT_EQ(obscuring.GetItem(1)->GetTextColour(), juce::Colour(0x66FFFFFFu));
    EXPECT_EQ(obscuring.GetItem(0)->GetTextColour(), juce::Colour(0xFFFFFFFFu));
    model.ClearViews();
    grid.AttachModel(nullptr);
    obscuring.AttachModel(nullptr);
}

TEST_F(GridLayoutTest, FlowingItemsWrapAndAreNeverNarrowerThanTwiceTheirHeight)
{
    qj::SimpleFilledComponent& grid = Grid("Flow");
    grid.SetItems({"a", "Much longer name here", "b", "c", "d", "e", "f", "g"}, false, true);
    int rows = 0;
    int lastY = -1;
    for (std::size_t i = 0; i < grid.GetShownCount(); ++i)
    {
        const juce::Rectangle<int> bounds = grid.GetItem(i)->getBounds();
        EXPECT_GE(bounds.getWidth(), 40) << i;
        EXPECT_LE(bounds.getRight(), 300) << i;
        if (bounds.getY() != lastY)
        {
            ++rows;
            lastY = bounds.getY();
            EXPECT_EQ(bounds.getX(), 0) << "a row starts at the left edge, item " << i;
        }
    }
    EXPECT_EQ(grid.GetItem(0)->getWidth(), 40) << "a one-letter item takes twice its height";
    EXPECT_GT(grid.GetItem(1)->getWidth(), 40);
    EXPECT_EQ(grid.GetItem(1)->getX(), 44) << "items follow each other with the padding between them";
    EXPECT_EQ(rows, grid.GetRowCount());
    EXPECT_GE(rows, 2);
    EXPECT_EQ(grid.getHeight(), rows * 21 + (rows + 1) * 4);
}
} // namespace gridlayouttest
