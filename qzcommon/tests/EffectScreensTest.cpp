// The effect screens: the factory's tags, the parameter binding, each
// screen's geometry from its values and size, the two-axis drag, and the
// render pass's pixels in a window of its own (Mesa's software GL).

#include "CollectionFixture.h"

#include "qzcommon/src/gui/effects/BitCrusherScreen.h"
#include "qzcommon/src/gui/effects/CompressorScreen.h"
#include "qzcommon/src/gui/effects/DelayScreen.h"
#include "qzcommon/src/gui/effects/DriveScreen.h"
#include "qzcommon/src/gui/effects/FlangerScreen.h"
#include "qzcommon/src/gui/effects/Jun6ChorusScreen.h"
#include "qzcommon/src/gui/effects/MultiBandCompScreen.h"
#include "qzcommon/src/gui/effects/MultiDistScreen.h"
#include "qzcommon/src/gui/effects/PitchShiftDelayScreen.h"
#include "qzcommon/src/gui/effects/ReverbScreen.h"
#include "qzcommon/src/gui/effects/StereoPanScreen.h"
#include "qzcommon/src/gui/effects/UnisonScreen.h"
#include "qzcommon/src/gui/effects/WaveFolderScreen.h"
#include "qzcommon/src/gui/wavetable/WTFrameVisualizer.h"

#include "CException.h"
#include "distortion/MultiDistCurves.h"

