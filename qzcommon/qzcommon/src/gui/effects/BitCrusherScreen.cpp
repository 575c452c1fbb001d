#include "qzcommon/src/gui/effects/BitCrusherScreen.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
const std::string BitCrusherScreen::kTag = "bitcrusherscreen";

const std::vector<std::string>& BitCrusherScreen::Roles()
{
    static const std::vector<std::string> roles = {"BitDepthView", "BitDepthControl", "DownSampleView",
                                                   "DownSampleControl"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
BitCrusherScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateScreen<BitCrusherScreen>(element, name, shared);
}

BitCrusherScreen::BitCrusherScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const DeclarativeUI::ParametersAttributes& declared)
    : IFXScreen(name, Roles(), generator, declared)
{
    StoreValue(kBitDepth, 10.0f);
    StoreValue(kDownSample, 1.0f);
    StoreValue(kLineThickness, 3.0f);
    StoreValue(kPrettyAlpha, 0.3f);
    SetPaddingRatio({0.05f, 0.1f});
}

float BitCrusherScreen::Mapping::Map(float normalised) const
{
    const float v = std::clamp(normalised, 0.0f, 1.0f);
    if (mOwn)
        return mFrom + (mTo - mFrom) * v;
    return mCopied.GetValue(mCopied.IsInverted() ? 1.0f - v : v);
}

void BitCrusherScreen::SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                           DeclarativeUI::SShared& shared)
{
    const auto choose = [&](const char* attribute, std::size_t control, Mapping& mapping) {
        const bool own = XMLUtils::GetBoolAttribute(attribute, element, style, shared, false);
        const DeclarativeUI::IParameterController* controller = GetParamController(control);
        mapping.mOwn = own || controller == nullptr;
        if (!mapping.mOwn)
            mapping.mCopied = controller->GetMapping();
    };
    choose("default-bitdepth-mapping", kBitDepthControl, mBitDepthMapping);
    choose("default-downsample-mapping", kDownSampleControl, mDownSampleMapping);
    ReadFloatAttribute("line-thickness", kLineThickness, element, style, shared);
    ReadFloatAttribute("pretty-alpha-amount", kPrettyAlpha, element, style, shared, false);
    SetPaddingRatio({0.05f, 0.1f});
    IFXScreen::SetScreenAttributes(element, style, shared);
}

void BitCrusherScreen::UpdateViewFromModel(int index)
{
    const auto role = static_cast<std::size_t>(index);
    float v = 0.0f;
    if (!ReadRole(role, v))
        return;
    if (role == kBitDepthView)
        StoreValue(kBitDepth, mBitDepthMapping.Map(v));
    else if (role == kDownSampleView)
        StoreValue(kDownSample, mDownSampleMapping.Map(v));
}

void BitCrusherScreen::RebuildGeometry(const ScreenState& state)
{
    const float depth = state.Value(kBitDepth);
    // A held step is at least a pixel wide.
    const float hold = std::max(state.Value(kDownSample) * state.mScale, 1.0f);
    const float steps = std::ceil(state.mInnerWidth / hold);
    WavePoints(
        state, mWave,
        [depth, steps](float t, std::size_t) {
            const float a = std::sin(std::floor(t * steps) * 6.2831855f / steps);
            // A depth of 0 holds nothing: the wave is the unquantised sine.
            const float q = depth != 0.0f ? std::round(a * depth) / depth : a;
            return std::clamp(q, -1.0f, 1.0f);
        },
        true);
    StripAlong(mWave, state.mScale * state.Value(kLineThickness), mOutlineStrip);
    CloseAlongCentre(mWave, state.mInnerWidth, 0.0f, state, mFillPolygon);
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
