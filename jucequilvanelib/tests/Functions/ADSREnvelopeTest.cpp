// The ADSR envelope editor over the widgets' fake parameters: its geometry
// from the values, what dragging its points and bending its segments writes
// (one step of the edit history per drag), the voice's marker on each stage,
// the refusals of broken declarations, and its two drawings: painted, and
// through the OpenGL pass and the curve shader on Mesa's software GL.

#include "../Builder/JournalingUndo.h"
#include "../GL/GLTestSupport.h"
#include "FunctionsFixture.h"

#include "DeclarativeUI/Signals.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "widgets/functions/ADSREnvelope.h"

#include <boost/any.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace adsrtest
{
using namespace functionstest;
namespace lib = Quilvane::JuceQuilvaneLib;
using lib::ADSREnvelope;

/** The fixture's builder, whose "Param20" to "Param29" are stepped (five
    stages, as the engine's envelope stage). */
class StageBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int flags, void* context) override
    {
        auto controller = ParamBuilder::CreateParameterController(id, flags, context);
        if (controller != nullptr && id >= P(20) && id < P(30))
            static_cast<FakeController*>(controller.get())->mSteps = 5;
        return controller;
    }
};

class ADSREnvelopeTest : public FunctionsFixture
{
protected:
    ADSREnvelopeTest()
    {
        mBuilder.reset();
        mBuilder = std::make_unique<StageBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        mPresets.mUndoSystem = &mUndo;
    }
    void SetUp() override { ASSERT_TRUE(Build("adsr.xml")) << mBuilder->GetBuildError(); }

    ADSREnvelope& Editor(const std::string& name) { return BuiltAs<ADSREnvelope>(name); }
    /** A press on the point, a drag of its centre to `to` and a release. */
    void DragPoint(ADSREnvelope& editor, int index, juce::Point<int> to, bool shift = false)
    {
        lib::DraggablePoint* point = editor.GetPoint(index);
        const juce::Point<float> centre = (point->getLocalBounds().getCentre()).toFloat();
        const juce::Point<float> target = centre + (to - editor.PointCentre(index)).toFloat();
        const juce::ModifierKeys mods =
            shift ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)
                  : juce::ModifierKeys::leftButtonModifier;
        point->mouseDown(Event(*point, centre, centre, mods));
        point->mouseDrag(Event(*point, target, centre, mods));
        point->mouseUp(Event(*point, target, centre, mods));
    }

    buildertest::JournalingUndo mUndo;
};

TEST_F(ADSREnvelopeTest, TheValuesPlaceThePointsOnTheUnitsOfTheTimeAxis)
{
    // Env: four time units of 75 pixels, levels 95 pixels high (a point's half at the top).
    Set({{P(4), 0.2f}, {P(0), 0.4f}, {P(1), 1.0f}, {P(2), 0.0f}, {P(3), 0.5f}});
    ADSREnvelope& env = Editor("Env");
    EXPECT_FLOAT_EQ(env.Unit(), 75.0f);
    EXPECT_EQ(env.PointCentre(1), juce::Point<int>(15, 100));
    EXPECT_EQ(env.PointCentre(2), juce::Point<int>(45, 5));
    // The sustain at 0 sits on the bottom edge.
    EXPECT_EQ(env.PointCentre(3), juce::Point<int>(120, 100));
    EXPECT_EQ(env.PointCentre(4), juce::Point<int>(157, 100));
    EXPECT_TRUE(env.GetPoint(1)->isVisible());
    EXPECT_FALSE(env.GetPoint(0)->isVisible());
    // Without delay: three units, point 1 hidden at the start.
    ADSREnvelope& shift = Editor("Shift");
    EXPECT_FLOAT_EQ(shift.Unit(), 100.0f);
    EXPECT_FALSE(shift.GetPoint(1)->isVisible());
    Set({{P(10), 0.5f}, {P(11), 0.5f}, {P(12), 0.5f}, {P(13), 1.0f}});
    EXPECT_EQ(shift.PointCentre(2), juce::Point<int>(50, 5));
    EXPECT_EQ(shift.PointCentre(3), juce::Point<int>(100, 52));
    EXPECT_EQ(shift.PointCentre(4), juce::Point<int>(200, 100));
    // Bipolar: a level of 0.5 is the middle, 0 half a point above the bottom.
    ADSREnvelope& bipolar = Editor("Bipolar");
    Set({{P(32), 0.5f}});
    EXPECT_EQ(bipolar.PointCentre(3).y, 50);
    Set({{P(32), 0.0f}});
    EXPECT_EQ(bipolar.PointCentre(3).y, 95);
}

