#include "widgets/sliders/features/WithAutoFade.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/common/SliderAttributeMaps.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Nanoseconds = std::chrono::nanoseconds;

std::int64_t ElapsedMs(WithAutoFade::Clock::time_point from, WithAutoFade::Clock::time_point to)
{
    return std::chrono::duration_cast<Nanoseconds>(to - from).count() / 1000000;
}

/** The fraction e / duration; a fade of no duration is complete at once. */
float Fraction(std::int64_t elapsedMs, std::uint64_t durationMs)
{
    if (durationMs == 0)
        return 1.0f;
    return static_cast<float>(elapsedMs) / static_cast<float>(durationMs);
}

unsigned ReadMs(const char* attribute, const rapidxml::xml_node<>* node, const rapidxml::xml_node<>* style,
                DeclarativeUI::SShared& shared, unsigned current)
{
    if (XMLUtils::FindAttributeWithFallback(attribute, node, style) == nullptr)
        return current;
    const double value = XMLUtils::GetDoubleAttributeMax(attribute, node, style, shared, current, 4294967295.0);
    return value > 0.0 ? static_cast<unsigned>(value) : 0u;
}
} // namespace

// ------------------------------------------------------------------ timer

WithAutoFade::FadeTimer::FadeTimer(juce::Component& target, std::uint64_t fadeInMs, std::uint64_t idleMs,
                                   std::uint64_t fadeOutMs, bool hideWhenTransparent)
    : mFadeInMs(fadeInMs), mIdleMs(idleMs), mFadeOutMs(fadeOutMs), mHideWhenTransparent(hideWhenTransparent),
      mTarget(target)
{
}

void WithAutoFade::FadeTimer::SetOpacity(float opacity)
{
    // The component's alpha also applies to everything inside it.
    const int alpha = std::clamp(static_cast<int>(std::lround(opacity * 255.0f)), 0, 255);
    const float value = static_cast<float>(alpha) / 255.0f;
    if (mTarget.getAlpha() != value)
        mTarget.setAlpha(value);
}

void WithAutoFade::FadeTimer::timerCallback()
{
    const Clock::time_point now = Clock::now();
    if (mFadingIn)
    {
        const std::int64_t elapsed = ElapsedMs(mFadeInStart, now);
        if (elapsed > static_cast<std::int64_t>(mFadeInMs) || mFadeInMs == 0)
        {
            mFadingIn = false;
            SetOpacity(1.0f);
            startTimer(static_cast<int>(std::min<std::uint64_t>(mIdleMs, 0x7FFFFFFF)));
        }
        else
        {
            SetOpacity(Fraction(elapsed, mFadeInMs));
        }
        return;
    }
    if (!mFadingOut)
    {
        const auto idle = std::chrono::duration_cast<Nanoseconds>(now - mLastActivity).count();
        if (mHeld || idle <= static_cast<std::int64_t>(mIdleMs) * 1000000)
            return;
        mFadingOut = true;
        mFadeOutStart = now;
        startTimer(kFadePeriodMs);
        return;
    }
    const std::int64_t elapsed = ElapsedMs(mFadeOutStart, now);
    if (elapsed > static_cast<std::int64_t>(mFadeOutMs) || mFadeOutMs == 0)
    {
        mFadingOut = false;
        SetOpacity(0.0f);
        if (mHideWhenTransparent)
            mTarget.setVisible(false);
        stopTimer();
        return;
    }
    SetOpacity(1.0f - Fraction(elapsed, mFadeOutMs));
}

void WithAutoFade::FadeTimer::StartFadeIn()
{
    mFadeInStart = Clock::now();
    mFadingIn = true;
    startTimer(kFadePeriodMs);
    if (mHideWhenTransparent)
        mTarget.setVisible(true);
}

