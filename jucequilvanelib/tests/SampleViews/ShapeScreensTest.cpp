// The grain and trance-gate shape screens built from fixture GUI XML: the
// shapes their parameters choose, placed in the screen's pixels, the shape
// order's rules, a vertical drag's edit, and the screens drawn with Mesa's
// software GL on a virtual X server, read back with glReadPixels.

#include "ComponentsFixture.h"

#include "../Builder/JournalingUndo.h"
#include "../GL/GLTestSupport.h"

#include "widgets/samples/GrainShapeScreen.h"
#include "widgets/samples/TranceGateShapeScreen.h"

#include <algorithm>

namespace shapescreenstest
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::GrainShapeScreen;
using Quilvane::JuceQuilvaneLib::ShapeScreen;
using Quilvane::JuceQuilvaneLib::TranceGateShapeScreen;
using namespace juce::gl;

constexpr unsigned kGrainType = kFirstNumbered + 40, kGrainAmount = kFirstNumbered + 41,
                   kGrainEdit = kFirstNumbered + 42;
constexpr unsigned kGateType = kFirstNumbered + 43, kGateAmount = kFirstNumbered + 44;
constexpr unsigned kTwoType = kFirstNumbered + 46;

class ShapeScreensTest : public ComponentsFixture
{
protected:
    ShapeScreensTest()
    {
        mPresets.mUndoSystem = &mUndo;
        Steps(kGrainType, 9);
        Steps(kGateType, 5);
        Steps(kTwoType, 9);
    }
    void SetUp() override { ASSERT_TRUE(Build("shapescreens.xml")) << mBuilder->GetBuildError(); }

    void Steps(unsigned id, int count)
    {
        mBuilder->mValueNames[id] = std::vector<std::string>(static_cast<std::size_t>(count), "step");
    }
    /** The step's value of a parameter of `count` steps. */
    static float Step(int step, int count) { return (static_cast<float>(step) + 0.5f) / static_cast<float>(count); }

    /** The screen's points for its shape, built as the render pass builds them (scale 1). */
    static const std::vector<juce::Point<float>>& Points(ShapeScreen& screen)
    {
        screen.RebuildGeometry(screen.getWidth(), screen.getHeight(), 1.0f);
        return screen.GetPoints();
    }
    /** The column of the highest point (the first of equals). */
    static int Peak(const std::vector<juce::Point<float>>& points)
    {
        return static_cast<int>(
            std::max_element(points.begin(), points.end(), [](auto a, auto b) { return a.y < b.y; }) - points.begin());
    }

    buildertest::JournalingUndo mUndo;
};

TEST_F(ShapeScreensTest, TheGrainTriangleTopsWhereItsAmountPutsTheApex)
{
    GrainShapeScreen& grain = BuiltAs<GrainShapeScreen>("Grain");
    // 200 columns: a side pad of 3, an inner width of 194; the baseline at
    // 10 pixels, the full level at 90.
    const struct
    {
        float mAmount;
        int mPeak;
    } cases[] = {{0.5f, 100}, {0.0f, 4}, {1.0f, 196}};
    for (const auto& c : cases)
    {
        ChangeFromHost(kGrainAmount, c.mAmount);
        const auto& points = Points(grain);
        ASSERT_EQ(points.size(), 201u);
        EXPECT_EQ(Peak(points), c.mPeak) << c.mAmount;
        EXPECT_NEAR(points[static_cast<std::size_t>(c.mPeak)].y, 90.0f, 0.5f) << c.mAmount;
    }
}

TEST_F(ShapeScreensTest, EveryShapeKeepsThePadsOnItsBaseline)
{
    GrainShapeScreen& grain = BuiltAs<GrainShapeScreen>("Grain");
    TranceGateShapeScreen& gate = BuiltAs<TranceGateShapeScreen>("Gate");
    ChangeFromHost(kGrainAmount, 0.5f);
    ChangeFromHost(kGateAmount, 0.5f);
    const auto padsOnBaseline = [](const std::vector<juce::Point<float>>& points, float baseline) {
        for (const std::size_t j : {0u, 1u, 2u, 198u, 199u, 200u})
            if (points[j].y != baseline)
                return false;
        return true;
    };
    for (int shape = 0; shape < 9; ++shape)
    {
        ChangeFromHost(kGrainType, Step(shape, 9));
        ASSERT_EQ(grain.GetShapeIndex(), shape);
        EXPECT_TRUE(padsOnBaseline(Points(grain), shape == 4 ? 20.0f : 10.0f)) << "grain " << shape;
    }
    for (int shape = 0; shape < 5; ++shape)
    {
        ChangeFromHost(kGateType, Step(shape, 5));
        EXPECT_TRUE(padsOnBaseline(Points(gate), 10.0f)) << "gate " << shape;
    }
}

