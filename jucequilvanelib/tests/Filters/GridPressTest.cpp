// A filter grid's items on a virtual X server, driven by separate presses and
// releases of the pointer: the press of the left button toggles an item and
// the grid hears the click at once, before any release; the right button and
// control leave the item as it is and are still heard; a preview item shows
// as on only while it is held; title buttons react on the press too; and a
// chip's delete cross that shows only under the pointer comes and goes with it.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FilterGridTestSupport.h"

#include "PresetBrowser/gui/SmartFilledActiveFilters.h"

namespace gridpresstest
{
using namespace gridtest;

class GridPressTest : public GridFixture
{
protected:
    GridPressTest() { EXPECT_TRUE(Build("press.xml")) << mBuilder->GetBuildError(); }

    /** One pointer event at the middle of the component: buttons held (none: a release or a move). */
    void Send(juce::Component& component, juce::ModifierKeys mods)
    {
        const juce::Point<float> centre =
            mRoot->getLocalPoint(&component, component.getLocalBounds().getCentre()).toFloat();
        SendAt(centre, mods);
    }
    void SendAt(juce::Point<float> at, juce::ModifierKeys mods)
    {
        mTime += 20;
        mRoot->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, mTime);
    }
    /** Moves the pointer far away, so that the next press is no double click. */
    void Away()
    {
        mTime += 400;
        SendAt({599.0f, 399.0f}, {});
    }
    static const juce::ModifierKeys kLeft;
    static const juce::ModifierKeys kRight;
};

const juce::ModifierKeys GridPressTest::kLeft{juce::ModifierKeys::leftButtonModifier};
const juce::ModifierKeys GridPressTest::kRight{juce::ModifierKeys::rightButtonModifier};

TEST_F(GridPressTest, ThePressTogglesTheItemAndIsReportedBeforeTheRelease)
{
    qj::SimpleFilledComponent& grid = Grid("Plain");
    grid.SetItems({"Warm", "Dark", "Soft"}, false, true);
    ShowInWindow();
    Listen(grid);
    qj::EditableButton& dark = *grid.GetItem(1);

    Send(dark, kLeft);
    EXPECT_TRUE(dark.GetToggleState()) << "on while the button is still held";
    EXPECT_EQ(mSignalLog.mLines, (std::vector<std::string>{"AddOrRemoveNames(Dark,1)", "SelectedNames(Dark)",
                                                           "ElementClicked()", "ElementClickedString(Dark)"}));
    mSignalLog.mLines.clear();
    Send(dark, {});
    EXPECT_TRUE(dark.GetToggleState());
    EXPECT_TRUE(mSignalLog.mLines.empty()) << "the release reports nothing";
    Away();

    // A press dragged off the item before its release has still toggled it.
    Send(dark, kLeft);
    SendAt({599.0f, 399.0f}, kLeft);
    SendAt({599.0f, 399.0f}, {});
    EXPECT_FALSE(dark.GetToggleState());
    EXPECT_EQ(mSignalLog.Last("AddOrRemoveNames"), "AddOrRemoveNames(Dark,0)");
    Away();
}

TEST_F(GridPressTest, TheRightButtonAndControlLeaveTheItemAsItIsButAreReported)
{
    qj::SimpleFilledComponent& grid = Grid("Plain");
    grid.SetItems({"Warm", "Dark", "Soft"}, false, true);
    ShowInWindow();
    Listen(grid);
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
    };
    const Case cases[] = {{"right button", kRight},
                          {"control and left", kLeft.withFlags(juce::ModifierKeys::ctrlModifier)}};
    for (const Case& c : cases)
    {
        qj::EditableButton& warm = *grid.GetItem(0);
        const bool before = warm.GetToggleState();
        mSignalLog.mLines.clear();
        // The window's peer takes the keys held from the server's event, before the pointer's.
        juce::ModifierKeys::currentModifiers = c.mods.withoutMouseButtons();
        Send(warm, c.mods);
        juce::ModifierKeys::currentModifiers = {};
        EXPECT_EQ(warm.GetToggleState(), before) << c.what;
        const std::string state = before ? "1" : "0";
        EXPECT_EQ(mSignalLog.mLines,
                  (std::vector<std::string>{"AddOrRemoveNames(Warm," + state + ")", "SelectedNames()",
                                            "ElementClicked()", "ElementClickedString(Warm)"}))
            << c.what;
        Send(warm, {});
        Away();
    }
    EXPECT_TRUE(grid.GetSelectedItems().empty());
}

