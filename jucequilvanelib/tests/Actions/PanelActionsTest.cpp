// The envelope and MSEG panel managers, the envelope tabbed group and the
// unison/poly constrainer, built from GUI XML over discrete parameters.

#include "BlockFixture.h"

#include "actions/PanelActions.h"

namespace
{
using namespace actionsmore;
using namespace Quilvane::JuceQuilvaneLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class PanelActions : public BlockFixture
{
protected:
    PanelActions() : BlockFixture(0)
    {
        mSelector = &Builder().AddParameter("Env", 10, {"Env1", "Env2", "Env3"});
        for (const char* name : {"Panel1", "Panel2", "Panel3"})
            AddWidget<ui::SmartComponent>(name);
        for (const char* name : {"Tab1", "Tab2", "Tab3"})
            AddWidget(name);
    }
    bool Visible(const char* name) { return Shared().mComponents.at(name)->isVisible(); }
    std::vector<bool> Panels() { return {Visible("Panel1"), Visible("Panel2"), Visible("Panel3")}; }
    std::vector<bool> Tabs() { return {Button("Tab1").mToggle, Button("Tab2").mToggle, Button("Tab3").mToggle}; }
    static std::string PanelsXml(bool buttons)
    {
        std::string xml = R"(<panel name="Panel1"/><panel name="Panel2"/><panel name="Panel3"/>)";
        if (buttons)
            xml += R"(<button name="Tab1"/><button name="Tab2"/><button name="Tab3"/>)";
        return xml;
    }

    FakeParameter* mSelector = nullptr;
};

TEST_F(PanelActions, TheSelectedEnvelopesPanelAloneIsShownForEachManagerTag)
{
    for (const char* tag : {"envelopepanelmanager", "msegpanelmanager", "env_tabbed_group"})
    {
        SCOPED_TRACE(tag);
        RemoveAction("M");
        mSelector->mValue = 0.5f;
        const std::string tagText = tag;
        ASSERT_EQ(BuildActions(ParseActions("<actions><" + tagText + R"( title="M" param="Env">)" +
                                            PanelsXml(tagText == "env_tabbed_group") + "</" + tagText + "></actions>")),
                  "");
        EXPECT_THAT(Panels(), ElementsAre(false, true, false));
        mSelector->Set(1.0f); // a change from the host
        EXPECT_THAT(Panels(), ElementsAre(false, false, true));
        mSelector->Set(0.0f);
        EXPECT_THAT(Panels(), ElementsAre(true, false, false));
    }
}

TEST_F(PanelActions, AButtonClickSelectsItsEnvelopeAndTheTabsShowTheChoice)
{
    ASSERT_EQ(BuildActions(ParseActions(R"(<actions><env_tabbed_group title="M" param="Env">)" + PanelsXml(true) +
                                        "</env_tabbed_group></actions>")),
              "");
    auto& group = dynamic_cast<EnvelopeTabbedGroup&>(*Action("M"));
    Listen(group, "PanelChanged");
    Button("Tab3").Click();
    EXPECT_THAT(mSelector->mWrites, ElementsAre(1.0f));
    EXPECT_THAT(Panels(), ElementsAre(false, false, true));
    EXPECT_THAT(Tabs(), ElementsAre(false, false, true));
    Button("Tab2").Click();
    EXPECT_EQ(mSelector->mWrites.back(), 0.5f);
    EXPECT_THAT(Tabs(), ElementsAre(false, true, false));
    CallSlot<void(int)>(group, "Select", 5); // no such envelope
    EXPECT_EQ(group.GetCurrent(), 1);
    EXPECT_THAT(mSignals, ElementsAre("PanelChanged(2)", "PanelChanged(1)"));
}

TEST_F(PanelActions, AManagerWithoutParameterSwitchesOnItsOwnAndCountsItsButtons)
{
    ASSERT_EQ(BuildActions(ParseActions(R"(<actions><envelopepanelmanager title="M">)" + PanelsXml(false) +
                                        "</envelopepanelmanager></actions>")),
              "");
    EXPECT_THAT(Panels(), ElementsAre(true, false, false));
    CallSlot<void(int)>(*dynamic_cast<ui::Slots*>(Action("M")), "Select", 2);
    EXPECT_THAT(Panels(), ElementsAre(false, false, true));
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><env_tabbed_group title="G">)" + PanelsXml(false) +
                                          "</env_tabbed_group></actions>")),
                HasSubstr("env_tabbed_group G: 0 buttons for 3 panels"));
    EXPECT_THAT(BuildActions(ParseActions(
                    R"(<actions><msegpanelmanager title="S"><panel name="Nope"/></msegpanelmanager></actions>)")),
                HasSubstr("msegpanelmanager S: component Nope not found"));
}

class UnisonPoly : public BlockFixture
{
protected:
    UnisonPoly() : BlockFixture(0)
    {
        mUnison = &Builder().AddParameter("Unison", 20, {"1", "2", "4", "8"});
        mPoly = &Builder().AddParameter("Poly", 21, {"1", "2", "3", "4", "5", "6", "7", "8"});
        EXPECT_EQ(
            BuildActions(ParseActions(
                R"(<actions><unisonpolyconstrainer title="C" unison-param="Unison" poly-param="Poly" max-voices="16"/></actions>)")),
            "");
        mConstrainer = dynamic_cast<UnisonPolyConstrainer*>(Action("C"));
    }
    FakeParameter* mUnison = nullptr;
    FakeParameter* mPoly = nullptr;
    UnisonPolyConstrainer* mConstrainer = nullptr;
};

TEST_F(UnisonPoly, MoreUnisonLowersThePolyphonyToTheBudgetAndBack)
{
    ASSERT_NE(mConstrainer, nullptr);
    mPoly->Set(1.0f); // 8 voices, unison 1: 8 fits
    EXPECT_TRUE(mUnison->mWrites.empty());
    mUnison->Set(2.0f / 3.0f); // unison 4: poly must drop to 4
    EXPECT_EQ(mConstrainer->Voices(0), 4);
    EXPECT_EQ(mConstrainer->Voices(1), 4);
    mPoly->Set(1.0f); // poly 8 again: unison drops to 2
    EXPECT_EQ(mConstrainer->Voices(0), 2);
    EXPECT_EQ(mConstrainer->Voices(1), 8);
    mUnison->Set(1.0f); // unison 8: poly 2
    EXPECT_EQ(mConstrainer->Voices(1), 2);
    EXPECT_LE(mConstrainer->Voices(0) * mConstrainer->Voices(1), 16);
}

TEST_F(UnisonPoly, ItNeedsBothParameters)
{
    EXPECT_THAT(
        BuildActions(ParseActions(R"(<actions><unisonpolyconstrainer title="D" unison-param="Unison"/></actions>)")),
        HasSubstr("unisonpolyconstrainer D: parameter poly-param not found"));
}
} // namespace
