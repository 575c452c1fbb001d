// The features that shape a drag or a reset: a sensitivity mapped from the
// value's distance, a value kept between two other parameters, and a
// double-click that resets to a position of its own.

#include "SecondGroupSupport.h"

#include "widgets/sliders/features/WithCustomResetValue.h"
#include "widgets/sliders/features/WithMappedSensitivity.h"
#include "widgets/sliders/features/WithParamConstrainer.h"

#include "CException.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;
using Mapped = Composed<lib::ISlider, lib::WithMappedSensitivity>;
using Constrained = Composed<lib::ISlider, lib::WithParamConstrainer>;
using CustomReset = Composed<lib::ISlider, lib::WithCustomResetValue>;

class DragShapingFeaturesTest : public FeatureFixture
{
};

TEST_F(DragShapingFeaturesTest, TheSensitivityFollowsTheValuesDistance)
{
    const struct
    {
        const char* mAttributes;
        float mValue;
        int mMods;
        float mSensitivity;
    } cases[] = {
        {R"(min-sensitivity="0.002" max-sensitivity="0.01")", 0.25f, 0, 0.004f},
        {R"(min-sensitivity="0.002" max-sensitivity="0.01")", 0.25f, juce::ModifierKeys::ctrlModifier, 0.00025f},
        {R"(min-sensitivity="0.002" max-sensitivity="0.01")", 0.25f, juce::ModifierKeys::rightButtonModifier, 0.00025f},
        {R"(min-sensitivity="0.01" max-sensitivity="0.002")", 1.0f, 0, 0.002f},
        {"", 0.8f, 0, 0.004f},
        // Bipolar around Pan's default 0.5: 0.25 and 0.75 are both half-way.
        {R"(min-sensitivity="0.002" max-sensitivity="0.01" bipolar-sensitivity="1")", 0.25f, 0, 0.006f},
        {R"(min-sensitivity="0.002" max-sensitivity="0.01" bipolar-sensitivity="1")", 0.75f, 0, 0.006f},
        {R"(min-sensitivity="0.002" max-sensitivity="0.01" bipolar-sensitivity="1")", 0.5f, 0, 0.002f},
        {R"(min-sensitivity="0.002" max-sensitivity="0.01" bipolar-sensitivity="1")", 1.0f, 0, 0.01f},
    };
    for (const auto& c : cases)
    {
        Mapped& slider = Make<Mapped>(std::string(R"(<slider param="Pan" )") + c.mAttributes + "/>");
        Param(kPan).mValue = c.mValue;
        const juce::MouseEvent event = EventAt(slider, {10.0f, 10.0f}, juce::ModifierKeys(c.mMods));
        EXPECT_NEAR(slider.ComputeDragSensitivity(event, kPan), c.mSensitivity, 1e-7f)
            << c.mAttributes << " at " << c.mValue << " mods " << c.mMods;
    }
}

TEST_F(DragShapingFeaturesTest, ASensitivityThatIsNotPositiveIsRefused)
{
    const struct
    {
        const char* mAttributes;
        const char* mMessage;
    } cases[] = {
        {R"(min-sensitivity="0")", "(slider) WithMappedSensitivity: Invalid min sensitivity"},
        {R"(min-sensitivity="-1" max-sensitivity="0")", "(slider) WithMappedSensitivity: Invalid min sensitivity"},
        {R"(max-sensitivity="0")", "(slider) WithMappedSensitivity: Invalid max sensitivity"},
        {R"(sensitivity-mapping="Wobbly")", "Wobbly"},
    };
    for (const auto& c : cases)
        ExpectRefused([&] { Make<Mapped>(std::string(R"(<slider param="Pan" )") + c.mAttributes + "/>"); }, c.mMessage);
}

