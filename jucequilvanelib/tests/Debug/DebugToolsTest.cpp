// The debug window's tools over a built GUI shown on a (virtual) desktop: an
// Alt-click picks a widget for the component mover and the parameter editor,
// a Shift-drag, the arrow keys and typed numbers move it (read back from the
// rendered pixels), the log-level panel changes a category's level, and
// closing the window leaves no listener behind.

#include "../Widgets/ParamFixture.h"

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"
#include "debug/DebugWindow.h"
#include "widgets/buttons/ButtonControlled.h"
#include "widgets/sliders/Slider.h"

#include "BareXServer.h"
#include "ScratchFolder.h"
#include "CLog.h"

#include <gmock/gmock.h>

namespace debugtoolstest
{
using namespace widgetstest;
namespace jql = Quilvane::JuceQuilvaneLib;
using jql::Debug::DebugController;
using jql::Debug::DebugWindow;

constexpr juce::uint32 kPanelColour = 0xFF101010u;
constexpr juce::uint32 kKnobColour = 0xFF20C040u;
constexpr auto kAlt = juce::ModifierKeys::altModifier;
constexpr auto kShift = juce::ModifierKeys::shiftModifier;

class DebugToolsTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("debug-tools.xml")) << mBuilder->GetBuildError();
        mPeer = &ShowInWindow();
        mBuilder->DebugTools().OpenDebugWindow(false);
        mWindow = dynamic_cast<DebugWindow*>(mBuilder->DebugTools().GetDebugWindow());
        ASSERT_NE(mWindow, nullptr);
        // Beside the root's window, which the pointer events must reach.
        mWindow->setTopLeftPosition(450, 0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        mBuilder->DebugTools().CloseDebugWindow();
        mRoot->removeFromDesktop();
    }

    DebugController& Controller() { return mWindow->GetController(); }
    std::string Mover(const std::string& row) { return Controller().GetComponentMover().GetRowText(row); }
    std::string Param(const std::string& row) { return Controller().GetParamEditor().GetRowText(row); }

    /** The pointer at a point of the root's window, with the modifiers and
        the left button down or up. */
    void Pointer(juce::Point<float> at, juce::ModifierKeys mods, bool down)
    {
        // The keys held, as the windowing system records them for the toolkit.
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        mTime += 20;
        mPeer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                down ? mods.withFlags(juce::ModifierKeys::leftButtonModifier) : mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                mTime);
    }
    /** A click on the centre of the component, far in time from the one before. */
    void Click(juce::Component& component, juce::ModifierKeys mods)
    {
        mTime += 1000;
        const juce::Point<float> at =
            mRoot->getLocalPoint(&component, component.getLocalBounds().getCentre()).toFloat();
        Pointer(at, mods, true);
        Pointer(at, mods, false);
    }
    /** A press on the component's centre dragged `dx` pixels in steps, with Shift. */
    void ShiftDrag(juce::Component& component, float dx)
    {
        mTime += 1000;
        const juce::Point<float> at =
            mRoot->getLocalPoint(&component, component.getLocalBounds().getCentre()).toFloat();
        Pointer(at, kShift, true);
        for (int step = 1; step <= 5; ++step)
            Pointer(at.translated(dx * static_cast<float>(step) / 5.0f, 0.0f), kShift, true);
        Pointer(at.translated(dx, 0.0f), kShift, false);
    }
    /** A plain click on the centre of a component of the debug window, through its window. */
    void ClickInDebugWindow(juce::Component& component)
    {
        juce::ComponentPeer* peer = mWindow->getPeer();
        ASSERT_NE(peer, nullptr);
        const juce::Point<float> at =
            peer->getComponent().getLocalPoint(&component, component.getLocalBounds().getCentre()).toFloat();
        mTime += 1000;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                               juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, mTime);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, {},
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               mTime + 20);
    }
    /** The root as painted now. */
    juce::Image Painted() { return mRoot->createComponentSnapshot(mRoot->getLocalBounds(), true, 1.0f); }
    /** Types the text into a mover row and presses Return, as a user does. */
    void Type(const std::string& row, const std::string& text)
    {
        juce::TextEditor& editor = Controller().GetComponentMover().FindRow(row)->GetTextEditor();
        editor.setText(text, true);
        editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }

    juce::ComponentPeer* mPeer = nullptr;
    DebugWindow* mWindow = nullptr;
};

