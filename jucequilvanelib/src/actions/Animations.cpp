#include "actions/Animations.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

AnimationState AnimationState::Read(const rapidxml::xml_node<>* element, ui::SShared& shared,
                                    const AnimationState& from)
{
    AnimationState state;
    state.mBounds.setBounds(ActionSupport::Int(element, "x", shared, from.mBounds.getX()),
                            ActionSupport::Int(element, "y", shared, from.mBounds.getY()),
                            std::max(0, ActionSupport::Int(element, "w", shared, from.mBounds.getWidth())),
                            std::max(0, ActionSupport::Int(element, "h", shared, from.mBounds.getHeight())));
    state.mAlpha =
        std::clamp(static_cast<float>(ActionSupport::Double(element, "alpha", shared, from.mAlpha)), 0.0f, 1.0f);
    return state;
}

AnimationState AnimationState::Of(const juce::Component& component)
{
    return {component.getBounds(), component.getAlpha()};
}

AnimationState AnimationState::Between(const AnimationState& a, const AnimationState& b, double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    const auto mix = [fraction](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * fraction));
    };
    AnimationState state;
    state.mBounds.setBounds(mix(a.mBounds.getX(), b.mBounds.getX()), mix(a.mBounds.getY(), b.mBounds.getY()),
                            mix(a.mBounds.getWidth(), b.mBounds.getWidth()),
                            mix(a.mBounds.getHeight(), b.mBounds.getHeight()));
    state.mAlpha = static_cast<float>(a.mAlpha + (b.mAlpha - a.mAlpha) * fraction);
    return state;
}

void AnimationState::ApplyTo(juce::Component& component) const
{
    component.setBounds(mBounds);
    component.setAlpha(mAlpha);
}

// ---------------------------------------------------------------- animation

Animation::Animation(const std::string& name, ui::SmartComponent* target, AnimationState goal, int durationMs)
    : ISmartComponentListener(name), mTarget(target), mGoal(goal), mDurationMs(std::max(0, durationMs))
{
    RegisterSlot("Start", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](Animation& self) { self.Start(); })));
    RegisterSlot("Reverse", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](Animation& self) { self.Reverse(); })));
    RegisterSlot("Stop", ui::e_void_void, ui::SlotFunction<void()>(mAlive.Guard([](Animation& self) { self.Stop(); })));
    if (mTarget != nullptr)
        mTarget->AddListener(this);
}

Animation::~Animation()
{
    if (mTarget != nullptr)
    {
        juce::Desktop::getInstance().getAnimator().cancelAnimation(mTarget, false);
        mTarget->RemoveListener(this);
    }
}

ui::ISmartComponentListener* Animation::Create(const Node* element, const std::string& name, ui::SmartComponent* target,
                                               ui::SShared& shared)
{
    if (target == nullptr)
        QUILVANE_THROW("animation " + name + ": no component");
    return new Animation(name, target, AnimationState::Read(element, shared, AnimationState::Of(*target)),
                         ActionSupport::Int(element, "duration", shared, 200));
}

void Animation::AnimateTo(const AnimationState& state)
{
    if (mTarget == nullptr)
        return;
    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.cancelAnimation(mTarget, false);
    if (mDurationMs == 0)
    {
        state.ApplyTo(*mTarget);
        return;
    }
    animator.animateComponent(mTarget, state.mBounds, state.mAlpha, mDurationMs, false, 1.0, 1.0);
}

void Animation::Start()
{
    if (mTarget == nullptr)
        return;
    mBefore = AnimationState::Of(*mTarget);
    AnimateTo(mGoal);
}

void Animation::Reverse()
{
    if (mBefore)
        AnimateTo(*mBefore);
}

void Animation::Stop()
{
    if (mTarget != nullptr)
        juce::Desktop::getInstance().getAnimator().cancelAnimation(mTarget, true);
}

void Animation::OnComponentDeleted(ui::SmartComponent* component)
{
    if (component == mTarget)
        mTarget = nullptr;
    ISmartComponentListener::OnComponentDeleted(component);
}

// ---------------------------------------------------------------- frames

ComponentAnimator::ComponentAnimator(const std::string& name, std::vector<ui::SmartComponent*> frames, int periodMs,
                                     bool loop)
    : ISmartComponentListener(name), mFrames(std::move(frames)), mPeriodMs(std::max(1, periodMs)), mLoop(loop)
{
    RegisterSignal("Finished", ui::e_void_void, &mFinished);
    RegisterSlot("Start", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](ComponentAnimator& self) { self.Start(); })));
    RegisterSlot("Stop", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](ComponentAnimator& self) { self.Stop(); })));
    RegisterSlot(
        "SetFrame", ui::e_void_int,
        ui::SlotFunction<void(int)>(mAlive.Guard([](ComponentAnimator& self, int frame) { self.SetFrame(frame); })));
    for (ui::SmartComponent* frame : mFrames)
        frame->AddListener(this);
    SetFrame(0);
}

ComponentAnimator::~ComponentAnimator()
{
    stopTimer();
    for (ui::SmartComponent* frame : mFrames)
        if (frame != nullptr)
            frame->RemoveListener(this);
}

