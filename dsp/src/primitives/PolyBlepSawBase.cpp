#include "primitives/PolyBlepSawBase.h"

namespace Quilvane::dsp
{
using namespace polyblep;

namespace
{
/** Four free-running saw samples: the ramp, less the residual of the wrap
    behind (phase below 2d) and plus that of the wrap ahead; either sign of
    the increment gives the same terms. Lanes with d = 0 stay naive. Inlined
    into the group loop: its common case is a handful of instructions. */
[[gnu::always_inline]] inline __m128 Saw4(__m128 phi, __m128 d, __m128 invD)
{
    const __m128 twoD = _mm_add_ps(d, d);
    const __m128 rest = _mm_sub_ps(Splat(1.0f), phi);
    const __m128 naive = _mm_sub_ps(_mm_add_ps(phi, phi), Splat(1.0f));
    const __m128 live = _mm_cmpgt_ps(d, _mm_setzero_ps());
    const __m128 nearBehind = _mm_and_ps(live, _mm_cmplt_ps(phi, twoD));
    const __m128 nearAhead = _mm_and_ps(live, _mm_cmplt_ps(rest, twoD));
    // Most groups lie far from the wrap: no residual to evaluate.
    if (_mm_movemask_ps(_mm_or_ps(nearBehind, nearAhead)) == 0)
        return naive;
    const __m128 behind = _mm_and_ps(nearBehind, StepResidual4(_mm_mul_ps(phi, invD)));
    const __m128 ahead = _mm_and_ps(nearAhead, StepResidual4(_mm_mul_ps(rest, invD)));
    return _mm_add_ps(naive, _mm_sub_ps(ahead, behind));
}
} // namespace

template <bool FourLanes>
PolyBlepSawBase<FourLanes>::PolyBlepSawBase(std::string moduleName) : SyncedWave(std::move(moduleName))
{
}

template <bool FourLanes>
bool PolyBlepSawBase<FourLanes>::ControlPass(const ProcessContext&)
{
    ReadSwitches();
    return true;
}

template <bool FourLanes>
bool PolyBlepSawBase<FourLanes>::AudioPass(const ProcessContext& context)
{
    return DrawWave(context, [](const WaveInputs&, auto&& render) {
        const SawShape saw;
        render([&](std::uint32_t) { return saw; }, [](std::uint32_t) { return 0; },
               [](__m128 phi, int, __m128 d, __m128 invD) { return Saw4(phi, d, invD); });
    });
}

template class PolyBlepSawBase<true>;
} // namespace Quilvane::dsp
