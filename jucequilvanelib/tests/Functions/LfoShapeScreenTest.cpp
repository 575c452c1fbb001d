// The LFO shape screen over the widgets' fake parameters: the waveforms and
// their morphs and warps, one waveform per step of the instrument's list, the
// drags that edit the shape and the symmetry, the running phase, the
// refusals of broken declarations, and its drawing through the curve shader
// on Mesa's software GL.

#include "../GL/GLTestSupport.h"
#include "FunctionsFixture.h"

#include "graphics/OpenGLGraphicalUtility.h"
#include "widgets/functions/LfoShapeScreen.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace lfotest
{
using namespace functionstest;
namespace lib = Quilvane::JuceQuilvaneLib;
using lib::LfoShapeScreen;

class LfoShapeScreenTest : public FunctionsFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("lfo.xml")) << mBuilder->GetBuildError(); }
    LfoShapeScreen& Screen(const std::string& name = "Lfo") { return BuiltAs<LfoShapeScreen>(name); }
};

TEST_F(LfoShapeScreenTest, EachWaveformAloneStartsWhereItsShapeSays)
{
    // The six waveforms in the instrument's order; the Shape parameter's steps are k / 5.
    const struct
    {
        float shape;
        LfoShapeScreen::Waveform waveform;
        float first;
        bool rises;
    } rows[] = {{0.0f, LfoShapeScreen::kSine, 0.0f, true},    {0.2f, LfoShapeScreen::kTriangle, 0.0f, true},
                {0.4f, LfoShapeScreen::kSaw, 1.0f, false},    {0.6f, LfoShapeScreen::kRamp, -1.0f, true},
                {0.8f, LfoShapeScreen::kSquare, 1.0f, false}, {1.0f, LfoShapeScreen::kSampleAndHold, 0.35f, false}};
    LfoShapeScreen& lfo = Screen();
    Set({{P(61), 0.5f}});
    std::vector<std::vector<float>> curves;
    for (const auto& row : rows)
    {
        Set({{P(60), row.shape}});
        const std::vector<float>& curve = lfo.GetCurve();
        ASSERT_EQ(curve.size(), 200u);
        EXPECT_NEAR(curve[0], row.first, 0.05f) << row.shape;
        if (row.rises)
        {
            EXPECT_GT(curve[10], curve[0]) << row.shape;
        }
        EXPECT_FLOAT_EQ(lfo.mSampleAndHoldWeight, row.waveform == LfoShapeScreen::kSampleAndHold ? 1.0f : 0.0f);
        curves.push_back(curve);
    }
    // Each step shows another waveform.
    for (std::size_t a = 0; a < curves.size(); ++a)
        for (std::size_t b = a + 1; b < curves.size(); ++b)
            EXPECT_NE(curves[a], curves[b]) << a << " " << b;
}

// The engine's sample and hold takes a new random level at each cycle's
// start and holds it: the screen draws a few such cycles, flat steps of
// levels that differ from one to the next and are not a square's two.
TEST_F(LfoShapeScreenTest, TheSampleAndHoldDrawsHeldLevelsOneStepACycle)
{
    LfoShapeScreen& lfo = Screen();
    Set({{P(61), 0.5f}, {P(60), 1.0f}});
    const std::vector<float> curve = lfo.GetCurve();
    ASSERT_EQ(curve.size(), 200u);
    std::vector<float> levels{curve[0]};
    std::vector<std::size_t> lengths{1};
    for (std::size_t j = 1; j < curve.size(); ++j)
        if (curve[j] == levels.back())
            ++lengths.back();
        else
        {
            levels.push_back(curve[j]);
            lengths.push_back(1);
        }
    ASSERT_GE(levels.size(), 3u) << "a few held levels";
    ASSERT_LE(levels.size(), 8u);
    for (std::size_t k = 0; k < levels.size(); ++k)
    {
        SCOPED_TRACE(k);
        // Each level is held: a step as wide as the others, within a column.
        EXPECT_NEAR(static_cast<float>(lengths[k]), 200.0f / static_cast<float>(levels.size()), 1.0f);
        EXPECT_LE(std::abs(levels[k]), 1.0f);
        if (k > 0)
        {
            EXPECT_GT(std::abs(levels[k] - levels[k - 1]), 0.2f) << "a new level each step";
        }
    }
    // Not only the two extremes of a square.
    EXPECT_TRUE(std::any_of(levels.begin(), levels.end(), [](float v) { return std::abs(v) < 0.9f; }));
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.0f);
    EXPECT_LT(*std::min_element(levels.begin(), levels.end()), 0.0f);
}

