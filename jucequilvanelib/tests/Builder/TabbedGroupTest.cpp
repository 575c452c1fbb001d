// Tabbed groups: the pages read from "controller" children, the first page
// from the "default" child, the class chosen by the tag and the parameter,
// and page switching from buttons, signals and the parameter.

#include "ActionsTestSupport.h"

#include "actions/TabbedGroup.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::ResizableTabbedGroup;
using Quilvane::JuceQuilvaneLib::ResizableTabbedGroupControlled;
using Quilvane::JuceQuilvaneLib::SlidingTabbedGroupControlled;
using Quilvane::JuceQuilvaneLib::TabbedGroup;
using Quilvane::JuceQuilvaneLib::TabbedGroupControlled;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class TabbedGroups : public ActionsFixture
{
protected:
    TabbedGroups() { Reset(); }

    /** A new builder with three buttons, a label, the pages' components and
        the discrete parameter Mode of three values. */
    void Reset(int buildFlags = 0)
    {
        MakeParamBuilder();
        mBuilder->SetBuildFlags(buildFlags);
        mWidgets.clear();
        for (const char* name : {"Tab1", "Tab2", "Tab3", "Knob"})
            AddWidget(name);
        // Shown at first, so that hiding shows.
        for (const char* name : {"Label", "Page1", "Page2a", "Page2b", "Page3", "Shared", "Off"})
            AddWidget<ui::SmartComponent>(name).setVisible(true);
        mMode = &Builder().AddParameter("Mode", 4, {"One", "Two", "Three"});
        Shared().mNumericConstants["W"] = 100.0;
    }

    ui::SmartComponent& Widget(const std::string& name) { return *Shared().mComponents.at(name); }
    TabbedGroup* Group(const std::string& name = "G") { return dynamic_cast<TabbedGroup*>(Action(name)); }

    /** The names of the shown components among the pages' components. */
    std::vector<std::string> Shown()
    {
        std::vector<std::string> names;
        for (const char* name : {"Page1", "Page2a", "Page2b", "Page3", "Shared", "Off"})
            if (Widget(name).isVisible())
                names.push_back(name);
        return names;
    }
    std::vector<bool> Toggles()
    {
        return {Button("Tab1").GetToggleState(), Button("Tab2").GetToggleState(), Button("Tab3").GetToggleState()};
    }

    FakeParameter* mMode = nullptr;
};

TEST_F(TabbedGroups, ButtonsClicksAndSignalsSwitchThePages)
{
    ASSERT_EQ(BuildActions(LoadActions("tabbed-group.xml")), "");
    TabbedGroup* group = Group("Tabs");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(dynamic_cast<TabbedGroupControlled*>(group), nullptr);
    ASSERT_EQ(group->GetPages().size(), 3u);
    EXPECT_EQ(group->GetPages()[1].mComponents.size(), 2u);

    // The default component wins over "idx": the page of Page2a.
    EXPECT_EQ(group->GetActivePage(), 1);
    EXPECT_THAT(Shown(), ElementsAre("Page2a", "Page2b", "Shared", "Off"));
    EXPECT_THAT(Toggles(), ElementsAre(false, true, false));

    Button("Tab1").Click();
    EXPECT_EQ(group->GetActivePage(), 0);
    EXPECT_THAT(Shown(), ElementsAre("Page1", "Shared", "Off"));
    EXPECT_THAT(Toggles(), ElementsAre(true, false, false));

    Button("Knob").mClicked(); // connected to the page slot "ShowPage2"
    EXPECT_EQ(group->GetActivePage(), 2);
    EXPECT_THAT(Shown(), ElementsAre("Page3", "Shared", "Off"));

    Button("Tab3").mIndexChanged(1); // connected to "SetActivePage"
    EXPECT_EQ(group->GetActivePage(), 1);
    // An index that names no page, sent by a signal, is logged and changes nothing.
    Button("Tab3").mIndexChanged(9);
    EXPECT_EQ(group->GetActivePage(), 1);
    EXPECT_FALSE(mLog.LinesWith("Idx 9 not valid for tabbed button group Tabs").empty());
}

