// The multi-point envelope editors built from GUI XML over recorded
// parameters: insertion and removal with their point-count and shifted
// values, the drag limits, bends, the loop kept on its points through
// insertions and removals, the sustain point of a double click, grid
// snapping with magnetism, the eraser box, regeneration, the playhead
// marker, and the refusals (oversize model, undeclared loop parameter).

#include "../Widgets/ParamFixture.h"

#include "widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "widgets/envelopes/LoopableMultipointEnvelopEditor.h"
#include "widgets/envelopes/MsegRegenDrawingFeature.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace envelopeeditorstest
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::BasicMultiPointEnvelopEditor;
using Quilvane::JuceQuilvaneLib::DraggablePoint;
using Quilvane::JuceQuilvaneLib::IMultiPointEnvelopeEditor;
using Quilvane::JuceQuilvaneLib::LoopableMultipointEnvelopEditor;
using Quilvane::JuceQuilvaneLib::LooperPin;
using Quilvane::JuceQuilvaneLib::MsegRegenDrawingFeature;
using DrawingEditor = MsegRegenDrawingFeature<LoopableMultipointEnvelopEditor>;

constexpr unsigned Id(int param)
{
    return kFirstNumbered + static_cast<unsigned>(param);
}

class EnvelopeEditorsTest : public WidgetFixture
{
protected:
    void Load(const std::string& file) { ASSERT_TRUE(Build(file)) << mBuilder->GetBuildError(); }

    /** A parameter change from the host. */
    void Host(int param, float value)
    {
        FakeController* controller = mBuilder->Controller(Id(param));
        ASSERT_NE(controller, nullptr) << param;
        controller->Change(value);
    }
    float Value(int param) { return mBuilder->Controller(Id(param))->mValue; }

    /** The last value an edit gave the parameter (NaN when none did). */
    float LastWritten(int param) const
    {
        float value = std::nanf("");
        for (const Call& call : mCalls)
            if (call.mParamId == Id(param) && (call.mWhat == "set" || call.mWhat == "perform"))
                value = call.mValue;
        return value;
    }
    std::size_t Writes() const
    {
        std::size_t count = 0;
        for (const Call& call : mCalls)
            if (call.mWhat == "set" || call.mWhat == "perform")
                ++count;
        return count;
    }

    static juce::MouseEvent Event(juce::Component& component, juce::Point<float> at, juce::ModifierKeys mods,
                                  juce::Point<float> down, int clicks = 1)
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &component, &component, now, down, now, clicks, at != down);
    }

    /** The loopable fixture (six points at most, 400 px wide) with points
        added at `xs` and its loop shown from `start` to `end`. */
    LoopableMultipointEnvelopEditor& LoadLoop(std::initializer_list<int> xs, int start, int end);

    static int CentreX(IMultiPointEnvelopeEditor& editor, int i)
    {
        return IMultiPointEnvelopeEditor::CentreOf(*editor.mPoints[static_cast<std::size_t>(i)]).x;
    }
};

// Editor geometry of the fixtures: handles of 32 px (widgets-scale 0.5), so
// a level l sits at y = 16 + (h - 32) (1 - l).
int YOf(float level, int height = 200)
{
    return static_cast<int>(16.0f + static_cast<float>(height - 32) * (1.0f - level));
}

LoopableMultipointEnvelopEditor& EnvelopeEditorsTest::LoadLoop(std::initializer_list<int> xs, int start, int end)
{
    EXPECT_TRUE(Build("loop.xml")) << mBuilder->GetBuildError();
    auto& editor = BuiltAs<LoopableMultipointEnvelopEditor>("Loop");
    for (int x : xs)
        editor.InsertPoint(x, YOf(0.5f), true, 0.5f, 0.5f);
    Host(43, 1.0f);
    Host(42, static_cast<float>(end) / 5.0f);
    Host(41, static_cast<float>(start) / 5.0f);
    return editor;
}

