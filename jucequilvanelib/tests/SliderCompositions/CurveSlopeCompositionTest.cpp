// The drag sensitivity of the composed curve-slope sliders: a type whose
// features give no answer drags at the slider's own "sensitivity"; a mapped
// sensitivity always answers; a reversed modulation amount asks for the
// slider's own value with the direction turned, fine while Ctrl is held.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "KnobAndStripFixture.h"

#include "widgets/sliders/features/WithMappedSensitivity.h"
#include "widgets/sliders/features/WithModulationDisplay.h"
#include "widgets/sliders/views/CurveSlopeSlider.h"

#include <string>
#include <vector>

namespace
{
using namespace knobstest;
using CurveSlopeCompositionTest = KnobAndStripFixture;

juce::MouseEvent EventOn(juce::Component& target, juce::ModifierKeys mods)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &target, &target, now, {10.0f, 10.0f}, now, 1, false);
}

TEST_F(CurveSlopeCompositionTest, EveryTypeDragsAtItsOwnSensitivityUnlessAFeatureAnswers)
{
    std::vector<std::string> types = BuiltTypeNames("curveslopeslider");
    types.insert(types.begin(), "");
    std::string components;
    for (std::size_t index = 0; index < types.size(); ++index)
    {
        components += "<curveslopeslider title=\"C" + std::to_string(index) +
                      "\" param=\"Volume\" w=\"40\" h=\"40\" fader-size=\"8\" sensitivity=\"0.008\" "
                      "fine-tune=\"1\" fine-sensitivity=\"0.0005\" mod-reverse=\"1\" min-sensitivity=\"0.003\" "
                      "max-sensitivity=\"0.003\"";
        if (!types[index].empty())
            components += " type=\"" + types[index] + "\"";
        components += std::string(">") + kFeatureParams + "</curveslopeslider>";
    }
    ASSERT_TRUE(BuildComponents(components)) << mModel->GetBuildError();

    const juce::ModifierKeys plain(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys ctrl(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    int modulated = 0;
    int mapped = 0;
    for (std::size_t index = 0; index < types.size(); ++index)
    {
        SCOPED_TRACE("'" + types[index] + "'");
        auto& slider = Built<lib::CurveSlopeSlider>("C" + std::to_string(index));
        const int volume = static_cast<int>(kVolume);
        const juce::MouseEvent event = EventOn(slider, plain);
        if (dynamic_cast<lib::WithMappedSensitivity*>(&slider) != nullptr)
        {
            EXPECT_NEAR(slider.ComputeDragSensitivity(event, volume), 0.003f, 1e-7f);
            EXPECT_NEAR(slider.ComputeDragSensitivity(EventOn(slider, ctrl), volume), 0.003f * 0.0625f, 1e-8f);
            ++mapped;
            continue;
        }
        EXPECT_EQ(slider.GetDragSensitivity(event, volume), 1000.0f);
        EXPECT_FLOAT_EQ(slider.ComputeDragSensitivity(event, volume), 0.008f);
        EXPECT_FLOAT_EQ(slider.ComputeDragSensitivity(EventOn(slider, ctrl), volume), 0.0005f);

        auto* modulation = dynamic_cast<lib::WithModulationDisplay*>(&slider);
        if (modulation == nullptr)
            continue;
        // While the modulation is shown its reversed amount drags at -1/375,
        // and with Ctrl at the slider's own fine sensitivity, turned.
        const int amount = static_cast<int>(kGain);
        modulation->SetModulationShown(true);
        EXPECT_FLOAT_EQ(slider.ComputeDragSensitivity(event, amount), -1.0f / 375.0f);
        EXPECT_EQ(slider.GetDragSensitivity(EventOn(slider, ctrl), amount), -1000.0f);
        EXPECT_FLOAT_EQ(slider.ComputeDragSensitivity(EventOn(slider, ctrl), amount), -0.0005f);
        modulation->SetModulationShown(false);
        EXPECT_FLOAT_EQ(slider.ComputeDragSensitivity(event, amount), 0.008f);
        ++modulated;
    }
    EXPECT_EQ(mapped, 2);
    EXPECT_GT(modulated, 8);
}
TEST_F(CurveSlopeCompositionTest, AGhostLeavesTheCurveAsItIsWhateverTheStoredValue)
{
    std::string components;
    for (const char* type : {"ghost", "ghostfader"})
        for (const char* rising : {"0", "1"})
            components += std::string("<curveslopeslider title=\"") + type + rising +
                          "\" param=\"Volume\" w=\"40\" h=\"40\" fader-size=\"8\" type=\"" + type + "\" rising=\"" +
                          rising + "\" text-color=\"FFFFFFFF\" ghost-color=\"FFFF0000\">" + kFeatureParams +
                          "</curveslopeslider>";
    ASSERT_TRUE(BuildComponents(components)) << mModel->GetBuildError();
    for (const char* name : {"ghost0", "ghost1", "ghostfader0", "ghostfader1"})
    {
        SCOPED_TRACE(name);
        auto& slider = Built<lib::CurveSlopeSlider>(name);
        dynamic_cast<ModelController&>(slider.Controller(-1)).Change(0.25f);
        slider.SetStoredValue(-1.0f);
        const juce::Image without = slider.createComponentSnapshot(slider.getLocalBounds(), true, 1.0f);
        slider.SetStoredValue(0.75f);
        const juce::Image with = slider.createComponentSnapshot(slider.getLocalBounds(), true, 1.0f);
        int differing = 0;
        int curve = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
            {
                differing += without.getPixelAt(x, y) != with.getPixelAt(x, y) ? 1 : 0;
                curve += without.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(curve, 20) << "the curve is painted";
    }
}
TEST_F(CurveSlopeCompositionTest, WithoutAFineSensitivityTheFineDragIsASixteenthOfTheSensitivity)
{
    ASSERT_TRUE(BuildComponents(R"(<curveslopeslider title="C" param="Volume" type="fader" sensitivity="0.008"
                                                     fine-tune="1" fader-size="8"/>
                                   <curveslopeslider title="D" param="Volume" type="fader" fader-size="8"/>)"))
        << mModel->GetBuildError();
    const juce::ModifierKeys ctrl(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    auto& slider = Built<lib::CurveSlopeSlider>("C");
    EXPECT_FLOAT_EQ(slider.ComputeDragSensitivity(EventOn(slider, ctrl), static_cast<int>(kVolume)), 0.0005f);
    auto& plain = Built<lib::CurveSlopeSlider>("D");
    EXPECT_FLOAT_EQ(
        plain.ComputeDragSensitivity(EventOn(plain, juce::ModifierKeys::leftButtonModifier), static_cast<int>(kVolume)),
        0.004f);
}
} // namespace
