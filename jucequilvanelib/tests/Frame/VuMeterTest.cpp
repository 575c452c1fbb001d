// The drawn level meter: its scale from a linear amplitude, the stretches it
// paints (base colour, the colour above each threshold, the clipping colour
// at full scale, nothing at silence), and the release and held peak that its
// 40 ms steps give.

#include "FrameWindowFixture.h"

#include "widgets/meters/VuMeterViews.h"

namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::IVuMeter;
using Quilvane::JuceQuilvaneLib::SoftVuMeter;

constexpr unsigned kVertical = kFirstNumbered + 1;
constexpr unsigned kMoving = kFirstNumbered + 2;
const juce::Colour kBackground(0xFF000000u);
const juce::Colour kBase(0xFF00FF00u);
const juce::Colour kHot(0xFFFFFF00u);
const juce::Colour kClip(0xFFFF0000u);

class VuMeterTest : public FrameWindowFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("vumeters.xml")) << mBuilder->GetBuildError(); }
    SoftVuMeter& Vertical() { return BuiltAs<SoftVuMeter>("Vertical"); }
    SoftVuMeter& Moving() { return BuiltAs<SoftVuMeter>("Moving"); }
    /** The vertical meter's pixel at a position of its scale (0 at the bottom). */
    juce::Colour At(float position) { return PixelOf(Vertical(), 10, static_cast<int>((1.0f - position) * 100.0f)); }
};

