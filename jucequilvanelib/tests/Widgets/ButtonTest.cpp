// Buttons built from GUI XML on a virtual X server: their snapshot shows the
// background colour inside, the border colour at the edges and the hover
// colour while hovered; a click flips a toggle button and its look; a
// parameter-bound button writes its state's value as one host edit.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "../Images/ImagesTestSupport.h"
#include "ParamFixture.h"

#include "widgets/buttons/Button.h"
#include "widgets/buttons/ButtonControlled.h"

#include "DeclarativeUI/ComponentFXStack.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::Button;
using Quilvane::JuceQuilvaneLib::ButtonControlled;

const juce::Colour kBackground(0xFF204080u);
const juce::Colour kBorder(0xFFFF0000u);
const juce::Colour kHover(0xFF00C000u);
const juce::Colour kActiveBackground(0xFF808000u);
const juce::Colour kActiveBorder(0xFF0000FFu);
const juce::Colour kHoverBorder(0xFFFFFF00u);
const juce::Colour kHoverActiveBorder(0xFF00FFFFu);
const juce::Colour kHoverActiveBackground(0xFF808080u);

/** Equal within the rounding of anti-aliased edges. */
::testing::AssertionResult Near(juce::Colour actual, juce::Colour expected)
{
    return ColoursNear(actual, expected, 4);
}

class ButtonTest : public WidgetFixture
{
protected:
    ButtonTest() { EXPECT_TRUE(Build("buttons.xml")) << mBuilder->GetBuildError(); }

    static juce::Image Snapshot(juce::Component& component)
    {
        return component.createComponentSnapshot(component.getLocalBounds(), false, 1.0f);
    }

    /** Left button click in the middle of the component. */
    void Click(juce::ComponentPeer& peer, juce::Component& component)
    {
        const juce::Point<float> centre = component.getBounds().getCentre().toFloat();
        Pointer(peer, centre, true);
        Pointer(peer, centre, false);
    }

    std::vector<Call> Edits(unsigned id) const
    {
        std::vector<Call> edits;
        for (const Call& call : mCalls)
            if (call.mParamId == id)
                edits.push_back(call);
        return edits;
    }
};

TEST_F(ButtonTest, TheSnapshotShowsBackgroundBorderAndHoverColours)
{
    Button& button = BuiltAs<Button>("Plain");
    ASSERT_EQ(button.getWidth(), 60);
    const juce::Image normal = Snapshot(button);
    EXPECT_EQ(normal.getPixelAt(30, 20), kBackground);
    for (const auto& [x, y] : {std::pair{0, 20}, {59, 20}, {30, 0}, {30, 39}})
        EXPECT_TRUE(Near(normal.getPixelAt(x, y), kBorder)) << x << "," << y;

    button.SetForcedHover(true);
    const juce::Image hovered = Snapshot(button);
    EXPECT_EQ(hovered.getPixelAt(30, 20), kHover);
    EXPECT_TRUE(Near(hovered.getPixelAt(0, 20), kBorder));
    button.SetForcedHover(false);
    EXPECT_EQ(Snapshot(button).getPixelAt(30, 20), kBackground);
}

TEST_F(ButtonTest, AnIconButtonDrawsItsGlyphOnBlackAndSwitchesItWithTheState)
{
    Button& button = BuiltAs<Button>("Icon");
    EXPECT_EQ(button.GetIconText(), "W");
    const juce::Image shot = Snapshot(button);
    EXPECT_EQ(shot.getPixelAt(1, 1), juce::Colour(0xFF000000u));
    int lit = 0;
    for (int y = 5; y < 35; ++y)
        for (int x = 5; x < 35; ++x)
            lit += shot.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT(lit, 10);
    button.SetToggleState(true);
    EXPECT_EQ(button.GetIconText(), "M");
    button.SetToggleState(false);
    EXPECT_EQ(button.GetIconText(), "W");
}

