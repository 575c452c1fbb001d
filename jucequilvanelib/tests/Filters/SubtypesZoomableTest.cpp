// The types grid's subtype containers are zoomable components on a virtual X
// server: each views its type's subtypes grid in its viewport and draws it
// there, the grid scrolls its viewport to an item it reveals, and the arrow
// keys still move from a type into its subtypes and between them.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "BrowserGridFixture.h"

#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/gui/SmartFilledTypes.h"

namespace subtypeszoomabletest
{
using namespace gridtest;

class SubtypesZoomableTest : public BrowserGridFixture<GridsBrowserView>
{
protected:
    SubtypesZoomableTest()
        : BrowserGridFixture("filter-more-zoomable", "browser-views.xml", [](const std::string& folder) {
              // Keys gets more subtypes than one row of its container holds.
              for (int i = 1; i <= 14; ++i)
                  browsertest::WritePreset(
                      folder, "Orvella/Factory", "Factory", "Keys " + std::to_string(i),
                      {"Teo Vantini", "Keys", "Keys Subtype Number " + std::to_string(i), true, {}});
          })
    {
    }

    qj::SmartFilledTypes& Types() { return Grid<qj::SmartFilledTypes>("List Types Filter"); }

    /** The pixel of a snapshot of the component at a point of its own. */
    static juce::Colour PixelOf(juce::Component& component, juce::Point<int> at)
    {
        const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
        return image.getPixelAt(at.x, at.y);
    }
};

TEST_F(SubtypesZoomableTest, EachTypeViewsItsSubtypesGridInAZoomableContainer)
{
    qj::SmartFilledTypes& types = Types();
    ASSERT_EQ(Texts(types), (std::vector<std::string>{"Bass", "Keys", "Pad"}));
    for (std::size_t i = 0; i < 3; ++i)
    {
        qj::ZoomableComponent* container = types.FindContainer(i);
        ASSERT_NE(container, nullptr) << i;
        const std::string type = Texts(types)[i];
        EXPECT_EQ(container->getName().toStdString(), "List Types Filter subtypes filter zoomable " + type);
        qj::SmartFilledComponent* grid = types.FindSubtypesGrid(i);
        ASSERT_NE(grid, nullptr) << type;
        EXPECT_EQ(container->GetAttachedComponent(), grid);
        EXPECT_EQ(container->GetViewport().getViewedComponent(), grid) << "the grid scrolls in the viewport";
        EXPECT_EQ(grid->GetEnclosingZoomable(), container);
        EXPECT_EQ(container->getParentComponent(), &types);
        // Below its title, 750 design pixels wide, the item's height less two titles high.
        EXPECT_EQ(container->getWidth(), 750);
        EXPECT_EQ(container->getHeight(), 150 - 2 * 20);
        EXPECT_EQ(container->getY(), types.GetItem(i)->getY() + types.GetItem(i)->getHeight() / 2);
        EXPECT_EQ(grid->getWidth(), 735);
        EXPECT_EQ(Texts(*grid), mBrowser->Filters().GetSubtypesFilter().GetSubtypesOf(type));
        // The subtypes' names at the size the GUI gives them ("subtypes-font-size").
        EXPECT_FLOAT_EQ(grid->GetDrawable().GetTextPart().GetFontSize(), 13.0f) << type;
    }
    EXPECT_FLOAT_EQ(types.GetSubtypesFontSize(), 13.0f);
    // A refill keeps each grid in its own viewport.
    qj::SmartFilledComponent* keys = types.FindSubtypesGrid(1);
    mBrowser->Filters().GetTypesFilter().UpdateViews();
    EXPECT_EQ(types.FindSubtypesGrid(1), keys);
    EXPECT_EQ(types.FindContainer(1)->GetViewport().getViewedComponent(), keys);
}

TEST_F(SubtypesZoomableTest, TheContainerDrawsTheGridAndScrollsToARevealedItem)
{
    qj::SmartFilledTypes& types = Types();
    ShowInWindow();
    qj::ZoomableComponent& container = *types.FindContainer(1);
    qj::SmartFilledComponent& grid = *types.FindSubtypesGrid(1);
    juce::Viewport& viewport = container.GetViewport();
    ASSERT_GE(grid.GetShownCount(), 2u);
    ASSERT_GT(grid.getHeight(), container.getHeight()) << "the subtypes need more rows than the container shows";
    EXPECT_EQ(viewport.getViewPositionY(), 0);

    // What the container shows at the first subtype is that item's own look.
    qj::EditableButton& first = *grid.GetItem(0);
    const juce::Point<int> inItem(first.getWidth() - 3, first.getHeight() / 2);
    const juce::Point<int> shown = container.getLocalPoint(&first, inItem);
    ASSERT_TRUE(container.getLocalBounds().contains(shown));
    EXPECT_EQ(PixelOf(container, shown), PixelOf(first, inItem));

    // Revealing the last subtype scrolls the viewport down to it, the first one back up.
    const std::size_t lastIndex = grid.GetShownCount() - 1;
    qj::EditableButton& last = *grid.GetItem(lastIndex);
    ASSERT_GT(last.getY(), container.getHeight());
    int before = -1;
    for (int step = 0; step < 50 && viewport.getViewPositionY() != before; ++step)
    {
        before = viewport.getViewPositionY();
        grid.SetFocusedItem(static_cast<std::int32_t>(lastIndex), 1.0f);
    }
    EXPECT_GT(viewport.getViewPositionY(), 0);
    EXPECT_TRUE(viewport.getViewArea().intersects(last.getBounds())) << "the last subtype is in view";
    const juce::Point<int> lastShown = container.getLocalPoint(&last, juce::Point<int>(last.getWidth() - 3, 3));
    if (container.getLocalBounds().contains(lastShown))
    {
        EXPECT_EQ(PixelOf(container, lastShown), PixelOf(last, {last.getWidth() - 3, 3}));
    }
    for (int step = 0; step < 50 && viewport.getViewPositionY() > 0; ++step)
        grid.SetFocusedItem(0, 1.0f);
    EXPECT_EQ(viewport.getViewPositionY(), 0);
}

TEST_F(SubtypesZoomableTest, TheArrowsStillEnterTheSubtypesInsideTheContainerAndMoveBetweenThem)
{
    qj::SmartFilledTypes& types = Types();
    ShowInWindow();
    types.GetItem(1)->grabKeyboardFocus();
    Pump();
    ASSERT_EQ(types.GetCurrentType(), 1);
    ASSERT_EQ(mBrowser->Filters().GetSubtypesFilter().mTypeViews.at(1).first, "Keys");
    qj::SmartFilledComponent& grid = *types.FindSubtypesGrid(1);
    EXPECT_TRUE(Key(juce::KeyPress::downKey));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), grid.GetItem(0));
    EXPECT_TRUE(types.FindContainer(1)->isParentOf(grid.GetItem(0)));
    EXPECT_TRUE(Key(juce::KeyPress::rightKey));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), grid.GetItem(1));
    EXPECT_TRUE(Key(juce::KeyPress::endKey));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), grid.GetItem(grid.GetShownCount() - 1));
    // Tab leaves the subtypes for the current type, through the container.
    EXPECT_TRUE(Key(juce::KeyPress::tabKey));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), types.GetItem(1));
    // A click on a subtype inside the viewport selects it in the subtypes model.
    const std::string name = grid.GetItem(0)->GetFullText();
    ASSERT_NE(name, "All");
    types.FindContainer(1)->GetViewport().setViewPosition(0, 0);
    Click(*grid.GetItem(0));
    EXPECT_EQ(mBrowser->Filters().GetSubtypesFilter().mSelection.count(name), 1u) << name;
}
} // namespace subtypeszoomabletest
