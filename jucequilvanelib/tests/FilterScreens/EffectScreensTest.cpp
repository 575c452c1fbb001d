// The distortion's saturation curve and the reverb's box, built from GUI XML
// over the fixture's numbered parameters and read back from their paintings.

#include "FilterScreensFixture.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "graphics/QuilvaneContext.h"
#include "widgets/filterscreens/DistortionScreen.h"
#include "widgets/filterscreens/ReverbScreen.h"

#include <cmath>
#include <limits>

namespace filterscreenstest
{
using Quilvane::JuceQuilvaneLib::DistortionScreen;
using Quilvane::JuceQuilvaneLib::ReverbScreen;

class EffectScreensTest : public FilterScreensFixture
{
protected:
    static juce::Image Painted(juce::Component& component)
    {
        return component.createComponentSnapshot(component.getLocalBounds(), false, 1.0f)
            .convertedToFormat(juce::Image::ARGB);
    }
    /** The rows of a column whose pixel is that colour (opaque). */
    static std::vector<int> RowsOf(const juce::Image& image, int x, juce::Colour colour)
    {
        std::vector<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y) == colour)
                rows.push_back(y);
        return rows;
    }

    static constexpr juce::uint32 kTile = 0xFF404040u;
    static constexpr juce::uint32 kCurve = 0xFFFFC000u;
    static constexpr const char* kDistortion =
        R"(<distortion-screen title="Drive" x="0" y="0" w="120" h="63" param="Param2" bg-color="FF404040" fg-color="FFFFC000"/>)";
};

TEST_F(EffectScreensTest, TheDriveFollowsItsTableBetweenOneAndSix)
{
    const struct
    {
        float mValue;
        float mDrive;
    } cases[] = {{0.0f, 1.0f},   {0.05f, 1.1f},   {0.5f, 2.6f},
                 {0.73f, 3.94f}, {0.95f, 5.725f}, {1.0f, 6.0f},
                 {3.0f, 6.0f},   {-0.2f, 1.0f},   {std::numeric_limits<float>::quiet_NaN(), 6.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(DistortionScreen::DriveOf(c.mValue), c.mDrive, 1e-5f) << c.mValue;
}

TEST_F(EffectScreensTest, TheCurveRisesFromBottomLeftToTopRightOverFourTilesAndSteepensWithTheDrive)
{
    ASSERT_EQ(BuildText(kDistortion), "");
    DistortionScreen& screen = BuiltAs<DistortionScreen>("Drive");
    const float m = screen.GetMargin();
    ASSERT_FLOAT_EQ(m, 3.0f);
    const float a = (63.0f - 3.0f) * 0.5f;

    // The tiles leave a gap of the margin along both axes: the centre cross stays unpainted.
    Change(2, 0.0f);
    juce::Image gentle = Painted(screen);
    EXPECT_EQ(gentle.getPixelAt(2, 2), juce::Colour(kTile));
    EXPECT_EQ(gentle.getPixelAt(117, 60), juce::Colour(kTile));
    EXPECT_EQ(gentle.getPixelAt(60, 5).getAlpha(), 0);
    EXPECT_EQ(gentle.getPixelAt(5, 31).getAlpha(), 0);

    // Where the curve is at each column: output +1 at the top (y = m), -1 at the bottom (y = m + 2a).
    const auto expectedRow = [&](int x, float drive) {
        const float input = -(1.0f - static_cast<float>(x) * (2.0f / 120.0f));
        return m + a * (1.0f - std::tanh(drive * input));
    };
    for (const auto& [value, drive] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 6.0f}})
    {
        Change(2, value);
        EXPECT_FLOAT_EQ(screen.GetDriveValue(), value);
        const juce::Image image = Painted(screen);
        for (const int x : {10, 30, 45, 75, 90, 110})
        {
            const std::vector<int> rows = RowsOf(image, x, juce::Colour(kCurve));
            ASSERT_FALSE(rows.empty()) << "drive " << drive << " column " << x;
            const float centre = 0.5f * static_cast<float>(rows.front() + rows.back() + 1);
            EXPECT_NEAR(centre, expectedRow(x, drive), 2.5f) << "drive " << drive << " column " << x;
        }
    }
    // The steep curve is near its rails a quarter in from each side, the gentle one is not.
    Change(2, 1.0f);
    const juce::Image steep = Painted(screen);
    Keep(screen, "distortion-screen");
    EXPECT_GE(RowsOf(steep, 30, juce::Colour(kCurve)).back(), 58);
    EXPECT_LE(RowsOf(steep, 90, juce::Colour(kCurve)).front(), 5);
    EXPECT_LT(RowsOf(gentle, 30, juce::Colour(kCurve)).back(), 52);
}

