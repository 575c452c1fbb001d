// The clip light's "ResetClip" and latch, and the velocity scale's
// "SetSelectedVelocityRange": the light latches at full scale, a click, the
// slot or the reset mode's timer clears it; the scale stores its range as
// given and draws its ticks where the velocities lie.

#include "FrameWindowFixture.h"

#include "widgets/meters/VuMeterClip.h"
#include "widgets/rulers/VelocityViewer.h"

#include <boost/any.hpp>

namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::VelocityViewer;
using Quilvane::JuceQuilvaneLib::VuMeterClip;

constexpr unsigned kPeak = kFirstNumbered + 1;
constexpr unsigned kResetMode = kFirstNumbered + 2;

class CompanionSlotsTest : public FrameWindowFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("companions.xml")) << mBuilder->GetBuildError(); }
    VuMeterClip& Clip() { return BuiltAs<VuMeterClip>("Clip"); }
    VelocityViewer& Viewer() { return BuiltAs<VelocityViewer>("Velocity"); }
    void Level(float value) { mBuilder->Controller(kPeak)->Change(value); }
};

TEST_F(CompanionSlotsTest, TheClipLightLatchesAndResetClipClearsIt)
{
    ASSERT_EQ(Clip().mPeakParamId, static_cast<int>(kPeak));
    ASSERT_EQ(Clip().mResetModeParamId, static_cast<int>(kResetMode));
    Level(0.5f);
    EXPECT_FALSE(Clip().GetToggleState());
    Level(0.999f);
    EXPECT_TRUE(Clip().mClipped);
    EXPECT_TRUE(Clip().GetToggleState());
    Level(0.2f);
    EXPECT_TRUE(Clip().GetToggleState()) << "latched without auto reset";
    ui::SignalInfo slot;
    ASSERT_TRUE(Clip().GetSlot("ResetClip", slot));
    EXPECT_EQ(slot.mKind, ui::e_void_void);
    boost::any_cast<ui::SlotFunction<void()>>(slot.mObject)();
    EXPECT_FALSE(Clip().mClipped);
    EXPECT_FALSE(Clip().GetToggleState());
}

TEST_F(CompanionSlotsTest, TheResetModeClearsTheLatchAfterItsDelay)
{
    // Mode 2 (of 4): 1.5 s, the timer first started with the delay in force (none).
    mBuilder->Controller(kResetMode)->mSteps = 4;
    mBuilder->Controller(kResetMode)->Change(0.6f);
    EXPECT_TRUE(Clip().mAutoReset);
    EXPECT_EQ(Clip().mResetTimeMs, 1500);
    Level(1.0f);
    EXPECT_FALSE(Clip().IsResetTimerRunning()) << "a clip stops the timer";
    Level(0.1f);
    EXPECT_TRUE(Clip().IsResetTimerRunning());
    EXPECT_TRUE(PumpUntil([this] { return !Clip().GetToggleState(); }));
    EXPECT_FALSE(Clip().mClipped);
    // Mode 1: no auto reset.
    mBuilder->Controller(kResetMode)->Change(0.3f);
    EXPECT_FALSE(Clip().mAutoReset);
    EXPECT_EQ(Clip().mResetTimeMs, 0);
    EXPECT_FALSE(Clip().IsResetTimerRunning());
}

TEST_F(CompanionSlotsTest, TheVelocityScaleStoresItsRangeAsGivenAndDrawsItsTicks)
{
    ui::SignalInfo slot;
    ASSERT_TRUE(Viewer().GetSlot("SetSelectedVelocityRange", slot));
    EXPECT_EQ(slot.mKind, ui::e_void_int_int);
    const auto set = boost::any_cast<ui::SlotFunction<void(int, int)>>(slot.mObject);
    set(7, 3);
    EXPECT_EQ(Viewer().mSelectedLow, 7);
    EXPECT_EQ(Viewer().mSelectedHigh, 3);
    // 147 px, bands of 20: velocity v sits at trunc(137 - (v - 1) * 127 / 127).
    set(1, 1);
    EXPECT_EQ(Viewer().TickY(1), 137);
    EXPECT_EQ(Viewer().TickY(127), 11);
    const int tickX = 45; // the ticks take the right fifth
    EXPECT_EQ(PixelOf(Viewer(), tickX, 137), juce::Colour(0xFF00FF00u));
    set(1, 127);
    EXPECT_EQ(PixelOf(Viewer(), tickX, 137), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(PixelOf(Viewer(), tickX, 11), juce::Colour(0xFF00FF00u));
    EXPECT_NE(PixelOf(Viewer(), tickX, 70), juce::Colour(0xFF00FF00u));
    set(0, 0);
    EXPECT_NE(PixelOf(Viewer(), tickX, 137), juce::Colour(0xFF00FF00u)) << "nothing outside 1..127";
}
} // namespace
