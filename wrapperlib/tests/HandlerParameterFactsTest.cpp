// What the handler keeps of the real processor's 20,000 parameter records
// after initialising: every kept record names its parameter as the processor
// does and carries the processor's own range, value count, kind and data
// size, through a second initialisation too (the kept names are the name
// index's keys, refilled each time).

#include "RealProcessorHandlerFixture.h"

#include <string>

using namespace Quilvane::WrapperLib;

namespace
{
class HandlerParameterFacts : public RealProcessorHandlerFixture
{
protected:
    /** Compares every kept record with the processor's own record of its id. */
    void ExpectRecordsAsTheProcessorGivesThem()
    {
        Quilvane::Processor::IProcessor& processor = *mHandler->GetProcessor();
        const PlugInHandler::ParameterInfos& infos = mHandler->GetParameterInfos(0);
        ASSERT_EQ(processor.GetParameterCount(), infos.size());
        ASSERT_EQ(infos.size(), mHandler->GetNameIndex().size());
        for (const auto& [name, id] : mHandler->GetNameIndex())
        {
            const auto kept = infos.find(id);
            ASSERT_NE(infos.end(), kept) << name;
            // The host's defaults before asking, as the handler sets them.
            Quilvane::Processor::ParameterInfoRecord record{};
            record.maximum = 1.0f;
            record.kind = Quilvane::Processor::ParameterInfoRecord::kValueParameter;
            ASSERT_TRUE(processor.GetParameterInfo(static_cast<std::uint32_t>(id), &record)) << name;
            ASSERT_STREQ(record.name, kept->second.name) << id;
            EXPECT_EQ(name, kept->second.name) << id;
            EXPECT_EQ(record.minimum, kept->second.minimum) << name;
            EXPECT_EQ(record.maximum, kept->second.maximum) << name;
            EXPECT_EQ(record.valueCount, kept->second.valueCount) << name;
            EXPECT_EQ(record.kind, kept->second.kind) << name;
            EXPECT_EQ(record.dataSize, kept->second.dataSize) << name;
        }
    }
};
} // namespace

TEST_F(HandlerParameterFacts, KeptRecordsMatchTheProcessorsRecordsAcrossReinitialisation)
{
    ASSERT_TRUE(mHandler->Initialize(false));
    ExpectRecordsAsTheProcessorGivesThem();
    ASSERT_TRUE(mHandler->Terminate());
    EXPECT_TRUE(mHandler->GetParameterInfos(0).empty());
    ASSERT_TRUE(mHandler->Initialize(false));
    ExpectRecordsAsTheProcessorGivesThem();
    EXPECT_TRUE(mHandler->Terminate());
}

TEST_F(HandlerParameterFacts, ASecondInstanceSharesTheFirstInstancesRecords)
{
    ASSERT_TRUE(mHandler->Initialize(false));
    std::unique_ptr<PlugInHandler> second;
    CreatePlugInHandler(second, GetFactoryName(*mFactories.second), 101, mFactories, mSharedPre, nullptr);
    ASSERT_NE(nullptr, second);
    ASSERT_TRUE(second->Initialize(false));
    EXPECT_EQ(mHandler->GetParameterTables(), second->GetParameterTables());
    // The first handler's end leaves the second's records whole.
    ASSERT_TRUE(mHandler->Terminate());
    mHandler = std::move(second);
    ExpectRecordsAsTheProcessorGivesThem();
    EXPECT_TRUE(mHandler->Terminate());
}