TEST_F(ADSREnvelopeTest, DraggingAPointWritesItsTimeAndLevelAsOneStepOfTheHistory)
{
    Set({{P(4), 0.0f}, {P(0), 0.4f}, {P(1), 0.4f}, {P(2), 0.5f}, {P(3), 0.5f}});
    ADSREnvelope& env = Editor("Env");
    ASSERT_EQ(env.PointCentre(3), juce::Point<int>(60, 52));
    mUndo.mJournal.clear();
    // Point 3 to the bottom edge, 45 pixels after point 2: decay 0.6, sustain 0.
    DragPoint(env, 3, {75, 100});
    ASSERT_FALSE(Written(P(1)).empty());
    EXPECT_NEAR(Written(P(1)).back(), 0.6f, 1e-5f);
    ASSERT_FALSE(Written(P(2)).empty());
    EXPECT_FLOAT_EQ(Written(P(2)).back(), 0.0f);
    EXPECT_EQ(env.PointCentre(3), juce::Point<int>(75, 100));
    ASSERT_EQ(mUndo.mJournal.size(), 2u);
    EXPECT_EQ(mUndo.mJournal.front().rfind("begin ", 0), 0u);
    EXPECT_EQ(mUndo.mJournal.back(), "end");
    // Each write is a whole host edit of its parameter.
    EXPECT_EQ(Kinds(P(2)), std::vector<std::string>(Written(P(2)).size(), "set"));
    // The press told which point is edited: point 3 is the third of four segments.
    ASSERT_FALSE(Written(P(9)).empty());
    EXPECT_FLOAT_EQ(Written(P(9)).front(), 2.0f / 4.0f);
    // A time is never negative: point 4 dragged left of point 3 writes release 0.
    DragPoint(env, 4, {10, 20});
    EXPECT_FLOAT_EQ(Written(P(3)).back(), 0.0f);
}

TEST_F(ADSREnvelopeTest, AShiftDragMovesOnePointAndLeavesTheNextWhereItIs)
{
    ADSREnvelope& shift = Editor("Shift");
    Set({{P(10), 0.5f}, {P(11), 0.5f}, {P(12), 0.5f}, {P(13), 0.5f}});
    ASSERT_EQ(shift.PointCentre(3).x, 100);
    const struct
    {
        int x;
        float attack, decay;
    } rows[] = {{80, 0.8f, 0.2f}, {20, 0.2f, 0.8f}, {150, 1.0f, 0.0f}};
    for (const auto& row : rows)
    {
        DragPoint(shift, 2, {row.x, 5}, true);
        EXPECT_NEAR(Written(P(10)).back(), row.attack, 1e-5f) << row.x;
        EXPECT_NEAR(Written(P(11)).back(), row.decay, 1e-5f) << row.x;
        EXPECT_EQ(shift.PointCentre(3).x, 100) << row.x;
    }
    // Without Shift the next point follows.
    DragPoint(shift, 2, {50, 5});
    EXPECT_EQ(shift.PointCentre(2).x, 50);
    EXPECT_EQ(shift.PointCentre(3).x, 50);
}

