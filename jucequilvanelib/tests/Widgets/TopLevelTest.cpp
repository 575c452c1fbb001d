// A "toplevel" on a virtual X server: shown, it is centred in its parent,
// stays above its siblings and takes the keyboard focus; Escape without
// modifiers hides it and gives the focus back to the component that had it.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ParamFixture.h"

#include "widgets/ATopLevelComponent.h"
#include "widgets/Button.h"

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::ATopLevelComponent;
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
} // namespace