TEST_F(EnvelopeEditorsTest, InsertionAndRemovalWriteTheCountAndShiftTheFollowingValues)
{
    Load("basic.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
    ASSERT_EQ(editor.mNumPoints, 2);
    // Insertion in the middle, then before it: the second point moves up one place.
    EXPECT_EQ(editor.InsertPoint(200, YOf(0.5f), true, 0.5f, 0.5f), 1);
    EXPECT_NEAR(LastWritten(11), 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(LastWritten(2), 0.5f, 1e-6f); // point 1 time
    EXPECT_NEAR(LastWritten(3), 0.5f, 0.01f); // point 1 level
    EXPECT_NEAR(LastWritten(4), 1.0f, 1e-6f); // point 2 time: the constrained last point
    EXPECT_EQ(editor.InsertPoint(100, YOf(0.25f), true, 0.5f, 0.5f), 1);
    EXPECT_EQ(editor.mNumPoints, 4);
    EXPECT_NEAR(LastWritten(11), 1.0f, 1e-6f);
    EXPECT_NEAR(LastWritten(2), 0.25f, 1e-6f);
    EXPECT_NEAR(LastWritten(4), 0.5f, 1e-6f);
    EXPECT_NEAR(LastWritten(6), 1.0f, 1e-6f);
    // Full: nothing changes.
    const std::size_t before = Writes();
    EXPECT_EQ(editor.InsertPoint(300, 50, true, 0.5f, 0.5f), -1);
    EXPECT_EQ(Writes(), before);
    // Removing point 1 brings point 2's values back down.
    editor.RemovePoint(1, true);
    EXPECT_EQ(editor.mNumPoints, 3);
    EXPECT_NEAR(LastWritten(11), 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(LastWritten(2), 0.5f, 1e-6f);
    EXPECT_NEAR(LastWritten(4), 1.0f, 1e-6f);
    // The constrained last point does not go, nor a point below min-points.
    editor.RemovePoint(2, true);
    EXPECT_EQ(editor.mNumPoints, 3);
    editor.RemovePoint(1, true);
    editor.RemovePoint(1, true);
    EXPECT_EQ(editor.mNumPoints, 2);
}

TEST_F(EnvelopeEditorsTest, APressOnADisabledEditorAddsAPointOnlyWhenItReactsWhileDisabled)
{
    const struct
    {
        const char* mFile;
        bool mEditorDisabled, mParentDisabled;
        int mExpectedPoints;
    } cases[] = {
        {"basic.xml", false, false, 3},
        {"basic.xml", true, false, 2},
        {"basic.xml", false, true, 2},
        {"basic-react-disabled.xml", true, false, 3},
        {"basic-react-disabled.xml", false, true, 3},
    };
    for (const auto& c : cases)
    {
        MakeBuilder();
        Load(c.mFile);
        auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
        ASSERT_EQ(editor.mNumPoints, 2);
        editor.setEnabled(!c.mEditorDisabled);
        ASSERT_NE(editor.getParentComponent(), nullptr);
        editor.getParentComponent()->setEnabled(!c.mParentDisabled);
        const juce::Point<float> at(200.0f, static_cast<float>(YOf(0.5f)));
        const auto left = juce::ModifierKeys::leftButtonModifier;
        editor.mouseDown(Event(editor, at, left, at));
        editor.mouseUp(Event(editor, at, {}, at));
        EXPECT_EQ(editor.mNumPoints, c.mExpectedPoints)
            << c.mFile << " editor disabled " << c.mEditorDisabled << " parent disabled " << c.mParentDisabled;
        editor.getParentComponent()->setEnabled(true);
    }
}

TEST_F(EnvelopeEditorsTest, APaintAfterTheHostMovesAPointDrawsTheOutlineThroughItsNewPlace)
{
    Load("basic.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
    ASSERT_EQ(editor.InsertPoint(200, YOf(0.5f), true, 0.5f, 0.5f), 1);
    // The topmost pixel of the outline's stroke in a column right of point 1
    // (its handle ends at x = 216).
    const auto outlineTop = [&editor] {
        const juce::Image picture = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
        for (int y = 0; y < picture.getHeight(); ++y)
            if (picture.getPixelAt(240, y).getAlpha() > 200)
                return y;
        return -1;
    };
    const int before = outlineTop();
    ASSERT_GE(before, 0);
    EXPECT_EQ(outlineTop(), before) << "a paint without edits";
    Host(3, 0.9f);
    const int after = outlineTop();
    ASSERT_GE(after, 0);
    EXPECT_LT(after, before - 20) << before;
    Host(3, 0.5f);
    EXPECT_EQ(outlineTop(), before);
}

TEST_F(EnvelopeEditorsTest, TheOutlineShowsInAContextWhoseLastColourIsTransparent)
{
    // A parent's drawing may leave the context's colour transparent (the
    // product's page does); the kept picture of the outline is drawn opaque
    // all the same.
    Load("basic.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
    ASSERT_EQ(editor.InsertPoint(200, YOf(0.5f), true, 0.5f, 0.5f), 1);
    const auto outlinePixels = [&editor](juce::Colour last) {
        juce::Image picture(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        {
            juce::Graphics g(picture);
            g.setColour(last);
            editor.paintEntireComponent(g, false);
        }
        int count = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            count += picture.getPixelAt(240, y).getAlpha() > 200 ? 1 : 0;
        return count;
    };
    const int opaque = outlinePixels(juce::Colours::black);
    ASSERT_GT(opaque, 0);
    EXPECT_EQ(outlinePixels(juce::Colours::transparentBlack), opaque);
}

TEST_F(EnvelopeEditorsTest, AnEditDrawsAgainOnlyWhatItChangesAndLeavesThePictureAFullDrawWouldGive)
{
    Load("loop.xml");
    auto& editor = BuiltAs<LoopableMultipointEnvelopEditor>("Loop");
    ASSERT_TRUE(editor.mDrawGlow);
    // Six points 80 px apart, the segments bent both ways but for one
    // straight from 160 to 240 (its outline has no vertex in between).
    for (int x : {80, 160, 240, 320})
        editor.InsertPoint(x, YOf(0.3f + 0.1f * static_cast<float>(x / 80)), true, 0.5f, 0.5f);
    Host(33, 0.9f);
    Host(34, 0.5f);
    Host(35, 0.2f);
    const auto picture = [&editor] { return editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f); };
    const auto fullDraw = [&] {
        // A change of the look draws the whole picture again; so does its return.
        editor.mSegmentThickness += 1.0f;
        picture();
        editor.mSegmentThickness -= 1.0f;
        return picture();
    };
    // Pixels with a premultiplied channel more than `tolerance` apart (the
    // outline's copy cut at the columns drawn again may round an edge
    // differently).
    const auto differences = [](const juce::Image& a, const juce::Image& b, int tolerance = 0) {
        const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const juce::uint8* p = da.getPixelPointer(x, y);
                const juce::uint8* q = db.getPixelPointer(x, y);
                int apart = 0;
                for (int k = 0; k < 4; ++k)
                    apart = std::max(apart, std::abs(static_cast<int>(p[k]) - static_cast<int>(q[k])));
                count += apart > tolerance ? 1 : 0;
            }
        return count;
    };
    const struct
    {
        const char* mEdit;
        std::function<void()> mApply;
    } cases[] = {
        {"a level", [&] { Host(25, 0.9f); }},
        {"the level at the straight segment's end", [&] { Host(27, 0.1f); }},
        {"a bend", [&] { Host(35, 0.8f); }},
        {"a removal", [&] { editor.RemovePoint(4, true); }},
        {"an insertion", [&] { editor.InsertPoint(290, YOf(0.95f), true, 0.5f, 0.5f); }},
        {"the first level", [&] { Host(21, 0.05f); }},
    };
    juce::Image before = fullDraw();
    for (const auto& c : cases)
    {
        c.mApply();
        const juce::Image edited = picture();
        EXPECT_GT(differences(before, edited), 0) << c.mEdit;
        EXPECT_EQ(differences(edited, fullDraw(), 2), 0) << c.mEdit;
        before = picture();
    }
}

TEST_F(EnvelopeEditorsTest, DragsStopAtTheNeighboursAndTheEndsKeepTheirEdges)
{
    Load("basic.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
    editor.InsertPoint(100, YOf(0.5f), false, 0.5f, 0.5f);
    editor.InsertPoint(300, YOf(0.5f), false, 0.5f, 0.5f);
    const struct
    {
        int mPoint, mX, mExpectedX;
    } cases[] = {
        {1, 350, 300}, // past the next point: stops at it
        {1, 150, 150}, // free in between
        {2, 50, 150},  // before the previous point: stops at it
        {0, 200, 0},   // the first point stays on the left edge
        {3, 100, 400}, // the constrained last point stays on the right edge
    };
    for (const auto& c : cases)
    {
        editor.MovePoint(c.mX, YOf(0.75f), c.mPoint, true, false);
        EXPECT_EQ(CentreX(editor, c.mPoint), c.mExpectedX) << c.mPoint << " to " << c.mX;
        EXPECT_NEAR(editor.mPointLevels[static_cast<std::size_t>(c.mPoint)], 0.75f, 0.01f);
    }
    // Levels are held to the editor's height.
    editor.MovePoint(150, -500, 1, true, false);
    EXPECT_FLOAT_EQ(editor.mPointLevels[1], 1.0f);
}

TEST_F(EnvelopeEditorsTest, AShiftDragCarriesTheFollowingPointsUpToTheEnd)
{
    const struct
    {
        bool mShift;
        float mPoint2Time, mPoint3Time;
    } cases[] = {
        {false, 0.5f, 1.0f},  // a plain drag leaves the following points where they were
        {true, 0.625f, 1.0f}, // shift: each following point moves by the same time, held to 1
    };
    for (const auto& c : cases)
    {
        MakeBuilder();
        Load("basic.xml");
        auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
        editor.mConstrainedLastPoint = false;
        editor.InsertPoint(100, YOf(0.5f), false, 0.5f, 0.5f);
        editor.InsertPoint(200, YOf(0.5f), false, 0.5f, 0.5f);
        ASSERT_EQ(editor.mNumPoints, 4);
        DraggablePoint& handle = *editor.mPoints[1];
        editor.OnPointDragged(&handle, 1, {150, YOf(0.5f)},
                              Event(handle, {16, 16},
                                    c.mShift ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                                                  juce::ModifierKeys::shiftModifier)
                                             : juce::ModifierKeys::leftButtonModifier,
                                    {16, 16}));
        EXPECT_FLOAT_EQ(editor.mPointTimes[1], 0.375f) << c.mShift;
        EXPECT_FLOAT_EQ(editor.mPointTimes[2], c.mPoint2Time) << c.mShift;
        EXPECT_FLOAT_EQ(editor.mPointTimes[3], c.mPoint3Time) << c.mShift;
        // Only the shift-drag writes point 2's time.
        if (c.mShift)
            EXPECT_NEAR(LastWritten(4), c.mPoint2Time, 1e-6f);
        else
            EXPECT_TRUE(std::isnan(LastWritten(4)));
    }
}

TEST_F(EnvelopeEditorsTest, ARightOrControlClickRemovesAPointOnReleaseButNeverTheEnds)
{
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const struct
    {
        int mPoint;
        juce::ModifierKeys mMods;
        int mExpectedPoints;
    } cases[] = {
        {1, juce::ModifierKeys::rightButtonModifier, 2},
        {1, juce::ModifierKeys(left | juce::ModifierKeys::ctrlModifier), 2},
        {1, left, 3},                                    // a plain click keeps it
        {0, juce::ModifierKeys::rightButtonModifier, 3}, // never point 0
        {2, juce::ModifierKeys::rightButtonModifier, 3}, // nor the constrained last point
    };
    for (const auto& c : cases)
    {
        MakeBuilder();
        Load("basic.xml");
        auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
        editor.InsertPoint(200, YOf(0.5f), false, 0.5f, 0.5f);
        DraggablePoint& handle = *editor.mPoints[static_cast<std::size_t>(c.mPoint)];
        editor.OnPointPressed(&handle, c.mPoint, {}, Event(handle, {16, 16}, c.mMods, {16, 16}));
        EXPECT_EQ(editor.mNumPoints, 3) << "nothing goes before the release";
        editor.OnPointReleased(&handle, c.mPoint, {}, Event(handle, {16, 16}, {}, {16, 16}));
        EXPECT_EQ(editor.mNumPoints, c.mExpectedPoints) << c.mPoint << " " << c.mMods.getRawFlags();
    }
}

TEST_F(EnvelopeEditorsTest, BendsFollowTheirParametersAndADoubleClickStraightens)
{
    Load("basic.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
    editor.InsertPoint(200, YOf(0.5f), false, 0.5f, 0.5f);
    const struct
    {
        float mCurve, mBend;
    } cases[] = {{0.5f, 0.0f}, {1.0f, 10.0f}, {0.0f, -10.0f}, {0.75f, 5.0f}};
    for (const auto& c : cases)
    {
        Host(8, c.mCurve);
        EXPECT_FLOAT_EQ(editor.mSegments[0]->mBend, c.mBend) << c.mCurve;
    }
    // A bent segment's middle lies off the straight line, on the bent side.
    Host(8, 0.0f);
    const auto bentY = editor.mSegments[0]->getY();
    Host(8, 0.5f);
    const auto straightY = editor.mSegments[0]->getY();
    EXPECT_NE(bentY, straightY);
    Host(8, 0.9f);
    editor.mSegments[0]->mouseDoubleClick(Event(*editor.mSegments[0], {5, 5}, {}, {5, 5}, 2));
    EXPECT_FLOAT_EQ(editor.mSegments[0]->mBend, 0.0f);
    EXPECT_FLOAT_EQ(LastWritten(8), 0.5f);
}

TEST_F(EnvelopeEditorsTest, ABendDragStepsTenTimesFinerWithControlAndLeavesTheCursorOnTheHandle)
{
    Load("basic.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
    editor.InsertPoint(200, YOf(0.5f), false, 0.5f, 0.5f);
    ShowInWindow();
    IMultiPointEnvelopeEditor::BendableSegment& segment = *editor.mSegments[0];
    const juce::Point<float> centre = segment.getLocalBounds().getCentre().toFloat();
    const struct
    {
        juce::ModifierKeys mMods;
        float mStep; // the step of 10 pixels up on the bend's log scale
    } cases[] = {
        {juce::ModifierKeys::leftButtonModifier, 0.2f},
        {juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), 0.02f},
    };
    for (const auto& c : cases)
    {
        segment.mouseDoubleClick(Event(segment, centre, {}, centre, 2));
        ASSERT_FLOAT_EQ(segment.mBend, 0.0f);
        juce::Desktop::setMousePosition({3, 3});
        segment.mouseDown(Event(segment, centre, c.mMods, centre));
        segment.mouseDrag(Event(segment, centre.translated(0.0f, -10.0f), c.mMods, centre));
        segment.mouseUp(Event(segment, centre.translated(0.0f, -10.0f), {}, centre));
        // From straight, a segment rising to its end bends by expm1(-step).
        EXPECT_NEAR(segment.mBend, std::expm1(-c.mStep), 1e-5f) << c.mStep;
        EXPECT_NEAR(LastWritten(8), (10.0f + segment.mBend) / 20.0f, 1e-6f);
        // The hidden cursor comes back on the centre of the handle that was bent.
        const juce::Point<int> handle = segment.localPointToGlobal(segment.getLocalBounds().getCentre());
        const juce::Point<int> mouse = juce::Desktop::getMousePosition();
        EXPECT_LE(std::abs(mouse.x - handle.x), 1) << mouse.toString() << " vs " << handle.toString();
        EXPECT_LE(std::abs(mouse.y - handle.y), 1) << mouse.toString() << " vs " << handle.toString();
    }
}

TEST_F(EnvelopeEditorsTest, ADragIsOneGesturePerValue)
{
    Load("basic.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
    editor.InsertPoint(200, YOf(0.5f), false, 0.5f, 0.5f);
    mCalls.clear();
    DraggablePoint& handle = *editor.mPoints[1];
    const juce::Point<float> centre(16.0f, 16.0f);
    handle.mouseDown(Event(handle, centre, juce::ModifierKeys::leftButtonModifier, centre));
    for (float dy : {-10.0f, -20.0f, -30.0f})
        handle.mouseDrag(Event(handle, centre.translated(5.0f, dy), juce::ModifierKeys::leftButtonModifier, centre));
    handle.mouseUp(Event(handle, centre.translated(5.0f, -30.0f), {}, centre));
    const std::vector<std::string> level = Kinds(Id(3));
    ASSERT_FALSE(level.empty());
    EXPECT_EQ(level.front(), "begin");
    EXPECT_EQ(level.back(), "end");
    EXPECT_EQ(std::count(level.begin(), level.end(), "begin"), 1);
    EXPECT_EQ(std::count(level.begin(), level.end(), "perform"), 3);
}

TEST_F(EnvelopeEditorsTest, ThePlayheadMarkerSitsOnTheSegmentThatPlays)
{
    Load("basic.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
    editor.InsertPoint(200, YOf(1.0f), false, 0.5f, 0.5f);
    EXPECT_TRUE(editor.GetCurvePositionMarker().isEmpty());
    Host(12, 1.0f / 3.0f); // next point 1: the first segment plays
    Host(13, 0.5f);
    const juce::Rectangle<float> first = editor.GetCurvePositionMarker();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NEAR(first.getCentreX(), 100.0f, 1.0f);
    Host(12, 2.0f / 3.0f);
    EXPECT_NEAR(editor.GetCurvePositionMarker().getCentreX(), 300.0f, 1.0f);
    Host(12, 1.0f); // beyond the points in use: no marker
    EXPECT_TRUE(editor.GetCurvePositionMarker().isEmpty());
}

TEST_F(EnvelopeEditorsTest, AnOversizeModelIsClampedWithOneLogLineAndNoWrite)
{
    Load("basic.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
    mCalls.clear();
    mLog.Clear();
    FakeController* count = mBuilder->Controller(Id(11));
    count->mSteps = 10;
    count->Change(1.0f);
    EXPECT_EQ(editor.mNumPoints, 4);
    EXPECT_EQ(mLog.LinesWith("more than max-points").size(), 1u);
    EXPECT_EQ(Writes(), 0u);
}

TEST_F(EnvelopeEditorsTest, MinPointsAboveMaxPointsIsClampedWithOneLogLine)
{
    Load("min-points.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
    EXPECT_EQ(editor.mMinPoints, 4);
    EXPECT_EQ(mLog.LinesWith("above max-points").size(), 1u);
}

TEST_F(EnvelopeEditorsTest, ANonFinitePositionLeavesTheHandleAndAMissingSegmentIsOneLogLine)
{
    Load("basic.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Basic");
    editor.InsertPoint(200, YOf(0.5f), false, 0.5f, 0.5f);
    const juce::Rectangle<int> placed = editor.mPoints[1]->getBounds();
    for (const float bad : {std::nanf(""), std::numeric_limits<float>::infinity()})
    {
        for (const bool level : {false, true})
        {
            const float kept = level ? editor.mPointLevels[1] : editor.mPointTimes[1];
            (level ? editor.mPointLevels[1] : editor.mPointTimes[1]) = bad;
            editor.PlacePoint(1);
            EXPECT_EQ(editor.mPoints[1]->getBounds(), placed) << bad << (level ? " level" : " time");
            (level ? editor.mPointLevels[1] : editor.mPointTimes[1]) = kept;
        }
    }
    // A segment the points do not have: the log hears of it, and nothing but
    // the log's own lines (which the tests' log echoes) reaches standard output.
    mLog.Clear();
    mCalls.clear();
    testing::internal::CaptureStdout();
    editor.PlaceSegment(5);
    editor.PlaceSegment(-1);
    std::istringstream out(testing::internal::GetCapturedStdout());
    for (std::string line; std::getline(out, line);)
        EXPECT_EQ(line.rfind("| ", 0), 0u) << line;
    EXPECT_EQ(mLog.LinesWith("out of bounds dragging").size(), 2u);
    EXPECT_EQ(Writes(), 0u);
}

TEST_F(EnvelopeEditorsTest, SnappingToAGridOf32WithMagnetism)
{
    Load("grid.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Grid");
    ASSERT_EQ(editor.mGridSize, 32);
    editor.InsertPoint(200, YOf(0.5f), false, 0.5f, 0.5f);
    Host(15, 1.0f);
    ASSERT_TRUE(editor.mSnapToGrid);
    // 320 px over 32 columns: one column is 10 px.
    const struct
    {
        int mX;
        float mTime;
    } cases[] = {{101, 10.0f / 32.0f}, {103, 10.3f / 32.0f}, {99, 10.0f / 32.0f}, {155, 15.5f / 32.0f}};
    for (const auto& c : cases)
    {
        editor.MovePoint(c.mX, YOf(0.5f), 1, true, false);
        EXPECT_NEAR(editor.mPointTimes[1], c.mTime, 1e-4f) << c.mX;
    }
    Host(15, 0.0f);
    editor.MovePoint(101, YOf(0.5f), 1, true, false);
    EXPECT_NEAR(editor.mPointTimes[1], 101.0f / 320.0f, 1e-4f);
    // No positive grid: no snapping at all.
    editor.mGridSize = 0;
    editor.mSnapToGrid = true;
    editor.MovePoint(101, YOf(0.5f), 1, true, false);
    EXPECT_NEAR(editor.mPointTimes[1], 101.0f / 320.0f, 1e-4f);
}

TEST_F(EnvelopeEditorsTest, GridLinesAreOnePixelColumnsEveryFourthBrighterAndSnappingBrightensThemAll)
{
    Load("grid.xml");
    auto& editor = BuiltAs<BasicMultiPointEnvelopEditor>("Grid");
    editor.GetBorder().SetColour(juce::Colour(0xFFFFFFFFu));
    const auto paint = [&editor] {
        juce::Image image(juce::Image::ARGB, 320, 200, true);
        juce::Graphics g(image);
        editor.PaintBackground(g);
        return image;
    };
    // 32 columns of 10 px; alpha 0.08 of the colour's (20), every fourth
    // line 2.8 times that (56); with snapping on all 2.5 times brighter
    // (51 and 143). A row clear of the outline.
    const struct
    {
        bool mSnap;
        int mPlain, mQuarter;
    } cases[] = {{false, 20, 56}, {true, 51, 143}};
    for (const auto& c : cases)
    {
        Host(15, c.mSnap ? 1.0f : 0.0f);
        ASSERT_EQ(editor.mSnapToGrid, c.mSnap);
        const juce::Image image = paint();
        for (int i = 1; i < 32; ++i)
        {
            EXPECT_EQ(image.getPixelAt(10 * i, 100).getAlpha(), i % 4 == 0 ? c.mQuarter : c.mPlain)
                << "line " << i << " snap " << c.mSnap;
            EXPECT_EQ(image.getPixelAt(10 * i + 1, 100).getAlpha(), 0) << "beside line " << i;
            EXPECT_EQ(image.getPixelAt(10 * i - 1, 100).getAlpha(), 0) << "beside line " << i;
        }
        // Full height, top to bottom row.
        EXPECT_EQ(image.getPixelAt(40, 0).getAlpha(), c.mQuarter);
        EXPECT_EQ(image.getPixelAt(30, 0).getAlpha(), c.mPlain);
    }
    // No horizontal rows without "grid-size-y".
    EXPECT_EQ(paint().getPixelAt(15, 100).getAlpha(), 0);
}

TEST_F(EnvelopeEditorsTest, TheLoopStaysOnItsPointsThroughInsertionsAndRemovals)
{
    Load("loop.xml");
    auto& editor = BuiltAs<LoopableMultipointEnvelopEditor>("Loop");
    // Five points at 0, 100, 200, 300, 400 px, the loop shown from 1 to 3.
    for (int x : {100, 200, 300})
        editor.InsertPoint(x, YOf(0.5f), true, 0.5f, 0.5f);
    Host(43, 1.0f);
    Host(42, 3.0f / 5.0f);
    Host(41, 1.0f / 5.0f);
    ASSERT_TRUE(editor.mLoopShown);
    ASSERT_EQ(editor.mLoopStart, 1);
    ASSERT_EQ(editor.mLoopEnd, 3);
    // Inside the loop: only the end moves.
    editor.InsertPoint(250, YOf(0.5f), true, 0.5f, 0.5f);
    EXPECT_EQ(editor.mLoopStart, 1);
    EXPECT_EQ(editor.mLoopEnd, 4);
    EXPECT_NEAR(LastWritten(42), 4.0f / 5.0f, 1e-6f);
    // Removing a point inside moves the end back; before the start moves both.
    editor.RemovePoint(3, true);
    EXPECT_EQ(editor.mLoopEnd, 3);
    editor.RemovePoint(1, true);
    EXPECT_EQ(editor.mLoopStart, 0);
    EXPECT_EQ(editor.mLoopEnd, 2);
    EXPECT_NEAR(LastWritten(41), 0.0f, 1e-6f);
    EXPECT_NEAR(LastWritten(42), 2.0f / 5.0f, 1e-6f);
    // Before the start: both move up.
    Host(41, 1.0f / 5.0f);
    ASSERT_EQ(editor.mLoopStart, 1);
    editor.InsertPoint(20, YOf(0.5f), true, 0.5f, 0.5f);
    EXPECT_EQ(editor.mLoopStart, 2);
    EXPECT_EQ(editor.mLoopEnd, 3);
    EXPECT_NEAR(LastWritten(41), 2.0f / 5.0f, 1e-6f);
    EXPECT_NEAR(LastWritten(42), 3.0f / 5.0f, 1e-6f);
    // The pins sit on their points: the start's left edge, the end's right edge.
    EXPECT_EQ(editor.mStartPin->getX(), CentreX(editor, 2));
    EXPECT_EQ(editor.mEndPin->getRight(), CentreX(editor, 3));
}

TEST_F(EnvelopeEditorsTest, ARemovalThatWouldCloseTheLoopAtTheEndReopensIt)
{
    auto& editor = LoadLoop({100, 200, 300}, 2, 3);
    ASSERT_EQ(editor.mLoopStart, 2);
    ASSERT_EQ(editor.mLoopEnd, 3);
    // Five points, loop (2, 3); removing point 3 leaves four whose last but one is the end.
    editor.RemovePoint(3, true);
    EXPECT_EQ(editor.mNumPoints, 4);
    EXPECT_EQ(editor.mLoopStart, 1);
    EXPECT_EQ(editor.mLoopEnd, 2);
    EXPECT_LT(editor.mLoopStart, editor.mLoopEnd);
}

TEST_F(EnvelopeEditorsTest, PinsSnapToTheNearestPointWithinTheLoopRules)
{
    Load("loop.xml");
    auto& editor = BuiltAs<LoopableMultipointEnvelopEditor>("Loop");
    for (int x : {100, 200, 300})
        editor.InsertPoint(x, YOf(0.5f), true, 0.5f, 0.5f);
    Host(43, 1.0f);
    Host(42, 3.0f / 5.0f);
    Host(41, 1.0f / 5.0f);
    const struct
    {
        int mKind, mX, mStart, mEnd;
    } cases[] = {
        {0, 190, 2, 3}, // the start to point 2
        {0, 290, 2, 3}, // not onto the end: stays one before it
        {1, 110, 2, 3}, // the end not before the start + 1
        {1, 400, 2, 3}, // nor onto the last point
        {0, 50, 0, 3},  // 50 is halfway between 0 and 100: the lower index
    };
    for (const auto& c : cases)
    {
        editor.PinPressed(c.mKind);
        editor.PinDragged(c.mKind, c.mX, 0);
        editor.PinReleased(c.mKind);
        EXPECT_EQ(editor.mLoopStart, c.mStart) << c.mKind << " at " << c.mX;
        EXPECT_EQ(editor.mLoopEnd, c.mEnd) << c.mKind << " at " << c.mX;
    }
}

TEST_F(EnvelopeEditorsTest, TheLoopIsDrawnFromTheStartPinsLeftEdgeToTheEndPinsRightEdge)
{
    auto& editor = LoadLoop({100, 200, 300}, 1, 3);
    // Pins of 14 px: the region from x = 100 to 300, from y = 7 down; lines
    // 1.77 px wide centred on 100 and 300; the flags pointing inwards.
    juce::Image image(juce::Image::ARGB, 400, 200, true);
    {
        juce::Graphics g(image);
        editor.PaintHighlight(g);
    }
    const struct
    {
        int mX, mY;
        juce::uint32 mColour;
        int mTolerance;
    } cases[] = {
        {150, 100, 0x4000FF00u, 1}, // the region in the loop colour
        {150, 7, 0x4000FF00u, 1},   // from half a pin below the top
        {150, 6, 0x00000000u, 0},   // not above
        {297, 199, 0x4000FF00u, 1}, // to the bottom, up to the end line
        {101, 100, 0x4000FF00u, 1}, // right of the start line
        {298, 100, 0x4000FF00u, 1}, // left of the end line
        {98, 100, 0x00000000u, 0},  // clear of the start line
        {301, 100, 0x00000000u, 0}, // clear of the end line
        {102, 7, 0xFFFFFFFFu, 1},   // inside the start flag
        {112, 2, 0x00000000u, 0},   // beside its slope
        {298, 7, 0xFFFFFFFFu, 1},   // inside the end flag
        {288, 2, 0x00000000u, 0},   // beside its slope
    };
    for (const auto& c : cases)
    {
        const juce::Colour pixel = image.getPixelAt(c.mX, c.mY);
        const juce::Colour expected(c.mColour);
        EXPECT_NEAR(pixel.getAlpha(), expected.getAlpha(), c.mTolerance) << c.mX << ", " << c.mY;
        if (expected.getAlpha() != 0)
        {
            EXPECT_NEAR(pixel.getRed(), expected.getRed(), 2) << c.mX << ", " << c.mY;
            EXPECT_NEAR(pixel.getGreen(), expected.getGreen(), 2) << c.mX << ", " << c.mY;
        }
    }
    // The lines: 0.885 of the pixel each side of the line's centre, white.
    for (int x : {99, 300})
    {
        const juce::Colour line = image.getPixelAt(x, 100);
        EXPECT_NEAR(line.getAlpha(), 226, 2) << x;
        EXPECT_EQ(line.getRed(), 0xFF) << x;
    }
}

TEST_F(EnvelopeEditorsTest, APinDraggedByTheMouseSnapsByTheEdgeThatSitsOnItsPoint)
{
    // Points closer together than a pin is wide (14 px): 0, 190, 200, 210, 400.
    auto& editor = LoadLoop({190, 200, 210}, 1, 3);
    ASSERT_EQ(editor.mLoopStart, 1);
    ASSERT_EQ(editor.mLoopEnd, 3);
    ASSERT_EQ(editor.mEndPin->getWidth(), 14);
    const struct
    {
        int mKind;
        float mOffset;
        int mStart, mEnd;
    } cases[] = {
        {1, 1.0f, 1, 3},   // a press and a nudge leave the end on point 3
        {1, 4.6f, 1, 3},   // the right edge at 215 (rounded offset 5): still point 3
        {1, -6.0f, 1, 2},  // the right edge at 204: point 2
        {0, 1.0f, 1, 3},   // the start's left edge at 191: point 1
        {0, 6.0f, 2, 3},   // at 196: point 2, the last one before the end
        {1, 200.0f, 1, 3}, // the end never onto the last point
    };
    for (const auto& c : cases)
    {
        Host(42, 3.0f / 5.0f);
        Host(41, 1.0f / 5.0f);
        ASSERT_EQ(editor.mLoopEnd, 3);
        LooperPin& pin = c.mKind == 1 ? *editor.mEndPin : *editor.mStartPin;
        const juce::Point<float> down(7.0f, 7.0f);
        const juce::Point<float> at = down + juce::Point<float>(c.mOffset, 0.0f);
        pin.mouseDown(Event(pin, down, {}, down));
        pin.mouseDrag(Event(pin, at, juce::ModifierKeys::leftButtonModifier, down));
        pin.mouseUp(Event(pin, at, {}, down));
        EXPECT_EQ(editor.mLoopStart, c.mStart) << c.mKind << " by " << c.mOffset;
        EXPECT_EQ(editor.mLoopEnd, c.mEnd) << c.mKind << " by " << c.mOffset;
        EXPECT_EQ(editor.mDraggedPin, -1) << "released";
    }
    // The end pin's right edge and the start pin's left edge sit on their points.
    EXPECT_EQ(editor.mEndPin->getRight(), CentreX(editor, editor.mLoopEnd));
    EXPECT_EQ(editor.mStartPin->getX(), CentreX(editor, editor.mLoopStart));
}

TEST_F(EnvelopeEditorsTest, ADoubleClickMakesThePointTheSustainPointWhileTheLoopIsHidden)
{
    Load("loop.xml");
    auto& editor = BuiltAs<LoopableMultipointEnvelopEditor>("Loop");
    for (int x : {100, 200, 300})
        editor.InsertPoint(x, YOf(0.5f), true, 0.5f, 0.5f);
    ASSERT_FALSE(editor.mLoopShown);
    DraggablePoint& handle = *editor.mPoints[2];
    editor.OnPointDoubleClicked(&handle, 2, Event(handle, {16, 16}, {}, {16, 16}, 2));
    EXPECT_EQ(editor.mLoopEnd, 2);
    EXPECT_NEAR(LastWritten(42), 2.0f / 5.0f, 1e-6f);
    EXPECT_TRUE(editor.mPoints[2]->mStyle.mDisplayImage);
    EXPECT_FALSE(editor.mPoints[1]->mStyle.mDisplayImage);
    // With the loop shown a double click changes nothing.
    Host(43, 1.0f);
    const std::size_t before = Writes();
    editor.OnPointDoubleClicked(editor.mPoints[3].get(), 3, Event(*editor.mPoints[3], {16, 16}, {}, {16, 16}, 2));
    EXPECT_EQ(editor.mLoopEnd, 2);
    EXPECT_EQ(Writes(), before);
}

TEST_F(EnvelopeEditorsTest, AnUndeclaredLoopParameterIsWrittenNowhere)
{
    Load("loop-undeclared.xml");
    auto& editor = BuiltAs<LoopableMultipointEnvelopEditor>("Loop");
    for (int x : {100, 200, 300})
        editor.InsertPoint(x, YOf(0.5f), true, 0.5f, 0.5f);
    Host(42, 3.0f / 5.0f);
    Host(43, 1.0f);
    mCalls.clear();
    mLog.Clear();
    editor.PinPressed(0);
    editor.PinDragged(0, 190, 0);
    editor.PinReleased(0);
    EXPECT_EQ(editor.mLoopStart, 2);
    EXPECT_EQ(mLog.LinesWith("Cannot find index -1").size(), 1u);
    EXPECT_EQ(Writes(), 0u);
}

TEST_F(EnvelopeEditorsTest, TheEraserBoxRemovesThePointsInsideButNeverPointZero)
{
    Load("draw.xml");
    auto& editor = BuiltAs<DrawingEditor>("Draw");
    for (int x : {40, 80, 120, 200})
        editor.InsertPoint(x, YOf(0.5f), true, 0.5f, 0.5f);
    ASSERT_EQ(editor.mNumPoints, 6);
    const auto right = juce::ModifierKeys::rightButtonModifier;
    editor.mouseDown(Event(editor, {0, 100}, right, {0, 100}));
    editor.mouseDrag(Event(editor, {130, 100}, right, {0, 100}));
    EXPECT_EQ(editor.mEraserBox.getWidth(), 130);
    editor.mouseUp(Event(editor, {130, 100}, {}, {0, 100}));
    EXPECT_EQ(editor.mNumPoints, 3);
    EXPECT_EQ(CentreX(editor, 0), 0);
    EXPECT_EQ(CentreX(editor, 1), 200);
    EXPECT_EQ(editor.mEraserBox.getWidth(), 0);
    // A click without a drag erases nothing.
    editor.mouseDown(Event(editor, {200, 100}, right, {200, 100}));
    editor.mouseUp(Event(editor, {200, 100}, {}, {200, 100}));
    EXPECT_EQ(editor.mNumPoints, 3);
}

TEST_F(EnvelopeEditorsTest, RegenerationMovesEveryLevelTowardsItsTargetAndBack)
{
    Load("draw.xml");
    auto& editor = BuiltAs<DrawingEditor>("Draw");
    mRoot->setVisible(true);
    for (int x : {80, 160, 240})
        editor.InsertPoint(x, YOf(0.25f), true, 0.5f, 0.5f);
    Host(80, 1.0f); // the ends linked
    const std::vector<float> levels(editor.mPointLevels.begin(), editor.mPointLevels.begin() + editor.mNumPoints);
    Host(77, 1.0f);
    ASSERT_TRUE(editor.mRegenOn);
    ASSERT_EQ(editor.mSnapshot.size(), levels.size());
    for (std::size_t j = 0; j < levels.size(); ++j)
        EXPECT_FLOAT_EQ(editor.mPointLevels[j], levels[j]); // switching on changes no level
    Host(78, 0.5f);
    for (std::size_t j = 0; j + 1 < levels.size(); ++j)
    {
        const float expected = std::clamp(levels[j] + (editor.mTargets[j] - levels[j]) * 0.5f, 0.0f, 1.0f);
        EXPECT_NEAR(editor.mPointLevels[j], expected, 1e-6f) << j;
        EXPECT_GE(editor.mTargets[j], levels[j] - 1.0f);
        EXPECT_LT(editor.mTargets[j], levels[j] + 1.0f);
    }
    EXPECT_FLOAT_EQ(editor.mPointLevels[levels.size() - 1], editor.mPointLevels[0]);
    Host(78, 0.0f);
    for (std::size_t j = 0; j < levels.size(); ++j)
        EXPECT_NEAR(editor.mPointLevels[j], levels[j], 1e-6f) << j;
    // Points added since the snapshot keep their levels.
    editor.InsertPoint(280, YOf(0.9f), true, 0.5f, 0.5f);
    Host(78, 1.0f);
    EXPECT_EQ(editor.mSnapshot.size(), levels.size());
}

TEST_F(EnvelopeEditorsTest, DrawingAColumnGivesItFourPointsShapedByTheTool)
{
    Load("draw.xml");
    auto& editor = BuiltAs<DrawingEditor>("Draw");
    mBuilder->Controller(Id(79))->mSteps = 5;
    Host(79, 0.25f); // step 1: flat at the pointer
    ASSERT_EQ(editor.mTool, 1);
    // Column 2 of 8 over 320 px: 80 .. 120.
    editor.mouseDown(Event(editor, {100, 60}, juce::ModifierKeys::leftButtonModifier, {100, 60}));
    editor.mouseUp(Event(editor, {100, 60}, {}, {100, 60}));
    ASSERT_GE(editor.mNumPoints, 5);
    int inColumn = 0;
    for (int i = 0; i < editor.mNumPoints; ++i)
        if (CentreX(editor, i) >= 80 && CentreX(editor, i) <= 120)
            ++inColumn;
    EXPECT_EQ(inColumn, 4);
    // No grid: nothing drawn.
    editor.mGridSize = -1;
    const int count = editor.mNumPoints;
    editor.DrawAt(250, 60);
    EXPECT_EQ(editor.mNumPoints, count);
}

TEST_F(EnvelopeEditorsTest, DrawingIntoAColumnAFullEditorCannotFillMovesOnlyThePointsItHas)
{
    Load("draw.xml");
    auto& editor = BuiltAs<DrawingEditor>("Draw");
    mBuilder->Controller(Id(79))->mSteps = 5;
    Host(79, 0.25f); // flat at the pointer
    for (int x : {20, 60, 100, 140, 180, 220})
        editor.InsertPoint(x, YOf(0.5f), true, 0.5f, 0.5f);
    ASSERT_EQ(editor.mNumPoints, editor.mMaxPoints);
    const std::vector<float> times(editor.mPointTimes.begin(), editor.mPointTimes.begin() + editor.mNumPoints);
    const std::vector<float> levels(editor.mPointLevels.begin(), editor.mPointLevels.begin() + editor.mNumPoints);
    // The last column (280 .. 320) holds the last point only and no point can be added.
    editor.DrawAt(300, 60);
    EXPECT_EQ(editor.mColumnPoints.size(), 1u);
    EXPECT_EQ(editor.mNumPoints, editor.mMaxPoints);
    for (int i = 0; i + 1 < editor.mNumPoints; ++i)
    {
        EXPECT_FLOAT_EQ(editor.mPointTimes[static_cast<std::size_t>(i)], times[static_cast<std::size_t>(i)]) << i;
        EXPECT_FLOAT_EQ(editor.mPointLevels[static_cast<std::size_t>(i)], levels[static_cast<std::size_t>(i)]) << i;
    }
}
} // namespace envelopeeditorstest
