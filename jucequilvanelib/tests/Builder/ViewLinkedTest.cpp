// View linking: linked parameters take the changed one's value or keep their
// order, the link switches by slot or by its controlling parameter with the
// affinity's resynchronisation, and the declaration checks.

#include "ActionsTestSupport.h"
#include "JournalingUndo.h"

#include "actions/ViewLinked.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::ViewLinked;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ViewLinkedFixture : public ActionsFixture
{
protected:
    ViewLinkedFixture()
    {
        MakeParamBuilder();
        for (unsigned i = 0; i < 3; ++i)
            mParams.push_back(&Builder().AddParameter("P" + std::to_string(i), 40 + i, {}));
        for (unsigned i = 0; i < 2; ++i)
            mSteps.push_back(&Builder().AddParameter("S" + std::to_string(i), 50 + i, {"0", "1", "2", "3", "4"}));
        mLink = &Builder().AddParameter("Link", 60, {"Off", "On"});
    }
    ~ViewLinkedFixture() override { mBuilder.reset(); }
    std::string Build(const std::string& tag, const std::string& attributes, const std::string& params)
    {
        RemoveAction("L");
        return BuildActions(ParseActions("<actions><" + tag + R"( title="L" )" + attributes + ">" + params + "</" +
                                         tag + "></actions>"));
    }
    static std::string Three()
    {
        return R"(<multiple_params param="P0"/><multiple_params param="P1"/><multiple_params param="P2"/>)";
    }
    ViewLinked& Link() { return dynamic_cast<ViewLinked&>(*Action("L")); }
    void Values(float a, float b, float c)
    {
        mParams[0]->mValue = a;
        mParams[1]->mValue = b;
        mParams[2]->mValue = c;
        for (FakeParameter* p : mParams)
            p->mWrites.clear();
    }

    std::vector<FakeParameter*> mParams;
    std::vector<FakeParameter*> mSteps;
    FakeParameter* mLink = nullptr;
};

TEST_F(ViewLinkedFixture, AChangeIsPassedOnceToEveryNotifiedParameter)
{
    ASSERT_EQ(Build("view_linked", "", Three()), "");
    Values(0.1f, 0.1f, 0.1f);
    mParams[1]->Set(0.7f);
    EXPECT_THAT(mParams[0]->mWrites, ElementsAre(FloatEq(0.7f)));
    EXPECT_THAT(mParams[2]->mWrites, ElementsAre(FloatEq(0.7f)));
    CallSlot<void(int, int)>(Link(), "Parameter_NotifyIdx", 2, 0);
    Values(0.1f, 0.1f, 0.1f);
    mParams[2]->Set(0.3f);
    mParams[0]->Set(0.4f);
    EXPECT_THAT(mParams[1]->mWrites, ElementsAre(FloatEq(0.4f)));
    EXPECT_THAT(mParams[2]->mWrites, IsEmpty());
}

TEST_F(ViewLinkedFixture, IncreasingKeepsTheOrder)
{
    ASSERT_EQ(Build("view_linked", R"(mode="increasing")", Three()), "");
    Values(0.2f, 0.5f, 0.8f);
    mParams[1]->Set(0.9f);
    EXPECT_THAT(mParams[2]->mWrites, ElementsAre(FloatEq(0.9f)));
    EXPECT_THAT(mParams[0]->mWrites, IsEmpty());
    Values(0.2f, 0.5f, 0.8f);
    mParams[1]->Set(0.1f);
    EXPECT_THAT(mParams[0]->mWrites, ElementsAre(FloatEq(0.1f)));
    EXPECT_THAT(mParams[2]->mWrites, IsEmpty());
}

TEST_F(ViewLinkedFixture, DiscreteIncreasingMovesByStep)
{
    ASSERT_EQ(Build("view_linked", R"(mode="discrete-increasing")",
                    R"(<multiple_params param="S0"/><multiple_params param="S1"/>)"),
              "");
    mSteps[1]->mValue = 0.2f; // step 1
    mSteps[0]->Set(0.7f);     // step 3
    EXPECT_THAT(mSteps[1]->mWrites, ElementsAre(FloatEq(0.6f)));
}

TEST_F(ViewLinkedFixture, SwitchingTheLinkResynchronisesByAffinity)
{
    Values(0.6f, 0.2f, 0.9f);
    ASSERT_EQ(Build("view_linked", R"(start-as-unlinked="1" link-affinity="min")", Three()), "");
    EXPECT_THAT(mParams[0]->mWrites, IsEmpty());
    mParams[0]->Set(0.6f); // unlinked: nothing passed on
    EXPECT_THAT(mParams[1]->mWrites, IsEmpty());
    CallSlot<void(int)>(Link(), "ToggleLinkedViewActive", 1);
    for (FakeParameter* p : mParams)
        EXPECT_FLOAT_EQ(p->mValue, 0.2f);
}

TEST_F(ViewLinkedFixture, TheControlledFormFollowsItsParameter)
{
    Values(0.5f, 0.1f, 0.1f);
    ASSERT_EQ(Build("view_linked_controlled", R"(param="Link" start-as-unlinked="1")", Three()), "");
    EXPECT_FALSE(Link().IsActive());
    mLink->Set(1.0f);
    EXPECT_TRUE(Link().IsActive());
    EXPECT_FLOAT_EQ(mParams[2]->mValue, 0.5f);
    mLink->Set(0.0f);
    EXPECT_FALSE(Link().IsActive());
}

TEST_F(ViewLinkedFixture, SwitchingTheLinkSetsTheEditsUndoOrder)
{
    // The switch joins the transaction of the edit that moved the
    // controlling parameter, which is then undone in recorded order.
    JournalingUndo undo;
    mPresets.mUndoSystem = &undo;
    ASSERT_EQ(Build("view_linked_controlled", R"(param="Link" start-as-unlinked="1")", Three()), "");
    mLink->Set(1.0f);
    EXPECT_EQ(undo.mUndoOrders, (std::vector<bool>{false}));
    mParams[0]->Set(0.3f);
    EXPECT_EQ(undo.mUndoOrders, (std::vector<bool>{false})) << "a linked parameter leaves the order alone";
    mLink->Set(0.0f);
    EXPECT_EQ(undo.mUndoOrders, (std::vector<bool>{false, false}));
    RemoveAction("L");
    mPresets.mUndoSystem = nullptr;
}

TEST_F(ViewLinkedFixture, DeclarationErrors)
{
    EXPECT_THAT(Build("view_linked", R"(mode="fast")", Three()), HasSubstr("Unknown mode fast for ViewLinked"));
    EXPECT_THAT(Build("view_linked", R"(link-affinity="Max")", Three()),
                HasSubstr("Unknown affinity Max for ViewLinked"));
    EXPECT_THAT(Build("view_linked", R"(mode="discrete-increasing")", Three()),
                HasSubstr("Trying to use the discrete inscreasing mode with non discrete parameters"));
    EXPECT_THAT(Build("view_linked", R"(rst-on-unlink="0;3")", Three()),
                HasSubstr("[ViewLinked] Resettable idx bigger than param list size."));
    EXPECT_THAT(Build("view_linked", R"(ignore-updates-condition="1")", Three()),
                HasSubstr("[ViewLinked] L have ignore-updates-condition attribute set to 1 but no idx is set. "));
    EXPECT_THAT(Build("view_linked_controlled", "", Three()), HasSubstr("ViewLinkedControlled requires a paramId"));
}
} // namespace
