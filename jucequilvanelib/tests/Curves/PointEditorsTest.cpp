// The point editors over a small fake parameter set: the five-point envelope
// places its handles at the sums of its stage times and drags a point's time
// and level in one step of the edit history, finer with Control; the
// envelope mixer turns its square into a diamond, writes the corner weights
// of its dragged point and highlights the lowest signalled segment; the
// modulation curve's handles follow the pointer; the basic curve editor adds
// a point where the empty area is clicked and keeps its points in order. Elements the editors cannot
// build are refused with a message that names them.

#include "../Builder/JournalingUndo.h"
#include "CurvesFixture.h"

#include "widgets/curves/BasicCurveEditor.h"
#include "widgets/curves/EnvelopeEditor.h"
#include "widgets/curves/EnvelopeMixer.h"
#include "widgets/curves/ModulationCurve.h"
#include "widgets/curves/PointDrag.h"

#include <boost/any.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace pointeditorstest
{
using namespace framelasttest;
namespace lib = Quilvane::JuceQuilvaneLib;

constexpr unsigned kEnvelope = kFirstNumbered + 20;
constexpr unsigned kMixer = kFirstNumbered + 40;
constexpr unsigned kCurve = kFirstNumbered + 60;

class PointEditorsTest : public curvestest::CurvesFixture
{
protected:
    void SetUp() override
    {
        mPresets.mUndoSystem = &mUndo;
        ASSERT_TRUE(Build("editors.xml")) << mBuilder->GetBuildError();
    }
    lib::EnvelopeEditor& Envelope() { return BuiltAs<lib::EnvelopeEditor>("Envelope"); }
    lib::EnvelopeMixer& Mixer() { return BuiltAs<lib::EnvelopeMixer>("Mixer"); }
    lib::ModulationCurve& Curve() { return BuiltAs<lib::ModulationCurve>("ModCurve"); }
    void Set(unsigned id, float value)
    {
        FakeController* controller = mBuilder->Controller(id);
        ASSERT_NE(controller, nullptr) << id;
        controller->Change(value);
    }
    void SetAll(unsigned first, const std::vector<float>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            Set(first + static_cast<unsigned>(i), values[i]);
    }
    /** The last value written to the parameter; -1 when none was. */
    float Last(unsigned id) const
    {
        float value = -1.0f;
        for (const Call& call : mCalls)
            if (call.mParamId == id && call.mWhat == "set")
                value = call.mValue;
        return value;
    }
    bool Wrote(unsigned id) const { return Last(id) >= 0.0f; }
    /** A pointer event on the component at `at`, pressed at `from`, with these modifiers. */
    juce::MouseEvent At(juce::Component& c, juce::Point<int> at, juce::Point<int> from, juce::ModifierKeys mods)
    {
        mTime += 20;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &c, &c, juce::Time(mTime), from.toFloat(), juce::Time(mTime), 1,
                                at != from);
    }
    /** A press at `from`, drags to each point and a release, with these modifiers. */
    void DragWith(juce::Component& c, juce::Point<int> from, const std::vector<juce::Point<int>>& to,
                  juce::ModifierKeys mods)
    {
        c.mouseDown(At(c, from, from, mods));
        for (const juce::Point<int>& point : to)
            c.mouseDrag(At(c, point, from, mods));
        c.mouseUp(At(c, to.empty() ? from : to.back(), from, mods));
    }
    void Drag(juce::Component& c, juce::Point<int> from, const std::vector<juce::Point<int>>& to)
    {
        DragWith(c, from, to, juce::ModifierKeys::leftButtonModifier);
    }
    static bool Greenish(juce::Colour c) { return c.getGreen() > 100 && c.getRed() < 60 && c.getBlue() < 60; }

    buildertest::JournalingUndo mUndo;
};

// L0, T1, L1, T2, L2, T3, L3, T4, L4, T4 (mode), mode.
const std::vector<float> kEnvelopeValues = {0.0f, 0.5f, 1.0f, 0.5f, 0.6f, 0.5f, 0.6f, 0.5f, 0.0f, 0.25f, 0.0f};

