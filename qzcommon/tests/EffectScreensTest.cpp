// The effect screens: the factory's tags, the parameter binding, each
// screen's geometry from its values and size and the two-axis drag. Their
// pixels and the multiband compressor are in EffectScreensPixelsTest.cpp.

#include "EffectScreensSupport.h"

namespace collectiontest
{
namespace
{
using namespace effectscreens;

// ---------------------------------------------------------------- factory and binding

TEST_F(ScreenTest, TheFactoryAnswersEachScreensOwnTagExactly)
{
    using Check = bool (*)(const ui::SmartComponent*);
    const struct
    {
        const char* mTag;
        Check mIs; // null: no widget
    } cases[] = {{"multibandcompscreen", &Is<qz::MultiBandCompScreen>},
                 {"MultiBandCompScreen", nullptr},
                 {"drivescreen", &Is<qz::DriveScreen>},
                 {"multidistscreen", &Is<qz::MultiDistScreen>},
                 {"bitcrusherscreen", &Is<qz::BitCrusherScreen>},
                 {"wavefolderscreen", &Is<qz::WaveFolderScreen>},
                 {"compressorscreen", &Is<qz::CompressorScreen>},
                 {"delayscreen", &Is<qz::DelayScreen>},
                 {"pitchshiftdelayscreen", &Is<qz::PitchShiftDelayScreen>},
                 {"PitchShiftDelayScreen", nullptr},
                 {"flangerscreen", &Is<qz::FlangerScreen>},
                 {"FlangerScreen", nullptr},
                 {"jun6chorusscreen", &Is<qz::Jun6ChorusScreen>},
                 {"stereopanscreen", &Is<qz::StereoPanScreen>},
                 {"DriveScreen", nullptr},
                 {"drivescreen ", nullptr},
                 {"unisonscreen", nullptr},
                 {"delay-screen", nullptr},
                 {"", nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mTag);
        XmlElement element("<x/>");
        element.Node()->name(c.mTag, std::strlen(c.mTag));
        auto made = qz::CreateFXScreen(element.Node(), "Screen", Shared());
        if (c.mIs == nullptr)
            EXPECT_EQ(made, nullptr);
        else
            EXPECT_TRUE(c.mIs(made.get()));
    }
}

TEST_F(ScreenTest, AParameterOutsideTheScreensListIsRefused)
{
    XmlElement element("<compressorscreen>" + Param("Threshold", "Knee") + "</compressorscreen>");
    try
    {
        qz::CreateFXScreen(element.Node(), "Comp", Shared());
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("Comp : unsupported parameter Knee"), std::string::npos)
            << error.what();
    }
}

TEST_F(ScreenTest, TheAttributesSetThePaddingAndTheAlphaColour)
{
    auto& screen = BuildScreen<qz::CompressorScreen>("compressorscreen", CompressorParams(), 200, 100,
                                                     "padding-x-ratio=\"0.1\" alpha-color=\"80FF0000\"");
    EXPECT_FLOAT_EQ(screen.GetPadding().x, 20.0f);
    EXPECT_FLOAT_EQ(screen.GetInnerSize().x, 160.0f);
    // The compressor's own vertical default stays.
    EXPECT_FLOAT_EQ(screen.GetPadding().y, 10.0f);
    EXPECT_EQ(screen.GetAlphaColour(), 0x80FF0000u);
    screen.SetAlphaColour("ff00ff00");
    EXPECT_EQ(screen.GetAlphaColour(), 0xFF00FF00u);
    screen.SetAlphaColour("zz");
    EXPECT_EQ(screen.GetAlphaColour(), qz::IFXScreen::kNoAlphaColour);
}

// ---------------------------------------------------------------- compressor

TEST_F(ScreenTest, TheCompressorCurveFollowsThresholdRatioAndMakeUp)
{
    auto& screen = BuildScreen<qz::CompressorScreen>("compressorscreen", CompressorParams(), 200, 100);
    const float w = screen.GetInnerSize().x, h = screen.GetInnerSize().y, py = screen.GetPadding().y;
    ASSERT_FLOAT_EQ(w, 148.0f);
    ASSERT_FLOAT_EQ(h, 80.0f);
    const struct
    {
        float mThreshold, mRatio, mMakeUp;
        float mEnd; // the output at full input, in inner heights
    } cases[] = {{0.5f, 0.5f, 0.0f, 0.75f}, {0.5f, 0.5f, 1.0f, 0.875f}, {1.0f, 1.0f, 0.0f, 1.0f},
                 {0.0f, 0.0f, 0.0f, 1.0f},  {0.5f, 0.5f, 0.5f, 0.75f},  {0.0f, 1.0f, 0.0f, 1.0f / 3.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mThreshold << " " << c.mRatio << " " << c.mMakeUp);
        mModel.Change("Threshold", c.mThreshold);
        mModel.Change("Ratio", c.mRatio);
        mModel.Change("MakeUp", c.mMakeUp);
        screen.RebuildGeometry(screen.GetState());
        const std::vector<float>& curve = screen.GetCurve();
        // One point per pixel from x 0 (not the padding) to the inner width.
        ASSERT_EQ(curve.size(), 2u * 149u);
        EXPECT_FLOAT_EQ(curve[0], 0.0f);
        EXPECT_FLOAT_EQ(curve[curve.size() - 2], w);
        EXPECT_NEAR(curve.back(), c.mEnd * h + py, 1e-3f);
        // Below the threshold the curve is the straight line, lifted by the make-up.
        const float lift = c.mMakeUp > 0.5f ? 0.125f : 0.0f;
        if (c.mThreshold >= 0.25f)
        {
            EXPECT_NEAR(YAt(curve, 37.0f), (37.0f / w + lift) * h + py, 1e-3f) << "under the threshold";
        }
        EXPECT_FALSE(screen.GetOutlineStrip().empty());
        // The fill closes the curve along the bottom of the inner area.
        const std::vector<float>& fill = screen.GetFillPolygon();
        ASSERT_EQ(fill.size(), curve.size() + 6);
        EXPECT_FLOAT_EQ(fill[fill.size() - 5], py);
        EXPECT_FLOAT_EQ(fill[fill.size() - 1], curve[1]);
    }
}

TEST_F(ScreenTest, ARatioWithoutItsControlUsesTheNormalisedValue)
{
    auto& screen = BuildScreen<qz::CompressorScreen>("compressorscreen", CompressorParams(false), 200, 100);
    mModel.Change("Threshold", 0.5f);
    mModel.Change("Ratio", 0.5f);
    // 0.5 is no ratio of a compressor: the curve stays the straight line.
    EXPECT_FLOAT_EQ(screen.GetState().Value(qz::CompressorScreen::kRatio), 0.5f);
    screen.RebuildGeometry(screen.GetState());
    EXPECT_NEAR(screen.GetCurve().back(), 80.0f + 10.0f, 1e-3f);
}

TEST_F(ScreenTest, ANarrowCompressorBuildsNoGeometry)
{
    for (const int width : {0, 1})
    {
        SCOPED_TRACE(width);
        auto& screen = BuildScreen<qz::CompressorScreen>("compressorscreen", CompressorParams(), width, 100);
        screen.RebuildGeometry(screen.GetState());
        EXPECT_TRUE(screen.GetCurve().empty());
        EXPECT_TRUE(screen.GetOutlineStrip().empty());
        EXPECT_TRUE(screen.GetFillPolygon().empty());
    }
}

// ---------------------------------------------------------------- drag

TEST_F(ScreenTest, TheDragPicksAnAxisOutsideItsDeadZoneAndSpans750Pixels)
{
    auto& screen = BuildScreen<qz::CompressorScreen>("compressorscreen", CompressorParams(), 200, 100);
    mModel.Change("Threshold", 0.5f);
    mModel.Change("Ratio", 0.5f);
    screen.BeginDragAt({100, 50});
    // Within the dead zone nothing moves.
    screen.DragTo({115, 65});
    EXPECT_FALSE(screen.IsDraggingHorizontally() || screen.IsDraggingVertically());
    // Leaving it only fixes the axis and the reference point.
    screen.DragTo({116, 50});
    EXPECT_TRUE(screen.IsDraggingHorizontally());
    EXPECT_FLOAT_EQ(mModel["Threshold"].mValue, 0.5f);
    // 75 pixels to the right: a tenth of the range; the screen shows it at once.
    screen.DragTo({191, 50});
    EXPECT_NEAR(mModel["Threshold"].mValue, 0.6f, 1e-5f);
    EXPECT_NEAR(screen.GetState().Value(qz::CompressorScreen::kThreshold), 0.6f, 1e-5f);
    // Vertical movement one pixel over the horizontal keeps the axis; two switch it.
    screen.DragTo({192, 48});
    EXPECT_TRUE(screen.IsDraggingHorizontally());
    screen.DragTo({193, 45});
    EXPECT_TRUE(screen.IsDraggingVertically());
    EXPECT_NEAR(mModel["Ratio"].mValue, 0.5f + 3.0f / 750.0f, 1e-5f);
    EXPECT_NEAR(screen.GetState().Value(qz::CompressorScreen::kRatio), 1.0f + 2.0f * mModel["Ratio"].mValue, 1e-4f);
    // Far up: the ratio stops at 1.
    screen.DragTo({193, -2000});
    EXPECT_FLOAT_EQ(mModel["Ratio"].mValue, 1.0f);
    screen.EndDrag();
    // One host edit per parameter and gesture.
    EXPECT_EQ(mModel["Ratio"].mBegins, 1);
    EXPECT_EQ(mModel["Threshold"].mBegins, 1);
    EXPECT_FALSE(screen.IsDraggingHorizontally() || screen.IsDraggingVertically());
}

TEST_F(ScreenTest, AScreenWithoutParametersDrawsItsDefaultsAndIgnoresDrags)
{
    auto& screen = BuildScreen<qz::CompressorScreen>("compressorscreen", "", 200, 100);
    screen.RebuildGeometry(screen.GetState());
    EXPECT_NEAR(screen.GetCurve().back(), 90.0f, 1e-3f);
    screen.BeginDragAt({10, 10});
    screen.DragTo({100, 10});
    screen.DragTo({180, 10});
    EXPECT_EQ(mModel["Threshold"].mEdits, 0);
}

// ---------------------------------------------------------------- delay

TEST_F(ScreenTest, TheDelaysBarCountFollowsTheTimeAndTheSyncedValues)
{
    auto& screen = BuildScreen<qz::DelayScreen>("delayscreen", DelayParams(), 400, 100);
    EXPECT_FLOAT_EQ(screen.GetMaxTaps(), 10.0f);
    const struct
    {
        float mTime;
        float mSync;
        float mSynced;
        std::size_t mBars;
    } cases[] = {{0.0f, 0.0f, 0.0f, 10}, {1.0f, 0.0f, 0.0f, 2}, {0.6875f, 0.0f, 0.0f, 5},
                 {0.0f, 1.0f, 0.0f, 10}, {0.0f, 1.0f, 1.0f, 2}, {0.0f, 1.0f, 0.5f, 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mTime << " sync " << c.mSync << " synced " << c.mSynced);
        mModel.Change("Sync", c.mSync);
        mModel.Change("Time", c.mTime);
        mModel.Change("Synced", c.mSynced);
        screen.RebuildGeometry(screen.GetState());
        EXPECT_EQ(screen.GetUpperRow().size(), 2 * c.mBars);
        EXPECT_EQ(screen.GetLowerRow().size(), 2 * c.mBars);
    }
}

TEST_F(ScreenTest, ASyncedTimeWithSixteenValuesShowsUpTo17Bars)
{
    auto& screen = BuildScreen<qz::DelayScreen>("delayscreen", DelayParams("Sixteen"), 400, 100);
    EXPECT_FLOAT_EQ(screen.GetMaxTaps(), 17.0f);
    screen.RebuildGeometry(screen.GetState());
    EXPECT_EQ(screen.GetUpperRow().size(), 2u * 17u);
}

TEST_F(ScreenTest, TheDelaysBarsFillTheWidthAndFallWithTheFeedback)
{
    auto& screen = BuildScreen<qz::DelayScreen>("delayscreen", DelayParams(), 400, 100);
    const float bar = 0.8f * 400.0f / 20.0f;
    // c = 4.5: five bars.
    mModel.Change("Time", 0.6875f);
    mModel.Change("PingPong", 0.0f);
    screen.RebuildGeometry(screen.GetState());
    const std::vector<float>& upper = screen.GetUpperRow();
    ASSERT_EQ(upper.size(), 10u);
    // Ping-pong off: the last bar ends at the right edge.
    EXPECT_NEAR(upper[8] + bar, 400.0f, 1e-3f);
    // Ping-pong on: the fractional count puts the fifth beyond the edge.
    mModel.Change("PingPong", 1.0f);
    screen.RebuildGeometry(screen.GetState());
    EXPECT_NEAR(screen.GetUpperRow()[8], 4.0f / 3.5f * (400.0f - bar), 1e-2f);
    // The heights fall from 0.4 of the height towards 0 without feedback,
    // towards 0.1 of it with full feedback.
    for (const float feedback : {0.0f, 1.0f})
    {
        SCOPED_TRACE(feedback);
        mModel.Change("Feedback", feedback);
        mModel.Change("Time", 0.0f);
        screen.RebuildGeometry(screen.GetState());
        const std::vector<float>& lower = screen.GetLowerRow();
        EXPECT_NEAR(lower[1], 40.0f, 1e-3f);
        const float last = lower[lower.size() - 1];
        // Quickly without feedback, slowly with it.
        if (feedback > 0.5f)
        {
            EXPECT_GT(lower[3], 30.0f);
            EXPECT_NEAR(last, 10.0f, 1.0f);
        }
        else
        {
            EXPECT_LT(lower[3], 10.0f);
            EXPECT_LT(last, 0.5f);
        }
        EXPECT_LT(last, lower[1]);
    }
}

TEST_F(ScreenTest, TheLowPassOnlyRepaintsAndTheWidthOnlyActsInPingPong)
{
    auto& screen = BuildScreen<qz::DelayScreen>("delayscreen", DelayParams(), 400, 100);
    const std::uint32_t serial = screen.GetState().mGeometrySerial;
    mModel.Change("LowPass", 0.7f);
    EXPECT_EQ(screen.GetState().mGeometrySerial, serial);
    EXPECT_FLOAT_EQ(screen.GetState().Value(qz::DelayScreen::kLowPass), 0.7f);
    // Ping-pong: every other bar is weakened by the width, the first above.
    mModel.Change("Width", 0.5f);
    screen.RebuildGeometry(screen.GetState());
    const std::vector<float> upper = screen.GetUpperRow();
    const std::vector<float> lower = screen.GetLowerRow();
    EXPECT_NEAR(upper[1], 0.5f * lower[1], 1e-4f);
    EXPECT_NEAR(lower[3], 0.5f * upper[3], 1e-4f);
    // Without ping-pong the width changes nothing.
    mModel.Change("PingPong", 0.0f);
    screen.RebuildGeometry(screen.GetState());
    const std::vector<float> before = screen.GetUpperRow();
    mModel.Change("Width", 0.9f);
    screen.RebuildGeometry(screen.GetState());
    EXPECT_EQ(screen.GetUpperRow(), before);
    // The spread spaces the second row wider: fewer bars over the width.
    mModel.Change("Spread", 1.0f);
    screen.RebuildGeometry(screen.GetState());
    EXPECT_LT(screen.GetLowerRow().size(), screen.GetUpperRow().size());
    for (std::size_t i = 1; i < screen.GetLowerRow().size(); i += 2)
        EXPECT_GT(screen.GetLowerRow()[i], 0.0f) << "entry " << i / 2;
    // A negative spread swaps the rows and packs the upper one closer: more
    // bars there, every one of them computed.
    mModel.Change("Spread", -0.5f);
    screen.RebuildGeometry(screen.GetState());
    const std::vector<float>& packed = screen.GetUpperRow();
    EXPECT_GT(packed.size(), screen.GetLowerRow().size());
    for (std::size_t i = 0; i + 1 < packed.size(); i += 2)
    {
        EXPECT_GE(packed[i], 0.0f) << "entry " << i / 2;
        EXPECT_LE(packed[i], 400.0f) << "entry " << i / 2;
        EXPECT_GT(packed[i + 1], 0.0f) << "entry " << i / 2;
    }
}

TEST_F(ScreenTest, TheDelaysDragEditTheTimeTheyShowAcrossAndTheirOwnValueUp)
{
    const struct
    {
        const char* mTag;
        std::string mParams;
        const char* mUp; // what a vertical drag edits
    } cases[] = {{"delayscreen", DelayParams(), "Feedback"}, {"pitchshiftdelayscreen", ShifterParams(), "Pitch"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mTag);
        mModel.Change("Sync", 0.0f);
        mModel.Change("Time", 0.0f);
        mModel.Change("Synced", 0.0f);
        mModel.Change(c.mUp, 0.5f);
        mModel["Synced"].mEdits = 0;
        auto& screen = BuildScreen<qz::EchoTimeScreen>(c.mTag, c.mParams, 400, 100);
        screen.BeginDragAt({100, 50});
        screen.DragTo({120, 50});
        screen.DragTo({195, 50});
        EXPECT_NEAR(mModel["Time"].mValue, 0.1f, 1e-5f);
        EXPECT_EQ(mModel["Synced"].mEdits, 0);
        screen.EndDrag();
        mModel.Change("Sync", 1.0f);
        screen.BeginDragAt({100, 50});
        screen.DragTo({120, 50});
        screen.DragTo({195, 50});
        EXPECT_NEAR(mModel["Synced"].mValue, 0.1f, 1e-5f);
        screen.DragTo({195, 20});
        screen.DragTo({195, -55});
        EXPECT_NEAR(mModel[c.mUp].mValue, 0.5f + 105.0f / 750.0f, 1e-5f);
        screen.EndDrag();
    }
}

// ---------------------------------------------------------------- pitch-shifting delay

TEST_F(ScreenTest, TheShiftersDotsFollowTheTimeAndSpreadOverTheRow)
{
    // 500 pixels wide: a unit of 6, the row from x 9 to 494.
    auto& screen = BuildScreen<qz::PitchShiftDelayScreen>("pitchshiftdelayscreen", ShifterParams(), 500, 100);
    EXPECT_FLOAT_EQ(screen.GetMaxTaps(), 10.0f);
    const float span = 500.0f - 15.0f;
    const struct
    {
        float mTime, mSync, mSynced;
        std::vector<float> mTs; // the dots' places along the row
    } cases[] = {
        {0.0f, 0.0f, 0.0f, {0, 1 / 9.0f, 2 / 9.0f, 3 / 9.0f, 4 / 9.0f, 5 / 9.0f, 6 / 9.0f, 7 / 9.0f, 8 / 9.0f, 1}},
        {1.0f, 0.0f, 0.0f, {0, 1}},
        {0.6875f, 0.0f, 0.0f, {0, 1 / 3.5f, 2 / 3.5f, 3 / 3.5f}}, // 4.5 dots: four show
        {0.75f, 0.0f, 0.0f, {0, 1 / 3.0f, 2 / 3.0f, 1}},
        {0.0f, 1.0f, 0.75f, {0, 1 / 3.0f, 2 / 3.0f, 1}}, // synced: 10 - 8 x 0.75
        {0.0f, 1.0f, 1.0f, {0, 1}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mTime << " sync " << c.mSync << " synced " << c.mSynced);
        mModel.Change("Sync", c.mSync);
        mModel.Change("Time", c.mTime);
        mModel.Change("Synced", c.mSynced);
        screen.RebuildGeometry(screen.GetState());
        const auto& dots = screen.GetDots();
        ASSERT_EQ(dots.size(), c.mTs.size());
        for (std::size_t i = 0; i < dots.size(); ++i)
        {
            EXPECT_NEAR(dots[i].mX, 9.0f + c.mTs[i] * span, 1e-3f) << "dot " << i;
            EXPECT_FLOAT_EQ(dots[i].mRadius, i == 0 ? 9.0f : 6.0f) << "dot " << i;
        }
    }
    // Without the synced time's control the screen knows no more than two dots.
    auto& two = BuildScreen<qz::PitchShiftDelayScreen>("pitchshiftdelayscreen", ShifterParams(""), 500, 100);
    for (const float time : {0.0f, 0.5f, 1.0f})
    {
        mModel.Change("Sync", 0.0f);
        mModel.Change("Time", time);
        two.RebuildGeometry(two.GetState());
        EXPECT_EQ(two.GetDots().size(), 2u) << time;
    }
}

TEST_F(ScreenTest, TheShiftersRowAndGridFollowThePitch)
{
    // 100 high: the inner area from y 10 to 90 (80 high).
    auto& screen = BuildScreen<qz::PitchShiftDelayScreen>("pitchshiftdelayscreen", ShifterParams(), 500, 100);
    mModel.Change("Time", 1.0f);
    const struct
    {
        float mPitch, mFirstY, mLastY, mSpacing;
    } cases[] = {{0.5f, 50.0f, 50.0f, 40.0f},
                 {1.0f, 10.0f, 90.0f, 80.0f / 11.0f},
                 {0.0f, 90.0f, 10.0f, 80.0f / 11.0f},
                 {0.75f, 30.0f, 70.0f, 80.0f * (10.0f / 11.0f - 9.0f / 11.0f * 0.75f)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mPitch);
        mModel.Change("Pitch", c.mPitch);
        screen.RebuildGeometry(screen.GetState());
        const auto& dots = screen.GetDots();
        ASSERT_EQ(dots.size(), 2u);
        EXPECT_NEAR(dots[0].mY, c.mFirstY, 1e-3f);
        EXPECT_NEAR(dots[1].mY, c.mLastY, 1e-3f);
        EXPECT_NEAR(qz::PitchShiftDelayScreen::Spacing(screen.GetState()), c.mSpacing, 1e-3f);
        // Every line a spacing from the base line, none outside the inner area.
        const float base = qz::PitchShiftDelayScreen::BaseY(screen.GetState());
        for (const float top : screen.GetGridLines())
        {
            const float steps = std::fabs(top + 1.0f - base) / c.mSpacing;
            EXPECT_NEAR(steps, std::round(steps), 1e-3f) << top;
            EXPECT_GE(top, 8.0f);
            EXPECT_LE(top, 89.0f);
        }
    }
    // A flat row: the base line and the inner area's top and bottom edges.
    mModel.Change("Pitch", 0.5f);
    screen.RebuildGeometry(screen.GetState());
    EXPECT_EQ(screen.GetGridLines(), (std::vector<float>{9.0f, 89.0f}));
    // At either end the lines are an eleventh apart: ten or eleven of them over the area.
    mModel.Change("Pitch", 1.0f);
    screen.RebuildGeometry(screen.GetState());
    EXPECT_GE(screen.GetGridLines().size(), 10u);
}

TEST_F(ScreenTest, TheShiftersDotsFadeWithoutFeedbackAndTheOffsetOnlyRepaints)
{
    auto& screen = BuildScreen<qz::PitchShiftDelayScreen>("pitchshiftdelayscreen", ShifterParams(), 500, 100);
    mModel.Change("Time", 1.0f);
    mModel.Change("Feedback", 1.0f);
    screen.RebuildGeometry(screen.GetState());
    for (const auto& dot : screen.GetDots())
        EXPECT_FLOAT_EQ(dot.mAlpha, 1.0f);
    mModel.Change("Feedback", 0.0f);
    screen.RebuildGeometry(screen.GetState());
    EXPECT_FLOAT_EQ(screen.GetDots().front().mAlpha, 1.0f);
    EXPECT_FLOAT_EQ(screen.GetDots().back().mAlpha, 26.0f / 255.0f);
    // The offset sets the ellipses' height without a rebuild: flat at 0.5,
    // four units above and below at either end.
    const std::uint32_t serial = screen.GetState().mGeometrySerial;
    const struct
    {
        float mOffset, mRadius;
    } cases[] = {{0.5f, 0.0f}, {0.0f, 24.0f}, {1.0f, 24.0f}, {0.75f, 12.0f}};
    for (const auto& c : cases)
    {
        mModel.Change("Offset", c.mOffset);
        EXPECT_NEAR(qz::PitchShiftDelayScreen::EllipseRadiusY(screen.GetState()), c.mRadius, 1e-4f) << c.mOffset;
    }
    EXPECT_EQ(screen.GetState().mGeometrySerial, serial);
}

TEST_F(ScreenTest, ANarrowOrFlatShifterBuildsNothing)
{
    for (const auto& [w, h] : {std::pair{1, 100}, std::pair{400, 0}})
    {
        auto& screen = BuildScreen<qz::PitchShiftDelayScreen>("pitchshiftdelayscreen", ShifterParams(), w, h);
        screen.RebuildGeometry(screen.GetState());
        EXPECT_TRUE(screen.GetDots().empty()) << w << " x " << h;
        EXPECT_TRUE(screen.GetGridLines().empty()) << w << " x " << h;
    }
}

// ---------------------------------------------------------------- flanger

TEST_F(ScreenTest, TheFlangersWaveRunsOnePeriodOverSevenTenthsAndItsCopiesPartWithTheDelay)
{
    auto& screen = BuildScreen<qz::FlangerScreen>("flangerscreen", FlangerParams(), 300, 100);
    const qz::ScreenState& state = screen.GetState();
    // The padding ratios play no part.
    EXPECT_FLOAT_EQ(screen.GetPadding().x, 0.0f);
    EXPECT_FLOAT_EQ(screen.GetPadding().y, 10.0f);
    EXPECT_FLOAT_EQ(screen.GetInnerSize().y, 80.0f);
    EXPECT_FLOAT_EQ(qz::FlangerScreen::MinOffset(state), 15.0f);
    EXPECT_FLOAT_EQ(qz::FlangerScreen::MaxOffset(state), 90.0f);
    screen.RebuildGeometry(state);
    const std::vector<float>& wave = screen.GetWave();
    ASSERT_EQ(wave.size(), 2u * 211u);
    // From the centre line up to the inner top at a quarter, down to its bottom at three quarters.
    EXPECT_NEAR(wave[1], 50.0f, 1e-3f);
    EXPECT_NEAR(wave[2 * 52 + 1], 90.0f, 0.05f);
    EXPECT_NEAR(wave[2 * 158 + 1], 10.0f, 0.05f);
    EXPECT_NEAR(wave[2 * 210], 210.0f, 0.01f);
    EXPECT_NEAR(wave[2 * 210 + 1], 50.0f, 0.05f);
    // The fill closes the wave along the centre line.
    const std::vector<float>& fill = screen.GetFillPolygon();
    ASSERT_EQ(fill.size(), wave.size() + 6);
    EXPECT_FLOAT_EQ(fill[wave.size()], 210.0f);
    EXPECT_FLOAT_EQ(fill[wave.size() + 1], 50.0f);
    EXPECT_FLOAT_EQ(fill[wave.size() + 2], 0.0f);
    EXPECT_FALSE(screen.GetOutlineStrip().empty());
    const struct
    {
        float mDelay, mFirst, mSecond, mFeedback, mShade;
    } cases[] = {
        {0.0f, 37.5f, 52.5f, 0.0f, 0.1f}, {1.0f, 0.0f, 90.0f, 1.0f, 0.4f}, {0.5f, 18.75f, 71.25f, 0.5f, 0.25f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mDelay);
        mModel.Change("Time", c.mDelay);
        mModel.Change("Feedback", c.mFeedback);
        EXPECT_FLOAT_EQ(qz::FlangerScreen::FirstCopyShift(state), c.mFirst);
        EXPECT_FLOAT_EQ(qz::FlangerScreen::SecondCopyShift(state), c.mSecond);
        // The copies' midpoint stays put.
        EXPECT_FLOAT_EQ((qz::FlangerScreen::FirstCopyShift(state) + qz::FlangerScreen::SecondCopyShift(state)) / 2.0f,
                        45.0f);
        EXPECT_FLOAT_EQ(qz::FlangerScreen::ShadeStrength(state), c.mShade);
    }
}

TEST_F(ScreenTest, TheFlangersLineThicknessSetsItsStrokeAndANarrowScreenBuildsNothing)
{
    // Across the strip at its first point: 3 pixels by default, the attribute's 6 when given.
    const auto across = [](const qz::FlangerScreen& screen) {
        const std::vector<float>& strip = screen.GetOutlineStrip();
        EXPECT_GE(strip.size(), 4u);
        return strip.size() < 4 ? 0.0f : std::hypot(strip[2] - strip[0], strip[3] - strip[1]);
    };
    auto& thin = BuildScreen<qz::FlangerScreen>("flangerscreen", "", 300, 100);
    thin.RebuildGeometry(thin.GetState());
    const float thinWidth = across(thin);
    auto& thick = BuildScreen<qz::FlangerScreen>("flangerscreen", "", 300, 100, "line-thickness=\"6\"");
    thick.RebuildGeometry(thick.GetState());
    EXPECT_NEAR(thinWidth, 3.0f, 0.05f);
    EXPECT_NEAR(across(thick), 6.0f, 0.05f);
    auto& narrow = BuildScreen<qz::FlangerScreen>("flangerscreen", "", 2, 100);
    narrow.RebuildGeometry(narrow.GetState());
    EXPECT_TRUE(narrow.GetWave().empty());
    EXPECT_TRUE(narrow.GetOutlineStrip().empty());
    EXPECT_TRUE(narrow.GetFillPolygon().empty());
}

TEST_F(ScreenTest, TheFlangerDragEditsTheDelaySidewaysAndTheFeedbackUpInOneEditEach)
{
    auto& screen = BuildScreen<qz::FlangerScreen>("flangerscreen", FlangerParams(), 300, 100);
    screen.BeginDragAt({100, 50});
    screen.DragTo({120, 50});
    screen.DragTo({195, 50});
    EXPECT_NEAR(mModel["Time"].mValue, 0.1f, 1e-5f);
    EXPECT_NEAR(screen.GetState().Value(qz::FlangerScreen::kDelay), 0.1f, 1e-5f);
    EXPECT_EQ(mModel["Feedback"].mEdits, 0);
    screen.DragTo({195, 20});
    screen.DragTo({195, -55});
    EXPECT_NEAR(mModel["Feedback"].mValue, 105.0f / 750.0f, 1e-5f);
    EXPECT_NEAR(screen.GetState().Value(qz::FlangerScreen::kFeedback), 105.0f / 750.0f, 1e-5f);
    screen.EndDrag();
    EXPECT_EQ(mModel["Time"].mBegins, 1);
    EXPECT_EQ(mModel["Feedback"].mBegins, 1);
}

TEST_F(ScreenTest, TheEnsemblesGhostsSpreadWithTheDepthAndTheFarthestShowMostAtFullRate)
{
    auto& screen = BuildScreen<qz::Jun6ChorusScreen>("jun6chorusscreen", EnsembleParams(), 300, 100);
    const qz::ScreenState& state = screen.GetState();
    // The flanger's picture at full delay: the dry wave at 0, the shifted copy at 90.
    EXPECT_FLOAT_EQ(qz::FlangerScreen::FirstCopyShift(state), 0.0f);
    EXPECT_FLOAT_EQ(qz::FlangerScreen::SecondCopyShift(state), 90.0f);
    EXPECT_FLOAT_EQ(qz::FlangerScreen::ShadeStrength(state), 0.4f);
    EXPECT_FLOAT_EQ(qz::Jun6ChorusScreen::GhostStep(state), 0.0f);
    mModel.Change("Feedback", 1.0f);
    // Every 12.6 pixels: from 90 - 5 x 12.6 = 27 to 153.
    EXPECT_NEAR(qz::Jun6ChorusScreen::GhostStep(state), 12.6f, 1e-4f);
    const struct
    {
        float mRate;
        int mRank;
        float mAlpha;
    } cases[] = {{0.0f, 1, 51.0f}, {0.0f, 5, 51.0f}, {1.0f, 1, 92.0f}, {1.0f, 5, 255.0f}, {0.5f, 3, 112.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mRank);
        mModel.Change("Time", c.mRate);
        EXPECT_FLOAT_EQ(qz::Jun6ChorusScreen::GhostAlpha(state, c.mRank, 255.0f), c.mAlpha);
    }
    EXPECT_EQ(screen.GetDepthColour(), 0xFFFFFFFFu);
}

TEST_F(ScreenTest, TheEnsembleShowsTheRateItsSyncChoosesAndDragsThatRate)
{
    mModel["Synced"].mValue = 0.75f;
    auto& screen =
        BuildScreen<qz::Jun6ChorusScreen>("jun6chorusscreen", EnsembleParams(), 300, 100, "depth-color=\"8000FF00\"");
    EXPECT_EQ(screen.GetDepthColour(), 0x8000FF00u);
    mModel.Change("Time", 0.25f);
    EXPECT_FLOAT_EQ(screen.GetState().Value(qz::Jun6ChorusScreen::kRate), 0.25f);
    // Sync on: the synced rate at once; the free rate no longer shows.
    mModel.Change("Sync", 1.0f);
    EXPECT_FLOAT_EQ(screen.GetState().Value(qz::Jun6ChorusScreen::kRate), 0.75f);
    mModel.Change("Time", 0.5f);
    EXPECT_FLOAT_EQ(screen.GetState().Value(qz::Jun6ChorusScreen::kRate), 0.75f);
    // Across edits the synced rate, up the depth.
    screen.BeginDragAt({100, 50});
    screen.DragTo({120, 50});
    screen.DragTo({195, 50});
    EXPECT_NEAR(mModel["Synced"].mValue, 0.85f, 1e-5f);
    EXPECT_FLOAT_EQ(mModel["Time"].mValue, 0.5f);
    screen.DragTo({195, 20});
    screen.DragTo({195, -55});
    EXPECT_NEAR(mModel["Feedback"].mValue, 105.0f / 750.0f, 1e-5f);
    screen.EndDrag();
    EXPECT_EQ(mModel["Synced"].mBegins, 1);
    EXPECT_EQ(mModel["Feedback"].mBegins, 1);
    // Sync off brings the free rate back.
    mModel.Change("Sync", 0.0f);
    EXPECT_FLOAT_EQ(screen.GetState().Value(qz::Jun6ChorusScreen::kRate), 0.5f);
}

// ---------------------------------------------------------------- stereo pan

TEST_F(ScreenTest, TheStereoPanFanOpensWithTheWidthFromAWedgeToAHalfEllipse)
{
    const struct
    {
        int mWidth;
        float mValue;
        std::size_t mSegments; // 0: nothing built
    } cases[] = {{250, 0.0f, 3}, {250, 1.0f, 210}, {250, 0.5f, 150}, {37, 0.0f, 0}, {2, 1.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mWidth) + " " + std::to_string(c.mValue));
        mModel["Width"].mValue = c.mValue;
        auto& screen = BuildScreen<qz::StereoPanScreen>("stereopanscreen", Param("Width", "View"), c.mWidth, 100,
                                                        "padding-x-ratio=\"0.3\"");
        const qz::ScreenState& state = screen.GetState();
        // Its own padding, whatever the ratios: the inner width is 0.84 of the width (31 at 37:
        // under a segment at the narrowest fan).
        EXPECT_FLOAT_EQ(screen.GetPadding().x, 0.08f * static_cast<float>(c.mWidth));
        EXPECT_FLOAT_EQ(screen.GetPadding().y, 20.0f);
        screen.RebuildGeometry(state);
        const std::vector<float>& arc = screen.GetArc();
        if (c.mSegments == 0)
        {
            EXPECT_TRUE(arc.empty());
            EXPECT_TRUE(screen.GetFillPolygon().empty());
            EXPECT_TRUE(screen.GetOutlineStrip().empty());
            continue;
        }
        ASSERT_EQ(arc.size(), 2 * (c.mSegments + 1));
        const float w = screen.GetInnerSize().x, h = screen.GetInnerSize().y, cx = static_cast<float>(c.mWidth) / 2.0f;
        const float f = qz::StereoPanScreen::HalfAngle(c.mValue);
        // From the right end to the left end, symmetric about the centre.
        EXPECT_NEAR(arc[0], cx + w / 2.0f * std::sin(f), 1e-3f);
        EXPECT_NEAR(arc[1], 20.0f + h * std::cos(f), 1e-3f);
        EXPECT_NEAR(arc[arc.size() - 2], cx - w / 2.0f * std::sin(f), 1e-2f);
        EXPECT_NEAR(arc[arc.size() - 1], arc[1], 1e-2f);
        // Every point on the ellipse.
        for (std::size_t i = 0; i + 1 < arc.size(); i += 2)
        {
            const float u = (arc[i] - cx) / (w / 2.0f), v = (arc[i + 1] - 20.0f) / h;
            EXPECT_NEAR(u * u + v * v, 1.0f, 1e-4f) << i;
        }
        // The fill closes the sector at the apex.
        const std::vector<float>& fill = screen.GetFillPolygon();
        ASSERT_EQ(fill.size(), arc.size() + 4);
        EXPECT_FLOAT_EQ(fill[arc.size()], cx);
        EXPECT_FLOAT_EQ(fill[arc.size() + 1], 20.0f);
    }
}

