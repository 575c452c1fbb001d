// Hardware buttons (toggle, monostable, the 500 ms long press fired by the
// test) and a tab group of three built from a description: the tabs'
// components, the buttons and the group's signals in their order.

#include "Midi/Controllers/SysexButton.h"
#include "Midi/Controllers/SysexShared.h"
#include "Midi/Controllers/SysexTabGroup.h"
#include "Midi/Controllers/SysexUIBuilder.h"

#include "../../../basictools/tests/LogLinesCapture.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace SysexTabGroupTest
{
using namespace Quilvane::WrapperLib;
namespace UI = Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** Records every named signal of a registry that it is told to watch, as "owner.signal(value)". */
struct Recorder
{
    void Watch(UI::Signals& owner, const std::string& label, const std::string& signal)
    {
        UI::SignalInfo info;
        ASSERT_TRUE(owner.GetSignal(signal, info)) << signal;
        const std::string prefix = label + "." + signal;
        if (info.mKind == UI::e_void_void)
            boost::any_cast<UI::SignalOf<void()>*>(info.mObject)->connect([this, prefix] { events.push_back(prefix); });
        else
            boost::any_cast<UI::SignalOf<void(int)>*>(info.mObject)->connect([this, prefix](int value) {
                events.push_back(prefix + "(" + std::to_string(value) + ")");
            });
    }
    void WatchButton(SysexButton& button)
    {
        for (const char* signal : {"ToggleStatus", "ToggleOn", "ToggleOff", "ButtonPressed", "ButtonLongPressed"})
            Watch(button, button.GetName(), signal);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }
    std::vector<std::string> events;
};

HardwareEvent Button(std::int32_t index, bool pressed)
{
    HardwareEvent event;
    event.kind = HardwareEvent::kScreenButton;
    event.index = index;
    event.on = pressed;
    return event;
}

class SysexTabGroupTest : public ::testing::Test
{
protected:
    SysexButton& AddButton(const std::string& name, std::optional<std::uint64_t> index)
    {
        auto& button = static_cast<SysexButton&>(mRoot.AddChild(std::make_unique<SysexButton>(name, index)));
        button.SetLoaded();
        mShared.mSysexComponents[name] = &button;
        mShared.mSenders[name] = &button;
        mShared.mReceivers[name] = &button;
        return button;
    }
    juce::ScopedJuceInitialiser_GUI mToolkit;
    SysexComponent mRoot{"root"};
    SysexShared mShared{nullptr, nullptr, &mRoot};
    Recorder mRecorder;
};

TEST_F(SysexTabGroupTest, PressesToggleAndAHoldIsOneLongPress)
{
    SysexButton& toggle = AddButton("toggle", 2);
    mRecorder.WatchButton(toggle);
    EXPECT_FALSE(toggle.PropagateEvent(Button(3, true)));
    HardwareEvent turn;
    turn.kind = HardwareEvent::kEncoderTurn;
    turn.index = 2;
    EXPECT_FALSE(toggle.PropagateEvent(turn));
    EXPECT_TRUE(toggle.PropagateEvent(Button(2, true)));
    EXPECT_TRUE(toggle.isTimerRunning(SysexButton::kLongPressTimer));
    EXPECT_TRUE(toggle.PropagateEvent(Button(2, false)));
    EXPECT_FALSE(toggle.isTimerRunning(SysexButton::kLongPressTimer));
    EXPECT_EQ(mRecorder.Take(), (std::vector<std::string>{"toggle.ButtonPressed(1)", "toggle.ToggleStatus(1)",
                                                          "toggle.ToggleOn", "toggle.ButtonPressed(0)"}));
    // Held until the timer ends: one long press, and the release still toggles.
    toggle.PropagateEvent(Button(2, true));
    toggle.timerCallback(SysexButton::kLongPressTimer);
    EXPECT_FALSE(toggle.isTimerRunning(SysexButton::kLongPressTimer));
    toggle.PropagateEvent(Button(2, false));
    EXPECT_EQ(mRecorder.Take(),
              (std::vector<std::string>{"toggle.ButtonPressed(1)", "toggle.ButtonLongPressed", "toggle.ToggleStatus(0)",
                                        "toggle.ToggleOff", "toggle.ButtonPressed(0)"}));
    // A button without index takes nothing.
    SysexButton& loose = AddButton("loose", std::nullopt);
    EXPECT_FALSE(loose.PropagateEvent(Button(0, true)));
}

TEST_F(SysexTabGroupTest, ButtonAttributesMonostableAndActionOnLongPress)
{
    SysexButton& button = AddButton("mono", std::nullopt);
    std::string text =
        R"(<b index="1 + 3" monostable="true" action-on-long-press="1" text-active="On" color-active="#2AFF86"/>)";
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    button.SetAttributes(*document.first_node(), mShared);
    EXPECT_EQ(button.GetIndex(), std::optional<std::uint64_t>(4));
    EXPECT_EQ(button.GetTextActive(), "On");
    EXPECT_EQ(button.GetColourActive(), std::optional<std::uint32_t>(0xFF2AFF86u));
    mRecorder.WatchButton(button);
    button.PropagateEvent(Button(4, true));
    button.PropagateEvent(Button(4, false));
    EXPECT_EQ(mRecorder.Take(),
              (std::vector<std::string>{"mono.ButtonPressed(1)", "mono.ToggleStatus(1)", "mono.ToggleOn",
                                        "mono.ToggleStatus(0)", "mono.ToggleOff", "mono.ButtonPressed(0)"}));
    EXPECT_FALSE(button.GetToggleStatus());
    // With action-on-long-press the long press was the button's only action.
    button.PropagateEvent(Button(4, true));
    button.timerCallback(SysexButton::kLongPressTimer);
    button.PropagateEvent(Button(4, false));
    EXPECT_EQ(mRecorder.Take(),
              (std::vector<std::string>{"mono.ButtonPressed(1)", "mono.ButtonLongPressed", "mono.ButtonPressed(0)"}));
}

TEST_F(SysexTabGroupTest, AGroupOfThreeSwitchesItsTabs)
{
    SysexButton& first = AddButton("tab one", 0);
    SysexButton& second = AddButton("tab two", 1);
    SysexButton& third = AddButton("tab three", 2);
    ASSERT_TRUE(SysexUIBuilder::BuildSysexBrowserFromXML(mShared, R"(<rootnode>
  <syxcomponents><syxcomponent title="page1"/><syxcomponent title="page2"/><syxcomponent title="shared"/>
    <syxcomponent title="page3"/></syxcomponents>
  <actions>
    <tab_group title="tabs">
      <default index="0"/>
      <controller control="tab one"><component name="page1"/><component name="shared"/></controller>
      <controller control="tab two" title="Second"><component name="page2"/><component name="shared"/></controller>
      <controller control="tab three"><component name="page3"/></controller>
    </tab_group>
  </actions>
</rootnode>)",
                                                         "tabs.xml"));
    auto& group = static_cast<SysexTabGroup&>(*mShared.mSysexActions.at("tabs"));
    auto visible = [this](const char* name) { return mShared.mSysexComponents.at(name)->IsVisible(); };
    EXPECT_EQ(group.GetCurrentIndex(), 0u);
    EXPECT_TRUE(first.GetToggleStatus());
    EXPECT_FALSE(second.GetToggleStatus());
    // Forcing the default tab hid every other tab's components, the shared one too.
    EXPECT_TRUE(visible("page1"));
    EXPECT_FALSE(visible("page2") || visible("page3") || visible("shared"));

    for (SysexButton* button : {&first, &second})
        mRecorder.Watch(*button, button->GetName(), "ToggleStatus");
    for (const char* signal : {"Activated_0", "Activated_1", "StateChanged"})
        mRecorder.Watch(group, "tabs", signal);
    second.PropagateEvent(Button(1, true));
    second.PropagateEvent(Button(1, false));
    EXPECT_EQ(mRecorder.Take(),
              (std::vector<std::string>{"tab two.ToggleStatus(1)", "tab one.ToggleStatus(0)", "tabs.Activated_0(0)",
                                        "tabs.Activated_1(1)", "tabs.StateChanged(1)"}));
    EXPECT_TRUE(visible("page2"));
    EXPECT_FALSE(visible("page1") || visible("page3") || visible("shared"));

    // The active tab's own button cannot switch it off: it comes back on silently.
    second.PropagateEvent(Button(1, true));
    second.PropagateEvent(Button(1, false));
    EXPECT_EQ(mRecorder.Take(), (std::vector<std::string>{"tab two.ToggleStatus(0)"}));
    EXPECT_TRUE(second.GetToggleStatus());
    EXPECT_EQ(group.GetCurrentIndex(), 1u);

    // The slots: by the button's name with underscores, by the title, Next past the end, SetActive out of range.
    UI::SignalOf<void()> go;
    UI::SignalOf<void(int)> set;
    mRoot.RegisterSignal("Go", UI::e_void_void, &go);
    mRoot.RegisterSignal("Set", UI::e_void_int, &set);
    ASSERT_TRUE(UI::SignalConnector(mRoot, group).Connect("Go", "SetActive_tab_three"));
    go();
    EXPECT_EQ(group.GetCurrentIndex(), 2u);
    EXPECT_TRUE(third.GetToggleStatus());
    EXPECT_TRUE(visible("page3"));
    EXPECT_FALSE(visible("page2") || visible("shared"));
    ASSERT_TRUE(UI::SignalConnector(mRoot, group).Connect("Set", "SetActive"));
    set(3);
    set(-1);
    EXPECT_EQ(group.GetCurrentIndex(), 2u);
    set(0);
    EXPECT_EQ(group.GetCurrentIndex(), 0u);
    EXPECT_TRUE(visible("page1") && visible("shared"));
    EXPECT_TRUE(group.HasRegisteredSlot("SetActive_Second"));
}

