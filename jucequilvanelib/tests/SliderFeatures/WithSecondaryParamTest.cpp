// The secondary parameter: a drag with Shift, Control or the right button
// edits the parameter titled "secondary" (painted meanwhile), a plain drag
// the main one; its tooltip line and its required title.

#include "BareXServer.h"

#include "FeatureFixture.h"

#include "widgets/sliders/features/WithSecondaryParam.h"

#include "CException.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;
using lib::WithSecondaryParam;
using Double = Composed<lib::ISlider, WithSecondaryParam>;

const char* const kDoubleXml = R"(<slider param="Volume" w="40" h="200" %s>
    <multiple_params param="Pan" title="secondary"/></slider>)";

class WithSecondaryParamTest : public FeatureFixture
{
protected:
    Double& MakeDouble(const std::string& attributes = "")
    {
        std::string xml = kDoubleXml;
        xml.replace(xml.find("%s"), 2, attributes);
        return Make<Double>(xml);
    }
};

TEST_F(WithSecondaryParamTest, AShiftDragEditsTheSecondaryParameterAndPaintsItMeanwhile)
{
    Double& slider = MakeDouble();
    juce::ComponentPeer& peer = ShowInWindow();
    Param(kVolume).Change(0.25f);
    Param(kPan).Change(0.5f);
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
    const juce::Point<float> from{20.0f, 100.0f};
    const juce::ModifierKeys pressed = shift.withFlags(juce::ModifierKeys::leftButtonModifier);
    PointerWith(peer, from, pressed);
    EXPECT_EQ(slider.GetParamIdxToPaint(), 1u);
    for (int step = 1; step <= 5; ++step)
        PointerWith(peer, from.translated(0.0f, -10.0f * static_cast<float>(step)), pressed);
    PointerWith(peer, from.translated(0.0f, -50.0f), shift);
    EXPECT_EQ(slider.GetParamIdxToPaint(), 0u);
    EXPECT_FALSE(slider.mDraggingSecondary);
    EXPECT_NEAR(Param(kPan).mValue, 0.7f, 1e-4f); // 50 px at the slider's 0.004
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.25f);
    EXPECT_EQ(Count(kVolume, "begin"), 0);
    EXPECT_EQ(Count(kPan, "begin"), 1);
    EXPECT_EQ(Count(kPan, "end"), 1);

    DragUpWith(peer, from, 50.0f, juce::ModifierKeys());
    EXPECT_NEAR(Param(kVolume).mValue, 0.45f, 1e-4f);
    EXPECT_NEAR(Param(kPan).mValue, 0.7f, 1e-4f);
}

TEST_F(WithSecondaryParamTest, ShowingBothKeepsThePaintedParameter)
{
    Double& slider = MakeDouble(R"(show-both-params="1" secondary-color="#FF00FF00")");
    juce::ComponentPeer& peer = ShowInWindow();
    DragUpWith(peer, {20.0f, 100.0f}, 20.0f, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(slider.GetParamIdxToPaint(), 0u);
    Param(kPan).Change(0.9f);
    slider.UpdateViewFromModel(1);
    EXPECT_FLOAT_EQ(slider.mLastSecondaryValue, 0.9f);
    EXPECT_EQ(slider.mSecondaryColour.getARGB(), 0xFF00FF00u);
}

TEST_F(WithSecondaryParamTest, OnlyTheTriggerRedirectsAndControlLeavesTheSensitivityToTheSlider)
{
    Double& slider = MakeDouble();
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    struct Case
    {
        int mKind;
        juce::ModifierKeys mMods;
        unsigned mExpected;
    };
    for (const Case& c :
         {Case{lib::ISlider::kMouseDoubleClick, left, kVolume},
          Case{lib::ISlider::kMouseDoubleClick, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), kPan},
          Case{lib::ISlider::kMouseUp, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), kPan},
          Case{lib::ISlider::kMouseDrag, left, kVolume}})
    {
        int id = kVolume;
        EXPECT_FALSE(slider.HandleMouseEvent(c.mKind, EventAt(slider, {5.0f, 5.0f}, c.mMods), id));
        EXPECT_EQ(id, static_cast<int>(c.mExpected)) << c.mKind;
    }
    // An id another feature already redirected is left alone.
    int other = kGain;
    slider.HandleMouseEvent(lib::ISlider::kMouseDoubleClick,
                            EventAt(slider, {5.0f, 5.0f}, juce::ModifierKeys::shiftModifier), other);
    EXPECT_EQ(other, static_cast<int>(kGain));

    EXPECT_FLOAT_EQ(slider.GetDragSensitivity(EventAt(slider, {5.0f, 5.0f}), kPan), 0.004f);
    EXPECT_EQ(slider.GetDragSensitivity(EventAt(slider, {5.0f, 5.0f}, juce::ModifierKeys::ctrlModifier), kPan),
              SliderFeature::kNoSensitivity);
    EXPECT_EQ(slider.GetDragSensitivity(EventAt(slider, {5.0f, 5.0f}), kVolume), SliderFeature::kNoSensitivity);
}

TEST_F(WithSecondaryParamTest, TheTooltipGainsALineUnlessHidden)
{
    std::vector<lib::TooltipEntry> entries;
    MakeDouble().FillTooltipEntries(entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.back().mParamId, static_cast<int>(kPan));
    entries.clear();
    MakeDouble(R"(hide-secondary-tooltip="1")").FillTooltipEntries(entries);
    EXPECT_EQ(entries.size(), 1u);
}

TEST_F(WithSecondaryParamTest, ASliderWithoutASecondaryTitleIsRefused)
{
    try
    {
        Make<Double>(R"(<slider param="Volume"/>)");
        FAIL() << "no error";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what())
                      .find("(slider) WithSecondaryParam requires a multiple-param with title \"secondary\" "),
                  std::string::npos)
            << error.what();
    }
}
} // namespace
