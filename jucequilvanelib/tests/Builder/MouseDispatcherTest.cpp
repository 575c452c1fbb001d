// The mouse dispatcher passes the mask's presses, drags and releases to its
// targets by button (right or Ctrl to the "right_click" targets, left to the
// others); the multi-component listener sends the position of the first
// visible component of its list whenever one is shown or hidden.

#include "ActionsTestSupport.h"

#include "actions/MouseDispatcher.h"
#include "actions/MultiComponentListener.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::MouseDispatcher;
using Quilvane::JuceQuilvaneLib::MultiComponentListener;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

/** A component that writes the mouse calls it receives into a shared journal. */
class MouseRecorder : public ui::SmartComponent
{
public:
    explicit MouseRecorder(const std::string& name) : SmartComponent(name) {}
    void mouseDown(const juce::MouseEvent&) override { sJournal.push_back(GetName() + ".down"); }
    void mouseDrag(const juce::MouseEvent&) override { sJournal.push_back(GetName() + ".drag"); }
    void mouseUp(const juce::MouseEvent&) override { sJournal.push_back(GetName() + ".up"); }
    static std::vector<std::string> sJournal;
};
std::vector<std::string> MouseRecorder::sJournal;

class MouseDispatcherFixture : public ActionsFixture
{
protected:
    MouseDispatcherFixture()
    {
        MakeParamBuilder();
        for (const char* name : {"Mask", "Left", "Right", "C0", "C1", "C2"})
            AddWidget<MouseRecorder>(name);
        MouseRecorder::sJournal.clear();
    }
    ~MouseDispatcherFixture() override { mBuilder.reset(); }
    juce::MouseEvent Event(juce::ModifierKeys mods)
    {
        ui::SmartComponent& mask = *Shared().mComponents.at("Mask");
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f}, mods, 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &mask, &mask, now, {1.0f, 1.0f}, now, 1, false);
    }
    MouseDispatcher& Dispatcher() { return dynamic_cast<MouseDispatcher&>(*Action("D")); }
};

TEST_F(MouseDispatcherFixture, EventsGoToTheTargetsOfTheirButton)
{
    ASSERT_EQ(BuildActions(ParseActions(R"(<actions><mouse_dispatcher title="D" mask-name="Mask">
        <smartcomponent title="Left" event_type="left_click"/>
        <smartcomponent title="Right" event_type="right_click"/>
        <smartcomponent title="C0" event_type="Right_Click"/></mouse_dispatcher></actions>)")),
              "");
    Dispatcher().OnMouseDown(Event(juce::ModifierKeys::leftButtonModifier));
    Dispatcher().OnMouseDrag(Event(juce::ModifierKeys::rightButtonModifier));
    Dispatcher().OnMouseUp(Event(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    // Only exactly "right_click" is a right-button target; a Ctrl-click goes to both kinds, right first.
    EXPECT_THAT(MouseRecorder::sJournal,
                ElementsAre("Left.down", "C0.down", "Right.drag", "Right.up", "Left.up", "C0.up"));
}

TEST_F(MouseDispatcherFixture, NothingIsDispatchedOnceTheMaskIsGone)
{
    ASSERT_EQ(BuildActions(ParseActions(R"(<actions><mouse_dispatcher title="D" mask-name="Mask">
        <smartcomponent title="Left" event_type="left_click"/></mouse_dispatcher></actions>)")),
              "");
    const juce::MouseEvent event = Event(juce::ModifierKeys::leftButtonModifier);
    ui::SmartComponent* mask = Shared().mComponents.at("Mask");
    Shared().mComponents.erase("Mask");
    std::unique_ptr<ui::SmartComponent> gone;
    for (auto& widget : mWidgets)
        if (widget.get() == mask)
            gone = std::move(widget);
    gone.reset();
    Dispatcher().OnMouseDown(event);
    EXPECT_THAT(MouseRecorder::sJournal, IsEmpty());
    EXPECT_TRUE(Dispatcher().GetTargets().empty());
}

TEST_F(MouseDispatcherFixture, TheFirstVisibleComponentIsSentOnEveryVisibilityChange)
{
    ASSERT_EQ(BuildActions(ParseActions(R"(<actions><multicomponentlistener title="M">
        <smartcomponent title="C0"/><smartcomponent title="C1"/><smartcomponent title="C2"/>
        </multicomponentlistener></actions>)")),
              "");
    std::vector<int> sent;
    ui::SignalInfo info;
    ASSERT_TRUE(dynamic_cast<MultiComponentListener&>(*Action("M")).GetSignal("sendfirstvisible", info));
    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&sent](int i) { sent.push_back(i); });
    auto& c = Shared().mComponents;
    c.at("C0")->setVisible(false);
    c.at("C1")->setVisible(false);
    c.at("C2")->setVisible(true);
    c.at("C0")->setVisible(true);
    c.at("C0")->setVisible(false);
    c.at("C2")->setVisible(false);
    EXPECT_THAT(sent, ElementsAre(2, 0, 2));
}

TEST_F(MouseDispatcherFixture, CreationErrors)
{
    const struct
    {
        const char* xml;
        const char* message;
    } cases[] = {
        {R"(<actions><mouse_dispatcher title="D" mask-name="Nowhere"/></actions>)",
         "Maskcomponent Nowhere not found for MouseDispatcher D"},
        {R"(<actions><mouse_dispatcher title="D" mask-name="Mask"><other/></mouse_dispatcher></actions>)",
         "[MOUSE DISPATCHER] Unknown node other"},
        {R"(<actions><mouse_dispatcher title="D" mask-name="Mask"><smartcomponent title="Z" event_type="x"/>
            </mouse_dispatcher></actions>)",
         "The MouseDispatcher target component Z has not been found."},
        {R"(<actions><multicomponentlistener title="D"><other/></multicomponentlistener></actions>)",
         "[MultiComponentListener] Unknown node other"},
        {R"(<actions><multicomponentlistener title="D"><smartcomponent title="Z"/></multicomponentlistener></actions>)",
         "The component Z has not been found."},
    };
    for (const auto& c : cases)
    {
        RemoveAction("D");
        EXPECT_THAT(BuildActions(ParseActions(c.xml)), HasSubstr(c.message)) << c.xml;
    }
}
} // namespace
