// Window resizer buttons grow the editor's root view by their sizes while
// they are on and shrink it back when turned off; a resolution change applies
// the buttons that are on again, and a button without a root view retries.

#include "ParamFixture.h"

#include "DeclarativeUI/ViewComp.h"
#include "widgets/frame/WindowResizerButtons.h"

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::WindowResizerButton;
using Quilvane::JuceQuilvaneLib::WindowResizerButtonControlled;

class WindowResizerButtonTest : public WidgetFixture
{
protected:
    WindowResizerButtonTest() : mView("view")
    {
        mView.SetSize(400, 300);
        mView.addAndMakeVisible(*mRoot);
    }
    ~WindowResizerButtonTest() override
    {
        if (mRoot != nullptr)
            mView.removeChildComponent(mRoot.get());
    }

    ui::ViewComp mView;
};

TEST_F(WindowResizerButtonTest, TurningAButtonOnAndOffReturnsTheRootToItsSize)
{
    ASSERT_TRUE(Build("resizerbuttons.xml")) << mBuilder->GetBuildError();
    auto& grow = BuiltAs<WindowResizerButton>("Grow");
    EXPECT_EQ(mBuilder->Resolutions().GetResolutionListeners().size(), 2u);
    grow.SetToggleState(true);
    EXPECT_EQ(mView.getWidth(), 700);
    EXPECT_EQ(mView.GetRequestedHeight(), 350);
    grow.SetToggleState(false);
    EXPECT_EQ(mView.getWidth(), 400);
    EXPECT_EQ(mView.GetRequestedHeight(), 300);

    // A resolution change re-applies the buttons that are on: here the bound one.
    auto& bound = BuiltAs<WindowResizerButtonControlled>("Bound");
    bound.SetToggleState(true);
    EXPECT_EQ(mView.getWidth(), 500);
    mView.SetSize(400, 300);
    for (auto* resizer : mBuilder->Resolutions().GetResolutionListeners())
        resizer->OnResolutionChanged();
    EXPECT_EQ(mView.getWidth(), 500);
    EXPECT_EQ(mView.GetRequestedHeight(), 300);
}

TEST_F(WindowResizerButtonTest, WithoutARootViewTheButtonRetriesUntilOneExists)
{
    mView.removeChildComponent(mRoot.get());
    ASSERT_TRUE(Build("resizerbuttons.xml")) << mBuilder->GetBuildError();
    auto& grow = BuiltAs<WindowResizerButton>("Grow");
    grow.SetToggleState(true);
    EXPECT_TRUE(grow.IsPending());
    EXPECT_EQ(mView.getWidth(), 400);
    mView.addAndMakeVisible(*mRoot);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
    EXPECT_FALSE(grow.IsPending());
    EXPECT_EQ(mView.getWidth(), 700);
}

TEST_F(WindowResizerButtonTest, ButtonsLeaveTheBuilderAndOutliveIt)
{
    ASSERT_TRUE(Build("resizerbuttons.xml")) << mBuilder->GetBuildError();
    mView.removeChildComponent(mRoot.get());
    mRoot.reset();
    EXPECT_TRUE(mBuilder->Resolutions().GetResolutionListeners().empty());

    // The tree outlives its builder: the buttons must not touch its list afterwards.
    mRoot = std::make_unique<ui::SmartComponent>("root");
    mRoot->setSize(400, 300);
    MakeBuilder();
    ASSERT_TRUE(Build("resizerbuttons.xml")) << mBuilder->GetBuildError();
    mBuilder.reset();
    mRoot.reset();
}
} // namespace
