// The joystick path: its roles come from the parameters' titles; the last
// active index shows the points (never fewer than "min-points"); a left click
// adds a point at the mouse, a popup click removes the last one; a drag near
// the first point closes the path on it; the edited parameters follow the
// selected point and move it; the cursor sits along the segment the engine
// reports; the reset and random slots; and the counts the layout leaves
// open (no points, one point, "min-points" above the count, indices past
// the last point) stay within the points.

#include "SampleViewsFixture.h"

#include "widgets/samples/JoystickPath.h"

#include <boost/any.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace sampleviewstest;
using Quilvane::JuceQuilvaneLib::JoystickPath;

constexpr unsigned kX0 = kFirstNumbered + 60;
constexpr unsigned kY0 = kFirstNumbered + 64;
constexpr unsigned kSynced0 = kFirstNumbered + 68;
constexpr unsigned kFree0 = kFirstNumbered + 72;
constexpr unsigned kLast = kFirstNumbered + 80;
constexpr unsigned kNext = kFirstNumbered + 81;
constexpr unsigned kPosition = kFirstNumbered + 82;
constexpr unsigned kEdited = kFirstNumbered + 83;
constexpr unsigned kEditedX = kFirstNumbered + 84;
constexpr unsigned kEditedY = kFirstNumbered + 85;

class JoystickPathTest : public SampleViewsFixture
{
protected:
    void SetUp() override
    {
        for (const unsigned id : {kLast, kNext, kEdited})
            mParams->mValueNames[id] = {"1", "2", "3", "4"};
        mParams->mValueNames[kFirstNumbered + 92] = {"1", "2", "3", "4", "5", "6", "7", "8"};
        ASSERT_TRUE(Build("joystick.xml")) << mBuilder->GetBuildError();
        mPath = &BuiltAs<JoystickPath>("Path");
        Host(kLast, 1.0f / 3.0f);
        mCalls.clear();
    }

    FakeController& Param(unsigned id)
    {
        FakeController* controller = mParams->Controller(id);
        EXPECT_NE(controller, nullptr) << id;
        return *controller;
    }
    float Value(unsigned id) { return Param(id).mValue; }
    /** A change from the host. */
    void Host(unsigned id, float value) { Param(id).Change(value); }
    std::size_t VisiblePoints() const
    {
        std::size_t visible = 0;
        for (std::size_t i = 0; i < mPath->GetNbPoints(); ++i)
            visible += mPath->GetPoint(i)->isVisible() ? 1 : 0;
        return visible;
    }
    juce::MouseEvent Event(juce::Component& on, juce::Point<float> at, juce::ModifierKeys mods) const
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &on, &on, juce::Time(), at, juce::Time(), 1, false);
    }
    void Press(juce::Point<float> at, int mods) { mPath->mouseDown(Event(*mPath, at, juce::ModifierKeys(mods))); }
    juce::Point<int> Centre(std::size_t point) const
    {
        const auto& p = *mPath->GetPoint(point);
        return {p.getX() + p.getWidth() / 2, p.getY() + p.getWidth() / 2};
    }
    void Place(std::size_t point, float x, float y)
    {
        Host(kX0 + static_cast<unsigned>(point), x);
        Host(kY0 + static_cast<unsigned>(point), y);
    }

    JoystickPath* mPath = nullptr;
    static constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
    static constexpr int kRight = juce::ModifierKeys::rightButtonModifier;
    static constexpr int kCtrl = juce::ModifierKeys::ctrlModifier;
    static constexpr int kShift = juce::ModifierKeys::shiftModifier;
};

TEST_F(JoystickPathTest, TheTitlesGiveEachRoleItsParametersOneIdAPointForThePerPointRoles)
{
    EXPECT_EQ(mPath->GetNbPoints(), 4u);
    EXPECT_EQ(mPath->GetMinPoints(), 2u);
    for (unsigned i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mPath->GetParamIdFromIdx(static_cast<std::size_t>(mPath->Entry(JoystickPath::kX, i))), kX0 + i);
        EXPECT_EQ(mPath->GetParamIdFromIdx(static_cast<std::size_t>(mPath->Entry(JoystickPath::kY, i))), kY0 + i);
        EXPECT_EQ(mPath->GetParamIdFromIdx(static_cast<std::size_t>(mPath->Entry(JoystickPath::kRateUnSynced, i))),
                  kFree0 + i);
    }
    EXPECT_EQ(mPath->GetParamIdFromIdx(static_cast<std::size_t>(mPath->Entry(JoystickPath::kEditedPoint))), kEdited);
    EXPECT_EQ(mPath->GetParamIdFromIdx(static_cast<std::size_t>(mPath->Entry(JoystickPath::kFeedbackPosition))),
              kPosition);
    EXPECT_EQ(mPath->GetParamCount(), 4u * 4u + 8u);
}

