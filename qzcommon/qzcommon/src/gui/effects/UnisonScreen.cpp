#include "qzcommon/src/gui/effects/UnisonScreen.h"

#include "CException.h"
#include "Utils/SShared.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace gl = juce::gl;

const std::string UnisonScreen::kTag = "unison-screen";

const std::vector<std::string>& UnisonScreen::Roles()
{
    static const std::vector<std::string> roles = {"VoicesView", "VoicesControl", "DetuneView", "DetuneControl",
                                                   "BlendView"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
UnisonScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    if (declared.mParamIds.size() != Roles().size())
        QUILVANE_THROW("UnisonScreen now needs 5 params : Voice View, VoicesControl, DetuneView,  DetuneControl, "
                       "BlendView (in this order)");
    return std::make_unique<UnisonScreen>(name, shared.mParamGenerator, declared);
}

UnisonScreen::UnisonScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const DeclarativeUI::ParametersAttributes& declared)
    : IFXScreen(name, Roles(), generator, declared)
{
}

juce::Point<float> UnisonScreen::ComputePadding(float width, float height) const
{
    return {0.06f * width, 0.08f * height};
}

void UnisonScreen::UpdateViewFromModel(int index)
{
    const auto role = static_cast<std::size_t>(index);
    float v = 0.0f;
    if (!ReadRole(role, v))
        return;
    if (role == kVoicesView)
    {
        const DeclarativeUI::IParameterController* voices = GetParamController(kVoicesView);
        StoreValue(kVoiceCount, static_cast<float>(voices->GetDiscreteIndex() + 1));
    }
    else if (role == kBlendView)
        StoreValue(kBlend, v);
    else if (role == kDetuneView)
        StoreValue(kDetune, v);
}

void UnisonScreen::RebuildGeometry(const ScreenState& state)
{
    mBars.clear();
    // The bars' width first: the group is centred with the width it is drawn with.
    mBarWidth = 3.0f * state.mScale;
    const float inner = state.mInnerWidth;
    const auto n = static_cast<std::size_t>(2.0f * state.Value(kVoiceCount) + 1.0f);
    if (inner < 2.0f || state.mInnerHeight <= 0.0f || n < 2)
        return;
    const float spread = (std::sqrt(std::max(0.0f, state.Value(kDetune))) * 0.85f + 0.15f) * inner;
    const float group = mBarWidth + spread;
    const float top = state.mHeight - state.mPaddingY;
    const float blend = state.Value(kBlend);
    const float last = static_cast<float>(n - 1);
    mBars.resize(2 * n);
    for (std::size_t j = 0; j < n; ++j)
    {
        mBars[2 * j] = state.mPaddingX + (inner - group) * 0.5f + spread * static_cast<float>(j) / last;
        // Rising towards the centre bar, mirrored on the right.
        const std::size_t k = std::min(j, n - 1 - j);
        const float t = static_cast<float>(k) / last;
        mBars[2 * j + 1] = k == n / 2 ? top : ((t * t * 3.2f + 0.2f) * (1.0f - blend) + blend) * top;
    }
}

float UnisonScreen::FootAlpha(const ScreenState& state)
{
    if (state.mInnerHeight <= 0.0f)
        return 0.0f;
    const float r = state.mPaddingY / (state.mInnerHeight / 2.0f);
    const float d = r - 1.0f;
    const float q = std::max(0.0f, 1.0f - d * d * d * d);
    return std::min(255.0f, std::round(230.0f * q * (2.0f - q)));
}

void UnisonScreen::DrawOverlay(const ScreenState& state)
{
    if (mBars.empty())
        return;
    const juce::Colour colour(state.mForeground);
    const float r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    const float foot = FootAlpha(state) / 255.0f, py = state.mPaddingY;
    for (std::size_t i = 0; i + 1 < mBars.size(); i += 2)
    {
        const float x = mBars[i], y = mBars[i + 1];
        gl::glBegin(gl::GL_QUAD_STRIP);
        gl::glColor4f(r, g, b, foot);
        gl::glVertex2f(x, py);
        gl::glVertex2f(x + mBarWidth, py);
        gl::glColor4f(r, g, b, 38.0f / 255.0f);
        gl::glVertex2f(x, y);
        gl::glVertex2f(x + mBarWidth, y);
        gl::glEnd();
    }
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