TEST_F(VuMeterTest, TheScaleOfAnAmplitude)
{
    const struct
    {
        float amplitude;
        float position;
    } rows[] = {{1.0f, 1.0f},
                {0.1f, 0.5f},
                {0.031622775f * 1.0001f, 0.3f},
                {0.01f * 1.0001f, 0.15f},
                {0.001f * 1.0001f, 0.05f},
                {0.00031622776f, 0.0f},
                {0.0f, 0.0f},
                {2.0f, 1.150515f}};
    for (const auto& row : rows)
        EXPECT_NEAR(IVuMeter::PpmPosition(row.amplitude), row.position, 1e-4f) << row.amplitude;
    EXPECT_NEAR(Vertical().DecibelsToPosition(-6.0f), 0.85f, 1e-6f);
    EXPECT_NEAR(Vertical().DecibelsToPosition(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(Vertical().DecibelsToPosition(-40.0f), 0.15f, 1e-6f);
}

TEST_F(VuMeterTest, TheBarIsPaintedUpToTheLevelInTheColourOfEachStretch)
{
    ASSERT_EQ(Vertical().mOptionalColours.size(), 1u);
    EXPECT_NEAR(Vertical().mOptionalColours[0].mThreshold, 0.85f, 1e-6f);
    ASSERT_TRUE(Vertical().mHasClippingColour);
    EXPECT_FALSE(Vertical().IsStepTimerRunning()) << "no release and no peak: no timer";
    const struct
    {
        float amplitude;
        float at;
        juce::Colour expected;
    } rows[] = {
        // Silence: nothing but the background.
        {0.0f, 0.02f, kBackground},
        {0.0f, 0.5f, kBackground},
        // -20 dB: up to the middle in the base colour.
        {0.1f, 0.25f, kBase},
        {0.1f, 0.75f, kBackground},
        // -3 dB (0.92): the base colour below -6 dB, yellow above it.
        {0.7f, 0.5f, kBase},
        {0.7f, 0.88f, kHot},
        {0.7f, 0.97f, kBackground},
        // Full scale: the whole bar in the clipping colour.
        {1.0f, 0.25f, kClip},
        {1.0f, 0.9f, kClip},
    };
    for (const auto& row : rows)
    {
        mBuilder->Controller(kVertical)->Change(row.amplitude);
        EXPECT_EQ(At(row.at).toString(), row.expected.toString()) << row.amplitude << " at " << row.at;
    }
}

TEST_F(VuMeterTest, TheLevelFallsOverItsReleaseAndThePeakHoldsThenFalls)
{
    SoftVuMeter& meter = Moving();
    // 400 ms: 10 steps of 40 ms for a full fall; the peak holds 10 steps and
    // falls in 5.
    EXPECT_EQ(meter.mReleaseTicks, 10);
    EXPECT_EQ(meter.mPeakHoldTicks, 10);
    EXPECT_EQ(meter.mPeakReleaseTicks, 5);
    EXPECT_TRUE(meter.mPeakEnabled);
    EXPECT_TRUE(meter.IsStepTimerRunning());
    // The test steps the meter itself (its timer fires only in a message loop).
    mBuilder->Controller(kMoving)->Change(1.0f);
    meter.Refresh();
    EXPECT_FLOAT_EQ(meter.mLevel, 1.0f) << "a rise is instant";
    EXPECT_FLOAT_EQ(meter.mPeak, 1.0f);
    mBuilder->Controller(kMoving)->Change(0.0f);
    for (int step = 1; step <= 10; ++step)
    {
        meter.Refresh();
        EXPECT_NEAR(meter.mLevel, 1.0f - 0.1f * static_cast<float>(step), 1e-5f) << step;
        EXPECT_FLOAT_EQ(meter.mPeak, 1.0f) << "held at step " << step;
    }
    meter.Refresh();
    EXPECT_FLOAT_EQ(meter.mLevel, 0.0f);
    EXPECT_NEAR(meter.mPeak, 0.8f, 1e-5f);
    // The peak cursor, white, at the peak's place; the level's bar is gone.
    const juce::Colour cursor = PixelOf(meter, 160, 5);
    EXPECT_EQ(cursor.toString(), juce::Colour(0xFFFFFFFFu).toString());
    EXPECT_EQ(PixelOf(meter, 60, 5).toString(), kBackground.toString());
}

TEST_F(VuMeterTest, AMeterAtRestStopsSteppingAndTheNextValueMovesItAgain)
{
    SoftVuMeter& meter = Moving();
    ShowInWindow();
    // Silent and nothing held: the first step finds nothing to move.
    ASSERT_TRUE(PumpUntil([&] { return !meter.IsStepTimerRunning(); }));
    // A value after the rest shows at once; a lower one falls to by steps.
    mBuilder->Controller(kMoving)->Change(1.0f);
    EXPECT_FLOAT_EQ(meter.mLevel, 1.0f);
    EXPECT_FLOAT_EQ(meter.mPeak, 1.0f);
    EXPECT_FALSE(meter.IsStepTimerRunning()) << "at its target, nothing to step";
    mBuilder->Controller(kMoving)->Change(0.0f);
    EXPECT_TRUE(meter.IsStepTimerRunning());
    ASSERT_TRUE(PumpUntil([&] { return meter.mLevel < 0.5f; })) << meter.mLevel;
    EXPECT_FLOAT_EQ(meter.mPeak, 1.0f) << "held while the level falls";
    ASSERT_TRUE(PumpUntil([&] { return !meter.IsStepTimerRunning(); }));
    EXPECT_FLOAT_EQ(meter.mLevel, 0.0f);
    EXPECT_FLOAT_EQ(meter.mPeak, 0.0f);
    EXPECT_EQ(PixelOf(meter, 160, 5).toString(), kBackground.toString()) << "the peak's cursor is gone";
    // A value that only holds the meter where it rests starts nothing.
    mBuilder->Controller(kMoving)->Change(0.0f);
    EXPECT_FALSE(meter.IsStepTimerRunning());
}

TEST_F(VuMeterTest, AnUnknownMappingIsRefused)
{
    ExpectCreationErrors("softvumeter", &SoftVuMeter::Create,
                         {{"vu-mapping=\"PPM\"", "is not a valid vu-meter mapping."},
                          {"vu-mapping=\"db\"", "vu-mapping argument for component R"}});
}
} // namespace
