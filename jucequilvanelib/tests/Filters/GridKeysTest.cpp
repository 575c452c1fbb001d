// The filter grid without a mouse, on a virtual X server: the arrows move the
// keyboard focus over the shown items only, skipping hidden and disabled ones,
// Home and End reach the ends, Tab goes to the grid and then out of it, a
// modifier leaves the arrows to the component, the items are titled for
// screen readers, and the model's keyboard-hover mark stays on one item.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FilterGridTestSupport.h"

#include "PresetBrowser/gui/SmartFilledComponent.h"

namespace gridkeystest
{
using namespace gridtest;

class GridKeysTest : public GridFixture
{
protected:
    GridKeysTest()
    {
        EXPECT_TRUE(Build("grids.xml")) << mBuilder->GetBuildError();
        Grid("Nav").SetItems({"a", "b", "c", "d", "e"}, false, true);
        ShowInWindow();
    }

    qj::SimpleFilledComponent& Nav() { return Grid("Nav"); }
    static juce::Component* Focused() { return juce::Component::getCurrentlyFocusedComponent(); }

    /** Gives the item the focus as the grid's keys do. */
    void FocusOn(std::size_t index)
    {
        Nav().grabKeyboardFocus();
        Pump();
        Key(juce::KeyPress::downKey);
        for (int steps = 0; steps < 10 && Focused() != Nav().GetItem(index); ++steps)
            Key(juce::KeyPress::rightKey);
        ASSERT_EQ(Focused(), Nav().GetItem(index));
    }
};

TEST_F(GridKeysTest, FromTheGridDownTakesTheFirstItemAndUpTheLastShownOne)
{
    qj::SimpleFilledComponent& grid = Nav();
    grid.GetItem(0)->setVisible(false);
    grid.grabKeyboardFocus();
    Pump();
    EXPECT_TRUE(Key(juce::KeyPress::downKey));
    EXPECT_EQ(Focused(), grid.GetItem(1)) << "the first visible item";
    EXPECT_EQ(grid.GetFocusedIndex(), 1u);
    grid.grabKeyboardFocus();
    Pump();
    EXPECT_TRUE(Key(juce::KeyPress::upKey));
    EXPECT_EQ(Focused(), grid.GetItem(4));
}

TEST_F(GridKeysTest, TheArrowsSkipHiddenAndDisabledItemsAndStopAtTheEnds)
{
    qj::SimpleFilledComponent& grid = Nav();
    grid.GetItem(3)->setVisible(false);
    grid.GetItem(1)->setEnabled(false);
    FocusOn(2);
    EXPECT_TRUE(Key(juce::KeyPress::rightKey));
    EXPECT_EQ(Focused(), grid.GetItem(4)) << "the hidden item is skipped";
    EXPECT_TRUE(Key(juce::KeyPress::rightKey));
    EXPECT_EQ(Focused(), grid.GetItem(4)) << "the last shown item keeps the focus";
    EXPECT_TRUE(Key(juce::KeyPress::leftKey));
    EXPECT_EQ(Focused(), grid.GetItem(2));
    EXPECT_TRUE(Key(juce::KeyPress::upKey));
    EXPECT_EQ(Focused(), grid.GetItem(0)) << "the disabled item is skipped";
    EXPECT_TRUE(Key(juce::KeyPress::leftKey));
    EXPECT_EQ(Focused(), grid.GetItem(0));
    // With Shift the arrows are the component's: nothing moves.
    Key(juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(Focused(), grid.GetItem(0));
}

TEST_F(GridKeysTest, HomeEndAndTabReachTheEndsAndTheGrid)
{
    qj::SimpleFilledComponent& grid = Nav();
    FocusOn(2);
    EXPECT_TRUE(Key(juce::KeyPress::endKey));
    EXPECT_EQ(Focused(), grid.GetItem(4));
    EXPECT_TRUE(Key(juce::KeyPress::homeKey));
    EXPECT_EQ(Focused(), grid.GetItem(0));
    EXPECT_TRUE(Key(juce::KeyPress::tabKey));
    EXPECT_EQ(Focused(), &grid) << "Tab on an item goes to the grid";
    EXPECT_FALSE(grid.GetItem(0)->getWantsKeyboardFocus()) << "an item is no Tab stop of its own";
    EXPECT_EQ(grid.GetFocusedIndex(), 0u);
    EXPECT_FALSE(Key(juce::KeyPress::tabKey)) << "a second Tab leaves the grid to the component";
    // The focus slots.
    Slot(grid, "FocusFirstButton", 0);
    Pump();
    EXPECT_EQ(Focused(), grid.GetItem(0));
    Slot(grid, "GrabKeyboardFocus", 0);
    Pump();
    EXPECT_EQ(Focused(), &grid);
}

TEST_F(GridKeysTest, ItemsAreTitledForScreenReadersByTheirNavigationMode)
{
    qj::SimpleFilledComponent& grid = Nav();
    EXPECT_EQ(grid.GetItem(2)->getTitle(), juce::String("c, use arrow keys to navigate through."));
    ASSERT_NE(grid.getAccessibilityHandler(), nullptr);
    EXPECT_EQ(grid.getAccessibilityHandler()->getRole(), juce::AccessibilityRole::button);
    auto& images = Grid<qj::SmartFilledWithImage>("Images");
    images.SetItems({"Factory"}, false, true);
    EXPECT_FALSE(images.UsesGridNavigation());
    EXPECT_EQ(images.GetItem(0)->getTitle(), juce::String("Factory, use tab to navigate through."));
    ASSERT_NE(images.getAccessibilityHandler(), nullptr);
    EXPECT_EQ(images.getAccessibilityHandler()->getRole(), juce::AccessibilityRole::ignored);
    EXPECT_TRUE(images.GetItem(0)->getWantsKeyboardFocus()) << "each item is a Tab stop of its own";
}

TEST_F(GridKeysTest, TheKeyboardHoverMarkStaysOnTheLastItemItWasGiven)
{
    qj::SimpleFilledComponent& grid = Nav();
    grid.SetFocusedItem(1, 1.0f);
    EXPECT_TRUE(grid.GetItem(1)->IsHovered());
    grid.SetFocusedItem(3, 1.0f);
    EXPECT_FALSE(grid.GetItem(1)->IsHovered());
    EXPECT_TRUE(grid.GetItem(3)->IsHovered());
    grid.SetFocusedItem(17, 1.0f);
    EXPECT_TRUE(grid.GetItem(3)->IsHovered()) << "an index that is no item changes nothing";
    grid.ClearFocusedItem();
    EXPECT_FALSE(grid.GetItem(3)->IsHovered());
}
} // namespace gridkeystest