// The instrument's waveform is a list of six steps: the value anywhere inside
// a step (a host's automation sends the middle of it) draws that step's
// waveform alone, as the engine plays it, with no part of the next one (the
// triangle at 1.5 / 6 drew a quarter of the falling saw's jump).
TEST_F(LfoShapeScreenTest, AWaveformListsStepDrawsItsWaveformAloneAnywhereInIt)
{
    const LfoShapeScreen::Waveform order[] = {LfoShapeScreen::kSine,   LfoShapeScreen::kTriangle,
                                              LfoShapeScreen::kSaw,    LfoShapeScreen::kRamp,
                                              LfoShapeScreen::kSquare, LfoShapeScreen::kSampleAndHold};
    // The screen's waveform parameter as the instrument's list of six.
    auto* waveform = mBuilder->Controller(P(60));
    ASSERT_NE(waveform, nullptr);
    waveform->mSteps = 6;
    LfoShapeScreen& lfo = Screen();
    Set({{P(61), 0.5f}});
    for (int step = 0; step < 6; ++step)
    {
        std::vector<float> first;
        for (const float within : {0.1f, 0.5f, 0.9f})
        {
            SCOPED_TRACE(std::to_string(step) + " at " + std::to_string(within));
            Set({{P(60), (static_cast<float>(step) + within) / 6.0f}});
            const std::vector<float>& curve = lfo.GetCurve();
            ASSERT_EQ(curve.size(), 200u);
            const float alone = lfo.mSampleAndHoldWeight;
            EXPECT_FLOAT_EQ(alone, order[step] == LfoShapeScreen::kSampleAndHold ? 1.0f : 0.0f);
            // The smooth waveforms never jump: a step at most their steepest, the
            // sine's 2 pi / 200 and the triangle's 4 / 200.
            if (order[step] == LfoShapeScreen::kSine || order[step] == LfoShapeScreen::kTriangle)
            {
                const float steepest = order[step] == LfoShapeScreen::kSine ? 0.0315f : 0.0201f;
                for (std::size_t j = 1; j < curve.size(); ++j)
                    ASSERT_LE(std::abs(curve[j] - curve[j - 1]), steepest) << "at " << j;
            }
            // The triangle starts at 0 and reaches 1 and -1.
            if (order[step] == LfoShapeScreen::kTriangle)
            {
                EXPECT_NEAR(curve[0], 0.0f, 0.021f);
                EXPECT_NEAR(*std::max_element(curve.begin(), curve.end()), 1.0f, 0.021f);
                EXPECT_NEAR(*std::min_element(curve.begin(), curve.end()), -1.0f, 0.021f);
            }
            // Anywhere in the step, the same curve.
            if (first.empty())
                first = curve;
            EXPECT_EQ(curve, first);
        }
    }
}

