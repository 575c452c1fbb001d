// Pages built when first shown ("build-when-shown"): a page's children wait
// until the page is shown or a look-up asks for one of their names; the
// actions that name only what a waiting page declares wait with it.

#include "BuilderTestSupport.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "actions/TabbedGroup.h"
#include "widgets/buttons/Button.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::Button;
using Quilvane::JuceQuilvaneLib::TabbedGroup;

class PagesBuiltWhenShown : public BuilderFixture
{
protected:
    PagesBuiltWhenShown() { mBuilt = Build("pages-when-shown.xml"); }

    /** The page's children in the widget tree (not through the tables). */
    int Children(const std::string& page)
    {
        return mBuilder->GetShared().mComponents.at(page)->getNumChildComponents();
    }
    bool Built(const std::string& name) { return mBuilder->GetShared().mComponents.HasBuilt(name); }
    TabbedGroup* Group(const std::string& name)
    {
        const auto& actions = mBuilder->GetShared().mActions;
        return actions.HasBuilt(name) ? dynamic_cast<TabbedGroup*>(actions.find(name)->second) : nullptr;
    }

    bool mBuilt = false;
};

TEST_F(PagesBuiltWhenShown, OnlyTheShownPageIsBuiltWithTheDocument)
{
    ASSERT_TRUE(mBuilt) << mBuilder->GetBuildError();
    EXPECT_EQ(Children("Page One"), 1);
    EXPECT_TRUE(Built("One Box"));
    EXPECT_EQ(Children("Page Two"), 0);
    EXPECT_EQ(Children("Page Three"), 0);
    EXPECT_FALSE(Built("Left Box"));
    EXPECT_FALSE(Built("Three Box"));
    EXPECT_EQ(mBuilder->GetWaitingPageCount(), 2u);
    // The main group is built; the third page's group and the connection from
    // the second page's button wait with their pages.
    ASSERT_NE(Group("Pages"), nullptr);
    EXPECT_EQ(Group("Pages")->GetActivePage(), 0);
    EXPECT_EQ(Group("Three Group"), nullptr);
}

TEST_F(PagesBuiltWhenShown, ShowingAPageBuildsItWithItsStylesConstantsAndActions)
{
    ASSERT_TRUE(mBuilt) << mBuilder->GetBuildError();
    TabbedGroup& pages = *Group("Pages");
    pages.SetActivePage(1, true);
    ASSERT_EQ(Children("Page Two"), 2);
    ui::SmartComponent* box = Find("Left Box");
    ASSERT_NE(box, nullptr);
    // The style and the constant of the document, released after its build.
    EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(5, 6, 77, 5));
    EXPECT_EQ(box->getParentComponent(), Find("Page Two"));
    EXPECT_EQ(Children("Page Three"), 0);

    // The connection that waited with the page shows the third page, which
    // builds its own group: its default shows the second of its components.
    auto* button = dynamic_cast<Button*>(Find("Two Button"));
    ASSERT_NE(button, nullptr);
    button->SetToggleState(true);
    EXPECT_EQ(pages.GetActivePage(), 2);
    ASSERT_EQ(Children("Page Three"), 2);
    ASSERT_NE(Group("Three Group"), nullptr);
    EXPECT_FALSE(Find("Three Box")->isVisible());
    EXPECT_TRUE(Find("Three Other")->isVisible());
    EXPECT_EQ(mBuilder->GetWaitingPageCount(), 0u);
    EXPECT_TRUE(mLog.LinesWith("Error").empty());
}

TEST_F(PagesBuiltWhenShown, ALookUpOfAWaitingNameBuildsItsPageAndNothingElse)
{
    ASSERT_TRUE(mBuilt) << mBuilder->GetBuildError();
    // A look-up of an action the page declares, then of a component.
    ASSERT_NE(mBuilder->GetShared().mActions.find("Three Group"), mBuilder->GetShared().mActions.end());
    EXPECT_EQ(Children("Page Three"), 2);
    EXPECT_EQ(Children("Page Two"), 0);
    ui::SmartComponent* box = Find("Three Box");
    ASSERT_NE(box, nullptr);
    // Built for the look-up, the page stays hidden.
    EXPECT_FALSE(Find("Page Three")->isVisible());
    EXPECT_EQ(mBuilder->GetShared().mComponents.count("Two Button"), 1u);
    EXPECT_EQ(Children("Page Two"), 2);
    // A name no page declares builds nothing.
    EXPECT_EQ(Find("Nowhere"), nullptr);
    EXPECT_EQ(mBuilder->GetWaitingPageCount(), 0u);
}

