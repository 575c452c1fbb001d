#pragma once
// A fader that folds its handle while the mouse is outside the slider: the
// fader padding animates to "fader-padding-fold-height/width" when the mouse
// leaves the slider (or a component inside it) and back to the fader's own
// padding when it enters, with a quadratic ease over
// "fold-animation-duration-ms".

#include "widgets/sliders/features/CallbackAdapters.h"
#include "widgets/sliders/features/WithFader.h"

#include <chrono>
#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
class WithAutoFoldFader : public WithFader
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kAnimationPeriodMs = 10;

    WithAutoFoldFader() = default;
    /** Stops listening to the slider's mouse events. */
    ~WithAutoFoldFader() override;
    WithAutoFoldFader(const WithAutoFoldFader&) = delete;
    WithAutoFoldFader& operator=(const WithAutoFoldFader&) = delete;

    /** The fader's attributes, then the fold settings; the slider starts
        folded and listens to its mouse (children included). */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);

    /** Starts an animation from the present padding to the unfolded or the
        fold padding. */
    void StartAnimation(bool unfold);
    /** One step of the animation. */
    void AnimationTick();

    MouseListener mMouseListener;
    Timer mAnimationTimer;
    Clock::time_point mAnimationStart{};
    float mFoldPaddingHeight = 0.0f;
    float mFoldPaddingWidth = 0.0f;
    float mUnfoldedPaddingHeight = 0.0f;
    float mUnfoldedPaddingWidth = 0.0f;
    float mTargetPaddingHeight = 0.0f;
    float mTargetPaddingWidth = 0.0f;
    float mOriginPaddingHeight = 0.0f;
    float mOriginPaddingWidth = 0.0f;
    std::uint64_t mFoldAnimationDurationMs = 500;

private:
    void SetPadding(float height, float width);

    /** The slider that delivers the mouse events (null until SetAttributes). */
    juce::Component* mListened = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