TEST_F(ButtonTest, AClickThroughTheWindowFlipsAToggleButtonAndItsLook)
{
    Button& button = BuiltAs<Button>("Plain");
    juce::ComponentPeer& peer = ShowInWindow();
    Click(peer, button);
    EXPECT_TRUE(button.GetToggleState());
    // Still under the pointer: the hover look shows the active background
    // only through the hover drawable's own colour, so check the normal one.
    EXPECT_EQ(button.GetDrawable().GetBackground().GetColour(), kActiveBackground);
    Pointer(peer, {390.0f, 290.0f}, false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    const juce::Image on = Snapshot(button);
    EXPECT_EQ(on.getPixelAt(30, 20), kActiveBackground);
    EXPECT_TRUE(Near(on.getPixelAt(0, 20), kActiveBorder));

    Click(peer, button);
    EXPECT_FALSE(button.GetToggleState());
    Pointer(peer, {390.0f, 290.0f}, false);
    EXPECT_EQ(Snapshot(button).getPixelAt(30, 20), kBackground);
}

TEST_F(ButtonTest, AMomentaryButtonIsOnWhilePressedOnly)
{
    Button& button = BuiltAs<Button>("Momentary");
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::Point<float> centre = button.getBounds().getCentre().toFloat();
    Pointer(peer, centre, true);
    EXPECT_TRUE(button.GetToggleState());
    Pointer(peer, centre, false);
    EXPECT_FALSE(button.GetToggleState());
}

TEST_F(ButtonTest, AFullyTransparentHoverImageIsScannedOnce)
{
    Button& button = BuiltAs<Button>("Plain");
    button.SetForcedHover(true);
    juce::Image transparent(juce::Image::ARGB, 30, 20, true);
    juce::Image picture(juce::Image::ARGB, 30, 20, true);
    picture.setPixelAt(29, 19, juce::Colours::white);
    for (int paint = 0; paint < 3; ++paint)
    {
        juce::Image target(juce::Image::ARGB, 60, 40, true);
        juce::Graphics g(target);
        button.PaintButton(g, transparent);
        // The transparent image gives the whole rectangle the hover colour.
        EXPECT_EQ(target.getPixelAt(30, 20), kHover);
    }
    EXPECT_EQ(button.GetImageScanCount(), 1);
    juce::Image target(juce::Image::ARGB, 60, 40, true);
    juce::Graphics g(target);
    button.PaintButton(g, picture);
    button.PaintButton(g, picture);
    EXPECT_EQ(button.GetImageScanCount(), 2);
}

TEST_F(ButtonTest, ADisabledButtonShowsTheTintOnceAndLosesItWhenEnabledAgain)
{
    Button& button = BuiltAs<Button>("Plain");
    const juce::Colour tint = button.GetDisabledTint();
    ASSERT_EQ(tint.getARGB(), 0xD4555555u);
    button.setEnabled(false);
    // Once over the background, not twice (which would darken it further).
    EXPECT_TRUE(Near(Snapshot(button).getPixelAt(30, 20), kBackground.overlaidWith(tint)));
    EXPECT_EQ(button.GetDrawable().GetForeground().GetColour(), tint);
    button.setEnabled(true);
    EXPECT_EQ(Snapshot(button).getPixelAt(30, 20), kBackground);
    EXPECT_EQ(button.GetDrawable().GetForeground().GetColour().getAlpha(), 0);

    // An image button: the image carries the tint, once; its foreground stays as it was.
    const juce::File png = juce::File::createTempFile(".png");
    ASSERT_TRUE(imagestest::WritePng(png.getFullPathName().toStdString(), {60, 40, 0xFFFF0000u}));
    Button pictured("pictured", true);
    pictured.setSize(60, 40);
    ASSERT_TRUE(pictured.GetImages().SetImageAttribute("img-off", png.getFullPathName().toStdString()));
    pictured.setEnabled(false);
    EXPECT_TRUE(Near(Snapshot(pictured).getPixelAt(30, 20), juce::Colours::red.overlaidWith(tint)));
    EXPECT_EQ(pictured.GetDrawable().GetForeground().GetColour().getAlpha(), 0);
    png.deleteFile();
}

TEST_F(ButtonTest, AControlledButtonWritesOneThenZeroAsHostEdits)
{
    struct Case
    {
        const char* mName;
        unsigned mParam;
        float mFirst;
        float mSecond;
    };
    for (const Case c : {Case{"Power", kVolume, 1.0f, 0.0f}, Case{"Mute", kPan, 0.0f, 1.0f}})
    {
        auto& button = BuiltAs<ButtonControlled>(c.mName);
        FakeController* controller = mBuilder->Controller(c.mParam);
        ASSERT_NE(controller, nullptr);
        // "invert": the parameter at 0 shows the button on.
        if (button.IsInverted())
        {
            controller->Change(1.0f);
            EXPECT_FALSE(button.GetToggleState()) << c.mName;
        }
        mCalls.clear();
        button.SetToggleState(!button.GetToggleState());
        button.SetToggleState(!button.GetToggleState());
        const std::vector<Call> edits = Edits(c.mParam);
        ASSERT_EQ(edits.size(), 6u) << c.mName;
        const char* kinds[] = {"begin", "perform", "end", "begin", "perform", "end"};
        for (std::size_t i = 0; i < edits.size(); ++i)
            EXPECT_EQ(edits[i].mWhat, kinds[i]) << c.mName << " " << i;
        EXPECT_FLOAT_EQ(edits[1].mValue, c.mFirst) << c.mName;
        EXPECT_FLOAT_EQ(edits[4].mValue, c.mSecond) << c.mName;
    }
}

TEST_F(ButtonTest, AControlledButtonFollowsTheParameterWithoutWritingIt)
{
    auto& power = BuiltAs<ButtonControlled>("Power");
    auto& mute = BuiltAs<ButtonControlled>("Mute");
    EXPECT_FALSE(power.GetToggleState());
    EXPECT_TRUE(mute.GetToggleState());
    mCalls.clear();
    mBuilder->Controller(kVolume)->Change(1.0f);
    mBuilder->Controller(kPan)->Change(1.0f);
    EXPECT_TRUE(power.GetToggleState());
    EXPECT_FALSE(mute.GetToggleState());
    EXPECT_TRUE(mCalls.empty());
    // A state whose value the parameter holds already writes nothing.
    power.SetToggleState(true);
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(ButtonTest, AClickOnAControlledButtonIsOneHostEdit)
{
    auto& power = BuiltAs<ButtonControlled>("Power");
    juce::ComponentPeer& peer = ShowInWindow();
    mCalls.clear();
    Click(peer, power);
    EXPECT_TRUE(power.GetToggleState());
    EXPECT_EQ(Kinds(kVolume), (std::vector<std::string>{"begin", "perform", "end"}));
    EXPECT_FLOAT_EQ(mBuilder->Controller(kVolume)->mValue, 1.0f);

    // A release outside the button is no click.
    mCalls.clear();
    Pointer(peer, power.getBounds().getCentre().toFloat(), true);
    Pointer(peer, {390.0f, 290.0f}, false);
    EXPECT_TRUE(power.GetToggleState());
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(ButtonTest, APressThatTheParameterTakesLeavesTheButtonAndItsRelease)
{
    auto& power = BuiltAs<ButtonControlled>("Power");
    FakeController& controller = *mBuilder->Controller(kVolume);
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::Point<float> centre = power.getBounds().getCentre().toFloat();
    mCalls.clear();
    controller.mTakesPresses = true;
    Click(peer, power);
    EXPECT_FALSE(power.GetToggleState());
    EXPECT_TRUE(mCalls.empty());
    EXPECT_EQ(controller.mPresses, std::vector<bool>{false});

    // A right-button press is offered as a popup-menu click.
    mTime += 20;
    peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre,
                          juce::ModifierKeys::rightButtonModifier, juce::MouseInputSource::defaultPressure,
                          juce::MouseInputSource::defaultOrientation, mTime);
    Pointer(peer, centre, false);
    EXPECT_EQ(controller.mPresses, (std::vector<bool>{false, true}));
    EXPECT_TRUE(mCalls.empty());

    // Once the controller lets presses through, the click is the usual edit.
    controller.mTakesPresses = false;
    Click(peer, power);
    EXPECT_TRUE(power.GetToggleState());
    EXPECT_EQ(Kinds(kVolume), (std::vector<std::string>{"begin", "perform", "end"}));
}

TEST_F(ButtonTest, AControlledButtonTellsTheValueOfTheChosenState)
{
    auto& power = BuiltAs<ButtonControlled>("Power");
    ui::SignalInfo info;
    ASSERT_TRUE(power.GetSignal("ParameterValueChangedWithParamId", info));
    std::vector<std::pair<int, float>> told;
    boost::any_cast<ui::SignalOf<void(int, float)>*>(info.mObject)->connect([&told](int id, float value) {
        told.emplace_back(id, value);
    });
    power.SetToggleState(true);
    power.SetToggleState(true);
    EXPECT_EQ(told, (std::vector<std::pair<int, float>>{{int(kVolume), 1.0f}}));
}

TEST_F(ButtonTest, StateSignalsFireOnChangesAndStatusOnEveryCall)
{
    Button& button = BuiltAs<Button>("Plain");
    std::vector<std::string> heard;
    const auto listen = [&](const char* name) {
        ui::SignalInfo info;
        ASSERT_TRUE(button.GetSignal(name, info)) << name;
        if (info.mKind == ui::e_void_void)
            boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&heard, name] { heard.push_back(name); });
        else
            boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&heard, name](int v) {
                heard.push_back(std::string(name) + " " + std::to_string(v));
            });
    };
    for (const char* name : {"ToggleStateChanged", "ToggleStateChangedInverted", "ToggleOn", "ToggleOff",
                             "ToggleStatus", "ToggleStatusInverted"})
        listen(name);
    button.SetToggleState(true);
    EXPECT_EQ(heard, (std::vector<std::string>{"ToggleStateChanged 1", "ToggleStateChangedInverted 0", "ToggleOn",
                                               "ToggleStatus 1", "ToggleStatusInverted 0"}));
    heard.clear();
    button.SetToggleState(true);
    EXPECT_EQ(heard, (std::vector<std::string>{"ToggleStatus 1", "ToggleStatusInverted 0"}));
}