TEST_F(EffectScreensTest, TheCurveHasOnePointPerColumn)
{
    const juce::Path path = DistortionScreen::CurvePath(40, 30, 3.0f, 2.0f);
    juce::Path::Iterator it(path);
    int points = 0;
    float lastX = -1.0f;
    while (it.next())
    {
        ++points;
        EXPECT_FLOAT_EQ(it.x1, lastX + 1.0f);
        lastX = it.x1;
    }
    EXPECT_EQ(points, 40);
    EXPECT_TRUE(DistortionScreen::CurvePath(0, 30, 3.0f, 2.0f).isEmpty());
}

TEST_F(EffectScreensTest, TheGapAndTheCurveThicknessFollowTheEditorsScale)
{
    ASSERT_EQ(BuildText(kDistortion), "");
    DistortionScreen& screen = BuiltAs<DistortionScreen>("Drive");
    ui::QuilvaneContext context;
    context.mUiScale = 2.0f;
    screen.SetRenderingContext(&context);
    screen.LayoutChildren();
    EXPECT_FLOAT_EQ(screen.GetMargin(), 6.0f);
    // The centre cross is twice as wide: its pixels either side of the axis stay unpainted.
    const juce::Image image = Painted(screen);
    EXPECT_EQ(image.getPixelAt(58, 5).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(61, 5).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(56, 5), juce::Colour(kTile));
    screen.SetRenderingContext(nullptr);
    screen.LayoutChildren();
    EXPECT_FLOAT_EQ(screen.GetMargin(), 6.0f);
}

TEST_F(EffectScreensTest, TheBoxIsCentredAndScaledByItsSizeValue)
{
    const struct
    {
        float mSize;
        juce::Rectangle<int> mFront, mBack;
    } cases[] = {{1.0f, {0, 8, 90, 72}, {19, 0, 81, 64}},
                 {0.0f, {25, 24, 45, 36}, {34, 20, 40, 32}},
                 {0.5f, {12, 16, 68, 54}, {25, 10, 61, 48}}};
    for (const auto& c : cases)
    {
        const ReverbScreen::Box box = ReverbScreen::BoxOf(100, 80, c.mSize);
        EXPECT_EQ(box.mFront, c.mFront) << c.mSize;
        EXPECT_EQ(box.mBack, c.mBack) << c.mSize;
    }
    const struct
    {
        float mFill;
        int mAlpha;
    } alphas[] = {{0.0f, 0}, {-1.0f, 0}, {1.0f, 128}, {0.5f, 64}, {0.2f, 26}, {3.0f, 255}};
    for (const auto& c : alphas)
        EXPECT_EQ(ReverbScreen::FillAlpha(c.mFill), c.mAlpha) << c.mFill;
}

