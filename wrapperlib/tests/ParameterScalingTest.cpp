// Conversions between plug-in values and processor values, and the engine
// packets made from them.

#include "Processing/ParameterScaling.h"
#include "Processing/PlugInHandler.h"

#include "Params/ParameterDescriptor.h"

#include "../../basictools/tests/LogLinesCapture.h"
#include "FakeProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
/** A list parameter over the given processor values (none: automatic). */
struct ListParameter
{
    ListParameter(std::size_t items, std::vector<std::int32_t> values = {})
    {
        for (std::size_t item = 0; item < items; ++item)
            mItems.mTexts.push_back("item" + std::to_string(item));
        mItems.mAutomaticValues = values.empty();
        if (values.empty())
            for (std::size_t item = 0; item < items; ++item)
                values.push_back(static_cast<std::int32_t>(item));
        mItems.mProcessorValues = values;
        mDescriptor.mName = "List";
        mDescriptor.mIsList = true;
        mDescriptor.mItemList = &mItems;
    }

    ParamItemList mItems;
    ParameterDescriptor mDescriptor;
};

struct ForwardCase
{
    std::size_t mItems;
    std::vector<std::int32_t> mProcessorValues;
    std::uint32_t mProcessorValueCount;
    float mValue;
    bool mResult;
    float mExpected;
};

class ForwardScaling : public ::testing::TestWithParam<ForwardCase>
{
};

TEST_P(ForwardScaling, MapsThroughTheItemList)
{
    const ForwardCase& test = GetParam();
    ListParameter parameter(test.mItems, test.mProcessorValues);
    float out = -5.0f;
    EXPECT_EQ(test.mResult,
              ScaleParamValueToIProcessor(parameter.mDescriptor, test.mProcessorValueCount, &out, test.mValue));
    EXPECT_FLOAT_EQ(test.mExpected, out);
}

INSTANTIATE_TEST_SUITE_P(Table, ForwardScaling,
                         ::testing::Values(
                             // Three automatic items over their own count.
                             ForwardCase{3, {}, 0, 0.5f, true, 0.5f}, ForwardCase{3, {}, 0, 0.99f, true, 1.0f},
                             ForwardCase{3, {}, 0, 1.0f, true, 1.0f}, ForwardCase{3, {}, 0, 0.0f, true, 0.0f},
                             // Out-of-range positions land on the ends.
                             ForwardCase{3, {}, 0, 1.7f, true, 1.0f}, ForwardCase{3, {}, 0, -0.3f, true, 0.0f},
                             // Explicit processor values 0, 2, 5 over six processor values.
                             ForwardCase{3, {0, 2, 5}, 6, 0.5f, true, 0.4f},
                             ForwardCase{3, {0, 2, 5}, 6, 1.0f, true, 1.0f},
                             // One item, one value.
                             ForwardCase{1, {}, 0, 0.7f, true, 0.0f},
                             // The processor knows fewer values than the list has items.
                             ForwardCase{3, {}, 2, 1.0f, false, 1.0f},
                             // A processor value beyond the processor's count, or negative.
                             ForwardCase{3, {0, 2, 9}, 6, 1.0f, false, 1.0f},
                             ForwardCase{2, {0, -1}, 4, 0.9f, false, 0.9f},
                             // Fewer processor values than items.
                             ForwardCase{3, {0, 1}, 0, 0.9f, false, 0.9f}));

struct ReverseCase
{
    std::size_t mItems;
    std::vector<std::int32_t> mProcessorValues;
    std::int32_t mProcessorValueCount;
    float mProcessorValue;
    float mExpected;
};

class ReverseScaling : public ::testing::TestWithParam<ReverseCase>
{
};

TEST_P(ReverseScaling, FindsTheItemOfTheProcessorValue)
{
    const ReverseCase& test = GetParam();
    ListParameter parameter(test.mItems, test.mProcessorValues);
    EXPECT_FLOAT_EQ(test.mExpected, ScaleIProcessorValueToParam(parameter.mDescriptor, test.mProcessorValueCount,
                                                                test.mProcessorValue));
}

INSTANTIATE_TEST_SUITE_P(Table, ReverseScaling,
                         ::testing::Values(ReverseCase{3, {0, 2, 5}, 6, 0.4f, 0.5f},
                                           ReverseCase{3, {0, 2, 5}, 6, 0.5f, 0.0f}, // 3 is no item's value
                                           ReverseCase{3, {0, 2, 5}, 6, 1.0f, 1.0f}, ReverseCase{3, {}, 0, 0.5f, 0.5f},
                                           ReverseCase{3, {}, 0, 1.0f, 1.0f}, ReverseCase{1, {}, 0, 0.9f, 0.0f}));

TEST(ParameterScaling, ContinuousParametersPassUnchangedBothWays)
{
    ParameterDescriptor descriptor;
    descriptor.mName = "Cutoff";
    float out = 0.0f;
    EXPECT_TRUE(ScaleParamValueToIProcessor(descriptor, 0, &out, 0.73f));
    EXPECT_FLOAT_EQ(0.73f, out);
    EXPECT_FLOAT_EQ(0.73f, ScaleIProcessorValueToParam(descriptor, 0, 0.73f));
}