TEST_F(ShapeScreensTest, TheShapesAtTheEdgesOfTheirAmounts)
{
    GrainShapeScreen& grain = BuiltAs<GrainShapeScreen>("Grain");
    TranceGateShapeScreen& gate = BuiltAs<TranceGateShapeScreen>("Gate");
    const auto level = [](ShapeScreen& screen, std::size_t j) {
        const auto& points = Points(screen);
        return (points[j].y - points[0].y) / 80.0f;
    };
    // Trapezoid and tapered cosine at amount 0: the whole inner width at full level.
    for (const int shape : {1, 2})
    {
        ChangeFromHost(kGrainType, Step(shape, 9));
        ChangeFromHost(kGrainAmount, 0.0f);
        for (const std::size_t j : {3u, 100u, 196u})
            EXPECT_FLOAT_EQ(level(grain, j), 1.0f) << shape << " at " << j;
        // At amount 1 a triangle and a raised cosine: half-way up at a quarter.
        ChangeFromHost(kGrainAmount, 1.0f);
        EXPECT_NEAR(level(grain, 3 + 194 / 4), 0.5f, 0.01f) << shape;
        EXPECT_NEAR(level(grain, 3), 0.0f, 1e-5f) << shape;
    }
    // The Gaussian at amount 0 is a spike one column wide.
    ChangeFromHost(kGrainType, Step(3, 9));
    ChangeFromHost(kGrainAmount, 0.0f);
    EXPECT_NEAR(level(grain, 100), 1.0f, 1e-3f);
    EXPECT_LT(level(grain, 101), 1e-3f);
    // The windowed sinc swings below its raised baseline.
    ChangeFromHost(kGrainType, Step(4, 9));
    ChangeFromHost(kGrainAmount, 0.5f);
    const auto& sinc = Points(grain);
    EXPECT_LT(std::min_element(sinc.begin(), sinc.end(), [](auto a, auto b) { return a.y < b.y; })->y, 20.0f - 5.0f);
    EXPECT_NEAR(sinc[100].y, 20.0f + 70.0f, 0.01f);
    // Where the exponent is 0 the decay and the rise are straight lines.
    const float flat = (0.5f - 0.001f) / 0.99f;
    ChangeFromHost(kGateAmount, flat);
    for (const auto& [shape, quarter] : {std::pair{1, 0.75f}, std::pair{2, 0.25f}})
    {
        ChangeFromHost(kGateType, Step(shape, 5));
        EXPECT_NEAR((Points(gate)[3 + 194 / 4].y - 10.0f) / 80.0f, quarter, 0.01f) << shape;
    }
    // The gate at amount 0 is open for 0.1 of the inner width, counted from the left edge.
    ChangeFromHost(kGateType, Step(4, 5));
    ChangeFromHost(kGateAmount, 0.0f);
    const auto& open = Points(gate);
    EXPECT_EQ(open[19].y, 90.0f);
    EXPECT_EQ(open[20].y, 10.0f);
    EXPECT_EQ(open[3].y, 90.0f);
}

TEST_F(ShapeScreensTest, TheShapeOrderMapsStepsAndAStepBeyondItShowsNoShape)
{
    GrainShapeScreen& two = BuiltAs<GrainShapeScreen>("Two");
    EXPECT_EQ(two.GetShapeOrder(), (std::vector<int>{4, 8}));
    ChangeFromHost(kTwoType, Step(1, 9));
    EXPECT_EQ(two.GetShapeIndex(), 8);
    ChangeFromHost(kTwoType, Step(0, 9));
    EXPECT_EQ(two.GetShapeIndex(), 4);
    // env-type has nine steps, the order two entries: the last step shows
    // the baseline alone, with a warning.
    ChangeFromHost(kTwoType, Step(8, 9));
    EXPECT_EQ(two.GetShapeIndex(), ShapeScreen::kNoShape);
    for (const juce::Point<float>& point : Points(two))
        ASSERT_EQ(point.y, 10.0f);
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("step 8 of env-type has no entry").size(), 1u);
    }
}

