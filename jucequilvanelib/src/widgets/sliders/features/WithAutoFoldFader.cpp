#include "widgets/sliders/features/WithAutoFoldFader.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/FeatureMaps.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr double kFoldLargestFloat = std::numeric_limits<float>::max();

float ReadFoldFloat(const char* attribute, const rapidxml::xml_node<>* node, const rapidxml::xml_node<>* style,
                    DeclarativeUI::SShared& shared, float current)
{
    return static_cast<float>(
        XMLUtils::GetDoubleAttributeMax(attribute, node, style, shared, current, kFoldLargestFloat));
}

/** Quadratic ease-in-out of t in [0, 1]. */
float Ease(float t)
{
    return t < 0.5f ? 2.0f * t * t : (4.0f - 2.0f * t) * t - 1.0f;
}
} // namespace

WithAutoFoldFader::~WithAutoFoldFader()
{
    mAnimationTimer.stopTimer();
    if (mListened != nullptr)
        mListened->removeMouseListener(&mMouseListener);
}

void WithAutoFoldFader::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                                      DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& params)
{
    WithFader::SetAttributes(node, name, shared, params);
    mUnfoldedPaddingHeight = static_cast<float>(mPaddingHeight);
    mUnfoldedPaddingWidth = static_cast<float>(mPaddingWidth);
    const rapidxml::xml_node<>* style = StyleOf(node, shared);
    mFoldPaddingHeight = ReadFoldFloat("fader-padding-fold-height", node, style, shared, mFoldPaddingHeight);
    mFoldPaddingWidth = ReadFoldFloat("fader-padding-fold-width", node, style, shared, mFoldPaddingWidth);
    const double duration =
        XMLUtils::GetDoubleAttributeMax("fold-animation-duration-ms", node, style, shared,
                                        static_cast<double>(mFoldAnimationDurationMs), kFoldLargestFloat);
    mFoldAnimationDurationMs = duration > 0.0 ? static_cast<std::uint64_t>(duration) : 0u;
    SetPadding(mFoldPaddingHeight, mFoldPaddingWidth);

    mAnimationTimer.mTick = [this] { AnimationTick(); };
    mMouseListener.mEnter = [this](const juce::MouseEvent&) { StartAnimation(true); };
    mMouseListener.mExit = [this](const juce::MouseEvent&) { StartAnimation(false); };
    ISlider& slider = GetSlider();
    if (mListened == nullptr)
        slider.addMouseListener(&mMouseListener, true);
    mListened = &slider;
}

void WithAutoFoldFader::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    WithFader::AddAttributesToMap(map);
    FeatureMaps::Field(map, "fader-padding-fold-height", &WithAutoFoldFader::mFoldPaddingHeight, 0.0f, false);
    FeatureMaps::Field(map, "fader-padding-fold-width", &WithAutoFoldFader::mFoldPaddingWidth, 0.0f, false);
    FeatureMaps::Unsigned64(map, "fold-animation-duration-ms", &WithAutoFoldFader::mFoldAnimationDurationMs, 500u);
}

void WithAutoFoldFader::SetPadding(float height, float width)
{
    // Whole pixels, truncated toward zero.
    mPaddingHeight = static_cast<int>(height);
    mPaddingWidth = static_cast<int>(width);
}

void WithAutoFoldFader::StartAnimation(bool unfold)
{
    mTargetPaddingHeight = unfold ? mUnfoldedPaddingHeight : mFoldPaddingHeight;
    mTargetPaddingWidth = unfold ? mUnfoldedPaddingWidth : mFoldPaddingWidth;
    mOriginPaddingHeight = static_cast<float>(mPaddingHeight);
    mOriginPaddingWidth = static_cast<float>(mPaddingWidth);
    mAnimationStart = Clock::now();
    mAnimationTimer.startTimer(kAnimationPeriodMs);
}

void WithAutoFoldFader::AnimationTick()
{
    const auto elapsed = Clock::now() - mAnimationStart;
    const auto elapsedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    if (mFoldAnimationDurationMs == 0 || elapsedNs > static_cast<std::int64_t>(mFoldAnimationDurationMs) * 1000000)
    {
        SetPadding(mTargetPaddingHeight, mTargetPaddingWidth);
        mAnimationTimer.stopTimer();
    }
    else
    {
        const float t =
            static_cast<float>(static_cast<double>(elapsedNs) * 1e-6) / static_cast<float>(mFoldAnimationDurationMs);
        const float e = Ease(t);
        SetPadding(mOriginPaddingHeight + e * (mTargetPaddingHeight - mOriginPaddingHeight),
                   mOriginPaddingWidth + e * (mTargetPaddingWidth - mOriginPaddingWidth));
    }
    GetSlider().repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
