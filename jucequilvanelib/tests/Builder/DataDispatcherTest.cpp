// The data dispatcher: the bytes of a data parameter cut into blocks that
// drive other parameters, the data rebuilt from them, and the forward mode
// that copies one parameter's value to another.

#include "ActionsTestSupport.h"

#include "actions/DataDispatcher.h"

#include <gmock/gmock.h>

#include <cstring>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::DataDispatcher;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::size_t offset = 0;
    for (const float value : values)
    {
        std::memcpy(bytes.data() + offset, &value, 4);
        offset += 4;
    }
    return bytes;
}

float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t index)
{
    float value = 0.f;
    std::memcpy(&value, bytes.data() + index * 4, 4);
    return value;
}

class DataDispatchers : public ActionsFixture
{
protected:
    DataDispatchers()
    {
        MakeParamBuilder();
        mData = &Builder().AddParameter("Data", 1, {});
        for (unsigned i = 0; i < 4; ++i)
            mTargets.push_back(&Builder().AddParameter(std::string(1, static_cast<char>('A' + i)), 10 + i, {}));
        mRaw = &Builder().AddParameter("Raw", 20, {});
        mSource = &Builder().AddParameter("Source", 30, {"0", "1", "2", "3", "4"});
        mDest = &Builder().AddParameter("Dest", 31, {"0", "1", "2", "3", "4"});
        mContinuousSource = &Builder().AddParameter("CSource", 32, {});
        mContinuousDest = &Builder().AddParameter("CDest", 33, {});
    }

    std::string BuildOne(const std::string& element)
    {
        return BuildActions(ParseActions("<actions>" + element + "</actions>"));
    }
    /** Blocks of A to D of 4 bytes each. */
    std::string FourFloats(const char* extra = "")
    {
        return BuildOne(std::string(R"(<data_dispatcher title="D" param="Data" )") + extra + R"(>
                          <data_block forward_to="A"/><data_block forward_to="B" block_size="4"/>
                          <data_block forward_to="C"/><data_block forward_to="D"/></data_dispatcher>)");
    }
    std::vector<float> TargetValues() const
    {
        std::vector<float> values;
        for (const FakeParameter* target : mTargets)
            values.push_back(target->mValue);
        return values;
    }

    testsupport::LogLinesCapture mParameterLog{{"parameters"}};
    FakeParameter* mData = nullptr;
    std::vector<FakeParameter*> mTargets;
    FakeParameter* mRaw = nullptr;
    FakeParameter* mSource = nullptr;
    FakeParameter* mDest = nullptr;
    FakeParameter* mContinuousSource = nullptr;
    FakeParameter* mContinuousDest = nullptr;
};

TEST_F(DataDispatchers, SixteenBytesDriveFourFloatsAndATargetChangeRebuildsThem)
{
    ASSERT_EQ(FourFloats(R"(build_data_when_children_changed="true")"), "");
    mData->mData = FloatBytes({0.1f, 0.2f, 0.3f, 0.4f});
    mData->Set(0.f);
    EXPECT_THAT(TargetValues(), ElementsAre(FloatEq(0.1f), FloatEq(0.2f), FloatEq(0.3f), FloatEq(0.4f)));

    const int dataWrites = mData->mDataWrites;
    mTargets[1]->Set(0.9f);
    EXPECT_EQ(mData->mDataWrites, dataWrites + 1);
    ASSERT_EQ(mData->mData.size(), 16u);
    EXPECT_THAT((std::vector<float>{FloatAt(mData->mData, 0), FloatAt(mData->mData, 1), FloatAt(mData->mData, 2),
                                    FloatAt(mData->mData, 3)}),
                ElementsAre(FloatEq(0.1f), FloatEq(0.9f), FloatEq(0.3f), FloatEq(0.4f)));
    // The rebuild's own data change does not dispatch again.
    EXPECT_THAT(TargetValues(), ElementsAre(FloatEq(0.1f), FloatEq(0.9f), FloatEq(0.3f), FloatEq(0.4f)));
    for (const FakeParameter* target : {mTargets[0], mTargets[2], mTargets[3]})
        EXPECT_EQ(target->mWrites.size(), 1u);
}

TEST_F(DataDispatchers, WithoutRebuildATargetChangeLeavesTheData)
{
    ASSERT_EQ(FourFloats(), "");
    mData->mData = FloatBytes({0.1f, 0.2f, 0.3f, 0.4f});
    mTargets[0]->Set(0.5f);
    EXPECT_EQ(mData->mDataWrites, 0);
}

TEST_F(DataDispatchers, SkippedRegionsArePassedOver)
{
    ASSERT_EQ(BuildOne(R"(<data_dispatcher title="D" param="Data"><data_block forward_to="A"/>
                          <data_block skip="4"/><data_block forward_to="B"/></data_dispatcher>)"),
              "");
    mData->mData = FloatBytes({0.25f, 0.5f, 0.75f});
    mData->Set(0.f);
    EXPECT_THAT(TargetValues(), ElementsAre(FloatEq(0.25f), FloatEq(0.75f), 0.f, 0.f));
}