#include "../../jucequilvanelib/tests/GL/GLTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace collectiontest
{
namespace
{
namespace qz = lib::QzCommon;
namespace dspcurves = Quilvane::dsp::multidist;

/** The highest point of a list of interleaved (x, y) points at x. */
float YAt(const std::vector<float>& points, float x)
{
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        if (std::fabs(points[i] - x) < 0.01f)
            return points[i + 1];
    ADD_FAILURE() << "no point at x " << x;
    return -1.0f;
}

class ScreenTest : public CollectionFixture
{
protected:
    ScreenTest()
    {
        mModel.Add("Threshold", 0, 0.0f);
        mModel.Add("Ratio", 0, 0.0f);
        mModel.Add("MakeUp", 2, 0.0f);
        mModel.Add("Time", 0, 0.0f);
        mModel.Add("Synced", 9, 0.0f);
        mModel.Add("Sixteen", 16, 0.0f);
        mModel.Add("Sync", 2, 0.0f);
        mModel.Add("Feedback", 0, 0.0f);
        mModel.Add("LowPass", 0, 0.0f);
        mModel.Add("Spread", 0, 0.0f);
        mModel.Add("Width", 0, 0.0f);
        mModel.Add("PingPong", 2, 1.0f);
        mModel.Add("Pitch", 0, 0.5f);
        mModel.Add("Offset", 0, 0.5f);
        // The ratio's control maps 0..1 onto 1..3.
        mModel["Ratio"].mMapping.SetRange(1.0f, 3.0f);
    }

    static std::string Param(const std::string& param, const std::string& role)
    {
        return R"(<multiple_params param=")" + param + R"(" title=")" + role + R"("/>)";
    }

    /** A built screen of that size, laid out. */
    template <class T>
    T& BuildScreen(const std::string& tag, const std::string& params, int w, int h, const std::string& extra = "")
    {
        const std::string text = "<" + tag + " title=\"Screen\" x=\"0\" y=\"0\" w=\"" + std::to_string(w) + "\" h=\"" +
                                 std::to_string(h) + "\" " + extra + ">" + params + "</" + tag + ">";
        if (!Build(text))
            throw std::runtime_error(BuildError());
        T& screen = Built<T>("Screen");
        screen.setSize(w, h);
        screen.LayoutChildren();
        return screen;
    }

    std::string CompressorParams(bool ratioControl = true)
    {
        return Param("Threshold", "ThresholdView") + Param("Threshold", "ThresholdControl") +
               Param("Ratio", "RatioView") + (ratioControl ? Param("Ratio", "RatioControl") : "") +
               Param("MakeUp", "MakeUp");
    }

    std::string DelayParams(const std::string& synced = "Synced")
    {
        return Param("Time", "TimeView") + Param(synced, "TimeSyncView") + Param("Time", "TimeControl") +
               Param(synced, "TimeSyncControl") + Param("Sync", "Sync") + Param("Feedback", "FeedbackView") +
               Param("Feedback", "FeedbackControl") + Param("LowPass", "LPFreq") + Param("Spread", "StereoSpread") +
               Param("Width", "StereoWidth") + Param("PingPong", "Pingpong");
    }

    /** The pitch-shifting delay's roles; without "TimeSyncControl" when `synced` is empty. */
    std::string ShifterParams(const std::string& synced = "Synced")
    {
        return Param("Time", "TimeView") + Param(synced.empty() ? "Synced" : synced, "TimeSyncView") +
               Param("Time", "TimeControl") + (synced.empty() ? "" : Param(synced, "TimeSyncControl")) +
               Param("Sync", "Sync") + Param("Feedback", "Feedback") + Param("Pitch", "PitchShift") +
               Param("Pitch", "PitchShiftControl") + Param("Offset", "Offset");
    }
};

// ---------------------------------------------------------------- factory and binding

template <class T>
bool Is(const ui::SmartComponent* made)
{
    return dynamic_cast<const T*>(made) != nullptr;
}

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

std::string FlangerParams()
{
    return R"(<multiple_params param="Time" title="DelayView"/><multiple_params param="Time" title="DelayControl"/>)"
           R"(<multiple_params param="Feedback" title="FeedbackView"/>)"
           R"(<multiple_params param="Feedback" title="FeedbackControl"/>)";
}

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

std::string EnsembleParams()
{
    std::string params;
    for (const auto& [param, role] : std::vector<std::pair<std::string, std::string>>{{"Time", "RateHzView"},
                                                                                      {"Synced", "RateSyncedView"},
                                                                                      {"Time", "RateHzControl"},
                                                                                      {"Synced", "RateSyncedControl"},
                                                                                      {"Sync", "Sync"},
                                                                                      {"Feedback", "DepthView"},
                                                                                      {"Feedback", "DepthControl"}})
        params += R"(<multiple_params param=")" + param + R"(" title=")" + role + R"("/>)";
    return params;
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

std::string UnisonParams()
{
    return R"(<multiple_params param="Voices" title="VoicesView"/><multiple_params param="Voices" title="VoicesControl"/>)"
           R"(<multiple_params param="Spread" title="DetuneView"/><multiple_params param="Spread" title="DetuneControl"/>)"
           R"(<multiple_params param="Width" title="BlendView"/>)";
}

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

// ---------------------------------------------------------------- render pass

class ScreenPixelsTest : public ScreenTest
{
protected:
    ScreenPixelsTest() : mWindow(400, 200) {}

    /** The screen drawn as the views' pass does; every pixel, rows from the bottom. */
    std::vector<gltest::Pixel> Render(ui::SmartComponent& screen)
    {
        screen.SetRenderingContext(&mWindow.GetRecord());
        std::vector<gltest::Pixel> pixels;
        EXPECT_TRUE(mWindow.Run([&] {
            screen.RenderOpenGLWithinParentContext();
            std::vector<unsigned char> rgba(400 * 200 * 4);
            juce::gl::glReadPixels(0, 0, 400, 200, juce::gl::GL_RGBA, juce::gl::GL_UNSIGNED_BYTE, rgba.data());
            for (std::size_t i = 0; i < rgba.size(); i += 4)
                pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
        }));
        screen.SetRenderingContext(nullptr);
        if (const char* folder = std::getenv("ORVELLA_TEST_PNG_DIR"); folder != nullptr && pixels.size() == 400u * 200u)
        {
            juce::Image image(juce::Image::ARGB, 400, 200, true);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 400; ++x)
                {
                    const gltest::Pixel& p = pixels[static_cast<std::size_t>((199 - y) * 400 + x)];
                    image.setPixelAt(x, y,
                                     juce::Colour::fromRGB(static_cast<juce::uint8>(p.r), static_cast<juce::uint8>(p.g),
                                                           static_cast<juce::uint8>(p.b)));
                }
            juce::File file = juce::File(folder).getChildFile(screen.GetName() + ".png");
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        return pixels;
    }

    /** Pixels of about the colour in the rectangle (x, y from the bottom left). */
    static int Count(const std::vector<gltest::Pixel>& pixels, juce::Rectangle<int> area, int r, int g, int b)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const gltest::Pixel& p = pixels[static_cast<std::size_t>(y * 400 + x)];
                if (std::abs(p.r - r) <= 8 && std::abs(p.g - g) <= 8 && std::abs(p.b - b) <= 8)
                    ++count;
            }
        return count;
    }

    gltest::GLWindow mWindow;
};

TEST_F(ScreenPixelsTest, TheCompressorDrawsItsCurveAndShadesUnderIt)
{
    auto& screen = BuildScreen<qz::CompressorScreen>("compressorscreen", CompressorParams(), 400, 200,
                                                     "fg-color=\"FFFF0000\" pretty-alpha-amount=\"1\"");
    mModel.Change("Threshold", 0.5f);
    mModel.Change("Ratio", 0.5f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // The curve at x 100 (input 100 / 296): y = 0.338 x 160 + 20, about 74.
    EXPECT_GT(Count(pixels, {99, 70, 3, 9}, 255, 0, 0), 0) << "no curve";
    // Nothing above the curve's end (0.75 of the inner height: y 140) on the right.
    EXPECT_EQ(Count(pixels, {280, 150, 15, 30}, 255, 0, 0), 0);
    // Under the curve the shade reddens towards the top.
    const gltest::Pixel shade = pixels[static_cast<std::size_t>(100 * 400 + 250)];
    EXPECT_GT(shade.r, 60);
    EXPECT_LT(shade.g, 10);
    // A clean frame rebuilds nothing.
    const unsigned rebuilds = screen.GetRebuildCount();
    Render(screen);
    EXPECT_EQ(screen.GetRebuildCount(), rebuilds);
    mModel.Change("Threshold", 0.25f);
    Render(screen);
    EXPECT_EQ(screen.GetRebuildCount(), rebuilds + 1);
}

TEST_F(ScreenPixelsTest, TheDelayDrawsItsBarsAboveAndBelowTheCentreLine)
{
    auto& screen = BuildScreen<qz::DelayScreen>("delayscreen", DelayParams(), 400, 200,
                                                "fg-color=\"FF00FF00\" bg-color=\"FF0000FF\"");
    mModel.Change("Feedback", 1.0f);
    mModel.Change("LowPass", 1.0f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // The centre line at y 99, in the background colour.
    EXPECT_GT(Count(pixels, {0, 99, 400, 1}, 0, 0, 255), 300);
    // The first bar's caps: 80 pixels above and below the centre.
    EXPECT_GT(Count(pixels, {0, 178, 16, 3}, 0, 255, 0), 0);
    EXPECT_GT(Count(pixels, {0, 19, 16, 3}, 0, 255, 0), 0);
    // Between the bars nothing is drawn.
    EXPECT_EQ(Count(pixels, {20, 110, 10, 60}, 0, 255, 0), 0);
}

TEST_F(ScreenPixelsTest, TheShifterDrawsItsDotsOnTheGridWithTheOffsetsEllipses)
{
    auto& screen = BuildScreen<qz::PitchShiftDelayScreen>("pitchshiftdelayscreen", ShifterParams(), 400, 200,
                                                          "fg-color=\"FF00FF00\" bg-color=\"FF0000FF\"");
    mModel.Change("Time", 0.75f);
    mModel.Change("Feedback", 1.0f);
    mModel.Change("Pitch", 0.5f);
    mModel.Change("Offset", 1.0f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // The base line across the middle (y 100) in the background colour,
    // a grid line on the inner area's bottom edge (y 19) and top (y 179).
    EXPECT_GT(Count(pixels, {0, 99, 400, 1}, 0, 0, 255), 300);
    EXPECT_GT(Count(pixels, {0, 19, 400, 1}, 0, 0, 255), 300);
    EXPECT_GT(Count(pixels, {0, 179, 400, 1}, 0, 0, 255), 300);
    // Four dots (unit 4.8): the first at x 7.2, the last at 395.2, opaque green.
    for (const int x : {7, 136, 266, 395})
        EXPECT_GT(Count(pixels, {x - 2, 98, 4, 4}, 0, 255, 0), 8) << "no dot at " << x;
    // Between the dots, on the base line, no green.
    EXPECT_EQ(Count(pixels, {60, 90, 20, 20}, 0, 255, 0), 0);
    // The ellipse reaches 19 pixels above the first dot, translucent over the background.
    const gltest::Pixel veil = pixels[static_cast<std::size_t>(115 * 400 + 7)];
    EXPECT_GT(veil.g, 40);
    EXPECT_LT(veil.g, 120);
    EXPECT_LT(pixels[static_cast<std::size_t>(123 * 400 + 7)].g, 20);
}

TEST_F(ScreenPixelsTest, TheFlangerDrawsTwoCopiesOfItsWaveAndShadesUnderTheSecond)
{
    auto& screen = BuildScreen<qz::FlangerScreen>("flangerscreen", FlangerParams(), 400, 200,
                                                  "fg-color=\"FFFF0000\" bg-color=\"FF0000FF\"");
    mModel.Change("Feedback", 1.0f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // W 400: the wave is 280 long, peaking 160 above the bottom padding of 20 at x 70;
    // at no delay the copies start at 50 and 70, so their peaks stand at x 120 and 140.
    EXPECT_GT(Count(pixels, {118, 176, 5, 6}, 255, 0, 0), 0) << "no first copy";
    EXPECT_GT(Count(pixels, {138, 176, 5, 6}, 255, 0, 0), 0) << "no second copy";
    // Left of both copies nothing of the wave's colour is drawn at its peak height.
    EXPECT_EQ(Count(pixels, {0, 170, 40, 12}, 255, 0, 0), 0);
    // The centre line (y 99) in the background colour, left of the copies.
    EXPECT_GT(Count(pixels, {0, 99, 40, 1}, 0, 0, 255), 30);
    // Under the second copy's crest the shade reddens towards the top; none outside the wave.
    const gltest::Pixel shade = pixels[static_cast<std::size_t>(160 * 400 + 140)];
    EXPECT_GT(shade.r, 40);
    EXPECT_LT(shade.g, 10);
    const gltest::Pixel outside = pixels[static_cast<std::size_t>(160 * 400 + 300)];
    EXPECT_LT(outside.r, 10);
    // The delay and the feedback move the copies and the shade without a new wave.
    const unsigned rebuilds = screen.GetRebuildCount();
    mModel.Change("Time", 1.0f);
    mModel.Change("Feedback", 0.0f);
    const std::vector<gltest::Pixel> moved = Render(screen);
    EXPECT_EQ(screen.GetRebuildCount(), rebuilds);
    // At full delay the copies start at 0 and 120: peaks at x 70 and 190.
    EXPECT_GT(Count(moved, {68, 176, 5, 6}, 255, 0, 0), 0);
    EXPECT_GT(Count(moved, {188, 176, 5, 6}, 255, 0, 0), 0);
    EXPECT_EQ(Count(moved, {115, 176, 30, 6}, 255, 0, 0), 0);
    EXPECT_LT(moved[static_cast<std::size_t>(160 * 400 + 190)].r, shade.r);
    // A new size builds the wave again.
    screen.setSize(300, 200);
    Render(screen);
    EXPECT_EQ(screen.GetRebuildCount(), rebuilds + 1);
}

TEST_F(ScreenPixelsTest, TheEnsembleDrawsItsGhostsInTheDepthColourAroundTheShiftedWave)
{
    auto& screen = BuildScreen<qz::Jun6ChorusScreen>("jun6chorusscreen", EnsembleParams(), 400, 200,
                                                     "fg-color=\"FFFF0000\" depth-color=\"FF00FF00\"");
    // No depth: every ghost on the shifted copy (peak at 120 + 70), none beside it.
    const std::vector<gltest::Pixel> still = Render(screen);
    ASSERT_EQ(still.size(), 400u * 200u);
    EXPECT_EQ(Count(still, {210, 176, 40, 6}, 0, 255, 0), 0);
    // Full depth and rate: ghosts every 16.8 pixels; the farthest (5 x 16.8 right of
    // the shifted copy's peak, x 274) in the full depth colour.
    mModel.Change("Feedback", 1.0f);
    mModel.Change("Time", 1.0f);
    const std::vector<gltest::Pixel> spread = Render(screen);
    EXPECT_GT(Count(spread, {272, 176, 5, 6}, 0, 255, 0), 0) << "no farthest ghost";
    EXPECT_GT(Count(spread, {104, 176, 5, 6}, 0, 255, 0), 0) << "no farthest ghost on the left";
}

TEST_F(ScreenPixelsTest, TheStereoPanShadesItsFanTowardsTheArc)
{
    auto& screen = BuildScreen<qz::StereoPanScreen>("stereopanscreen", Param("Width", "View"), 400, 200,
                                                    "fg-color=\"FFFF0000\" bg-color=\"FF0000FF\"");
    mModel.Change("Width", 0.5f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // The arc's top at the centre: y 40 + 120 = 160, in the foreground colour.
    EXPECT_GT(Count(pixels, {195, 158, 10, 4}, 255, 0, 0), 0) << "no arc";
    // The shade: stronger near the arc than near the apex, none outside the fan.
    const gltest::Pixel nearArc = pixels[static_cast<std::size_t>(150 * 400 + 210)];
    const gltest::Pixel nearApex = pixels[static_cast<std::size_t>(60 * 400 + 205)];
    EXPECT_GT(nearArc.r, nearApex.r);
    EXPECT_GT(nearArc.r, 40);
    EXPECT_LT(pixels[static_cast<std::size_t>(60 * 400 + 340)].r, 5);
    // The centre line in the background colour from the foot up.
    EXPECT_GT(Count(pixels, {199, 0, 1, 30}, 0, 0, 255), 25);
    // The same width again rebuilds nothing.
    const unsigned rebuilds = screen.GetRebuildCount();
    mModel.Change("Width", 0.5f);
    Render(screen);
    EXPECT_EQ(screen.GetRebuildCount(), rebuilds);
}

TEST_F(ScreenPixelsTest, TheUnisonBarsFadeFromTheirFootToTheirTop)
{
    mModel.Add("Voices", 4, 0.0f);
    auto& screen = BuildScreen<qz::UnisonScreen>("unison-screen", UnisonParams(), 400, 200, "fg-color=\"FFFF0000\"");
    mModel.Change("Spread", 1.0f);
    mModel.Change("Width", 1.0f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // Three bars over the whole inner width (24 to 376): the centre one from x 198.5.
    const auto red = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 400 + x)].r; };
    EXPECT_GT(red(200, 18), 150);
    EXPECT_LT(red(200, 180), red(200, 18));
    EXPECT_GT(red(200, 180), 20);
    EXPECT_GT(red(24, 18), 150);
    EXPECT_GT(red(374, 18), 150);
    // Nothing between the bars nor under their foot.
    EXPECT_EQ(red(100, 18), 0);
    EXPECT_EQ(red(300, 100), 0);
    EXPECT_EQ(red(200, 10), 0);
}

TEST_F(ScreenPixelsTest, AFlangerFrameWithoutAWaveLeavesTheMatrixStackAsItFoundIt)
{
    for (const int width : {2, 400})
    {
        SCOPED_TRACE(width);
        auto& screen = BuildScreen<qz::Jun6ChorusScreen>("jun6chorusscreen", EnsembleParams(), width, 200);
        screen.SetRenderingContext(&mWindow.GetRecord());
        int depth = -1;
        EXPECT_TRUE(mWindow.Run([&] {
            juce::gl::glMatrixMode(juce::gl::GL_MODELVIEW);
            int before = -1;
            juce::gl::glGetIntegerv(juce::gl::GL_MODELVIEW_STACK_DEPTH, &before);
            screen.RenderOpenGLWithinParentContext();
            juce::gl::glGetIntegerv(juce::gl::GL_MODELVIEW_STACK_DEPTH, &depth);
            depth -= before;
        }));
        screen.SetRenderingContext(nullptr);
        EXPECT_EQ(depth, 0);
    }
    for (const int width : {2, 400})
    {
        SCOPED_TRACE(width);
        auto& screen = BuildScreen<qz::FlangerScreen>("flangerscreen", FlangerParams(), width, 200);
        screen.SetRenderingContext(&mWindow.GetRecord());
        int before = -1, after = -1;
        EXPECT_TRUE(mWindow.Run([&] {
            juce::gl::glMatrixMode(juce::gl::GL_MODELVIEW);
            juce::gl::glGetIntegerv(juce::gl::GL_MODELVIEW_STACK_DEPTH, &before);
            screen.RenderOpenGLWithinParentContext();
            juce::gl::glGetIntegerv(juce::gl::GL_MODELVIEW_STACK_DEPTH, &after);
        }));
        screen.SetRenderingContext(nullptr);
        EXPECT_EQ(after, before);
    }
}

/** The window's pixels after a frame as the views' pass draws it: the screen's
    opaque background filled over its viewport (unless the screen fills it),
    then the screen, inside a scissor box narrower than the viewport, over a
    window of another colour. */
template <class Screen>
std::vector<unsigned char> FrameOver(gltest::GLWindow& window, Screen& screen, juce::Rectangle<int> viewport,
                                     juce::Colour background, bool keep)
{
    namespace gl = juce::gl;
    screen.SetKeepsPicture(keep);
    screen.SetRenderingContext(&window.GetRecord());
    std::vector<unsigned char> rgba(400 * 200 * 4);
    EXPECT_TRUE(window.Run([&] {
        gl::glClearColor(0.1f, 0.5f, 0.9f, 1.0f);
        gl::glClear(gl::GL_COLOR_BUFFER_BIT | gl::GL_STENCIL_BUFFER_BIT);
        gl::glViewport(viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
        gl::glEnable(gl::GL_SCISSOR_TEST);
        gl::glScissor(viewport.getX() + 5, viewport.getY() + 3, viewport.getWidth() - 10, viewport.getHeight() - 6);
        gl::glEnable(gl::GL_BLEND);
        gl::glBlendFuncSeparate(gl::GL_SRC_ALPHA, gl::GL_ONE_MINUS_SRC_ALPHA, gl::GL_ONE_MINUS_DST_ALPHA, gl::GL_ONE);
        // No fill under a screen that fills its own background.
        if (!screen.DrawsWithBackgroundColour())
            qz::IFXScreen::FillViewport(background);
        screen.RenderOpenGLWithinParentContext();
        gl::glDisable(gl::GL_SCISSOR_TEST);
        gl::glViewport(0, 0, 400, 200);
        gl::glReadPixels(0, 0, 400, 200, gl::GL_RGBA, gl::GL_UNSIGNED_BYTE, rgba.data());
    }));
    screen.SetRenderingContext(nullptr);
    return rgba;
}

/** The bytes in which two pictures of 400 x 200 differ by more than the
    tolerance, with the first few (x, y from the bottom, channel, the two
    values); and, in `differing`, how many differ at all. */
std::string Differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tolerance,
                        std::size_t& differing)
{
    differing = 0;
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    std::size_t count = 0;
    std::string first;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        differing += a[i] != b[i] ? 1u : 0u;
        if (std::abs(a[i] - b[i]) > tolerance && ++count <= 6)
            first += " (" + std::to_string(i / 4 % 400) + ", " + std::to_string(i / 4 / 400) + ") " + "rgba"[i % 4] +
                     " " + std::to_string(a[i]) + "/" + std::to_string(b[i]);
    }
    return count == 0 ? "" : std::to_string(count) + " bytes:" + first;
}

/** A view changed since its last frame, drawn directly, from its kept
    picture and once more clean: the picture is drawn again once, never in
    the clean frame, and both kept frames show the direct frame's pixels —
    exactly at the window's origin; away from it Mesa's interpolation may
    round a shade one step apart on a few pixels. The direct frame. */
template <class View>
std::vector<unsigned char> ExpectKeptFramesShowTheDirectOne(gltest::GLWindow& window, View& view,
                                                            juce::Rectangle<int> viewport, bool atOrigin,
                                                            juce::Colour background, unsigned& pictures)
{
    const std::vector<unsigned char> direct = FrameOver(window, view, viewport, background, false);
    const std::vector<unsigned char> kept = FrameOver(window, view, viewport, background, true);
    EXPECT_EQ(view.GetPictureCount(), pictures + 1) << "the picture was not drawn again";
    pictures = view.GetPictureCount();
    const std::vector<unsigned char> clean = FrameOver(window, view, viewport, background, true);
    EXPECT_EQ(view.GetPictureCount(), pictures) << "a clean frame drew the picture again";
    const int tolerance = atOrigin ? 0 : 1;
    std::size_t differing = 0;
    EXPECT_EQ(Differences(direct, kept, tolerance, differing), "");
    EXPECT_LE(differing, direct.size() / 1000);
    EXPECT_EQ(Differences(direct, clean, tolerance, differing), "");
    EXPECT_LE(differing, direct.size() / 1000);
    return direct;
}

TEST_F(ScreenPixelsTest, AKeptPictureShowsEveryScreensPixelsAsDrawingItDirectly)
{
    const struct
    {
        const std::string& tag;
        const std::vector<std::string>& roles;
    } screens[] = {
        {qz::CompressorScreen::kTag, qz::CompressorScreen::Roles()},
        {qz::DelayScreen::kTag, qz::DelayScreen::Roles()},
        {qz::PitchShiftDelayScreen::kTag, qz::PitchShiftDelayScreen::Roles()},
        {qz::DriveScreen::kTag, qz::DriveScreen::Roles()},
        {qz::BitCrusherScreen::kTag, qz::BitCrusherScreen::Roles()},
        {qz::MultiDistScreen::kTag, qz::MultiDistScreen::Roles()},
        {qz::WaveFolderScreen::kTag, qz::WaveFolderScreen::Roles()},
        {qz::ReverbScreen::kTag, qz::ReverbScreen::Roles()},
        {qz::FlangerScreen::kTag, qz::FlangerScreen::Roles()},
        {qz::Jun6ChorusScreen::kTag, qz::Jun6ChorusScreen::Roles()},
        {qz::StereoPanScreen::kTag, qz::StereoPanScreen::Roles()},
        {qz::UnisonScreen::kTag, qz::UnisonScreen::Roles()},
    };
    const juce::Colour background(0xFF202428u);
    const juce::Rectangle<int> whole(0, 0, 400, 200), inset(30, 20, 320, 150);
    for (const auto& entry : screens)
    {
        SCOPED_TRACE(entry.tag);
        std::vector<std::string> names;
        std::string params;
        for (const std::string& role : entry.roles)
        {
            names.push_back(entry.tag + " " + role);
            mModel.Add(names.back(), 0, 0.5f);
            params += Param(names.back(), role);
        }
        auto& screen = BuildScreen<qz::IFXScreen>(
            entry.tag, params, 400, 200, "fg-color=\"FFE0A030\" bg-color=\"FF202428\" pretty-alpha-amount=\"0.6\"");
        unsigned pictures = screen.GetPictureCount();
        // Each step changes every value (or, in step 3, only the alpha colour,
        // and in step 4 the viewport); each picture is drawn directly, then
        // kept and copied, then copied once more in a clean frame.
        for (int step = 0; step < 6; ++step)
        {
            SCOPED_TRACE(step);
            if (step == 3)
                screen.SetAlphaColour("A04080FF");
            else if (step != 4)
                for (std::size_t i = 0; i < names.size(); ++i)
                    mModel.Change(
                        names[i],
                        std::fmod(0.37f * static_cast<float>(step) + 0.23f * static_cast<float>(i) + 0.11f, 1.0f));
            const juce::Rectangle<int> viewport = step >= 4 ? inset : whole;
            const std::vector<unsigned char> direct =
                ExpectKeptFramesShowTheDirectOne(mWindow, screen, viewport, viewport == whole, background, pictures);
            // The screen drew something of its own over the background.
            std::size_t foreground = 0;
            for (std::size_t i = 0; i + 3 < direct.size(); i += 4)
                foreground += direct[i] > 0x60 && direct[i + 2] < 0x60 ? 1u : 0u;
            EXPECT_GT(foreground, 20u);
        }
        // Without an opaque background nothing is kept.
        screen.GetDrawable().SetBackgroundColour(juce::Colour(0x80202428u));
        FrameOver(mWindow, screen, whole, background, true);
        EXPECT_EQ(screen.GetPictureCount(), pictures);
    }
}

// ---------------------------------------------------------------- multiband compressor

/** The three-band compressor's fifteen values: thresholds over -60..0 dB
    (one decimal), ratios over 1..100, the two band switches and the mode. */
class MultiBandTest : public ScreenTest
{
protected:
    MultiBandTest()
    {
        for (const char* band : {"low-", "mid-", "high-"})
            for (const char* side : {"below-", "above-"})
            {
                const std::string name = std::string(band) + side;
                ModelParam& threshold = mModel.Add(name + "thresh", 0, 0.5f);
                threshold.mMapping.SetRange(-60.0f, 0.0f);
                threshold.mMapping.SetUserValues(1, 0);
                threshold.mDefault = std::string(side) == "below-" ? 0.25f : 0.75f;
                ModelParam& ratio = mModel.Add(name + "ratio", 0, 0.5f);
                ratio.mMapping.SetRange(1.0f, 100.0f);
                ratio.mDefault = 1.0f;
            }
        mModel.Add("low-onoff", 2, 1.0f);
        mModel.Add("high-onoff", 2, 1.0f);
        mModel.Add("mode", 2, 0.0f);
    }
    static std::string Params()
    {
        std::string params;
        for (const std::string& role : qz::MultiBandCompScreen::Roles())
            params += Param(role, role);
        return params;
    }
    qz::MultiBandCompScreen& Screen(int w = 300, int h = 100)
    {
        return BuildScreen<qz::MultiBandCompScreen>(
            "multibandcompscreen", Params(), w, h,
            R"(fg-color="FFFFC000" border-color="FF808080" bg-color="FF000000")");
    }
};

TEST_F(MultiBandTest, TheFactoryBindsTheFifteenValuesAndRefusesAnother)
{
    const std::vector<std::string>& roles = qz::MultiBandCompScreen::Roles();
    ASSERT_EQ(roles.size(), 15u);
    EXPECT_EQ(roles[0], "low-below-thresh");
    EXPECT_EQ(roles[3], "low-above-ratio");
    EXPECT_EQ(roles[5], "mid-below-ratio");
    EXPECT_EQ(roles[10], "high-above-thresh");
    EXPECT_EQ(roles[12], "low-onoff");
    EXPECT_EQ(roles[14], "mode");
    qz::MultiBandCompScreen& screen = Screen();
    for (std::size_t role = 0; role < roles.size(); ++role)
        EXPECT_EQ(screen.GetRoleParamId(role), static_cast<int>(mModel[roles[role]].mId)) << roles[role];
    XmlElement element("<multibandcompscreen>" + Param("low-below-thresh", "mid-onoff") + "</multibandcompscreen>");
    try
    {
        qz::CreateFXScreen(element.Node(), "Bands", Shared());
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("Bands : unsupported parameter mid-onoff"), std::string::npos)
            << error.what();
    }
}

TEST_F(MultiBandTest, TheHandlesStandInTheirColumnsAndTheMidSpreadsOverHiddenNeighbours)
{
    const std::array<float, 6> f = {0.1f, 0.9f, 0.2f, 0.8f, 0.3f, 0.7f};
    const struct
    {
        bool mLow, mHigh, mMode;
        float mMidX, mMidW;
    } cases[] = {{true, true, false, 110.0f, 80.0f},
                 {false, true, false, 10.0f, 180.0f},
                 {false, false, false, 10.0f, 280.0f},
                 {true, false, false, 110.0f, 180.0f},
                 {true, true, true, 110.0f, 80.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mLow << c.mHigh << c.mMode);
        const qz::MultiBandCompScreen::Handles h =
            qz::MultiBandCompScreen::LayOut(300.0f, 100.0f, c.mLow, c.mHigh, c.mMode, f);
        EXPECT_EQ(h[0].isEmpty(), !c.mLow || c.mMode);
        EXPECT_EQ(h[1].isEmpty(), !c.mLow);
        EXPECT_EQ(h[2].isEmpty(), c.mMode);
        EXPECT_EQ(h[4].isEmpty(), !c.mHigh || c.mMode);
        EXPECT_EQ(h[5].isEmpty(), !c.mHigh);
        // Centred on the threshold's height, 8 % of the height high.
        EXPECT_FLOAT_EQ(h[3].getX(), c.mMidX);
        EXPECT_FLOAT_EQ(h[3].getWidth(), c.mMidW);
        EXPECT_NEAR(h[3].getY(), (0.96f - 0.8f) * 100.0f, 1e-4f);
        EXPECT_NEAR(h[3].getCentreY(), (1.0f - 0.8f) * 100.0f, 1e-4f);
        EXPECT_NEAR(h[3].getHeight(), 8.0f, 1e-4f);
        if (c.mLow)
        {
            EXPECT_FLOAT_EQ(h[1].getX(), 10.0f);
            EXPECT_FLOAT_EQ(h[1].getWidth(), 80.0f);
        }
        if (c.mHigh)
        {
            EXPECT_FLOAT_EQ(h[5].getX(), 210.0f);
        }
    }
}

TEST_F(MultiBandTest, TheLevelScaleWidensTheThresholdsRangeByFiveAndTheHandlesFollowTheirValues)
{
    qz::MultiBandCompScreen& screen = Screen();
    EXPECT_FLOAT_EQ(screen.GetLevelScale().GetMinimum(), -65.0f);
    EXPECT_FLOAT_EQ(screen.GetLevelScale().GetMaximum(), 5.0f);
    // -30 dB is 35 of 70 up the scale: the handle's centre at half the height.
    mModel.Change("mid-above-thresh", 0.5f);
    EXPECT_NEAR(screen.GetHandles()[3].getCentreY(), 50.0f, 1e-3f);
    // 0 dB, 65 of 70 up.
    mModel.Change("mid-above-thresh", 1.0f);
    EXPECT_NEAR(screen.GetHandles()[3].getCentreY(), 100.0f * 5.0f / 70.0f, 1e-3f);
    // Without the low band the mid one starts at the left; without below thresholds none of them shows.
    mModel.Change("low-onoff", 0.0f);
    EXPECT_TRUE(screen.GetHandles()[0].isEmpty());
    EXPECT_FLOAT_EQ(screen.GetHandles()[2].getX(), 10.0f);
    mModel.Change("mode", 1.0f);
    EXPECT_TRUE(screen.GetHandles()[2].isEmpty());
    // The value texts: the plain value with its mapping's precision.
    EXPECT_EQ(screen.GetValueText(6), "0.0");
    mModel.Change("mid-above-thresh", 0.7957f);
    EXPECT_EQ(screen.GetValueText(6), "-12.3");
}

TEST_F(MultiBandTest, EachZoneIsFoundByItsHandleOrTheSpaceBeyondIt)
{
    qz::MultiBandCompScreen& screen = Screen();
    mModel.Change("mid-below-thresh", 0.25f); // -45 dB
    mModel.Change("mid-above-thresh", 0.75f); // -15 dB
    const qz::MultiBandCompScreen::Handles& h = screen.GetHandles();
    const float below = h[2].getCentreY(), above = h[3].getCentreY();
    ASSERT_GT(below, above);
    const struct
    {
        float mX, mY;
        int mZone;
    } cases[] = {{150.0f, below, 4},
                 {150.0f, 98.0f, 5},
                 {150.0f, above, 6},
                 {150.0f, 2.0f, 7},
                 {150.0f, 0.5f * (below + above), 12},
                 {100.0f, 98.0f, 12}, // between the low and the mid columns' handles
                 {195.0f, 2.0f, 12},
                 {20.0f, 98.0f, 1},
                 {290.0f, 2.0f, 12}, // the right edge is outside
                 {280.0f, 2.0f, 11}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mX << "," << c.mY);
        screen.HoverAt({c.mX, c.mY});
        EXPECT_EQ(screen.GetHoverZone(), c.mZone);
        EXPECT_EQ(screen.GetTooltipFlag(), c.mZone != qz::MultiBandCompScreen::kNoZone);
        std::vector<lib::TooltipEntry> entries;
        screen.FillTooltipEntries(entries);
        ASSERT_EQ(entries.size(), c.mZone == qz::MultiBandCompScreen::kNoZone ? 0u : 1u);
        if (!entries.empty())
        {
            EXPECT_EQ(
                entries[0].mParamId,
                static_cast<int>(mModel[qz::MultiBandCompScreen::Roles()[static_cast<std::size_t>(c.mZone)]].mId));
        }
    }
    // Without below handles the space under the thresholds is no zone.
    mModel.Change("mode", 1.0f);
    screen.HoverAt({150.0f, 98.0f});
    EXPECT_EQ(screen.GetHoverZone(), qz::MultiBandCompScreen::kNoZone);
}

TEST_F(MultiBandTest, ThresholdsNeverCrossAndRatiosDragIncrementallyOver600Pixels)
{
    qz::MultiBandCompScreen& screen = Screen();
    mModel.Change("low-below-thresh", 0.25f);
    mModel.Change("low-above-thresh", 0.5f);
    // The below handle up by 40 of the 100 pixels: past the above threshold, which follows.
    const juce::Point<float> start = screen.GetHandles()[0].getCentre();
    screen.HoverAt(start);
    ASSERT_EQ(screen.GetHoverZone(), 0);
    screen.PressAt(start);
    screen.DragTo(start.translated(0.0f, -40.0f), false);
    EXPECT_NEAR(mModel["low-below-thresh"].mValue, 0.65f, 1e-5f);
    EXPECT_NEAR(mModel["low-above-thresh"].mValue, 0.65f, 1e-5f);
    // The above handle down under the below threshold pushes it down.
    mModel.Change("low-below-thresh", 0.4f);
    mModel.Change("low-above-thresh", 0.8f);
    const juce::Point<float> above = screen.GetHandles()[1].getCentre();
    screen.HoverAt(above);
    ASSERT_EQ(screen.GetHoverZone(), 2);
    screen.PressAt(above);
    screen.DragTo(above.translated(0.0f, 50.0f), false);
    EXPECT_NEAR(mModel["low-above-thresh"].mValue, 0.3f, 1e-5f);
    EXPECT_NEAR(mModel["low-below-thresh"].mValue, 0.3f, 1e-5f);
    // A double-click returns the threshold to its default; the other stays under it.
    screen.ResetHovered();
    EXPECT_FLOAT_EQ(mModel["low-above-thresh"].mValue, 0.75f);
    EXPECT_NEAR(mModel["low-below-thresh"].mValue, 0.3f, 1e-5f);
    // The ratio over the above handle: 60 pixels are a tenth, with ctrl a hundredth, step by step.
    screen.HoverAt({20.0f, 1.0f});
    ASSERT_EQ(screen.GetHoverZone(), 3);
    screen.PressAt({20.0f, 1.0f});
    screen.DragTo({20.0f, -29.0f}, false);
    screen.DragTo({20.0f, -59.0f}, false);
    EXPECT_NEAR(mModel["low-above-ratio"].mValue, 0.6f, 1e-5f);
    screen.DragTo({20.0f, 1.0f}, true);
    EXPECT_NEAR(mModel["low-above-ratio"].mValue, 0.59f, 1e-5f);
    screen.ResetHovered();
    EXPECT_FLOAT_EQ(mModel["low-above-ratio"].mValue, 1.0f);
    // Off every zone nothing is edited.
    int edits = 0;
    for (const std::string& role : qz::MultiBandCompScreen::Roles())
        edits += mModel[role].mEdits;
    screen.HoverAt({100.0f, 50.0f});
    screen.PressAt({100.0f, 50.0f});
    screen.DragTo({100.0f, 0.0f}, false);
    screen.ResetHovered();
    int after = 0;
    for (const std::string& role : qz::MultiBandCompScreen::Roles())
        after += mModel[role].mEdits;
    EXPECT_EQ(after, edits);
}

TEST_F(MultiBandTest, TheGridShowsOutsideTheZonesAndASqueezedZoneIsFilledInTheBlend)
{
    qz::MultiBandCompScreen& screen = Screen(300, 140);
    // The mid band alone, across the screen; its thresholds at -45 and -15 dB
    // (centre lines at 100 and 40), its ratios at 1: the zones' scales are
    // the level scale itself.
    mModel.Change("low-onoff", 0.0f);
    mModel.Change("high-onoff", 0.0f);
    mModel.Change("mid-below-thresh", 0.25f);
    mModel.Change("mid-above-thresh", 0.75f);
    mModel.Change("mid-below-ratio", 0.0f);
    mModel.Change("mid-above-ratio", 0.0f);
    const qz::MultiBandCompScreen::Handles& h = screen.GetHandles();
    ASSERT_NEAR(h[2].getCentreY(), 100.0f, 1e-3f);
    ASSERT_NEAR(h[3].getCentreY(), 40.0f, 1e-3f);
    int paints = 0;
    const auto paint = [&] {
        juce::Image image(juce::Image::ARGB, 300, 140, true);
        {
            juce::Graphics g(image);
            screen.PaintBackground(g);
        }
        // Each picture as a PNG, for a look, when a folder is given.
        if (const char* folder = std::getenv("ORVELLA_TEST_PNG_DIR"); folder != nullptr)
        {
            juce::File file = juce::File(folder).getChildFile("multibandcomp-" + std::to_string(++paints) + ".png");
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        return image;
    };
    const juce::Colour grey(0xFF808080u), amber(0xFFFFC000u);
    // The level scale's lines every 10 dB, at (5 - level) / 70 of the height from the top.
    const auto rowOf = [](float level) { return static_cast<int>(std::lround((5.0f - level) * 2.0f)); };
    juce::Image image = paint();
    for (const float level : {-60.0f, -30.0f, 0.0f})
    {
        EXPECT_EQ(image.getPixelAt(5, rowOf(level)), grey) << level;
        EXPECT_EQ(image.getPixelAt(5, rowOf(level) + 5).getAlpha(), 0) << level;
    }
    // Between the thresholds the column shows the grid; in the zones their own lines.
    EXPECT_EQ(image.getPixelAt(150, rowOf(-30.0f)), grey);
    EXPECT_EQ(image.getPixelAt(150, rowOf(-10.0f)), grey);
    EXPECT_EQ(image.getPixelAt(150, rowOf(-50.0f)), grey);
    EXPECT_EQ(image.getPixelAt(150, rowOf(-50.0f) + 5).getAlpha(), 0);
    // The zones' outlines in the foreground colour, the border lines across the top and bottom.
    EXPECT_EQ(image.getPixelAt(static_cast<int>(h[3].getX()) + 1, 20), amber);
    EXPECT_EQ(image.getPixelAt(static_cast<int>(h[2].getRight()) - 1, 120), amber);
    EXPECT_EQ(image.getPixelAt(150, 1), grey);
    EXPECT_EQ(image.getPixelAt(150, 138), grey);

    // A ratio of 100 puts 200 steps of 10 dB into the 40 pixels beyond the
    // above threshold, where 20 lines fit: the zone is filled, blended
    // (1 - 20/200)^5 of the way from the border colour to the foreground.
    mModel.Change("mid-above-ratio", 1.0f);
    image = paint();
    const float blend = std::pow(1.0f - 20.0f / 200.0f, 5.0f);
    EXPECT_EQ(image.getPixelAt(150, 20), grey.interpolatedWith(amber, blend));
    EXPECT_EQ(image.getPixelAt(150, rowOf(-30.0f)), grey);
    // The alpha colour, when set, is what the blend goes towards; a text that is no number keeps it.
    screen.SetAlphaColour("FF0000FF");
    screen.SetAlphaColour("no colour");
    EXPECT_EQ(screen.GetAlphaColour(), 0xFF0000FFu);
    mModel.Change("mid-below-ratio", 1.0f);
    image = paint();
    EXPECT_EQ(image.getPixelAt(150, 120), grey.interpolatedWith(juce::Colour(0xFF0000FFu), blend));
    EXPECT_EQ(image.getPixelAt(150, 20), grey.interpolatedWith(juce::Colour(0xFF0000FFu), blend));
}

// ---------------------------------------------------------------- wavetable frame view

/** A memory of two slots whose samples the test puts in as the decoder would. */
class FrameMemory : public ui::MultiSampleMemory
{
public:
    explicit FrameMemory(int index) : MultiSampleMemory("Tables", nullptr, {}, {9001, 9002}, index, 60000, nullptr) {}
    ~FrameMemory() override { StopDecoding(); }
    /** A table of `frames` frames, value(frame, i) at index i of a frame. */
    template <class F>
    void Put(std::int64_t slot, std::size_t frames, F value)
    {
        SampleData sample;
        sample.channels = 1;
        sample.frames = static_cast<std::int64_t>(frames * qz::WTFrameVisualizer::kFrameSize);
        for (std::size_t f = 0; f < frames; ++f)
            for (std::size_t i = 0; i < qz::WTFrameVisualizer::kFrameSize; ++i)
                sample.left.push_back(value(f, i));
        TakeSample(slot, std::move(sample));
    }
    void Clear(std::int64_t slot) { TakeSample(slot, SampleData{}); }
};

class FrameViewTest : public ScreenPixelsTest
{
protected:
    FrameViewTest()
    {
        mModel.Add("Pos", 0, 0.0f);
        mModel.Add("PosControl", 0, 0.0f);
        mModel.Add("Morph", 2, 0.0f);
        mSampleMemories = {&mFirst, &mSecond};
        Shared().mSampleMemories = mSampleMemories;
    }
    // The memories go before the builder: it keeps none of them.
    ~FrameViewTest() override { Shared().mSampleMemories.clear(); }
    static std::string Params(bool control = true)
    {
        return Param("Pos", "wt-pos") + (control ? Param("PosControl", "wt-pos-cont") : "") + Param("Morph", "morph");
    }
    qz::WTFrameVisualizer& View(int w, int h, const std::string& extra = "", const std::string& params = Params())
    {
        return BuildScreen<qz::WTFrameVisualizer>("wt-frame-visualizer", params, w, h,
                                                  "memory-index=\"1\" listen-slot=\"0\" " + extra);
    }
    /** Each frame a level of its own across it: frame f at f / 8. */
    void PutLevels(std::size_t frames)
    {
        mSecond.Put(0, frames, [](std::size_t f, std::size_t) { return static_cast<float>(f) / 8.0f; });
    }
    FrameMemory mFirst{0}, mSecond{1};
};

TEST_F(FrameViewTest, TheFactoryFindsTheMemoryOfTheIndexAndRequiresIt)
{
    const struct
    {
        const char* mAttributes;
        const ui::MultiSampleMemory* mMemory;
    } cases[] = {{R"(memory-index="1" listen-slot="0")", &mSecond},
                 {R"(memory-index="0" listen-slot="0")", &mFirst},
                 {R"(memory-index="5" listen-slot="0")", nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mAttributes);
        XmlElement element(std::string("<wt-frame-visualizer ") + c.mAttributes + "/>");
        auto made = qz::CreateFXScreen(element.Node(), "Frame", Shared());
        auto* view = dynamic_cast<qz::WTFrameVisualizer*>(made.get());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->mMemory, c.mMemory);
        EXPECT_EQ(view->mSlot, 0);
    }
    XmlElement missing(R"(<wt-frame-visualizer listen-slot="0"/>)");
    try
    {
        qz::CreateFXScreen(missing.Node(), "Frame", Shared());
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_EQ(std::string(error.what()).rfind("Attribute (memory-index) required not defined", 0), 0u)
            << error.what();
    }
    XmlElement wrong(R"(<wt-frame-visualizer memory-index="1" listen-slot="0">)" + Param("Pos", "position") +
                     "</wt-frame-visualizer>");
    try
    {
        qz::CreateFXScreen(wrong.Node(), "Frame", Shared());
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("Frame : unsupported parameter position"), std::string::npos)
            << error.what();
    }
}