ui::ISmartComponentListener* ComponentAnimator::Create(const Node* element, const std::string& name,
                                                       ui::SShared& shared)
{
    auto frames = ActionSupport::ListedComponents(element, "component", name, shared);
    if (frames.empty())
        QUILVANE_THROW("component-animator " + name + ": no component");
    return new ComponentAnimator(name, std::move(frames), ActionSupport::Int(element, "period", shared, 100),
                                 ActionSupport::Bool(element, "loop", shared, true));
}

void ComponentAnimator::Start()
{
    SetFrame(0);
    startTimer(mPeriodMs);
}

void ComponentAnimator::Stop()
{
    stopTimer();
}

void ComponentAnimator::SetFrame(int frame)
{
    if (frame < 0 || static_cast<std::size_t>(frame) >= mFrames.size())
        return;
    mFrame = frame;
    for (std::size_t i = 0; i < mFrames.size(); ++i)
        if (mFrames[i] != nullptr)
            mFrames[i]->setVisible(static_cast<int>(i) == frame);
}

void ComponentAnimator::Tick()
{
    const int last = static_cast<int>(mFrames.size()) - 1;
    if (mFrame < last)
        SetFrame(mFrame + 1);
    else if (mLoop)
        SetFrame(0);
    if (!mLoop && mFrame == last)
    {
        stopTimer();
        mFinished();
    }
}

void ComponentAnimator::OnComponentDeleted(ui::SmartComponent* component)
{
    std::replace(mFrames.begin(), mFrames.end(), component, static_cast<ui::SmartComponent*>(nullptr));
    ISmartComponentListener::OnComponentDeleted(component);
}

// ---------------------------------------------------------------- steps

MultipleStepComponentAnimator::MultipleStepComponentAnimator(const std::string& name, ui::SmartComponent* target,
                                                             std::vector<AnimationState> steps, int durationMs,
                                                             int tickMs)
    : ISmartComponentListener(name), mTarget(target), mSteps(std::move(steps)), mDurationMs(std::max(0, durationMs)),
      mTickMs(std::max(1, tickMs))
{
    RegisterSignal("StepReached", ui::e_void_int, &mStepReached);
    RegisterSlot("SetStep", ui::e_void_int,
                 ui::SlotFunction<void(int)>(
                     mAlive.Guard([](MultipleStepComponentAnimator& self, int step) { self.SetStep(step); })));
    if (mTarget != nullptr)
        mTarget->AddListener(this);
}

MultipleStepComponentAnimator::~MultipleStepComponentAnimator()
{
    stopTimer();
    if (mTarget != nullptr)
        mTarget->RemoveListener(this);
}

ui::ISmartComponentListener* MultipleStepComponentAnimator::Create(const Node* element, const std::string& name,
                                                                   ui::SShared& shared)
{
    ui::SmartComponent* target = ActionSupport::OptionalComponent(element, "component", name, shared);
    if (target == nullptr)
        QUILVANE_THROW("ms-component-animator " + name + ": Attribute (component) required not defined");
    std::vector<AnimationState> steps;
    const AnimationState start = AnimationState::Of(*target);
    for (const Node* step = element->first_node("step"); step != nullptr; step = step->next_sibling("step"))
        steps.push_back(AnimationState::Read(step, shared, start));
    if (steps.empty())
        QUILVANE_THROW("ms-component-animator " + name + ": no step");
    return new MultipleStepComponentAnimator(name, target, std::move(steps),
                                             ActionSupport::Int(element, "duration", shared, 150),
                                             ActionSupport::Int(element, "tick", shared, 16));
}

void MultipleStepComponentAnimator::SetStep(int step)
{
    if (mTarget == nullptr || step < 0 || static_cast<std::size_t>(step) >= mSteps.size())
        return;
    mStep = step;
    if (mTutorialRunning != 0 || mDisabled || mDurationMs == 0)
    {
        Arrive();
        return;
    }
    mFrom = AnimationState::Of(*mTarget);
    mGlideTicks = 0;
    startTimer(mTickMs);
}

void MultipleStepComponentAnimator::Tick()
{
    if (mTutorialRunning != 0 || mDisabled || mGlideTicks < 0 || mTarget == nullptr)
        return;
    ++mGlideTicks;
    const double fraction = static_cast<double>(mGlideTicks) * mTickMs / mDurationMs;
    if (fraction >= 1.0)
    {
        Arrive();
        return;
    }
    AnimationState::Between(mFrom, mSteps[static_cast<std::size_t>(mStep)], fraction).ApplyTo(*mTarget);
}

void MultipleStepComponentAnimator::Arrive()
{
    stopTimer();
    mGlideTicks = -1;
    mSteps[static_cast<std::size_t>(mStep)].ApplyTo(*mTarget);
    mStepReached(mStep);
}

void MultipleStepComponentAnimator::OnComponentDeleted(ui::SmartComponent* component)
{
    if (component == mTarget)
    {
        stopTimer();
        mGlideTicks = -1;
        mTarget = nullptr;
    }
    ISmartComponentListener::OnComponentDeleted(component);
}

void RegisterAnimationActions(ui::ActionFactory& factory)
{
    factory.RegisterWithTarget("animation", &Animation::Create);
    factory.RegisterShared("component-animator", &ComponentAnimator::Create);
    factory.RegisterShared("ms-component-animator", &MultipleStepComponentAnimator::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
