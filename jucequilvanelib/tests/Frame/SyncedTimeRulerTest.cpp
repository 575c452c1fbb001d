// The synced time rulers: the labels and grid levels of every resolution,
// the levels a width leaves room for, the grid painted in its colours with
// every fourth bar always labelled, the resolution chosen by a parameter,
// the switch between grid and time scale, and the attributes a ruler needs.

#include "FrameWindowFixture.h"

#include "BareXServer.h"

#include "widgets/rulers/SyncedTimeRuler.h"

#include "CException.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::SyncableTimeRuler;
using Quilvane::JuceQuilvaneLib::SyncedTimeRuler;
using Quilvane::JuceQuilvaneLib::SyncedTimeRulerControlled;
using Levels = std::array<bool, SyncedTimeRuler::kLevels>;

struct StepRow
{
    int mResolution;
    int mStep;
    const char* mLabel;
    int mLevel;
};

TEST(SyncedTimeRulerGrid, EveryResolutionLabelsAndRanksItsSteps)
{
    const std::vector<StepRow> rows{
        {4, 0, "1", 0},       {4, 1, "1.2", 1},    {4, 3, "1.4", 1},     {4, 4, "2", 0},       {6, 0, "1", 0},
        {6, 1, "", 1},        {6, 5, "", 1},       {6, 6, "2", 0},       {8, 1, "", 2},        {8, 2, "1.2", 1},
        {8, 6, "1.4", 1},     {8, 8, "2", 0},      {12, 1, "1.1.2", 3},  {12, 2, "1.1.3", 3},  {12, 3, "1.2", 1},
        {12, 13, "2.1.2", 3}, {16, 1, "1.1.2", 3}, {16, 4, "1.2", 1},    {16, 5, "1.2.2", 3},  {16, 16, "2", 0},
        {24, 1, "", 4},       {24, 2, "1.1.2", 3}, {24, 6, "1.2", 1},    {24, 10, "1.2.3", 3}, {32, 1, "", 4},
        {32, 2, "1.1.2", 3},  {32, 8, "1.2", 1},   {32, 46, "2.2.4", 3}, {32, 32, "2", 0},     {10, 3, "", 3},
        {10, 4, "", 1},       {0, 5, "", 0},
    };
    for (const StepRow& row : rows)
    {
        const SyncedTimeRuler ruler("R", 20, 1.0f, 64, row.mResolution);
        EXPECT_EQ(ruler.LabelText(row.mStep), row.mLabel) << row.mResolution << " step " << row.mStep;
        EXPECT_EQ(ruler.StepLevel(row.mStep), row.mLevel) << row.mResolution << " step " << row.mStep;
    }
}

TEST(SyncedTimeRulerGrid, FinerLevelsLeaveAsTheWidthShrinks)
{
    SyncedTimeRuler ruler("R", 20, 1.0f, 64, 16);
    const juce::Font font = ruler.GetDrawable().GetTextPart().GetFont();
    const auto a = static_cast<float>(std::ceil(font.getStringWidthFloat("XX.X")));
    const auto b = static_cast<float>(std::ceil(font.getStringWidthFloat("X.X.X")));
    // Four bars, sixteen beats, sixty-four sixteenths.
    struct Row
    {
        float mWidth;
        Levels mLabels;
        Levels mLines;
    };
    const std::vector<Row> rows{
        {std::ceil(64.0f * std::max(b, 30.0f) / 0.3f) + 2.0f,
         {true, true, false, true, false},
         {true, true, false, true, false}},
        {std::ceil(16.0f * std::max(a, 30.0f) / 0.3f) + 2.0f,
         {true, true, false, false, false},
         {true, true, false, false, false}},
        {std::floor(4.0f * a / 0.85f) + 1.0f, {true, false, false, false, false}, {true, false, false, false, false}},
        {std::floor(4.0f * a / 0.85f) - 2.0f, {false, false, false, false, false}, {true, false, false, false, false}},
    };
    for (const Row& row : rows)
    {
        ruler.setSize(static_cast<int>(row.mWidth), 40);
        ruler.UpdateLevels();
        EXPECT_EQ(ruler.GetLabelLevels(), row.mLabels) << row.mWidth;
        EXPECT_EQ(ruler.GetLineLevels(), row.mLines) << row.mWidth;
    }
}

