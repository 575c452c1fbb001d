// The pure geometry of the focus mask: the outline around groups of touching
// rectangles, zone rectangles at a zoom, and the cut-outs and darkened
// regions of a recomputation.

#include "Tutorials/RectangleOutline.h"
#include "Tutorials/TutoFocusGeometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace TutoGeometryTest
{
using namespace Quilvane::JuceQuilvaneLib;
using Rect = juce::Rectangle<int>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

/** The sub-paths of a path, each as "x,y" points (the closing point left out). */
std::vector<std::vector<std::string>> SubPaths(const juce::Path& path)
{
    std::vector<std::vector<std::string>> paths;
    for (juce::Path::Iterator it(path); it.next();)
    {
        const auto point = [&] {
            return std::to_string(juce::roundToInt(it.x1)) + "," + std::to_string(juce::roundToInt(it.y1));
        };
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            paths.push_back({point()});
        else if (it.elementType == juce::Path::Iterator::lineTo)
            paths.back().push_back(point());
        else
            EXPECT_EQ(it.elementType, juce::Path::Iterator::closePath) << "only straight lines";
    }
    return paths;
}

TEST(RectangleOutline, TracesOneClosedPathPerTouchingGroup)
{
    struct Case
    {
        const char* what;
        std::vector<Rect> rects;
        std::vector<std::vector<std::string>> expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one rectangle", {{10, 10, 20, 30}}, {{"10,40", "10,10", "30,10", "30,40"}}},
        {"side by side, touching",
         {{0, 0, 10, 10}, {10, 0, 10, 20}},
         {{"0,10", "0,0", "10,0", "20,0", "20,20", "10,20", "10,10"}}},
        {"one unit apart",
         {{0, 0, 10, 10}, {11, 0, 10, 10}},
         {{"0,10", "0,0", "10,0", "10,10"}, {"11,10", "11,0", "21,0", "21,10"}}},
        {"a ring, hole not traced",
         {{0, 0, 30, 10}, {0, 10, 10, 10}, {20, 10, 10, 10}, {0, 20, 30, 10}},
         {{"0,10", "0,0", "30,0", "30,10", "30,20", "30,30", "0,30", "0,20"}}},
        {"the ring in another order: groups never merge",
         {{0, 0, 30, 10}, {0, 20, 30, 10}, {0, 10, 10, 10}, {20, 10, 10, 10}},
         {{"0,10", "0,0", "30,0", "30,10", "30,20", "20,20", "20,10", "10,10", "10,20", "0,20"},
          {"0,30", "0,20", "30,20", "30,30"}}},
    };
    for (const Case& c : cases)
        EXPECT_THAT(SubPaths(toOutlinePath(c.rects)), ElementsAreArray(c.expected)) << c.what;
}

TEST(RectangleOutline, GroupsKeepTheOrderInWhichRectanglesJoin)
{
    const auto groups = GroupTouchingRectangles({{0, 0, 5, 5}, {50, 0, 5, 5}, {5, 5, 5, 5}, {55, 0, 5, 5}});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_THAT(groups[0], ElementsAre(Rect(0, 0, 5, 5), Rect(5, 5, 5, 5)));
    EXPECT_THAT(groups[1], ElementsAre(Rect(50, 0, 5, 5), Rect(55, 0, 5, 5)));
}

TEST(FocusGeometry, ZoneRectanglesAreScaledOutwards)
{
    EXPECT_EQ(ScaleZoneRect({10, 10, 20, 30}, 1.0f), Rect(10, 10, 20, 30));
    EXPECT_EQ(ScaleZoneRect({1, 1, 1, 1}, 1.5f), Rect(1, 1, 2, 2)) << "left 1.5 floored, right 3 ceiled";
    EXPECT_EQ(ScaleZoneRect({3, 3, 3, 3}, 0.5f), Rect(1, 1, 2, 2));
    const int big = std::numeric_limits<int>::max() / 2;
    const Rect saturated = ScaleZoneRect({big, 0, big, 1}, 4.0f);
    EXPECT_EQ(saturated.getX(), std::numeric_limits<int>::max());
}

TEST(FocusGeometry, CutoutsAreGrownInsideTheMaskEdges)
{
    struct Case
    {
        const char* what;
        Rect in;
        Rect out;
    };
    // Mask 200 x 100.
    const Case cases[] = {
        {"inside: unchanged", {50, 50, 20, 20}, {50, 50, 20, 20}},
        {"at x 0: from x 4", {0, 50, 20, 20}, {4, 50, 16, 20}},
        {"x 4 and y 4: unchanged", {4, 4, 20, 20}, {4, 4, 20, 20}},
        {"near the top-left corner", {2, 3, 10, 10}, {4, 4, 8, 9}},
        {"right edge short of W - 4: kept", {150, 50, 45, 20}, {150, 50, 45, 20}},
        {"right edge at W - 4: pulled in by 4", {150, 50, 46, 20}, {150, 50, 42, 20}},
        {"right edge at W: pulled in by 4", {150, 50, 50, 20}, {150, 50, 46, 20}},
        {"bottom at H: pulled in by 4", {150, 60, 20, 40}, {150, 60, 20, 36}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrowCutout(c.in, 200, 100), c.out) << c.what;
}

std::vector<Rect> Rects(const juce::RectangleList<int>& list)
{
    return {list.begin(), list.end()};
}

int Area(const juce::RectangleList<int>& list)
{
    int area = 0;
    for (const Rect& r : list)
        area += r.getWidth() * r.getHeight();
    return area;
}

TEST(FocusGeometry, TheMaskIsTheBoundsLessTheCutouts)
{
    struct Case
    {
        const char* what;
        FocusGeometryInput input;
        std::vector<Rect> outlined;
        int maskArea;
    };
    const Case cases[] = {
        {"nothing in focus: all dark", {200, 100, {}, {}, {}, std::nullopt, {}}, {}, 20000},
        {"empty bounds: no mask", {0, 100, {}, {}, {{10, 10, 10, 10}}, std::nullopt, {}}, {{10, 10, 6, 10}}, 0},
        {"one zone", {200, 100, {}, {}, {{10, 10, 20, 20}}, std::nullopt, {}}, {{10, 10, 20, 20}}, 20000 - 400},
        {"empty zones are skipped",
         {200, 100, {{5, 5, 0, 10}}, {{5, 5, 10, -1}}, {{10, 10, 20, 20}}, std::nullopt, {}},
         {{10, 10, 20, 20}},
         20000 - 400},
        {"overlapping component and popup merge",
         {200, 100, {{10, 10, 20, 20}}, {{20, 10, 20, 20}}, {}, std::nullopt, {}},
         {{10, 10, 30, 20}},
         20000 - 600},
        {"side panel uncovered without outline",
         {200, 100, {}, {}, {{10, 10, 20, 20}}, Rect{150, 0, 50, 100}, {}},
         {{10, 10, 20, 20}},
         20000 - 400 - 5000},
        {"a shown tooltip is left bright",
         {200, 100, {}, {}, {{10, 10, 20, 20}}, std::nullopt, {{50, 50, 10, 5}}},
         {{10, 10, 20, 20}},
         20000 - 400 - 50},
    };
    for (const Case& c : cases)
    {
        const FocusGeometry geometry = ComputeFocusGeometry(c.input);
        EXPECT_THAT(geometry.outlined, ElementsAreArray(c.outlined)) << c.what;
        EXPECT_EQ(Area(geometry.mask), c.maskArea) << c.what;
        for (const Rect& cut : geometry.cutouts)
            EXPECT_FALSE(geometry.mask.intersects(cut)) << c.what;
    }
}

TEST(FocusGeometry, TouchingCutoutsFormOneOutline)
{
    const FocusGeometry geometry =
        ComputeFocusGeometry({200, 100, {}, {}, {{10, 10, 20, 20}, {30, 10, 20, 40}}, {}, {}});
    EXPECT_EQ(SubPaths(toOutlinePath(geometry.outlined)).size(), 1u);
    EXPECT_EQ(Rects(geometry.cutouts).size(), geometry.outlined.size());
}
} // namespace TutoGeometryTest