TEST_F(ScreenTest, TheStereoPanEditsItsWidthUpAndIgnoresHorizontalDrags)
{
    auto& screen = BuildScreen<qz::StereoPanScreen>("stereopanscreen",
                                                    Param("Width", "View") + Param("Width", "Control"), 200, 100);
    screen.BeginDragAt({100, 50});
    screen.DragTo({130, 50});
    screen.DragTo({190, 50});
    EXPECT_EQ(mModel["Width"].mEdits, 0);
    screen.EndDrag();
    screen.BeginDragAt({100, 50});
    screen.DragTo({100, 30});
    screen.DragTo({100, -45});
    EXPECT_NEAR(mModel["Width"].mValue, 75.0f / 750.0f, 1e-5f);
    EXPECT_NEAR(screen.GetState().Value(qz::StereoPanScreen::kHalfAngle), qz::StereoPanScreen::HalfAngle(0.1f), 1e-5f);
    screen.EndDrag();
    EXPECT_EQ(mModel["Width"].mBegins, 1);
}

// ---------------------------------------------------------------- unison

TEST_F(ScreenTest, TheUnisonShowsTwoBarsPerVoiceStepAroundTheCentreSpreadByTheDetune)
{
    mModel.Add("Voices", 4, 0.0f);
    const struct
    {
        float mVoices, mDetune, mBlend;
        std::size_t mBars;
        float mLeft, mRight; // the first bar's x and the last bar's, 0: not checked
    } cases[] = {{0.0f, 0.0f, 0.0f, 3, 0.0f, 0.0f},
                 {1.0f, 0.0f, 0.0f, 9, 0.0f, 0.0f},
                 // 300 x 100: padding 18, inner 264; detune 1 spreads over all of it.
                 {0.5f, 1.0f, 0.0f, 7, 16.5f, 280.5f},
                 {0.5f, 0.0f, 1.0f, 7, 150.0f - 1.5f - 19.8f, 150.0f - 1.5f + 19.8f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mBars);
        mModel["Voices"].mValue = c.mVoices;
        mModel["Spread"].mValue = c.mDetune;
        mModel["Width"].mValue = c.mBlend;
        auto& screen = BuildScreen<qz::UnisonScreen>("unison-screen", UnisonParams(), 300, 100);
        EXPECT_FLOAT_EQ(screen.GetPadding().x, 18.0f);
        screen.RebuildGeometry(screen.GetState());
        const std::vector<float>& bars = screen.GetBars();
        ASSERT_EQ(bars.size(), 2 * c.mBars);
        EXPECT_FLOAT_EQ(screen.GetBarWidth(), 3.0f);
        if (c.mRight > 0.0f)
        {
            EXPECT_NEAR(bars[0], c.mLeft, 1e-3f);
            EXPECT_NEAR(bars[bars.size() - 2], c.mRight, 1e-3f);
        }
        // The centre bar full height (100 - 8), the outer ones a fifth of it without blend,
        // every one full height with it; mirrored.
        const float top = 92.0f;
        EXPECT_FLOAT_EQ(bars[2 * (c.mBars / 2) + 1], top);
        EXPECT_NEAR(bars[1], c.mBlend > 0.5f ? top : 0.2f * top, 1e-3f);
        for (std::size_t j = 0; j < c.mBars; ++j)
            EXPECT_FLOAT_EQ(bars[2 * j + 1], bars[2 * (c.mBars - 1 - j) + 1]) << j;
        // The bars' foot: 188 of 255 with this padding.
        EXPECT_FLOAT_EQ(qz::UnisonScreen::FootAlpha(screen.GetState()), 188.0f);
    }
}

