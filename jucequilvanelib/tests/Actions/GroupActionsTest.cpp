// The group dispatcher writes each edit of its source block into the
// selected groups only; the view-linked group keeps its groups in step
// while active and resynchronises them when switched on again.

#include "BlockFixture.h"

#include "actions/GroupActions.h"

namespace
{
using namespace actionsmore;
using namespace Quilvane::JuceQuilvaneLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/** Source block P0, P1 (from the block fixture) and groups G<g>_0, G<g>_1 with selectors Sel<g>. */
class GroupActions : public BlockFixture
{
protected:
    GroupActions() : BlockFixture(2)
    {
        for (int g = 0; g < 3; ++g)
        {
            mSelectors.push_back(
                &Builder().AddParameter("Sel" + std::to_string(g), 200u + static_cast<unsigned>(g), {}));
            for (int k = 0; k < 2; ++k)
                mGroups[g].push_back(&Builder().AddParameter("G" + std::to_string(g) + "_" + std::to_string(k),
                                                             300u + static_cast<unsigned>(10 * g + k), {}));
        }
    }
    static std::string Group(int g, bool selector)
    {
        const std::string n = std::to_string(g);
        return "<group " + (selector ? "selector=\"Sel" + n + "\" " : std::string()) + "param=\"G" + n +
               "_0\"><multiple_params param=\"G" + n + "_1\"/></group>";
    }
    std::vector<float> GroupValues(int g) const { return {mGroups[g][0]->mValue, mGroups[g][1]->mValue}; }

    std::vector<FakeParameter*> mSelectors;
    std::vector<FakeParameter*> mGroups[3];
};

TEST_F(GroupActions, EditsOfTheSourceReachTheSelectedGroupsOnly)
{
    ASSERT_EQ(BuildActions(ParseActions("<actions><group_dispatcher title=\"D\" " + Params(2) + Group(0, true) +
                                        Group(1, true) + Group(2, true) + "</group_dispatcher></actions>")),
              "");
    mSelectors[0]->mValue = 1.0f;
    mSelectors[2]->mValue = 1.0f;
    mBlock[1]->Set(0.75f);
    EXPECT_THAT(GroupValues(0), ElementsAre(0.0f, 0.75f));
    EXPECT_THAT(GroupValues(1), ElementsAre(0.0f, 0.0f));
    EXPECT_THAT(GroupValues(2), ElementsAre(0.0f, 0.75f));
    mSelectors[1]->mValue = 1.0f;
    mBlock[0]->mValue = 0.25f;
    CallSlot<void()>(*dynamic_cast<ui::Slots*>(Action("D")), "DispatchAll");
    EXPECT_THAT(GroupValues(1), ElementsAre(0.25f, 0.75f));
    // An edit of a group itself goes nowhere.
    mGroups[2][0]->Set(0.5f);
    EXPECT_THAT(GroupValues(0), ElementsAre(0.25f, 0.75f));
}

TEST_F(GroupActions, LinkedGroupsFollowEachOtherWhileActive)
{
    ASSERT_EQ(BuildActions(ParseActions("<actions><view_linked_group title=\"L\">" + Group(0, false) + Group(1, false) +
                                        Group(2, false) + "</view_linked_group></actions>")),
              "");
    auto& link = dynamic_cast<ViewLinkedGroup&>(*Action("L"));
    mGroups[1][0]->Set(0.6f);
    EXPECT_THAT(GroupValues(0), ElementsAre(0.6f, 0.0f));
    EXPECT_THAT(GroupValues(2), ElementsAre(0.6f, 0.0f));
    EXPECT_EQ(mGroups[0][0]->mWrites.size(), 1u); // no echo back and forth
    CallSlot<void(int)>(link, "SetActive", 0);
    mGroups[2][1]->Set(0.3f);
    EXPECT_THAT(GroupValues(0), ElementsAre(0.6f, 0.0f));
    mGroups[0][1]->mValue = 0.9f;
    CallSlot<void(int)>(link, "SetActive", 1); // the first group's values win
    EXPECT_THAT(GroupValues(1), ElementsAre(0.6f, 0.9f));
    EXPECT_THAT(GroupValues(2), ElementsAre(0.6f, 0.9f));
}

TEST_F(GroupActions, GroupsMustMatchInSize)
{
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><view_linked_group title="A">)" + Group(0, false) +
                                          "</view_linked_group></actions>")),
                HasSubstr("view_linked_group A: needs 2 groups"));
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><view_linked_group title="B">)" + Group(0, false) +
                                          R"(<group param="G1_0"/></view_linked_group></actions>)")),
                HasSubstr("view_linked_group B: group 2 has 1 parameters instead of 2"));
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><group_dispatcher title="C" param="P0">)" + Group(0, true) +
                                          "</group_dispatcher></actions>")),
                HasSubstr("group_dispatcher C: groups have 2 parameters, the source 1"));
    EXPECT_THAT(BuildActions(ParseActions("<actions><group_dispatcher title=\"E\" " + Params(2) + Group(0, false) +
                                          "</group_dispatcher></actions>")),
                HasSubstr("group E: parameter selector not found"));
}
} // namespace

namespace
{
TEST_F(GroupActions, AutoZoomSendsTheShareTheLongestEnvelopeUses)
{
    ASSERT_EQ(BuildActions(ParseActions(R"(<actions><multienvautozoom title="Z">)" + Group(0, false) +
                                        R"(<group param="G1_0"/></multienvautozoom></actions>)")),
              "");
    auto& zoom = dynamic_cast<MultiEnvAutoZoom&>(*Action("Z"));
    std::vector<double> sent;
    ui::SignalInfo info;
    ASSERT_TRUE(zoom.GetSignal("AutoZoom", info));
    boost::any_cast<ui::SignalOf<void(double)>*>(info.mObject)->connect([&sent](double f) { sent.push_back(f); });
    mGroups[0][0]->Set(0.5f); // envelope 0: (0.5 + 0) / 2
    mGroups[0][1]->Set(0.5f); // envelope 0: 0.5
    mGroups[1][0]->Set(0.8f); // envelope 1 is longer now
    mGroups[0][0]->Set(0.6f); // still envelope 1: nothing new to send
    CallSlot<void()>(zoom, "Update");
    EXPECT_THAT(sent, ElementsAre(0.25, 0.5, ::testing::DoubleNear(0.8, 1e-6), ::testing::DoubleNear(0.8, 1e-6)));
}
} // namespace