TEST_F(ShapeScreensTest, AScreenShowsItsParametersValuesOnceLoaded)
{
    // Values the parameters held before the screen heard of any change.
    GrainShapeScreen& grain = BuiltAs<GrainShapeScreen>("Grain");
    mBuilder->Controller(kGrainType)->mValue = Step(5, 9);
    mBuilder->Controller(kGrainAmount)->mValue = 0.25f;
    grain.UpdateAfterChildrenLoading();
    EXPECT_EQ(grain.GetShapeIndex(), 5);
    EXPECT_FLOAT_EQ(grain.GetShapeAmount(), 0.25f);
    EXPECT_TRUE(grain.IsDirty());
}

TEST_F(ShapeScreensTest, TheShapeOrderRules)
{
    const std::string grainTooMany = "[GrainShapeScreen] grainshapescreen should declare at most 9 shape indexes "
                                     "separated by ',' in the shape-order attribute";
    const std::string gateTooMany = "[TranceGateShapeScreen] TranceGateShapeScreen should declare at most 5 shape "
                                    "indexes separated by ',' in the shape-order attribute";
    const struct
    {
        const char* mTag;
        const char* mOrder;
        std::vector<int> mBuilt;
        const std::string* mError;
    } cases[] = {
        {"grainshapescreen", "8,7,6,5,4,3,2,1,0", {8, 7, 6, 5, 4, 3, 2, 1, 0}, nullptr},
        {"grainshapescreen", "0,1,2,3,4,5,6,7,8,0", {}, &grainTooMany},
        {"grainshapescreen", "", {}, &grainTooMany},
        {"grainshapescreen", ",,", {}, &grainTooMany},
        {"grainshapescreen", "1,,2", {1, 2}, nullptr},
        {"grainshapescreen", "two,12", {0, 12}, nullptr},
        {"trancegateshapescreen", "4,3,2,1,0", {4, 3, 2, 1, 0}, nullptr},
        {"trancegateshapescreen", "0,1,2,3,4,0", {}, &gateTooMany},
    };
    for (const auto& c : cases)
    {
        const std::string error =
            BuildText("shape-screens",
                      std::string("<") + c.mTag + " title=\"S\" w=\"50\" h=\"20\" shape-order=\"" + c.mOrder + "\"/>");
        if (c.mError != nullptr)
        {
            EXPECT_NE(error.find(*c.mError), std::string::npos) << c.mOrder << ": " << error;
            continue;
        }
        ASSERT_EQ(error, "") << c.mOrder;
        EXPECT_EQ(BuiltAs<ShapeScreen>("S").GetShapeOrder(), c.mBuilt) << c.mOrder;
    }
    ASSERT_EQ(BuildText("shape-screens", "<trancegateshapescreen title=\"S\" w=\"50\" h=\"20\"/>"), "");
    EXPECT_EQ(BuiltAs<ShapeScreen>("S").GetShapeOrder(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ShapeScreensTest, AVerticalDragOf600PixelsSpansTheAmountInOneEditStep)
{
    GrainShapeScreen& grain = BuiltAs<GrainShapeScreen>("Grain");
    const auto event = [&](juce::Point<float> at, juce::Point<float> down) {
        mTime += 20;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &grain, &grain,
                                juce::Time(mTime), down, juce::Time(mTime), 1, at != down);
    };
    const auto drag = [&](juce::Point<float> from, const std::vector<juce::Point<float>>& path) {
        grain.mouseDown(event(from, from));
        for (const juce::Point<float>& at : path)
            grain.mouseDrag(event(at, from));
        grain.mouseUp(event(path.back(), from));
    };
    mCalls.clear();
    mUndo.mJournal.clear();
    // 300 pixels up, sideways motion ignored, then 300 more and beyond: 0 to 1.
    drag({100.0f, 50.0f}, {{160.0f, 50.0f}, {100.0f, -250.0f}, {40.0f, -550.0f}, {100.0f, -700.0f}});
    std::vector<float> sets;
    for (const Call& call : mCalls)
    {
        EXPECT_EQ(call.mParamId, kGrainEdit) << call.mWhat;
        if (call.mWhat == "set")
            sets.push_back(call.mValue);
    }
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_NEAR(sets[0], 0.5f, 1e-5f);
    EXPECT_NEAR(sets[1], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(sets[2], 1.0f);
    ASSERT_EQ(mUndo.mJournal.size(), 2u);
    EXPECT_EQ(mUndo.mJournal.front().rfind("begin ", 0), 0u);
    EXPECT_EQ(mUndo.mJournal.back(), "end");
    // 60 pixels down from there: 0.1 less. The shown amount is not the edited one.
    drag({100.0f, 50.0f}, {{100.0f, 110.0f}});
    EXPECT_NEAR(mCalls.back().mValue, 0.9f, 1e-5f);
    EXPECT_FLOAT_EQ(grain.GetShapeAmount(), 0.0f);
}

class ShapeScreensGLTest : public ShapeScreensTest
{
protected:
    ShapeScreensGLTest() : mWindow(200, 100) {}

    /** The screen drawn as the editor's pass does (with or without its
        rendering context), kept as a PNG in the scratch folder; every
        pixel, rows from the bottom. */
    std::vector<gltest::Pixel> Render(ShapeScreen& screen, bool withContext = true)
    {
        std::vector<gltest::Pixel> pixels = gltest::RenderWidget(mWindow, screen, withContext);
        if (withContext)
            gltest::KeepAsPng(pixels, screen.getWidth(), screen.getHeight(),
                              testsupport::ScratchRoot() + "/" + screen.GetName() + ".png");
        return pixels;
    }

    gltest::GLWindow mWindow;
};

TEST_F(ShapeScreensGLTest, TheOutlineAndItsFadingFillStandWhereTheShapeIs)
{
    GrainShapeScreen& grain = BuiltAs<GrainShapeScreen>("Grain");
    ChangeFromHost(kGrainAmount, 0.5f);
    const std::vector<gltest::Pixel> pixels = Render(grain);
    ASSERT_EQ(pixels.size(), 200u * 100u);
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 200 + x)]; };
    // The apex of the triangle in the screen's colour, the fill under it
    // fainter towards the baseline, nothing above the outline or below the baseline.
    EXPECT_GT(at(100, 89).g, 200);
    EXPECT_EQ(at(100, 89).r, 0);
    const int high = at(100, 75).g, low = at(100, 20).g;
    EXPECT_GT(high, low);
    EXPECT_GT(low, 0);
    EXPECT_LT(high, 76);
    EXPECT_EQ(at(30, 80).g, 0) << "above the left slope";
    EXPECT_EQ(at(100, 5).g, 0) << "below the baseline";
    EXPECT_GT(at(1, 10).g, 200) << "the baseline in the pad";
    // Without a rendering context nothing is drawn.
    for (const gltest::Pixel& p : Render(grain, false))
        ASSERT_EQ(p.g + p.r + p.a, 0);
}

TEST_F(ShapeScreensGLTest, TheGateShowsItsOpenColumnsOnly)
{
    TranceGateShapeScreen& gate = BuiltAs<TranceGateShapeScreen>("Gate");
    ChangeFromHost(kGateType, Step(4, 5));
    ChangeFromHost(kGateAmount, 0.0f);
    const std::vector<gltest::Pixel> pixels = Render(gate);
    ASSERT_EQ(pixels.size(), 200u * 100u);
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 200 + x)]; };
    EXPECT_GT(at(10, 90).r, 200);
    EXPECT_GT(at(10, 50).r, 0) << "the fill of the open gate";
    EXPECT_EQ(at(100, 50).r, 0) << "closed: nothing above the baseline";
    EXPECT_GT(at(100, 10).r, 200) << "closed: the baseline";
    gltest::ExpectNoLeaks();
}
} // namespace shapescreenstest