TEST_F(ADSREnvelopeTest, DraggingATensionHandleBendsItsSegmentAndADoubleClickStraightensIt)
{
    ADSREnvelope& env = Editor("Env");
    for (unsigned id : {P(5), P(6), P(7)})
        Param(id).mMapping.SetRange(-20.0f, 20.0f);
    Set({{P(4), 0.0f}, {P(0), 0.8f}, {P(1), 0.4f}, {P(2), 0.5f}, {P(3), 0.5f}, {P(5), 0.5f}, {P(6), 0.5f}});
    env.LayoutChildren();
    lib::BendableSegment* attack = env.GetSegment(0);
    ASSERT_NE(attack, nullptr);
    EXPECT_FLOAT_EQ(env.GetMaxTension(), 20.0f);
    const juce::Point<int> a = env.PointCentre(1);
    const juce::Point<int> b = env.PointCentre(2);
    const int straight = (a.y + b.y) / 2;
    EXPECT_NEAR(attack->getBounds().getCentreY(), straight, 1);
    mUndo.mJournal.clear();
    // Twenty pixels up raise the rising attack above its straight line.
    const juce::Point<float> centre(25.0f, 25.0f);
    attack->mouseDown(Event(*attack, centre, centre));
    attack->mouseDrag(Event(*attack, centre.translated(0.0f, -20.0f), centre));
    attack->mouseUp(Event(*attack, centre.translated(0.0f, -20.0f), centre));
    ASSERT_FALSE(Written(P(5)).empty());
    const float tension = Param(P(5)).mMapping.GetValue(Written(P(5)).back());
    EXPECT_NEAR(tension, std::expm1(-0.4f), 1e-4f);
    EXPECT_LT(attack->getBounds().getCentreY(), straight - 2);
    EXPECT_EQ(mUndo.mJournal.size(), 2u);
    // The curve runs through the bent handle's height.
    std::vector<juce::Point<float>> curve;
    env.BuildCurve(curve);
    for (const auto& vertex : curve)
        if (static_cast<int>(vertex.x) == attack->getBounds().getCentreX())
        {
            EXPECT_NEAR(vertex.y, attack->getBounds().getCentreY(), 1.5f);
        }
    // A double click writes the position of tension 0.
    attack->mouseDoubleClick(Event(*attack, centre, centre));
    EXPECT_FLOAT_EQ(Written(P(5)).back(), 0.5f);
    EXPECT_NEAR(attack->getBounds().getCentreY(), straight, 1);
    // No curve parameter, no handle; the curve law keeps large tensions finite.
    EXPECT_EQ(Editor("Shift").GetSegment(0), nullptr);
    for (float t : {-5000.0f, -20.0f, -0.5f, 0.0f, 0.5f, 20.0f, 5000.0f})
    {
        const float y = lib::EnvelopeCurveAt(100.0f, 0.0f, t, 0.5f);
        EXPECT_TRUE(std::isfinite(y)) << t;
        EXPECT_GE(y, 0.0f) << t;
        EXPECT_LE(y, 100.0f) << t;
    }
}

TEST_F(ADSREnvelopeTest, TheMarkerFollowsTheVoicesStage)
{
    ADSREnvelope& env = Editor("Env");
    Set({{P(4), 0.2f}, {P(0), 0.4f}, {P(1), 0.4f}, {P(2), 0.5f}, {P(3), 0.4f}});
    // Env's stages count its delay: 0 idle, 1 delay, 2 attack, 3 decay, 4 sustain (five steps: k / 4).
    const struct
    {
        float stage, phase;
        bool shown;
        float x;
    } rows[] = {{0.0f, 0.0f, false, 0.0f}, {0.25f, 0.5f, true, 7.5f},  {0.5f, 0.0f, true, 15.0f},
                {0.5f, 1.0f, true, 45.0f}, {0.75f, 0.5f, true, 60.0f}, {1.0f, 0.3f, true, 75.0f}};
    for (const auto& row : rows)
    {
        Set({{P(20), row.stage}, {P(8), row.phase}});
        juce::Point<float> marker;
        ASSERT_EQ(env.FeedbackPosition(marker), row.shown) << row.stage;
        if (row.shown)
        {
            EXPECT_NEAR(marker.x, row.x, 0.01f) << row.stage << " " << row.phase;
        }
    }
    // Without a delay the stages are the engine's: 2 is the decay, 3 the sustain.
    ADSREnvelope& shift = Editor("Shift");
    Set({{P(10), 0.5f}, {P(11), 0.5f}, {P(12), 0.5f}, {P(13), 0.5f}, {P(21), 0.5f}, {P(14), 0.5f}});
    EXPECT_EQ(shift.FeedbackStage(), 3);
    juce::Point<float> marker;
    ASSERT_TRUE(shift.FeedbackPosition(marker));
    EXPECT_NEAR(marker.x, 75.0f, 0.01f);
    // The OpenGL editor's stages count no delay although it has one: the sustain is its sustain.
    ADSREnvelope& gl = Editor("GL");
    Set({{P(23), 0.75f}});
    EXPECT_EQ(gl.FeedbackStage(), 4);
    ASSERT_TRUE(gl.FeedbackPosition(marker));
    EXPECT_EQ(marker, gl.PointCentre(3).toFloat());
}