TEST_F(TabbedGroups, ControlledGroupFollowsAndWritesItsParameter)
{
    ASSERT_EQ(BuildActions(LoadActions("tabbed-group-param.xml")), "");
    auto* group = dynamic_cast<TabbedGroupControlled*>(Group("Tabs"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetActivePage(), 0);

    // After the build the page of the parameter's value is shown.
    mMode->mValue = 1.f;
    group->OnGUIBuilt();
    EXPECT_EQ(group->GetActivePage(), 2);

    mMode->Set(0.5f); // a change from the host
    EXPECT_EQ(group->GetActivePage(), 1);
    EXPECT_THAT(Shown(), ElementsAre("Page2a", "Page2b", "Shared", "Off"));
    EXPECT_TRUE(mMode->mWrites.empty());

    Button("Tab1").Click();
    EXPECT_EQ(group->GetActivePage(), 0);
    EXPECT_THAT(mMode->mWrites, ElementsAre(0.f));
    Button("Tab3").Click();
    EXPECT_THAT(mMode->mWrites, ElementsAre(0.f, 1.f));
    EXPECT_EQ(group->GetActivePage(), 2);
}

TEST_F(TabbedGroups, FirstPageAndClassFollowTheDefaultChild)
{
    struct Case
    {
        const char* name;
        int activePage;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"page-without-button", 1, {"Page2a", "Page2b", "Page3", "Shared", "Off"}},
        {"component-wins-over-idx", 0, {"Page1", "Page2b", "Page3", "Shared", "Off"}},
        {"last-page-wins", 1, {"Page2a", "Page2b", "Shared", "Off"}},
        {"not-on-show", -1, {"Page1", "Page2a", "Page2b", "Page3", "Shared", "Off"}},
        {"not-on-show-idx", -1, {"Page1", "Page2a", "Page2b", "Page3", "Shared", "Off"}},
        {"single-off", -1, {"Page2a", "Page2b", "Page3", "Shared", "Off"}},
        {"single-on", 0, {"Page1", "Page2a", "Page2b", "Page3", "Shared"}},
    };
    for (const Case& test : cases)
    {
        Reset();
        ASSERT_EQ(BuildActions(LoadActions("tabbed-group-cases.xml", test.name)), "") << test.name;
        ASSERT_NE(Group(), nullptr) << test.name;
        EXPECT_EQ(Group()->GetActivePage(), test.activePage) << test.name;
        EXPECT_EQ(Shown(), test.shown) << test.name;
    }

    Reset();
    ASSERT_EQ(BuildActions(LoadActions("tabbed-group-cases.xml", "page-without-button")), "");
    EXPECT_EQ(Group()->GetPages()[0].mButton, nullptr);
    EXPECT_THAT(Group()->GetPages()[0].mComponents, ElementsAre(&Widget("Page1")));

    // "param" on a second "default" child does not make the group controlled.
    Reset();
    ASSERT_EQ(BuildActions(LoadActions("tabbed-group-cases.xml", "param-on-second-default")), "");
    EXPECT_EQ(dynamic_cast<TabbedGroupControlled*>(Group()), nullptr);
}

TEST_F(TabbedGroups, ComponentListsJoinEveryComponentAttribute)
{
    // Repeated attributes are no well-formed XML file, so the element is inline.
    ASSERT_EQ(BuildActions(ParseActions(R"(<actions><tabbed_group title="G">
        <controller control="Tab1" component="Page1,Page2a" component="Page3"/>
        <controller control="Tab2" component="" component="Shared"/></tabbed_group></actions>)")),
              "");
    ASSERT_EQ(Group()->GetPages().size(), 2u);
    EXPECT_THAT(Group()->GetPages()[0].mComponents, ElementsAre(&Widget("Page1"), &Widget("Page2a"), &Widget("Page3")));
    EXPECT_THAT(Group()->GetPages()[1].mComponents, ElementsAre(&Widget("Shared")));
}

TEST_F(TabbedGroups, LoopsMakePagesAndConnections)
{
    Shared().mMacroSyntax = true;
    for (const char* name : {"Loop1", "Loop2", "Loop3"})
        AddWidget<ui::SmartComponent>(name);
    ASSERT_EQ(BuildActions(LoadActions("actions-loops.xml")), "");
    ASSERT_NE(Group(), nullptr);
    EXPECT_EQ(dynamic_cast<TabbedGroupControlled*>(Group()), nullptr);
    ASSERT_EQ(Group()->GetPages().size(), 3u);
    EXPECT_EQ(Group()->GetPages()[2].mButton, &Button("Tab3"));
    EXPECT_THAT(Group()->GetPages()[2].mComponents, ElementsAre(&Widget("Loop3")));

    Button("Tab1").mClicked();
    Button("Tab2").mClicked();
    Button("Tab3").mClicked();
    EXPECT_EQ(Button("Knob").mResets, 2);
}

TEST_F(TabbedGroups, ResizableAndSlidingTagsMakeTheirClasses)
{
    ASSERT_EQ(BuildActions(LoadActions("tabbed-group-cases.xml", "resizable")), "");
    auto* resizable = dynamic_cast<ResizableTabbedGroup*>(Group());
    ASSERT_NE(resizable, nullptr);
    EXPECT_EQ(resizable->GetResizeSettings().mBaseComponent, &Widget("Page1"));
    EXPECT_EQ(resizable->GetResizeSettings().mBaseWidth, 200);
    EXPECT_EQ(resizable->GetResizeSettings().mBaseHeight, 120);
    EXPECT_EQ(resizable->GetResizeSettings().mResizeFlags, 3);

    // The controlled class keeps its defaults whatever the element says.
    Reset();
    ASSERT_EQ(BuildActions(LoadActions("tabbed-group-cases.xml", "resizable-controlled")), "");
    auto* controlled = dynamic_cast<ResizableTabbedGroupControlled*>(Group());
    ASSERT_NE(controlled, nullptr);
    EXPECT_EQ(controlled->GetResizeSettings().mBaseComponent, nullptr);
    EXPECT_EQ(controlled->GetResizeSettings().mBaseWidth, 0);
    EXPECT_NE(controlled->GetParameterController(), nullptr);

    Reset();
    ASSERT_EQ(BuildActions(LoadActions("tabbed-group-cases.xml", "sliding-idx")), "");
    EXPECT_NE(dynamic_cast<SlidingTabbedGroupControlled*>(Group()), nullptr);
}

/** A group that records the page selections that reach its own override. */
class RecordingGroup : public TabbedGroup
{
public:
    RecordingGroup(const std::string& name, std::vector<int>& calls) : TabbedGroup(name, true), mCalls(calls) {}
    void SetActivePage(int index, bool fromUser) override
    {
        mCalls.push_back(index);
        TabbedGroup::SetActivePage(index, fromUser);
    }
    std::vector<int>& mCalls;
};

TEST_F(TabbedGroups, DefaultComponentSelectsWithTheBaseGroupAndIdxThroughTheClass)
{
    std::vector<int> calls;
    ScopedActionTag sliding("sliding_tabbed_group",
                            [&calls](const ui::ActionFactory::Node*, const std::string& name, ui::UIBuilder&) {
                                return new RecordingGroup(name, calls);
                            });
    ASSERT_EQ(BuildActions(LoadActions("tabbed-group-cases.xml", "sliding-component")), "");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Group()->GetActivePage(), 1);

    Reset();
    ASSERT_EQ(BuildActions(LoadActions("tabbed-group-cases.xml", "sliding-idx")), "");
    EXPECT_THAT(calls, ElementsAre(1));
}

