#include "qzcommon/src/gui/effects/DriveScreen.h"

#include "Utils/SShared.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
const std::string DriveScreen::kTag = "drivescreen";

const std::vector<std::string>& DriveScreen::Roles()
{
    static const std::vector<std::string> roles = {"View", "Control"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
DriveScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateScreen<DriveScreen>(element, name, shared);
}

DriveScreen::DriveScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const DeclarativeUI::ParametersAttributes& declared)
    : IFXScreen(name, Roles(), generator, declared)
{
    StoreValue(kLineThickness, 3.0f);
    StoreValue(kPrettyAlpha, 0.3f);
    SetPaddingRatio({0.05f, 0.1f});
}

void DriveScreen::SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                      DeclarativeUI::SShared& shared)
{
    ReadFloatAttribute("line-thickness", kLineThickness, element, style, shared);
    ReadFloatAttribute("pretty-alpha-amount", kPrettyAlpha, element, style, shared, false);
    SetPaddingRatio({0.05f, 0.1f});
    IFXScreen::SetScreenAttributes(element, style, shared);
}

void DriveScreen::UpdateViewFromModel(int index)
{
    float v = 0.0f;
    if (static_cast<std::size_t>(index) == kView && ReadRole(kView, v))
        StoreValue(kDrive, v);
}

void DriveScreen::RebuildGeometry(const ScreenState& state)
{
    const float gain = state.Value(kDrive) + 1.0f;
    WavePoints(state, mWave,
               [gain](float t, std::size_t) { return std::clamp(std::sin(t * 6.2831855f) * gain, -1.0f, 1.0f); });
    StripAlong(mWave, state.mScale * state.Value(kLineThickness), mOutlineStrip);
    CloseAlongCentre(mWave, state.mInnerWidth, 0.0f, state, mFillPolygon);
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
