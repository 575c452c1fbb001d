// Tooltips on a virtual X server: the tooltip panel's geometry and tooltip
// mode, the message manager's description line, timed messages and engine
// requests, and the tooltip managers that follow the pointer over registered
// widgets and show the panel once the widget's delay has passed.

#include "BareXServer.h"

#include "ParamFixture.h"

#include "DeclarativeUI/MessageManager.h"
#include "DeclarativeUI/Tooltip.h"
#include "DeclarativeUI/AutoScrollLabel.h"
#include "widgets/text/ParamTextDisplay.h"
#include "widgets/frame/TooltipComponent.h"

#include <boost/any.hpp>

#include <fstream>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::AutoScrollLabel;
using Quilvane::JuceQuilvaneLib::ParamTextDisplay;
using Quilvane::JuceQuilvaneLib::TooltipComponent;
using Quilvane::JuceQuilvaneLib::TooltipEntry;
using ui::MessageManager;
using ui::MessageManagerControlled;

/** The toolkit's timers may fire a few milliseconds early. */
constexpr int kTimerSlackMs = 15;

TooltipEntry Line(const std::string& title, const std::string& text, bool preferred = false)
{
    TooltipEntry entry;
    entry.mParamId = 7;
    entry.mTitle = title;
    entry.mText = text;
    entry.mPreferred = preferred;
    entry.mValueNumber = "0.250000";
    entry.mParamKey = "Cutoff";
    return entry;
}

/** A parent of 400 x 300 holding a panel and a target. */
class PanelTest : public ::testing::Test
{
protected:
    PanelTest() : mParent("parent"), mTarget("target"), mPanel("panel", "/nonexistent/tooltipmode.txt")
    {
        mParent.setSize(400, 300);
        mParent.addAndMakeVisible(mTarget);
        mParent.addAndMakeVisible(mPanel);
        mTarget.setBounds(100, 100, 50, 20);
        mPanel.setSize(10, 30);
    }
    void Prepare(bool onLeft = false)
    {
        mPanel.Prepare(&mTarget, mTarget.GetTooltipPosition(), 1.0f, 1.0f, 1.0f, onLeft);
    }

    ui::SmartComponent mParent;
    ui::SmartComponent mTarget;
    TooltipComponent mPanel;
};