TEST_F(PointEditorsTest, TheEnvelopesPointsSitAtTheSumsOfTheStageTimesWithTheLastStageAfterItsGap)
{
    SetAll(kEnvelope, kEnvelopeValues);
    // One value unit is 100 pixels, from x -0.05 and down from y 1.03.
    const std::vector<juce::Point<int>> pixels = {{5, 103}, {55, 3}, {105, 43}, {155, 43}, {225, 103}};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(Envelope().PointPixel(k), pixels[static_cast<std::size_t>(k)]) << k;
    // The mode takes the last stage's time from its own parameter.
    Set(kEnvelope + 10, 1.0f);
    EXPECT_EQ(Envelope().PointPixel(4), juce::Point<int>(200, 103));
    // With every time at 0 the points stack at 0 but the last, 0.2 after point 3.
    SetAll(kEnvelope, {0.3f, 0.0f, 0.3f, 0.0f, 0.3f, 0.0f, 0.3f, 0.0f, 0.3f, 0.0f, 0.0f});
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(Envelope().PointValue(k).x, 0.0f) << k;
    EXPECT_FLOAT_EQ(Envelope().PointValue(4).x, lib::EnvelopeEditor::kLastStageGap);
    // A press at a point takes the first of the stacked points.
    EXPECT_EQ(Envelope().PointAt(Envelope().PointPixel(2)), 0);
}

TEST_F(PointEditorsTest, TheEnvelopeIsDrawnThroughItsHandles)
{
    SetAll(kEnvelope, kEnvelopeValues);
    for (int k = 0; k < 5; ++k)
    {
        const juce::Point<int> p = Envelope().PointPixel(k);
        EXPECT_TRUE(Greenish(PixelOf(Envelope(), std::min(p.x, 429), std::min(p.y, 106)))) << "handle " << k;
    }
    EXPECT_TRUE(Greenish(PixelOf(Envelope(), 80, 23))) << "on the line from point 1 to point 2";
    EXPECT_TRUE(Greenish(PixelOf(Envelope(), 130, 43))) << "on the line from point 2 to point 3";
    EXPECT_EQ(PixelOf(Envelope(), 300, 10).getAlpha(), 0) << "above the envelope";
    Keep(Envelope(), "envelope-editor");
}

