// The contract between a composed slider and its features: a slider whose
// only feature is the empty one behaves as its view, and a feature finds its
// extra parameters by their declared titles, telling the log when an optional
// one is missing.

#include "FeatureFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;

/** A feature that lets the test reach the base's helpers. */
class Probe : public SliderFeature
{
public:
    using SliderFeature::FindOptionalTitledParam;
    using SliderFeature::FindTitledParam;
    using SliderFeature::PaintedParamId;
    using SliderFeature::ViewValueOf;
};

using Plain = Composed<lib::ISlider, lib::WithNoFeature>;
using Probed = Composed<lib::ISlider, Probe>;

class SliderFeatureModelTest : public FeatureFixture
{
};

TEST_F(SliderFeatureModelTest, AnEmptyFeatureLeavesEveryAnswerToTheView)
{
    Plain& slider = Make<Plain>(R"(<slider param="Volume" w="40" h="200"/>)");
    const juce::MouseEvent event = EventAt(slider, {20.0f, 100.0f});
    EXPECT_EQ(slider.GetDragSensitivity(event, kVolume), SliderFeature::kNoSensitivity);
    EXPECT_FLOAT_EQ(slider.ComputeDragSensitivity(event, kVolume), 0.004f);
    const auto dragged = slider.ComputeDraggedValue(kVolume, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(dragged.first, 0.75f);
    EXPECT_FALSE(dragged.second);
    EXPECT_EQ(slider.FeaturesTooltipPosition(), SliderFeature::NoTooltipPosition());
    EXPECT_TRUE(slider.hitTest(1, 1));
    int id = kVolume;
    EXPECT_FALSE(slider.HandleMouseEvent(lib::ISlider::kMouseDown, event, id));
    EXPECT_EQ(id, static_cast<int>(kVolume));
    EXPECT_EQ(Plain::FeaturesMap().GetSize(), 0u);
}

TEST_F(SliderFeatureModelTest, ATitleNamesTheEntryOfItsParameter)
{
    // The main parameter comes first in the slider's list, before the titled ones.
    Probed& slider = Make<Probed>(R"(<slider param="Volume" w="40" h="200">
        <multiple_params param="Pan" title="secondary"/><multiple_params param="Gain" title="feedback"/></slider>)");
    ui::ParametersAttributes params = ui::AddMultipleParameterNodes(nullptr, "slider", mModel->GetShared(),
                                                                    "param"); // empty record: no titles at all
    EXPECT_EQ(slider.FindTitledParam(params, "secondary"), -1);

    params.mParamIds = {static_cast<int>(kPan), static_cast<int>(kGain)};
    params.mParamTitles = {"secondary", "feedback"};
    EXPECT_EQ(slider.FindTitledParam(params, "secondary"), 1);
    EXPECT_EQ(slider.FindTitledParam(params, "feedback"), 2);
    EXPECT_EQ(slider.GetParamIdFromIdx(2), kGain);
}

TEST_F(SliderFeatureModelTest, AMissingOptionalTitleIsLogged)
{
    REQUIRE_LOG_LINES(mLog);
    Probed& slider = Make<Probed>(R"(<slider param="Volume" w="40" h="200"/>)");
    ui::ParametersAttributes params;
    mLog.Clear();
    EXPECT_EQ(slider.FindOptionalTitledParam(params, "assigned", "Knob1", "WithFeedback", "the assigned state"), -1);
    const auto lines = mLog.LinesWith("no parameter titled 'assigned'");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines.front().find("Knob1: WithFeedback"), std::string::npos) << lines.front();
    EXPECT_NE(lines.front().find("the assigned state is off"), std::string::npos) << lines.front();
}

TEST_F(SliderFeatureModelTest, FeaturesReadValuesInTheSlidersDirection)
{
    Probed& slider = Make<Probed>(R"(<slider param="Volume" reverse="1" w="40" h="200"/>)");
    Param(kVolume).mValue = 0.2f;
    EXPECT_FLOAT_EQ(slider.ViewValueOf(-1), 0.8f);
    EXPECT_EQ(slider.PaintedParamId(), static_cast<int>(kVolume));
    slider.SetParamIdxToPaint(3);
    EXPECT_EQ(slider.PaintedParamId(), -1);
}
} // namespace
