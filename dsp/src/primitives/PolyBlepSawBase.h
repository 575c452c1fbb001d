#pragma once
// The band-limited saw: the ramp 2 x phase - 1, its wrap and any hard-sync
// cut smoothed with step residuals.

#include "framework/UnitModule.h"
#include "primitives/PolyBlepCorrection.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** A rising saw from the phase generator's timing stream (inputs 0 to 4:
    phase, increment, sync pulse, samples to the next and since the last
    sync). Parameters "on", "HSSlave", "HSPhase0", "AAOn", "FMOn"; one output.
    Only the four-lane form (`true`) is built. Audio thread only. */
template <bool FourLanes>
class PolyBlepSawBase : public polyblep::SyncedWave<polyblep::PlainWaveParams>
{
public:
    explicit PolyBlepSawBase(std::string moduleName);

    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The phase the last sync cut (A) and the one the coming sync will cut (B). */
    float LastSyncPhase() const { return mSync.lastSyncPhase; }
    float NextSyncPhase() const { return mSync.nextSyncPhase; }
};

extern template class PolyBlepSawBase<true>;
} // namespace Quilvane::dsp
