// A grid's "graphics" drawables on a virtual X server: the grid takes them
// as the look of its items, each item, made at once or later, draws its own
// copy of each over its rectangle (their coordinates taken in one cell of
// the columns), as item snapshots show, and an unknown drawable kind fails
// the build with its name.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FilterGridTestSupport.h"

namespace itemdrawablestest
{
using namespace gridtest;

constexpr juce::uint32 kItemColour = 0xFF202020u;
constexpr juce::uint32 kLeftMark = 0xFF00FF00u;
constexpr juce::uint32 kRightMark = 0xFF0000FFu;

class ItemDrawablesTest : public GridFixture
{
protected:
    static juce::Colour PixelOf(juce::Component& component, int x, int y)
    {
        const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
        return image.getPixelAt(x, y);
    }
};

TEST_F(ItemDrawablesTest, EveryItemDrawsItsOwnCopyOfTheGridsDrawablesInItsCell)
{
    ASSERT_TRUE(Build("drawables.xml")) << mBuilder->GetBuildError();
    auto& grid = Grid("Marked Grid");
    ASSERT_EQ(grid.GetTemplateDrawables().size(), 2u);
    EXPECT_EQ(grid.GetTemplateDrawables()[0]->GetName(), "left mark");
    Slot(grid, "FillWithNames", std::string("a,b,c"));
    ShowInWindow();
    ASSERT_EQ(grid.GetShownCount(), 3u);
    // Two columns of 99 pixels: the marks read in a 100-pixel cell sit at
    // 0 to 9.9 and 89.1 to 99 of each item.
    struct Probe
    {
        int x, y;
        juce::uint32 colour;
    };
    const Probe probes[] = {
        {4, 10, kLeftMark}, {94, 10, kRightMark}, {30, 10, kItemColour}, {94, 2, kItemColour}, {94, 17, kItemColour}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        qj::EditableButton& item = *grid.GetItem(i);
        ASSERT_EQ(item.getWidth(), 99) << i;
        ASSERT_EQ(item.GetItemDrawables().size(), 2u) << i;
        for (std::size_t d = 0; d < 2; ++d)
            EXPECT_NE(item.GetItemDrawables()[d].get(), grid.GetTemplateDrawables()[d].get()) << "a copy of its own";
        for (const Probe& probe : probes)
            EXPECT_EQ(PixelOf(item, probe.x, probe.y), juce::Colour(probe.colour))
                << "item " << i << " at " << probe.x << "," << probe.y;
    }
    // An item made later draws them too; a grid without drawables draws none.
    Slot(grid, "FillWithNames", std::string("a,b,c,d"));
    qj::EditableButton& later = *grid.GetItem(3);
    EXPECT_EQ(later.GetItemDrawables().size(), 2u);
    EXPECT_EQ(PixelOf(later, 4, 10), juce::Colour(kLeftMark));
    auto& plain = Grid("Plain Grid");
    Slot(plain, "FillWithNames", std::string("a,b"));
    EXPECT_TRUE(plain.GetTemplateDrawables().empty());
    EXPECT_EQ(PixelOf(*plain.GetItem(0), 4, 10), juce::Colour(kItemColour));
}

TEST_F(ItemDrawablesTest, AnUnknownDrawableKindFailsTheBuildWithItsName)
{
    EXPECT_FALSE(Build("drawables-unknown.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("Unknown drawable type : circle for drawable Odd Grid"), std::string::npos)
        << mBuilder->GetBuildError();
}
} // namespace itemdrawablestest