TEST_F(PanelTest, TheBubbleIsSizedFromItsHeightAndStandsRightOfItsTarget)
{
    Prepare();
    mPanel.SetEntries({Line("T", "Bright")});
    const float text = std::ceil(mPanel.GetFont().getStringWidthFloat("Bright"));
    EXPECT_EQ(mPanel.getWidth(), static_cast<int>(std::max(60.0f, 21.0f + text) + 10.0f));
    EXPECT_EQ(mPanel.getHeight(), 30);
    EXPECT_FLOAT_EQ(mPanel.GetPointerLength(), 10.0f);
    EXPECT_FLOAT_EQ(mPanel.GetCornerSize(), 4.5f);
    // Right of the target: its right edge + 5 + the offset; centred on it + 1.
    EXPECT_EQ(mPanel.getPosition(), juce::Point<int>(150 + 5 + 1, 100 + 10 + 1 - 15));
    EXPECT_FALSE(mPanel.IsOnLeft());
    EXPECT_EQ(mPanel.GetText(), "Bright");

    // The painted bubble: body in the background colour, text colour from the panel.
    const juce::Image image = mPanel.createComponentSnapshot(mPanel.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(image.getPixelAt(mPanel.getWidth() - 4, 3), juce::Colour(0xFF000000));
    EXPECT_EQ(image.getPixelAt(1, 2).getAlpha(), 0); // beside the pointer, outside the path
}

TEST_F(PanelTest, ThePreferredLineWinsAndAnEmptyTextKeepsThePanel)
{
    Prepare();
    mPanel.SetEntries({Line("A", "first"), Line("B", "second", true)});
    EXPECT_EQ(mPanel.GetText(), "second");
    const juce::Rectangle<int> before = mPanel.getBounds();
    mPanel.SetEntries({Line("C", "")});
    EXPECT_EQ(mPanel.GetText(), "second");
    EXPECT_EQ(mPanel.getBounds(), before);
    mPanel.SetEntries({});
    EXPECT_EQ(mPanel.GetText(), "second");
}

TEST_F(PanelTest, NearTheRightBorderThePanelGoesLeftAndStaysThere)
{
    mTarget.setBounds(340, 100, 50, 20);
    Prepare();
    mPanel.SetEntries({Line("T", "Bright")});
    EXPECT_TRUE(mPanel.IsOnLeft());
    EXPECT_EQ(mPanel.getRight(), 340 - 5 + 1);
    // Sticky: room on the right again does not bring it back.
    mTarget.setBounds(100, 100, 50, 20);
    mPanel.UpdatePosition();
    EXPECT_TRUE(mPanel.IsOnLeft());
    EXPECT_EQ(mPanel.getRight(), 100 - 5 + 1);
    // The painted pointer is on the panel's right side.
    const juce::Image image = mPanel.createComponentSnapshot(mPanel.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(image.getPixelAt(mPanel.getWidth() - 7, 15), juce::Colour(0xFF000000));
    EXPECT_EQ(image.getPixelAt(mPanel.getWidth() - 2, 2).getAlpha(), 0);
}

TEST_F(PanelTest, TooltipOnLeftAndAnExplicitPositionPlaceThePanel)
{
    mTarget.GetTooltip().GetSettings().mOnLeft = true;
    Prepare(true);
    mPanel.SetEntries({Line("T", "Bright")});
    EXPECT_TRUE(mPanel.IsOnLeft());
    EXPECT_LT(mPanel.getRight(), mTarget.getX());

    mTarget.GetTooltip().GetSettings().mOnLeft = false;
    mTarget.GetTooltip().SetPopupPosition({12, 3});
    Prepare();
    mPanel.SetEntries({Line("T", "Bright")});
    EXPECT_EQ(mPanel.getPosition(), juce::Point<int>(100 + 12, 100 + 3));
}

TEST(TooltipMode, TheMarkerFileAddsKeyAndValueToParameterLines)
{
    const std::string marker = juce::File::createTempFile("tooltipmode.txt").getFullPathName().toStdString();
    std::ofstream(marker) << "";
    ui::SmartComponent parent("parent");
    parent.setSize(400, 300);
    TooltipComponent panel("panel", marker);
    parent.addAndMakeVisible(panel);
    panel.setSize(10, 30);
    EXPECT_TRUE(panel.IsTooltipMode());
    panel.SetEntries({Line("T", "Bright")});
    EXPECT_EQ(panel.GetText(), "Bright [Cutoff:0.250000]");
    TooltipEntry plain;
    plain.mText = "words";
    panel.SetEntries({plain});
    EXPECT_EQ(panel.GetText(), "words");
    std::remove(marker.c_str());

    TooltipComponent without("panel", marker);
    EXPECT_FALSE(without.IsTooltipMode());
}

TEST_F(PanelTest, AContainerIsLookedUpOnceAndFilledWithTheLine)
{
    ui::SmartComponent container("Box");
    container.setSize(80, 40);
    auto name = std::make_unique<ui::SmartComponent>("Box_param_name");
    auto value = std::make_unique<ui::SmartComponent>("Box_param_value");
    ui::SmartComponent* nameChild = name.get();
    ui::SmartComponent* valueChild = value.get();
    container.addAndMakeVisible(*name);
    container.AddChildEntry(name.get());
    container.AdoptChild(std::move(name));
    container.addAndMakeVisible(*value);
    container.AddChildEntry(value.get());
    container.AdoptChild(std::move(value));

    Prepare();
    mPanel.SetContainer(&container);
    EXPECT_EQ(container.getParentComponent(), &mPanel);
    mPanel.SetEntries({Line("Cut", "1 kHz")});
    EXPECT_EQ(nameChild->GetText(), "Cut");
    EXPECT_EQ(valueChild->GetText(), "1 kHz");
    EXPECT_EQ(mPanel.getWidth(), 80);
    EXPECT_EQ(mPanel.getHeight(), 40);
    EXPECT_EQ(mPanel.GetFillColour(), juce::Colour(0x00FFFFFFu));

    mPanel.SetContainer(nullptr);
    container.setVisible(false);
    mPanel.SetContainer(&container);
    EXPECT_TRUE(container.isVisible());
    EXPECT_EQ(mPanel.getNumChildComponents(), 1);
    mPanel.removeChildComponent(&container);
}

/** A built GUI with a message manager and a description line. */
class MessageManagerTest : public WidgetFixture
{
protected:
    void BuildWithLabel(const std::string& file)
    {
        ASSERT_TRUE(Build(file)) << mBuilder->GetBuildError();
        mLabel = std::make_unique<AutoScrollLabel>(MessageManager::kDescriptionLabelName);
        mLabel->setBounds(0, 0, 100, 20);
        mRoot->addAndMakeVisible(*mLabel);
        ui::SShared& shared = const_cast<ui::SShared&>(mBuilder->GetShared());
        shared.mComponents[MessageManager::kDescriptionLabelName] = mLabel.get();
        mManager = mBuilder->GetMessageManager();
        ASSERT_NE(mManager, nullptr);
        mManager->InitAfterAllGUILoaded(shared);
        ui::SignalInfo signal;
        ASSERT_TRUE(mManager->GetSignal("is-showing-tooltip", signal));
        boost::any_cast<ui::SignalOf<void(int)>*>(signal.mObject)->connect([this](int on) { mShowing.push_back(on); });
    }
    ~MessageManagerTest() override
    {
        // The managers go first: what they send on the way out reaches this fixture's members.
        mBuilder.reset();
        if (mLabel != nullptr)
            mRoot->removeChildComponent(mLabel.get());
    }
    void Slot(const std::string& name, const std::string& text)
    {
        ui::SignalInfo slot;
        ASSERT_TRUE(mManager->GetSlot(name, slot));
        boost::any_cast<ui::SlotFunction<void(const std::string&)>>(slot.mObject)(text);
    }
    void Wait(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }
    TooltipComponent& Panel() { return dynamic_cast<TooltipComponent&>(mManager->GetPopupComponent()); }

    std::unique_ptr<AutoScrollLabel> mLabel;
    MessageManager* mManager = nullptr;
    std::vector<int> mShowing;
};

TEST_F(MessageManagerTest, ATimedMessageHoldsTheLineUntilItsTimeIsUp)
{
    BuildWithLabel("tooltips.xml");
    MessageManager other("Other");
    mManager->ShowTimedMessage("Undo Cutoff", 150);
    mManager->SetDelegate(&other);
    mManager->ShowDescription("hover text");
    EXPECT_EQ(mLabel->GetText(), "Undo Cutoff");
    mManager->HideTooltip();
    EXPECT_EQ(mLabel->GetText(), "Undo Cutoff");
    Wait(400);
    EXPECT_EQ(mLabel->GetText(), "");
    ASSERT_FALSE(mShowing.empty());
    EXPECT_EQ(mShowing.back(), 0);
    mManager->SetDelegate(nullptr);

    // The same description twice: the label is set once, the signal comes twice.
    mShowing.clear();
    Slot("show-msg-notif", "Cutoff");
    Slot("show-msg-notif", "Cutoff");
    EXPECT_EQ(mLabel->GetText(), "Cutoff");
    EXPECT_EQ(mShowing, (std::vector<int>{1, 1}));
    // "show-msg-window" takes a text and does nothing.
    Slot("show-msg-window", "ignored");
    EXPECT_EQ(mLabel->GetText(), "Cutoff");
}

TEST_F(MessageManagerTest, TheTooltipPanelNeedsLinesAndPermission)
{
    BuildWithLabel("tooltips.xml");
    mManager->SetTooltipAllowed(false);
    mManager->ShowTooltip({Line("T", "x")}, nullptr);
    EXPECT_FALSE(Panel().isVisible());
    mManager->SetTooltipAllowed(true);
    mManager->ShowTooltip({}, nullptr);
    EXPECT_FALSE(Panel().isVisible());
    mManager->ShowTooltip({Line("T", "x")}, nullptr);
    EXPECT_TRUE(Panel().isVisible());
    EXPECT_EQ(Panel().getParentComponent(), mRoot.get());
    EXPECT_EQ(Panel().getHeight(), 21);
    EXPECT_EQ(Panel().GetBackgroundColour(), juce::Colour(0xFF203040));
    EXPECT_EQ(Panel().GetLineColour(), juce::Colour(0xFFFFFF00));
    mManager->HideTooltip();
    EXPECT_FALSE(Panel().isVisible());
}

TEST_F(MessageManagerTest, TheHoveredIdGoesToTheEngineWithoutUndoOrAutomation)
{
    BuildWithLabel("messagemanager-controlled.xml");
    auto* controlled = dynamic_cast<MessageManagerControlled*>(mManager);
    ASSERT_NE(controlled, nullptr);
    auto& control = BuiltAs<ParamTextDisplay>("A");
    mCalls.clear();
    controlled->SetHoveredControl(&control);
    EXPECT_EQ(controlled->GetEngineText(), "waitingforengine");
    // Written again every 20 ms while the control is hovered.
    for (int waited = 0; waited < 2000 && Kinds(kVolume).size() < 2; waited += 20)
        Wait(20);
    // The request parameter (Volume) hears the hovered id (Volume's own, 3,
    // as the number 3.0, not a normalised value) as a message to the engine:
    // never a begin, set, perform or end.
    const std::vector<std::string> kinds = Kinds(kVolume);
    EXPECT_EQ(kinds.size(), static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), "engine")));
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_FLOAT_EQ(mCalls.front().mValue, 3.0f);

    // The answer arrives on the answer parameter (Pan): with the panel flag
    // on, the panel gets it and the line shows the title.
    mManager->SetTooltipAllowed(true);
    mBuilder->Controller(kPan)->ChangeText("Bright");
    EXPECT_EQ(controlled->GetEngineText(), "Bright");
    EXPECT_EQ(Panel().GetText(), "Bright");
    EXPECT_EQ(mLabel->GetText(), "p3");
    // A description for the hovered, answered parameter is not shown in mode 0.
    mManager->ShowDescription("Other");
    EXPECT_EQ(mLabel->GetText(), "p3");
    // Mode 2: title, answer and the description in brackets.
    mManager->SetShowDescription(2);
    mManager->ShowDescription("Other");
    EXPECT_EQ(mLabel->GetText(), "p3: Bright [Other]");

    controlled->SetHoveredControl(nullptr);
    EXPECT_EQ(controlled->GetHoveredParamId(), -1);
    mCalls.clear();
    Wait(80);
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(MessageManagerTest, AnAnswerEndingWithAtMergesWithTheNextDescription)
{
    BuildWithLabel("messagemanager-controlled.xml");
    auto* controlled = dynamic_cast<MessageManagerControlled*>(mManager);
    ASSERT_NE(controlled, nullptr);
    controlled->SetHoveredControl(&BuiltAs<ParamTextDisplay>("A"));
    mBuilder->Controller(kPan)->ChangeText("Bright@");
    EXPECT_EQ(mLabel->GetText(), "");
    mManager->SetTooltipAllowed(true);
    // The panel gets the answer in front of the other lines (the preferred
    // one shows: here the first).
    controlled->ShowTooltip({Line("E", "entry")}, nullptr);
    EXPECT_EQ(Panel().GetText(), "Bright");
    mManager->ShowDescription("Cutoff");
    EXPECT_EQ(mLabel->GetText(), "Bright, Cutoff");
    mManager->ShowDescription("Again");
    EXPECT_EQ(mLabel->GetText(), "Bright, Cutoff");
}

