// The hide-on-default cover (or fade) of a slider on its default value, and
// the varying colour or opacity of its drawable that follows the value.

#include "FeatureFixture.h"

#include "widgets/sliders/features/WithHideOnDefaultValue.h"
#include "widgets/sliders/features/WithVaryingColor.h"

#include "CException.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;
using lib::WithHideOnDefaultValue;
using lib::WithVaryingColor;
using HiddenAndVarying = Composed<lib::ISlider, WithHideOnDefaultValue, WithVaryingColor>;

class HiddenAndVaryingTest : public FeatureFixture
{
protected:
    HiddenAndVarying& MakeSlider(const std::string& attributes)
    {
        return Make<HiddenAndVarying>(R"(<slider param="Volume" w="40" h="40" )" + attributes +
                                      R"(><multiple_params param="Pan"/></slider>)");
    }
    std::string ErrorOf(const std::string& attributes)
    {
        try
        {
            MakeSlider(attributes);
        }
        catch (const Quilvane::CException& error)
        {
            return error.what();
        }
        return "";
    }
};

TEST_F(HiddenAndVaryingTest, ASliderOnItsDefaultIsCovered)
{
    HiddenAndVarying& slider = MakeSlider("");
    Param(kVolume).Change(0.25f); // the default
    EXPECT_EQ(Painted(slider, 20, 20).getARGB(), 0xFF555555u);
    Param(kVolume).Change(0.3f);
    EXPECT_NE(Painted(slider, 20, 20).getARGB(), 0xFF555555u);
}

TEST_F(HiddenAndVaryingTest, InComponentModeTheSliderFadesOutOnItsDefault)
{
    HiddenAndVarying& slider = MakeSlider(R"(hide-component-mode="1")");
    Param(kVolume).Change(0.25f);
    EXPECT_EQ(slider.getAlpha(), 0.0f);
    Param(kVolume).mValue = 0.6f;
    slider.UpdateViewFromModel(1); // another parameter changed: the fade still follows
    EXPECT_EQ(slider.getAlpha(), 1.0f);
    EXPECT_NE(Painted(slider, 20, 20).getARGB(), 0xFF555555u);
}

TEST_F(HiddenAndVaryingTest, UnderReverseTheDisplayedValueMeetsTheDefault)
{
    HiddenAndVarying& slider = MakeSlider(R"(reverse="1")");
    Param(kVolume).mValue = 0.75f;
    EXPECT_TRUE(slider.IsOnDefault());
    Param(kVolume).mValue = 0.25f;
    EXPECT_FALSE(slider.IsOnDefault());
}

TEST_F(HiddenAndVaryingTest, AlphasAndOriginOutsideTheirRangesAreRefused)
{
    struct Case
    {
        const char* mAttributes;
        const char* mMessage;
    };
    for (const Case& c : {Case{R"(min-alpha="1.2")", "(slider) WithVaryingColor: Invalid min alpha"},
                          Case{R"(min-alpha="0.5" max-alpha="0.3")", "(slider) WithVaryingColor: Invalid max alpha"},
                          Case{R"(alpha-origin="-0.1")", "(slider) WithVaryingColor: Invalid alpha origin"}})
    {
        const std::string error = ErrorOf(c.mAttributes);
        EXPECT_NE(error.find(c.mMessage), std::string::npos) << c.mAttributes << " -> " << error;
    }
}

TEST_F(HiddenAndVaryingTest, TheOpacityFollowsTheDistanceFromTheOrigin)
{
    HiddenAndVarying& slider = MakeSlider(R"(min-alpha="0.25" max-alpha="0.75" alpha-origin="0.5" color="#FF102030")");
    EXPECT_FLOAT_EQ(slider.mNormalisingDistance, 0.25f);
    for (const auto& [value, alpha] : {std::pair{0.5f, 64}, std::pair{0.625f, 128}, std::pair{1.0f, 191}})
    {
        Param(kVolume).Change(value);
        const juce::Colour fill = slider.GetDrawable().GetBackground().GetColour();
        EXPECT_EQ(fill.getAlpha(), alpha) << value;
    }
    // The map moves the origin but keeps the distance computed at load.
    const auto map = HiddenAndVarying::FeaturesMap();
    map.FindAttribute("alpha-origin").mSetter(slider, lib::DeclarativeUI::AttributeValue(0.2f));
    EXPECT_FLOAT_EQ(slider.mAlphaOrigin, 0.2f);
    EXPECT_FLOAT_EQ(slider.mNormalisingDistance, 0.25f);
}

TEST_F(HiddenAndVaryingTest, TheColourRunsFromNegativeOverNeutralToPositive)
{
    HiddenAndVarying& slider =
        MakeSlider(R"(positive-color="#FFFF0000" neutral-color="#00000000" negative-color="#FF0000FF")");
    const juce::Colour any(0xFF808080u);
    EXPECT_EQ(slider.ColourFor(0.75f, any).getARGB(), 0x7F7F0000u);
    EXPECT_EQ(slider.ColourFor(0.25f, any).getARGB(), 0x7F00007Fu);
    EXPECT_EQ(slider.ColourFor(0.5f, any).getARGB(), 0x00000000u);
    EXPECT_EQ(slider.ColourFor(1.0f, any).getARGB(), 0xFFFF0000u);
    Param(kVolume).Change(0.0f);
    EXPECT_EQ(slider.GetDrawable().GetBackground().GetColour().getARGB(), 0xFF0000FFu);
}
} // namespace