TEST_F(ButtonTest, SlotsDriveTheStateAndTheColours)
{
    Button& button = BuiltAs<Button>("Plain");
    const auto slot = [&](const char* name) {
        ui::SignalInfo info;
        EXPECT_TRUE(button.GetSlot(name, info)) << name;
        return info.mObject;
    };
    const auto middle = boost::any_cast<ui::SlotFunction<void(double)>>(slot("ChangeToggleStateBasedOnMiddle"));
    middle(0.5001);
    EXPECT_TRUE(button.GetToggleState());
    middle(0.5);
    EXPECT_FALSE(button.GetToggleState());
    boost::any_cast<ui::SlotFunction<void(int)>>(slot("ChangeToggleStateReversed"))(0);
    EXPECT_TRUE(button.GetToggleState());
    boost::any_cast<ui::SlotFunction<void()>>(slot("InverseToggleState"))();
    EXPECT_FALSE(button.GetToggleState());

    boost::any_cast<ui::SlotFunction<void(const std::string&)>>(slot("SetBackgroundColorInactive"))(" 0xFF112233zz");
    EXPECT_EQ(Snapshot(button).getPixelAt(30, 20), juce::Colour(0xFF112233u));
    struct Case
    {
        const char* mText;
        juce::uint32 mColour;
    };
    for (const Case c : {Case{"FF0000FF", 0xFF0000FFu}, Case{"  0x80ABCDEF", 0x80ABCDEFu}, Case{"zz", 0x00FFFFFFu},
                         Case{"", 0x00FFFFFFu}, Case{"1FF0000FF", 0xFF0000FFu}})
        EXPECT_EQ(Button::ParseSlotColour(c.mText).getARGB(), c.mColour) << c.mText;
}