TEST_F(PagesBuiltWhenShown, AWalkOfTheWholeTreeBuildsEveryPage)
{
    ASSERT_TRUE(mBuilt) << mBuilder->GetBuildError();
    EXPECT_TRUE(mBuilder->BuildWaitingPages());
    EXPECT_EQ(Children("Page One"), 1);
    EXPECT_EQ(Children("Page Two"), 2);
    EXPECT_EQ(Children("Page Three"), 2);
    EXPECT_EQ(mBuilder->GetWaitingPageCount(), 0u);
    // Each page once: building again changes nothing.
    EXPECT_TRUE(mBuilder->BuildWaitingPages());
    EXPECT_EQ(Children("Page Two"), 2);
}

TEST_F(PagesBuiltWhenShown, AWaitingPageIsFoundByItsTitlesWithTheConstantsApplied)
{
    // In either constant syntax a look-up of a title as written, before its
    // constant is applied, builds nothing; the applied title builds its page.
    const struct
    {
        const char* file;
        const char* written;
        std::size_t waiting;
    } cases[] = {{"pages-when-shown.xml", "${SIDE} Box", 2}, {"pages-when-shown-plain.xml", "SIDE Box", 1}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Build(c.file)) << c.file << ": " << mBuilder->GetBuildError();
        EXPECT_EQ(mBuilder->GetWaitingPageCount(), c.waiting) << c.file;
        EXPECT_EQ(Find(c.written), nullptr) << c.file;
        EXPECT_EQ(mBuilder->GetWaitingPageCount(), c.waiting) << c.file;
        EXPECT_EQ(Children("Page Two"), 0) << c.file;
        ui::SmartComponent* box = Find("Left Box");
        ASSERT_NE(box, nullptr) << c.file;
        EXPECT_EQ(box->getParentComponent(), Find("Page Two")) << c.file;
        EXPECT_EQ(Children("Page Two"), 2) << c.file;
        EXPECT_EQ(mBuilder->GetWaitingPageCount(), c.waiting - 1) << c.file;
    }
}

// ---------------------------------------------------------------- what a page's build starts
/** What the builder of these tests made and called, in order: "begin" and
    "end" of each late page's build, "made:<name>" for each "finder",
    "loaded:<name>" for each finder's InitAfterAllGUILoaded and
    "built:<name>" for each "counted" action's after-build notification. */
using Events = std::vector<std::string>;

/** "finder": looks "finds-now" up at its making and "finds-later" once the GUI is loaded. */
class Finder : public ui::SmartComponent
{
public:
    Finder(const std::string& name, std::string later, Events& events)
        : SmartComponent(name), mLater(std::move(later)), mEvents(events)
    {
    }
    void InitAfterAllGUILoaded(ui::SShared& shared) override
    {
        SmartComponent::InitAfterAllGUILoaded(shared);
        mEvents.push_back("loaded:" + GetName());
        if (!mLater.empty())
            mFound = ui::GetRequiredComponent(shared, mLater, GetName(), "");
    }
    ui::SmartComponent* mFound = nullptr;

private:
    std::string mLater;
    Events& mEvents;
};

/** "counted": looks "watch" and each child's "title" up at its making. */
class Counted : public ui::ISmartComponentListener
{
public:
    Counted(const std::string& name, Events& events) : ISmartComponentListener(name), mEvents(events) {}
    void OnGUIBuilt() override { mEvents.push_back("built:" + GetName()); }
    std::vector<ui::SmartComponent*> mFound;

private:
    Events& mEvents;
};