TEST_F(PointEditorsTest, ADragMovesAPointsTimeAndLevelInOneStepAndControlDragsFiveTimesSlower)
{
    SetAll(kEnvelope, kEnvelopeValues);
    mCalls.clear();
    Drag(Envelope(), {55, 3}, {{65, 8}, {75, 13}});
    // Twenty pixels to the right, ten down, in value units.
    EXPECT_NEAR(Last(kEnvelope + 1), 0.5f + 20.0f * 4.29f / 430.0f, 1e-4f);
    EXPECT_NEAR(Last(kEnvelope + 2), 1.0f - 10.0f * 1.06f / 107.0f, 1e-4f);
    for (const unsigned other : {0u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u})
        EXPECT_FALSE(Wrote(kEnvelope + other)) << other;
    EXPECT_EQ(mUndo.mJournal, (std::vector<std::string>{"begin p121 / p122", "end"}));
    EXPECT_EQ(Envelope().PointPixel(2).x, 125) << "the later points move with the time";
    EXPECT_EQ(Envelope().GetDraggedPoint(), -1);

    // Control: the same pointer travel moves the point a fifth as far.
    SetAll(kEnvelope, kEnvelopeValues);
    mCalls.clear();
    DragWith(Envelope(), {105, 43}, {{155, 43}}, juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR(Last(kEnvelope + 3), 0.5f + 50.0f * 4.29f / 430.0f / 5.0f, 1e-4f);
    EXPECT_NEAR(Last(kEnvelope + 4), 0.6f, 1e-4f);

    // Far beyond the edges the values stop at 0 and 1.
    SetAll(kEnvelope, kEnvelopeValues);
    Drag(Envelope(), {155, 43}, {{2000, -500}});
    EXPECT_FLOAT_EQ(Last(kEnvelope + 5), 1.0f);
    EXPECT_FLOAT_EQ(Last(kEnvelope + 6), 1.0f);
    Drag(Envelope(), Envelope().PointPixel(3), {{-2000, 900}});
    EXPECT_FLOAT_EQ(Last(kEnvelope + 5), 0.0f);
    EXPECT_FLOAT_EQ(Last(kEnvelope + 6), 0.0f);

    // Point 0 has no time; in mode 1 the last point edits the time shown.
    SetAll(kEnvelope, kEnvelopeValues);
    mCalls.clear();
    Drag(Envelope(), {5, 103}, {{50, 53}});
    EXPECT_NEAR(Last(kEnvelope), 50.0f * 1.06f / 107.0f, 1e-4f);
    EXPECT_EQ(mCalls.size(), 1u);
    Set(kEnvelope + 10, 1.0f);
    mCalls.clear();
    Drag(Envelope(), Envelope().PointPixel(4), {Envelope().PointPixel(4) + juce::Point<int>(10, 0)});
    EXPECT_FALSE(Wrote(kEnvelope + 7));
    EXPECT_NEAR(Last(kEnvelope + 9), 0.25f + 10.0f * 4.29f / 430.0f, 1e-4f);
}

TEST_F(PointEditorsTest, ALockedLastLevelStaysWhileTheLastPointMovesSideways)
{
    constexpr unsigned kLocked = kFirstNumbered + 70;
    SetAll(kLocked, kEnvelopeValues);
    auto& locked = BuiltAs<lib::EnvelopeEditor>("Locked");
    mCalls.clear();
    const juce::Point<int> last = locked.PointPixel(4);
    Drag(locked, last,
         {last + juce::Point<int>(10, -20), last + juce::Point<int>(20, -40), last + juce::Point<int>(30, -50)});
    EXPECT_NEAR(Last(kLocked + 7), 0.5f + 30.0f * 4.29f / 430.0f, 1e-4f);
    // The locked level is never written back: no drag step sets it.
    const auto writes = [&](unsigned id) {
        return std::count_if(mCalls.begin(), mCalls.end(),
                             [id](const Call& call) { return call.mParamId == id && call.mWhat == "set"; });
    };
    EXPECT_EQ(writes(kLocked + 7), 3);
    EXPECT_EQ(writes(kLocked + 8), 0);
    EXPECT_FLOAT_EQ(mBuilder->Controller(kLocked + 8)->mValue, 0.0f);
    EXPECT_EQ(locked.PointPixel(4).y, last.y) << "the last point stays at its level";
}

TEST_F(PointEditorsTest, AnEditorDisabledMidDragStillClosesItsEditOnRelease)
{
    SetAll(kEnvelope, kEnvelopeValues);
    SetAll(kMixer, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0});
    SetAll(kCurve, {0.2f, 0.5f, 0.9f, 0.6f});
    const struct
    {
        const char* what;
        juce::Component& editor;
        juce::Point<int> from;
        juce::Point<int> to;
        const char* begin;
    } rows[] = {
        {"the envelope", Envelope(), {55, 3}, {65, 8}, "begin p121 / p122"},
        {"the mixer", Mixer(), {8, 58}, {30, 60}, "begin p140 / p141"},
        {"the modulation curve", Curve(), {56, 20}, {70, 30}, "begin p161 / p162"},
    };
    for (const auto& row : rows)
    {
        mUndo.mJournal.clear();
        juce::Component& c = row.editor;
        const juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier;
        c.mouseDown(At(c, row.from, row.from, mods));
        c.mouseDrag(At(c, row.to, row.from, mods));
        c.setEnabled(false);
        c.mouseUp(At(c, row.to, row.from, mods));
        c.setEnabled(true);
        EXPECT_EQ(mUndo.mJournal, (std::vector<std::string>{row.begin, "end"})) << row.what;
        EXPECT_EQ(mUndo.mOpen, 0) << row.what;
    }
}

