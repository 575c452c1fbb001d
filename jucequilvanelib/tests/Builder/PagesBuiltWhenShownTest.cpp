// Pages built when first shown ("build-when-shown"): a page's children wait
// until the page is shown or a look-up asks for one of their names; the
// actions that name only what a waiting page declares wait with it.

#include "BuilderTestSupport.h"

#include "DeclarativeUI/UIBuilder.h"
#include "actions/TabbedGroup.h"
#include "widgets/buttons/Button.h"

#include <gmock/gmock.h>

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
} // namespace
