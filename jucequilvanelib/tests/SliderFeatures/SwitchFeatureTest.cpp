// The switch at one end of a slider's travel: pushing the value past the end
// turns it on (the switch parameter takes its on state, the value stays at
// the end), pulling back turns it off, a click writes the end's position,
// the tooltip tells the state, and the element's errors name the component.

#include "SecondGroupSupport.h"

#include "widgets/sliders/features/WithSwitch.h"

#include "CException.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;
using SwitchSlider = Composed<lib::ISlider, lib::WithSwitch>;

const char* const kSwitchAtMinimum = R"(<slider param="Volume" unbounded-drag="0" w="40" h="200">
    <multiple_params param="Pan" title="Switch"/></slider>)";

class SwitchFeatureTest : public FeatureFixture
{
protected:
    /** Moves the pointer of the press at (20, 100) to y. */
    void DragTo(SwitchSlider& slider, float y) { slider.mouseDrag(DragEvent(slider, {20.0f, y}, {20.0f, 100.0f})); }
};

TEST_F(SwitchFeatureTest, PushingPastTheMinimumTurnsTheSwitchOnAndPullingBackTurnsItOff)
{
    SwitchSlider& slider = Make<SwitchSlider>(kSwitchAtMinimum);
    Param(kPan).mValue = 0.0f;
    slider.mouseDown(DragEvent(slider, {20.0f, 100.0f}, {20.0f, 100.0f}));
    DragTo(slider, 200.0f); // 0.25 - 100 px x 0.004: the value stops at 0
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.0f);
    EXPECT_FALSE(slider.mSwitchOn);
    DragTo(slider, 230.0f); // 30 px past the end: 0.12, not yet 0.15
    EXPECT_FALSE(slider.mSwitchOn);
    EXPECT_FLOAT_EQ(Param(kPan).mValue, 0.0f);
    DragTo(slider, 240.0f); // 40 px: 0.16
    EXPECT_TRUE(slider.mSwitchOn);
    EXPECT_FLOAT_EQ(Param(kPan).mValue, 1.0f);
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.0f);
    EXPECT_EQ(slider.GetMainValueDisplayState(), 1);

    DragTo(slider, 260.0f); // further down: stays on
    EXPECT_TRUE(slider.mSwitchOn);
    DragTo(slider, 215.0f); // 25 px back from where it turned on
    EXPECT_TRUE(slider.mSwitchOn);
    DragTo(slider, 200.0f); // 40 px back: off, the value has not moved yet
    EXPECT_FALSE(slider.mSwitchOn);
    EXPECT_FLOAT_EQ(Param(kPan).mValue, 0.0f);
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.0f);
    EXPECT_EQ(slider.GetMainValueDisplayState(), 0);
    DragTo(slider, 175.0f); // and now the value follows
    EXPECT_NEAR(Param(kVolume).mValue, 0.1f, 1e-5f);
    slider.mouseUp(DragEvent(slider, {20.0f, 175.0f}, {20.0f, 100.0f}));

    // Both parameters moved inside one gesture each.
    EXPECT_EQ(Count(kPan, "begin"), 1);
    EXPECT_EQ(Count(kPan, "end"), 1);
    EXPECT_EQ(Count(kPan, "set"), 0);
    EXPECT_EQ(Count(kVolume, "begin"), Count(kVolume, "end"));
    EXPECT_EQ(Kinds(kPan).back(), "end");
}

TEST_F(SwitchFeatureTest, AWheelStepPastTheEndSwitchesAndAStepBackReleases)
{
    SwitchSlider& slider = Make<SwitchSlider>(kSwitchAtMinimum);
    Param(kPan).mValue = 0.0f;
    Param(kVolume).mValue = 0.0f;
    // No drag reference yet: the step's offset is -y, past the minimum.
    const juce::MouseEvent step = EventAt(slider, {20.0f, 10.0f});
    int id = static_cast<int>(kVolume);
    EXPECT_TRUE(slider.HandleMouseEvent(lib::ISlider::kMouseWheelDrag, step, id));
    EXPECT_TRUE(slider.mSwitchOn);
    EXPECT_FLOAT_EQ(Param(kPan).mValue, 1.0f);
    // On, at the end: the view's own step runs (and cannot go lower).
    EXPECT_FALSE(slider.HandleMouseEvent(lib::ISlider::kMouseWheelDrag, step, id));
    EXPECT_TRUE(slider.mSwitchOn);
    // On, but the value left the end: the switch turns off and the step is taken.
    Param(kVolume).mValue = 0.1f;
    EXPECT_TRUE(slider.HandleMouseEvent(lib::ISlider::kMouseWheelDrag, step, id));
    EXPECT_FALSE(slider.mSwitchOn);
    EXPECT_FLOAT_EQ(Param(kPan).mValue, 0.0f);
    // A step of the switch parameter itself gets no switch handling.
    id = static_cast<int>(kPan);
    Param(kVolume).mValue = 0.0f;
    EXPECT_FALSE(slider.HandleMouseEvent(lib::ISlider::kMouseWheelDrag, step, id));
    EXPECT_FALSE(slider.mSwitchOn);
}

