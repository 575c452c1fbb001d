// The parameter copier: its list of block parameters, copies of the
// selected blocks into its buffer, pastes at an index, at the destination
// parameter's block or into every selected block, and its checks.

#include "ActionsTestSupport.h"

#include "actions/ParamCopier.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::ParamCopier;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::HasSubstr;

class ParamCopierFixture : public ActionsFixture
{
protected:
    ParamCopierFixture()
    {
        MakeParamBuilder();
        for (unsigned s = 0; s < 3; ++s)
            mSelectors.push_back(&Builder().AddParameter("Sel" + std::to_string(s), 10 + s, {}));
        for (unsigned u = 0; u < 3; ++u)
            for (unsigned j = 0; j < 3; ++j)
                mBlocks[u].push_back(
                    &Builder().AddParameter("P" + std::to_string(100 + 10 * u + j), 100 + 10 * u + j, {}));
        mDestination = &Builder().AddParameter("Dest", 300, {"None", "1", "2", "3"});
    }
    ~ParamCopierFixture() override { mBuilder.reset(); }
    std::string Build(int selectors, const std::string& attributes = "")
    {
        RemoveAction("C");
        std::string xml = R"(<actions><param_copier title="C" jump="7" selectors_count=")" + std::to_string(selectors) +
                          "\" " + attributes + ">";
        for (int s = 0; s < selectors; ++s)
            xml += R"(<multiple_params param="Sel)" + std::to_string(s) + R"("/>)";
        xml += R"(<multiple_params param="P100"/><multiple_params param="P102"/><multiple_params param="Dest"/>)";
        return BuildActions(ParseActions(xml + "</param_copier></actions>"));
    }
    ParamCopier& Copier() { return dynamic_cast<ParamCopier&>(*Action("C")); }
    void Signals()
    {
        for (const char* name : {"CopySignal", "PasteSignal"})
        {
            ui::SignalInfo info;
            EXPECT_TRUE(Copier().GetSignal(name, info));
            boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([this, name](int block) {
                mSignals.push_back(std::string(name) + "(" + std::to_string(block) + ")");
            });
        }
        for (const char* name : {"CopySignalVoid", "PasteSignalVoid"})
        {
            ui::SignalInfo info;
            EXPECT_TRUE(Copier().GetSignal(name, info));
            boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([this, name] { mSignals.push_back(name); });
        }
    }

    std::vector<FakeParameter*> mSelectors;
    std::vector<FakeParameter*> mBlocks[3];
    FakeParameter* mDestination = nullptr;
    std::vector<std::string> mSignals;
};

TEST_F(ParamCopierFixture, TheListHoldsTheSelectorsTheBlocksAndTheDestination)
{
    ASSERT_EQ(Build(2), "");
    EXPECT_THAT(Copier().GetParamIds(), ElementsAre(10u, 11u, 100u, 101u, 102u, 110u, 111u, 112u, 300u));
    RemoveAction("C");
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><param_copier title="C" selectors_count="1">
        <multiple_params param="Sel0"/><multiple_params param="P100"/></param_copier></actions>)")),
                HasSubstr("[ParamCopier] invalid number of parameters :2"));
}

TEST_F(ParamCopierFixture, SelectedBlocksAreCopiedAndPastedAtAnIndex)
{
    ASSERT_EQ(Build(3), "");
    Signals();
    mSelectors[0]->mValue = 1.0f;
    mSelectors[2]->mValue = 1.0f;
    for (unsigned j = 0; j < 3; ++j)
    {
        mBlocks[0][j]->mValue = 0.1f * static_cast<float>(j + 1);
        mBlocks[2][j]->mValue = 0.5f + 0.1f * static_cast<float>(j);
    }
    CallSlot<void()>(Copier(), "Copy");
    EXPECT_EQ(Copier().GetCopiedCount(), 6);
    CallSlot<void(int)>(Copier(), "PasteAtIndex", 1);
    EXPECT_THAT(mBlocks[1][0]->mWrites, ElementsAre(FloatEq(0.1f)));
    EXPECT_THAT(mBlocks[2][2]->mWrites, ElementsAre(FloatEq(0.7f))); // copied block 1 was block 2
    EXPECT_TRUE(mBlocks[0][0]->mWrites.empty());
    EXPECT_THAT(mSignals, ElementsAre("CopySignal(0)", "CopySignal(2)", "CopySignalVoid", "PasteSignal(1)",
                                      "PasteSignal(2)", "PasteSignalVoid"));
}

TEST_F(ParamCopierFixture, PasteFollowsTheDestinationAndNeedsAWholeBlock)
{
    ASSERT_EQ(Build(3), "");
    Signals();
    CallSlot<void()>(Copier(), "Copy"); // nothing selected
    CallSlot<void()>(Copier(), "Paste");
    EXPECT_THAT(mSignals, ElementsAre("CopySignalVoid"));
    mBlocks[0][1]->mValue = 0.75f;
    CallSlot<void(int)>(Copier(), "CopyAtIndex", 0);
    mDestination->mValue = 0.5f; // step 2: block 1
    CallSlot<void()>(Copier(), "Paste");
    EXPECT_THAT(mBlocks[1][1]->mWrites, ElementsAre(FloatEq(0.75f)));
    // Block numbers from outside the blocks copy nothing.
    CallSlot<void(int)>(Copier(), "CopyAtIndex", 7);
    EXPECT_EQ(Copier().GetCopiedCount(), 0);
}

TEST_F(ParamCopierFixture, PasteInSelectedWritesBlockZeroIntoEverySelectedBlock)
{
    ASSERT_EQ(Build(3, R"(paste-in-selected="1")"), "");
    mSelectors[1]->mValue = 0.5f;
    mSelectors[2]->mValue = 1.0f;
    mBlocks[2][0]->mValue = 0.9f;
    CallSlot<void(int)>(Copier(), "CopyAtIndex", 2);
    CallSlot<void(int)>(Copier(), "PasteAtIndex", 0);
    EXPECT_THAT(mBlocks[1][0]->mWrites, ElementsAre(FloatEq(0.9f)));
    EXPECT_THAT(mBlocks[2][0]->mWrites, ElementsAre(FloatEq(0.9f)));
    EXPECT_TRUE(mBlocks[0][0]->mWrites.empty());
}
} // namespace
