// Layouts place their visible components in a row or a column and again
// when one is shown, hidden or resized; the knob mover centres a knob on the
// anchor a slot or a parameter chooses; the frame and step animators step
// by their timer ticks, the step animator at once while a tutorial runs.

#include "BlockFixture.h"

#include "actions/Animations.h"
#include "actions/Layouts.h"

namespace
{
using namespace actionsmore;
using namespace Quilvane::JuceQuilvaneLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class Layouts : public BlockFixture
{
protected:
    Layouts() : BlockFixture(0)
    {
        for (int i = 0; i < 3; ++i)
        {
            auto& widget = AddWidget<ui::SmartComponent>("W" + std::to_string(i));
            widget.setBounds(500, 500, 10 * (i + 1), 20);
            mParent.addAndMakeVisible(widget);
        }
    }
    ~Layouts() override { mParent.removeAllChildren(); }
    ui::SmartComponent& W(int i) { return *Shared().mComponents.at("W" + std::to_string(i)); }
    std::vector<juce::Rectangle<int>> Bounds() { return {W(0).getBounds(), W(1).getBounds(), W(2).getBounds()}; }
    static constexpr const char* kChildren = R"(<component name="W0"/><component name="W1"/><component name="W2"/>)";

    juce::Component mParent;
};

TEST_F(Layouts, ALayoutPlacesTheVisibleComponentsOneAfterAnother)
{
    ASSERT_EQ(BuildActions(ParseActions(std::string(R"(<actions><layout title="L" x="5" y="7" spacing="2">)") +
                                        kChildren + "</layout></actions>")),
              "");
    using R = juce::Rectangle<int>;
    EXPECT_THAT(Bounds(), ElementsAre(R(5, 7, 10, 20), R(17, 7, 20, 20), R(39, 7, 30, 20)));
    W(1).setVisible(false); // the others close the gap
    EXPECT_EQ(W(2).getBounds(), R(17, 7, 30, 20));
    W(1).setVisible(true);
    W(0).setSize(40, 20); // a resize moves the ones after it
    EXPECT_THAT(Bounds(), ElementsAre(R(5, 7, 40, 20), R(47, 7, 20, 20), R(69, 7, 30, 20)));
}

TEST_F(Layouts, AnAnimatedLayoutStacksItsShownComponents)
{
    for (int i = 0; i < 3; ++i)
        W(i).setVisible(i != 1);
    ASSERT_EQ(BuildActions(ParseActions(
                  std::string(R"(<actions><animated-layout title="L" orientation="vertical" duration="500">)") +
                  kChildren + "</animated-layout></actions>")),
              "");
    using R = juce::Rectangle<int>;
    // The shown ones glide (here ended at once); the hidden one stays where it was until shown.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    EXPECT_TRUE(animator.isAnimating(&W(2)));
    animator.cancelAllAnimations(true);
    EXPECT_THAT(Bounds(), ElementsAre(R(0, 0, 10, 20), R(500, 500, 20, 20), R(0, 20, 30, 20)));
    W(1).setVisible(true);
    animator.cancelAllAnimations(true);
    EXPECT_THAT(Bounds(), ElementsAre(R(0, 0, 10, 20), R(0, 20, 20, 20), R(0, 40, 30, 20)));
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><layout title="M" orientation="diagonal"/></actions>)")),
                HasSubstr("orientation must be horizontal or vertical, not diagonal"));
}