TEST_F(DebugToolsTest, AnAltClickPicksTheKnobForTheMoverAndTheParameterEditor)
{
    auto& knob = BuiltAs<jql::Slider>("Knob");
    mBuilder->Controller(kPan)->mValue = 0.5f;

    // A plain click reaches the knob but changes nothing in the tools.
    Click(knob, {});
    EXPECT_EQ(Controller().GetSelectedComponent(), nullptr);
    EXPECT_EQ(Mover("title"), "");
    EXPECT_EQ(Param("param"), "");

    Click(knob, kAlt);
    EXPECT_EQ(Controller().GetSelectedComponent(), &knob);
    EXPECT_TRUE(knob.IsDebugSelected());
    EXPECT_TRUE(knob.IsHighlighted());
    EXPECT_EQ(Mover("title"), "Knob");
    EXPECT_EQ(std::vector<std::string>({Mover("x"), Mover("y"), Mover("w"), Mover("h")}),
              std::vector<std::string>({"10", "20", "100", "50"}));
    EXPECT_EQ(Param("param"), "p4");
    EXPECT_EQ(Param("val"), "0.5000");
    EXPECT_EQ(Performed(kPan), std::vector<float>{});

    // Alt-clicking it again ends the selection a little later, not at once.
    Click(knob, kAlt);
    EXPECT_EQ(Controller().GetSelectedComponent(), &knob);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
    EXPECT_EQ(Controller().GetSelectedComponent(), nullptr);
    EXPECT_FALSE(knob.IsDebugSelected());
    EXPECT_FALSE(knob.IsHighlighted());
    EXPECT_EQ(Mover("title"), "");
    EXPECT_EQ(Param("val"), "");
}

TEST_F(DebugToolsTest, AnAltClickOnAButtonSelectsItWithoutTogglingIt)
{
    auto& power = BuiltAs<jql::ButtonControlled>("Power");
    ASSERT_FALSE(power.GetToggleState());
    Click(power, kAlt);
    EXPECT_EQ(Controller().GetSelectedComponent(), &power);
    EXPECT_FALSE(power.GetToggleState());
    EXPECT_EQ(Kinds(kVolume), std::vector<std::string>{});
    EXPECT_EQ(Param("param"), "p3");
    // Shift-dragging the selection moves it and does not toggle it either.
    ShiftDrag(power, -40.0f);
    EXPECT_EQ(power.getX(), 110);
    EXPECT_FALSE(power.GetToggleState());
    // A plain click still operates it.
    Click(power, {});
    EXPECT_TRUE(power.GetToggleState());
}

TEST_F(DebugToolsTest, AShiftDragMovesTheKnobInsideItsPanelAndItsPixelsGoAlong)
{
    auto& knob = BuiltAs<jql::Slider>("Knob");
    Click(knob, kAlt);
    ASSERT_EQ(Controller().GetSelectedComponent(), &knob);
    const juce::Image before = Painted();
    // The selection's translucent highlight lies over the knob.
    EXPECT_TRUE(ColoursNear(before.getPixelAt(15, 25), juce::Colour(kKnobColour), 32));
    EXPECT_TRUE(ColoursNear(before.getPixelAt(295, 25), juce::Colour(kPanelColour), 8));

    // 500 pixels to the right stop at the panel's right edge: 300 - 100.
    ShiftDrag(knob, 500.0f);
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(200, 20, 100, 50));
    EXPECT_EQ(Mover("x"), "200");
    EXPECT_EQ(Performed(kPan), std::vector<float>{}) << "the knob moved, its value did not";
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    const juce::Image moved = Painted();
    EXPECT_TRUE(ColoursNear(moved.getPixelAt(15, 25), juce::Colour(kPanelColour), 8));
    EXPECT_TRUE(ColoursNear(moved.getPixelAt(295, 25), juce::Colour(kKnobColour), 32));
    // What the pixels show, for a look at the moved knob.
    juce::FileOutputStream png(juce::File(testsupport::FreshScratchFolder("debug-tools")).getChildFile("moved.png"));
    juce::PNGImageFormat().writeImageToStream(moved, png);
    // The panel's next layout keeps it where it was put.
    BuiltAs<ui::SmartComponent>("Panel").LayoutChildren();
    EXPECT_EQ(knob.getX(), 200);

    ShiftDrag(knob, -500.0f);
    EXPECT_EQ(knob.getX(), 0);
    // Without Shift a drag turns the knob and does not move it.
    mTime += 1000;
    const juce::Point<float> centre = knob.getBounds().getCentre().toFloat();
    Pointer(centre, {}, true);
    Pointer(centre.translated(40.0f, -40.0f), {}, true);
    Pointer(centre.translated(40.0f, -40.0f), {}, false);
    EXPECT_EQ(knob.getX(), 0);
    EXPECT_FALSE(Performed(kPan).empty());
}

