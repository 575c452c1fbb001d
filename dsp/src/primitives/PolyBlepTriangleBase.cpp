#include "primitives/PolyBlepTriangleBase.h"

namespace Quilvane::dsp
{
using namespace polyblep;

namespace
{
constexpr float kMinWidth = 0.001f;
constexpr float kMaxWidth = 0.999f;

/** A width on four lanes with the values the corrections need. */
struct TriangleWidth4
{
    __m128 w;
    __m128 invW;
    __m128 invFall;
    /** 1/(w(1 - w)). */
    __m128 k;
};

TriangleWidth4 WidthLanes(const TriangleShape& shape)
{
    return {Splat(shape.w), Splat(shape.invW), Splat(shape.invFall), Splat(shape.k)};
}

/** Per-sample widths: reciprocals from the estimate and one Newton step. */
TriangleWidth4 WidthLanes(__m128 w)
{
    const __m128 fall = _mm_sub_ps(Splat(1.0f), w);
    return {w, ReciprocalOrZero4(w), ReciprocalOrZero4(fall), ReciprocalOrZero4(_mm_mul_ps(w, fall))};
}

/** Four free-running triangle samples: the valley at the wrap and the peak
    at w, each with its ramp residual on both sides, scaled by d/(w(1 - w)).
    Lanes with d = 0 stay naive. */
__m128 Triangle4(__m128 phi, const TriangleWidth4& t, __m128 d, __m128 invD)
{
    const __m128 one = Splat(1.0f);
    const __m128 rising = _mm_cmplt_ps(phi, t.w);
    const __m128 twoPhi = _mm_add_ps(phi, phi);
    const __m128 naive = Select4(rising, _mm_sub_ps(_mm_mul_ps(twoPhi, t.invW), one),
                                 _mm_mul_ps(_mm_sub_ps(_mm_add_ps(one, t.w), twoPhi), t.invFall));
    const CornerDistances4 c(phi, rising, t.w, d);
    // Most groups lie far from both corners: no residual to evaluate.
    if (!c.AnyNear())
        return naive;
    auto term = [&](__m128 distance) {
        return _mm_and_ps(c.Near(distance), RampResidual4(_mm_mul_ps(distance, invD)));
    };
    const __m128 valley = _mm_add_ps(term(c.phi), term(c.rest));
    const __m128 peak = _mm_add_ps(term(c.fromWidth), term(c.restFromWidth));
    return _mm_add_ps(naive, _mm_mul_ps(_mm_mul_ps(d, t.k), _mm_sub_ps(valley, peak)));
}
} // namespace

template <bool FourLanes>
float PolyBlepTriangleBase<FourLanes>::WidthOf(float modulation)
{
    return ClampNaNLow(Frac(modulation - 1.0f), kMinWidth, kMaxWidth);
}

template <bool FourLanes>
float PolyBlepTriangleBase<FourLanes>::FixedWidthOf(float pulseWidth)
{
    return ClampNaNLow(pulseWidth, kMinWidth, kMaxWidth);
}

template <bool FourLanes>
PolyBlepTriangleBase<FourLanes>::PolyBlepTriangleBase(std::string moduleName) : SyncedWave(std::move(moduleName))
{
}

template <bool FourLanes>
bool PolyBlepTriangleBase<FourLanes>::ControlPass(const ProcessContext&)
{
    if (ReadSwitches() && changed[kPulseWidth])
        mShape = TriangleShape(FixedWidthOf(params[kPulseWidth].GetValue()));
    return true;
}

template <bool FourLanes>
bool PolyBlepTriangleBase<FourLanes>::AudioPass(const ProcessContext& context)
{
    return DrawWave(context, [&](const WaveInputs& in, auto&& render) {
        const bool modulated = WidthModulated(in);
        auto shapeAt = [&](std::uint32_t n) { return modulated ? TriangleShape(WidthOf(in.width[n])) : mShape; };
        auto lanes = [](__m128 phi, const TriangleWidth4& t, __m128 d, __m128 invD) {
            return Triangle4(phi, t, d, invD);
        };
        if (modulated)
        {
            render(
                shapeAt,
                [&](std::uint32_t n) {
                    const __m128 c = _mm_sub_ps(_mm_loadu_ps(in.width + n), Splat(1.0f));
                    return WidthLanes(Clamp4(Frac4(c), Splat(kMinWidth), Splat(kMaxWidth)));
                },
                lanes);
        }
        else
        {
            const TriangleWidth4 fixed = WidthLanes(mShape);
            render(
                shapeAt, [&](std::uint32_t) { return fixed; }, lanes);
        }
    });
}

template class PolyBlepTriangleBase<true>;
} // namespace Quilvane::dsp
