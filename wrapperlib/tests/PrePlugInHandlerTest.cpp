// Handlers for a library with a pre-processor: the shared pre-processor
// handler above the processor's ids, values and data routed at once while the
// pre-processor is active for a slot, kept pending otherwise and flushed
// between the loading flag's 1 and 0 when it becomes active.

#include "Processing/PrePlugInHandler.h"

#include "Params/ParameterDescriptor.h"

#include "../../basictools/tests/AllocationCounting.h"
#include "FakeProcessor.h"

#include <gtest/gtest.h>

using namespace Quilvane::WrapperLib;
using testsupport::FakeFactory;
using testsupport::FakeProcessor;

namespace
{
constexpr std::uint32_t kMainCount = 100;
constexpr std::uint32_t kPreCount = 10;
constexpr std::uint32_t kLoading = 9; // the pre-processor's "PresetLoading"

class PreProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mProcessorFactory.mParameterCount = kMainCount;
        mPreFactory.mParameterCount = kPreCount;
        mActive = CreateMultiPlugInHandler("Multi", 101, {&mPreFactory, &mProcessorFactory}, mShared, nullptr);
        mActiveProcessor = mProcessorFactory.mLast;
        ASSERT_NE(nullptr, mShared);
        Pre().mParameters[kLoading].mName = "PresetLoading";
        ASSERT_TRUE(mActive->Initialize(false));
        mInactive = CreateMultiPlugInHandler("Multi", 101, {&mPreFactory, &mProcessorFactory}, mShared, nullptr);
        mInactiveProcessor = mProcessorFactory.mLast;
        ASSERT_TRUE(mInactive->Initialize(false));
        ASSERT_FALSE(mInactive->IsPreProcessorActive());
    }

    void TearDown() override
    {
        mInactive.reset();
        mActive.reset();
        mShared.reset();
    }

    FakeProcessor& Pre() { return static_cast<FakeProcessor&>(*mShared->GetProcessor()); }

    /** What the pre-processor received from `start` on, as (id, value). */
    std::vector<std::pair<std::int32_t, float>> PreValuesFrom(std::size_t start)
    {
        std::vector<std::pair<std::int32_t, float>> values;
        for (std::size_t index = start; index < Pre().mSetValueCount; ++index)
            values.emplace_back(Pre().mSetValues[index].id, Pre().mSetValues[index].value);
        return values;
    }

    static ParameterDescriptor Descriptor(std::int32_t target, std::uint32_t engineId,
                                          std::optional<std::uint32_t> secondId = std::nullopt)
    {
        ParameterDescriptor descriptor;
        descriptor.mTarget = target;
        descriptor.mEngineParamId = engineId;
        descriptor.mSecondEngineParamId = secondId;
        return descriptor;
    }

    FakeFactory mProcessorFactory{9};
    FakeFactory mPreFactory{9};
    std::unique_ptr<PrePlugInHandler> mShared;
    std::unique_ptr<PlugInHandler> mActive;
    std::unique_ptr<PlugInHandler> mInactive;
    FakeProcessor* mActiveProcessor = nullptr;
    FakeProcessor* mInactiveProcessor = nullptr;
};

TEST_F(PreProcessorTest, ThePreProcessorLiesAboveTheProcessorsIds)
{
    EXPECT_EQ(kMainCount, mShared->GetEngineIdOffset());
    EXPECT_EQ(std::optional<std::int32_t>(kMainCount + kLoading), mShared->GetPresetLoadingId());
    EXPECT_FALSE(mActive->IsPreProcessorId(99));
    EXPECT_TRUE(mActive->IsPreProcessorId(100));
    EXPECT_EQ(kPreCount, mActive->GetParameterInfos(ParameterDescriptor::kTargetPreProcessor).size());
    EXPECT_EQ(kMainCount, mActive->GetParameterInfos(ParameterDescriptor::kTargetProcessor).size());
    EXPECT_EQ(std::optional<std::int32_t>(kMainCount + 2), mActive->FindIdByName("Param2"));
    EXPECT_EQ(std::nullopt, mInactive->FindIdByName("Param2"));

    // Values and reads of pre-processor ids go to the pre-processor's own ids.
    ASSERT_TRUE(mActive->SetParameterValue(Descriptor(ParameterDescriptor::kTargetPreProcessor, 103), 0.3f));
    EXPECT_FLOAT_EQ(0.3f, Pre().mValues[3]);
    float value = 0.0f;
    EXPECT_TRUE(mActive->GetValue(103, &value));
    EXPECT_FLOAT_EQ(0.3f, value);
    EXPECT_FALSE(mActive->GetValue(100 + kPreCount, &value)) << "beyond the pre-processor's parameters";
    EXPECT_FALSE(mShared->GetValue(50, &value)) << "below the pre-processor's ids";

    // A plain handler knows no pre-processor value counts.
    PlugInHandler plain("Plain", 101, &mProcessorFactory, nullptr);
    EXPECT_EQ(0, plain.GetPreProcessorValueCount(103));
}