TEST_F(JoystickPathTest, ADeclarationWithoutThePointsOrTheFeedbackFailsTheBuild)
{
    const struct
    {
        const char* mParams;
        const char* mError;
    } cases[] = {
        {"<multiple_params param=\"Param1\" title=\"First Point X\"/>"
         "<multiple_params param=\"Param5\" title=\"Feedback Next Point\"/>"
         "<multiple_params param=\"Param6\" title=\"Feedback Position In Segment\"/>",
         "JoystickPath mandatory X or Y param missing"},
        {"<multiple_params param=\"Param1\" title=\"First Point X\"/>"
         "<multiple_params param=\"Param2\" title=\"First Point Y\"/>"
         "<multiple_params param=\"Param6\" title=\"Feedback Position In Segment\"/>",
         "JoystickPath mandatory feedback param missing"},
    };
    for (const auto& c : cases)
    {
        Reset();
        const std::string file = mFolder + "/joystick-declaration.xml";
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"utf-8\"?><rootnode><components w=\"400\" h=\"300\">"
                               "<joystick-path title=\"J\" x=\"0\" y=\"0\" w=\"100\" h=\"100\" nb-points=\"2\">"
                            << c.mParams << "</joystick-path></components></rootnode>";
        EXPECT_FALSE(mBuilder->BuildUI(file, "", "", true, nullptr)) << c.mError;
        EXPECT_NE(mBuilder->GetBuildError().find(c.mError), std::string::npos) << mBuilder->GetBuildError();
    }
}

TEST_F(JoystickPathTest, TheLastActiveIndexShowsThePointsNeverFewerThanTheMinimumAndMovesTheSelectionOffTheStart)
{
    EXPECT_EQ(mPath->GetLastActivePoint(), 1u);
    EXPECT_EQ(VisiblePoints(), 2u);
    // The selection went from the start point to point 1.
    EXPECT_FLOAT_EQ(Value(kEdited), 1.0f / 3.0f);
    EXPECT_EQ(mPath->GetEditedPoint(), 1u);
    EXPECT_TRUE(mPath->GetPoint(1)->mStyle.mCircled);

    Host(kLast, 1.0f);
    EXPECT_EQ(VisiblePoints(), 4u);
    mCalls.clear();
    Host(kLast, 0.0f);
    EXPECT_EQ(mPath->GetLastActivePoint(), 1u);
    EXPECT_EQ(VisiblePoints(), 2u);
    EXPECT_TRUE(Performed(kLast).empty() && Kinds(kLast).empty());
}

