// The segment handle and the randomness marker of the curve editors: a bend
// drag changes the tension by the vertical distance (a tenth with fine
// adjustment, the other way on a segment that runs downwards, never past
// the owner's maximum); a double click straightens the segment and tells the
// owner in order; the handle paints its disc and arrows (the arrows only on
// hover when asked); the marker takes no clicks and paints its wedges only
// for ranges wider than its point.

#include "FrameWindowFixture.h"

#include "widgets/pointers/BendableSegment.h"
#include "widgets/pointers/RandomnessMarker.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::BendableSegment;
using Quilvane::JuceQuilvaneLib::RandomnessMarker;

/** An editor of two points that bends its segment as real editors do. */
class SegmentOwner : public ui::SmartComponent, public BendableSegment::Owner
{
public:
    SegmentOwner() : SmartComponent("owner") { setSize(200, 100); }
    int GetPointScreenY(int pointIndex) override { return mPointY[static_cast<std::size_t>(pointIndex % 2)]; }
    void SyncSegmentTension(int index) override { mTold.push_back("sync " + std::to_string(index)); }
    void OnSegmentChanged(int index) override { mTold.push_back("changed " + std::to_string(index)); }
    void OnSegmentReset(int index, bool straightened) override
    {
        mTold.push_back("reset " + std::to_string(index) + (straightened ? " straight" : ""));
    }
    float GetMaxTension() override { return mMaxTension; }
    void OnSegmentPressed(BendableSegment* segment, int, juce::Point<int>, const juce::MouseEvent& event) override
    {
        segment->mLastDragY = std::round(event.position.y - event.mouseDownPosition.y);
        mTold.push_back("pressed");
    }
    void OnSegmentDragged(BendableSegment* segment, int, juce::Point<int>, const juce::MouseEvent& event) override
    {
        segment->ApplyBendDrag(event.mods.isCtrlDown() || event.mods.isPopupMenu(),
                               std::round(event.position.y - event.mouseDownPosition.y));
    }

    /** The screen y of point 0 and point 1. */
    int mPointY[2] = {80, 20};
    float mMaxTension = 10.0f;
    std::vector<std::string> mTold;
};

class EditorHandlesTest : public FrameWindowFixture
{
protected:
    EditorHandlesTest() : mSegment("Segment 0", &mOwner, 0) { mOwner.addAndMakeVisible(mSegment); }

    /** A mouse event on the segment, pressed at its centre and now dy below it. */
    juce::MouseEvent At(float dy, juce::ModifierKeys mods = {})
    {
        const juce::Point<float> down(13.0f, 19.0f);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), down.translated(0.0f, dy),
                                mods.withFlags(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                &mSegment, &mSegment, juce::Time(), down, juce::Time(), 1, false);
    }
    /** Presses the segment, drags it to each distance in turn and releases it. */
    void DragThrough(const std::vector<float>& distances, juce::ModifierKeys mods = {})
    {
        mSegment.mouseDown(At(0.0f, mods));
        for (const float dy : distances)
            mSegment.mouseDrag(At(dy, mods));
        mSegment.mouseUp(At(distances.empty() ? 0.0f : distances.back(), mods));
    }

    SegmentOwner mOwner;
    BendableSegment mSegment;
};

TEST_F(EditorHandlesTest, ANewSegmentIsStraightAtItsDefaultSize)
{
    EXPECT_EQ(mSegment.getBounds(), juce::Rectangle<int>(0, 0, 26, 38));
    EXPECT_EQ(mSegment.mTension, 0.0f);
    EXPECT_EQ(mSegment.mIndex, 0);
    EXPECT_EQ(mSegment.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::UpDownResizeCursor));
}