TEST_F(SwitchFeatureTest, AClickWritesTheEndOfTheSwitch)
{
    const struct
    {
        const char* mEnd;
        float mWritten;
    } cases[] = {
        {"", 0.0f}, {R"(switch-on-min="1")", 0.0f}, {R"(switch-on-max="1")", 1.0f}, {R"(switch-on-min="0")", 1.0f}};
    for (const auto& c : cases)
    {
        SwitchSlider& slider =
            Make<SwitchSlider>(std::string(R"(<slider param="Volume" unbounded-drag="0" )") + c.mEnd +
                               R"( w="40" h="200"><multiple_params param="Pan" )"
                               R"(title="Switch"/></slider>)");
        Param(kPan).mValue = 0.5f;
        slider.mouseDown(DragEvent(slider, {20.0f, 100.0f}, {20.0f, 100.0f}));
        slider.mouseUp(DragEvent(slider, {20.0f, 100.0f}, {20.0f, 100.0f}));
        EXPECT_FLOAT_EQ(Param(kPan).mValue, c.mWritten) << c.mEnd;
        // The switch then follows what was written: the maximum end is also
        // the on state 1.
        EXPECT_EQ(slider.mSwitchOn, c.mWritten == 1.0f) << c.mEnd;
    }
}

TEST_F(SwitchFeatureTest, APressHeldInPlaceIsAClickHoweverLongAndOneThatMovedAwayIsNot)
{
    Make<SwitchSlider>(kSwitchAtMinimum);
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::Point<float> at{20.0f, 100.0f};
    const struct
    {
        const char* mWhat;
        int mHoldMs;
        float mAway;
        bool mClick;
    } cases[] = {{"quick", 0, 0.0f, true},
                 {"held 600 ms", 600, 0.0f, true},
                 {"held 2 s, 2 px off", 2000, 2.0f, true},
                 {"quick, 10 px away and back", 0, 10.0f, false},
                 {"held 600 ms, 10 px away and back", 600, 10.0f, false}};
    for (const auto& c : cases)
    {
        Param(kPan).mValue = 0.5f;
        HeldPress(peer, at, c.mHoldMs, c.mAway);
        // A click writes the end's position into the switch parameter.
        EXPECT_FLOAT_EQ(Param(kPan).mValue, c.mClick ? 0.0f : 0.5f) << c.mWhat;
    }
}

TEST_F(SwitchFeatureTest, AnOnStateFromTheHostPinsTheValueAtTheEnd)
{
    SwitchSlider& slider = Make<SwitchSlider>(kSwitchAtMinimum);
    Param(kPan).Change(1.0f);
    EXPECT_TRUE(slider.mSwitchOn);
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.0f);
    EXPECT_EQ(slider.GetMainValueDisplayState(), 1);
    Param(kPan).Change(0.0f);
    EXPECT_FALSE(slider.mSwitchOn);
    EXPECT_EQ(slider.GetMainValueDisplayState(), 0);

    // An on state of 0.5: only exactly 0.5 is on, and turning off writes 1.
    SwitchSlider& half = Make<SwitchSlider>(R"(<slider param="Volume" switch-on-state="0.5" w="40" h="200">
        <multiple_params param="Pan" title="Switch"/></slider>)");
    EXPECT_FLOAT_EQ(half.mSwitchOffState, 1.0f);
    Param(kPan).Change(0.75f);
    EXPECT_FALSE(half.mSwitchOn);
    Param(kPan).Change(0.5f);
    EXPECT_TRUE(half.mSwitchOn);
    half.mouseDoubleClick(DragEvent(half, {20.0f, 100.0f}, {20.0f, 100.0f}));
    EXPECT_FALSE(half.mSwitchOn);
    EXPECT_FLOAT_EQ(Param(kPan).mValue, 1.0f);
}

TEST_F(SwitchFeatureTest, TheTooltipTellsTheSwitchState)
{
    SwitchSlider& both = Make<SwitchSlider>(R"(<slider param="Volume" tooltip-on="Off duty" tooltip-off="Active"
        w="40" h="200"><multiple_params param="Pan" title="Switch"/></slider>)");
    std::vector<lib::TooltipEntry> entries;
    Param(kPan).mValue = 1.0f;
    both.FillTooltipEntries(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mText, "Off duty");
    EXPECT_EQ(entries[0].mParamId, static_cast<int>(kPan));
    EXPECT_EQ(entries[0].mTitle, "p4");
    Param(kPan).mValue = 0.0f;
    both.FillTooltipEntries(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mText, "Active");

    // With the on text alone, the off state keeps the view's entry.
    SwitchSlider& onOnly = Make<SwitchSlider>(R"(<slider param="Volume" tooltip-on="Off duty" w="40" h="200">
        <multiple_params param="Pan" title="Switch"/></slider>)");
    Param(kPan).mValue = 0.0f;
    onOnly.FillTooltipEntries(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mParamId, static_cast<int>(kVolume));
}

TEST_F(SwitchFeatureTest, ABadElementNamesTheComponent)
{
    const struct
    {
        const char* mXml;
        const char* mMessage;
    } cases[] = {
        {R"(<slider param="Volume" switch-on-min="1" switch-on-max="1"><multiple_params param="Pan" title="Switch"/>
            </slider>)",
         "Can't have both switch-on-min & switch-on-max in Switch Slider slider"},
        {R"(<slider param="Volume"><multiple_params param="Pan" title="switch"/></slider>)",
         "Can't find switch parameter for component slider"},
        {R"(<slider param="Volume" switch-img="missing.png"><multiple_params param="Pan" title="Switch"/></slider>)",
         "Can't find switch image missing.png for component slider"},
    };
    for (const auto& c : cases)
        ExpectRefused([&] { Make<SwitchSlider>(c.mXml); }, c.mMessage);
}
} // namespace
