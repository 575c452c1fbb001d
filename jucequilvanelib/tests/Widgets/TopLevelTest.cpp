// A "toplevel" and a "window" on a virtual X server: shown, a top-level is centred in its parent,
// stays above its siblings and takes the keyboard focus; Escape without
// modifiers hides it and gives the focus back to the component that had it.
// A window draws its title bar and places its close button, which closes it.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ParamFixture.h"

#include "widgets/buttons/Button.h"
#include "widgets/frame/ATopLevelComponent.h"
#include "widgets/frame/AWindow.h"

#include <boost/any.hpp>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::ATopLevelComponent;
using Quilvane::JuceQuilvaneLib::AWindow;
using Quilvane::JuceQuilvaneLib::Button;

class TopLevelTest : public WidgetFixture
{
};

TEST_F(TopLevelTest, AShownTopLevelTakesTheFocusAboveItsSiblingsAndEscapeGivesItBack)
{
    ASSERT_TRUE(Build("toplevel.xml")) << mBuilder->GetBuildError();
    ShowInWindow();
    auto& dialog = BuiltAs<ATopLevelComponent>("Dialog");
    auto& before = BuiltAs<Button>("Before");
    before.setWantsKeyboardFocus(true);
    before.grabKeyboardFocus();
    ASSERT_TRUE(before.hasKeyboardFocus(false));
    EXPECT_FALSE(dialog.isVisible());

    dialog.Show();
    EXPECT_TRUE(dialog.isShowing());
    EXPECT_TRUE(dialog.hasKeyboardFocus(true));
    EXPECT_TRUE(dialog.isAlwaysOnTop());
    EXPECT_EQ(dialog.getBounds(), juce::Rectangle<int>(100, 100, 200, 100));
    auto* panel = dialog.getParentComponent();
    EXPECT_EQ(panel->getIndexOfChildComponent(&dialog), panel->getNumChildComponents() - 1);

    // Shift+Escape is not the closing key.
    EXPECT_FALSE(dialog.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(before.hasKeyboardFocus(false));
}
TEST_F(TopLevelTest, AWindowPlacesItsCloseButtonOnTheTitleBarAndClosesThroughIt)
{
    ASSERT_TRUE(Build("window.xml")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    auto& small = BuiltAs<AWindow>("Small");
    Button* close = small.GetCloseButton();
    ASSERT_NE(close, nullptr);
    // Title height 26: a 40 pixel button overhanging the bar.
    EXPECT_EQ(close->getBounds(), juce::Rectangle<int>(200 - 40 + 7, -7, 40, 40));
    auto& tall = BuiltAs<AWindow>("Tall");
    EXPECT_EQ(tall.GetCloseButton()->getBounds(), juce::Rectangle<int>(200 - 50 - 5, 5, 50, 50));

    tall.Show();
    const juce::Image image = tall.createComponentSnapshot(tall.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(image.getPixelAt(120, 30), juce::Colour(0xFF102030));
    EXPECT_EQ(image.getPixelAt(100, 60), juce::Colour(0xFFFF0000));
    tall.Hide();

    small.Show();
    ASSERT_TRUE(small.isShowing());
    ui::SignalInfo slot;
    ASSERT_TRUE(small.GetSlot("CloseOrOpenCloseButton", slot));
    boost::any_cast<ui::SlotFunction<void(int)>>(slot.mObject)(1);
    EXPECT_FALSE(close->isVisible());
    boost::any_cast<ui::SlotFunction<void(int)>>(slot.mObject)(0);
    EXPECT_TRUE(close->isVisible());

    // A click on the close button (it takes clicks where it paints).
    const auto centre = mRoot->getLocalPoint(close, close->getLocalBounds().getCentre()).toFloat();
    Pointer(peer, centre, true);
    Pointer(peer, centre, false);
    EXPECT_FALSE(small.isVisible());
}

TEST_F(TopLevelTest, AWindowWithoutItsTitleIsABuildError)
{
    EXPECT_FALSE(Build("window-no-title.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("Attribute (window-title) required not defined"), std::string::npos)
        << mBuilder->GetBuildError();
}
} // namespace