TEST_F(ADSREnvelopeTest, TheLevelMarkerTakesAFiniteXOnAFlatStage)
{
    ADSREnvelope& level = Editor("Level");
    // The sustain plateau (one unit of 75 pixels) after point 3.
    Set({{P(40), 0.5f}, {P(41), 0.5f}, {P(42), 0.5f}, {P(43), 0.5f}});
    const juce::Point<int> sustain = level.PointCentre(3);
    // Stage 3 of the engine is the sustain: level and x stay on point 3.
    Set({{P(22), 0.75f}, {P(44), 0.5f}});
    juce::Point<float> marker;
    ASSERT_TRUE(level.FeedbackPosition(marker));
    EXPECT_TRUE(std::isfinite(marker.x));
    EXPECT_FLOAT_EQ(marker.x, static_cast<float>(sustain.x));
    EXPECT_FLOAT_EQ(marker.y, static_cast<float>(sustain.y));
    // The release at half its height (the level's 95 pixels): halfway down after the plateau.
    Set({{P(22), 1.0f}, {P(44), (100.0f - static_cast<float>(sustain.y + 100) / 2.0f) / 95.0f}});
    ASSERT_TRUE(level.FeedbackPosition(marker));
    const float start = static_cast<float>(sustain.x) + level.mSustainWidth;
    EXPECT_NEAR(marker.x, start + (static_cast<float>(level.PointCentre(4).x) - start) / 2.0f, 1.0f);
}

TEST_F(ADSREnvelopeTest, BrokenDeclarationsAreRefusedWithTheirReason)
{
    const struct
    {
        const char* file;
        const char* text;
    } rows[] = {{"adsr-no-release.xml", "Bad: Missing required parameter"},
                {"adsr-both-feedback.xml", "(Bad) can't use both feedback_value and feedback_phase_position"},
                {"adsr-bad-feedback.xml", "[ADSR] Unknown feedback type sparkles"},
                {"adsr-continuous-stage.xml", "[ADSR] Feedback Current Phase must be discrete"},
                {"adsr-unknown-role.xml", "unsupported parameter hold"}};
    for (const auto& row : rows)
    {
        MakeBuilder();
        EXPECT_FALSE(Build(row.file)) << row.file;
        EXPECT_NE(mBuilder->GetBuildError().find(row.text), std::string::npos)
            << row.file << ": " << mBuilder->GetBuildError();
    }
}

TEST_F(ADSREnvelopeTest, TheStatusSlotHidesThePointsAndLetsClicksThrough)
{
    ADSREnvelope& env = Editor("Env");
    Set({{P(0), 0.4f}, {P(1), 0.4f}, {P(2), 0.5f}, {P(3), 0.5f}});
    const juce::Point<int> peak = env.PointCentre(2);
    EXPECT_TRUE(env.hitTest(peak.x, peak.y));
    EXPECT_FALSE(env.hitTest(290, 10));
    // "index" 1 is envelope 0 of the status messages.
    const auto status = [&env](int envelope, int value) {
        ui::SignalInfo info;
        ASSERT_TRUE(env.GetSlot("adsrenvelope_status", info));
        boost::any_cast<ui::SlotFunction<void(int, int)>>(info.mObject)(envelope, value);
    };
    status(1, 1);
    EXPECT_EQ(env.mStatus, 3);
    status(0, 1);
    EXPECT_EQ(env.mStatus, 1);
    EXPECT_FALSE(env.hitTest(peak.x, peak.y));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(env.GetPoint(i)->isVisible()) << i;
    env.SetStatus(3);
    EXPECT_TRUE(env.GetPoint(2)->isVisible());
}

TEST_F(ADSREnvelopeTest, ThePaintedEditorDrawsItsGridAndCurve)
{
    ADSREnvelope& shift = Editor("Shift");
    Set({{P(10), 0.5f}, {P(11), 0.5f}, {P(12), 0.5f}, {P(13), 0.5f}});
    shift.SetStatus(0);
    const juce::Image image = shift.createComponentSnapshot(shift.getLocalBounds(), false, 1.0f);
    // "horizontal-grid" 16: 17 vertical lines, every fourth at the grid's whole alpha.
    int lines = 0;
    int bright = 0;
    float peak = 0.0f;
    for (int x = 0; x <= 300; ++x)
    {
        const float b = x < 300 ? image.getPixelAt(x, 60).getBrightness() : 0.0f;
        if (b > 0.25f)
        {
            peak = std::max(peak, b);
            continue;
        }
        if (peak > 0.0f)
        {
            ++lines;
            bright += peak > 0.9f ? 1 : 0;
        }
        peak = 0.0f;
    }
    EXPECT_EQ(lines, 17);
    EXPECT_EQ(bright, 5);
    // Status 0 draws the curve in the default colour: the attack's middle at (25, 52).
    EXPECT_TRUE(ColoursNear(image.getPixelAt(25, 53), juce::Colour(0xFF000000u).overlaidWith(shift.mDefaultColour), 40))
        << image.getPixelAt(25, 53).toDisplayString(true).toStdString();
}

