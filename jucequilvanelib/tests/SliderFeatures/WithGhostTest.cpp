// The ghost: the range between the current value and the stored value,
// drawn by the view in the ghost colour.

#include "FeatureFixture.h"

#include "widgets/sliders/features/WithGhost.h"
#include "widgets/sliders/views/SoftBar.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;
using Ghost = Composed<lib::SoftBar, lib::WithGhost>;

class WithGhostTest : public FeatureFixture
{
};

TEST_F(WithGhostTest, TheRangeToTheStoredValueIsDrawnInTheGhostColour)
{
    Ghost& bar = Make<Ghost>(R"(<softbar param="Volume" horizontal="1" ghost-color="#FF00FF00" w="200" h="20"/>)");
    EXPECT_EQ(bar.mGhostColour.getARGB(), 0xFF00FF00u);
    Param(kVolume).Change(0.2f);
    bar.UpdateViewFromModel(0);
    const juce::Colour before = Painted(bar, 120, 10);
    // Never stored: no ghost.
    EXPECT_LT(bar.GetStoredValue(), 0.0f);
    bar.SetStoredValue(0.8f);
    const juce::Colour inside = Painted(bar, 120, 10);
    EXPECT_NE(inside, before);
    EXPECT_GT(inside.getGreen(), inside.getRed());
    // Beyond the stored value nothing changes.
    bar.SetStoredValue(-1.0f);
    const juce::Colour outsideBefore = Painted(bar, 190, 10);
    bar.SetStoredValue(0.8f);
    EXPECT_EQ(Painted(bar, 190, 10), outsideBefore);
}

TEST_F(WithGhostTest, TheMapHoldsTheColour)
{
    Ghost& bar = Make<Ghost>(R"(<softbar param="Volume" w="200" h="20"/>)");
    EXPECT_EQ(bar.mGhostColour.getARGB(), 0x3fffffffu);
    const auto map = Ghost::FeaturesMap();
    map.FindAttribute("ghost-color")
        .mSetter(bar, lib::DeclarativeUI::AttributeValue(lib::DeclarativeUI::AttributeValue::Colour{0xFF123456u}));
    EXPECT_EQ(bar.mGhostColour.getARGB(), 0xFF123456u);
}
} // namespace
