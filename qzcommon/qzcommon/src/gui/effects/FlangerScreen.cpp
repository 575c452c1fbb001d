#include "qzcommon/src/gui/effects/FlangerScreen.h"

#include "Utils/SShared.h"

#include <juce_opengl/juce_opengl.h>

#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace gl = juce::gl;

const std::string FlangerScreen::kTag = "flangerscreen";

const std::vector<std::string>& FlangerScreen::Roles()
{
    static const std::vector<std::string> roles = {"DelayView", "DelayControl", "FeedbackView", "FeedbackControl"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
FlangerScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateScreen<FlangerScreen>(element, name, shared);
}

FlangerScreen::FlangerScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const DeclarativeUI::ParametersAttributes& declared)
    : FlangerScreen(name, Roles(), generator, declared)
{
}

FlangerScreen::FlangerScreen(const std::string& name, const std::vector<std::string>& roles,
                             DeclarativeUI::IParameterControllerGenerator* generator,
                             const DeclarativeUI::ParametersAttributes& declared)
    : IFXScreen(name, roles, generator, declared)
{
    StoreValue(kLineThickness, 3.0f);
}

void FlangerScreen::SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                        DeclarativeUI::SShared& shared)
{
    ReadFloatAttribute("line-thickness", kLineThickness, element, style, shared);
    IFXScreen::SetScreenAttributes(element, style, shared);
}

juce::Point<float> FlangerScreen::ComputePadding(float /*width*/, float height) const
{
    return {0.0f, 0.1f * height};
}

void FlangerScreen::UpdateViewFromModel(int index)
{
    const auto role = static_cast<std::size_t>(index);
    float v = 0.0f;
    if (!ReadRole(role, v))
        return;
    // Only the copies' places and the shade: a new frame, the wave kept.
    if (role == kDelayView)
        StoreValue(kDelay, v, false);
    else if (role == kFeedbackView)
        StoreValue(kFeedback, v, false);
}

float FlangerScreen::FirstCopyShift(const ScreenState& state)
{
    return (0.5f - 0.5f * state.Value(kDelay)) * (MaxOffset(state) - MinOffset(state));
}

float FlangerScreen::SecondCopyShift(const ScreenState& state)
{
    return (0.5f * state.Value(kDelay) + 0.5f) * (MaxOffset(state) - MinOffset(state)) + MinOffset(state);
}

void FlangerScreen::RebuildGeometry(const ScreenState& state)
{
    mWave.clear();
    mOutlineStrip.clear();
    mFillPolygon.clear();
    const float length = WaveLength(state);
    const float height = state.mInnerHeight;
    if (length < 2.0f || height <= 0.0f)
        return;
    const auto count = static_cast<std::size_t>(length + 1.0f);
    mWave.reserve(2 * count);
    const float step = 1.0f / length;
    float phase = 0.0f;
    for (std::size_t i = 0; i < count; ++i, phase += step)
    {
        mWave.push_back(phase * length);
        mWave.push_back((std::sin(phase * 6.2831855f) * 0.5f + 0.5f) * height + state.mPaddingY);
    }
    StripAlong(mWave, state.mScale * state.Value(kLineThickness), mOutlineStrip);
    CloseAlongCentre(mWave, length, 0.0f, state, mFillPolygon);
}

void FlangerScreen::DrawUnderlay(const ScreenState& state)
{
    DrawCentreLine(state);
    // The stencil pass that follows lies under the shifted copy; the cover
    // pass restores the matrix. Without a fill neither runs.
    mFillShifted = !mFillPolygon.empty();
    if (!mFillShifted)
        return;
    gl::glPushMatrix();
    gl::glTranslatef(SecondCopyShift(state), 0.0f, 0.0f);
}

void FlangerScreen::DrawFillCover(const ScreenState& state)
{
    DrawCentreShade(state, ShadeStrength(state));
    if (mFillShifted)
        gl::glPopMatrix();
    mFillShifted = false;
}

void FlangerScreen::DrawOutline(const ScreenState& state)
{
    // A fill that was shifted but never covered is put back first.
    if (mFillShifted)
        gl::glPopMatrix();
    mFillShifted = false;
    gl::glPushMatrix();
    gl::glTranslatef(FirstCopyShift(state), 0.0f, 0.0f);
    IFXScreen::DrawOutline(state);
    gl::glTranslatef(SecondCopyShift(state) - FirstCopyShift(state), 0.0f, 0.0f);
    IFXScreen::DrawOutline(state);
    DrawAroundSecondCopy(state);
    gl::glPopMatrix();
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
