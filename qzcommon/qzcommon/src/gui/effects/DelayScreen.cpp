#include "qzcommon/src/gui/effects/DelayScreen.h"

#include "Utils/SShared.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace gl = juce::gl;

const std::string DelayScreen::kTag = "delayscreen";

const std::vector<std::string>& DelayScreen::Roles()
{
    static const std::vector<std::string> roles = {"TimeView",     "TimeSyncView", "TimeControl",     "TimeSyncControl",
                                                   "Sync",         "FeedbackView", "FeedbackControl", "LPFreq",
                                                   "StereoSpread", "StereoWidth",  "Pingpong"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
DelayScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateScreen<DelayScreen>(element, name, shared);
}

DelayScreen::DelayScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const DeclarativeUI::ParametersAttributes& declared)
    : EchoTimeScreen(name, Roles(), generator, declared, 10.0f)
{
    StoreValue(kPingPong, 1.0f);
}

void DelayScreen::UpdateViewFromModel(int index)
{
    const auto role = static_cast<std::size_t>(index);
    float v = 0.0f;
    if (!ReadRole(role, v) || StoreTime(role, v))
        return;
    switch (role)
    {
    case kFeedbackView:
        StoreValue(kFeedback, v);
        break;
    case kStereoSpreadRole:
        StoreValue(kStereoSpread, v);
        break;
    case kStereoWidthRole:
        StoreValue(kStereoWidth, v);
        break;
    case kLPFreq:
        // Only the bars' opacity: a repaint without a rebuild.
        StoreValue(kLowPass, v, false);
        break;
    case kPingpong:
        StoreValue(kPingPong, v > 0.0f ? 1.0f : 0.0f);
        break;
    default:
        break;
    }
}

float DelayScreen::BarWidth(const ScreenState& state)
{
    return 0.8f * state.mWidth / (2.0f * state.Value(kMaxTaps));
}

float DelayScreen::Decay(const ScreenState& state, float x)
{
    const float top = state.mInnerHeight / 2.0f;
    const float feedback = state.Value(kFeedback);
    const float end = state.mPaddingY * feedback;
    const float w = state.mWidth;
    if (w <= 0.0f)
        return (top + end) / 2.0f;
    const float k = 13.0f * feedback - 15.0f;
    const float h = top + (end - top) * std::expm1(k * x / w) / std::expm1(k);
    return std::clamp(h, std::min(end, top), std::max(end, top));
}

void DelayScreen::RebuildGeometry(const ScreenState& state)
{
    mUpperRow.clear();
    mLowerRow.clear();
    const float w = state.mWidth;
    if (w < 2.0f || state.mInnerHeight <= 0.0f)
        return;
    const float c = std::max(BarCount(state), 1.0f);
    const auto n = static_cast<std::size_t>(std::ceil(c));
    const float bar = BarWidth(state);
    const auto add = [](std::vector<float>& row, float x, float height) {
        row.push_back(x);
        row.push_back(height);
    };
    if (state.Flag(kPingPong))
    {
        // The fractional count: the bars glide as the time changes.
        const float gap = c > 1.0f ? (w - bar * c) / (c - 1.0f) : 0.0f;
        const float weak = 1.0f - state.Value(kStereoWidth);
        for (std::size_t i = 0; i < n; ++i)
        {
            const float x = static_cast<float>(i) * (bar + gap);
            const float h = Decay(state, x);
            const bool even = i % 2 == 0;
            add(mUpperRow, x, even ? weak * h : h);
            add(mLowerRow, x, even ? h : weak * h);
        }
        return;
    }
    const float spread = state.Value(kStereoSpread);
    std::vector<float>& primary = spread >= 0.0f ? mUpperRow : mLowerRow;
    std::vector<float>& secondary = spread >= 0.0f ? mLowerRow : mUpperRow;
    const float gap = n > 1 ? (w - bar * static_cast<float>(n)) / static_cast<float>(n - 1) : 0.0f;
    const float gap2 = (1.0f + spread) * gap;
    for (std::size_t i = 0; i < n; ++i)
    {
        const float x = static_cast<float>(i) * (bar + gap);
        add(primary, x, Decay(state, x));
    }
    // Every entry of the second row is computed, however many it holds.
    const float step2 = bar + gap2;
    if (step2 <= 0.0f)
        return;
    const auto m = static_cast<std::size_t>(std::ceil(w / step2));
    for (std::size_t i = 0; i < m; ++i)
    {
        const float x = static_cast<float>(i) * step2;
        add(secondary, x, Decay(state, x));
    }
}

void DelayScreen::DrawUnderlay(const ScreenState& state)
{
    const float mid = state.mInnerHeight / 2.0f + state.mPaddingY;
    gl::glRectf(state.mPaddingX, mid - 1.0f, state.mInnerWidth, mid);
}

void DelayScreen::DrawOverlay(const ScreenState& state)
{
    const float top = state.mInnerHeight / 2.0f;
    if (top <= 0.0f)
        return;
    const float mid = top + state.mPaddingY;
    const float bar = BarWidth(state);
    const juce::Colour fill = FillColour(state);
    const juce::Colour cap(state.mForeground);
    const float alpha = std::round(255.0f * std::clamp(0.2f + 0.3f * state.Value(kLowPass), 0.0f, 1.0f));
    const float r = fill.getFloatRed(), g = fill.getFloatGreen(), b = fill.getFloatBlue();
    const float cr = cap.getFloatRed(), cg = cap.getFloatGreen(), cb = cap.getFloatBlue();
    gl::glBegin(gl::GL_QUADS);
    for (const std::vector<float>* row : {&mUpperRow, &mLowerRow})
    {
        const float sign = row == &mUpperRow ? 1.0f : -1.0f;
        for (std::size_t i = 0; i + 1 < row->size(); i += 2)
        {
            const float x = (*row)[i];
            const float height = (*row)[i + 1];
            const float y = mid + sign * height;
            const float d = height / top - 1.0f;
            const float e = std::max(0.0f, d * d * d + 1.0f);
            const float barAlpha = std::min(255.0f, std::round(alpha * e * (2.0f - e))) / 255.0f;
            gl::glColor4f(r, g, b, barAlpha);
            gl::glVertex2f(x, y);
            gl::glVertex2f(x + bar, y);
            gl::glColor4f(r, g, b, 0.0f);
            gl::glVertex2f(x + bar, mid);
            gl::glVertex2f(x, mid);
            gl::glColor4f(cr, cg, cb, std::round(255.0f * std::clamp(e, 0.0f, 1.0f)) / 255.0f);
            gl::glVertex2f(x, y + 1.0f);
            gl::glVertex2f(x + bar, y + 1.0f);
            gl::glVertex2f(x + bar, y - 1.0f);
            gl::glVertex2f(x, y - 1.0f);
        }
    }
    gl::glEnd();
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
