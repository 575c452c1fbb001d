#pragma once
// The band-limited saw: the ramp 2 x phase - 1, its wrap and any hard-sync
// cut smoothed with step residuals.

#include "framework/UnitModule.h"
#include "primitives/PolyBlepCorrection.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
namespace polyblep
{
/** Four free-running saw samples: the ramp, less the residual of the wrap
    behind (phase below 2d) and plus that of the wrap ahead; either sign of
    the increment gives the same terms. Lanes with d = 0 stay naive, unless
    `AllMoving` promises d > 0 in every lane. Inlined into group loops: its
    common case is a handful of instructions. */
template <bool AllMoving = false>
[[gnu::always_inline]] inline __m128 SawLanes(__m128 phi, __m128 d, __m128 invD)
{
    const __m128 twoD = _mm_add_ps(d, d);
    const __m128 rest = _mm_sub_ps(Splat(1.0f), phi);
    const __m128 naive = _mm_sub_ps(_mm_add_ps(phi, phi), Splat(1.0f));
    __m128 nearBehind = _mm_cmplt_ps(phi, twoD);
    __m128 nearAhead = _mm_cmplt_ps(rest, twoD);
    if (!AllMoving)
    {
        const __m128 live = _mm_cmpgt_ps(d, _mm_setzero_ps());
        nearBehind = _mm_and_ps(live, nearBehind);
        nearAhead = _mm_and_ps(live, nearAhead);
    }
    // Most groups lie far from the wrap: no residual to evaluate.
    if (_mm_movemask_ps(_mm_or_ps(nearBehind, nearAhead)) == 0)
        return naive;
    const __m128 behind = _mm_and_ps(nearBehind, StepResidual4(_mm_mul_ps(phi, invD)));
    const __m128 ahead = _mm_and_ps(nearAhead, StepResidual4(_mm_mul_ps(rest, invD)));
    return _mm_add_ps(naive, _mm_sub_ps(ahead, behind));
}
} // namespace polyblep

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

    /** After this block's control pass: the audio pass draws the
        free-running case (on, anti-aliased, no sync, the block's first
        increment for the whole block) whenever that increment is not 0:
        SawLanes over the phases is then the whole block. */
    bool DrawsFreeRunning() const
    {
        return mSwitches.enabled && mSwitches.antiAlias && !mSwitches.slave && !mSwitches.perSampleIncrement;
    }

    /** The phase the last sync cut (A) and the one the coming sync will cut (B). */
    float LastSyncPhase() const { return mSync.lastSyncPhase; }
    float NextSyncPhase() const { return mSync.nextSyncPhase; }
};

extern template class PolyBlepSawBase<true>;
} // namespace Quilvane::dsp
