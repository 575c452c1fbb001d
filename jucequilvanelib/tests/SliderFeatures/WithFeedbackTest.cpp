// The feedback: values fed back through the parameter titled "feedback" (a
// number or a window of a data block), their history and statistics, the
// assigned state and its slots, and the errors of a window that does not fit.

#include "FeatureFixture.h"

#include "widgets/sliders/features/WithFeedback.h"
#include "widgets/sliders/views/SoftBar.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace featuretest;
using lib::WithFeedback;
using Feedback = Composed<lib::SoftBar, WithFeedback>;

constexpr unsigned kData = 20;

class WithFeedbackTest : public FeatureFixture
{
protected:
    /** A bar whose feedback is the data parameter, with further attributes. */
    Feedback& MakeOnData(const std::string& block, const std::string& attributes)
    {
        mBlocks[kData] = block;
        return Make<Feedback>(R"(<softbar param="Volume" horizontal="1" w="200" h="20" )" + attributes +
                              R"(><multiple_params param="20" title="feedback"/></softbar>)");
    }
    std::string ErrorOf(const std::string& block, const std::string& attributes)
    {
        try
        {
            MakeOnData(block, attributes);
        }
        catch (const Quilvane::CException& error)
        {
            return error.what();
        }
        return "";
    }
};