TEST_F(EditorHandlesTest, ADragBendsBySteepnessDirectionAndFineness)
{
    struct Row
    {
        const char* mCase;
        int mFirstY; // the screen y of the segment's first point (the second is at 20)
        std::vector<float> mDistances;
        bool mCtrl;
        float mTension;
    };
    const std::vector<Row> rows{
        // 10 px up is a step of 0.2 on the log scale of 1 + |tension|.
        {"up on a rising segment", 80, {-10.0f}, false, std::expm1(-0.2f)},
        {"fine", 80, {-10.0f}, true, std::expm1(-0.02f)},
        {"on a falling segment", 10, {-10.0f}, false, std::expm1(0.2f)},
        {"down on a rising segment", 80, {10.0f}, false, std::expm1(0.2f)},
        {"further past the bend", 80, {-10.0f, -20.0f}, false, -std::expm1(std::log(1.0f - std::expm1(-0.2f)) + 0.2f)},
        {"clamped to the owner's maximum", 80, {400.0f}, false, 10.0f},
        {"and to its negative", 80, {-100.0f, -200.0f}, false, -10.0f},
    };
    for (const Row& row : rows)
    {
        mSegment.mTension = 0.0f;
        mOwner.mPointY[0] = row.mFirstY;
        DragThrough(row.mDistances, row.mCtrl ? juce::ModifierKeys::ctrlModifier : 0);
        EXPECT_NEAR(mSegment.mTension, row.mTension, 1e-5) << row.mCase;
    }
}

TEST_F(EditorHandlesTest, ADoubleClickStraightensAndTellsTheOwnerInOrder)
{
    DragThrough({-30.0f});
    ASSERT_NE(mSegment.mTension, 0.0f);
    mOwner.mTold.clear();
    mSegment.mouseDoubleClick(At(0.0f));
    EXPECT_EQ(mSegment.mTension, 0.0f);
    EXPECT_EQ(mOwner.mTold, (std::vector<std::string>{"sync 0", "changed 0", "reset 0 straight"}));
}

TEST_F(EditorHandlesTest, TheDiscIsBrighterThanTheArrowsWhichMayWaitForTheHover)
{
    mSegment.mColour = juce::Colour(0xFF336699);
    // The disc (7.5 px) at the centre; the lower arrow's body 7 to 12.85 px below it.
    EXPECT_EQ(PixelOf(mSegment, 13, 19), juce::Colour(0xFF336699).brighter(0.4f));
    EXPECT_EQ(PixelOf(mSegment, 13, 28), juce::Colour(0xFF336699));
    EXPECT_EQ(PixelOf(mSegment, 13, 10), juce::Colour(0xFF336699)) << "the upper arrow";
    mSegment.mArrowsOnHoverOnly = true;
    EXPECT_EQ(PixelOf(mSegment, 13, 28).getAlpha(), 0);
    EXPECT_EQ(PixelOf(mSegment, 13, 19), juce::Colour(0xFF336699).brighter(0.4f)) << "the disc stays";
}

TEST_F(EditorHandlesTest, TheMarkerTakesNoClicksAndDrawsOnlyRangesWiderThanItsPoint)
{
    RandomnessMarker marker("RandMarker 0");
    marker.setSize(100, 100);
    marker.mColour = juce::Colours::white;
    marker.mPointSize = 10;
    bool children = true;
    bool self = true;
    marker.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
    const auto alphaAt = [&](int x, int y) { return PixelOf(marker, x, y).getAlpha(); };
    struct Row
    {
        const char* mCase;
        float mTime;
        float mLevel;
        bool mAbove;  // (50, 30) and its mirror (50, 70)
        bool mBeside; // (30, 50) and its mirror (70, 50)
    };
    const std::vector<Row> rows{
        {"no ranges", 0.0f, 0.0f, false, false},    {"ranges narrower than the point", 0.05f, 0.08f, false, false},
        {"a level range", 0.0f, 0.8f, true, false}, {"a time range", 0.8f, 0.0f, false, true},
        {"both", 0.8f, 0.8f, true, true},
    };
    for (const Row& row : rows)
    {
        marker.mTimeRandomness = row.mTime;
        marker.mLevelRandomness = row.mLevel;
        EXPECT_EQ(alphaAt(50, 30) > 0, row.mAbove) << row.mCase;
        EXPECT_EQ(alphaAt(50, 70) > 0, row.mAbove) << row.mCase;
        EXPECT_EQ(alphaAt(30, 50) > 0, row.mBeside) << row.mCase;
        EXPECT_EQ(alphaAt(70, 50) > 0, row.mBeside) << row.mCase;
        EXPECT_EQ(alphaAt(20, 20), 0) << row.mCase << ": nothing outside the wedges";
    }
    const int plain = alphaAt(50, 30);
    marker.mHighlighted = true;
    EXPECT_GT(alphaAt(50, 30), plain) << "a highlighted marker is more opaque";
}
} // namespace
