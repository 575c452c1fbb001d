#pragma once
// The band-limited triangle with a variable peak: its two corners and any
// hard-sync cut smoothed with ramp (and, at a sync, step) residuals.

#include "framework/UnitModule.h"
#include "primitives/PolyBlepCorrection.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** A triangle from the phase generator's timing stream (inputs 0 to 4):
    -1 at phase 0, +1 at the width w, -1 again at phase 1; with "PWMOn" the
    width of each sample comes from input 5. Parameters "on", "HSSlave",
    "HSPhase0", "AAOn", "PulseWidth", "PWMOn", "FMOn"; one output. Widths
    are kept within [0.001, 0.999], where the shape's slopes stay finite.
    Only the four-lane form (`true`) is built. Audio thread only. */
template <bool FourLanes>
class PolyBlepTriangleBase : public polyblep::SyncedWave<polyblep::WidthWaveParams>
{
public:
    explicit PolyBlepTriangleBase(std::string moduleName);

    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The width of a pulse-width modulation sample c: the fraction of
        c - 1, kept within [0.001, 0.999]. */
    static float WidthOf(float modulation);
    /** The "PulseWidth" parameter's width, kept within [0.001, 0.999]. */
    static float FixedWidthOf(float pulseWidth);
    /** The width in use without modulation. */
    float Width() const { return mShape.w; }

private:
    /** The shape at the "PulseWidth" width, with its reciprocals. */
    polyblep::TriangleShape mShape{0.5f};
};

extern template class PolyBlepTriangleBase<true>;
} // namespace Quilvane::dsp