TEST(SyncedTimeRulerGrid, TheFinestLevelsNeedRoomForEveryStep)
{
    // At 32 steps per bar the odd sixty-fourths have a level of their own.
    SyncedTimeRuler ruler("R", 20, 1.0f, 32, 32);
    ruler.setSize(32 * 40 * 2, 40);
    ruler.UpdateLevels();
    EXPECT_EQ(ruler.GetLineLevels(), (Levels{true, true, false, true, true}));
    ruler.setSize(static_cast<int>(16 * 30 / 0.7f) + 2, 40);
    ruler.UpdateLevels();
    EXPECT_EQ(ruler.GetLineLevels(), (Levels{true, true, false, true, false}));
}

class SyncedTimeRulerTest : public FrameWindowFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("synced-rulers.xml")) << mBuilder->GetBuildError(); }

    /** The marker line colour (the grid lines below the band lie over their
        opaque line at their level's opacity). */
    static bool IsGreen(juce::Colour pixel)
    {
        return pixel.getAlpha() == 255 && pixel.getGreen() > 250 && pixel.getRed() == 0 && pixel.getBlue() == 0;
    }
    /** Whether any pixel of the columns [x0, x1) above y1 is mostly red. */
    static bool RedIn(const juce::Image& image, int x0, int x1, int y1)
    {
        for (int x = std::max(0, x0); x < std::min(x1, image.getWidth()); ++x)
            for (int y = 0; y < y1; ++y)
            {
                const juce::Colour pixel = image.getPixelAt(x, y);
                if (pixel.getRed() > 120 && pixel.getGreen() < 60)
                    return true;
            }
        return false;
    }
};

