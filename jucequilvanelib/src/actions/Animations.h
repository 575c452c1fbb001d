#pragma once
// Animations of components: "animation" moves, resizes and fades one
// component to given bounds and alpha over a duration; "component-animator"
// shows a list of components one after another (frames) on a timer;
// "ms-component-animator" moves one component between numbered steps
// (bounds and alpha each), gliding from step to step.

#include "actions/ActionSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
}

/** The bounds and alpha of a component at one end of an animation. */
struct AnimationState
{
    juce::Rectangle<int> mBounds;
    float mAlpha = 1.0f;
    /** The state an element describes ("x", "y", "w", "h", "alpha"), each
        absent value taken from `from`. */
    static AnimationState Read(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared,
                               const AnimationState& from);
    static AnimationState Of(const juce::Component& component);
    /** The state a fraction (0 .. 1) of the way from a to b. */
    static AnimationState Between(const AnimationState& a, const AnimationState& b, double fraction);
    void ApplyTo(juce::Component& component) const;
};

/** "animation" (target "component"): slots "Start" (to the element's state),
    "Reverse" (back to the state before the last start) and "Stop" (ends at
    the goal at once). "duration" in ms (200). */
class Animation : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<>;
    Animation(const std::string& name, DeclarativeUI::SmartComponent* target, AnimationState goal, int durationMs);
    ~Animation() override;
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SmartComponent* target,
                                                          DeclarativeUI::SShared& shared);
    void Start();
    void Reverse();
    void Stop();
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    void AnimateTo(const AnimationState& state);
    DeclarativeUI::SmartComponent* mTarget;
    AnimationState mGoal;
    std::optional<AnimationState> mBefore;
    int mDurationMs;
    ActionSupport::AliveToken<Animation> mAlive{this};
};

/** "component-animator": children "component" are the frames; "period" in
    ms (100), "loop" (true). Slots "Start", "Stop", "SetFrame" (int); signal
    "Finished" when a non-looping run shows its last frame. */
class ComponentAnimator : public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::Signals,
                          public DeclarativeUI::Slots,
                          private juce::Timer
{
public:
    using Node = rapidxml::xml_node<>;
    ComponentAnimator(const std::string& name, std::vector<DeclarativeUI::SmartComponent*> frames, int periodMs,
                      bool loop);
    ~ComponentAnimator() override;
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    void Start();
    void Stop();
    void SetFrame(int frame);
    int GetFrame() const { return mFrame; }
    bool IsRunning() const { return isTimerRunning(); }
    /** One timer step: the next frame. */
    void Tick();
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    void timerCallback() override { Tick(); }
    std::vector<DeclarativeUI::SmartComponent*> mFrames;
    int mPeriodMs;
    bool mLoop;
    int mFrame = 0;
    DeclarativeUI::SignalOf<void()> mFinished;
    ActionSupport::AliveToken<ComponentAnimator> mAlive{this};
};

/** "ms-component-animator": "component" (required) moves between the
    states of its "step" children; "duration" in ms (150) per glide,
    "tick" in ms (16). Slot "SetStep" (int); signal "StepReached" (int). */
class MultipleStepComponentAnimator : public DeclarativeUI::ISmartComponentListener,
                                      public DeclarativeUI::Signals,
                                      public DeclarativeUI::Slots,
                                      private juce::Timer
{
public:
    using Node = rapidxml::xml_node<>;
    MultipleStepComponentAnimator(const std::string& name, DeclarativeUI::SmartComponent* target,
                                  std::vector<AnimationState> steps, int durationMs, int tickMs);
    ~MultipleStepComponentAnimator() override;
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    /** Glides to a step; while the tutorial flag or the disable flag is
        set, the step is applied at once. An unknown step changes nothing. */
    void SetStep(int step);
    int GetStep() const { return mStep; }
    bool IsGliding() const { return mGlideTicks >= 0; }
    /** One timer step of the glide; does nothing while a flag is set. */
    void Tick();
    void SetDisabled(bool disabled) { mDisabled = disabled; }
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    /** Set by the tutorial action while a tutorial runs. */
    std::uint8_t mTutorialRunning = 0;

private:
    void timerCallback() override { Tick(); }
    void Arrive();
    DeclarativeUI::SmartComponent* mTarget;
    std::vector<AnimationState> mSteps;
    int mDurationMs;
    int mTickMs;
    int mStep = -1;
    int mGlideTicks = -1;
    AnimationState mFrom;
    bool mDisabled = false;
    DeclarativeUI::SignalOf<void(int)> mStepReached;
    ActionSupport::AliveToken<MultipleStepComponentAnimator> mAlive{this};
};

/** Registers "animation", "component-animator" and "ms-component-animator". */
void RegisterAnimationActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
