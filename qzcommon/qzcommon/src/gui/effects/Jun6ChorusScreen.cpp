#include "qzcommon/src/gui/effects/Jun6ChorusScreen.h"

#include "Utils/AColour.h"
#include "Utils/SShared.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace gl = juce::gl;

const std::string Jun6ChorusScreen::kTag = "jun6chorusscreen";

const std::vector<std::string>& Jun6ChorusScreen::Roles()
{
    static const std::vector<std::string> roles = {"RateHzView", "RateSyncedView", "RateHzControl", "RateSyncedControl",
                                                   "Sync",       "DepthView",      "DepthControl"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
Jun6ChorusScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateScreen<Jun6ChorusScreen>(element, name, shared);
}

Jun6ChorusScreen::Jun6ChorusScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const DeclarativeUI::ParametersAttributes& declared)
    : FlangerScreen(name, Roles(), generator, declared)
{
    // The picture stands at full delay and full feedback.
    StoreValue(kDelay, 1.0f, false);
    StoreValue(kFeedback, 1.0f, false);
}

void Jun6ChorusScreen::SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                           DeclarativeUI::SShared& shared)
{
    if (auto colour = AColour::FindColourAttribute("depth-color", element, style, shared))
        mDepthColour = colour->getARGB();
    // Not the flanger's attributes: this wave has no thickness of its own.
    IFXScreen::SetScreenAttributes(element, style, shared);
}

int Jun6ChorusScreen::GetHorizontalDragParamIndex() const
{
    return GetState().Flag(kSync) ? kRateSyncedControl : kRateHzControl;
}

void Jun6ChorusScreen::UpdateViewFromModel(int index)
{
    const auto role = static_cast<std::size_t>(index);
    float v = 0.0f;
    if (!ReadRole(role, v))
        return;
    const bool sync = GetState().Flag(kSync);
    if ((role == kRateHzView && !sync) || (role == kRateSyncedView && sync))
        StoreValue(kRate, v, false);
    else if (role == kSyncRole)
    {
        const bool now = v > 0.0f;
        if (now != sync)
        {
            StoreValue(kSync, now ? 1.0f : 0.0f, false);
            // The rate the screen shows follows the view that now applies.
            UpdateViewFromModel(static_cast<int>(now ? kRateSyncedView : kRateHzView));
        }
    }
    else if (role == kDepthView)
        StoreValue(kDepth, v, false);
}

float Jun6ChorusScreen::GhostStep(const ScreenState& state)
{
    return state.Value(kDepth) * 1.4f * SecondCopyShift(state) / static_cast<float>(kGhostCount);
}

float Jun6ChorusScreen::GhostAlpha(const ScreenState& state, int rank, float colourAlpha)
{
    const float share = static_cast<float>(rank) * 1.6f * state.Value(kRate) / static_cast<float>(kGhostCount) + 0.2f;
    return std::min(255.0f, std::round(colourAlpha * share));
}

void Jun6ChorusScreen::DrawAroundSecondCopy(const ScreenState& state)
{
    const juce::Colour colour(mDepthColour.load());
    const float alpha = static_cast<float>(colour.getAlpha());
    const float step = GhostStep(state);
    const int half = kGhostCount / 2;
    // Leftwards from the second copy, then rightwards: rank 1 nearest.
    for (const float side : {-1.0f, 1.0f})
    {
        gl::glPushMatrix();
        for (int rank = 1; rank <= half; ++rank)
        {
            gl::glTranslatef(side * step, 0.0f, 0.0f);
            DrawOutlineIn(colour.withAlpha(static_cast<juce::uint8>(GhostAlpha(state, rank, alpha))));
        }
        gl::glPopMatrix();
    }
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