TEST_F(SyncedTimeRulerTest, TheGridIsPaintedAndEveryFourthBarKeepsItsLabel)
{
    auto& ruler = BuiltAs<SyncedTimeRuler>("Bars");
    EXPECT_EQ(ruler.GetMaxZoom(), 64);
    EXPECT_FLOAT_EQ(ruler.GetMaxTime(), 64.0f);
    // 16 bars over 200 px leave no room for bar labels: only bars 1, 5, 9 and
    // 13 are labelled; bar lines every 12.5 px, nothing between them.
    ASSERT_FALSE(ruler.GetLabelLevels()[0]);
    ASSERT_TRUE(ruler.GetLineLevels()[0]);
    ASSERT_FALSE(ruler.GetLineLevels()[1]);
    juce::Image image = ruler.createComponentSnapshot(ruler.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(IsGreen(image.getPixelAt(25, 50))) << "the line of bar 3 runs below the band";
    EXPECT_TRUE(IsGreen(image.getPixelAt(25, 5))) << "and through it";
    EXPECT_EQ(image.getPixelAt(31, 5), juce::Colour(0xFF000000)) << "no beat lines";
    const float perStep = 200.0f / 64.0f;
    const auto labelAt = [&](int step) { return static_cast<int>(10.0f + static_cast<float>(step) * perStep); };
    // Each label is a single digit drawn from its left edge; the columns
    // between bar 2's start and bar 5's hold no other label.
    EXPECT_TRUE(RedIn(image, labelAt(16) + 1, labelAt(16) + 12, 20)) << "bar 5";
    EXPECT_FALSE(RedIn(image, labelAt(4) + 1, labelAt(4) + 12, 20)) << "bar 2";
    // Wide enough for every bar and beat label (125 px a step).
    ruler.setSize(8000, 60);
    ASSERT_TRUE(ruler.GetLabelLevels()[0]);
    ASSERT_TRUE(ruler.GetLabelLevels()[1]);
    image = ruler.createComponentSnapshot(juce::Rectangle<int>(0, 0, 800, 60), true, 1.0f);
    const auto wideAt = [&](int step) { return 10 + step * 125; };
    EXPECT_TRUE(RedIn(image, wideAt(4) + 1, wideAt(4) + 12, 20)) << "bar 2 at full width";
    EXPECT_TRUE(RedIn(image, wideAt(1) + 1, wideAt(1) + 30, 20)) << "beat 1.2";
    EXPECT_TRUE(IsGreen(image.getPixelAt(125, 50))) << "beat line";
}

TEST_F(SyncedTimeRulerTest, AParameterChoosesTheResolution)
{
    auto& ruler = BuiltAs<SyncedTimeRulerControlled>("Controlled");
    // A parameter without steps stands at the first: 32 steps per bar.
    EXPECT_EQ(ruler.GetResolution(), 32);
    EXPECT_FLOAT_EQ(ruler.GetMaxTime(), 32.0f);
    EXPECT_EQ(ruler.GetMaxZoom(), 32);
    FakeController* parameter = mBuilder->Controller(kFirstNumbered + 5);
    ASSERT_NE(parameter, nullptr);
    parameter->mSteps = 7;
    const std::vector<std::pair<int, float>> resolutions{{32, 32.0f}, {24, 24.0f}, {16, 16.0f}, {12, 12.0f},
                                                         {8, 8.0f},   {6, 6.0f},   {4, 4.0f}};
    for (int step = 0; step < 7; ++step)
    {
        parameter->Change((static_cast<float>(step) + 0.5f) / 7.0f);
        EXPECT_EQ(ruler.GetResolution(), resolutions[static_cast<std::size_t>(step)].first) << step;
        EXPECT_FLOAT_EQ(ruler.GetMaxTime(), resolutions[static_cast<std::size_t>(step)].second) << step;
    }
}

TEST_F(SyncedTimeRulerTest, TheFirstParameterSwitchesBetweenGridAndTimeScale)
{
    auto& ruler = BuiltAs<SyncableTimeRuler>("Syncable");
    EXPECT_EQ(ruler.GetParamCount(), 2u);
    EXPECT_EQ(ruler.GetMaxZoom(), 6);
    EXPECT_FALSE(ruler.IsSynced());
    // Below the band the time scale draws nothing; the grid draws its bar
    // lines there (4 bars over 320 px: a line every 80 px).
    const auto below = [&] { return IsGreen(PixelOf(ruler, 80, 50)); };
    EXPECT_FALSE(below()) << "time scale";
    FakeController* sync = mBuilder->Controller(kFirstNumbered + 6);
    FakeController* other = mBuilder->Controller(kFirstNumbered + 7);
    ASSERT_NE(sync, nullptr);
    ASSERT_NE(other, nullptr);
    sync->mSteps = 2;
    other->mSteps = 2;
    other->Change(0.9f);
    EXPECT_FALSE(ruler.IsSynced()) << "only the first parameter switches";
    sync->Change(0.9f);
    EXPECT_TRUE(ruler.IsSynced());
    EXPECT_TRUE(below()) << "grid";
    sync->Change(0.1f);
    EXPECT_FALSE(ruler.IsSynced());
    EXPECT_FALSE(below());
}

TEST(SyncedTimeRulerCreation, AZoomLimitBelowOneKeepsTheContentsWidth)
{
    for (const char* attributes : {R"(length="0" resolution="4")", R"(length="16" resolution="4" max-synced-zoom="0")",
                                   R"(length="-8" resolution="4" max-synced-zoom="-3")"})
    {
        std::string xml = std::string(R"(<syncedtimeruler title="R" ruler_height="20" )") + attributes + "/>";
        rapidxml::xml_document<> document;
        document.parse<0>(xml.data());
        ui::SShared shared;
        auto made = SyncedTimeRuler::Create(document.first_node(), "R", shared);
        auto& ruler = dynamic_cast<SyncedTimeRuler&>(*made);
        EXPECT_EQ(ruler.GetMaxZoom(), 1) << attributes;
        ruler.setSize(200, 40);
        ruler.ZoomAboutAnchor(4.0f);
        EXPECT_EQ(ruler.getWidth(), 200) << attributes;
    }
}

TEST(SyncedTimeRulerCreation, MissingAttributesStopTheBuild)
{
    ExpectCreationErrors("syncedtimeruler", &SyncedTimeRuler::Create,
                         {
                             {R"(length="16" resolution="4")", "Time Ruler - undefined ruler height"},
                             {R"(ruler_height="20" resolution="4")", "Synced Time Ruler - undefined length"},
                             {R"(ruler_height="20" length="16")", "Synced Time Ruler - undefined resolution"},
                         });
}
} // namespace