// ---------------------------------------------------------------- OpenGL

class ADSREnvelopeGLTest : public ADSREnvelopeTest
{
protected:
    ADSREnvelopeGLTest() : mWindow(200, 80) {}
    void SetUp() override
    {
        ADSREnvelopeTest::SetUp();
        gltest::UseBundleResources();
        Editor("GL").SetRenderingContext(&mWindow.GetRecord());
        // The marker at the brightest of its pulse, however long the frames
        // take to draw.
        Editor("GL").FeedbackClock().Hold(0.25f);
    }
    std::vector<gltest::Pixel> Render(const std::vector<juce::Point<int>>& points)
    {
        ADSREnvelope& gl = Editor("GL");
        gl.PublishFrame();
        std::vector<gltest::Pixel> pixels;
        EXPECT_TRUE(mWindow.Run([&] {
            using namespace juce::gl;
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
            gl.RenderOpenGLWithinParentContext();
            for (const auto& point : points)
                pixels.push_back(gltest::GLWindow::ReadPixel(point.x, point.y));
            lib::OpenGLGraphicalUtility::CheckGLError(__FILE__, __LINE__);
        }));
        return pixels;
    }
    gltest::GLWindow mWindow;
};

TEST_F(ADSREnvelopeGLTest, TheShaderDrawsTheCurveAndTheMarkerWhereTheVoiceIs)
{
    ADSREnvelope& gl = Editor("GL");
    EXPECT_TRUE(gl.RendersWithOpenGL());
    Set({{P(54), 0.0f}, {P(50), 0.4f}, {P(51), 0.4f}, {P(52), 0.5f}, {P(53), 0.4f}});
    // Sustain plateau level: screen y of point 3, the shader's y from the bottom.
    const juce::Point<int> sustain = gl.PointCentre(3);
    const juce::Point<int> release = gl.PointCentre(4);
    const int bottomY = 80 - sustain.y;
    // The release's middle is on the curve; far above it is background.
    const int rx = (sustain.x + release.x) / 2;
    const int ry = 80 - (sustain.y + release.y) / 2;
    auto pixels = Render({{rx + 2, ry}, {rx, 75}, {sustain.x - 10, 5}});
    EXPECT_GT(pixels[0].r, 150) << pixels[0].r << "," << pixels[0].g;
    EXPECT_LT(pixels[1].r + pixels[1].g, 30);
    // No voice: no marker colour anywhere near the sustain.
    Set({{P(23), 0.0f}});
    pixels = Render({{sustain.x + 2, bottomY}, {sustain.x, 10}});
    EXPECT_LT(pixels[1].g, 30);
    // The voice in the sustain: the vertical bar at point 3 lights the curve and below it.
    Set({{P(23), 0.75f}, {P(55), 0.0f}});
    pixels = Render({{sustain.x + 2, bottomY}, {sustain.x + 2, bottomY / 2}, {rx, bottomY / 2}});
    EXPECT_GT(pixels[0].g, 150) << pixels[0].g;
    EXPECT_GT(pixels[1].g, 60) << pixels[1].g;
    EXPECT_LT(pixels[2].g, 30) << pixels[2].g;
    // In the release half way: the bar moves there.
    Set({{P(23), 1.0f}, {P(55), 0.5f}});
    pixels = Render({{sustain.x + 2, bottomY / 2}, {rx + 2, ry / 2}});
    EXPECT_LT(pixels[0].g, 30) << pixels[0].g;
    EXPECT_GT(pixels[1].g, 60) << pixels[1].g;
    // The painted path draws nothing for an OpenGL editor.
    const juce::Image image = gl.createComponentSnapshot(gl.getLocalBounds(), false, 1.0f);
    EXPECT_TRUE(image.getPixelAt(rx, 80 - ry).isTransparent());
}

