#include "qzcommon/src/gui/effects/CompressorScreen.h"

#include "Utils/SShared.h"

#include <juce_opengl/juce_opengl.h>
#include "graphics/OpenGLGraphicalUtility.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace gl = juce::gl;

const std::string CompressorScreen::kTag = "compressorscreen";

const std::vector<std::string>& CompressorScreen::Roles()
{
    static const std::vector<std::string> roles = {"ThresholdView", "ThresholdControl", "RatioView", "RatioControl",
                                                   "MakeUp"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
CompressorScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateScreen<CompressorScreen>(element, name, shared);
}

CompressorScreen::CompressorScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const DeclarativeUI::ParametersAttributes& declared)
    : IFXScreen(name, Roles(), generator, declared)
{
    StoreValue(kRatio, 1.0f);
    StoreValue(kPrettyAlpha, 0.3f);
    SetPaddingRatio({0.13f, 0.1f});
}

void CompressorScreen::SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                           DeclarativeUI::SShared& shared)
{
    ReadFloatAttribute("pretty-alpha-amount", kPrettyAlpha, element, style, shared, false);
    SetPaddingRatio({0.13f, 0.1f});
    IFXScreen::SetScreenAttributes(element, style, shared);
}

void CompressorScreen::UpdateViewFromModel(int index)
{
    const auto role = static_cast<std::size_t>(index);
    float v = 0.0f;
    if (!ReadRole(role, v))
        return;
    if (role == kThresholdView)
        StoreValue(kThreshold, v);
    else if (role == kRatioView)
        // Through the ratio control's mapping; the normalised value itself
        // when the control is not bound.
        StoreValue(kRatio, MapThrough(kRatioControl, v));
    else if (role == kMakeUp)
        StoreValue(kMakeUpOn, v > 0.5f ? 1.0f : 0.0f);
}

float CompressorScreen::Transfer(float input, float threshold, float ratio, bool makeUp)
{
    // A compressor's ratio is at least 1; an unmapped ratio may read lower.
    const float r = std::max(ratio, 1.0f);
    const float lift = makeUp ? ((threshold - 1.0f) / r - threshold) * 0.5f + 0.5f : 0.0f;
    const float out = input <= threshold ? input : (input - threshold) / r + threshold;
    return out + lift;
}

void CompressorScreen::RebuildGeometry(const ScreenState& state)
{
    mCurve.clear();
    mOutlineStrip.clear();
    mFillPolygon.clear();
    const float w = state.mInnerWidth;
    const float h = state.mInnerHeight;
    const float py = state.mPaddingY;
    if (w < 1.0f || h <= 0.0f)
        return;
    const float threshold = state.Value(kThreshold);
    const float ratio = state.Value(kRatio);
    const bool makeUp = state.Flag(kMakeUpOn);
    const auto count = static_cast<std::size_t>(std::floor(w)) + 1;
    mCurve.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i) / w;
        mCurve.push_back(static_cast<float>(i));
        mCurve.push_back(Transfer(t, threshold, ratio, makeUp) * h + py);
    }
    StripAlong(mCurve, 2.0f * state.mScale, mOutlineStrip);
    mFillPolygon = mCurve;
    mFillPolygon.insert(mFillPolygon.end(), {w, py, 0.0f, py, 0.0f, mCurve[1]});
}

void CompressorScreen::DrawFillCover(const ScreenState& state)
{
    const float pretty = state.Value(kPrettyAlpha);
    if (pretty <= 0.0f)
        return;
    const juce::Colour colour = FillColour(state);
    const float a = std::round(std::clamp(pretty, 0.0f, 1.0f) * 255.0f) / 255.0f;
    const float r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    const float py = state.mPaddingY, top = py + state.mInnerHeight, w = state.mWidth;
    gl::glBegin(gl::GL_QUADS);
    gl::glColor4f(r, g, b, 0.0f);
    gl::glVertex2f(0.0f, py);
    gl::glVertex2f(w, 0.0f);
    gl::glColor4f(r, g, b, a);
    gl::glVertex2f(w, top);
    gl::glVertex2f(0.0f, top);
    gl::glEnd();
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
