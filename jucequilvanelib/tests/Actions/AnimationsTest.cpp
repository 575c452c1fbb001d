// Animations that run on the desktop's animator: an "animation" moves and
// fades its component to the goal and back, and an animated layout glides
// shown components to their places; the message loop is driven until the
// animator is done.

#include "BlockFixture.h"

#include "actions/Animations.h"
#include "actions/Layouts.h"

namespace
{
using namespace actionsmore;
using namespace Quilvane::JuceQuilvaneLib;

class Animations : public BlockFixture
{
protected:
    Animations() : BlockFixture(0)
    {
        mWindow.setBounds(0, 0, 300, 200);
        for (const char* name : {"W0", "W1"})
        {
            auto& widget = AddWidget<ui::SmartComponent>(name);
            widget.setBounds(10, 10, 20, 20);
            mWindow.addAndMakeVisible(widget);
        }
    }
    ~Animations() override { mWindow.removeAllChildren(); }
    ui::SmartComponent& W(const char* name) { return *Shared().mComponents.at(name); }
    /** Drives the message loop until the animator leaves the component alone. */
    static bool RunUntilStill(juce::Component& component)
    {
        auto& animator = juce::Desktop::getInstance().getAnimator();
        for (int i = 0; i < 200 && animator.isAnimating(&component); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return !animator.isAnimating(&component);
    }

    juce::Component mWindow;
};

TEST_F(Animations, AnAnimationReachesItsGoalAndReversesToWhereItStarted)
{
    ASSERT_EQ(
        BuildActions(ParseActions(
            R"(<actions><animation title="A" component="W0" x="100" y="50" w="40" alpha="0.25" duration="60"/></actions>)")),
        "");
    auto& animation = dynamic_cast<Animation&>(*Action("A"));
    CallSlot<void()>(animation, "Start");
    EXPECT_TRUE(juce::Desktop::getInstance().getAnimator().isAnimating(&W("W0")));
    ASSERT_TRUE(RunUntilStill(W("W0")));
    EXPECT_EQ(W("W0").getBounds(), juce::Rectangle<int>(100, 50, 40, 20));
    EXPECT_NEAR(W("W0").getAlpha(), 0.25f, 0.01f);
    CallSlot<void()>(animation, "Reverse");
    ASSERT_TRUE(RunUntilStill(W("W0")));
    EXPECT_EQ(W("W0").getBounds(), juce::Rectangle<int>(10, 10, 20, 20));
    EXPECT_NEAR(W("W0").getAlpha(), 1.0f, 0.01f);
    // "Stop" ends a running animation at its goal.
    CallSlot<void()>(animation, "Start");
    CallSlot<void()>(animation, "Stop");
    EXPECT_EQ(W("W0").getBounds(), juce::Rectangle<int>(100, 50, 40, 20));
}

TEST_F(Animations, AnAnimatedLayoutGlidesShownComponentsToTheirPlaces)
{
    ASSERT_EQ(
        BuildActions(ParseActions(
            R"(<actions><animated-layout title="L" x="0" y="100" duration="60"><component name="W0"/><component name="W1"/></animated-layout></actions>)")),
        "");
    EXPECT_TRUE(juce::Desktop::getInstance().getAnimator().isAnimating(&W("W1")));
    ASSERT_TRUE(RunUntilStill(W("W1")));
    EXPECT_EQ(W("W0").getBounds(), juce::Rectangle<int>(0, 100, 20, 20));
    EXPECT_EQ(W("W1").getBounds(), juce::Rectangle<int>(20, 100, 20, 20));
    W("W0").setVisible(false);
    ASSERT_TRUE(RunUntilStill(W("W1")));
    EXPECT_EQ(W("W1").getBounds(), juce::Rectangle<int>(0, 100, 20, 20));
}
} // namespace