TEST_F(SysexTabGroupTest, BrokenTabGroupsEndTheBuild)
{
    testsupport::LogLinesCapture log({"controllers"});
    AddButton("button", 0);
    const struct
    {
        const char* group;
        const char* error;
    } cases[] = {
        {R"(<tab_group title="g"><controller control="nobody"/></tab_group>)",
         "[SYXML] Cannot find reference to component named nobody in XML"},
        {R"(<tab_group title="g"><controller control="page"/></tab_group>)",
         "[SYXML] Cannot point non-button component 'page' to tab group 'g'"},
        {R"(<tab_group title="g"><controller control="button"><component name="ghost"/></controller></tab_group>)",
         "[SYXML] Cannot find component named ghost in tab_group g"},
        {R"(<tab_group title="g"><default index="3000000000"/></tab_group>)", "too big"},
        {R"(<tab_group title="g"><controller/></tab_group>)", "Attribute (control) required not defined"},
    };
    for (const auto& row : cases)
    {
        log.Clear();
        SysexComponent root("root");
        SysexShared shared(nullptr, nullptr, &root);
        shared.mSysexComponents = mShared.mSysexComponents;
        const std::string text =
            std::string("<rootnode><syxcomponents><syxcomponent title=\"page\"/></syxcomponents>") + "<actions>" +
            row.group + "</actions></rootnode>";
        EXPECT_FALSE(SysexUIBuilder::BuildSysexBrowserFromXML(shared, text, "tabs.xml")) << row.error;
        if (log.Active())
        {
            EXPECT_EQ(log.LinesWith(row.error).size(), 1u) << row.error;
        }
    }
}
} // namespace SysexTabGroupTest