TEST_F(PointEditorsTest, APressOutOfReachOfEveryPointEditsNothing)
{
    SetAll(kEnvelope, kEnvelopeValues);
    mCalls.clear();
    // Point 1 is at (0.5, 1): 0.1 value units is 10 pixels; the reach is
    // taken from the pointer's value, so 11 pixels is out of it.
    Drag(Envelope(), {55, 15}, {{80, 40}});
    EXPECT_TRUE(mCalls.empty());
    EXPECT_TRUE(mUndo.mJournal.empty());
    EXPECT_EQ(Envelope().PointAt({55, 11}), 1);
    EXPECT_EQ(Envelope().PointAt({300, 50}), -1);
}

TEST_F(PointEditorsTest, TheMixersSquareIsADiamondAndItsCornerWeightsSumToOne)
{
    const struct
    {
        float x, y;
        std::array<float, 4> weights;
    } rows[] = {{0.25f, 0.5f, {0.375f, 0.125f, 0.125f, 0.375f}},
                {0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f}},
                {1.0f, 0.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
                {1.0f, 1.0f, {0.0f, 0.0f, 1.0f, 0.0f}},
                {0.5f, 0.5f, {0.25f, 0.25f, 0.25f, 0.25f}}};
    for (const auto& row : rows)
    {
        const std::array<float, 4> weights = lib::EnvelopeMixer::CornerWeights({row.x, row.y});
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(weights[k], row.weights[k]) << row.x << "," << row.y << " corner " << k;
    }
    // The square's corners: (0, 0) left, (1, 0) top, (1, 1) right, (0, 1) bottom.
    const struct
    {
        juce::Point<float> square, view;
    } corners[] = {{{0, 0}, {0, 0.5f}}, {{1, 0}, {0.5f, 0}}, {{1, 1}, {1, 0.5f}}, {{0, 1}, {0.5f, 1}}};
    for (const auto& corner : corners)
    {
        const juce::Point<float> view = lib::EnvelopeMixer::ToView(corner.square);
        EXPECT_NEAR(view.x, corner.view.x, 1e-4f);
        EXPECT_NEAR(view.y, corner.view.y, 1e-4f);
        const juce::Point<float> back = lib::EnvelopeMixer::ToSquare(view);
        EXPECT_NEAR(back.x, corner.square.x, 1e-4f);
        EXPECT_NEAR(back.y, corner.square.y, 1e-4f);
    }
}

TEST_F(PointEditorsTest, AMixerDragWritesThePointAndTheCornerWeightsOfWhereItWent)
{
    // Points at the four corners and the centre; two at the same place.
    SetAll(kMixer, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0});
    EXPECT_EQ(Mixer().PointPixel(0), juce::Point<int>(8, 58));
    EXPECT_EQ(Mixer().PointPixel(1), juce::Point<int>(58, 8));
    EXPECT_EQ(Mixer().PointAt({8, 58}), 0) << "the lower-numbered of two points at one place";
    EXPECT_EQ(Mixer().PointAt({58, 58}), -1);
    mCalls.clear();
    Drag(Mixer(), {8, 58}, {{30, 60}, {45, 70}});
    const float x = Last(kMixer);
    const float y = Last(kMixer + 1);
    EXPECT_NEAR(x, 0.25f, 0.01f);
    EXPECT_NEAR(y, 0.5f, 0.02f);
    const std::array<float, 4> weights = lib::EnvelopeMixer::CornerWeights({x, y});
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(Last(kMixer + 10 + static_cast<unsigned>(k)), weights[k]) << k;
    for (unsigned other = 2; other < 10; ++other)
        EXPECT_FALSE(Wrote(kMixer + other)) << other;
    EXPECT_EQ(mUndo.mJournal, (std::vector<std::string>{"begin p140 / p141", "end"}));
}

