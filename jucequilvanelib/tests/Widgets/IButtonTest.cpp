// The parameter-bound buttons ("ibutton") built from GUI XML against the
// parameter model, driven by pointer events through a window on a virtual X
// server: the type picks the class, a click toggles and writes the state's
// value, a parameter change sets the state without writing, the increment
// button steps a discrete parameter, and the toggle switch paints its thumb.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ControlsFixture.h"

#include "DeclarativeUI/SignalType.h"
#include "widgets/buttons/common/IButton.h"
#include "widgets/buttons/features/WithIcon.h"
#include "widgets/buttons/features/WithMouseOverGroup.h"
#include "widgets/buttons/features/WithParamIncrement.h"
#include "widgets/buttons/features/WithToggleSwitch.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace widgetstest;
using namespace Quilvane::JuceQuilvaneLib;

class IButtonTest : public ControlsFixture
{
protected:
    void Press(IButton& button, bool down)
    {
        Pointer(*mRoot->getPeer(), button.getBounds().getCentre().toFloat(), down);
    }
    void Click(IButton& button)
    {
        Press(button, true);
        Press(button, false);
    }
    /** Records the button's state signals as texts. */
    void Listen(IButton& button, std::vector<std::string>& heard)
    {
        for (const char* name : {"ToggleStateChanged", "ToggledOn", "ToggledOff"})
        {
            ui::SignalInfo info;
            ASSERT_TRUE(button.GetSignal(name, info)) << name;
            if (info.mKind == ui::e_void_void)
                boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&heard, name] {
                    heard.push_back(name);
                });
            else
                boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&heard, name](int v) {
                    heard.push_back(std::string(name) + " " + std::to_string(v));
                });
        }
    }
};

TEST_F(IButtonTest, TheTypeChoosesTheComposedClassAndAnUnknownTypeFailsTheBuild)
{
    ASSERT_TRUE(BuildText(R"(<ibutton title="Plain" w="40" h="20"/>
        <ibutton title="Empty" type="" w="40" h="20"/>
        <ibutton title="Group" type="mousegroup" w="40" h="20"/>
        <ibutton title="Switch" type="toggle-switch" w="40" h="20"/>
        <ibutton title="Icon" type="icon" w="40" h="20"/>
        <ibutton title="Step" type="increment" param="Mode" w="40" h="20"/>)"))
        << mBuilder->GetBuildError();
    const IButton& plain = BuiltAs<IButton>("Plain");
    const IButton& empty = BuiltAs<IButton>("Empty");
    EXPECT_EQ(typeid(plain), typeid(IButton));
    EXPECT_EQ(typeid(empty), typeid(IButton));
    EXPECT_NE(dynamic_cast<MouseGroupIButton*>(&BuiltAs<IButton>("Group")), nullptr);
    EXPECT_NE(dynamic_cast<ToggleSwitchIButton*>(&BuiltAs<IButton>("Switch")), nullptr);
    EXPECT_NE(dynamic_cast<IconIButton*>(&BuiltAs<IButton>("Icon")), nullptr);
    EXPECT_NE(dynamic_cast<IncrementIButton*>(&BuiltAs<IButton>("Step")), nullptr);
    EXPECT_EQ(BuiltAs<IButton>("Switch").GetAttributesMap().GetTypeName(), "ibutton");
    EXPECT_EQ(BuiltAs<IButton>("Switch")
                  .GetAttributesMap()
                  .FindAttribute("type")
                  .mGetter(BuiltAs<IButton>("Switch"))
                  .ToString(),
              "toggle-switch");

    // The on-state drawables and the thumbs are editable through the map.
    IButton& toggle = BuiltAs<IButton>("Switch");
    const ui::AttributesMap& map = toggle.GetAttributesMap();
    map.FindAttribute("active-bg-color").mSetter(toggle, ui::AttributeValue(ui::AttributeValue::Colour{0xFF112233u}));
    EXPECT_EQ(toggle.GetActiveDrawable().GetBackground().GetColour(), juce::Colour(0xFF112233u));
    map.FindAttribute("switch-hover-bg-color")
        .mSetter(toggle, ui::AttributeValue(ui::AttributeValue::Colour{0xFF445566u}));
    EXPECT_EQ(
        dynamic_cast<ToggleSwitchIButton&>(toggle).GetThumb(WithToggleSwitch::kOffHover).GetBackground().GetColour(),
        juce::Colour(0xFF445566u));
    EXPECT_EQ(map.FindAttribute("switch-pos").Parse("b").ToInt(), 2);

    EXPECT_FALSE(BuildText(R"(<ibutton title="Typo" type="x" w="40" h="20"/>)"));
    EXPECT_NE(mBuilder->GetBuildError().find("IButton: Button unknown type='x'"), std::string::npos)
        << mBuilder->GetBuildError();
    EXPECT_EQ(mBuilder->FindComponent("Typo"), nullptr);
}

TEST_F(IButtonTest, AClickTogglesAnUnboundButtonAndFiresItsSignals)
{
    ASSERT_TRUE(BuildText(R"(<ibutton title="Plain" x="10" y="10" w="40" h="20" bg-color="FF204080"/>)"))
        << mBuilder->GetBuildError();
    IButton& button = BuiltAs<IButton>("Plain");
    std::vector<std::string> heard;
    Listen(button, heard);
    ShowInWindow();
    Click(button);
    EXPECT_TRUE(button.GetToggleState());
    Click(button);
    EXPECT_FALSE(button.GetToggleState());
    EXPECT_EQ(heard,
              (std::vector<std::string>{"ToggleStateChanged 1", "ToggledOn", "ToggleStateChanged 0", "ToggledOff"}));
    EXPECT_TRUE(mCalls.empty());

    // The slots: a repeated state fires nothing.
    heard.clear();
    ui::SignalInfo slot;
    ASSERT_TRUE(button.GetSlot("SetToggleState", slot));
    const auto setState = boost::any_cast<ui::SlotFunction<void(int)>>(slot.mObject);
    for (const int argument : {3, 2, 0, -1})
        setState(argument);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"ToggleStateChanged 1", "ToggledOn", "ToggleStateChanged 0", "ToggledOff"}));
}