TEST_F(FrameViewTest, FramesAreResampledThroughTheirValuesAndTheFrameFollowsThePosition)
{
    std::vector<float> ramp(qz::WTFrameVisualizer::kFrameSize);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = std::sin(static_cast<float>(i) * 0.01f);
    // At whole read positions the interpolation gives the frame's own values.
    const std::vector<float> half = qz::WTFrameVisualizer::Resample(ramp.data(), 1024);
    ASSERT_EQ(half.size(), 1024u);
    for (const std::size_t i : {0u, 1u, 500u, 1023u})
        EXPECT_FLOAT_EQ(half[i], ramp[2 * i]) << i;
    // Between them a smooth curve through the neighbours.
    const std::vector<float> more = qz::WTFrameVisualizer::Resample(ramp.data(), 4096);
    EXPECT_NEAR(more[1001], std::sin(500.5f * 0.01f), 1e-4f);
    EXPECT_TRUE(qz::WTFrameVisualizer::Resample(ramp.data(), 0).empty());

    const struct
    {
        float mPosition;
        std::size_t mFrames, mShown;
    } frames[] = {{0.5f, 256, 128}, {1.0f, 256, 255}, {0.0f, 256, 0}, {0.999f, 2, 1}, {0.7f, 1, 0}, {2.0f, 4, 3}};
    for (const auto& c : frames)
        EXPECT_EQ(qz::WTFrameVisualizer::FrameIndex(c.mPosition, c.mFrames), c.mShown)
            << c.mPosition << " of " << c.mFrames;

    const std::vector<float> xs = qz::WTFrameVisualizer::XPositions(5);
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    // Levels 0, 1/8, 2/8 over three frames.
    const qz::WTFrameVisualizer::Frames levels = {std::vector<float>(5, 0.0f), std::vector<float>(5, 0.125f),
                                                  std::vector<float>(5, 0.25f)};
    const struct
    {
        float mPosition;
        bool mMorph;
        std::size_t mFrames;
        float mLevel;
    } curves[] = {{1.0f, true, 3, 0.25f},    // the last frame, no blend past it
                  {0.5f, true, 3, 0.125f},   // on the middle frame
                  {0.25f, true, 3, 0.0625f}, // half way between the first two
                  {0.25f, false, 3, 0.125f}, // without morphing frame trunc(0.25 x 4) = 1
                  {0.3f, true, 1, 0.0f},     // one frame: that frame
                  {0.9f, false, 1, 0.0f}};
    for (const auto& c : curves)
    {
        SCOPED_TRACE(testing::Message() << c.mPosition << " " << c.mMorph << " " << c.mFrames);
        std::vector<float> values;
        qz::WTFrameVisualizer::CurveValues(levels, c.mFrames, c.mPosition, c.mMorph, xs, values);
        ASSERT_EQ(values.size(), 5u);
        for (const float v : values)
            EXPECT_NEAR(v, c.mLevel, 1e-6f);
    }
    std::vector<float> none{1.0f};
    qz::WTFrameVisualizer::CurveValues(levels, 0, 0.5f, false, xs, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(FrameViewTest, TheViewReadsTheSlotsFramesAndSwapsInAFinishedSet)
{
    PutLevels(4);
    qz::WTFrameVisualizer& view = View(103, 100);
    // 103 pixels less the line's 3: 100 points per frame.
    EXPECT_EQ(view.GetState().mPointCount, 100u);
    ASSERT_EQ(view.GetState().mFrameCount, 4u);
    const std::shared_ptr<const qz::WTFrameVisualizer::Frames> before = view.GetState().mFrames;
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->size(), 4u);
    EXPECT_EQ((*before)[3].size(), 100u);
    EXPECT_NEAR((*before)[3][50], 3.0f / 8.0f, 1e-6f);
    // A new table is another set: the one the render thread may hold stays whole.
    PutLevels(2);
    EXPECT_EQ(view.GetState().mFrameCount, 2u);
    EXPECT_NE(view.GetState().mFrames, before);
    EXPECT_EQ(before->size(), 4u);
    EXPECT_NEAR((*before)[3][50], 3.0f / 8.0f, 1e-6f);
    // Another slot's table is not this view's.
    mSecond.Put(1, 3, [](std::size_t, std::size_t) { return 0.5f; });
    EXPECT_EQ(view.GetState().mFrameCount, 2u);

    // The curve: each point at its value of the height, less the line's width; the fill closes on the centre line.
    mModel.Change("Pos", 1.0f);
    std::vector<float> xs = qz::WTFrameVisualizer::XPositions(view.GetState().mPointCount), values, curve, fill;
    qz::WTFrameVisualizer::BuildVertices(view.GetState(), xs, values, curve, fill);
    ASSERT_EQ(values.size(), 100u);
    EXPECT_FALSE(curve.empty());
    ASSERT_EQ(fill.size(), 2u * 100u + 6u);
    EXPECT_FLOAT_EQ(fill[0], 1.5f);
    EXPECT_FLOAT_EQ(fill[1], 0.125f * 48.5f + 50.0f);
    EXPECT_FLOAT_EQ(fill[fill.size() - 5], 50.0f);
    EXPECT_FLOAT_EQ(fill[fill.size() - 1], fill[1]);
    // A narrower view than the line has no points and no curve.
    qz::WTFrameVisualizer& narrow = View(3, 100);
    EXPECT_EQ(narrow.GetState().mPointCount, 0u);
    qz::WTFrameVisualizer::BuildVertices(narrow.GetState(), {}, values, curve, fill);
    EXPECT_TRUE(curve.empty());
    EXPECT_TRUE(fill.empty());
}

TEST_F(FrameViewTest, TheAttributesSetTheFillAndABadFillModeIsRefused)
{
    qz::WTFrameVisualizer& view = View(100, 100, R"(curve-color="FF20C040" unipolar-fill="1" fill-mode="plain")");
    // The fill is the curve's colour at 30 % of its alpha: 76 of 255.
    EXPECT_EQ(view.GetState().mFillColour, 0x4C20C040u);
    EXPECT_EQ(view.GetState().mCurveColour, 0xFF20C040u);
    EXPECT_TRUE(view.GetState().mUnipolar);
    EXPECT_EQ(view.GetState().mFillMode, qz::WTFrameVisualizer::FillMode::kPlain);
    // Through the attributes map: the mode's texts, another text ignored.
    const ui::AttributesMap& map = view.GetAttributesMap();
    EXPECT_EQ(map.GetTypeName(), "wt-frame-visualizer");
    const ui::AttributesMap::Entry& mode = map.FindAttribute("fill-mode");
    EXPECT_EQ(mode.mGetter(view).ToString(), "plain");
    mode.mSetter(view, ui::AttributeValue("none"));
    EXPECT_EQ(view.GetState().mFillMode, qz::WTFrameVisualizer::FillMode::kNone);
    mode.mSetter(view, ui::AttributeValue("stripes"));
    EXPECT_EQ(mode.mGetter(view).ToString(), "none");
    map.FindAttribute("unipolar-fill").mSetter(view, ui::AttributeValue(false));
    EXPECT_FALSE(view.GetState().mUnipolar);
    map.FindAttribute("curve-thickness").mSetter(view, ui::AttributeValue(5.0f));
    EXPECT_FLOAT_EQ(view.GetState().mThickness, 5.0f);
    map.FindAttribute("curve-color").mSetter(view, ui::AttributeValue(ui::AttributeValue::Colour{0xFF0000FFu}));
    EXPECT_EQ(view.GetState().mCurveColour, 0xFF0000FFu);
    EXPECT_EQ(map.FindAttribute("fill-color").mGetter(view).ToColour(), 0x4C20C040u);
    EXPECT_FALSE(Build(
        R"(<wt-frame-visualizer title="Bad" x="0" y="0" w="10" h="10" memory-index="1" listen-slot="0" fill-mode="stripes"/>)"));
    EXPECT_NE(BuildError().find("WTFrameVisualizer : invalid fill-mode stripes"), std::string::npos) << BuildError();
    // Without a "morph" parameter the attribute fixes the mode.
    qz::WTFrameVisualizer& fixed = View(100, 100, R"(morph="1")", Param("Pos", "wt-pos"));
    EXPECT_TRUE(fixed.GetState().mMorph);
}

TEST_F(FrameViewTest, TheThicknessAndTheFillsBaseSetThroughTheMapReshapeTheDrawnCurve)
{
    PutLevels(2);
    qz::WTFrameVisualizer& view = View(103, 100);
    mModel.Change("Pos", 1.0f);
    const std::vector<float>& fill = view.GetFillVertices();
    const auto lineWidth = [&view] {
        // The curve's strip over a level frame: its height is the line's width.
        const std::vector<float>& curve = view.GetCurveVertices();
        float low = 1e9f, high = -1e9f;
        for (std::size_t i = 1; i < curve.size(); i += 2)
        {
            low = std::min(low, curve[i]);
            high = std::max(high, curve[i]);
        }
        return high - low;
    };
    Render(view);
    ASSERT_EQ(fill.size(), 2u * 100u + 6u);
    EXPECT_FLOAT_EQ(fill[fill.size() - 5], 50.0f);
    EXPECT_NEAR(lineWidth(), 3.0f, 0.01f);
    // Unipolar: the fill closes on the bottom edge.
    const ui::AttributesMap& map = view.GetAttributesMap();
    map.FindAttribute("unipolar-fill").mSetter(view, ui::AttributeValue(true));
    Render(view);
    ASSERT_EQ(fill.size(), 2u * 100u + 6u);
    EXPECT_FLOAT_EQ(fill[fill.size() - 5], 0.0f);
    EXPECT_FLOAT_EQ(fill[fill.size() - 3], 0.0f);
    // A line of 7 pixels: 96 points from 3.5, the level of (100 - 7) / 2 over the centre.
    map.FindAttribute("curve-thickness").mSetter(view, ui::AttributeValue(7.0f));
    EXPECT_EQ(view.GetState().mPointCount, 96u);
    Render(view);
    ASSERT_EQ(fill.size(), 2u * 96u + 6u);
    EXPECT_FLOAT_EQ(fill[0], 3.5f);
    EXPECT_FLOAT_EQ(fill[1], 0.125f * 46.5f + 50.0f);
    EXPECT_NEAR(lineWidth(), 7.0f, 0.01f);
}

TEST_F(FrameViewTest, AnEmptiedSlotLeavesNoCurve)
{
    PutLevels(2);
    qz::WTFrameVisualizer& view = View(103, 100);
    Render(view);
    EXPECT_FALSE(view.GetCurveVertices().empty());
    mSecond.Clear(0);
    EXPECT_EQ(view.GetState().mFrames, nullptr);
    EXPECT_EQ(view.GetState().mFrameCount, 0u);
    Render(view);
    EXPECT_TRUE(view.GetCurveVertices().empty());
    EXPECT_TRUE(view.GetFillVertices().empty());
}

TEST_F(FrameViewTest, A600PixelDragUpMovesThePositionsControlAcrossItsRange)
{
    qz::WTFrameVisualizer& view = View(100, 100);
    view.BeginDragAt(700.0f);
    view.DragTo(400.0f);
    EXPECT_NEAR(mModel["PosControl"].mValue, 0.5f, 1e-6f);
    view.DragTo(100.0f);
    EXPECT_NEAR(mModel["PosControl"].mValue, 1.0f, 1e-6f);
    view.DragTo(-200.0f);
    EXPECT_FLOAT_EQ(mModel["PosControl"].mValue, 1.0f);
    // Without the control's parameter the mouse edits nothing.
    qz::WTFrameVisualizer& still = View(100, 100, "", Params(false));
    const int edits = mModel["Pos"].mEdits + mModel["Morph"].mEdits;
    still.BeginDragAt(700.0f);
    still.DragTo(100.0f);
    EXPECT_EQ(mModel["Pos"].mEdits + mModel["Morph"].mEdits, edits);
}

TEST_F(FrameViewTest, TheCurveIsDrawnAtTheFramesLevelAndFilledToTheCentreLine)
{
    // A table whose frame 1 stands at +0.5 over its whole width.
    mSecond.Put(0, 2, [](std::size_t f, std::size_t) { return f == 1 ? 0.5f : -0.5f; });
    qz::WTFrameVisualizer& view = View(400, 200, R"(curve-color="FFFF0000" fill-color="FF0000FF" fill-mode="plain")");
    mModel.Change("Pos", 1.0f);
    const std::vector<gltest::Pixel> pixels = Render(view);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // The line at 0.5 x (200 - 3) / 2 + 100 = 149 from the bottom; the fill between it and the centre.
    EXPECT_GT(Count(pixels, {20, 147, 360, 5}, 255, 0, 0), 300);
    EXPECT_GT(Count(pixels, {20, 110, 360, 30}, 0, 0, 255), 5000);
    EXPECT_EQ(Count(pixels, {20, 20, 360, 60}, 0, 0, 255), 0);
    EXPECT_EQ(Count(pixels, {20, 20, 360, 60}, 255, 0, 0), 0);
    // Frame 0 under the centre line.
    mModel.Change("Pos", 0.0f);
    const std::vector<gltest::Pixel> low = Render(view);
    EXPECT_GT(Count(low, {20, 49, 360, 5}, 255, 0, 0), 300);
    EXPECT_GT(Count(low, {20, 60, 360, 30}, 0, 0, 255), 5000);
}

TEST_F(FrameViewTest, AKeptPictureShowsTheViewsPixelsAsDrawingItDirectly)
{
    PutLevels(8);
    const juce::Colour background(0xFF202428u);
    qz::WTFrameVisualizer& view =
        View(400, 200, R"(curve-color="FFE0A030" fill-color="C04080FF" bg-color="FF202428" curve-thickness="4")");
    const juce::Rectangle<int> whole(0, 0, 400, 200), inset(30, 20, 320, 150);
    unsigned pictures = view.GetPictureCount();
    // Each step moves the position or the morph (or, in step 3, only the
    // viewport); each picture is drawn directly, then kept and copied, then
    // copied once more in a clean frame.
    const struct
    {
        float position, morph;
    } steps[] = {{0.3f, 0.0f}, {0.8f, 0.0f}, {0.8f, 1.0f}, {0.8f, 1.0f}, {0.45f, 1.0f}};
    for (std::size_t step = 0; step < std::size(steps); ++step)
    {
        SCOPED_TRACE(step);
        mModel.Change("Pos", steps[step].position);
        mModel.Change("Morph", steps[step].morph);
        const juce::Rectangle<int> viewport = step >= 3 ? inset : whole;
        const std::vector<unsigned char> direct =
            ExpectKeptFramesShowTheDirectOne(mWindow, view, viewport, viewport == whole, background, pictures);
        // The curve's colour shows over the background.
        std::size_t curve = 0;
        for (std::size_t i = 0; i + 3 < direct.size(); i += 4)
            curve += direct[i] > 0xC0 && direct[i + 1] > 0x80 && direct[i + 2] < 0x60 ? 1u : 0u;
        EXPECT_GT(curve, 300u);
    }
    // Without an opaque background nothing is kept.
    view.GetDrawable().SetBackgroundColour(juce::Colour(0x80202428u));
    FrameOver(mWindow, view, whole, background, true);
    EXPECT_EQ(view.GetPictureCount(), pictures);
}

} // namespace
} // namespace collectiontest