TEST_F(EffectScreensTest, TheBoxIsFilledAsOneShapeAtItsOpacityAndOutlinedInItsColour)
{
    ASSERT_EQ(BuildText(R"(<reverb-screen title="Room" x="0" y="0" w="100" h="80" color="FF20A0FF">
            <multiple_params param="Param15" title="Size"/><multiple_params param="Param16" title="Fill"/>
        </reverb-screen>)"),
              "");
    ReverbScreen& screen = BuiltAs<ReverbScreen>("Room");
    Change(15, 1.0f);
    Change(16, 1.0f);
    EXPECT_FLOAT_EQ(screen.GetSizeValue(), 1.0f);
    EXPECT_FLOAT_EQ(screen.GetFillValue(), 1.0f);
    juce::Image image = Painted(screen);
    Keep(screen, "reverb-screen");
    // Inside the front only, inside both (one fill, not two), inside the back only.
    for (const juce::Point<int> at : {juce::Point<int>{5, 50}, juce::Point<int>{50, 40}, juce::Point<int>{60, 4}})
    {
        const juce::Colour inside = image.getPixelAt(at.x, at.y);
        EXPECT_NEAR(inside.getAlpha(), 128, 2) << at.toString();
        EXPECT_NEAR(inside.getBlue(), 255, 3) << at.toString();
    }
    // The outline in the colour's own alpha over the fill; outside the box nothing.
    EXPECT_GT(image.getPixelAt(40, 79).getAlpha(), 180);
    EXPECT_GT(image.getPixelAt(99, 30).getAlpha(), 180);
    EXPECT_EQ(image.getPixelAt(3, 2).getAlpha(), 0);

    // A smaller box without fill: inside it stays clear, its outline moves in.
    Change(15, 0.0f);
    Change(16, 0.0f);
    image = Painted(screen);
    EXPECT_EQ(image.getPixelAt(40, 50).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(5, 50).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(40, 79).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(24, 45).getAlpha(), 100);
    EXPECT_GT(image.getPixelAt(25, 45).getAlpha(), 100);
}

TEST_F(EffectScreensTest, TheBoxIsMidGreyWithoutAColourAndAPressIsOneClick)
{
    ASSERT_EQ(BuildText(R"(<reverb-screen title="Room" x="0" y="0" w="100" h="80">
            <multiple_params param="Param15" title="Size"/><multiple_params param="Param16" title="Fill"/>
        </reverb-screen>)"),
              "");
    ReverbScreen& screen = BuiltAs<ReverbScreen>("Room");
    Change(15, 1.0f);
    const juce::Colour edge = Painted(screen).getPixelAt(99, 30);
    EXPECT_GT(edge.getAlpha(), 100);
    EXPECT_NEAR(edge.getRed(), 128, 2);
    EXPECT_NEAR(edge.getGreen(), 128, 2);
    EXPECT_NEAR(edge.getBlue(), 128, 2);

    struct Clicks : ui::ISmartComponentListener
    {
        Clicks() : ISmartComponentListener("clicks") {}
        int mCount = 0;
        void OnClick(ui::SmartComponent*) override { ++mCount; }
    } clicks;
    screen.AddListener(&clicks);
    screen.mouseDown(Event(screen, {50.0f, 40.0f}, {50.0f, 40.0f}));
    EXPECT_EQ(clicks.mCount, 1);
    screen.mouseUp(Event(screen, {50.0f, 40.0f}, {50.0f, 40.0f}));
    EXPECT_EQ(clicks.mCount, 1);
    screen.RemoveListener(&clicks);
}

TEST_F(EffectScreensTest, AScreenWithoutTheParametersItDrawsIsRefusedAtBuild)
{
    const struct
    {
        const char* mXml;
        const char* mError;
    } cases[] = {
        {R"(<distortion-screen title="Drive" w="50" h="50"/>)", "needs a drive parameter"},
        {R"(<reverb-screen title="Room" w="50" h="50"/>)", "needs a size and a fill parameter"},
        {R"(<reverb-screen title="Room" w="50" h="50"><multiple_params param="Param15" title="Size"/></reverb-screen>)",
         "needs a size and a fill parameter"},
    };
    for (const auto& c : cases)
        EXPECT_NE(BuildText(c.mXml).find(c.mError), std::string::npos) << c.mXml;
}
} // namespace filterscreenstest
