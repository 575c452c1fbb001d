// The parameter sum keeps result = base + offset on the sliders' model
// parameters: the offset writes the result, the base and the result rewrite
// the offset, the offset types read the offset's value, and the element's
// errors name the component.

#include "SecondGroupSupport.h"

#include "widgets/sliders/features/WithParamSum.h"

#include "CException.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;
using SumSlider = Composed<lib::ISlider, lib::WithParamSum>;

/** Base Volume (0.25), offset Pan (0.5), result Gain (0.5). */
std::string SumXml(const std::string& attributes)
{
    return "<slider " + attributes +
           R"( w="40" h="200"><multiple_params param="Pan" title="sum-offset"/>
           <multiple_params param="Volume" title="sum-base"/><multiple_params param="Gain" title="sum-result"/>
           </slider>)";
}

class ParamSumFeatureTest : public FeatureFixture
{
};

TEST_F(ParamSumFeatureTest, TheResultStaysBasePlusOffset)
{
    Make<SumSlider>(SumXml(R"(sum-offset-type="positive")"));
    // The first update (the offset, 0.5) wrote the result 0.25 + 0.5.
    EXPECT_FLOAT_EQ(Param(kGain).mValue, 0.75f);
    const struct
    {
        unsigned mChanged;
        float mValue;
        float mBase;
        float mOffset;
        float mResult;
    } steps[] = {
        {kVolume, 0.2f, 0.2f, 0.55f, 0.75f}, // the base moves: the offset follows
        {kPan, 0.5f, 0.2f, 0.5f, 0.7f},      // the offset moves: the result follows
        {kVolume, 0.7f, 0.7f, 0.0f, 0.7f},   // offset 0 keeps result 0.7
        {kPan, 0.5f, 0.7f, 0.5f, 1.0f},      // 1.2 is written as 1
        {kGain, 0.4f, 0.7f, 0.0f, 0.4f},     // -0.3 is written as 0
    };
    for (const auto& step : steps)
    {
        Param(step.mChanged).Change(step.mValue);
        EXPECT_FLOAT_EQ(Param(kVolume).mValue, step.mBase) << step.mChanged << " " << step.mValue;
        EXPECT_FLOAT_EQ(Param(kPan).mValue, step.mOffset) << step.mChanged << " " << step.mValue;
        EXPECT_FLOAT_EQ(Param(kGain).mValue, step.mResult) << step.mChanged << " " << step.mValue;
    }
    // Every write is one host edit, and nothing came back to write again.
    EXPECT_EQ(Count(kGain, "set"), 3);
    EXPECT_EQ(Count(kPan, "set"), 3);
}

TEST_F(ParamSumFeatureTest, ADragOfTheOffsetWritesTheResultAtEveryStep)
{
    SumSlider& slider = Make<SumSlider>(SumXml(R"(unbounded-drag="0")"));
    // Bipolar offset 0 (Pan 0.5): result 0.25 after the first update.
    EXPECT_FLOAT_EQ(Param(kGain).mValue, 0.25f);
    const juce::Point<float> press(20.0f, 100.0f);
    slider.mouseDown(DragEvent(slider, press, press));
    for (int up = 5; up <= 25; up += 5)
    {
        slider.mouseDrag(DragEvent(slider, press.translated(0.0f, -static_cast<float>(up)), press));
        EXPECT_NEAR(Param(kGain).mValue, 0.25f + 2.0f * Param(kPan).mValue - 1.0f, 1e-6f) << up;
    }
    slider.mouseUp(DragEvent(slider, press.translated(0.0f, -25.0f), press));
    EXPECT_NEAR(Param(kPan).mValue, 0.6f, 1e-5f);
    EXPECT_NEAR(Param(kGain).mValue, 0.45f, 1e-5f);
}

TEST_F(ParamSumFeatureTest, TheOffsetTypesReadTheOffsetsValue)
{
    const struct
    {
        const char* mType;
        float mBase;
        float mOffset;
        float mResult;
    } cases[] = {
        {"bipolar", 0.5f, 0.75f, 1.0f},   {"", 0.5f, 0.6f, 0.7f},         {"positive", 0.2f, 0.5f, 0.7f},
        {"negative", 0.8f, 0.75f, 0.55f}, {"negative", 0.2f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        Make<SumSlider>(SumXml(std::string("sum-offset-type=\"") + c.mType + "\""));
        Param(kVolume).Change(c.mBase);
        Param(kPan).Change(c.mOffset);
        EXPECT_FLOAT_EQ(Param(kGain).mValue, c.mResult) << c.mType << " " << c.mBase << " " << c.mOffset;
    }

    // Moving the base with the result held rewrites a bipolar offset.
    Make<SumSlider>(SumXml(""));
    Param(kVolume).Change(0.5f);
    Param(kPan).Change(0.75f);
    Param(kVolume).Change(0.3f);
    EXPECT_FLOAT_EQ(Param(kGain).mValue, 1.0f);
    EXPECT_FLOAT_EQ(Param(kPan).mValue, 0.85f);
}

TEST_F(ParamSumFeatureTest, WithoutAResultTitleTheFirstParameterIsTheResult)
{
    SumSlider& slider = Make<SumSlider>(R"(<slider param="Gain" sum-offset-type="positive" w="40" h="200">
        <multiple_params param="Volume" title="sum-base"/><multiple_params param="Pan" title="sum-offset"/></slider>)");
    EXPECT_EQ(slider.mResultParamIdx, 0);
    Param(kPan).Change(0.25f);
    EXPECT_FLOAT_EQ(Param(kGain).mValue, 0.5f);
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("'sum-result'").size(), 1u);
    }
}

TEST_F(ParamSumFeatureTest, ABadElementNamesTheComponent)
{
    const struct
    {
        const char* mXml;
        const char* mMessage;
    } cases[] = {
        {R"(<slider param="Volume"><multiple_params param="Pan" title="sum-offset"/></slider>)",
         "(slider) WithParamSum misses multiple-param with title \"sum-base\" or \"sum-offset\""},
        {R"(<slider param="Volume"><multiple_params param="Pan" title="sum-base"/></slider>)",
         "(slider) WithParamSum misses multiple-param with title \"sum-base\" or \"sum-offset\""},
        {R"(<slider param="Volume" sum-offset-type="Bipolar"><multiple_params param="Pan" title="sum-base"/>
            <multiple_params param="Gain" title="sum-offset"/></slider>)",
         "(slider) WithParamSum invalid offset type Bipolar"},
    };
    for (const auto& c : cases)
        ExpectRefused([&] { Make<SumSlider>(c.mXml); }, c.mMessage);
}
} // namespace