TEST_F(LfoShapeScreenTest, TheMorphAndWarpOffsetsOfEachPairOfWaveforms)
{
    using S = LfoShapeScreen;
    const float l = 240.0f;
    const struct
    {
        std::uint32_t w0, w1;
        float f, offset;
    } rows[] = {{S::kSine, S::kSquare, 0.25f, l / 6.0f},   {S::kSquare, S::kSine, 0.25f, l / 8.0f},
                {S::kSine, S::kSquare, 0.5f, 0.0f},        {S::kSquare, S::kSine, 0.5f, l / 4.0f},
                {S::kSaw, S::kRamp, 0.3f, 0.0f},           {S::kSine, S::kTriangle, 0.7f, l / 4.0f},
                {S::kTriangle, S::kSaw, 0.0f, l / 4.0f},   {S::kSampleAndHold, S::kSquare, 0.5f, 0.0f},
                {S::kRamp, S::kTriangle, 0.25f, l / 8.0f}, {S::kTriangle, S::kSampleAndHold, 0.75f, 0.0f}};
    for (const auto& row : rows)
        EXPECT_NEAR(S::MorphOffset(row.w0, row.w1, row.f, l), row.offset, 1e-4f)
            << row.w0 << " " << row.w1 << " " << row.f;
    // The waveforms' values over a cycle.
    EXPECT_FLOAT_EQ(S::WaveformValue(S::kSine, 0.0f), -1.0f);
    EXPECT_NEAR(S::WaveformValue(S::kSine, 0.5f), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(S::WaveformValue(S::kTriangle, 0.25f), 0.0f);
    EXPECT_FLOAT_EQ(S::WaveformValue(S::kSquare, 0.75f), -1.0f);
    EXPECT_FLOAT_EQ(S::WaveformValue(S::kSaw, 0.25f), 0.5f);
    EXPECT_FLOAT_EQ(S::WaveformValue(S::kRamp, 0.25f), -0.5f);

    LfoShapeScreen& lfo = Screen();
    // Saw alone: symmetry 0.5 leaves it unwarped; symmetry 0 puts the whole
    // cycle onto the tables' second half, 1 onto their first.
    Set({{P(60), 0.4f}, {P(61), 0.5f}});
    EXPECT_NEAR(lfo.GetCurve()[50], lfo.mWaveTables[S::kSaw][50], 1e-4f);
    Set({{P(61), 0.0f}});
    EXPECT_NEAR(lfo.GetCurve()[0], 0.0f, 1e-4f);
    Set({{P(61), 1.0f}});
    EXPECT_NEAR(lfo.GetCurve()[100], lfo.mWaveTables[S::kSaw][50], 1e-4f);
    // A phase of a half shifts the cycle by half the width.
    Set({{P(61), 0.5f}, {P(65), 0.5f}});
    EXPECT_NEAR(lfo.GetCurve()[0], lfo.mWaveTables[S::kSaw][100], 1e-4f);
    // Half-way from Sine to Triangle: the mean of the two.
    Set({{P(65), 0.0f}, {P(60), 0.1f}});
    EXPECT_NEAR(lfo.GetCurve()[30], 0.5f * (lfo.mWaveTables[S::kSine][80] + lfo.mWaveTables[S::kTriangle][80]), 1e-3f);
}

// The engine's smoother, after its first cycle, plays the same smoothed cycle
// over and over: the screen draws that cycle, whose left edge goes on from
// its right edge, not a first cycle rising from the axis.
TEST_F(LfoShapeScreenTest, TheSmoothingIsDrawnAsTheCycleItSettlesOn)
{
    LfoShapeScreen& lfo = Screen();
    const struct
    {
        float shape, phase, smooth;
    } rows[] = {{0.8f, 0.0f, 0.2f}, {0.8f, 0.25f, 0.1f}, {0.0f, 0.25f, 0.3f}, {1.0f, 0.6f, 0.05f}, {0.4f, 0.0f, 0.9f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.shape) + " phase " + std::to_string(row.phase) + " smooth " +
                     std::to_string(row.smooth));
        Set({{P(61), 0.5f}, {P(60), row.shape}, {P(65), row.phase}, {P(67), 0.0f}});
        const std::vector<float> raw = lfo.GetCurve();
        Set({{P(67), row.smooth}});
        const std::vector<float> smoothed = lfo.GetCurve();
        ASSERT_EQ(raw.size(), smoothed.size());
        ASSERT_FALSE(raw.empty());
        ASSERT_NE(raw, smoothed) << "the smoothing is drawn";
        // The reference: the cycle run again and again through a one-pole
        // filter of the same time, from 0, until it no longer changes.
        const auto n = static_cast<double>(raw.size());
        double tau = 0.5 * static_cast<double>(row.smooth);
        if (const auto* smooth = mBuilder->Controller(P(67)))
            tau = 0.5 * static_cast<double>(smooth->GetMapping().GetValue(row.smooth));
        const double c = 1.0 - std::exp(-1.0 / (std::max(tau, 1e-6) * n));
        std::vector<double> settled(raw.size(), 0.0);
        double y = 0.0;
        for (int cycle = 0; cycle < 4000; ++cycle)
            for (std::size_t j = 0; j < raw.size(); ++j)
            {
                y += c * (static_cast<double>(raw[j]) - y);
                settled[j] = y;
            }
        for (std::size_t j = 0; j < raw.size(); ++j)
            ASSERT_NEAR(smoothed[j], settled[j], 2e-3) << "column " << j;
        // The seam: the first column follows the last as any other column
        // follows its neighbour.
        const double next = smoothed.back() + c * (raw.front() - smoothed.back());
        EXPECT_NEAR(smoothed.front(), next, 1e-4);
    }
}

