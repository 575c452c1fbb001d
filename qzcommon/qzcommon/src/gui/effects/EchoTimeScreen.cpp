#include "qzcommon/src/gui/effects/EchoTimeScreen.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
EchoTimeScreen::EchoTimeScreen(const std::string& name, const std::vector<std::string>& roles,
                               DeclarativeUI::IParameterControllerGenerator* generator,
                               const DeclarativeUI::ParametersAttributes& declared, float withoutValues)
    : IFXScreen(name, roles, generator, declared)
{
    float taps = withoutValues;
    if (const DeclarativeUI::IParameterController* sync = GetParamController(kTimeSyncControl))
        if (sync->GetNbDiscreteValues() > 0)
            taps = std::max(2.0f, static_cast<float>(sync->GetNbDiscreteValues() + 1));
    StoreValue(kMaxTaps, taps);
}

juce::Point<float> EchoTimeScreen::ComputePadding(float /*width*/, float height) const
{
    return {0.0f, 0.1f * height};
}

int EchoTimeScreen::GetHorizontalDragParamIndex() const
{
    return GetState().Flag(kSync) ? kTimeSyncControl : kTimeControl;
}

bool EchoTimeScreen::StoreTime(std::size_t role, float v)
{
    const float span = GetState().Value(kMaxTaps) - 2.0f;
    switch (role)
    {
    case kTimeView:
        if (GetState().Flag(kSync))
            StoreValue(kSyncedPosition, span * v);
        else
            StoreValue(kFreeTime, v);
        return true;
    case kTimeSyncView:
        StoreValue(kSyncedPosition, span * v);
        return true;
    case kSyncRole:
        StoreValue(kSync, v > 0.0f ? 1.0f : 0.0f);
        return true;
    default:
        return false;
    }
}

float EchoTimeScreen::EchoCount(const ScreenState& state)
{
    const float n = state.Value(kMaxTaps);
    if (state.Flag(kSync))
        return n - state.Value(kSyncedPosition);
    return (n - 2.0f) * (1.0f - state.Value(kFreeTime)) + 2.0f;
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
