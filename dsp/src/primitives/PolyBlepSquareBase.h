#pragma once
// The band-limited pulse: +1 below the pulse width, -1 from it on, both
// edges and any hard-sync cut smoothed with step residuals.

#include "framework/UnitModule.h"
#include "primitives/PolyBlepCorrection.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** A pulse wave from the phase generator's timing stream (inputs 0 to 4)
    and, with "PWMOn", a per-sample width from input 5. Parameters "on",
    "HSSlave", "HSPhase0", "AAOn", "PulseWidth", "PWMOn", "FMOn"; one output.
    Widths are clamped to [0, 1]: 0 gives -1 throughout, 1 gives +1. Only the
    four-lane form (`true`) is built. Audio thread only. */
template <bool FourLanes>
class PolyBlepSquareBase : public polyblep::SyncedWave<polyblep::WidthWaveParams>
{
public:
    explicit PolyBlepSquareBase(std::string moduleName);

    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The width of a pulse-width modulation sample: clamped to [0, 1]. */
    static float WidthOf(float modulation) { return polyblep::ClampNaNLow(modulation, 0.0f, 1.0f); }
    /** The width in use without modulation (-1 before the first control pass). */
    float Width() const { return mWidth; }

private:
    float mWidth = -1.0f;
};

extern template class PolyBlepSquareBase<true>;
} // namespace Quilvane::dsp
