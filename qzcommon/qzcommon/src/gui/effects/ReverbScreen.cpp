#include "qzcommon/src/gui/effects/ReverbScreen.h"

#include "CException.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace gl = juce::gl;

const std::string ReverbScreen::kTag = "reverbscreen";

const std::vector<std::string>& ReverbScreen::Roles()
{
    static const std::vector<std::string> roles = {"Size", "DecayView", "DecayControl", "Damping"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
ReverbScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    if (declared.mParamIds.size() != Roles().size())
        QUILVANE_THROW("[ReverbScreen] reverbscreen should declare 4 parameter (no more no less). If there is no "
                       "decay modulation feedback, the same paramter can be used for eDecayView and eDecayCont");
    return std::make_unique<ReverbScreen>(name, shared.mParamGenerator, declared);
}

ReverbScreen::ReverbScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const DeclarativeUI::ParametersAttributes& declared)
    : IFXScreen(name, Roles(), generator, declared)
{
}

juce::Point<float> ReverbScreen::ComputePadding(float width, float height) const
{
    return {0.08f * width, 0.15f * height};
}

void ReverbScreen::UpdateViewFromModel(int index)
{
    const auto role = static_cast<std::size_t>(index);
    float v = 0.0f;
    if (!ReadRole(role, v))
        return;
    if (role == kSizeRole)
        StoreValue(kSize, v);
    else if (role == kDecayView)
        StoreValue(kDecay, v);
    else if (role == kDampingRole)
        StoreValue(kDamping, v, false);
}

void ReverbScreen::RebuildGeometry(const ScreenState& state)
{
    mEnvelope.clear();
    mOutlineStrip.clear();
    mFillPolygon.clear();
    const float w = state.mInnerWidth, h = state.mInnerHeight;
    const float px = state.mPaddingX, py = state.mPaddingY;
    if (w < 2.0f || h <= 0.0f)
        return;
    const auto b = static_cast<std::size_t>(w);
    const float length = 0.3f + 0.7f * state.Value(kDecay);
    const float k = 10.0f * state.Value(kSize) - 12.0f;
    mEnvelope.reserve(2 * (b + 2));
    mEnvelope.insert(mEnvelope.end(), {px, py});
    float s = 0.0f;
    for (std::size_t i = 1; i <= b + 1; ++i, s += 1.0f / w)
    {
        const float f = s > length ? 0.0f : std::clamp(1.0f - std::expm1(k * s / length) / std::expm1(k), 0.0f, 1.0f);
        mEnvelope.push_back(px + static_cast<float>(i));
        mEnvelope.push_back(py + h * f);
    }
    StripAlong(mEnvelope, 2.0f * state.mScale, mOutlineStrip);
    mFillPolygon = mEnvelope;
    mFillPolygon.insert(mFillPolygon.end(), {w + px, py, px, py});
}

void ReverbScreen::DrawFillCover(const ScreenState& state)
{
    const juce::Colour colour = FillColour(state);
    const float strength = 0.3f * state.Value(kDamping) + 0.1f;
    const float a = strength <= 0.0f ? 0.0f : strength >= 1.0f ? 1.0f : std::round(255.0f * strength) / 255.0f;
    const float r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    const float py = state.mPaddingY, top = py + state.mInnerHeight, w = state.mWidth;
    gl::glBegin(gl::GL_QUADS);
    gl::glColor4f(r, g, b, 0.0f);
    gl::glVertex2f(0.0f, py);
    gl::glVertex2f(w, py);
    gl::glColor4f(r, g, b, a);
    gl::glVertex2f(w, top);
    gl::glVertex2f(0.0f, top);
    gl::glEnd();
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