TEST_F(DebugToolsTest, ArrowKeysAfterAShiftPressNudgeTheKnobByOnePixel)
{
    auto& knob = BuiltAs<jql::Slider>("Knob");
    Click(knob, kAlt);
    auto& mover = Controller().GetComponentMover();
    // A Shift press on the selection is what hands the mover the keys.
    ShiftDrag(knob, 0.0f);
    struct Case
    {
        int mKey;
        juce::Point<int> mExpected;
    };
    for (const Case& c : {Case{juce::KeyPress::leftKey, {9, 20}}, Case{juce::KeyPress::downKey, {9, 21}},
                          Case{juce::KeyPress::rightKey, {10, 21}}, Case{juce::KeyPress::upKey, {10, 20}}})
    {
        EXPECT_TRUE(mover.keyPressed(juce::KeyPress(c.mKey)));
        EXPECT_EQ(knob.getPosition(), c.mExpected);
    }
    EXPECT_FALSE(mover.keyPressed(juce::KeyPress('a')));
    knob.setTopLeftPosition(0, 0);
    EXPECT_TRUE(mover.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_EQ(knob.getX(), 0);
}

TEST_F(DebugToolsTest, TypedBoundsMoveTheKnobAndAnUnreadableTextIsShownInItsRow)
{
    auto& knob = BuiltAs<jql::Slider>("Knob");
    Click(knob, kAlt);
    auto& mover = Controller().GetComponentMover();
    const juce::Rectangle<int> built(10, 20, 100, 50);
    ASSERT_EQ(knob.getBounds(), built);

    // An unreadable text in any row keeps all four values, even a readable
    // change waiting in another row, and is shown in its own row alone.
    const char* const rows[4] = {"x", "y", "w", "h"};
    for (const char* row : rows)
    {
        const std::string before = Mover(row);
        const bool width = std::string(row) == "w";
        const std::string other = width ? "h" : "w";
        mover.FindRow(other)->GetTextEditor().setText("140", false);
        Type(row, "2+");
        EXPECT_EQ(knob.getBounds(), built) << row;
        for (const char* shown : rows)
            EXPECT_EQ(mover.FindRow(shown)->GetError().empty(), shown != row) << row << " " << shown;
        EXPECT_EQ(Mover(row), "2+");
        // The row's number again, and the other row's, clears the message.
        mover.SetRowText(other, std::to_string(width ? built.getHeight() : built.getWidth()));
        Type(row, before);
        EXPECT_EQ(knob.getBounds(), built) << row;
        EXPECT_EQ(mover.FindRow(row)->GetError(), "") << row;
    }

    // Typed numbers are not held inside the panel.
    Type("x", "250");
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(250, 20, 100, 50));
    Type("w", "100+20");
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(250, 20, 120, 50));
    Type("x", "2+");
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(250, 20, 120, 50));
    EXPECT_FALSE(mover.FindRow("x")->GetError().empty());
    // A readable text clears the message.
    Type("x", "12.9");
    EXPECT_EQ(knob.getX(), 12);
    EXPECT_EQ(mover.FindRow("x")->GetError(), "");
}

TEST_F(DebugToolsTest, TheLogLevelPanelSetsACategorysLevel)
{
    auto& panel = Controller().GetLogLevelEditor();
    CLog* log = CLog::GetInstance();
    struct Case
    {
        const char* mCategory;
        const char* mLevel;
        int mExpected;
    };
    // An unknown level name gives "error"; the fixture's capture keeps "gui" at debug afterwards.
    for (const Case& c :
         {Case{"gui", "error", CLog::kError}, Case{"gui", "verbose", CLog::kError}, Case{"gui", "debug", CLog::kDebug}})
    {
        panel.GetCategoryRow().GetTextEditor().setText(c.mCategory);
        panel.GetLevelRow().GetTextEditor().setText(c.mLevel);
        ClickInDebugWindow(panel.GetUpdateButton());
        int level = -1;
        EXPECT_TRUE(log->FindCategoryLevel(c.mCategory, level));
        EXPECT_EQ(level, c.mExpected) << c.mLevel;
        mLog.Clear();
        CLog::LogParts("gui", CLog::kDebug, "debug probe");
        EXPECT_EQ(mLog.LinesWith("debug probe").size(), c.mExpected == CLog::kDebug ? 1u : 0u) << c.mLevel;
    }
    // An empty level changes nothing.
    panel.GetLevelRow().GetTextEditor().setText("");
    panel.GetCategoryRow().GetTextEditor().setText("gui");
    int level = -1;
    EXPECT_TRUE(log->FindCategoryLevel("gui", level));
    EXPECT_EQ(level, CLog::kDebug);
}