void WithAutoFade::FadeTimer::ReverseFadeOut(Clock::time_point now)
{
    mFadingIn = true;
    mFadingOut = false;
    float present = 0.0f;
    if (mFadeOutMs > 0)
        present = 1.0f + static_cast<float>(static_cast<double>((now - mFadeOutStart).count()) * -1e-9) /
                             (static_cast<float>(mFadeOutMs) * 0.001f);
    present = std::clamp(present, 0.0f, 1.0f);
    mFadeInStart = now - Nanoseconds(static_cast<std::int64_t>(static_cast<double>(mFadeInMs) * 1000000.0 * present));
}

void WithAutoFade::FadeTimer::Restart()
{
    const Clock::time_point now = Clock::now();
    mLastActivity = now;
    if (mFadingOut)
        ReverseFadeOut(now);
}

void WithAutoFade::FadeTimer::ForceFadeIn(bool hold)
{
    if (!hold)
    {
        mHeld = false;
        return;
    }
    const Clock::time_point now = Clock::now();
    mLastActivity = now;
    mHeld = true;
    if (!isTimerRunning())
        StartFadeIn();
    else if (mFadingOut)
        ReverseFadeOut(now);
}

// ------------------------------------------------------------------ feature

WithAutoFade::~WithAutoFade() = default;

void WithAutoFade::SetAttributes(const rapidxml::xml_node<>* node, const std::string& /*name*/,
                                 DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& /*params*/)
{
    const rapidxml::xml_node<>* style = StyleOf(node, shared);
    mFadeInTimeMs = ReadMs("fade-in-time-ms", node, style, shared, mFadeInTimeMs);
    mIdleTimeMs = ReadMs("idle-time-ms", node, style, shared, mIdleTimeMs);
    mFadeOutTimeMs = ReadMs("fade-out-time-ms", node, style, shared, mFadeOutTimeMs);
    if (XMLUtils::FindAttributeWithFallback("hide-when-transparent", node, style) != nullptr)
        mHideWhenTransparent =
            XMLUtils::GetDoubleAttributeMax("hide-when-transparent", node, style, shared, 0.0, 1e300) != 0.0;

    ISlider& slider = GetSlider();
    mFadeTimer.reset();
    mFadeTimer = std::make_unique<FadeTimer>(slider, mFadeInTimeMs, mIdleTimeMs, mFadeOutTimeMs, mHideWhenTransparent);
    slider.RegisterSlot("SetForceFadeIn", DeclarativeUI::e_void_int,
                        DeclarativeUI::SlotFunction<void(int)>([this](int force) {
                            if (mFadeTimer != nullptr)
                                mFadeTimer->ForceFadeIn(force != 0);
                        }));
    slider.setAlpha(0.0f);
}

void WithAutoFade::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    SliderMaps::Field(map, "fade-in-time-ms", &WithAutoFade::mFadeInTimeMs, 100u, false);
    SliderMaps::Field(map, "idle-time-ms", &WithAutoFade::mIdleTimeMs, 100u, false);
    SliderMaps::Field(map, "fade-out-time-ms", &WithAutoFade::mFadeOutTimeMs, 100u, false);
    SliderMaps::Field(map, "hide-when-transparent", &WithAutoFade::mHideWhenTransparent, false, false);
}

void WithAutoFade::UpdateViewFromModel(int index)
{
    const int painted = PaintedParamId();
    const int changed = index < 0 ? painted : ParamIdOfEntry(index);
    const float v = painted != -1 ? ViewValueOf(painted) : mLastValue;
    const int previous = mLastParamId;
    mLastParamId = changed;
    // NaN on either side never counts as a change.
    const bool moved = v != mLastValue && !std::isnan(v) && !std::isnan(mLastValue);
    if (moved && painted != -1 && painted == previous && mFadeTimer != nullptr)
    {
        if (mFadeTimer->isTimerRunning())
            mFadeTimer->Restart();
        else
            mFadeTimer->StartFadeIn();
    }
    mLastValue = v;
}
} // namespace Quilvane::JuceQuilvaneLib
