#include "qzcommon/src/gui/effects/StereoPanScreen.h"

#include "Utils/SShared.h"

#include <juce_opengl/juce_opengl.h>

#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace gl = juce::gl;

const std::string StereoPanScreen::kTag = "stereopanscreen";

const std::vector<std::string>& StereoPanScreen::Roles()
{
    static const std::vector<std::string> roles = {"View", "Control"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
StereoPanScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateScreen<StereoPanScreen>(element, name, shared);
}

StereoPanScreen::StereoPanScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const DeclarativeUI::ParametersAttributes& declared)
    : IFXScreen(name, Roles(), generator, declared)
{
}

juce::Point<float> StereoPanScreen::ComputePadding(float width, float height) const
{
    return {0.08f * width, 0.2f * height};
}

void StereoPanScreen::UpdateViewFromModel(int index)
{
    float v = 0.0f;
    if (static_cast<std::size_t>(index) == kView && ReadRole(kView, v))
        StoreValue(kHalfAngle, HalfAngle(v));
}

void StereoPanScreen::RebuildGeometry(const ScreenState& state)
{
    mArc.clear();
    mOutlineStrip.clear();
    mFillPolygon.clear();
    const float w = state.mInnerWidth, h = state.mInnerHeight;
    // Nothing until the first width arrives (a single point) or in a sliver.
    const float f = state.Value(kHalfAngle);
    if (w < 2.0f || h <= 0.0f || f <= 0.0f)
        return;
    const float cx = state.mWidth / 2.0f, py = state.mPaddingY;
    const float start = 1.5707964f - f;
    const auto segments = static_cast<std::size_t>(std::lround(std::cos(start) * w));
    if (segments == 0)
        return;
    const float delta = 2.0f * f / static_cast<float>(segments);
    const float cd = std::cos(delta), sd = std::sin(delta);
    float c = std::cos(start), s = std::sin(start);
    mArc.reserve(2 * (segments + 1));
    for (std::size_t i = 0; i <= segments; ++i)
    {
        mArc.push_back(cx + w / 2.0f * c);
        mArc.push_back(py + h * s);
        const float next = c * cd - s * sd;
        s = s * cd + c * sd;
        c = next;
    }
    StripAlong(mArc, 2.0f * state.mScale, mOutlineStrip);
    mFillPolygon = mArc;
    mFillPolygon.insert(mFillPolygon.end(), {cx, py, mArc[0], mArc[1]});
}

void StereoPanScreen::DrawUnderlay(const ScreenState& state)
{
    const float x = state.mPaddingX + state.mInnerWidth / 2.0f;
    gl::glRectf(x - 1.0f, 0.0f, x, state.mHeight);
}

void StereoPanScreen::DrawFillCover(const ScreenState& state)
{
    if (mArc.size() < 4)
        return;
    const juce::Colour colour = FillColour(state);
    const float r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    gl::glBegin(gl::GL_TRIANGLE_FAN);
    gl::glColor4f(r, g, b, 0.0f);
    gl::glVertex2f(state.mWidth / 2.0f, state.mPaddingY);
    gl::glColor4f(r, g, b, 76.0f / 255.0f);
    for (std::size_t i = 0; i + 1 < mArc.size(); i += 2)
        gl::glVertex2f(mArc[i], mArc[i + 1]);
    gl::glEnd();
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
