#include "qzcommon/src/gui/effects/PitchShiftDelayScreen.h"

#include "graphics/OpenGLGraphicalUtility.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace gl = juce::gl;

const std::string PitchShiftDelayScreen::kTag = "pitchshiftdelayscreen";

const std::vector<std::string>& PitchShiftDelayScreen::Roles()
{
    static const std::vector<std::string> roles = {"TimeView", "TimeSyncView", "TimeControl", "TimeSyncControl",
                                                   "Sync",     "Feedback",     "PitchShift",  "PitchShiftControl",
                                                   "Offset"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent> PitchShiftDelayScreen::Create(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared)
{
    return CreateScreen<PitchShiftDelayScreen>(element, name, shared);
}

PitchShiftDelayScreen::PitchShiftDelayScreen(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const DeclarativeUI::ParametersAttributes& declared)
    // A synced time of fewer than two values leaves two dots.
    : EchoTimeScreen(name, Roles(), generator, declared, 2.0f)
{
}

void PitchShiftDelayScreen::UpdateViewFromModel(int index)
{
    const auto role = static_cast<std::size_t>(index);
    float v = 0.0f;
    if (!ReadRole(role, v) || StoreTime(role, v))
        return;
    switch (role)
    {
    case kFeedbackRole:
        StoreValue(kFade, 1.0f - v);
        break;
    case kOffsetRole:
        // Only the ellipses' height: a repaint without a rebuild.
        StoreValue(kOffsetAmount, std::abs(2.0f * v - 1.0f), false);
        break;
    case kPitchShiftRole:
        StoreValue(kPitch, v);
        break;
    default:
        break;
    }
}

namespace
{
float Pitch(const ScreenState& state)
{
    return std::clamp(state.Value(PitchShiftDelayScreen::kPitch), 0.0f, 1.0f);
}

float Span(const ScreenState& state)
{
    return state.mInnerWidth - 2.5f * PitchShiftDelayScreen::Unit(state);
}
} // namespace

float PitchShiftDelayScreen::BaseY(const ScreenState& state)
{
    return (1.0f - Pitch(state)) * state.mInnerHeight + state.mPaddingY;
}

float PitchShiftDelayScreen::Slope(const ScreenState& state)
{
    const float span = Span(state);
    return span > 0.0f ? -2.0f * state.mInnerHeight * (0.5f - Pitch(state)) / span : 0.0f;
}

float PitchShiftDelayScreen::Spacing(const ScreenState& state)
{
    const float p = Pitch(state);
    const float share = p < 0.5f ? 1.0f / 11.0f + 9.0f / 11.0f * p : 10.0f / 11.0f - 9.0f / 11.0f * p;
    return share * state.mInnerHeight;
}

void PitchShiftDelayScreen::RebuildGeometry(const ScreenState& state)
{
    mDots.clear();
    mGridLines.clear();
    const float hi = state.mInnerHeight, py = state.mPaddingY;
    const float span = Span(state);
    if (state.mInnerWidth < 2.0f || hi <= 0.0f || span <= 0.0f)
        return;
    const float base = BaseY(state);
    const float s = Spacing(state);
    for (float g = base - s; g >= py - 1.0f; g -= s)
        mGridLines.push_back(g - 1.0f);
    for (float f = base + s; f <= py + hi; f += s)
        mGridLines.push_back(f - 1.0f);

    const float c = DotCount(state);
    const float n = std::ceil(c);
    if (n <= 0.0f)
        return;
    const float u = Unit(state);
    const float slope = Slope(state);
    const float fade = state.Value(kFade);
    mDots.reserve(static_cast<std::size_t>(n));
    mDots.push_back({1.5f * u, base, 1.5f * u, 1.0f});
    if (c <= 1.0f)
        return;
    for (float i = 1.0f; i < n; i += 1.0f)
    {
        const float t = i / (c - 1.0f);
        if (t > 1.0f)
            break;
        const float alpha = std::round(255.0f * std::clamp(1.0f - 0.9f * t * fade, 0.0f, 1.0f)) / 255.0f;
        mDots.push_back({1.5f * u + t * span, base + t * span * slope, u, alpha});
    }
}

void PitchShiftDelayScreen::DrawUnderlay(const ScreenState& state)
{
    if (mDots.empty() && mGridLines.empty())
        return;
    const float left = state.mPaddingX, right = state.mInnerWidth + state.mPaddingX;
    const float base = BaseY(state);
    gl::glRectf(left, base - 1.0f, right, base + 1.0f);
    for (const float y : mGridLines)
        gl::glRectf(left, y, right, y + 1.0f);
}

void PitchShiftDelayScreen::DrawOverlay(const ScreenState& state)
{
    const juce::Colour dot(state.mForeground);
    const juce::Colour ellipse = FillColour(state).withAlpha(static_cast<juce::uint8>(0x40));
    const float rx = Unit(state), ry = EllipseRadiusY(state);
    for (const Dot& d : mDots)
    {
        if (ry > 0.0f)
            OpenGLGraphicalUtility::FillEllipse(ellipse, {d.mX, d.mY}, rx, ry);
        OpenGLGraphicalUtility::FillEllipse(dot.withAlpha(d.mAlpha), {d.mX, d.mY}, d.mRadius, d.mRadius);
    }
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