class RecordingBuilder : public ui::UIBuilder
{
public:
    RecordingBuilder(ui::IUIPresetManager* presets, ui::IMidiAssignmentLayout* midi, ui::SmartComponent* root,
                     Events& events)
        : UIBuilder(presets, midi, root, 0), mEvents(events)
    {
    }
    ui::SmartComponent* CreateProductWidget(const Node* element, const std::string& name, bool& buildChildren) override
    {
        if (std::string(element->name()) != "finder")
            return UIBuilder::CreateProductWidget(element, name, buildChildren);
        buildChildren = false;
        mEvents.push_back("made:" + name);
        const auto* later = element->first_attribute("finds-later");
        auto finder = std::make_unique<Finder>(name, later != nullptr ? later->value() : "", mEvents);
        if (const auto* now = element->first_attribute("finds-now"))
            finder->mFound = ui::GetRequiredComponent(GetShared(), now->value(), name, "");
        return finder.release();
    }
    ui::ISmartComponentListener* CreateCustomAction(const Node* element, const std::string& name) override
    {
        if (std::string(element->name()) != "counted")
            return nullptr;
        auto counted = std::make_unique<Counted>(name, mEvents);
        if (const auto* watch = element->first_attribute("watch"))
            counted->mFound.push_back(ui::GetRequiredComponent(GetShared(), watch->value(), name, ""));
        for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
            counted->mFound.push_back(
                ui::GetRequiredComponent(GetShared(), child->first_attribute("title")->value(), name, ""));
        return counted.release();
    }
    void BeginLatePage() override { mEvents.push_back("begin"); }
    void EndLatePage() override { mEvents.push_back("end"); }

private:
    Events& mEvents;
};

class PagesBuildingPages : public BuilderFixture
{
protected:
    bool BuildRecorded(const std::string& file)
    {
        mBuilder.reset();
        mBuilder = std::make_unique<RecordingBuilder>(&mPresets, &mMidi, mRoot.get(), mEvents);
        return mBuilder->BuildUI(DataFolder() + file, "", "", true, nullptr);
    }
    int Children(const std::string& page)
    {
        return mBuilder->GetShared().mComponents.at(page)->getNumChildComponents();
    }
    Counted* Action(const std::string& name)
    {
        const auto& actions = mBuilder->GetShared().mActions;
        return actions.HasBuilt(name) ? dynamic_cast<Counted*>(actions.find(name)->second) : nullptr;
    }
    long Count(const std::string& event) const { return std::count(mEvents.begin(), mEvents.end(), event); }
    /** Where the event stands in the record (its size when absent). */
    std::size_t At(const std::string& event) const
    {
        return static_cast<std::size_t>(std::find(mEvents.begin(), mEvents.end(), event) - mEvents.begin());
    }

    Events mEvents;
};

TEST_F(PagesBuildingPages, AWaitingNameLookedUpOnceTheGUIIsLoadedBuildsItsPageWhoseActionsHearTheBuildOnce)
{
    ASSERT_TRUE(BuildRecorded("pages-finishing.xml")) << mBuilder->GetBuildError();
    // The finder under the pages found the far page's widget: that page was
    // built for it, stays hidden, and its action was told of the build once.
    auto* finder = dynamic_cast<Finder*>(Find("Finder"));
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(finder->mFound, mBuilder->GetShared().mComponents.at("Far Box"));
    EXPECT_EQ(Children("Page Far"), 1);
    EXPECT_FALSE(Find("Page Far")->isVisible());
    ASSERT_NE(Action("Far Counter"), nullptr);
    EXPECT_EQ(Action("Far Counter")->mFound.front(), mBuilder->GetShared().mComponents.at("Far Box"));
    EXPECT_EQ(Count("built:Far Counter"), 1) << ::testing::PrintToString(mEvents);
    EXPECT_EQ(Count("loaded:Finder"), 1);
    // The other two pages wait, and with them the actions naming their
    // widgets, also the one that names it only through a child's title.
    EXPECT_EQ(Children("Page Near"), 0);
    EXPECT_EQ(Children("Page Last"), 0);
    EXPECT_EQ(Action("Titled Counter"), nullptr);
    EXPECT_EQ(Action("Last Counter"), nullptr);
    EXPECT_EQ(mBuilder->GetWaitingPageCount(), 2u);
}

