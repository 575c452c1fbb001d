#pragma once
// The common part of the delays' screens: their echoes' count follows the
// delay time, free or synced. The first five roles are the time's ("TimeView",
// "TimeSyncView", "TimeControl", "TimeSyncControl", "Sync") and the first four
// slots its values; a horizontal drag edits the time sync chooses. Padding
// (0, a tenth of the height); the ratios play no part.

#include "qzcommon/src/gui/effects/IFXScreen.h"

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class EchoTimeScreen : public IFXScreen
{
public:
    enum TimeRole : std::size_t
    {
        kTimeView,
        kTimeSyncView,
        kTimeControl,
        kTimeSyncControl,
        kSyncRole
    };
    enum TimeSlot : std::size_t
    {
        kFreeTime,
        kSyncedPosition,
        kSync,
        kMaxTaps,
        kFirstOwnSlot
    };

    /** The most echoes: the synced time's value count + 1 (2 at least), or
        `withoutValues` when that time is unbound or has no values. */
    EchoTimeScreen(const std::string& name, const std::vector<std::string>& roles,
                   DeclarativeUI::IParameterControllerGenerator* generator,
                   const DeclarativeUI::ParametersAttributes& declared, float withoutValues);

    juce::Point<float> ComputePadding(float width, float height) const override;
    int GetHorizontalDragParamIndex() const override;

    float GetMaxTaps() const { return GetState().Value(kMaxTaps); }
    /** The echoes' count, fractional while they glide: from the most down to 2. */
    static float EchoCount(const ScreenState& state);

protected:
    /** Stores the value of a time role; false for any other role. */
    bool StoreTime(std::size_t role, float v);
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