TEST(ParameterScaling, FailuresAreLoggedWithTheirValues)
{
    testsupport::LogLinesCapture log({"parameters"});
    REQUIRE_LOG_LINES(log);
    ListParameter parameter(3, {0, 2, 5});
    EXPECT_FLOAT_EQ(0.0f, ScaleIProcessorValueToParam(parameter.mDescriptor, 6, 0.5f));
    const auto lines = log.LinesWith("[ScaleIProcessorValueToParam] wrong value to map");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("[LOG] ## processor_int = 3"));
    EXPECT_NE(std::string::npos, lines[0].find("[LOG] ## inDesc.mName = List"));

    float out = 0.0f;
    ListParameter automatic(3);
    EXPECT_FALSE(ScaleParamValueToIProcessor(automatic.mDescriptor, 2, &out, 1.0f));
    EXPECT_EQ(1u, log.LinesWith("[ScaleParamValueToIProcessor] wrong value to map").size());
}

// ---------------------------------------------------------------------------
// With a handler

class ScalingWithHandler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFactory.mParameterCount = 0;
        mHandler = std::make_unique<PlugInHandler>("FakeEngine", 101, &mFactory, nullptr);
        auto& processor = *mFactory.mLast;
        processor.mParameters = {{"Cutoff", 0, 0}, {"Mode", 6, 1}, {"", 0, 2}};
        ASSERT_TRUE(mHandler->Initialize(false));
    }

    testsupport::FakeFactory mFactory;
    std::unique_ptr<PlugInHandler> mHandler;
};

TEST_F(ScalingWithHandler, PacketsCarryTheEngineIdAndTheScaledValue)
{
    ListParameter mode(3, {0, 2, 5});
    mode.mDescriptor.mEngineParamId = 1;
    ParameterChange entry{-7, 99, -7.0f};
    ASSERT_TRUE(CreateParameterPacket(*mHandler, mode.mDescriptor, &entry, 0.5f));
    EXPECT_EQ(1, entry.id);
    EXPECT_EQ(0, entry.sampleOffset);
    EXPECT_FLOAT_EQ(0.4f, entry.value);

    float value = 0.5f;
    EXPECT_TRUE(ScaleParamValue(*mHandler, mode.mDescriptor, &value));
    EXPECT_FLOAT_EQ(0.4f, value);
}

TEST_F(ScalingWithHandler, AFailedConversionStillMakesAPacketWithTheInputValue)
{
    ListParameter cutoff(3);
    cutoff.mDescriptor.mEngineParamId = 0;
    // The processor reports a continuous parameter: the list's own count rules.
    ParameterChange entry{};
    ASSERT_TRUE(CreateParameterPacket(*mHandler, cutoff.mDescriptor, &entry, 0.99f));
    EXPECT_FLOAT_EQ(1.0f, entry.value);

    ListParameter mode(3, {0, 2, 9});
    mode.mDescriptor.mEngineParamId = 1;
    ASSERT_TRUE(CreateParameterPacket(*mHandler, mode.mDescriptor, &entry, 1.0f));
    EXPECT_FLOAT_EQ(1.0f, entry.value);
}

TEST_F(ScalingWithHandler, UnknownAndNamelessParametersMakeNoPacket)
{
    testsupport::LogLinesCapture log({"internal", "process"});
    ParameterDescriptor unknown;
    unknown.mName = "Ghost";
    unknown.mEngineParamId = 77;
    ParameterChange entry{};
    EXPECT_FALSE(CreateParameterPacket(*mHandler, unknown, &entry, 0.5f));
    EXPECT_EQ(77, entry.id);
    if (log.Active())
    {
        const auto lines =
            log.LinesWith("processor param id 77 (Ghost) not found on audio engine (map size is 3) 'FakeEngine'");
        EXPECT_EQ(1u, lines.size());
    }

    ParameterDescriptor nameless;
    nameless.mEngineParamId = 2;
    EXPECT_FALSE(CreateParameterPacket(*mHandler, nameless, &entry, 0.5f));
    if (log.Active())
    {
        EXPECT_EQ(1u, log.LinesWith("error paramid unknown").size());
    }
}

TEST_F(ScalingWithHandler, AnUninitialisedHandlerMakesNoPacket)
{
    ASSERT_TRUE(mHandler->Terminate());
    ParameterDescriptor cutoff;
    cutoff.mEngineParamId = 0;
    ParameterChange entry{};
    EXPECT_FALSE(CreateParameterPacket(*mHandler, cutoff, &entry, 0.5f));
}

TEST_F(ScalingWithHandler, PreProcessorListsScaleOverTheirItemCountOnAPlainHandler)
{
    ListParameter mode(3);
    mode.mDescriptor.mEngineParamId = 1;
    mode.mDescriptor.mTarget = ParameterDescriptor::kTargetPreProcessor;
    float value = 0.5f;
    EXPECT_TRUE(ScaleParamValue(*mHandler, mode.mDescriptor, &value));
    EXPECT_FLOAT_EQ(0.5f, value);
}
} // namespace
