// The auto-fading slider: transparent after it is built, faded in by a real
// change of its painted value, held opaque through the idle time, faded out
// (and hidden, when asked), turned back into a fade-in from the present
// opacity by a change during the fade-out, and held by "SetForceFadeIn".
// The fade timer is stepped by hand with its clock moved back.

#include "SecondGroupSupport.h"

#include "widgets/sliders/features/WithAutoFade.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using namespace featuretest;
using Fading = Composed<lib::ISlider, lib::WithAutoFade>;
using Clock = lib::WithAutoFade::Clock;
using std::chrono::milliseconds;

class AutoFadeFeatureTest : public FeatureFixture
{
protected:
    Fading& MakeFading(const std::string& attributes = "")
    {
        return Make<Fading>(R"(<slider param="Volume" w="40" h="200" )" + attributes + "/>");
    }
    /** One tick of the fade timer, now. */
    static void Tick(lib::WithAutoFade::FadeTimer& timer) { timer.timerCallback(); }
};

TEST_F(AutoFadeFeatureTest, AValueChangeFadesInHoldsAndFadesOut)
{
    Fading& slider = MakeFading(R"(hide-when-transparent="1")");
    ASSERT_NE(slider.mFadeTimer, nullptr);
    lib::WithAutoFade::FadeTimer& timer = *slider.mFadeTimer;
    EXPECT_EQ(slider.getAlpha(), 0.0f);
    EXPECT_FALSE(timer.isTimerRunning()); // the first update faded nothing in

    Param(kVolume).Change(0.5f);
    EXPECT_TRUE(timer.isTimerRunning());
    EXPECT_TRUE(timer.mFadingIn);
    EXPECT_TRUE(slider.isVisible());
    timer.mFadeInStart = Clock::now() - milliseconds(50);
    Tick(timer);
    EXPECT_NEAR(slider.getAlpha(), 0.5f, 0.03f);
    timer.mFadeInStart = Clock::now() - milliseconds(150);
    Tick(timer);
    EXPECT_EQ(slider.getAlpha(), 1.0f);
    EXPECT_FALSE(timer.mFadingIn);

    // Within the idle time of the last activity nothing happens.
    timer.mLastActivity = Clock::now() - milliseconds(50);
    Tick(timer);
    EXPECT_FALSE(timer.mFadingOut);
    timer.mLastActivity = Clock::now() - milliseconds(150);
    Tick(timer);
    EXPECT_TRUE(timer.mFadingOut);
    EXPECT_EQ(slider.getAlpha(), 1.0f);
    timer.mFadeOutStart = Clock::now() - milliseconds(25);
    Tick(timer);
    EXPECT_NEAR(slider.getAlpha(), 0.75f, 0.03f);

    // A change during the fade-out fades in again from where it stands.
    Param(kVolume).Change(0.6f);
    EXPECT_TRUE(timer.mFadingIn);
    EXPECT_FALSE(timer.mFadingOut);
    Tick(timer);
    EXPECT_NEAR(slider.getAlpha(), 0.75f, 0.05f);

    timer.mFadeInStart = Clock::now() - milliseconds(150);
    Tick(timer);
    timer.mLastActivity = Clock::now() - milliseconds(150);
    Tick(timer);
    timer.mFadeOutStart = Clock::now() - milliseconds(150);
    Tick(timer);
    EXPECT_EQ(slider.getAlpha(), 0.0f);
    EXPECT_FALSE(slider.isVisible());
    EXPECT_FALSE(timer.isTimerRunning());
    Param(kVolume).Change(0.7f);
    EXPECT_TRUE(slider.isVisible());
}

TEST_F(AutoFadeFeatureTest, OnlyARealChangeOfThePaintedParameterFades)
{
    Fading& slider = Make<Fading>(R"(<slider param="Volume" w="40" h="200">
        <multiple_params param="Pan"/></slider>)");
    lib::WithAutoFade::FadeTimer& timer = *slider.mFadeTimer;
    Param(kVolume).Change(0.25f); // the same value
    EXPECT_FALSE(timer.isTimerRunning());
    Param(kPan).Change(0.9f); // another parameter
    EXPECT_FALSE(timer.isTimerRunning());
    Param(kVolume).Change(0.3f); // the first update after another parameter's
    EXPECT_FALSE(timer.isTimerRunning());
    Param(kVolume).Change(0.4f);
    EXPECT_TRUE(timer.isTimerRunning());
}

TEST_F(AutoFadeFeatureTest, AForcedFadeInHoldsTheSliderOpaque)
{
    Fading& slider = MakeFading(R"(fade-in-time-ms="200")");
    lib::WithAutoFade::FadeTimer& timer = *slider.mFadeTimer;
    EXPECT_EQ(timer.mFadeInMs, 200u);
    EXPECT_EQ(timer.mIdleMs, 100u);
    CallSlot<void(int)>(slider, "SetForceFadeIn", 1);
    EXPECT_TRUE(timer.mFadingIn);
    timer.mFadeInStart = Clock::now() - milliseconds(250);
    Tick(timer);
    EXPECT_EQ(slider.getAlpha(), 1.0f);
    timer.mLastActivity = Clock::now() - milliseconds(5000);
    Tick(timer);
    EXPECT_FALSE(timer.mFadingOut);
    CallSlot<void(int)>(slider, "SetForceFadeIn", 0);
    Tick(timer);
    EXPECT_TRUE(timer.mFadingOut);
}
} // namespace
