#include "primitives/PolyBlepSquareBase.h"

namespace Quilvane::dsp
{
using namespace polyblep;

namespace
{
/** Four free-running pulse samples with widths w: the edge at the wrap
    (phase 0) and the edge at w, each with its residual ahead and behind.
    Lanes with d = 0 stay naive. */
__m128 Square4(__m128 phi, __m128 w, __m128 d, __m128 invD)
{
    const __m128 high = _mm_cmplt_ps(phi, w);
    const __m128 naive = Select4(high, Splat(1.0f), Splat(-1.0f));
    const CornerDistances4 c(phi, high, w, d);
    // Most groups lie far from both edges: no residual to evaluate.
    if (!c.AnyNear())
        return naive;
    auto term = [&](__m128 distance) {
        return _mm_and_ps(c.Near(distance), StepResidual4(_mm_mul_ps(distance, invD)));
    };
    const __m128 rises = _mm_sub_ps(term(c.phi), term(c.rest));
    const __m128 falls = _mm_sub_ps(term(c.restFromWidth), term(c.fromWidth));
    return _mm_add_ps(naive, _mm_add_ps(rises, falls));
}
} // namespace

template <bool FourLanes>
PolyBlepSquareBase<FourLanes>::PolyBlepSquareBase(std::string moduleName) : SyncedWave(std::move(moduleName))
{
}

template <bool FourLanes>
bool PolyBlepSquareBase<FourLanes>::ControlPass(const ProcessContext&)
{
    if (ReadSwitches() && changed[kPulseWidth])
        mWidth = WidthOf(params[kPulseWidth].GetValue());
    return true;
}

template <bool FourLanes>
bool PolyBlepSquareBase<FourLanes>::AudioPass(const ProcessContext& context)
{
    return DrawWave(context, [&](const WaveInputs& in, auto&& render) {
        const bool modulated = WidthModulated(in);
        auto widthOf = [&](std::uint32_t n) { return modulated ? WidthOf(in.width[n]) : mWidth; };
        auto shapeAt = [&](std::uint32_t n) { return SquareShape(widthOf(n)); };
        auto lanes = [](__m128 phi, __m128 w, __m128 d, __m128 invD) { return Square4(phi, w, d, invD); };
        if (modulated)
            render(
                shapeAt,
                [&](std::uint32_t n) { return Clamp4(_mm_loadu_ps(in.width + n), _mm_setzero_ps(), Splat(1.0f)); },
                lanes);
        else
            render(
                shapeAt, [&](std::uint32_t) { return Splat(mWidth); }, lanes);
    });
}

template class PolyBlepSquareBase<true>;
} // namespace Quilvane::dsp
