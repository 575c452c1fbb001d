// The rope of a patch cable with its clock driven by hand, the shading and
// strokes of its tube, and the stackable jacks' capacity, built from GUI XML.

#include "CablesTestSupport.h"

#include "widgets/cables/Cable.h"
#include "widgets/cables/StackableCableInput.h"
#include "widgets/cables/StackableCableOutput.h"

#include <cmath>
#include <string>
#include <vector>

namespace cableropetest
{
using namespace cablestest;
using lib::Cable;
using lib::CablePhysics;
using lib::CableStyle;

TEST(CableRopeTest, AnUpdateRunsOneStepPerTenMillisecondsWithinItsBounds)
{
    CablePhysics physics;
    Cable cable("rope", physics, 100, 100, 300, 100);
    EXPECT_EQ(cable.Update(1000), Cable::kMaxSteps); // the first update since the clock's origin
    EXPECT_EQ(cable.Update(1005), 1);
    EXPECT_EQ(cable.Update(1030), 2);
    EXPECT_EQ(cable.Update(1049), 1);
    EXPECT_EQ(cable.Update(3049), Cable::kMaxSteps); // two seconds would be 200
}

TEST(CableRopeTest, ARopeSagsAndSettlesWithItsEndsStill)
{
    CablePhysics physics;
    Cable cable("rope", physics, 100, 100, 300, 100);
    const auto& points = cable.GetPoints();
    std::int32_t now = 0;
    std::vector<double> middle;
    for (int tick = 0; tick < 400; ++tick)
    {
        cable.Update(now += 25);
        middle.push_back(points[20].mY);
    }
    EXPECT_GT(middle[3], 101.0);                                 // it sags soon
    EXPECT_NEAR(middle.back(), middle[middle.size() - 2], 0.01); // and comes to rest
    EXPECT_GT(middle.back(), 110.0);
    EXPECT_EQ(points.front().mX, 100.0);
    EXPECT_EQ(points.front().mY, 100.0);
    EXPECT_EQ(points.back().mX, 300.0);
    EXPECT_EQ(points.back().mY, 100.0);
    // A heavier sag in the middle than near the ends, symmetric.
    EXPECT_GT(points[20].mY, points[5].mY);
    EXPECT_NEAR(points[10].mY, points[29].mY, 0.5);
}

TEST(CableRopeTest, AMasslessRopeNeverMoves)
{
    CablePhysics physics;
    physics.mMass = 0.0;
    Cable cable("rope", physics, 100, 100, 300, 100);
    for (std::int32_t now = 25; now < 2000; now += 25)
        cable.Update(now);
    for (const auto& point : cable.GetPoints())
        EXPECT_EQ(point.mY, 100.0);
}

TEST(CableRopeTest, TheFingerPushesTheRopeAway)
{
    CablePhysics physics;
    physics.mGravity = 0.0;
    Cable cable("rope", physics, 100, 100, 300, 100);
    physics.mFingerX = 200.0;
    physics.mFingerY = 95.0; // just above the middle
    std::int32_t now = 0;
    for (int tick = 0; tick < 20; ++tick)
        cable.Update(now += 25);
    EXPECT_GT(cable.GetPoints()[20].mY, 100.5);
}

TEST(CableRopeTest, ARestingPointerFadesTheCableAfterThreeHundredMilliseconds)
{
    CablePhysics physics;
    physics.mFingerActive = false;
    physics.mGravity = 0.0;
    Cable cable("rope", physics, 100, 100, 300, 100);
    std::int32_t now = 1000;
    cable.Update(now);
    EXPECT_NEAR(cable.GetView().getAlpha(), 0.8f, 0.01f); // not hovered: from 1.0 to 0.8
    physics.mFingerX = 200.0;
    physics.mFingerY = 110.0;
    std::vector<float> alphas;
    for (int tick = 0; tick < 20; ++tick)
    {
        cable.Update(now += 25);
        alphas.push_back(cable.GetView().getAlpha());
    }
    for (int tick = 0; tick < 12; ++tick) // 25 to 300 ms: unchanged
        EXPECT_NEAR(alphas[static_cast<std::size_t>(tick)], 0.8f, 0.01f) << tick;
    EXPECT_NEAR(alphas[12], 0.7f, 0.01f);
    EXPECT_NEAR(alphas[13], 0.6f, 0.01f);
    EXPECT_NEAR(alphas.back(), 0.2f, 0.01f);
    // Within 20 pixels of an end the cable comes back, 0.1 per update.
    physics.mFingerX = 105.0;
    physics.mFingerY = 100.0;
    cable.Update(now += 25);
    EXPECT_NEAR(cable.GetView().getAlpha(), 0.3f, 0.01f);
    // A held cable keeps its alpha.
    cable.mSolid = true;
    cable.Update(now += 25);
    EXPECT_NEAR(cable.GetView().getAlpha(), 0.3f, 0.01f);
}

TEST(CableRopeTest, TheThicknessGivesTheStrokes)
{
    struct Row
    {
        int mThickness;
        std::vector<std::pair<int, float>> mStrokes;
    };
    for (const Row& row : {Row{5, {{0, 3.33f}, {170, 2.33f}, {255, 1.33f}}}, Row{4, {{0, 2.67f}, {255, 1.67f}}},
                           Row{2, {{255, 1.33f}}}, Row{1, {{0, 0.67f}}}, Row{0, {}}, Row{-3, {}}})
    {
        const std::vector<CableStyle::Stroke> strokes = CableStyle::StrokesOf(row.mThickness);
        ASSERT_EQ(strokes.size(), row.mStrokes.size()) << row.mThickness;
        for (std::size_t i = 0; i < strokes.size(); ++i)
        {
            EXPECT_EQ(strokes[i].mRampIndex, row.mStrokes[i].first) << row.mThickness << " " << i;
            EXPECT_NEAR(strokes[i].mWidth, row.mStrokes[i].second, 0.005f) << row.mThickness << " " << i;
        }
    }
}

TEST(CableRopeTest, TheRampRunsFromTheDarkToTheLightShade)
{
    CableStyle style("tube");
    const juce::Colour base(0xff2060c0);
    style.SetColour(base.getARGB());
    const juce::Colour dark(style.GetRamp()[0]);
    const juce::Colour light(style.GetRamp()[255]);
    EXPECT_TRUE(ColoursNear(dark, base.withMultipliedBrightness(0.5f), 1));
    EXPECT_TRUE(ColoursNear(light, base.withMultipliedBrightness(2.0f).withMultipliedSaturation(0.5f), 1));
    EXPECT_GT(juce::Colour(style.GetRamp()[128]).getBrightness(), dark.getBrightness());
    EXPECT_LT(juce::Colour(style.GetRamp()[128]).getBrightness(), light.getBrightness());
    style.SetColour(0xff000000u);
    for (const std::uint32_t entry : style.GetRamp())
        EXPECT_EQ(entry, 0xff000000u);
}

TEST(CableRopeTest, APathIsRedrawnOnlyWhenTheRopeMovedEnough)
{
    CablePhysics physics;
    Cable cable("rope", physics, 100, 100, 300, 100);
    EXPECT_TRUE(cable.GetView().HasMovedEnough(cable.GetPoints()));
    cable.GetView().UpdatePath(cable.GetPoints());
    EXPECT_EQ(cable.GetView().getBounds(), juce::Rectangle<int>(90, 90, 220, 20));
    auto points = cable.GetPoints();
    points[3].mY += 1.0;
    points[7].mX += 1.0;
    EXPECT_FALSE(cable.GetView().HasMovedEnough(points)); // s = 2
    for (std::size_t k = 1; k < 12; ++k)
        points[k].mY += 1.0;
    EXPECT_TRUE(cable.GetView().HasMovedEnough(points));
}

class StackableJackTest : public WidgetFixture
{
};

TEST_F(StackableJackTest, TheJacksHoldWhatTheirCapacityAllows)
{
    ASSERT_TRUE(Build("jacks.xml")) << mBuilder->GetBuildError();
    auto& three = BuiltAs<lib::StackableCableOutput>("Three");
    EXPECT_EQ(three.AddCable(), 0);
    EXPECT_EQ(three.AddCable(), 1);
    EXPECT_EQ(three.AddCable(), 2);
    EXPECT_FALSE(three.CanAcceptCable());
    EXPECT_EQ(three.GetCableCount(), 3);
    three.RemoveCable();
    EXPECT_TRUE(three.CanAcceptCable());
    auto& one = BuiltAs<lib::StackableCableOutput>("One");
    EXPECT_TRUE(one.CanAcceptCable());
    one.AddCable();
    EXPECT_FALSE(one.CanAcceptCable());
    auto& input = BuiltAs<lib::StackableCableInput>("Input");
    EXPECT_EQ(input.mParamId, static_cast<int>(Param(5)));
    EXPECT_EQ(input.mNoneValue, 2);
    EXPECT_EQ(input.mBypassValue, -1);
    EXPECT_EQ(input.AddCable(), 0);
    EXPECT_EQ(input.GetCableCount(), 1);
    EXPECT_FALSE(input.CanAcceptCable());
    input.RemoveCable();
    EXPECT_TRUE(input.CanAcceptCable());
}

TEST_F(StackableJackTest, TheHighlightSlotTakesAHexadecimalColour)
{
    ASSERT_TRUE(Build("jacks.xml")) << mBuilder->GetBuildError();
    auto& three = BuiltAs<lib::StackableCableOutput>("Three");
    EXPECT_EQ(three.mHighlightColour.getAlpha(), 153);
    ui::SignalInfo slot;
    ASSERT_TRUE(three.GetSlot("SetHighlightColor", slot));
    const auto set = boost::any_cast<ui::SlotFunction<void(const std::string&)>>(slot.mObject);
    set("0x80112233");
    EXPECT_EQ(three.mHighlightColour.getARGB(), 0x80112233u);
    set("zz");
    EXPECT_EQ(three.mHighlightColour.getARGB(), 0x00ffffffu);
}

TEST(StackableJackRingTest, TheRingSitsInTheMiddleTwoThirds)
{
    const lib::JackRing ring = lib::RingOf(30, 20, false);
    EXPECT_NEAR(ring.mX, 15.0f - 6.6667f, 0.001f);
    EXPECT_NEAR(ring.mY, 10.0f - 6.6667f, 0.001f);
    EXPECT_NEAR(ring.mSize, 13.333f, 0.001f);
    EXPECT_NEAR(ring.mThickness, 1.6f, 0.0001f);
    EXPECT_NEAR(lib::RingOf(30, 20, true).mThickness, 2.4f, 0.0001f);
}
} // namespace cableropetest
