// The auto-folding fader: folded once built, the pointer entering the slider
// unfolds the handle's padding with a quadratic ease over the animation's
// duration, leaving folds it back from wherever it stands. The animation is
// stepped by hand with its start moved back.

#include "SecondGroupSupport.h"

#include "widgets/sliders/features/WithAutoFoldFader.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using namespace featuretest;
using Folding = Composed<lib::ISlider, lib::WithAutoFoldFader>;
using std::chrono::milliseconds;

class AutoFoldFeatureTest : public FeatureFixture
{
protected:
    Folding& MakeFolding(const std::string& attributes = "")
    {
        return Make<Folding>(R"(<slider param="Volume" fader-size="10" fader-color="ff00ff00" fader-padding-width="8"
            fader-padding-height="2" x="100" y="50" w="40" h="200" )" +
                             attributes + "/>");
    }
    static void TickAt(Folding& slider, int elapsedMs)
    {
        slider.mAnimationStart = lib::WithAutoFoldFader::Clock::now() - milliseconds(elapsedMs);
        slider.AnimationTick();
    }
};

TEST_F(AutoFoldFeatureTest, EnteringUnfoldsAndLeavingFoldsBackFromWhereItStands)
{
    Folding& slider = MakeFolding();
    EXPECT_EQ(slider.mPaddingWidth, 0);
    EXPECT_EQ(slider.mPaddingHeight, 0);
    slider.StartAnimation(true);
    EXPECT_TRUE(slider.mAnimationTimer.isTimerRunning());
    TickAt(slider, 150); // t = 0.3: 2 t^2 = 0.18 of 8
    EXPECT_EQ(slider.mPaddingWidth, 1);
    TickAt(slider, 300); // t = 0.6: (4 - 2 t) t - 1 = 0.68
    EXPECT_EQ(slider.mPaddingWidth, 5);
    EXPECT_EQ(slider.mPaddingHeight, 1);

    // Leaving part-way: a full animation from the present padding.
    slider.StartAnimation(false);
    EXPECT_FLOAT_EQ(slider.mOriginPaddingWidth, 5.0f);
    TickAt(slider, 200); // 5 - 0.32 x 5
    EXPECT_EQ(slider.mPaddingWidth, 3);
    TickAt(slider, 501);
    EXPECT_EQ(slider.mPaddingWidth, 0);
    EXPECT_FALSE(slider.mAnimationTimer.isTimerRunning());

    slider.StartAnimation(true);
    TickAt(slider, 600);
    EXPECT_EQ(slider.mPaddingWidth, 8);
    EXPECT_EQ(slider.mPaddingHeight, 2);
}

TEST_F(AutoFoldFeatureTest, ThePointerDrivesTheFolding)
{
    Folding& slider = MakeFolding(R"(fader-padding-fold-width="3.7" fold-animation-duration-ms="100")");
    EXPECT_EQ(slider.mPaddingWidth, 3);
    EXPECT_EQ(slider.mFoldAnimationDurationMs, 100u);
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, {5.0f, 5.0f}, false);
    Pointer(peer, {120.0f, 150.0f}, false); // into the slider
    EXPECT_TRUE(slider.mAnimationTimer.isTimerRunning());
    EXPECT_FLOAT_EQ(slider.mTargetPaddingWidth, 8.0f);
    Pointer(peer, {300.0f, 150.0f}, false); // out again
    EXPECT_FLOAT_EQ(slider.mTargetPaddingWidth, 3.7f);
    Pump(300);
    EXPECT_EQ(slider.mPaddingWidth, 3);
    EXPECT_FALSE(slider.mAnimationTimer.isTimerRunning());

    const ui::AttributesMap map = Folding::FeaturesMap();
    EXPECT_NO_THROW(map.FindAttribute("fader-size"));
    EXPECT_EQ(map.FindAttribute("fold-animation-duration-ms").mDefault, ui::AttributeValue(500u));
}
} // namespace