TEST_F(Layouts, TheKnobMoverCentresTheKnobOnTheChosenAnchor)
{
    auto& knob = AddWidget<ui::SmartComponent>("Knob");
    knob.setBounds(0, 0, 10, 10);
    mParent.addAndMakeVisible(knob);
    W(0).setBounds(100, 100, 40, 40);
    W(1).setBounds(200, 50, 20, 20);
    auto& anchorParameter = Builder().AddParameter("Slot", 30, {"a", "b"});
    ASSERT_EQ(
        BuildActions(ParseActions(
            R"(<actions><knob-mover title="K" component="Knob" param="Slot"><anchor name="W0"/><anchor name="W1"/></knob-mover></actions>)")),
        "");
    auto& mover = dynamic_cast<KnobMover&>(*Action("K"));
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(115, 115, 10, 10));
    anchorParameter.Set(1.0f);
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(205, 55, 10, 10));
    CallSlot<void(int)>(mover, "MoveTo", 0);
    EXPECT_EQ(mover.GetAnchor(), 0);
    EXPECT_FALSE(mover.MoveTo(2));
    EXPECT_EQ(knob.getBounds().getCentre(), juce::Point<int>(120, 120));
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><knob-mover title="N" component="Knob"/></actions>)")),
                HasSubstr("knob-mover N: no anchor"));
    EXPECT_THAT(
        BuildActions(ParseActions(R"(<actions><knob-mover title="O"><anchor name="W0"/></knob-mover></actions>)")),
        HasSubstr("Attribute (component) required not defined"));
}

TEST_F(Layouts, TheFrameAnimatorShowsOneFrameAtATime)
{
    ASSERT_EQ(BuildActions(ParseActions(std::string(R"(<actions><component-animator title="A" loop="0">)") + kChildren +
                                        "</component-animator></actions>")),
              "");
    auto& animator = dynamic_cast<ComponentAnimator&>(*Action("A"));
    int finished = 0;
    ui::SignalInfo info;
    ASSERT_TRUE(animator.GetSignal("Finished", info));
    boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&finished] { ++finished; });
    const auto shown = [this] { return std::vector<bool>{W(0).isVisible(), W(1).isVisible(), W(2).isVisible()}; };
    EXPECT_THAT(shown(), ElementsAre(true, false, false));
    CallSlot<void()>(animator, "Start");
    EXPECT_TRUE(animator.IsRunning());
    animator.Tick();
    EXPECT_THAT(shown(), ElementsAre(false, true, false));
    animator.Tick();
    EXPECT_THAT(shown(), ElementsAre(false, false, true));
    EXPECT_FALSE(animator.IsRunning());
    EXPECT_EQ(finished, 1);
    CallSlot<void(int)>(animator, "SetFrame", 1);
    EXPECT_THAT(shown(), ElementsAre(false, true, false));
}

TEST_F(Layouts, TheStepAnimatorGlidesByTicksAndJumpsWhileATutorialRuns)
{
    W(0).setBounds(0, 0, 10, 10);
    ASSERT_EQ(
        BuildActions(ParseActions(R"(<actions><ms-component-animator title="S" component="W0" duration="40" tick="10">
        <step x="0"/><step x="100" alpha="0.5"/></ms-component-animator></actions>)")),
        "");
    auto& animator = dynamic_cast<MultipleStepComponentAnimator&>(*Action("S"));
    Listen(animator, "StepReached");
    CallSlot<void(int)>(animator, "SetStep", 1);
    EXPECT_TRUE(animator.IsGliding());
    animator.Tick();
    EXPECT_EQ(W(0).getX(), 25);
    animator.mTutorialRunning = 1; // the timer's steps do nothing now
    animator.Tick();
    EXPECT_EQ(W(0).getX(), 25);
    animator.mTutorialRunning = 0;
    animator.Tick();
    animator.Tick();
    animator.Tick();
    EXPECT_EQ(W(0).getX(), 100);
    EXPECT_NEAR(W(0).getAlpha(), 0.5f, 0.01f); // the toolkit keeps alpha in 8 bits
    EXPECT_FALSE(animator.IsGliding());

    animator.mTutorialRunning = 1; // a requested step is applied at once
    CallSlot<void(int)>(animator, "SetStep", 0);
    EXPECT_EQ(W(0).getX(), 0);
    EXPECT_FALSE(animator.IsGliding());
    animator.mTutorialRunning = 0;
    animator.SetDisabled(true);
    animator.SetStep(1);
    EXPECT_EQ(W(0).getX(), 100);
    animator.SetStep(5); // no such step
    EXPECT_EQ(animator.GetStep(), 1);
    EXPECT_THAT(mSignals, ElementsAre("StepReached(1)", "StepReached(0)", "StepReached(1)"));
}
} // namespace