TEST_F(ButtonTest, ContradictoryAttributesFailTheBuild)
{
    struct Case
    {
        const char* mFile;
        const char* mText;
    };
    for (const Case c :
         {Case{"buttons-both-clicks.xml", "Does not support both left-click-only and right-click-only used together."},
          Case{"buttons-exclusive.xml",
               "buttoncontrolled Wrong: state-on-value and state-on-discrete-value are exclusive."},
          Case{"buttons-nondiscrete.xml",
               "buttoncontrolled Wrong: can't use state-off-discrete-value with non-discrete parameter p3"}})
    {
        MakeBuilder();
        EXPECT_FALSE(Build(c.mFile)) << c.mFile;
        EXPECT_NE(mBuilder->GetBuildError().find(c.mText), std::string::npos) << mBuilder->GetBuildError();
    }
}

TEST_F(ButtonTest, TheHoverLookOfTheOnStateHasItsOwnBorderAndTextColours)
{
    Button& button = BuiltAs<Button>("HoverStates");
    button.SetForcedHover(true);
    const juce::Image offHover = Snapshot(button);
    EXPECT_TRUE(Near(offHover.getPixelAt(30, 1), kHoverBorder));
    EXPECT_EQ(button.GetHoverDrawable().GetTextPart().GetColour(), juce::Colour(0xFF101010u));

    button.SetToggleState(true);
    const juce::Image onHover = Snapshot(button);
    EXPECT_TRUE(Near(onHover.getPixelAt(30, 1), kHoverActiveBorder));
    EXPECT_EQ(onHover.getPixelAt(8, 8), kHoverActiveBackground);
    EXPECT_EQ(button.GetHoverDrawable().GetTextPart().GetColour(), juce::Colour(0xFF202020u));

    button.SetForcedHover(false);
    EXPECT_TRUE(Near(Snapshot(button).getPixelAt(30, 1), kActiveBorder));
    button.SetToggleState(false);
    button.SetForcedHover(true);
    const juce::Image offAgain = Snapshot(button);
    EXPECT_TRUE(Near(offAgain.getPixelAt(30, 1), kHoverBorder));
    // Off again, the hover look shows its own background, not the on state's.
    EXPECT_EQ(offAgain.getPixelAt(8, 8), kHover);
}

