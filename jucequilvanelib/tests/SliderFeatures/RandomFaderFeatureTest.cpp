// The random faders: the range the randomisation amount allows and a mark at
// the generated position under the handle; the tooltip variant draws the
// handle at the generated position with a shadow at the value, resets the
// deviation when the value is handled and tells the generated value.

#include "SecondGroupSupport.h"

#include "widgets/sliders/features/WithFaderRandom.h"
#include "widgets/sliders/features/WithFaderRandomAndTooltip.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;
using Random = Composed<lib::ISlider, lib::WithFaderRandom>;
using RandomTooltip = Composed<lib::ISlider, lib::WithFaderRandomAndTooltip>;

const juce::Colour kGreen(0xff00ff00u);
const juce::Colour kBlue(0xff0000ffu);
const juce::Colour kRedColour(0xffff0000u);

/** A 40 x 200 fader of 10 px at Volume; Pan is the amount, Gain the
    deviation, One the lock. */
std::string RandomXml(const std::string& value, const std::string& attributes)
{
    return R"(<slider param=")" + value + R"(" fader-size="10" fader-color="ff00ff00" w="40" h="200" )" + attributes +
           R"(><multiple_params param="Pan" title="rand-amount"/><multiple_params param="Gain" title="deviation"/>
           <multiple_params param="One" title="rand-lock"/></slider>)";
}

class RandomFaderFeatureTest : public FeatureFixture
{
protected:
    /** Value 0.5, amount 0.2, deviation +1. */
    void Randomise()
    {
        Param(kVolume).Change(0.5f);
        Param(kPan).Change(0.2f);
        Param(kGain).Change(1.0f);
    }
};

TEST_F(RandomFaderFeatureTest, TheRangeAndTheMarkLieUnderTheHandle)
{
    Random& slider = Make<Random>(RandomXml("Volume", R"(rand-color="ff0000ff" rand-fader-color="ffff0000")"));
    Randomise();
    // Handle at 0.5: y 95 to 105; range 0.3 to 0.7: y 57 to 143; the mark at
    // 0.7 + 0.2 x 1 scaled: the 2-pixel line in the handle's place at y 61.
    EXPECT_EQ(Painted(slider, 20, 100), kGreen);
    EXPECT_EQ(Painted(slider, 20, 80), kBlue);
    EXPECT_EQ(Painted(slider, 20, 140), kBlue);
    EXPECT_EQ(Painted(slider, 20, 62), kRedColour);
    EXPECT_EQ(Painted(slider, 20, 150).getAlpha(), 0);

    // Unscaled, the deviation itself moves the mark: to the top.
    Random& unscaled = Make<Random>(
        RandomXml("Volume", R"(rand-color="ff0000ff" rand-fader-color="ffff0000" scaled-rand-amount="0")"));
    Randomise();
    EXPECT_EQ(Painted(unscaled, 20, 5), kRedColour);

    // Locked: the fader alone.
    Param(kOne).Change(1.0f);
    EXPECT_TRUE(unscaled.mRandLocked);
    EXPECT_EQ(Painted(unscaled, 20, 5).getAlpha(), 0);
    EXPECT_EQ(Painted(unscaled, 20, 80).getAlpha(), 0);
    EXPECT_EQ(Painted(unscaled, 20, 100), kGreen);

    // Without a range colour it draws like a fader, and publishes no entries.
    Random& plain = Make<Random>(RandomXml("Volume", ""));
    Randomise();
    EXPECT_EQ(Painted(plain, 20, 80).getAlpha(), 0);
    EXPECT_EQ(Painted(plain, 20, 100), kGreen);
    EXPECT_EQ(Random::FeaturesMap().GetSize(), 0u);
}