TEST_F(PointEditorsTest, TheLowestSignalledSegmentIsDrawnInTheHighlightColour)
{
    SetAll(kMixer, {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f});
    const auto slot = [this](const std::string& name) {
        ui::SignalInfo info;
        ASSERT_TRUE(Mixer().GetSlot(name, info)) << name;
        auto* call = boost::any_cast<ui::SlotFunction<void()>>(&info.mObject);
        ASSERT_NE(call, nullptr) << name;
        (*call)();
    };
    // Segment 2 runs from the top (58, 8) to the right (108, 58), segment 3 on to the bottom.
    const auto onSegment = [this](int segment) {
        return segment == 2 ? PixelOf(Mixer(), 83, 33) : PixelOf(Mixer(), 83, 83);
    };
    EXPECT_EQ(Mixer().HighlightedSegment(), 0);
    EXPECT_GT(onSegment(2).getBlue(), 150);
    slot("segment-2-hl");
    slot("segment-3-hl");
    EXPECT_EQ(Mixer().HighlightedSegment(), 2);
    EXPECT_GT(onSegment(2).getRed(), 150);
    EXPECT_GT(onSegment(3).getBlue(), 150);
    slot("segment-2-no-hl");
    EXPECT_EQ(Mixer().HighlightedSegment(), 3);
    EXPECT_GT(onSegment(3).getRed(), 150);
    slot("segment-1-no-hl");
    EXPECT_EQ(Mixer().HighlightedSegment(), 3);
    EXPECT_FLOAT_EQ(Mixer().mImageScaleX, 0.0f) << "no pictures without img-path";
    Keep(Mixer(), "envelope-mixer");
}

