// The debug tool window on a real (virtual) desktop: opening and closing it by
// toggle, by its own close button and with the builder, and the resolution
// chosen for the display that shows the root.

#include "DebugToolsSupport.h"

#include "DeclarativeUI/UIBuilder.h"
#include "debug/DebugWindow.h"

#include "BareXServer.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::Debug::DebugWindow;
using std::pair;

class DebugWindowOnDesktop : public DebugToolsFixture
{
protected:
    DebugWindow* Window() { return dynamic_cast<DebugWindow*>(mBuilder->DebugTools().GetDebugWindow()); }
};

TEST_F(DebugWindowOnDesktop, TogglingOpensAndClosesTheWindow)
{
    const auto components = BuildComponents();
    const std::size_t all = components.size();

    mBuilder->DebugTools().ToggleDebugWindow(true);
    DebugWindow* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isAlwaysOnTop());
    EXPECT_EQ(window->getName(), "Debug Tool Window");
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(100, 100, 500, 680));
    EXPECT_EQ(window->getBackgroundColour(), juce::Colour(0xFF1B1B20));
    EXPECT_TRUE(window->GetController().IsWidgetEditorOpen());
    EXPECT_EQ(mBuilder->DebugTools().GetDebugListener(), &window->GetController());
    EXPECT_EQ(Attached(components, &window->GetController()), pair(all, all));

    // Opening again while open changes nothing.
    mBuilder->DebugTools().OpenDebugWindow(false);
    EXPECT_EQ(Window(), window);

    mBuilder->DebugTools().ToggleDebugWindow(false);
    EXPECT_EQ(mBuilder->DebugTools().GetDebugWindow(), nullptr);
    EXPECT_EQ(mBuilder->DebugTools().GetDebugListener(), nullptr);
    EXPECT_EQ(Attached(components, nullptr), pair(std::size_t{0}, std::size_t{0}));
    for (ui::SmartComponent* component : components)
        EXPECT_TRUE(component->GetListeners().empty()) << component->GetName();

    mBuilder->DebugTools().ToggleDebugWindow(false);
    ASSERT_NE(Window(), nullptr);
    EXPECT_FALSE(Window()->GetController().IsWidgetEditorOpen());
    mBuilder->DebugTools().ToggleDebugWindow(false);
}

TEST_F(DebugWindowOnDesktop, TheCloseButtonDetachesLikeTheToggle)
{
    const auto components = BuildComponents();
    mBuilder->DebugTools().OpenDebugWindow(false);
    ASSERT_NE(Window(), nullptr);
    juce::Button* close = Window()->getCloseButton();
    ASSERT_NE(close, nullptr);
    // A click is delivered through the message loop.
    close->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_EQ(mBuilder->DebugTools().GetDebugWindow(), nullptr);
    EXPECT_EQ(mBuilder->DebugTools().GetDebugListener(), nullptr);
    for (ui::SmartComponent* component : components)
    {
        EXPECT_TRUE(component->GetListeners().empty()) << component->GetName();
        EXPECT_FALSE(component->IsInspected()) << component->GetName();
    }
}

TEST_F(DebugWindowOnDesktop, TheBuilderTakesItsWindowAlong)
{
    const auto components = BuildComponents();
    mBuilder->DebugTools().OpenDebugWindow(false);
    ASSERT_NE(Window(), nullptr);
    mBuilder.reset();
    for (ui::SmartComponent* component : components)
    {
        EXPECT_TRUE(component->GetListeners().empty()) << component->GetName();
        EXPECT_FALSE(component->IsInspected()) << component->GetName();
    }
}

TEST_F(DebugWindowOnDesktop, TheResolutionFitsTheDisplayShowingTheRoot)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint({0, 0});
    ASSERT_NE(display, nullptr);
    const juce::Rectangle<int> area = display->userArea;
    ASSERT_TRUE(Build("resolutions-image-sets.xml")) << mBuilder->GetBuildError();
    // 300 x 200, 600 x 400 and 900 x 600: the largest below the user area.
    std::string expected = "50%";
    for (const auto& resolution : mBuilder->Resolutions().GetResolutions())
        if (resolution.mWidth < area.getWidth() * display->scale && resolution.mHeight < area.getHeight())
            expected = resolution.mName;
    mRoot->setTopLeftPosition(area.getPosition());
    mBuilder->Resolutions().FitResolutionToDisplay();
    EXPECT_EQ(mBuilder->Resolutions().GetCurrentResolutionName(), expected);
    EXPECT_EQ(expected, "150%") << "the virtual screen is 1920 x 1080";
}
} // namespace