TEST_F(DebugToolsTest, ClosingTheWindowWithASelectionLeavesNoListener)
{
    auto& knob = BuiltAs<jql::Slider>("Knob");
    std::vector<ui::SmartComponent*> components;
    std::size_t before = 0;
    for (const auto& [name, component] : mBuilder->GetShared().mComponents)
        components.push_back(component);
    Click(knob, kAlt);
    ASSERT_TRUE(knob.IsDebugSelected());
    for (ui::SmartComponent* component : components)
        before += component->GetListeners().size();
    EXPECT_GE(before, components.size() + 2) << "the window and both panels listen";

    mBuilder->DebugTools().ToggleDebugWindow(false);
    EXPECT_EQ(mBuilder->DebugTools().GetDebugWindow(), nullptr);
    std::size_t after = 0;
    for (ui::SmartComponent* component : components)
        after += component->GetListeners().size();
    EXPECT_EQ(after, 0u);
    EXPECT_FALSE(knob.IsDebugSelected());
    EXPECT_FALSE(knob.IsHighlighted());
}

TEST_F(DebugToolsTest, ASelectedComponentThatGoesLeavesNoSelection)
{
    auto& panel = BuiltAs<ui::SmartComponent>("Panel");
    auto extra = std::make_unique<ui::SmartComponent>("Extra");
    extra->setBounds(20, 150, 50, 30);
    panel.addAndMakeVisible(*extra);
    extra->AddListener(&Controller());
    Controller().GetComponents().insert(extra.get());
    Click(*extra, kAlt);
    ASSERT_EQ(Controller().GetSelectedComponent(), extra.get());
    EXPECT_EQ(Mover("title"), "Extra");
    extra.reset();
    EXPECT_EQ(Controller().GetSelectedComponent(), nullptr);
    EXPECT_EQ(Controller().GetComponentMover().GetWatchedComponent(), nullptr);
    EXPECT_EQ(Controller().GetParamEditor().GetWatchedComponent(), nullptr);
    EXPECT_EQ(Mover("title"), "");
}

/** Counts the requests to repaint the whole of the component it caches
    (JUCE hands every repaint to a component's cached image first), and
    draws the component as it is. */
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter(juce::Component& owner) : mOwner(owner) {}
    void paint(juce::Graphics& g) override { mOwner.paintEntireComponent(g, true); }
    bool invalidateAll() override
    {
        ++mWholeRepaints;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& /*area*/) override { return true; }
    void releaseResources() override {}

    juce::Component& mOwner;
    int mWholeRepaints = 0;
};

TEST_F(DebugToolsTest, RepaintZonesOnThenOffRepaintTheEditorsRootOnce)
{
    namespace ui = jql::DeclarativeUI;
    ui::ViewComp root("View Component");
    root.setSize(200, 100);
    ui::BaseView view(nullptr, &root, true);
    root.setTopLeftPosition(0, 400);
    root.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    root.setVisible(true);
    auto* counter = new RepaintCounter(root);
    root.setCachedComponentImage(counter);
    ui::BaseView* const before = Controller().GetBaseView();
    Controller().SetBaseView(&view);
    jql::Button& zones = Controller().GetRepaintZonesButton();
    struct Step
    {
        bool mOn;
        int mRepaints;
    };
    // Switching on waits for the next repaint to colour it; off clears the colours with one repaint.
    for (const Step& step : {Step{true, 0}, Step{false, 1}})
    {
        counter->mWholeRepaints = 0;
        ClickInDebugWindow(zones);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        EXPECT_EQ(zones.GetToggleState(), step.mOn);
        EXPECT_EQ(root.IsRepaintHighlight(), step.mOn);
        EXPECT_EQ(counter->mWholeRepaints, step.mRepaints) << (step.mOn ? "on" : "off");
    }
    Controller().SetBaseView(before);
    root.setCachedComponentImage(nullptr);
    root.removeFromDesktop();
}

TEST_F(DebugToolsTest, TheControllersButtonsSitOnAFifthAHalfAndFourFifths)
{
    DebugController& controller = Controller();
    controller.setSize(500, 680);
    EXPECT_EQ(controller.GetRebuildButton().getBounds(), juce::Rectangle<int>(30, 630, 140, 35));
    EXPECT_EQ(controller.GetRepaintZonesButton().getBounds(), juce::Rectangle<int>(180, 630, 140, 35));
    EXPECT_EQ(controller.GetWidgetEditorButton().getBounds(), juce::Rectangle<int>(330, 630, 140, 35));
    EXPECT_EQ(controller.GetComponentMover().getBounds(), juce::Rectangle<int>(0, 0, 500, 250));
    EXPECT_EQ(controller.GetComponentMover().FindRow("h")->getBounds(), juce::Rectangle<int>(50, 210, 350, 40));
    EXPECT_EQ(controller.GetRebuildButton().GetText(), "Rebuild");
    EXPECT_EQ(controller.GetRepaintZonesButton().GetText(), "Show Repaint Zones");
}
} // namespace debugtoolstest