TEST_F(ScreenTest, TheUnisonNeedsItsFiveParametersAndDragsTheCountAcrossAndTheDetuneUp)
{
    mModel.Add("Voices", 4, 0.0f);
    XmlElement element("<unison-screen>" + Param("Voices", "VoicesView") + "</unison-screen>");
    try
    {
        qz::CreateFXScreen(element.Node(), "Unison", Shared());
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("UnisonScreen now needs 5 params"), std::string::npos) << error.what();
    }
    // With all five its tag gives the screen.
    XmlElement whole("<unison-screen>" + UnisonParams() + "</unison-screen>");
    EXPECT_TRUE(Is<qz::UnisonScreen>(qz::CreateFXScreen(whole.Node(), "Unison", Shared()).get()));
    auto& screen = BuildScreen<qz::UnisonScreen>("unison-screen", UnisonParams(), 300, 100);
    screen.BeginDragAt({100, 50});
    screen.DragTo({120, 50});
    screen.DragTo({308, 50});
    EXPECT_NEAR(mModel["Voices"].mValue, 188.0f / 750.0f, 1e-5f);
    // Past a quarter of the way: the second of four steps, so five bars.
    EXPECT_FLOAT_EQ(screen.GetState().Value(qz::UnisonScreen::kVoiceCount), 2.0f);
    screen.DragTo({308, 20});
    screen.DragTo({308, -55});
    EXPECT_NEAR(mModel["Spread"].mValue, 105.0f / 750.0f, 1e-5f);
    screen.EndDrag();
    EXPECT_EQ(mModel["Voices"].mBegins, 1);
    EXPECT_EQ(mModel["Spread"].mBegins, 1);
}