TEST_F(LfoShapeScreenTest, DragsEditTheShapeUpAndTheSymmetrySideways)
{
    LfoShapeScreen& lfo = Screen();
    Param(P(62)).mValue = 0.5f;
    Param(P(63)).mValue = 0.5f;
    const juce::Point<float> down(100.0f, 50.0f);
    // Inside the dead zone nothing is written.
    lfo.mouseDown(Event(lfo, down, down));
    lfo.mouseDrag(Event(lfo, {110.0f, 40.0f}, down));
    EXPECT_TRUE(Written(P(62)).empty());
    EXPECT_TRUE(Written(P(63)).empty());
    // Up past it: the shape edit, 1/600 a pixel from where the dead zone was left.
    lfo.mouseDrag(Event(lfo, {110.0f, 30.0f}, down));
    lfo.mouseDrag(Event(lfo, {110.0f, 0.0f}, down));
    ASSERT_FALSE(Written(P(62)).empty());
    EXPECT_NEAR(Written(P(62)).back(), 0.5f + 30.0f / 600.0f, 1e-5f);
    EXPECT_TRUE(Written(P(63)).empty());
    lfo.mouseUp(Event(lfo, {110.0f, 0.0f}, down));
    // Sideways first: the symmetry edit.
    lfo.mouseDown(Event(lfo, down, down));
    lfo.mouseDrag(Event(lfo, {120.0f, 50.0f}, down));
    lfo.mouseDrag(Event(lfo, {180.0f, 52.0f}, down));
    ASSERT_FALSE(Written(P(63)).empty());
    EXPECT_NEAR(Written(P(63)).back(), 0.6f, 1e-5f);
    lfo.mouseUp(Event(lfo, {180.0f, 52.0f}, down));
    // A shape edit declared under an unknown parameter writes nothing, to no other parameter.
    LfoShapeScreen& plain = Screen("Plain");
    const std::size_t before = mCalls.size();
    const juce::Point<float> start(50.0f, 40.0f);
    plain.mouseDown(Event(plain, start, start));
    plain.mouseDrag(Event(plain, {50.0f, 10.0f}, start));
    plain.mouseDrag(Event(plain, {50.0f, 0.0f}, start));
    plain.mouseUp(Event(plain, {50.0f, 0.0f}, start));
    EXPECT_EQ(mCalls.size(), before);
}

TEST_F(LfoShapeScreenTest, TheMarkerRunsWithTheLfosPhaseAfterItsOffset)
{
    LfoShapeScreen& lfo = Screen();
    Set({{P(70), 0.0f}});
    EXPECT_FLOAT_EQ(lfo.FeedbackX(), 0.0f);
    Set({{P(70), 0.3f}, {P(65), 0.1f}});
    EXPECT_NEAR(lfo.FeedbackX(), 40.0f, 1e-3f);
    Set({{P(70), 0.05f}});
    EXPECT_NEAR(lfo.FeedbackX(), 190.0f, 1e-3f);
    // The feedback redraws without a new curve.
    EXPECT_FALSE(lfo.IsCurveDirty());
    EXPECT_NEAR(lfo.LatestFrame().mFeedbackX, 190.0f, 1e-3f);
}

TEST_F(LfoShapeScreenTest, BrokenDeclarationsAreRefusedWithTheirReason)
{
    const struct
    {
        const char* file;
        const char* text;
    } rows[] = {{"lfo-bad-waveform.xml", "Bad: waveforms: 'Wobble' not found."},
                {"lfo-bad-feedback.xml", "[FunctionEditor] Unknown feedback type sparkles"},
                {"lfo-too-many.xml", "[LfoShapeScreen] Too many parameters."}};
    for (const auto& row : rows)
    {
        MakeBuilder();
        EXPECT_FALSE(Build(row.file)) << row.file;
        EXPECT_NE(mBuilder->GetBuildError().find(row.text), std::string::npos)
            << row.file << ": " << mBuilder->GetBuildError();
    }
}