TEST_F(PreProcessorTest, PendingValuesAreFlushedBetweenTheLoadingPulses)
{
    const ParameterDescriptor preOnly = Descriptor(ParameterDescriptor::kTargetPreProcessor, 103);
    const ParameterDescriptor shared = Descriptor(ParameterDescriptor::kTargetSharedByPreAndProcessor, 4, 105);
    const std::size_t processorValues = mInactiveProcessor->mSetValueCount;
    const std::size_t start = Pre().mSetValueCount;

    EXPECT_TRUE(mInactive->SetParameterValue(preOnly, 0.1f));
    EXPECT_TRUE(mInactive->SetParameterValue(preOnly, 0.2f)) << "the later value replaces the pending one";
    EXPECT_EQ(processorValues, mInactiveProcessor->mSetValueCount) << "target 1 never reaches the processor";
    EXPECT_TRUE(mInactive->SetParameterValue(shared, 0.7f));
    EXPECT_FLOAT_EQ(0.7f, mInactiveProcessor->mValues[4]) << "target 2 reaches the processor at once";
    EXPECT_TRUE(PreValuesFrom(start).empty());

    ParameterDescriptor during = Descriptor(ParameterDescriptor::kTargetPreProcessor, 106);
    EXPECT_TRUE(mInactive->SetParameterValue(during, 0.4f));
    during.mSendToPreprocessorDuringTransition = true;
    EXPECT_TRUE(mInactive->SetParameterValue(during, 0.6f));
    EXPECT_EQ((std::vector<std::pair<std::int32_t, float>>{{6, 0.6f}}), PreValuesFrom(start))
        << "sent at once, its pending value dropped";

    const std::size_t flushStart = Pre().mSetValueCount;
    mInactive->SetPreProcessorActive(true);
    EXPECT_TRUE(mInactive->IsPreProcessorActive());
    EXPECT_EQ((std::vector<std::pair<std::int32_t, float>>{{9, 1.0f}, {3, 0.2f}, {5, 0.7f}, {9, 0.0f}}),
              PreValuesFrom(flushStart));
    EXPECT_EQ(0u, static_cast<MultiPlugInHandler&>(*mInactive).PendingValueCount());
}

TEST_F(PreProcessorTest, PendingDataOwnsItsBytesUntilActivation)
{
    std::uint8_t bytes[12] = {1, 2, 3};
    std::uint32_t size = sizeof(bytes);
    EXPECT_TRUE(mInactive->SetData(104, bytes, &size));
    bytes[0] = 99;
    EXPECT_EQ(1u, static_cast<MultiPlugInHandler&>(*mInactive).PendingDataCount());
    const std::size_t before = Pre().mDataCount;
    mInactive->SetPreProcessorActive(true);
    ASSERT_EQ(before + 1, Pre().mDataCount);
    EXPECT_EQ(4, Pre().mData[before].id);
    EXPECT_EQ(12, Pre().mData[before].size);
    EXPECT_EQ(0u, static_cast<MultiPlugInHandler&>(*mInactive).PendingDataCount());

    // Packets: the processor's ids directly; pre-processor ids wait while inactive.
    mInactive->SetPreProcessorActive(false);
    EXPECT_FALSE(mInactive->SendParameterPacket(ParameterChange{102, 0, 0.5f}));
    EXPECT_EQ(1u, static_cast<MultiPlugInHandler&>(*mInactive).PendingValueCount());
    mInactive->SendParameterPacket(ParameterChange{7, 0, 0.25f});
    EXPECT_FLOAT_EQ(0.25f, mInactiveProcessor->mValues[7]);
}

TEST_F(PreProcessorTest, PendingPacketsFromTheProcessingThreadNeverAllocate)
{
    auto& inactive = static_cast<MultiPlugInHandler&>(*mInactive);
    {
        allocationcounting::AllocationWatch watch;
        for (std::int32_t id = 0; id < static_cast<std::int32_t>(kPreCount); ++id)
            inactive.SendParameterPacket(ParameterChange{static_cast<std::int32_t>(kMainCount) + id, 0, 0.5f});
        // Later values of the same ids replace the pending ones in place.
        inactive.SendParameterPacket(ParameterChange{static_cast<std::int32_t>(kMainCount) + 3, 0, 0.125f});
        // The room is the pre-processor's parameter count: a new id beyond it is dropped.
        inactive.SendParameterPacket(ParameterChange{static_cast<std::int32_t>(kMainCount + kPreCount) + 5, 0, 1.0f});
        EXPECT_EQ(0, watch.Count());
    }
    EXPECT_EQ(kPreCount, inactive.PendingValueCount());

    const std::size_t flushStart = Pre().mSetValueCount;
    inactive.SetPreProcessorActive(true);
    const auto flushed = PreValuesFrom(flushStart);
    ASSERT_EQ(kPreCount + 2, flushed.size()) << "the loading pulse around every pending value";
    for (std::int32_t id = 0; id < static_cast<std::int32_t>(kPreCount); ++id)
    {
        EXPECT_EQ(id, flushed[id + 1].first) << "flushed in arrival order";
        EXPECT_FLOAT_EQ(id == 3 ? 0.125f : 0.5f, flushed[id + 1].second);
    }
}

TEST_F(PreProcessorTest, AnInactiveHandlerNeverReportsASuccessfulTermination)
{
    EXPECT_FALSE(mInactive->Terminate());
    EXPECT_EQ(1, mInactiveProcessor->mTerminateCalls) << "its own processor was terminated";
    EXPECT_TRUE(mActive->Terminate());
    EXPECT_EQ(1, Pre().mTerminateCalls);
}
} // namespace