// ---------------------------------------------------------------- wave screens

class WaveScreenTest : public ScreenTest
{
protected:
    WaveScreenTest()
    {
        mModel.Add("Drive", 0, 0.0f);
        mModel.Add("Curve", 16, 0.0f);
        mModel.Add("Fold", 0, 0.0f);
        mModel.Add("Shape", 3, 0.0f);
        mModel.Add("Shapes", 6, 0.0f);
        mModel.Add("Depth", 0, 0.0f);
        mModel.Add("Hold", 0, 0.0f);
        // The bit crusher's parameters map as the instrument's do.
        mModel["Depth"].mMapping.SetRange(16.0f, 1.5f);
        mModel["Hold"].mMapping.SetRange(1.0f, 80.0f);
    }

    /** The wave's heights as fractions of the inner height (0 bottom, 1 top). */
    template <class T>
    static std::vector<float> Levels(T& screen, const std::vector<float>& points)
    {
        std::vector<float> levels;
        const float py = screen.GetPadding().y, h = screen.GetInnerSize().y;
        for (std::size_t i = 1; i < points.size(); i += 2)
            levels.push_back((points[i] - py) / h);
        return levels;
    }
};

TEST_F(WaveScreenTest, TheDriveClipsTheSineFlatOverTheMiddleTwoThirdsAtFullDrive)
{
    auto& screen =
        BuildScreen<qz::DriveScreen>("drivescreen", Param("Drive", "View") + Param("Drive", "Control"), 400, 100);
    ASSERT_FLOAT_EQ(screen.GetPadding().x, 20.0f);
    screen.RebuildGeometry(screen.GetState());
    std::vector<float> levels = Levels(screen, screen.GetWave());
    ASSERT_EQ(levels.size(), 361u);
    // Drive 0: the unclipped sine from the bottom to the top of the inner area.
    EXPECT_NEAR(*std::max_element(levels.begin(), levels.end()), 1.0f, 1e-3f);
    EXPECT_NEAR(*std::min_element(levels.begin(), levels.end()), 0.0f, 1e-3f);
    EXPECT_NEAR(levels[0], 0.5f, 1e-6f);
    EXPECT_NEAR(levels[90], 0.5f + 0.5f * std::sin(6.2831855f * 90.0f / 359.0f), 1e-4f);
    EXPECT_EQ(std::count(levels.begin(), levels.end(), 1.0f), 0);
    // Drive 1: flat at the top over two thirds of the first half period.
    mModel.Change("Drive", 1.0f);
    screen.RebuildGeometry(screen.GetState());
    levels = Levels(screen, screen.GetWave());
    const auto flatTop = std::count_if(levels.begin(), levels.begin() + 180, [](float l) { return l >= 1.0f - 1e-6f; });
    const auto flatBottom = std::count_if(levels.begin() + 180, levels.end(), [](float l) { return l <= 1e-6f; });
    EXPECT_NEAR(static_cast<double>(flatTop), 180.0 * 2.0 / 3.0, 3.0);
    EXPECT_NEAR(static_cast<double>(flatBottom), 180.0 * 2.0 / 3.0, 3.0);
    // The fill closes along the centre line.
    const std::vector<float>& fill = screen.GetFillPolygon();
    EXPECT_FLOAT_EQ(fill[fill.size() - 5], 50.0f);
    // A horizontal drag edits nothing.
    screen.BeginDragAt({100, 50});
    screen.DragTo({150, 50});
    screen.DragTo({250, 50});
    EXPECT_EQ(mModel["Drive"].mEdits, 0);
}