TEST_F(DataDispatchers, DataTooShortWritesTheBlocksThatFit)
{
    // 12 bytes for four blocks: three are written, then the shortage is logged.
    ASSERT_EQ(FourFloats(), "");
    mData->mData = FloatBytes({0.1f, 0.2f, 0.3f});
    mData->Set(0.f);
    EXPECT_THAT(TargetValues(), ElementsAre(FloatEq(0.1f), FloatEq(0.2f), FloatEq(0.3f), 0.f));
    if (mParameterLog.Active())
    {
        const auto lines =
            mParameterLog.LinesWith("Data Dispatcher : there is more target blocks than available data !");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], HasSubstr("DataDispatcher.cpp:"));
        EXPECT_THAT(lines[0], HasSubstr("[UpdateViewFromModel]"));
    }
}

TEST_F(DataDispatchers, ACheckedUnchangedFloatIsNotWrittenAgain)
{
    ASSERT_EQ(BuildOne(R"(<data_dispatcher title="D" param="Data"><data_block forward_to="A"/>
                          <data_block forward_to="B" check_value="0"/></data_dispatcher>)"),
              "");
    mData->mData = FloatBytes({0.5f, 0.5f});
    mData->Set(0.f);
    mData->Set(0.f);
    EXPECT_EQ(mTargets[0]->mWrites.size(), 1u);
    EXPECT_EQ(mTargets[1]->mWrites.size(), 2u);
}

TEST_F(DataDispatchers, ByteBlocksScaleToOneAndRawBlocksCopyBytes)
{
    ASSERT_EQ(BuildOne(R"(<data_dispatcher title="D" param="Data"><data_block forward_to="A" block_size="1"/>
                          <data_block forward_to="B" block_size="1"/><data_block forward_to="C" block_size="1"/>
                          <data_block forward_to="Raw" block_size="3"/></data_dispatcher>)"),
              "");
    mData->mData = {255, 0, 128, 7, 8, 9};
    mData->Set(0.f);
    EXPECT_EQ(mTargets[0]->mValue, 1.f);
    EXPECT_EQ(mTargets[1]->mValue, 0.f);
    EXPECT_NEAR(mTargets[2]->mValue, 0.50196f, 1e-5);
    EXPECT_THAT(mRaw->mData, ElementsAre(7, 8, 9));
}

TEST_F(DataDispatchers, ForwardModeCopiesIndicesWithAnOffset)
{
    ASSERT_EQ(BuildOne(R"(<data_dispatcher title="D" param="Source" forward_to="Dest" dest_offset="1.7"/>)"), "");
    mSource->Set(0.5f); // index 2 of 5
    EXPECT_THAT(mDest->mWrites, ElementsAre(FloatEq(0.75f)));
}

TEST_F(DataDispatchers, ForwardModeActsOnlyWhenTheDestinationHasTheAskedIndex)
{
    ASSERT_EQ(BuildOne(R"(<data_dispatcher title="D" param="Source" forward_to="Dest" if_dest_equals="0"/>)"), "");
    mDest->mValue = 0.2f; // index 1
    mSource->Set(0.6f);
    EXPECT_THAT(mDest->mWrites, IsEmpty());
    mDest->mValue = 0.f;
    mSource->Set(0.6f); // index 3
    EXPECT_THAT(mDest->mWrites, ElementsAre(FloatEq(0.75f)));
}

TEST_F(DataDispatchers, ForwardModeOfContinuousValues)
{
    ASSERT_EQ(BuildOne(R"(<data_dispatcher title="D" param="CSource" forward_to="CDest"/>)"), "");
    mContinuousDest->mValue = 0.3f;
    mContinuousSource->Set(0.3f);
    EXPECT_THAT(mContinuousDest->mWrites, IsEmpty());
    mContinuousSource->Set(0.6f);
    EXPECT_THAT(mContinuousDest->mWrites, ElementsAre(FloatEq(0.6f)));
}

TEST_F(DataDispatchers, CreationErrors)
{
    const struct
    {
        const char* element;
        const char* text;
    } cases[] = {
        {R"(<data_dispatcher title="D"/>)", "Attribute (param) required not defined"},
        {R"(<data_dispatcher title="D" param="Data"><other/></data_dispatcher>)",
         "[DATA DISPATCHER] Unknown node other"},
        {R"(<data_dispatcher title="D" param="Data"/>)", "Attribute (forward_to) required not defined"},
        {R"(<data_dispatcher title="D" param="Data"><data_block block_size="4"/></data_dispatcher>)",
         "Attribute (forward_to) required not defined"},
        {R"(<data_dispatcher title="D" param="Data"><data_block forward_to="A" check_value="256"/></data_dispatcher>)",
         "attribute check_value too big"},
        {R"(<data_dispatcher title="D" param="Data" build_data_when_children_changed="yes">
            <data_block forward_to="A"/></data_dispatcher>)",
         "build_data_when_children_changed"},
        {R"(<data_dispatcher title="D" param="Source" forward_to="Dest" if_dest_equals="one"/>)",
         "if_dest_equals is not a number: one"},
        {R"(<data_dispatcher title="D" param="Nothing" forward_to="Dest"/>)", "parameter Nothing not found"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(BuildOne(c.element), HasSubstr(c.text)) << c.element;
}
} // namespace