TEST_F(ADSREnvelopeGLTest, TheMarkerPulsesOnceASecondOfItsClock)
{
    ADSREnvelope& gl = Editor("GL");
    Set({{P(54), 0.0f}, {P(50), 0.4f}, {P(51), 0.4f}, {P(52), 0.5f}, {P(53), 0.4f}, {P(23), 0.75f}, {P(55), 0.0f}});
    const juce::Point<int> sustain = gl.PointCentre(3);
    const juce::Point<int> bar{sustain.x + 2, (80 - sustain.y) / 2};
    // The bar under the curve at the pulse's brightest, its dimmest and a
    // second later.
    std::vector<int> greens;
    for (float seconds : {0.25f, 0.75f, 1.25f})
    {
        gl.FeedbackClock().Hold(seconds);
        greens.push_back(Render({bar})[0].g);
    }
    EXPECT_GT(greens[0], greens[1] + 20) << greens[0] << " " << greens[1];
    EXPECT_NEAR(greens[2], greens[0], 2) << greens[2] << " " << greens[0];
    // Running on from where it was held: the first frame shows the held time.
    gl.FeedbackClock().Hold(0.75f);
    Render({bar});
    gl.FeedbackClock().Release();
    EXPECT_NEAR(Render({bar})[0].g, greens[1], 2);
}

TEST_F(ADSREnvelopeGLTest, TheFrameIsRebuiltOnlyWhenSomethingChanged)
{
    ADSREnvelope& gl = Editor("GL");
    Set({{P(50), 0.4f}, {P(51), 0.4f}, {P(52), 0.5f}, {P(53), 0.4f}});
    EXPECT_FALSE(gl.IsCurveDirty());
    const ADSREnvelope::Frame& frame = gl.LatestFrame();
    // The start and one vertex per straight piece, and the 64 pairs of padding.
    EXPECT_EQ(frame.mVertexCount, 5);
    EXPECT_EQ(frame.mVertices.size(), 5u + ADSREnvelope::kVertexPadding / 2);
    for (std::size_t i = 5; i < frame.mVertices.size(); ++i)
        EXPECT_EQ(frame.mVertices[i], juce::Point<float>()) << i;
    // The shader's orientation: y up, x shifted by half the line.
    EXPECT_FLOAT_EQ(frame.mVertices[2].x, static_cast<float>(gl.PointCentre(2).x) + 2.0f);
    EXPECT_FLOAT_EQ(frame.mVertices[2].y, 80.0f - static_cast<float>(gl.PointCentre(2).y));
}

TEST_F(ADSREnvelopeGLTest, EditsAndTheVoicesStageWhileFramesRenderKeepTheThreadsApart)
{
    ADSREnvelope& gl = Editor("GL");
    Set({{P(54), 0.0f}, {P(50), 0.4f}, {P(51), 0.4f}, {P(52), 0.5f}, {P(53), 0.4f}, {P(23), 0.75f}, {P(55), 0.0f}});
    gl.FeedbackClock().Release();
    // On the message thread while the render thread draws: the host moves
    // the times and the level, the voice walks through its stages, a corner
    // is dragged, the clock is held and let go, and the editor is resized.
    gltest::Ticker edits(2, [&](int tick) {
        const float v = static_cast<float>(tick % 10) / 10.0f;
        Set({{P(50), v}, {P(52), 1.0f - v}, {P(23), static_cast<float>(tick % 5) / 4.0f}, {P(55), v}});
        if (tick % 4 == 0)
            DragPoint(gl, 2, gl.PointCentre(2) + juce::Point<int>(tick % 8 == 0 ? 6 : -6, 0));
        if (tick % 6 == 0)
            gl.FeedbackClock().Hold(v);
        else if (tick % 6 == 3)
            gl.FeedbackClock().Release();
        if (tick % 9 == 0)
            gl.setSize(tick % 18 == 0 ? 180 : 200, 80);
    });
    int drawn = 0;
    EXPECT_EQ(gltest::DrawFrames(mWindow, 40,
                                 [&] {
                                     for (int pass = 0; pass < 4; ++pass, ++drawn)
                                         gl.RenderOpenGLWithinParentContext();
                                 }),
              40);
    EXPECT_EQ(drawn, 40 * 4);
    EXPECT_GT(edits.Ticks(), 0) << "the edits met the frames";
    EXPECT_FALSE(mCalls.empty()) << "the drags wrote the decay";
}
} // namespace adsrtest
