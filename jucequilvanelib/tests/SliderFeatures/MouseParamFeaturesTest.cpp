// The features that tie a second parameter to the mouse: the mouse-up
// notifier copies the value once, on release, and the mouse-down parameter
// is 1 from press to release.

#include "SecondGroupSupport.h"

#include "widgets/sliders/features/WithMouseDownParam.h"
#include "widgets/sliders/features/WithNotifyOnMouseUp.h"

#include "CException.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;
using Notifier = Composed<lib::ISlider, lib::WithNotifyOnMouseUp>;
using MouseDown = Composed<lib::ISlider, lib::WithMouseDownParam>;

class MouseParamFeaturesTest : public FeatureFixture
{
};

TEST_F(MouseParamFeaturesTest, TheSecondaryParameterFollowsOnlyOnRelease)
{
    Notifier& slider = Make<Notifier>(R"(<slider param="Volume" unbounded-drag="0" w="40" h="200">
        <multiple_params param="Pan" title="secondary"/></slider>)");
    const juce::Point<float> press(20.0f, 100.0f);
    slider.mouseDown(DragEvent(slider, press, press));
    slider.mouseDrag(DragEvent(slider, press.translated(0.0f, -25.0f), press));
    slider.mouseDrag(DragEvent(slider, press.translated(0.0f, -50.0f), press));
    EXPECT_FLOAT_EQ(Param(kPan).mValue, 0.5f);
    EXPECT_TRUE(slider.IsGestureOpen());
    slider.mouseUp(DragEvent(slider, press.translated(0.0f, -50.0f), press));
    EXPECT_NEAR(Param(kPan).mValue, 0.45f, 1e-5f);
    EXPECT_FALSE(slider.IsGestureOpen());
    EXPECT_EQ(Kinds(kVolume), (std::vector<std::string>{"begin", "perform", "perform", "end"}));
    EXPECT_EQ(Kinds(kPan), std::vector<std::string>{"set"});

    // A click copies too; a double-click gives the secondary the main default.
    Param(kVolume).mValue = 0.6f;
    slider.mouseDown(DragEvent(slider, press, press));
    slider.mouseUp(DragEvent(slider, press, press));
    EXPECT_FLOAT_EQ(Param(kPan).mValue, 0.6f);
    slider.mouseDoubleClick(DragEvent(slider, press, press));
    EXPECT_FLOAT_EQ(Param(kPan).mValue, 0.25f);
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.25f);

    EXPECT_THROW(Make<Notifier>(R"(<slider param="Volume"/>)"), Quilvane::CException);
}

TEST_F(MouseParamFeaturesTest, TheMouseDownParameterIsOneWhileTheButtonIsDown)
{
    for (const char* reverse : {"0", "1"})
    {
        MouseDown& slider =
            Make<MouseDown>(std::string(R"(<slider param="Volume" unbounded-drag="0" reverse=")") + reverse +
                            R"(" w="40" h="200"><multiple_params param="Pan" )"
                            R"(title="mouse-down-param"/></slider>)");
        const bool reversed = std::string(reverse) == "1";
        const juce::Point<float> press(20.0f, 100.0f);
        slider.mouseDown(DragEvent(slider, press, press));
        EXPECT_FLOAT_EQ(Param(kPan).mValue, reversed ? 0.0f : 1.0f) << reverse;
        slider.mouseDrag(DragEvent(slider, press.translated(0.0f, -25.0f), press));
        EXPECT_TRUE(slider.IsGestureOpen()) << reverse;
        slider.mouseUp(DragEvent(slider, press.translated(0.0f, -25.0f), press));
        EXPECT_FLOAT_EQ(Param(kPan).mValue, reversed ? 1.0f : 0.0f) << reverse;
        EXPECT_NE(Param(kVolume).mValue, 0.25f) << reverse;
    }
    ExpectRefused(
        [&] { Make<MouseDown>(R"(<slider param="Volume"><multiple_params param="Pan" title="secondary"/></slider>)"); },
        "(slider) WithMouseDownParam requires a multiple-param with title \"mouse-down-param\" ");
}
} // namespace
