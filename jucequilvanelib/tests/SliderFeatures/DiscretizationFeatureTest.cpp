// Discretized drags: a drag produces only the values of an even grid of
// "steps" values (restarting from each new step), the rounding can be tied to
// mouse modifiers, and the slot changes the number of steps.

#include "SecondGroupSupport.h"

#include "widgets/sliders/features/WithDiscretization.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace featuretest;
using Stepped = Composed<lib::ISlider, lib::WithDiscretization>;

class DiscretizationFeatureTest : public FeatureFixture
{
};

TEST_F(DiscretizationFeatureTest, FiveStepsLetADragWriteOnlyQuarterPositions)
{
    Stepped& slider = Make<Stepped>(R"(<slider param="Volume" steps="5" unbounded-drag="0" w="40" h="200"/>)");
    Param(kVolume).mValue = 0.0f;
    const juce::Point<float> press(20.0f, 150.0f);
    slider.mouseDown(DragEvent(slider, press, press));
    // 300 px up at 0.004 per pixel, one pixel at a time, then back down.
    for (int up = 1; up <= 300; ++up)
        slider.mouseDrag(DragEvent(slider, press.translated(0.0f, -static_cast<float>(up)), press));
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 1.0f);
    for (int up = 299; up >= 50; --up)
        slider.mouseDrag(DragEvent(slider, press.translated(0.0f, -static_cast<float>(up)), press));
    // Each step restarts the drag: the next one needs half a step (32 px)
    // from where the last one was reached (1 at 128 px, 0.75 at 96, 0.5 at
    // 64), so at 50 px the value is still 0.5.
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.5f);
    for (int up = 49; up >= 0; --up)
        slider.mouseDrag(DragEvent(slider, press.translated(0.0f, -static_cast<float>(up)), press));
    slider.mouseUp(DragEvent(slider, press, press));

    const std::vector<float> written = Performed(kVolume);
    const std::set<float> values(written.begin(), written.end());
    EXPECT_EQ(values, (std::set<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.0f);
}

TEST_F(DiscretizationFeatureTest, TheAnswerRoundsTheDraggedValueToTheGrid)
{
    Stepped& slider = Make<Stepped>(R"(<slider param="Volume" steps="5"/>)");
    const struct
    {
        float mStart;
        float mDelta;
        float mAnswer;
        bool mRestart;
    } cases[] = {
        {0.0f, 0.12f, 0.0f, false}, {0.0f, 0.13f, 0.25f, true}, {0.5f, -0.3f, 0.25f, true},
        {0.5f, 0.0f, 0.5f, false},  {0.9f, 0.5f, 1.0f, true},   {0.3f, 0.01f, 0.25f, true},
    };
    for (const auto& c : cases)
    {
        const lib::DraggedValue answer = slider.WithDiscretization::ComputeDraggedValue(kVolume, c.mStart, c.mDelta);
        EXPECT_FLOAT_EQ(answer.first, c.mAnswer) << c.mStart << " + " << c.mDelta;
        EXPECT_EQ(answer.second, c.mRestart) << c.mStart << " + " << c.mDelta;
    }
}

TEST_F(DiscretizationFeatureTest, FewerThanTwoStepsLeaveTheDragContinuous)
{
    for (const char* steps : {"1", "0", "-1"})
    {
        Stepped& slider = Make<Stepped>(std::string(R"(<slider param="Volume" steps=")") + steps + R"("/>)");
        EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(kVolume, 0.1f, 0.13f).first, 0.23f) << steps;
    }
    Stepped& slider = Make<Stepped>(R"(<slider param="Volume"/>)");
    EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(kVolume, 0.1f, 0.13f).first, 0.23f);
    CallSlot<void(int)>(slider, "SetNbDiscretizationSteps", 3);
    EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(kVolume, 0.1f, 0.13f).first, 0.0f);
    EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(kVolume, 0.1f, 0.2f).first, 0.5f);
    CallSlot<void(int)>(slider, "SetNbDiscretizationSteps", 0);
    EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(kVolume, 0.1f, 0.13f).first, 0.23f);
}

TEST_F(DiscretizationFeatureTest, TheRoundingCanWaitForAModifier)
{
    const struct
    {
        const char* mOn;
        int mHeld;
        bool mStepped;
    } cases[] = {
        {"shift", 0, false},
        {"shift", juce::ModifierKeys::shiftModifier, true},
        {"shift+alt", juce::ModifierKeys::altModifier, true},
        {"shift+alt", juce::ModifierKeys::ctrlModifier, false},
        {"left", juce::ModifierKeys::leftButtonModifier, true},
        {"any", 0, true},
    };
    for (const auto& c : cases)
    {
        Stepped& slider = Make<Stepped>(
            std::string(R"(<slider param="Volume" steps="5" apply-discretization-only-on=")") + c.mOn + R"("/>)");
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(c.mHeld);
        const float answer = slider.ComputeDraggedValue(kVolume, 0.1f, 0.13f).first;
        EXPECT_FLOAT_EQ(answer, c.mStepped ? 0.25f : 0.23f) << c.mOn << " " << c.mHeld;
    }
    EXPECT_THROW(Make<Stepped>(R"(<slider param="Volume" apply-discretization-only-on="shift+hyper"/>)"),
                 Quilvane::CException);
}
} // namespace