TEST_F(TabbedGroups, FaultyGroupsFailWithTheirTextsAndAreNotRegistered)
{
    struct Case
    {
        const char* name;
        const char* text;
        int buildFlags;
    };
    const std::vector<Case> cases = {
        {"label-control", "Controller (Label) on group G should be a ButtonBase object (button, ibutton)", 0},
        {"unknown-control", "Widget (Nope) not found on node G", 0},
        {"unknown-off", "Widget (Nope) not found on node G", 0},
        {"leading-comma", "[G] Mandatory component  not found.", 0},
        {"unknown-page-component", "[G] Mandatory component Nope not found.", 0},
        {"unknown-default", "Widget (Nope) not found on node G", 0},
        {"idx-outside", "Idx 5 not valid for tabbed button group G", 0},
        {"no-idx", "Idx -1 not valid for tabbed button group G", 0},
        {"page-after-off",
         "Cannot add another connection when using a tabbed group controlled by one toggle for component G", 0},
        {"single-param-items", "Parameter used for tabbed group 'G' with 2 elements should have 2 items instead of 3",
         2},
        {"param-items", "There is not as many parameter id as buttons in the tabbed group 'G'. comp: 2 param: 3", 6},
    };
    for (const Case& test : cases)
    {
        Reset(test.buildFlags);
        EXPECT_THAT(BuildActions(LoadActions("tabbed-group-errors.xml", test.name)), HasSubstr(test.text)) << test.name;
        EXPECT_EQ(Action("G"), nullptr) << test.name;
        // A group that failed listens to no button any more.
        EXPECT_TRUE(Button("Tab1").GetListeners().empty()) << test.name;
    }
    // Without the build flag 2 the parameter is not checked.
    Reset(4);
    EXPECT_EQ(BuildActions(LoadActions("tabbed-group-errors.xml", "param-items")), "");
}

TEST_F(TabbedGroups, ASingleToggleShowsItsPageOrItsOffComponent)
{
    ASSERT_EQ(BuildActions(LoadActions("tabbed-group-cases.xml", "single-on")), "");
    TabbedGroup* group = Group();
    EXPECT_EQ(group->GetOffComponent(), &Widget("Off"));
    Button("Tab1").SetToggleState(true);
    Button("Tab1").Click(); // toggles off
    EXPECT_FALSE(Widget("Page1").isVisible());
    EXPECT_TRUE(Widget("Off").isVisible());
    Button("Tab1").Click();
    EXPECT_TRUE(Widget("Page1").isVisible());
    EXPECT_FALSE(Widget("Off").isVisible());
}

TEST_F(TabbedGroups, ADeletedButtonIsForgotten)
{
    ASSERT_EQ(BuildActions(LoadActions("tabbed-group.xml")), "");
    TabbedGroup* group = Group("Tabs");
    Shared().mComponents.erase("Tab1");
    for (auto& widget : mWidgets)
        if (widget->GetName() == "Tab1")
            widget.reset();
    EXPECT_EQ(group->GetPages()[0].mButton, nullptr);
    group->SetActivePage(0, true);
    EXPECT_EQ(group->GetActivePage(), 0);
}
} // namespace