TEST_F(IButtonTest, ABoundButtonWritesItsStateValueAndFollowsTheParameterWithoutWriting)
{
    ASSERT_TRUE(BuildText(R"(<ibutton title="Power" param="Volume" x="10" y="10" w="40" h="20"/>
        <ibutton title="Mute" param="Pan" invert="1" x="60" y="10" w="40" h="20"/>)"))
        << mBuilder->GetBuildError();
    IButton& power = BuiltAs<IButton>("Power");
    IButton& mute = BuiltAs<IButton>("Mute");
    ShowInWindow();
    mCalls.clear();
    Click(power);
    EXPECT_TRUE(power.GetToggleState());
    EXPECT_EQ(Written(kVolume), std::vector<float>{1.0f});

    std::vector<std::string> heard;
    Listen(power, heard);
    mCalls.clear();
    struct Case
    {
        float mValue;
        bool mPower;
        bool mMute;
    };
    // Exactly the active value reads as on; "invert" swaps the answer.
    for (const Case c : {Case{0.5f, false, true}, Case{1.0f, true, false}, Case{0.0f, false, true}})
    {
        mBuilder->Controller(kVolume)->Change(c.mValue);
        mBuilder->Controller(kPan)->Change(c.mValue);
        EXPECT_EQ(power.GetToggleState(), c.mPower) << c.mValue;
        EXPECT_EQ(mute.GetToggleState(), c.mMute) << c.mValue;
    }
    EXPECT_TRUE(mCalls.empty());
    EXPECT_EQ(heard, (std::vector<std::string>{"ToggleStateChanged 0", "ToggledOff", "ToggleStateChanged 1",
                                               "ToggledOn", "ToggleStateChanged 0", "ToggledOff"}));
}

TEST_F(IButtonTest, APressThatTheParameterTakesChangesNothingUntilItsRelease)
{
    ASSERT_TRUE(BuildText(R"(<ibutton title="Power" param="Volume" x="10" y="10" w="40" h="20"/>)"))
        << mBuilder->GetBuildError();
    IButton& power = BuiltAs<IButton>("Power");
    ShowInWindow();
    FakeController& controller = *mBuilder->Controller(kVolume);
    controller.mTakesPresses = true;
    mCalls.clear();
    Click(power);
    EXPECT_FALSE(power.GetToggleState());
    EXPECT_TRUE(mCalls.empty());
    EXPECT_EQ(controller.mPresses, std::vector<bool>{false});
    controller.mTakesPresses = false;
    Click(power);
    EXPECT_TRUE(power.GetToggleState());
    EXPECT_EQ(Written(kVolume), std::vector<float>{1.0f});
}

TEST_F(IButtonTest, ABoundButtonOpensInItsParametersState)
{
    ASSERT_TRUE(BuildText(R"(<ibutton title="Power" param="On" w="40" h="20"/>
        <ibutton title="Off" param="On" invert="1" w="40" h="20"/>)"))
        << mBuilder->GetBuildError();
    EXPECT_TRUE(BuiltAs<IButton>("Power").GetToggleState());
    EXPECT_FALSE(BuiltAs<IButton>("Off").GetToggleState());
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(IButtonTest, DiscreteParametersTakeTheirValuesFromTheDiscreteIndexes)
{
    ASSERT_TRUE(BuildText(R"(<ibutton title="Whole" param="Mode" w="40" h="20"/>)")) << mBuilder->GetBuildError();
    EXPECT_FLOAT_EQ(BuiltAs<IButton>("Whole").GetActiveValue(), 1.0f);
    EXPECT_FLOAT_EQ(BuiltAs<IButton>("Whole").GetInactiveValue(), 0.0f);
    ASSERT_TRUE(BuildText(R"(<ibutton title="Half" param="Mode" active-discrete-value="2" w="40" h="20"/>)"))
        << mBuilder->GetBuildError();
    BuiltAs<IButton>("Half").SetToggleState(true);
    EXPECT_EQ(Written(kMode), std::vector<float>{0.5f});

    for (const char* element : {R"(<ibutton title="One" param="Single" w="40" h="20"/>)",
                                R"(<ibutton title="Same" param="Volume" active-value="0" w="40" h="20"/>)"})
    {
        EXPECT_FALSE(BuildText(element)) << element;
        EXPECT_NE(mBuilder->GetBuildError().find("active-value and inactive-value cannot be the same."),
                  std::string::npos)
            << mBuilder->GetBuildError();
    }
}

TEST_F(IButtonTest, MomentaryAndOnPressButtonsChangeAtTheRightEdge)
{
    ASSERT_TRUE(BuildText(R"(<ibutton title="Hold" param="Volume" monostable="1" x="10" y="10" w="40" h="20"/>
        <ibutton title="Quick" param="Pan" trig-on-mouse-down="1" x="60" y="10" w="40" h="20"/>)"))
        << mBuilder->GetBuildError();
    IButton& hold = BuiltAs<IButton>("Hold");
    IButton& quick = BuiltAs<IButton>("Quick");
    ShowInWindow();
    mCalls.clear();
    Press(hold, true);
    EXPECT_TRUE(hold.GetToggleState());
    Press(hold, false);
    EXPECT_FALSE(hold.GetToggleState());
    EXPECT_EQ(Written(kVolume), (std::vector<float>{1.0f, 0.0f}));

    Press(quick, true);
    EXPECT_TRUE(quick.GetToggleState());
    Press(quick, false);
    EXPECT_TRUE(quick.GetToggleState());
    EXPECT_EQ(Written(kPan), std::vector<float>{1.0f});
}

TEST_F(IButtonTest, TheIncrementButtonStepsWrapsAndSkips)
{
    struct Case
    {
        const char* mAttributes;
        int mStart;
        float mExpected;
    };
    const Case cases[] = {
        {R"(increment="1")", 4, 0.0f},
        {R"(increment="1" wrap="0")", 4, 1.0f},
        {R"(increment="-1")", 0, 1.0f},
        {R"(increment="7")", 0, 0.5f},
        {R"(increment="1" skip-values="1,2")", 0, 0.75f},
        {R"(increment="1" wrap="0" skip-values="4")", 3, 0.75f},
        {R"(increment="-1" skip-values="0")", 1, 1.0f},
        {R"(increment="1" trig-on-mouse-down="1")", 2, 0.75f},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(BuildText(std::string(R"(<ibutton title="Step" type="increment" param="Mode" x="10" y="10" )") +
                              R"(w="40" h="20" )" + c.mAttributes + "/>"))
            << c.mAttributes << ": " << mBuilder->GetBuildError();
        auto& step = dynamic_cast<IncrementIButton&>(BuiltAs<IButton>("Step"));
        EXPECT_TRUE(step.IsMonostable());
        const float start = static_cast<float>(c.mStart) / 4.0f;
        mBuilder->Controller(kMode)->Change(start);
        EXPECT_FALSE(step.GetToggleState()) << c.mAttributes;
        ShowInWindow();
        mCalls.clear();
        Click(step);
        EXPECT_FALSE(step.GetToggleState()) << c.mAttributes;
        EXPECT_FLOAT_EQ(mBuilder->Controller(kMode)->mValue, c.mExpected) << c.mAttributes;
        // Two writes per click, one of them unchanged.
        const std::vector<float> written = Written(kMode);
        ASSERT_EQ(written.size(), 2u) << c.mAttributes;
        EXPECT_FLOAT_EQ(written[1], c.mExpected) << c.mAttributes;
    }
}

TEST_F(IButtonTest, TheIncrementButtonRefusesWhatItCannotStep)
{
    struct Case
    {
        const char* mAttributes;
        const char* mError;
    };
    const Case cases[] = {
        {"", "[WithParamIncrement] Step doesn't control any parameter."},
        {R"(param="Volume")", "[WithParamIncrement] Step doesn't control a discrete parameter."},
        {R"(param="Mode" skip-values="5")",
         "[WithParamIncrement] Step: invalid skipped value 5. Parameter only has 5 discrete values."},
        {R"(param="Mode" skip-values="0,1,2,3,4")", "[WithParamIncrement] Step: all its values are skipped, wtf bro ?"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(
            BuildText(std::string(R"(<ibutton title="Step" type="increment" w="40" h="20" )") + c.mAttributes + "/>"))
            << c.mAttributes;
        EXPECT_NE(mBuilder->GetBuildError().find(c.mError), std::string::npos) << mBuilder->GetBuildError();
    }
}

TEST_F(IButtonTest, AHostChangeNeverSwitchesTheIncrementButton)
{
    ASSERT_TRUE(BuildText(R"(<ibutton title="Step" type="increment" param="Mode" w="40" h="20"/>)"))
        << mBuilder->GetBuildError();
    IButton& step = BuiltAs<IButton>("Step");
    mCalls.clear();
    mBuilder->Controller(kMode)->Change(1.0f);
    EXPECT_FALSE(step.GetToggleState());
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(IButtonTest, TheToggleSwitchThumbSitsAgainstItsSideForEachState)
{
    ASSERT_TRUE(BuildText(R"(<ibutton title="Switch" type="toggle-switch" x="10" y="10" w="60" h="20"
            bg-color="FF0000FF" switch-w="16" switch-h="16" switch-bg-color="FFFF0000"
            switch-active-bg-color="FF00FF00"/>
        <ibutton title="Down" type="toggle-switch" switch-pos="b" x="100" y="10" w="20" h="60"
            bg-color="FF0000FF" switch-w="16" switch-h="16" switch-bg-color="FFFF0000"/>)"))
        << mBuilder->GetBuildError();
    const juce::Colour blue(0xFF0000FFu), red(0xFFFF0000u), green(0xFF00FF00u);
    IButton& toggle = BuiltAs<IButton>("Switch");
    // Off: a 16 x 16 thumb at (2, 2); on: at (42, 2).
    juce::Image off = Snapshot(toggle);
    EXPECT_EQ(off.getPixelAt(3, 3), red);
    EXPECT_EQ(off.getPixelAt(16, 16), red);
    EXPECT_EQ(off.getPixelAt(1, 10), blue);
    EXPECT_EQ(off.getPixelAt(19, 10), blue);
    EXPECT_EQ(off.getPixelAt(50, 10), blue);
    toggle.SetToggleState(true);
    juce::Image on = Snapshot(toggle);
    EXPECT_EQ(on.getPixelAt(10, 10), blue);
    EXPECT_EQ(on.getPixelAt(43, 3), green);
    EXPECT_EQ(on.getPixelAt(56, 16), green);
    EXPECT_EQ(on.getPixelAt(41, 10), blue);

    juce::Image down = Snapshot(BuiltAs<IButton>("Down"));
    EXPECT_EQ(down.getPixelAt(10, 43), red);
    EXPECT_EQ(down.getPixelAt(10, 41), blue);
    EXPECT_EQ(down.getPixelAt(10, 10), blue);

    EXPECT_FALSE(BuildText(R"(<ibutton title="Bad" type="toggle-switch" switch-pos="lr" w="60" h="20"/>)"));
}

TEST_F(IButtonTest, TheIconSitsBesideTheLabelInTheLabelsColour)
{
    ASSERT_TRUE(BuildText(R"(<ibutton title="Icon" type="icon" w="120" h="30" text="Label" text-color="FFFF0000"
            icon-text="XY"/>
        <ibutton title="Below" type="icon" icon-auto-position="b" w="120" h="30" text="Label" icon-text="XY"/>)"))
        << mBuilder->GetBuildError();
    auto& button = dynamic_cast<IconIButton&>(BuiltAs<IButton>("Icon"));
    button.UpdateBeforePaint();
    TextDrawable& label = button.GetDrawable().GetTextPart();
    TextDrawable& icon = button.GetCurrentIcon();
    EXPECT_EQ(icon.GetColour(), juce::Colour(0xFFFF0000u));
    const float lw = label.GetTextBounds("Label", false).getWidth();
    const float iw = icon.GetTextBounds("XY", false).getWidth();
    ASSERT_GT(lw, 0.0f);
    ASSERT_GT(iw, 0.0f);
    const float margin = (120.0f - iw - lw - 10.0f) / 2.0f;
    EXPECT_NEAR(icon.GetPartRect().getX(), margin, 0.01f);
    EXPECT_NEAR(icon.GetPartRect().getWidth(), iw, 0.01f);
    EXPECT_NEAR(label.GetPartRect().getX(), margin + iw + 10.0f, 0.01f);
    EXPECT_NEAR(label.GetPartRect().getHeight(), 30.0f, 0.01f);

    auto& below = dynamic_cast<IconIButton&>(BuiltAs<IButton>("Below"));
    below.UpdateBeforePaint();
    const float ih = below.GetCurrentIcon().GetTextBounds("XY", false).getHeight();
    const float lh = below.GetDrawable().GetTextPart().GetTextBounds("Label", false).getHeight();
    const float m = std::max((30.0f - ih - lh - 10.0f) / 2.0f, 0.0f);
    EXPECT_NEAR(below.GetCurrentIcon().GetPartRect().getY(), 30.0f - ih - m, 0.01f);
    EXPECT_NEAR(below.GetDrawable().GetTextPart().GetPartRect().getY(), m, 0.01f);

    for (const char* side : {"1", "a"})
    {
        EXPECT_FALSE(BuildText(std::string(R"(<ibutton title="Bad" type="icon" w="40" h="20" icon-auto-position=")") +
                               side + "\"/>"));
        EXPECT_NE(mBuilder->GetBuildError().find("[WithIcon] Cannot use '1' as a valid icon-auto-position."),
                  std::string::npos)
            << mBuilder->GetBuildError();
    }
}

TEST_F(IButtonTest, TheMouseGroupButtonStaysHoveredOverItsChildren)
{
    ASSERT_TRUE(BuildText(R"(<ibutton title="Group" type="mousegroup" x="10" y="10" w="100" h="40">
            <smartcomponent title="Child" x="50" y="0" w="50" h="40"/>
        </ibutton>)"))
        << mBuilder->GetBuildError();
    IButton& button = BuiltAs<IButton>("Group");
    juce::ComponentPeer& peer = ShowInWindow();
    const auto moveTo = [&](float x, float y) {
        Pointer(peer, {x, y}, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    };
    moveTo(20.0f, 30.0f);
    EXPECT_TRUE(button.IsHovered());
    moveTo(90.0f, 30.0f);
    EXPECT_FALSE(button.isMouseOver(false));
    EXPECT_TRUE(button.IsHovered());
    moveTo(300.0f, 200.0f);
    EXPECT_FALSE(button.IsHovered());
}

TEST_F(IButtonTest, AFailingEditStaysInsideTheMouseHandler)
{
    ASSERT_TRUE(BuildText(R"(<ibutton title="Power" param="Broken" x="10" y="10" w="40" h="20"/>)"))
        << mBuilder->GetBuildError();
    IButton& button = BuiltAs<IButton>("Power");
    ShowInWindow();
    Click(button);
    EXPECT_EQ(mLog.LinesWith("IButton release: the model refused the edit").size(), 1u);
}
} // namespace