TEST_F(DragShapingFeaturesTest, TheValueStaysBetweenTheConstrainingParameters)
{
    Constrained& slider = Make<Constrained>(R"(<slider param="Volume" unbounded-drag="0" constrain-upper-margin="0.1"
        constrain-lower-margin="0.05" w="40" h="200"><multiple_params param="Pan" title="constrain-upper"/>
        <multiple_params param="Gain" title="constrain-lower"/></slider>)");
    EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(kVolume, 0.6f, 0.5f).first, 1.0f); // no report yet
    Param(kPan).Change(0.8f);
    Param(kGain).Change(0.2f);
    EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(kVolume, 0.6f, 0.3f).first, 0.7f);
    EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(kVolume, 0.3f, -0.2f).first, 0.25f);
    // The constraining parameters themselves drag freely.
    EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(kPan, 0.6f, 0.3f).first, 0.9f);
    // Crossed limits: the lower one wins.
    Param(kPan).Change(0.5f);
    Param(kGain).Change(0.55f);
    EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(kVolume, 0.1f, 0.0f).first, 0.6f);
    EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(kVolume, 0.9f, 0.05f).first, 0.6f);

    // A real drag stops at the limit.
    const juce::Point<float> press(20.0f, 100.0f);
    Param(kPan).Change(0.8f);
    Param(kGain).Change(0.0f);
    slider.mouseDown(DragEvent(slider, press, press));
    slider.mouseDrag(DragEvent(slider, press.translated(0.0f, -150.0f), press));
    slider.mouseUp(DragEvent(slider, press.translated(0.0f, -150.0f), press));
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.7f);
}

TEST_F(DragShapingFeaturesTest, OneConstrainingTitleIsEnoughAndTheSettersCheckTheIndex)
{
    Constrained& lower = Make<Constrained>(R"(<slider param="Volume"><multiple_params param="Gain"
        title="constrain-lower"/></slider>)");
    Param(kGain).Change(0.3f);
    EXPECT_FLOAT_EQ(lower.ComputeDraggedValue(kVolume, 0.9f, 0.5f).first, 1.0f);
    EXPECT_FLOAT_EQ(lower.ComputeDraggedValue(kVolume, 0.2f, -0.1f).first, 0.3f);
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("'constrain-upper'").size(), 1u);
    }

    lower.SetConstrainUpperParamIdx(-1);
    EXPECT_EQ(lower.mConstrainUpperParamIdx, -1);
    lower.SetConstrainUpperParamIdx(3);
    EXPECT_EQ(lower.mConstrainUpperParamIdx, -1);
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("The constraint upper parameter index ").size(), 2u);
    }
    lower.SetConstrainUpperParamIdx(2); // the list size: taken, matches nothing
    EXPECT_EQ(lower.mConstrainUpperParamIdx, 2);
    lower.SetConstrainUpperParamIdx(0);
    lower.UpdateViewFromModel(0);
    EXPECT_FLOAT_EQ(lower.mUpperLimit, 0.25f);

    ExpectRefused(
        [&] {
            Make<Constrained>(R"(<slider param="Volume"><multiple_params param="Gain" title="secondary"/></slider>)");
        },
        "(slider) WithParamConstrainer requires at least a multiple-param with title \"constrain-upper\" or "
        "\"constrain-lower\"");
}

TEST_F(DragShapingFeaturesTest, ADoubleClickResetsToTheCustomPosition)
{
    const struct
    {
        const char* mAttributes;
        int mMods;
        int mUse;
        float mReset;
    } cases[] = {
        {"", 0, 1, 0.5f},                                                           // the feature's own default
        {R"(custom-reset-value="0.8")", 0, 1, 0.8f},                                // the element's position
        {R"(custom-reset-value="0.8")", juce::ModifierKeys::ctrlModifier, 1, 0.9f}, // Ctrl keeps the value
        {"", 0, 0, 0.25f},                                                          // switched off: Volume's default
    };
    for (const auto& c : cases)
    {
        CustomReset& slider = Make<CustomReset>(std::string(R"(<slider param="Volume" )") + c.mAttributes + "/>");
        CallSlot<void(int)>(slider, "UseCustomReset", c.mUse);
        Param(kVolume).mValue = 0.9f;
        const juce::MouseEvent event =
            EventAt(slider, {10.0f, 10.0f}, juce::ModifierKeys(c.mMods | juce::ModifierKeys::leftButtonModifier));
        slider.mouseDoubleClick(event);
        EXPECT_FLOAT_EQ(Param(kVolume).mValue, c.mReset) << c.mAttributes << " " << c.mMods << " " << c.mUse;
    }
}
} // namespace