TEST_F(WithFeedbackTest, AByteWindowFillsTheHistoryAndItsStatistics)
{
    Feedback& bar =
        MakeOnData(std::string("\x00\xff\x80\x40", 4), R"(feedback-data-type="byte" feedback-history-size="8")");
    EXPECT_EQ(bar.mFeedbackParamIdx, 1);
    EXPECT_FLOAT_EQ(bar.mSpan.mMean, -1.0f);
    bar.UpdateViewFromModel(1);
    ASSERT_EQ(bar.mHistory.size(), 4u);
    EXPECT_FLOAT_EQ(bar.mHistory[2], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(bar.mSpan.mMin, 0.0f);
    EXPECT_FLOAT_EQ(bar.mSpan.mMinPosition, 0.625f);
    EXPECT_FLOAT_EQ(bar.mSpan.mMax, 1.0f);
    EXPECT_FLOAT_EQ(bar.mSpan.mMaxPosition, 0.75f);
    EXPECT_NEAR(bar.mSpan.mMean, 0.438235f, 1e-5f);
    // Three more updates: never more than the history size.
    for (int update = 0; update < 3; ++update)
        bar.UpdateViewFromModel(1);
    EXPECT_EQ(bar.mHistory.size(), 8u);
}

TEST_F(WithFeedbackTest, AWindowThatDoesNotFitIsRefused)
{
    struct Case
    {
        std::size_t mBlockSize;
        const char* mAttributes;
        const char* mMessage;
    };
    for (const Case& c : {
             Case{16, R"(feedback-data-size="6")",
                  "slider: feedback-data-size must be a multiple of 4 for float data-type. Got 6 bytes."},
             Case{10, R"(feedback-data-type="byte" feedback-data-offset="4" feedback-data-size="8")",
                  "slider: bad data size. Param has size 10, feedback-data-offset is 4, feedback-data-size is "
                  "8(total: 12)."},
             Case{16, R"(feedback-data-type="Byte")", "slider: feedback-data-type unknown: Byte"},
             // An offset at the end of the counts does not wrap around past the block.
             Case{10, R"(feedback-data-type="byte" feedback-data-offset="18446744073709551615" feedback-data-size="2")",
                  "slider: bad data size. Param has size 10, feedback-data-offset is 18446744073709551615"},
         })
    {
        const std::string error = ErrorOf(std::string(c.mBlockSize, '\0'), c.mAttributes);
        EXPECT_NE(error.find(c.mMessage), std::string::npos) << c.mAttributes << " -> " << error;
    }
}

TEST_F(WithFeedbackTest, WithoutSizesTheWindowAndTheHistoryTakeTheBlock)
{
    std::string block(16, '\0');
    const float values[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::memcpy(block.data(), values, sizeof(values));
    Feedback& bar = MakeOnData(block, "");
    EXPECT_EQ(bar.mDataSize, 16u);
    EXPECT_EQ(bar.mHistorySize, 16u);
    bar.UpdateViewFromModel(1);
    ASSERT_EQ(bar.mHistory.size(), 4u);
    EXPECT_FLOAT_EQ(bar.mHistory.back(), 0.4f);
    EXPECT_FLOAT_EQ(bar.mSpan.mMax, 0.4f);
    // A block that shrank below the window: the whole block is read.
    Data(kData).ChangeBlock(block.substr(0, 8));
    EXPECT_EQ(bar.ReadWindow(std::vector<std::uint8_t>(8, 0)).size(), 2u);
}

TEST_F(WithFeedbackTest, ReverseMirrorsTheStatistics)
{
    Feedback& bar = MakeOnData(std::string("\x00\xff", 2),
                               R"(feedback-data-type="byte" feedback-history-size="4" feedback-reverse="1")");
    bar.UpdateViewFromModel(1);
    EXPECT_FLOAT_EQ(bar.mSpan.mMin, 1.0f);
    EXPECT_FLOAT_EQ(bar.mSpan.mMax, 0.0f);
    EXPECT_FLOAT_EQ(bar.mSpan.mMean, 0.5f);
}

TEST_F(WithFeedbackTest, ASingleFedBackNumberIsDrawnInTheFeedbackColour)
{
    Feedback& bar = Make<Feedback>(R"(<softbar param="Volume" horizontal="1" feedback-color="#FF00FF00" w="200" h="20">
        <multiple_params param="Gain" title="feedback"/></softbar>)");
    Param(kVolume).Change(0.0f);
    Param(kGain).Change(0.0f);
    bar.UpdateViewFromModel(1);
    const juce::Colour before = Painted(bar, 100, 10);
    Param(kGain).Change(0.5f);
    bar.UpdateViewFromModel(1);
    EXPECT_FLOAT_EQ(bar.mSpan.mMean, 0.5f);
    EXPECT_NE(Painted(bar, 100, 10), before);
    // Hidden: the marker goes.
    ui::SignalInfo info;
    ASSERT_TRUE(bar.GetSlot("ShowHideFeedback", info));
    boost::any_cast<ui::SlotFunction<void(int)>>(info.mObject)(0);
    EXPECT_EQ(Painted(bar, 100, 10), before);
}

TEST_F(WithFeedbackTest, TheSlotsShowAndHide)
{
    Feedback& bar = MakeOnData(std::string(4, '\0'), R"(feedback-data-type="byte" feedback-history-size="4")");
    struct Case
    {
        const char* mSlot;
        int mValue;
        bool mShown;
    };
    for (const Case& c :
         {Case{"HideShowFeedback", 1, false}, Case{"HideShowFeedback", 0, true}, Case{"ShowHideFeedback", 0, false},
          Case{"ShowHideFeedback", 1, true}, Case{"ShowHideFeedback", -1, false}, Case{"HideShowFeedback", -1, true}})
    {
        ui::SignalInfo info;
        ASSERT_TRUE(bar.GetSlot(c.mSlot, info));
        bar.UpdateViewFromModel(1);
        boost::any_cast<ui::SlotFunction<void(int)>>(info.mObject)(c.mValue);
        EXPECT_EQ(bar.mFeedbackShown, c.mShown) << c.mSlot << " " << c.mValue;
        if (!c.mShown)
        {
            EXPECT_TRUE(bar.mHistory.empty());
        }
    }
}

TEST_F(WithFeedbackTest, TheAssignedParameterShowsTheFeedbackAndTheSlider)
{
    Feedback& bar = Make<Feedback>(
        R"(<softbar param="Volume" hide-slider-if-not-assigned="1" feedback-hide-main-param="1" w="200" h="20">
        <multiple_params param="Gain" title="feedback"/><multiple_params param="Pan" title="assigned"/></softbar>)");
    EXPECT_EQ(bar.mAssignedParamIdx, 2);
    for (const auto& [value, shown] : {std::pair{0.5f, false}, std::pair{0.75f, true}, std::pair{0.2f, false}})
    {
        Param(kPan).Change(value);
        bar.UpdateViewFromModel(2);
        EXPECT_EQ(bar.mFeedbackShown, shown) << value;
        EXPECT_EQ(bar.isVisible(), shown) << value;
        EXPECT_EQ(bar.GetMainValueDisplayState(), shown ? 2 : 0) << value;
    }
}

TEST_F(WithFeedbackTest, MissingOptionalTitlesAreLogged)
{
    REQUIRE_LOG_LINES(mLog);
    mLog.Clear();
    Feedback& bar = Make<Feedback>(R"(<softbar param="Volume" w="200" h="20"/>)");
    EXPECT_EQ(bar.mFeedbackParamIdx, -1);
    EXPECT_EQ(mLog.LinesWith("WithFeedback: no parameter titled 'feedback'").size(), 1u);
    EXPECT_EQ(mLog.LinesWith("WithFeedback: no parameter titled 'assigned'").size(), 1u);
}

TEST_F(WithFeedbackTest, TheMapParsesTheDataType)
{
    Feedback& bar = MakeOnData(std::string(4, '\0'), "");
    const auto map = Feedback::FeaturesMap();
    const auto& type = map.FindAttribute("feedback-data-type");
    type.mSetter(bar, type.Parse("byte"));
    EXPECT_EQ(bar.mDataType, WithFeedback::FeedbackDataType::Byte);
    EXPECT_EQ(map.FindAttribute("feedback-history-size").mGetter(bar).ToUnsigned(), 4u);
    EXPECT_THROW(map.FindAttribute("feedback-smooth-span"), std::out_of_range);
}
} // namespace