TEST_F(WaveScreenTest, TheBitCrusherHoldsAndQuantisesTheSine)
{
    auto& screen =
        BuildScreen<qz::BitCrusherScreen>("bitcrusherscreen",
                                          Param("Depth", "BitDepthView") + Param("Depth", "BitDepthControl") +
                                              Param("Hold", "DownSampleView") + Param("Hold", "DownSampleControl"),
                                          400, 100);
    // Depth 1.5 (the mapping's end): levels -1, -2/3, 0, 2/3 and 1 only.
    mModel.Change("Depth", 1.0f);
    mModel.Change("Hold", 0.0f);
    screen.RebuildGeometry(screen.GetState());
    std::vector<float> levels = Levels(screen, screen.GetWave());
    std::set<int> seen;
    for (const float level : levels)
        seen.insert(static_cast<int>(std::lround((2.0f * level - 1.0f) * 3.0f)));
    EXPECT_EQ(seen, (std::set<int>{-3, -2, 0, 2, 3}));
    // Downsampling 80 (pixels per held step): about W / 80 steps.
    mModel.Change("Depth", 0.0f);
    mModel.Change("Hold", 1.0f);
    screen.RebuildGeometry(screen.GetState());
    levels = Levels(screen, screen.GetWave());
    int changes = 0;
    for (std::size_t i = 1; i < levels.size(); ++i)
        changes += levels[i] != levels[i - 1] ? 1 : 0;
    EXPECT_LE(changes, 5);
    EXPECT_GE(changes, 3);
    // The default mapping replaces the parameter's: depth 0 is 16 steps.
    auto& own = BuildScreen<qz::BitCrusherScreen>("bitcrusherscreen",
                                                  Param("Depth", "BitDepthView") + Param("Depth", "BitDepthControl"),
                                                  400, 100, "default-bitdepth-mapping=\"true\"");
    mModel.Change("Depth", 0.0f);
    EXPECT_FLOAT_EQ(own.GetState().Value(qz::BitCrusherScreen::kBitDepth), 16.0f);
    mModel.Change("Depth", 1.0f);
    EXPECT_FLOAT_EQ(own.GetState().Value(qz::BitCrusherScreen::kBitDepth), 1.5f);
    // Without the downsampling control a horizontal drag is ignored.
    own.BeginDragAt({100, 50});
    own.DragTo({150, 50});
    own.DragTo({250, 50});
    EXPECT_EQ(mModel["Hold"].mEdits, 0);
}