TEST_F(PagesBuildingPages, APageWhoseBuildBuildsTheLastWaitingPageGoesOnAndBothGetOneFinishing)
{
    ASSERT_TRUE(BuildRecorded("pages-finishing.xml")) << mBuilder->GetBuildError();
    mEvents.clear();
    Find("Page Near")->setVisible(true);
    // The near page's first child built the last page; the near page's build
    // went on with the element after it (its document still there).
    EXPECT_EQ(Children("Page Near"), 2);
    EXPECT_EQ(Children("Page Last"), 2);
    ASSERT_NE(Find("Near After"), nullptr);
    EXPECT_EQ(dynamic_cast<Finder*>(Find("Near Finder"))->mFound, Find("Last Box"));
    EXPECT_FALSE(Find("Page Last")->isVisible());
    EXPECT_EQ(mBuilder->GetWaitingPageCount(), 0u);
    // One late build: the parameters' refresh opens before anything of either
    // page is made and closes after every finishing call, once.
    EXPECT_EQ(Count("begin"), 1) << ::testing::PrintToString(mEvents);
    EXPECT_EQ(Count("end"), 1) << ::testing::PrintToString(mEvents);
    EXPECT_EQ(At("begin"), 0u) << ::testing::PrintToString(mEvents);
    EXPECT_EQ(mEvents.back(), "end") << ::testing::PrintToString(mEvents);
    for (const char* name : {"Near Finder", "Last Finder"})
    {
        EXPECT_EQ(Count(std::string("made:") + name), 1) << name;
        EXPECT_EQ(Count(std::string("loaded:") + name), 1) << name << ::testing::PrintToString(mEvents);
    }
    for (const char* name : {"Near Counter", "Last Counter", "Titled Counter"})
    {
        ASSERT_NE(Action(name), nullptr) << name;
        EXPECT_EQ(Count(std::string("built:") + name), 1) << name << ::testing::PrintToString(mEvents);
    }
    EXPECT_EQ(Action("Titled Counter")->mFound.front(), Find("Last Finder"));
    EXPECT_EQ(Count("built:Far Counter"), 0);
    EXPECT_TRUE(mLog.LinesWith("Error").empty());
}

TEST_F(PagesBuildingPages, AConnectionToEveryNameMadeByALoopReachesAPageBuiltLater)
{
    ASSERT_TRUE(BuildRecorded("pages-wildcard-loop.xml")) << mBuilder->GetBuildError();
    auto* lamp = dynamic_cast<Button*>(Find("Lamp Two"));
    ASSERT_NE(lamp, nullptr);
    ASSERT_FALSE(lamp->GetToggleState());
    dynamic_cast<Button*>(Find("Switch"))->SetToggleState(true);
    EXPECT_TRUE(dynamic_cast<Button*>(Find("Lamp One"))->GetToggleState());
    EXPECT_TRUE(lamp->GetToggleState());
}

TEST_F(PagesBuildingPages, ALateBuildThatFailsKeepsWhatWaitedForThePageAndReadsItsOwnDocument)
{
    ASSERT_TRUE(BuildRecorded("pages-failing.xml")) << mBuilder->GetBuildError();
    // A second document, in the plain syntax, read by the same builder.
    ASSERT_TRUE(mBuilder->BuildUI(DataFolder() + "pages-other.xml", "", "", true, nullptr))
        << mBuilder->GetBuildError();
    ASSERT_EQ(mBuilder->GetShared().mSyntaxVersion, 1);
    ui::SmartComponent* joined = nullptr;
    int calls = 0;
    ASSERT_TRUE(mBuilder->GetShared().WhenBuilt("Left Box", [&](ui::SmartComponent* component) {
        joined = component;
        ++calls;
    }));
    mEvents.clear();
    Find("Page Bad")->setVisible(true);

    // The first child was made in its document's macro syntax; the second
    // failed, and the failure went no further.
    ui::SmartComponent* box = Find("Left Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParentComponent(), Find("Page Bad"));
    EXPECT_EQ(Find("Bad Box"), nullptr);
    // What waited for the page's widget heard of it, the action that waited
    // with the page was built and told, and the late build was closed.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(joined, box);
    ASSERT_NE(Action("Bad Counter"), nullptr);
    EXPECT_EQ(Action("Bad Counter")->mFound.front(), box);
    EXPECT_EQ(Count("built:Bad Counter"), 1) << ::testing::PrintToString(mEvents);
    EXPECT_EQ(Count("end"), 1);
    EXPECT_EQ(mBuilder->GetWaitingPageCount(), 0u);
    // The log names the page's own file and the tooltip container that is nowhere.
    const auto lines = mLog.LinesWith("Nowhere");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines.front(), ::testing::HasSubstr("Page Bad"));
    EXPECT_THAT(lines.front(), ::testing::HasSubstr("pages-failing.xml"));
    EXPECT_THAT(lines.front(), ::testing::Not(::testing::HasSubstr("pages-other.xml")));
}
} // namespace
