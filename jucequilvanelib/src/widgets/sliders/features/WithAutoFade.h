#pragma once
// Keeps the slider transparent until its painted parameter changes (or a
// fade-in is forced through "SetForceFadeIn"), then fades it in, keeps it
// opaque while there is activity and fades it out after an idle time,
// optionally hiding it once transparent.

#include "widgets/sliders/features/SliderFeature.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>

namespace juce
{
class Component;
}

namespace Quilvane::JuceQuilvaneLib
{
class WithAutoFade : public SliderFeature
{
public:
    using Clock = std::chrono::steady_clock;

    /** The fade's timing, with its own copies of the feature's settings. */
    class FadeTimer : public juce::Timer
    {
    public:
        static constexpr int kFadePeriodMs = 17;

        FadeTimer(juce::Component& target, std::uint64_t fadeInMs, std::uint64_t idleMs, std::uint64_t fadeOutMs,
                  bool hideWhenTransparent);
        void timerCallback() override;
        /** Activity while the timer may run: postpones the fade-out, or turns
            a fade-out into a fade-in from the present opacity. */
        void Restart();
        /** Fades in from transparent. */
        void StartFadeIn();
        /** Holds the slider visible (fading it in) or releases the hold. */
        void ForceFadeIn(bool hold);

        Clock::time_point mFadeInStart{};
        Clock::time_point mLastActivity{};
        Clock::time_point mFadeOutStart{};
        std::uint64_t mFadeInMs;
        std::uint64_t mIdleMs;
        std::uint64_t mFadeOutMs;
        bool mFadingIn = false;
        bool mFadingOut = false;
        bool mHeld = false;
        bool mHideWhenTransparent;

    private:
        /** The fade-out turned into a fade-in that starts at its opacity. */
        void ReverseFadeOut(Clock::time_point now);
        void SetOpacity(float opacity);

        juce::Component& mTarget;
    };

    WithAutoFade() = default;
    ~WithAutoFade() override;
    WithAutoFade(const WithAutoFade&) = delete;
    WithAutoFade& operator=(const WithAutoFade&) = delete;

    /** Reads the times, makes the fade timer, registers "SetForceFadeIn" and
        makes the slider transparent. */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);

    /** A real change of the painted parameter fades the slider in. */
    void UpdateViewFromModel(int index);

    unsigned mFadeInTimeMs = 100;
    unsigned mIdleTimeMs = 100;
    unsigned mFadeOutTimeMs = 100;
    bool mHideWhenTransparent = false;
    int mLastParamId = -1;
    float mLastValue = std::numeric_limits<float>::infinity();
    std::unique_ptr<FadeTimer> mFadeTimer;
};
} // namespace Quilvane::JuceQuilvaneLib