class LfoShapeScreenGLTest : public LfoShapeScreenTest
{
protected:
    LfoShapeScreenGLTest() : mWindow(200, 100) {}
    void SetUp() override
    {
        LfoShapeScreenTest::SetUp();
        gltest::UseBundleResources();
        Screen().SetRenderingContext(&mWindow.GetRecord());
        // The marker's pulse at the moment of the first frame, however long
        // the frames take to draw.
        Screen().FeedbackClock().Hold(0.0f);
    }
    /** One column's pixels from the bottom up, red channel. */
    std::vector<int> Column(int x)
    {
        LfoShapeScreen& lfo = Screen();
        std::vector<int> reds;
        EXPECT_TRUE(mWindow.Run([&] {
            using namespace juce::gl;
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
            lfo.RenderOpenGLWithinParentContext();
            for (int y = 0; y < 100; ++y)
                reds.push_back(gltest::GLWindow::ReadPixel(x, y).r);
            lib::OpenGLGraphicalUtility::CheckGLError(__FILE__, __LINE__);
        }));
        return reds;
    }
    gltest::GLWindow mWindow;
    /** The height of the brightest red pixel of a column. */
    static int Peak(const std::vector<int>& reds)
    {
        return static_cast<int>(std::max_element(reds.begin(), reds.end()) - reds.begin());
    }
};

TEST_F(LfoShapeScreenGLTest, EachWaveformRendersItsOwnCurve)
{
    LfoShapeScreen& lfo = Screen();
    EXPECT_TRUE(lfo.RendersWithOpenGL());
    std::vector<std::vector<int>> columns;
    for (float shape : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f})
    {
        Set({{P(60), shape}});
        const LfoShapeScreen::Frame& frame = lfo.LatestFrame();
        // The line is drawn where the curve is at column 50.
        const float y = frame.mVertices[50].y;
        const std::vector<int> reds = Column(50);
        EXPECT_NEAR(Peak(reds), y, 3.0f) << shape;
        EXPECT_GT(reds[static_cast<std::size_t>(y)], 150) << shape;
        columns.push_back(reds);
    }
    for (std::size_t a = 0; a < columns.size(); ++a)
        for (std::size_t b = a + 1; b < columns.size(); ++b)
            EXPECT_NE(columns[a], columns[b]) << a << " " << b;
    // The axis band in the border colour across the middle.
    EXPECT_EQ(lfo.LatestFrame().mVertices.size(), 200u + LfoShapeScreen::kVertexPadding / 2);
}

TEST_F(LfoShapeScreenGLTest, EditsAndTheLiveValuesWhileFramesRenderKeepTheThreadsApart)
{
    LfoShapeScreen& lfo = Screen();
    lfo.FeedbackClock().Release();
    // On the message thread while the render thread draws: the host steps the
    // waveform and moves its edits, the engine's phase and value move, the
    // shape is dragged, and the screen is resized.
    gltest::Ticker edits(2, [&](int tick) {
        const float v = static_cast<float>(tick % 10) / 10.0f;
        Set({{P(60), static_cast<float>(tick % 6) / 5.0f},
             {P(61), v},
             {P(64), tick % 7 == 0 ? 1.0f : 0.0f},
             {P(65), 1.0f - v},
             {P(67), v},
             {P(69), v / 2.0f},
             {P(70), v},
             {P(71), 1.0f - v}});
        if (tick % 4 == 0)
        {
            const juce::Point<float> down{100.0f, 50.0f};
            lfo.mouseDown(Event(lfo, down, down));
            lfo.mouseDrag(Event(lfo, {100.0f, 40.0f}, down));
            lfo.mouseDrag(Event(lfo, {100.0f, tick % 8 == 0 ? 20.0f : 60.0f}, down));
            lfo.mouseUp(Event(lfo, {100.0f, 20.0f}, down));
        }
        if (tick % 9 == 0)
            lfo.setSize(tick % 18 == 0 ? 180 : 200, 100);
    });
    int drawn = 0;
    EXPECT_EQ(gltest::DrawFrames(mWindow, 40,
                                 [&] {
                                     for (int pass = 0; pass < 4; ++pass, ++drawn)
                                         lfo.RenderOpenGLWithinParentContext();
                                 }),
              40);
    EXPECT_EQ(drawn, 40 * 4);
    EXPECT_GT(edits.Ticks(), 0) << "the edits met the frames";
    EXPECT_FALSE(Written(P(62)).empty()) << "the drags wrote the shape edit";
}
} // namespace lfotest