TEST_F(RandomFaderFeatureTest, TheTriangleShapeKeepsTheMarkInsideTheAllowedRange)
{
    const struct
    {
        float mDeviation;
        float mValue;
        float mAmount;
        float mOffset;
    } cases[] = {
        {0.0f, 0.5f, 0.2f, 0.0f}, {1.0f, 0.5f, 0.2f, 0.1f},   {-1.0f, 0.5f, 0.2f, -0.1f},
        {1.0f, 0.0f, 0.4f, 0.4f}, {-1.0f, 1.0f, 0.4f, -0.4f}, {0.5f, 0.5f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(lib::WithFaderRandom::TriangleOffset(c.mDeviation, c.mValue, c.mAmount), c.mOffset, 1e-5f)
            << c.mDeviation << " " << c.mValue << " " << c.mAmount;
    // At d = 0 the median of a lopsided triangle is not the value itself.
    EXPECT_GT(lib::WithFaderRandom::TriangleOffset(0.0f, 0.2f, 0.5f), 0.0f);
}

TEST_F(RandomFaderFeatureTest, TheTooltipTellsTheGeneratedValue)
{
    RandomTooltip& slider = Make<RandomTooltip>(RandomXml("Volume", R"(rand-color="ff0000ff")"));
    Randomise();
    EXPECT_EQ(slider.GeneratedText(), "Generated: 1 / Initial: @");
    const juce::MouseEvent move = EventAt(slider, {20.0f, 20.0f});
    int id = static_cast<int>(kVolume);
    slider.HandleMouseEvent(lib::ISlider::kMouseMove, move, id);
    EXPECT_EQ(slider.mTooltipTemplate, "Generated: 1 / Initial: @");
    Param(kGain).Change(0.5f); // no deviation: the ordinary tooltip
    slider.HandleMouseEvent(lib::ISlider::kMouseMove, move, id);
    EXPECT_EQ(slider.mTooltipTemplate, "");

    // A stepped parameter of 9 steps tells the generated step from 1.
    RandomTooltip& stepped = Make<RandomTooltip>(RandomXml("Steps", ""));
    Param(kSteps).Change(0.3f);
    Param(kPan).Change(0.6f);
    Param(kGain).Change(1.0f); // 0.3 + 0.6: step 8 of 0 .. 8
    EXPECT_EQ(stepped.GeneratedText(), "Generated: 9 / Initial: @");
    Param(kGain).Change(0.52f); // 0.3 + 0.024: the value's own step
    EXPECT_EQ(stepped.GeneratedText(), "");
    Param(kOne).Change(1.0f);
    Param(kGain).Change(1.0f);
    EXPECT_EQ(stepped.GeneratedText(), ""); // locked
}

TEST_F(RandomFaderFeatureTest, HandlingTheValueResetsTheDeviation)
{
    RandomTooltip& slider = Make<RandomTooltip>(RandomXml("Volume", R"(unbounded-drag="0")"));
    Randomise();
    const juce::Point<float> press(20.0f, 100.0f);
    slider.mouseDown(DragEvent(slider, press, press));
    EXPECT_FLOAT_EQ(Param(kGain).mValue, 0.5f);
    Param(kGain).Change(0.9f);
    CallSlot<void()>(slider, "ResetDeviation");
    EXPECT_FLOAT_EQ(Param(kGain).mValue, 0.5f);
    slider.mouseUp(DragEvent(slider, press, press));
}

TEST_F(RandomFaderFeatureTest, TheHandleStandsAtTheGeneratedPositionWithAShadowAtTheValue)
{
    RandomTooltip& slider = Make<RandomTooltip>(RandomXml("Volume", ""));
    Randomise(); // generated 0.7: handle y 57 to 67; the value's shadow y 95 to 105
    EXPECT_EQ(Painted(slider, 20, 62), kGreen);
    const juce::Colour shadow = Painted(slider, 20, 100);
    EXPECT_EQ(shadow.getAlpha(), 0x33);
    EXPECT_EQ(shadow.withAlpha(1.0f), kGreen);
    Param(kOne).Change(1.0f); // locked: swapped
    EXPECT_EQ(Painted(slider, 20, 100), kGreen);
    EXPECT_EQ(Painted(slider, 20, 62).getAlpha(), 0x33);
}
} // namespace