TEST_F(PointEditorsTest, TheMixersPointsShowTheirPicturesTheDraggedOneItsOffPicture)
{
    constexpr unsigned kPictured = kFirstNumbered + 81;
    SetAll(kPictured, {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f});
    auto& mixer = BuiltAs<lib::EnvelopeMixer>("Pictured");
    EXPECT_NEAR(mixer.mImageScaleX, 20.0f / 117.0f, 1e-6f);
    const juce::Colour on(0xFFFFFFFFu);
    const juce::Colour off(0xFF282828u);
    EXPECT_TRUE(ColoursNear(PixelOf(mixer, 8, 58), on, 2)) << "point 0";
    EXPECT_TRUE(ColoursNear(PixelOf(mixer, 58, 58), on, 2)) << "point 4";
    mixer.mouseDown(At(mixer, {8, 58}, {8, 58}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(ColoursNear(PixelOf(mixer, 8, 58), off, 2)) << "point 0 dragged";
    EXPECT_TRUE(ColoursNear(PixelOf(mixer, 58, 8), on, 2)) << "point 1";
    Keep(mixer, "envelope-mixer-pictures");
    mixer.mouseUp(At(mixer, {8, 58}, {8, 58}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(ColoursNear(PixelOf(mixer, 8, 58), on, 2)) << "point 0 released";

    // A coordinate bound to no parameter stops the build, naming the coordinate.
    for (const auto& [unknown, coordinate] : {std::pair(1, "X0"), std::pair(4, "Y1"), std::pair(10, "Y4")})
    {
        std::string declared = "<envelopemixer param=\"" + std::string(unknown == 1 ? "nosuch" : "1") + "\">";
        for (int id = 2; id <= 10; ++id)
            declared +=
                "<multiple_params param=\"" + (id == unknown ? std::string("nosuch") : std::to_string(id)) + "\"/>";
        declared += "</envelopemixer>";
        rapidxml::xml_document<> parsed;
        parsed.parse<0>(declared.data());
        ui::SShared context;
        try
        {
            lib::EnvelopeMixer::Create(parsed.first_node(), "R", nullptr, context);
            ADD_FAILURE() << coordinate;
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_THAT(error.what(),
                        ::testing::HasSubstr(
                            std::string("EnvelopeMixer::Create : unable to find parameter attached to ") + coordinate));
        }
    }
    // A picture that is not there stops the build, naming it.
    std::string xml = "<envelopemixer img-path=\"nowhere\" param=\"1\">";
    for (int id = 2; id <= 10; ++id)
        xml += "<multiple_params param=\"" + std::to_string(id) + "\"/>";
    xml += "</envelopemixer>";
    rapidxml::xml_document<> document;
    document.parse<0>(xml.data());
    ui::SShared shared;
    try
    {
        lib::EnvelopeMixer::Create(document.first_node(), "R", nullptr, shared);
        ADD_FAILURE();
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("Can't find image nowhere0Off.png for envelopemixer R"));
    }
}

TEST_F(PointEditorsTest, TheModulationCurvesHandlesFollowThePointer)
{
    SetAll(kCurve, {0.2f, 0.5f, 0.9f, 0.6f});
    EXPECT_EQ(Curve().Pixel(Curve().HandleValue(1)), juce::Point<int>(6, 90));
    EXPECT_EQ(Curve().Pixel(Curve().HandleValue(2)), juce::Point<int>(56, 20));
    EXPECT_EQ(Curve().Pixel(Curve().HandleValue(3)), juce::Point<int>(105, 50))
        << "(1.055 x 100 + 0.5 truncated in floats)";
    EXPECT_TRUE(ColoursNear(PixelOf(Curve(), 56, 20), juce::Colour(0xFFFFFFFFu), 8)) << "bend handle";
    // The level arrow's line, 1.2 pixels wide, covers most of the column.
    const juce::Colour arrow = PixelOf(Curve(), 6, 105);
    EXPECT_GT(arrow.getRed(), 0x30) << "level arrow";
    EXPECT_EQ(arrow.getRed(), arrow.getBlue()) << "level arrow";
    EXPECT_TRUE(ColoursNear(PixelOf(Curve(), 40, 30), juce::Colour(0xFF000000u), 2)) << "background";
    Keep(Curve(), "modulation-curve");
    mCalls.clear();
    // The bend handle dragged above the top stores 1.
    Drag(Curve(), {56, 20}, {{70, -40}});
    EXPECT_FLOAT_EQ(Last(kCurve + 2), 1.0f);
    EXPECT_NEAR(Last(kCurve + 1), -0.055f + 70.0f * 1.1f / 111.0f, 1e-4f);
    EXPECT_EQ(mUndo.mJournal, (std::vector<std::string>{"begin p161 / p162", "end"}));
    // The start handle moves up and down only.
    mCalls.clear();
    Drag(Curve(), {6, 90}, {{50, 60}});
    EXPECT_NEAR(Last(kCurve), 1.1f - 60.0f * 1.2f / 121.0f, 1e-4f);
    EXPECT_FALSE(Wrote(kCurve + 1));
    // A press away from every handle grabs nothing.
    mCalls.clear();
    Drag(Curve(), {30, 110}, {{40, 100}});
    EXPECT_TRUE(mCalls.empty());
    EXPECT_EQ(Curve().GetGrabbedHandle(), -1);
}

TEST_F(PointEditorsTest, ThePressTakesTheFirstOfTheNearestPointsWithinReach)
{
    const juce::Point<float> points[] = {{0.0f, 0.0f}, {0.2f, 0.0f}, {0.2f, 0.0f}, {1.0f, 1.0f}};
    const struct
    {
        juce::Point<float> at;
        float reach2;
        int taken;
    } rows[] = {{{0.1f, 0.0f}, 0.01f, 0},  // exactly between the first two: the earlier
                {{0.15f, 0.0f}, 0.01f, 1}, // nearer the second, which ties with the third
                {{0.0f, 0.1f}, 0.01f, 0},  // at the edge of the reach
                {{0.0f, 0.11f}, 0.01f, -1}, {{0.6f, 0.6f}, 0.5f, 3}, {{0.6f, 0.6f}, 0.01f, -1}};
    for (const auto& row : rows)
        EXPECT_EQ(lib::NearestPoint(points, 4, row.at, row.reach2), row.taken) << row.at.x << "," << row.at.y;
    // The dragged value: the travel over the precision, kept in 0..1.
    EXPECT_FLOAT_EQ(lib::DraggedValue(0.5f, 0.2f, 0.3f, -1), 0.6f);
    EXPECT_FLOAT_EQ(lib::DraggedValue(0.5f, 0.2f, 0.7f, -5), 0.6f);
    EXPECT_FLOAT_EQ(lib::DraggedValue(0.5f, 0.2f, 0.3f, 1), 0.4f);
    EXPECT_FLOAT_EQ(lib::DraggedValue(0.5f, 0.0f, 9.0f, -1), 1.0f);
    EXPECT_FLOAT_EQ(lib::DraggedValue(0.5f, 9.0f, 0.0f, -1), 0.0f);
}

TEST_F(PointEditorsTest, EditorsThatCannotBeBuiltAreRefusedWithAMessageNamingThem)
{
    ExpectCreationErrors("envelopeeditor",
                         [](const auto* node, const std::string& name, ui::SShared& shared) {
                             lib::EnvelopeEditor::Create(node, name, nullptr, shared);
                         },
                         {{"param=\"1\"", "EnvelopeEditor R: needs 11 parameters, not 1."}});
    ExpectCreationErrors(
        "envelopemixer",
        [](const auto* node, const std::string& name, ui::SShared& shared) {
            lib::EnvelopeMixer::Create(node, name, nullptr, shared);
        },
        {{"param=\"1\"", "EnvelopeMixer R: needs 10 parameters, not 1."},
         {"param=\"1\" compute-coeff=\"true\"", "EnvelopeMixer R: needs 14 parameters, not 1."},
         {"param=\"1\" mouse-precision=\"0\"", "EnvelopeMixer R: mouse-precision must not be 0."},
         {"param=\"1\" mouse-precision-finetune=\"0\"", "EnvelopeMixer R: mouse-precision-finetune must not be 0."}});
    ExpectCreationErrors("modulation-curve",
                         [](const auto* node, const std::string& name, ui::SShared& shared) {
                             lib::ModulationCurve::Create(node, name, nullptr, shared);
                         },
                         {{"param=\"1\"", "ModulationCurve R: needs 4 parameters, not 1."}});
    // A precision of 0 on an element that has its parameters.
    std::string xml = "<envelopeeditor mouse-precision=\"0\" param=\"1\">";
    for (int id = 2; id <= 11; ++id)
        xml += "<multiple_params param=\"" + std::to_string(id) + "\"/>";
    xml += "</envelopeeditor>";
    rapidxml::xml_document<> document;
    document.parse<0>(xml.data());
    ui::SShared shared;
    try
    {
        lib::EnvelopeEditor::Create(document.first_node(), "R", nullptr, shared);
        ADD_FAILURE();
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("EnvelopeEditor R: mouse-precision must not be 0."));
    }
}

TEST_F(PointEditorsTest, AnEditorPaintsNothingBeforeItsReferenceHeightIsKnown)
{
    lib::EnvelopeEditor editor("Loose", std::vector<unsigned>(11, kEnvelope), {}, false, nullptr);
    lib::ModulationCurve curve("Loose", std::vector<unsigned>(4, kCurve), {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
                               nullptr);
    for (juce::Component* c : std::initializer_list<juce::Component*>{&editor, &curve})
    {
        c->setSize(100, 100);
        const juce::Image image = c->createComponentSnapshot(c->getLocalBounds(), true, 1.0f);
        for (int y = 0; y < 100; y += 5)
            for (int x = 0; x < 100; x += 5)
                ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
    }
}

std::vector<juce::Point<int>> Centres(lib::BasicCurveEditor& editor)
{
    std::vector<juce::Point<int>> centres;
    for (int i = 0; i < editor.PointCount(); ++i)
        centres.push_back(editor.Centre(i));
    return centres;
}

TEST_F(PointEditorsTest, AClickOnTheBasicCurveAddsAPointThatFollowsTheDragAndStaysBetweenItsNeighbours)
{
    auto& plain = BuiltAs<lib::BasicCurveEditor>("Plain");
    EXPECT_EQ(Centres(plain), (std::vector<juce::Point<int>>{{0, 100}, {200, 0}}));
    EXPECT_EQ(plain.GetPoint(0).getWidth(), 50);
    Drag(plain, {100, 50}, {{120, 40}});
    EXPECT_EQ(Centres(plain), (std::vector<juce::Point<int>>{{0, 100}, {120, 40}, {200, 0}}));
    // A click on the x of a centre puts the new point after it.
    Drag(plain, {120, 70}, {});
    EXPECT_EQ(Centres(plain), (std::vector<juce::Point<int>>{{0, 100}, {120, 40}, {120, 70}, {200, 0}}));
    // A point dragged past its neighbour stops at it; the first point moves sideways up to the second.
    plain.OnPointDragged(&plain.GetPoint(1), 1, {190, 10}, Event(plain, {0, 0}, {0, 0}));
    EXPECT_EQ(plain.Centre(1), juce::Point<int>(120, 10));
    plain.OnPointDragged(&plain.GetPoint(0), 0, {150, 90}, Event(plain, {0, 0}, {0, 0}));
    EXPECT_EQ(plain.Centre(0), juce::Point<int>(120, 90));
    // A Control or right click removes an inner point only; the later indices drop by one.
    // (A press alone: the removed point hears no release.)
    const auto popup = [&](int index, juce::ModifierKeys mods) {
        juce::Component& point = plain.GetPoint(index);
        point.mouseDown(At(point, {5, 5}, {5, 5}, mods));
    };
    popup(0, juce::ModifierKeys::rightButtonModifier);
    popup(3, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(plain.PointCount(), 4);
    popup(1, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ(plain.PointCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plain.GetPoint(i).mIndex, i);
    EXPECT_EQ(plain.Centre(1), juce::Point<int>(120, 70));
    // The line runs through the centres, the area under it faintly filled.
    EXPECT_TRUE(Greenish(PixelOf(plain, 160, 35))) << "between the last two points";
    Keep(plain, "basic-curve-editor");
}

TEST_F(PointEditorsTest, AControlOrPopupDragOnTheBasicCurvesEmptyAreaAddsNoPointAndMovesNone)
{
    auto& plain = BuiltAs<lib::BasicCurveEditor>("Plain");
    const std::vector<juce::Point<int>> before = Centres(plain);
    ASSERT_EQ(before, (std::vector<juce::Point<int>>{{0, 100}, {200, 0}}));
    const struct
    {
        const char* what;
        juce::ModifierKeys mods;
    } rows[] = {
        {"control and the left button",
         juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)},
        {"the right button", juce::ModifierKeys::rightButtonModifier},
        {"control and the right button",
         juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier)},
    };
    for (const auto& row : rows)
    {
        DragWith(plain, {100, 50}, {{150, 20}, {180, 10}}, row.mods);
        EXPECT_EQ(Centres(plain), before) << row.what;
        EXPECT_EQ(plain.PointCount(), 2) << row.what;
    }
    // A plain press still adds the point that follows the drag.
    Drag(plain, {100, 50}, {{120, 40}});
    EXPECT_EQ(Centres(plain), (std::vector<juce::Point<int>>{{0, 100}, {120, 40}, {200, 0}}));
}

TEST_F(PointEditorsTest, TheBasicCurvesFirstPointStaysAtTheLeftAndTheLineStopsShortOfEachPoint)
{
    auto& basic = BuiltAs<lib::BasicCurveEditor>("Basic");
    basic.OnPointDragged(&basic.GetPoint(0), 0, {60, 30}, Event(basic, {0, 0}, {0, 0}));
    EXPECT_EQ(basic.Centre(0), juce::Point<int>(0, 30));
    // From (0, 30) to (200, 0): 5 pixels in from both ends, truncated.
    basic.OnPointDragged(&basic.GetPoint(0), 0, {0, 100}, Event(basic, {0, 0}, {0, 0}));
    const juce::Rectangle<float> line = basic.GetCurvePath().getBounds();
    EXPECT_EQ(line, juce::Rectangle<float>(4.0f, 2.0f, 191.0f, 95.0f));
    // Twice the size: twice the centres, twice the (even) point size.
    basic.setSize(400, 200);
    basic.LayoutChildren();
    EXPECT_EQ(Centres(basic), (std::vector<juce::Point<int>>{{0, 200}, {400, 0}}));
    EXPECT_EQ(basic.GetPoint(0).getWidth(), 100);
}
} // namespace pointeditorstest
