// The linked component parameter dispatcher: a family of parameters that
// follows its reference relatively, by kept difference or absolutely, set
// directly or sent on its signal.

#include "ActionsTestSupport.h"

#include "actions/LinkedComponentParamDispatcher.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::LinkedComponentParamDispatcher;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class LinkedParams : public ActionsFixture
{
protected:
    LinkedParams()
    {
        MakeParamBuilder();
        for (unsigned i = 1; i <= 3; ++i)
            mLevels.push_back(&Builder().AddParameter("Lvl" + std::to_string(i) + "_A", 10 + i, {}));
    }

    /** Builds "L" with these attributes; reference index 0 at 0.5, index 1 linked at `linked`. */
    void Build(const std::string& attributes, float linked)
    {
        ASSERT_EQ(BuildActions(ParseActions(R"x(<actions><linkedcompparamdispatcher title="L" param_prefix="Lvl"
                                                   param_suffix="_A" params_count="3" )x" +
                                            attributes + "/></actions>")),
                  "");
        mLevels[0]->mValue = 0.5f;
        mLevels[1]->mValue = linked;
        Dispatcher().SetStatus(0, LinkedComponentParamDispatcher::kReference);
        Dispatcher().SetStatus(1, LinkedComponentParamDispatcher::kLinked);
    }
    LinkedComponentParamDispatcher& Dispatcher() { return dynamic_cast<LinkedComponentParamDispatcher&>(*Action("L")); }
    void Call(const std::string& slot, int a, float b)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(Dispatcher().GetSlot(slot, info)) << slot;
        boost::any_cast<ui::SlotFunction<void(int, float)>>(info.mObject)(a, b);
    }

    std::vector<FakeParameter*> mLevels;
};

TEST_F(LinkedParams, TheFamilyIsNamedByPrefixNumberAndSuffix)
{
    Build("", 0.3f);
    ASSERT_EQ(Dispatcher().GetParamCount(), 3u);
    EXPECT_EQ(Dispatcher().GetParamIdFromIdx(0), 11u);
    EXPECT_EQ(Dispatcher().GetParamIdFromIdx(2), 13u);
    EXPECT_THAT(Builder().mAskedNames, ElementsAre("Lvl1_A", "Lvl2_A", "Lvl3_A"));
}

TEST_F(LinkedParams, TheThreeLinkRules)
{
    const struct
    {
        const char* attributes;
        float expected;
    } cases[] = {{"", 0.4f}, {R"x(keep_diff="1")x", 0.4f}, {R"x(absolute_link="1" keep_diff="1")x", 0.6f}};
    for (const auto& c : cases)
    {
        MakeParamBuilder();
        mLevels.clear();
        for (unsigned i = 1; i <= 3; ++i)
            mLevels.push_back(&Builder().AddParameter("Lvl" + std::to_string(i) + "_A", 10 + i, {}));
        Build(c.attributes, 0.3f);
        Call("lcpdParamChanged", 11, 0.6f);
        EXPECT_THAT(mLevels[1]->mWrites, ElementsAre(FloatEq(c.expected))) << c.attributes;
        EXPECT_THAT(mLevels[2]->mWrites, IsEmpty());
    }
}

TEST_F(LinkedParams, RelativeStepsAreClampedAndUnchangedTargetsAreNotSet)
{
    Build("", 0.9f);
    Call("lcpdParamChanged", 11, 0.7f);
    Call("lcpdParamChanged", 11, 0.5f);
    EXPECT_THAT(mLevels[1]->mWrites, ElementsAre(FloatEq(1.f), FloatEq(0.8f)));
    Call("lcpdParamChanged", 11, 0.5f);
    Call("lcpdParamChanged", 12, 0.1f);
    EXPECT_EQ(mLevels[1]->mWrites.size(), 2u);
    EXPECT_FLOAT_EQ(Dispatcher().GetReferenceValue(), 0.5f);
}

TEST_F(LinkedParams, LinkingAgainKeepsTheOffsetAndUnlinkingForgetsIt)
{
    Build(R"x(keep_diff="1")x", 0.3f);
    mLevels[1]->mValue = 0.1f;
    Dispatcher().SetStatus(1, LinkedComponentParamDispatcher::kLinked);
    EXPECT_FLOAT_EQ(Dispatcher().GetLinkedOffsets().at(12), 0.2f);
    Dispatcher().SetStatus(1, LinkedComponentParamDispatcher::kUnlinked);
    Dispatcher().SetStatus(1, LinkedComponentParamDispatcher::kLinked);
    EXPECT_FLOAT_EQ(Dispatcher().GetLinkedOffsets().at(12), 0.4f);
    // A change of the linked parameter records its new difference.
    mLevels[1]->Set(0.25f);
    EXPECT_FLOAT_EQ(Dispatcher().GetLinkedOffsets().at(12), 0.25f);
    Dispatcher().SetStatus(7, LinkedComponentParamDispatcher::kLinked);
    EXPECT_EQ(Dispatcher().GetLinkedOffsets().size(), 1u);
}

TEST_F(LinkedParams, InSignalModeTheNewValuesAreSentAndNothingIsSet)
{
    std::vector<std::string> journal;
    Build(R"x(update-mode="signal")x", 0.3f);
    Dispatcher().SetStatus(2, LinkedComponentParamDispatcher::kLinked);
    ui::SignalInfo info;
    ASSERT_TRUE(Dispatcher().GetSignal("lcpd_updateparam", info));
    boost::any_cast<ui::SignalOf<void(int, float)>*>(info.mObject)->connect([&](int id, float value) {
        journal.push_back(std::to_string(id) + "=" + std::to_string(value));
    });
    mLevels[2]->mValue = 0.5f;
    Call("lcpdParamChanged", 11, 0.6f);
    std::sort(journal.begin(), journal.end());
    EXPECT_THAT(journal, ElementsAre("12=0.400000", "13=0.600000"));
    EXPECT_THAT(mLevels[1]->mWrites, IsEmpty());
}

TEST_F(LinkedParams, CreationErrors)
{
    EXPECT_THAT(
        BuildActions(ParseActions(R"x(<actions><linkedcompparamdispatcher title="L" params_count="2"/></actions>)x")),
        HasSubstr("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute param_prefix"));
    EXPECT_THAT(
        BuildActions(ParseActions(R"x(<actions><linkedcompparamdispatcher title="L" param_prefix="Lvl"/></actions>)x")),
        HasSubstr("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute params_count"));
    EXPECT_THAT(
        BuildActions(ParseActions(
            R"x(<actions><linkedcompparamdispatcher title="L" param_prefix="Lvl" params_count="1"/></actions>)x")),
        HasSubstr("L: parameter Lvl1 not found"));
}
} // namespace