TEST_F(WaveScreenTest, EachMultiDistortionTypeDrawsTheEnginesCurveScaledToTheEdges)
{
    auto& screen = BuildScreen<qz::MultiDistScreen>(
        "multidistscreen", Param("Drive", "View") + Param("Drive", "Control") + Param("Curve", "DistoType"), 400, 100);
    mModel.Change("Drive", 0.5f);
    EXPECT_NEAR(screen.GetState().Value(qz::MultiDistScreen::kZoom), 0.9943f, 1e-3f);
    EXPECT_NEAR(qz::MultiDistScreen::ZoomOf(0.0f), 0.2497f, 1e-3f);
    EXPECT_NEAR(qz::MultiDistScreen::ZoomOf(1.0f), 3.9582f, 1e-3f);
    const float w = screen.GetInnerSize().x;
    for (int code = 0; code < 16; ++code)
    {
        SCOPED_TRACE(code);
        mModel.Change("Curve", mModel.Index("Curve", code));
        screen.RebuildGeometry(screen.GetState());
        const std::vector<float> levels = Levels(screen, screen.GetCurve());
        ASSERT_EQ(levels.size(), 361u);
        const float zoom = screen.GetState().Value(qz::MultiDistScreen::kZoom);
        std::vector<float> engine;
        float largest = 0.001f;
        for (std::size_t i = 0; i < levels.size(); ++i)
        {
            engine.push_back(
                dspcurves::Curve(static_cast<std::uint32_t>(code), (static_cast<float>(i) * (2.0f / w) - 1.0f) * zoom));
            largest = std::max(largest, std::fabs(engine.back()));
        }
        int off = 0;
        for (std::size_t i = 0; i < levels.size(); ++i)
            off += std::fabs(levels[i] - (engine[i] * 0.5f / largest + 0.5f)) > 0.01f ? 1 : 0;
        // Where a step or a fold jumps, one point may fall either side.
        EXPECT_LE(off, 2);
    }
    // Type 8: steps of 1/16 on each side.
    mModel.Change("Curve", mModel.Index("Curve", 8));
    mModel.Change("Drive", 1.0f);
    std::set<int> steps;
    for (int i = -40; i <= 40; ++i)
        steps.insert(
            static_cast<int>(std::lround(16.0f * qz::MultiDistScreen::Transfer(8, static_cast<float>(i) / 40.0f))));
    EXPECT_EQ(steps.size(), 33u);
    EXPECT_FLOAT_EQ(qz::MultiDistScreen::Transfer(8, 0.971f), 1.0f);
    EXPECT_FLOAT_EQ(qz::MultiDistScreen::Transfer(8, 0.96f), 15.0f / 16.0f);
    // Past the engine's codes: the plain clip.
    EXPECT_FLOAT_EQ(qz::MultiDistScreen::Transfer(16, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(qz::MultiDistScreen::Transfer(16, -0.25f), -0.25f);
    // The same view value twice rebuilds nothing.
    const std::uint32_t serial = screen.GetState().mGeometrySerial;
    mModel.Change("Drive", 1.0f);
    EXPECT_EQ(screen.GetState().mGeometrySerial, serial);
}

TEST_F(WaveScreenTest, TheWaveFolderBlendsThenDrivesTheSineIntoItsTable)
{
    auto& screen = BuildScreen<qz::WaveFolderScreen>(
        "wavefolderscreen", Param("Fold", "FoldView") + Param("Fold", "FoldControl") + Param("Shapes", "FoldType"), 400,
        100);
    // Amount 0: the clean sine, edge to edge.
    screen.RebuildGeometry(screen.GetState());
    std::vector<float> levels = Levels(screen, screen.GetWave());
    EXPECT_NEAR(*std::max_element(levels.begin(), levels.end()), 1.0f, 1e-3f);
    EXPECT_NEAR(*std::min_element(levels.begin(), levels.end()), 0.0f, 1e-3f);
    // Half way: an amount of 3.
    mModel.Change("Fold", 0.5f);
    EXPECT_FLOAT_EQ(screen.GetState().Value(qz::WaveFolderScreen::kFoldAmount), 3.0f);
    // The triangle at amount 1: 2 g up to |g| = 0.5, folding back to 0 at |g| = 1.
    const qz::WaveFolderScreen::Table& triangle = qz::WaveFolderScreen::FoldTable(1);
    for (const float g : {0.1f, 0.25f, 0.5f, -0.4f})
        EXPECT_NEAR(qz::WaveFolderScreen::Fold(triangle, g, 1.0f), 2.0f * g, 1e-3f) << g;
    EXPECT_NEAR(qz::WaveFolderScreen::Fold(triangle, 0.75f, 1.0f), 0.5f, 1e-3f);
    EXPECT_NEAR(qz::WaveFolderScreen::Fold(triangle, 1.0f, 1.0f), 0.0f, 1e-3f);
    // The sine table at amount 1 is sin(pi g).
    EXPECT_NEAR(qz::WaveFolderScreen::Fold(qz::WaveFolderScreen::FoldTable(0), 0.3f, 1.0f),
                std::sin(3.14159265f * 0.3f), 1e-3f);
    // The harmonics' table rises to 0.9919 at entry 185.
    EXPECT_NEAR(qz::WaveFolderScreen::FoldTable(2)[185], 0.9919f, 1e-3f);
    // A type step past the three tables reads as the last.
    mModel.Change("Shapes", mModel.Index("Shapes", 5));
    EXPECT_FLOAT_EQ(screen.GetState().Value(qz::WaveFolderScreen::kFoldType), 2.0f);
    const std::uint32_t serial = screen.GetState().mGeometrySerial;
    mModel.Change("Shapes", mModel.Index("Shapes", 4));
    EXPECT_EQ(screen.GetState().mGeometrySerial, serial);
    screen.RebuildGeometry(screen.GetState());
    EXPECT_EQ(screen.GetWave().size(), 2u * 361u);
}

TEST_F(WaveScreenTest, TheReverbEnvelopeFallsOverTheDecayWithTheSizesCurve)
{
    const std::string four = Param("Fold", "Size") + Param("Drive", "DecayView") + Param("Drive", "DecayControl") +
                             Param("Depth", "Damping");
    auto& screen = BuildScreen<qz::ReverbScreen>("reverbscreen", four, 400, 200, "padding-x-ratio=\"0.3\"");
    // The screen's own padding, whatever the ratios.
    EXPECT_FLOAT_EQ(screen.GetPadding().x, 32.0f);
    EXPECT_FLOAT_EQ(screen.GetPadding().y, 30.0f);
    EXPECT_FLOAT_EQ(screen.GetInnerSize().x, 336.0f);
    EXPECT_FLOAT_EQ(screen.GetInnerSize().y, 140.0f);
    const auto fallsAt = [&] {
        screen.RebuildGeometry(screen.GetState());
        const std::vector<float>& points = screen.GetEnvelope();
        for (std::size_t i = 2; i + 1 < points.size(); i += 2)
            if (points[i + 1] == screen.GetPadding().y)
                return (points[i] - 32.0f) / 336.0f;
        return 2.0f;
    };
    // 338 points: the corner, then x from 33 to 369, up at the first. (The
    // largest size, whose fall is gentlest, shows where it ends.)
    mModel.Change("Fold", 1.0f);
    EXPECT_NEAR(fallsAt(), 0.3f, 0.01f);
    const std::vector<float>& points = screen.GetEnvelope();
    ASSERT_EQ(points.size(), 2u * 338u);
    EXPECT_FLOAT_EQ(points[0], 32.0f);
    EXPECT_FLOAT_EQ(points[1], 30.0f);
    EXPECT_FLOAT_EQ(points[2], 33.0f);
    EXPECT_FLOAT_EQ(points[3], 170.0f);
    EXPECT_FLOAT_EQ(points[points.size() - 2], 369.0f);
    // The largest decay reaches the bottom at the right edge.
    mModel.Change("Drive", 1.0f);
    EXPECT_GT(fallsAt(), 0.99f);
    // Half way along, the smallest size is almost down, the largest still at a quarter.
    const auto halfWay = [&] {
        screen.RebuildGeometry(screen.GetState());
        return (screen.GetEnvelope()[2 * 169 + 1] - 30.0f) / 140.0f;
    };
    EXPECT_NEAR(halfWay(), 0.27f, 0.02f);
    mModel.Change("Fold", 0.0f);
    EXPECT_LT(halfWay(), 0.01f);
    // The damping only repaints.
    const std::uint32_t serial = screen.GetState().mGeometrySerial;
    mModel.Change("Depth", 1.0f);
    EXPECT_EQ(screen.GetState().mGeometrySerial, serial);
    // Three or five parameters are refused.
    for (const std::string& params : {Param("Fold", "Size") + Param("Drive", "DecayView") + Param("Depth", "Damping"),
                                      four + Param("Hold", "Size")})
    {
        XmlElement element("<reverbscreen>" + params + "</reverbscreen>");
        try
        {
            qz::CreateFXScreen(element.Node(), "Reverb", Shared());
            ADD_FAILURE() << "no exception";
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_NE(std::string(error.what()).find("reverbscreen should declare 4 parameter"), std::string::npos);
        }
    }
}

TEST_F(WaveScreenTest, NarrowWaveScreensBuildNoGeometry)
{
    auto& drive = BuildScreen<qz::DriveScreen>("drivescreen", "", 2, 100);
    drive.RebuildGeometry(drive.GetState());
    EXPECT_TRUE(drive.GetWave().empty());
    EXPECT_TRUE(drive.GetOutlineStrip().empty());
    EXPECT_TRUE(drive.GetFillPolygon().empty());
    auto& dist = BuildScreen<qz::MultiDistScreen>("multidistscreen", "", 2, 100);
    dist.RebuildGeometry(dist.GetState());
    EXPECT_TRUE(dist.GetCurve().empty());
    EXPECT_TRUE(dist.GetFillPolygon().empty());
}

} // namespace
} // namespace collectiontest