/** A built GUI shown in a window, with the pointer moved over its widgets. */
class TooltipManagerTest : public MessageManagerTest
{
protected:
    void Register(const std::string& name)
    {
        auto& display = BuiltAs<ParamTextDisplay>(name);
        display.SetTooltipPanelFlag(true);
        mBuilder->GetParamTooltipManager()->Register(&display, &display);
    }
    void MoveTo(juce::ComponentPeer& peer, juce::Point<float> position)
    {
        Pointer(peer, position, false);
        Wait(10);
    }
    /** Milliseconds from `start` until the panel shows (polled every 10 ms);
        -1 when it does not show within two seconds. */
    static int MsUntilVisible(juce::Component& panel, juce::uint32 start)
    {
        for (int waited = 0; waited < 2000 && !panel.isVisible(); waited += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return panel.isVisible() ? static_cast<int>(juce::Time::getMillisecondCounter() - start) : -1;
    }
};

TEST_F(TooltipManagerTest, ThePanelAppearsAfterTheDelayAndFollowsThePointer)
{
    BuildWithLabel("tooltips.xml");
    juce::ComponentPeer& peer = ShowInWindow();
    Register("A");
    Register("B");
    TooltipComponent& panel = Panel();

    // Over A: the line at once, the panel only after A's 350 ms.
    juce::uint32 start = juce::Time::getMillisecondCounter();
    MoveTo(peer, {40.0f, 30.0f});
    EXPECT_EQ(mLabel->GetText(), "p3");
    const int shownA = MsUntilVisible(panel, start);
    ASSERT_GE(shownA, 0);
    EXPECT_GE(shownA, 350 - kTimerSlackMs);
    EXPECT_EQ(panel.GetTarget(), &BuiltAs<ParamTextDisplay>("A"));
    EXPECT_EQ(panel.getX(), 80 + 5 + 1);
    const juce::Image image = panel.createComponentSnapshot(panel.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(image.getPixelAt(panel.getWidth() - 3, panel.getHeight() / 2), juce::Colour(0xFF203040));

    // Leaving A hides both; over B (100 ms) the panel follows to B.
    MoveTo(peer, {150.0f, 100.0f});
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(mLabel->GetText(), "");
    start = juce::Time::getMillisecondCounter();
    MoveTo(peer, {230.0f, 160.0f});
    const int shownB = MsUntilVisible(panel, start);
    ASSERT_GE(shownB, 0);
    EXPECT_GE(shownB, 100 - kTimerSlackMs);
    EXPECT_EQ(panel.GetTarget(), &BuiltAs<ParamTextDisplay>("B"));
    EXPECT_EQ(panel.getX(), 260 + 5 + 1);
    EXPECT_EQ(panel.getY() + panel.getHeight() / 2, 150 + 15 + 1);

    // The poll keeps the panel's text on the parameter's value.
    mBuilder->Controller(kPan)->mValue = 0.5f;
    Wait(120);
    EXPECT_EQ(panel.GetText(), std::to_string(0.5f));
    MoveTo(peer, {150.0f, 100.0f});
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(TooltipManagerTest, PlainTextsShowInTheLineAndThePanel)
{
    BuildWithLabel("tooltips.xml");
    juce::ComponentPeer& peer = ShowInWindow();
    TooltipComponent& panel = Panel();
    const juce::uint32 start = juce::Time::getMillisecondCounter();
    MoveTo(peer, {40.0f, 210.0f});
    EXPECT_EQ(mLabel->GetText(), "Plain words");
    const int shown = MsUntilVisible(panel, start);
    ASSERT_GE(shown, 350 - kTimerSlackMs);
    EXPECT_EQ(panel.GetText(), "Plain words");
    EXPECT_EQ(panel.GetLineColour(), juce::Colour(0xFFFFFF00));
    MoveTo(peer, {150.0f, 100.0f});
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(TooltipManagerTest, AWidgetDestroyedWhileHoveredLeavesTheRegistry)
{
    BuildWithLabel("tooltips.xml");
    juce::ComponentPeer& peer = ShowInWindow();
    auto widget = std::make_unique<ParamTextDisplay>("Gone", mBuilder.get(), kVolume);
    widget->setBounds(100, 240, 60, 30);
    mRoot->addAndMakeVisible(*widget);
    widget->SetTooltipPanelFlag(true);
    auto* manager = mBuilder->GetParamTooltipManager();
    manager->Register(widget.get(), widget.get());
    MoveTo(peer, {120.0f, 250.0f});
    ui::SmartComponent* gone = widget.get();
    ASSERT_EQ(manager->GetCurrent(), gone);
    widget.reset();
    EXPECT_EQ(manager->GetCurrent(), nullptr);
    EXPECT_FALSE(manager->IsRegistered(gone));
    EXPECT_FALSE(Panel().isVisible());
    // Later polls and pointer moves refer to it no more.
    Wait(120);
    MoveTo(peer, {121.0f, 251.0f});
}

TEST_F(TooltipManagerTest, BoundWidgetsRegisterUnlessTheirDeclarationSaysNo)
{
    BuildWithLabel("tooltips.xml");
    auto* manager = mBuilder->GetParamTooltipManager();
    auto* bound = dynamic_cast<ui::SmartComponent*>(mBuilder->FindComponent("Bound"));
    EXPECT_TRUE(manager->IsRegistered(bound));
    EXPECT_TRUE(dynamic_cast<ui::IViewControlled*>(bound)->GetTooltipPanelFlag());
    EXPECT_FALSE(manager->IsRegistered(mBuilder->FindComponent("Untipped")));
}

TEST_F(TooltipManagerTest, ShowDescriptionModesJoinTheLines)
{
    BuildWithLabel("tooltips.xml");
    auto* manager = mBuilder->GetParamTooltipManager();
    auto& a = BuiltAs<ParamTextDisplay>("A");
    a.SetTooltipDescriptionFlag(true);
    const std::string value = std::to_string(0.0f);
    const std::pair<int, std::string> cases[] = {{0, "p3"}, {1, "p3: about p3"}, {2, "p3: " + value + " [about p3]"}};
    for (const auto& [mode, line] : cases)
    {
        mManager->SetShowDescription(mode);
        mLabel->SetText({});
        manager->DisplayTooltip(&a);
        EXPECT_EQ(mLabel->GetText(), line) << mode;
    }
}

TEST_F(TooltipManagerTest, ABubbleShowsTheTextWithoutAMessageManager)
{
    ASSERT_TRUE(Build("tooltips-bubble.xml")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    auto* texts = mBuilder->GetTooltipManager();
    ASSERT_NE(texts, nullptr);
    auto* bubble = dynamic_cast<ui::Tooltip*>(texts->GetDisplay());
    ASSERT_NE(bubble, nullptr);
    MoveTo(peer, {40.0f, 210.0f});
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->GetText(), "Plain words");
    // A hide of 0 clears the schedule; a hide of 50 lets it fade.
    texts->HideTooltip(0);
    EXPECT_EQ(bubble->GetHideTime(), 0u);
    MoveTo(peer, {150.0f, 100.0f});
    MoveTo(peer, {40.0f, 210.0f});
    MoveTo(peer, {150.0f, 100.0f});
    EXPECT_NE(bubble->GetHideTime(), 0u);
    Wait(400);
    EXPECT_FALSE(bubble->isVisible());
}

TEST_F(MessageManagerTest, TooltipAttributesAreCheckedWhenBuilt)
{
    EXPECT_FALSE(Build("tooltip-bad-position.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("Poupup position must be defined as a string \"x,y\" for component P"),
              std::string::npos)
        << mBuilder->GetBuildError();
    MakeBuilder();
    EXPECT_FALSE(Build("tooltip-bad-container.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("The tooltip container Nowhere has not been found."), std::string::npos)
        << mBuilder->GetBuildError();
}
} // namespace