TEST_F(JoystickPathTest, ALeftClickAddsAPointAtTheMouseAndAPopupClickRemovesTheLastDownToTheMinimum)
{
    // 80 px points in 400 x 300: x = (px - 40) / 320, y = 1 - (py - 40) / 220.
    Press({200.0f, 95.0f}, kLeft);
    EXPECT_EQ(mPath->GetLastActivePoint(), 2u);
    EXPECT_FLOAT_EQ(Value(kLast), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(Value(kEdited), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(Value(kX0 + 2), 0.5f);
    EXPECT_FLOAT_EQ(Value(kY0 + 2), 0.75f);
    EXPECT_EQ(Centre(2), juce::Point<int>(200, 95));
    // The selected point's place reaches the edited parameters.
    EXPECT_FLOAT_EQ(Value(kEditedX), 0.5f);
    EXPECT_FLOAT_EQ(Value(kEditedY), 0.75f);

    Press({0.0f, 400.0f}, kLeft);
    EXPECT_FLOAT_EQ(Value(kX0 + 3), 0.0f);
    EXPECT_FLOAT_EQ(Value(kY0 + 3), 0.0f);
    mCalls.clear();
    Press({100.0f, 100.0f}, kLeft);
    EXPECT_TRUE(mCalls.empty()) << "no fifth point";

    Press({100.0f, 100.0f}, kRight);
    Press({100.0f, 100.0f}, kRight);
    EXPECT_EQ(mPath->GetLastActivePoint(), 1u);
    EXPECT_FLOAT_EQ(Value(kLast), 1.0f / 3.0f);
    mCalls.clear();
    Press({100.0f, 100.0f}, kRight);
    EXPECT_TRUE(mCalls.empty()) << "the minimum stays";
    // A Ctrl click that may not remove a point adds one.
    Press({100.0f, 100.0f}, kLeft | kCtrl);
    EXPECT_EQ(mPath->GetLastActivePoint(), 2u);

    // A popup click on any point removes the last one, not the pressed one.
    mPath->OnPointPressed(mPath->GetPoint(0), 0, Centre(0), Event(*mPath->GetPoint(0), {}, juce::ModifierKeys(kRight)));
    EXPECT_EQ(mPath->GetLastActivePoint(), 1u);
}

TEST_F(JoystickPathTest, APointDraggedNearTheFirstSnapsOntoItUnlessShiftIsHeldOrItIsFarEnough)
{
    Host(kLast, 1.0f);
    Place(0, 0.5f, 0.5f);
    const struct
    {
        float mDx, mDy;
        int mMods;
        float mX, mY;
    } cases[] = {
        {0.049f, -0.049f, kLeft, 0.5f, 0.5f},
        {0.03f, 0.0f, kLeft | kShift, -1.0f, -1.0f},
        {0.0625f, 0.0f, kLeft, 0.5625f, 0.5f},
    };
    for (const auto& c : cases)
    {
        // The pixel of (0.5 + dx, 0.5 + dy), rounded to whole pixels.
        const juce::Point<int> pixel = mPath->ToPixel(0.5f + c.mDx, 0.5f + c.mDy);
        const juce::Point<float> at = mPath->ToNormalised(pixel);
        mPath->OnPointDragged(mPath->GetPoint(3), 3, pixel,
                              Event(*mPath->GetPoint(3), {}, juce::ModifierKeys(c.mMods)));
        EXPECT_FLOAT_EQ(Value(kX0 + 3), c.mX < 0.0f ? at.x : c.mX) << c.mDx;
        EXPECT_FLOAT_EQ(Value(kY0 + 3), c.mY < 0.0f ? at.y : c.mY) << c.mDx;
    }
    // Out of the square: clamped.
    mPath->OnPointDragged(mPath->GetPoint(2), 2, {-50, 900}, Event(*mPath->GetPoint(2), {}, juce::ModifierKeys(kLeft)));
    EXPECT_FLOAT_EQ(Value(kX0 + 2), 0.0f);
    EXPECT_FLOAT_EQ(Value(kY0 + 2), 0.0f);

    // Only the first point goes back to the centre on a double click.
    Place(0, 0.1f, 0.9f);
    mPath->OnPointDoubleClicked(mPath->GetPoint(2), 2, Event(*mPath->GetPoint(2), {}, {}));
    EXPECT_FLOAT_EQ(Value(kX0 + 2), 0.0f);
    mPath->OnPointDoubleClicked(mPath->GetPoint(0), 0, Event(*mPath->GetPoint(0), {}, {}));
    EXPECT_FLOAT_EQ(Value(kX0), 0.5f);
    EXPECT_FLOAT_EQ(Value(kY0), 0.5f);
}

TEST_F(JoystickPathTest, TheEditedParametersFollowTheSelectedPointAndMoveIt)
{
    Host(kLast, 2.0f / 3.0f);
    Place(2, 0.2f, 0.7f);
    Host(kFirstNumbered + 70, 0.4f);
    mPath->OnPointPressed(mPath->GetPoint(2), 2, Centre(2), Event(*mPath->GetPoint(2), {}, juce::ModifierKeys(kLeft)));
    EXPECT_EQ(mPath->GetEditedPoint(), 2u);
    EXPECT_FALSE(mPath->GetPoint(1)->mStyle.mCircled);
    EXPECT_TRUE(mPath->GetPoint(2)->mStyle.mCircled);
    EXPECT_FLOAT_EQ(Value(kEditedX), 0.2f);
    EXPECT_FLOAT_EQ(Value(kEditedY), 0.7f);
    EXPECT_FLOAT_EQ(Value(kFirstNumbered + 86), 0.4f);

    Host(kEditedX, 0.9f);
    EXPECT_FLOAT_EQ(Value(kX0 + 2), 0.9f);
    EXPECT_EQ(Centre(2), mPath->ToPixel(0.9f, 0.7f));

    // A selection past the last active point comes back to it.
    Host(kEdited, 1.0f);
    EXPECT_FLOAT_EQ(Value(kEdited), 2.0f / 3.0f);
    EXPECT_EQ(mPath->GetEditedPoint(), 2u);
}

TEST_F(JoystickPathTest, TheCursorSitsAlongTheSegmentTheEngineReportsAndIsPainted)
{
    Host(kLast, 2.0f / 3.0f);
    Place(0, 0.1f, 0.75f);
    Place(1, 0.9f, 0.75f);
    Place(2, 0.9f, 0.1f);
    juce::Point<float> centre;
    Host(kNext, 0.0f);
    EXPECT_FALSE(mPath->GetCursorCentre(centre));
    Host(kNext, 1.0f / 3.0f);
    Host(kPosition, 0.0f);
    EXPECT_FALSE(mPath->GetCursorCentre(centre));
    Host(kNext, 2.0f / 3.0f);
    Host(kPosition, 0.5f);
    ASSERT_TRUE(mPath->GetCursorCentre(centre));
    EXPECT_EQ(centre, ((Centre(1) + Centre(2)).toFloat() / 2.0f));

    // The segment from point 0 to point 1, away from the axes and the points.
    const juce::Image image = mPath->createComponentSnapshot(mPath->getLocalBounds(), true, 1.0f);
    const int y = Centre(0).y;
    EXPECT_TRUE(ColoursNear(image.getPixelAt(170, y), juce::Colour(0xFF358ABEu), 8));
    // Inside the cursor, off the segment from point 1 to point 2.
    EXPECT_TRUE(ColoursNear(image.getPixelAt(static_cast<int>(centre.x) + 8, static_cast<int>(centre.y)),
                            juce::Colour(0xFF358ABEu), 8));
    EXPECT_FALSE(ColoursNear(image.getPixelAt(static_cast<int>(centre.x) + 20, static_cast<int>(centre.y)),
                             juce::Colour(0xFF358ABEu), 8));
}

TEST_F(JoystickPathTest, ResetGoesBackToTheMinimumWithDefaultRatesAndARandomPathKeepsTheFirstPoint)
{
    Host(kLast, 1.0f);
    Place(0, 0.3f, 0.6f);
    ui::SignalInfo info;
    ASSERT_TRUE(mPath->GetSlot("GenerateRandomPath", info));
    for (int run = 0; run < 20; ++run)
    {
        mCalls.clear();
        boost::any_cast<ui::SlotFunction<void()>>(info.mObject)();
        const std::uint32_t m = mPath->GetLastActivePoint();
        ASSERT_GE(m, 1u);
        ASSERT_LE(m, 3u);
        EXPECT_FLOAT_EQ(Value(kLast), static_cast<float>(m) / 3.0f);
        for (unsigned i = 1; i <= m; ++i)
        {
            EXPECT_GE(Value(kX0 + i), 0.0f);
            EXPECT_LT(Value(kY0 + i), 1.0f);
            EXPECT_EQ(Value(kSynced0 + i), Value(kFree0 + i));
        }
        EXPECT_FLOAT_EQ(Value(kX0), 0.3f);
        EXPECT_FLOAT_EQ(Value(kY0), 0.6f);
    }
    ASSERT_TRUE(mPath->GetSlot("ResetPath", info));
    boost::any_cast<ui::SlotFunction<void()>>(info.mObject)();
    EXPECT_EQ(mPath->GetLastActivePoint(), 1u);
    EXPECT_FLOAT_EQ(Value(kLast), 1.0f / 3.0f);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(Value(kFree0 + i), 0.0f) << i;
}

TEST_F(JoystickPathTest, CountsTheLayoutLeavesOpenStayWithinThePoints)
{
    // One point, "min-points" 5 and an image index past it: one point, no
    // random path, an index parameter of eight values names point 0.
    auto& single = BuiltAs<JoystickPath>("Single");
    EXPECT_EQ(single.GetMinPoints(), 1u);
    Param(kFirstNumbered + 92).Change(1.0f);
    EXPECT_EQ(single.GetLastActivePoint(), 0u);
    mCalls.clear();
    ui::SignalInfo info;
    ASSERT_TRUE(single.GetSlot("GenerateRandomPath", info));
    boost::any_cast<ui::SlotFunction<void()>>(info.mObject)();
    EXPECT_TRUE(mCalls.empty());
    single.mouseDown(Event(single, {50.0f, 50.0f}, juce::ModifierKeys(kLeft)));
    single.mouseDown(Event(single, {50.0f, 50.0f}, juce::ModifierKeys(kRight)));
    EXPECT_TRUE(mCalls.empty());

    // No points at all: presses, the slots and the engine's reports do nothing.
    auto& empty = BuiltAs<JoystickPath>("Empty");
    EXPECT_EQ(empty.GetNbPoints(), 0u);
    empty.mouseDown(Event(empty, {50.0f, 50.0f}, juce::ModifierKeys(kLeft)));
    Param(kFirstNumbered + 95).Change(1.0f);
    Param(kFirstNumbered + 96).Change(0.5f);
    juce::Point<float> centre;
    EXPECT_FALSE(empty.GetCursorCentre(centre));
    ASSERT_TRUE(empty.GetSlot("GenerateRandomPath", info));
    boost::any_cast<ui::SlotFunction<void()>>(info.mObject)();
    EXPECT_TRUE(Kinds(kFirstNumbered + 97).empty());
    (void)mRoot->createComponentSnapshot(empty.getBounds(), true, 1.0f);

    // A next point past the last one is the last one.
    Host(kLast, 1.0f);
    Param(kNext).mSteps = 8;
    Host(kNext, 1.0f);
    EXPECT_EQ(mPath->GetFeedbackNextPoint(), 3);
}
} // namespace