TEST_F(GridPressTest, APreviewItemIsOnOnlyWhileHeldAndItsReleaseReportsNothing)
{
    qj::SimpleFilledComponent& grid = Grid("Momentary");
    grid.SetItems({"Warm", "Dark"}, false, true);
    ShowInWindow();
    Listen(grid);
    qj::EditableButton& warm = *grid.GetItem(0);

    Send(warm, kLeft);
    EXPECT_TRUE(warm.GetToggleState());
    EXPECT_EQ(mSignalLog.With("AddOrRemoveNames"), (std::vector<std::string>{"AddOrRemoveNames(Warm,1)"}));
    mSignalLog.mLines.clear();
    Send(warm, {});
    EXPECT_FALSE(warm.GetToggleState());
    EXPECT_TRUE(mSignalLog.mLines.empty()) << "the release reports nothing";
    Away();
}

TEST_F(GridPressTest, ATitleButtonTogglesOnThePressToo)
{
    qj::SimpleFilledComponent& grid = Grid("Titles");
    grid.SetItems({"Keys", "Pads"}, false, true);
    ShowInWindow();
    qj::Button* title = nullptr;
    for (juce::Component* child : grid.getChildren())
        if (child->getName() == "Titles title Pads")
            title = dynamic_cast<qj::Button*>(child);
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->isShowing());
    Listen(grid);
    Send(*title, kLeft);
    EXPECT_TRUE(title->GetToggleState());
    EXPECT_EQ(mSignalLog.With("ElementClickedString"), (std::vector<std::string>{"ElementClickedString(Pads)"}));
    EXPECT_EQ(mSignalLog.Last("AddOrRemoveNames"), "AddOrRemoveNames(Pads,1)");
    mSignalLog.mLines.clear();
    Send(*title, {});
    EXPECT_TRUE(mSignalLog.mLines.empty());
    Away();
}

TEST_F(GridPressTest, ACrossShownOnlyWhileHoveredFollowsThePointer)
{
    auto& strip = Grid<qj::ActiveFiltersComponent>("Chips");
    ShowInWindow();
    // The second chip takes the option before its cross is made, the first after.
    strip.SetItemCount(2);
    strip.GetItem(1)->SetDeleteButtonOnHoverOnly(true);
    strip.SetItems({"Keys", "Pads"}, false, true);
    qj::EditableButton& keys = *strip.GetItem(0);
    qj::EditableButton& pads = *strip.GetItem(1);
    ASSERT_NE(keys.GetDeleteButton(), nullptr);
    ASSERT_NE(pads.GetDeleteButton(), nullptr);
    EXPECT_TRUE(keys.GetDeleteButton()->isVisible()) << "shown by default";
    keys.SetDeleteButtonOnHoverOnly(true);
    for (qj::EditableButton* chip : {&keys, &pads})
    {
        const std::string name = chip->GetFullText();
        qj::Button& cross = *chip->GetDeleteButton();
        EXPECT_FALSE(cross.isVisible()) << name << ": hidden until the pointer comes";
        Send(*chip, {});
        Pump();
        EXPECT_TRUE(cross.isVisible()) << name;
        // Onto the cross itself: still inside the chip's group.
        Send(cross, {});
        Pump();
        EXPECT_TRUE(cross.isVisible()) << name;
        Away();
        Pump();
        EXPECT_FALSE(cross.isVisible()) << name;
    }

    // Without the option the cross stays, pointer or not.
    keys.SetDeleteButtonOnHoverOnly(false);
    EXPECT_TRUE(keys.GetDeleteButton()->isVisible());
    Send(keys, {});
    Pump();
    Away();
    Pump();
    EXPECT_TRUE(keys.GetDeleteButton()->isVisible());
}
} // namespace gridpresstest