TEST_F(ButtonTest, TheHoverTextShowsWhileThePointerIsOverTheButton)
{
    Button& button = BuiltAs<Button>("HoverStates");
    const juce::Image away = Snapshot(button);
    EXPECT_EQ(button.GetCurrentDrawable().GetText(), "Off");
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, button.getBounds().getCentre().toFloat(), false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(button.GetHoverDrawable().GetText(), "Over");
    EXPECT_EQ(button.GetDrawable().GetText(), "Off");
    button.SetForcedHover(true);
    EXPECT_EQ(button.GetCurrentDrawable().GetText(), "Over");
    const juce::Image over = Snapshot(button);
    int differing = 0;
    for (int y = 8; y < 32; ++y)
        for (int x = 8; x < 52; ++x)
            differing += over.getPixelAt(x, y) != away.getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(differing, 0);
    button.SetForcedHover(false);

    // Leaving puts the state's text back on the normal look.
    Pointer(peer, {390.0f, 290.0f}, false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(button.GetCurrentDrawable().GetText(), "Off");
    button.SetToggleState(true);
    EXPECT_EQ(button.GetDrawable().GetText(), "On");
    button.SetForcedHover(true);
    EXPECT_EQ(button.GetCurrentDrawable().GetText(), "Over");
}

TEST_F(ButtonTest, TheTextGlowFollowsTheState)
{
    Button& button = BuiltAs<Button>("HoverStates");
    EXPECT_FALSE(button.GetDrawable().GetTextPart().GetGlow());
    button.SetToggleState(true);
    EXPECT_TRUE(button.GetDrawable().GetTextPart().GetGlow());
    button.SetToggleState(false);
    EXPECT_FALSE(button.GetDrawable().GetTextPart().GetGlow());
}

TEST_F(ButtonTest, EachEffectIsOnOrOffByTheState)
{
    struct Case
    {
        const char* mButton;
        std::size_t mEffect;
        bool mWhileOff;
        bool mWhileOn;
    };
    for (const Case c : {Case{"FxOffOn", 0, false, true}, Case{"FxOffOnly", 0, false, false},
                         Case{"FxAlways", 0, true, true}, Case{"FxAlways", 1, true, false}})
    {
        Button& button = BuiltAs<Button>(c.mButton);
        ASSERT_NE(button.GetFXStack(), nullptr) << c.mButton;
        ASSERT_GT(button.GetFXStack()->mEffects.size(), c.mEffect) << c.mButton;
        const auto& effect = *button.GetFXStack()->mEffects[c.mEffect];
        EXPECT_EQ(effect.IsEnabled(), c.mWhileOff) << c.mButton << " " << c.mEffect;
        button.SetToggleState(true);
        EXPECT_EQ(effect.IsEnabled(), c.mWhileOn) << c.mButton << " " << c.mEffect;
        button.SetToggleState(false);
        EXPECT_EQ(effect.IsEnabled(), c.mWhileOff) << c.mButton << " " << c.mEffect;
    }
}

TEST_F(ButtonTest, TheAttributesMapReadsAndWritesTheStateLook)
{
    Button& button = BuiltAs<Button>("Plain");
    const ui::AttributesMap& map = button.GetAttributesMap();
    EXPECT_EQ(map.GetTypeName(), "button");
    EXPECT_EQ(map.FindAttribute("w").mGetter(button).ToInt(), 60);
    EXPECT_EQ(map.FindAttribute("bg-active-color").mGetter(button).ToColour(), kActiveBackground.getARGB());
    EXPECT_FALSE(map.FindAttribute("monostable").mGetter(button).ToBool());

    map.FindAttribute("border-hover-color").mSetter(button, map.FindAttribute("border-hover-color").Parse("FFFFFF00"));
    map.FindAttribute("bg-active-color").mSetter(button, ui::AttributeValue(ui::AttributeValue::Colour{0xFF336699u}));
    button.SetForcedHover(true);
    EXPECT_TRUE(Near(Snapshot(button).getPixelAt(30, 1), kHoverBorder));
    button.SetForcedHover(false);
    button.SetToggleState(true);
    EXPECT_EQ(Snapshot(button).getPixelAt(30, 20), juce::Colour(0xFF336699u));

    button.SetToggleState(false);
    map.FindAttribute("bg-color").mSetter(button, map.FindAttribute("bg-color").Parse("FF445566"));
    EXPECT_EQ(Snapshot(button).getPixelAt(30, 20), juce::Colour(0xFF445566u));

    map.FindAttribute("text-active").mSetter(button, ui::AttributeValue("Lit"));
    button.SetToggleState(true);
    EXPECT_EQ(button.GetDrawable().GetText(), "Lit");
    map.FindAttribute("monostable").mSetter(button, ui::AttributeValue(true));
    EXPECT_FALSE(button.IsToggle());
}

TEST_F(ButtonTest, AnInnerShadowFollowsTheRoundedOutline)
{
    Button& button = BuiltAs<Button>("RoundFx");
    ASSERT_NE(button.GetFXStack(), nullptr);
    const juce::Image shot = Snapshot(button);
    // Outside the rounded corner neither the background nor the shadow paints;
    // along the straight edges the shadow darkens the white inside.
    EXPECT_EQ(shot.getPixelAt(1, 1).getAlpha(), 0);
    EXPECT_EQ(shot.getPixelAt(58, 38).getAlpha(), 0);
    EXPECT_LT(shot.getPixelAt(1, 20).getBrightness(), 0.9f);
    EXPECT_EQ(shot.getPixelAt(30, 20), juce::Colour(0xFFFFFFFFu));
    EXPECT_EQ(button.GetOuterOutline().mKind, ui::SmartComponent::Outline::Kind::kPath);
}

TEST_F(ButtonTest, ButtonsAnswerAccessibilityAsButtons)
{
    for (const char* name : {"Plain", "Icon", "Power"})
    {
        const std::unique_ptr<juce::AccessibilityHandler> handler = BuiltAs<Button>(name).createAccessibilityHandler();
        ASSERT_NE(handler, nullptr) << name;
        EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::button) << name;
    }
}
} // namespace
