// The screen model's nodes: the 66 ms display throttle (the test fires the
// refresh timer itself), visibility and its signals, the way of events down
// and payloads up the tree, and the named slots reached through the connector.

#include "Midi/Controllers/SysexComponent.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace SysexComponentTest
{
using namespace Quilvane::WrapperLib;
namespace UI = Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** Counts its displays, sends its name as a payload and consumes the events of its kind. */
class Probe : public SysexComponent
{
public:
    explicit Probe(std::string_view name, std::int32_t consumes = 0) : SysexComponent(name), mConsumes(consumes) {}
    void DisplayImpl() override
    {
        ++mDisplays;
        SendPayload(std::vector<std::uint8_t>(GetName().begin(), GetName().end()));
    }
    bool HandleEvent(const HardwareEvent& event) override
    {
        mSeen.push_back(event.kind);
        return event.kind == mConsumes;
    }
    void FireRefreshTimer() { timerCallback(kRefreshTimer); }
    using SysexComponent::SetDisplayChildren;
    int mDisplays = 0;
    std::int32_t mConsumes;
    std::vector<std::int32_t> mSeen;
};

/** The top of a tree: keeps the payloads that reach it. */
class Top : public SysexComponent
{
public:
    Top() : SysexComponent("top") {}
    void SendPayload(const std::vector<std::uint8_t>& bytes) override
    {
        mPayloads.emplace_back(bytes.begin(), bytes.end());
    }
    std::vector<std::string> mPayloads;
};

class SysexComponentTest : public ::testing::Test
{
protected:
    Probe& Add(SysexComponent& parent, const char* name, std::int32_t consumes = 0)
    {
        auto& child = static_cast<Probe&>(parent.AddChild(std::make_unique<Probe>(name, consumes)));
        child.SetLoaded();
        return child;
    }
    juce::ScopedJuceInitialiser_GUI mToolkit;
    Top mTop;
};

TEST_F(SysexComponentTest, ABurstOfDisplaysRunsOnceNowAndOnceWhenTheTimerEnds)
{
    Probe& probe = Add(mTop, "probe");
    probe.Display(false);
    probe.Display(false);
    probe.Display(false);
    EXPECT_EQ(probe.mDisplays, 1);
    EXPECT_TRUE(probe.IsRefreshTimerRunning());
    probe.FireRefreshTimer();
    EXPECT_EQ(probe.mDisplays, 2);
    EXPECT_FALSE(probe.IsRefreshTimerRunning());
    // The timer expired with nothing pending: the next call is immediate, the one after waits.
    probe.FireRefreshTimer();
    EXPECT_EQ(probe.mDisplays, 2);
    probe.Display(false);
    EXPECT_EQ(probe.mDisplays, 3);
    EXPECT_EQ(mTop.mPayloads, (std::vector<std::string>{"probe", "probe", "probe"}));
}

TEST_F(SysexComponentTest, HidingStopsTheTimerAndThePendingDisplayWaitsForTheNextCall)
{
    Probe& probe = Add(mTop, "probe");
    probe.Display(false);
    probe.Display(false);
    ASSERT_TRUE(probe.IsRefreshTimerRunning());
    probe.SetVisible(false);
    EXPECT_FALSE(probe.IsRefreshTimerRunning());
    probe.Display(false);
    EXPECT_EQ(probe.mDisplays, 1);
    probe.SetVisible(true); // shown again: displayed at once
    EXPECT_EQ(probe.mDisplays, 2);
}

TEST_F(SysexComponentTest, UnloadedAndHiddenBranchesDisplayNothingButButtonsKeepTheirChildren)
{
    auto& unloaded = static_cast<Probe&>(mTop.AddChild(std::make_unique<Probe>("unloaded")));
    Probe& underUnloaded = Add(unloaded, "under-unloaded");
    Probe& hidden = Add(mTop, "hidden");
    Probe& underHidden = Add(hidden, "under-hidden");
    hidden.SetVisible(false);
    Probe& closed = Add(mTop, "closed");
    closed.SetDisplayChildren(false);
    Probe& underClosed = Add(closed, "under-closed");
    mTop.Display(true);
    EXPECT_EQ(unloaded.mDisplays, 0);
    EXPECT_EQ(underUnloaded.mDisplays, 1);
    EXPECT_EQ(hidden.mDisplays, 0);
    EXPECT_EQ(underHidden.mDisplays, 0);
    EXPECT_EQ(closed.mDisplays, 1);
    EXPECT_EQ(underClosed.mDisplays, 0);
}

TEST_F(SysexComponentTest, VisibilitySignalsFollowTheWholeSubtree)
{
    Probe& parent = Add(mTop, "parent");
    Probe& child = Add(parent, "child");
    Probe& hiddenChild = Add(parent, "hidden-child");
    hiddenChild.SetVisible(false);
    std::vector<std::string> events;
    auto watch = [&events](Probe& probe) {
        UI::SignalInfo info;
        ASSERT_TRUE(probe.GetSignal("Shown", info));
        boost::any_cast<UI::SignalOf<void()>*>(info.mObject)->connect([&events, &probe] {
            events.push_back(probe.GetName() + " shown");
        });
        ASSERT_TRUE(probe.GetSignal("Hidden", info));
        boost::any_cast<UI::SignalOf<void()>*>(info.mObject)->connect([&events, &probe] {
            events.push_back(probe.GetName() + " hidden");
        });
    };
    watch(parent);
    watch(child);
    watch(hiddenChild);
    parent.SetVisible(false);
    EXPECT_EQ(events, (std::vector<std::string>{"parent hidden", "child hidden", "hidden-child hidden"}));
    events.clear();
    child.mDisplays = 0;
    parent.SetVisible(true);
    EXPECT_EQ(events, (std::vector<std::string>{"parent shown", "child shown", "hidden-child hidden"}));
    EXPECT_GE(child.mDisplays, 1);
    EXPECT_EQ(hiddenChild.mDisplays, 0);
    events.clear();
    parent.SetVisible(true); // no change: nothing emitted
    EXPECT_TRUE(events.empty());
}

TEST_F(SysexComponentTest, EventsGoToTheFirstVisibleLoadedTaker)
{
    Probe& first = Add(mTop, "first");
    Probe& inner = Add(first, "inner", HardwareEvent::kEncoderTurn);
    Probe& second = Add(mTop, "second", HardwareEvent::kEncoderTurn);
    HardwareEvent turn;
    turn.kind = HardwareEvent::kEncoderTurn;
    EXPECT_TRUE(mTop.PropagateEvent(turn));
    EXPECT_EQ(first.mSeen.size(), 1u);
    EXPECT_EQ(inner.mSeen.size(), 1u);
    EXPECT_TRUE(second.mSeen.empty()); // consumed before the later sibling
    first.SetVisible(false);
    EXPECT_TRUE(mTop.PropagateEvent(turn));
    EXPECT_EQ(inner.mSeen.size(), 1u);
    EXPECT_EQ(second.mSeen.size(), 1u);
    HardwareEvent click;
    click.kind = HardwareEvent::kEncoderClick;
    EXPECT_FALSE(mTop.PropagateEvent(click));
    // A hidden component asks no child, whatever the children's own flags.
    mTop.SetVisible(false);
    EXPECT_FALSE(mTop.PropagateEvent(turn));
    EXPECT_EQ(second.mSeen.size(), 2u);
}

TEST_F(SysexComponentTest, NamedSlotsChangeTextColourAndVisibility)
{
    Probe& probe = Add(mTop, "probe");
    Probe& driver = Add(mTop, "driver");
    UI::SignalOf<void(const std::string&)> text;
    UI::SignalOf<void(int)> number;
    driver.RegisterSignal("Text", UI::e_void_string, &text);
    driver.RegisterSignal("Number", UI::e_void_int, &number);
    UI::SignalConnector connector(driver, probe);
    ASSERT_TRUE(connector.Connect("Text", "SetText"));
    ASSERT_TRUE(connector.Connect("Number", "ShowComponent"));
    text("Hello");
    EXPECT_EQ(probe.GetText(), "Hello");
    EXPECT_EQ(probe.mDisplays, 1);
    number(0);
    EXPECT_FALSE(probe.IsVisible());
    number(5);
    EXPECT_TRUE(probe.IsVisible());
    ASSERT_TRUE(connector.Disconnect("Text", "SetText"));
    ASSERT_TRUE(connector.Connect("Text", "SetColor"));
    probe.FireRefreshTimer();
    const int displays = probe.mDisplays;
    text("#FF00BCFA");
    EXPECT_TRUE(probe.HasColour());
    EXPECT_EQ(probe.GetColour(), 0xFF00BCFAu);
    EXPECT_EQ(probe.mDisplays, displays + 1);
    probe.FireRefreshTimer();
    text(""); // clears the flag without a display
    EXPECT_FALSE(probe.HasColour());
    EXPECT_EQ(probe.mDisplays, displays + 1);
    ASSERT_TRUE(UI::SignalConnector(driver, probe).Connect("Number", "HideComponent"));
    number(0); // ShowComponent(0) hides, HideComponent(0) shows: the last one wins
    EXPECT_TRUE(probe.IsVisible());
}
} // namespace SysexComponentTest
