#pragma once
// The correction rule shared by the saw, square and triangle modules, one
// sample at a time: the naive waveform plus a step or ramp residual for
// every discontinuity within two samples, the waveform's own as well as
// those a hard sync creates when it cuts the phase and restarts it. The
// four-lane loops of each module are specialisations of this rule; the
// rule itself serves the sync-aware paths, the tails of odd-length blocks
// and the tests' reference. The three modules also share their base here:
// parameters, switches and sync memory.

#include "framework/AlignedAllocator.h"
#include "framework/ProcessContext.h"
#include "framework/UnitModule.h"
#include "primitives/PolyBlepMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quilvane::dsp::polyblep
{
/** The rising saw 2x - 1: a step of -2 at the wrap (moving forwards). */
struct SawShape
{
    static constexpr int kCount = 1;
    float at[kCount] = {0.0f};
    /** Value step (after minus before) when the phase moves forwards. */
    float step[kCount] = {-2.0f};
    /** Slope change per sample, divided by the increment's magnitude. */
    float bend[kCount] = {0.0f};

    float Value(float x) const { return 2.0f * x - 1.0f; }
    float SlopeBefore(float) const { return 2.0f; }
    float SlopeAfter(float) const { return 2.0f; }
};

/** +1 below the width w, -1 from it on: steps at 0 and at w. */
struct SquareShape
{
    static constexpr int kCount = 2;
    explicit SquareShape(float width) : at{0.0f, width}, w(width) {}
    float at[kCount];
    float step[kCount] = {2.0f, -2.0f};
    float bend[kCount] = {0.0f, 0.0f};
    float w;

    float Value(float x) const { return x < w ? 1.0f : -1.0f; }
    float SlopeBefore(float) const { return 0.0f; }
    float SlopeAfter(float) const { return 0.0f; }
};

/** -1 at phase 0, +1 at the width w, -1 again at 1: slope breaks (a valley
    at 0, a peak at w) of 2/(w(1 - w)) per unit of increment. */
struct TriangleShape
{
    static constexpr int kCount = 2;
    /** w must lie strictly inside (0, 1). */
    explicit TriangleShape(float width)
        : at{0.0f, width}, w(width), invW(1.0f / width), invFall(1.0f / (1.0f - width)),
          k(1.0f / (width * (1.0f - width)))
    {
        bend[0] = 2.0f * k;
        bend[1] = -2.0f * k;
    }
    float at[kCount];
    float step[kCount] = {0.0f, 0.0f};
    float bend[kCount];
    float w;
    float invW;
    float invFall;
    float k;

    float Value(float x) const { return x < w ? 2.0f * x * invW - 1.0f : (1.0f + w - 2.0f * x) * invFall; }
    /** The slope of a phase a sync cut: above w counts as falling. */
    float SlopeBefore(float x) const { return x > w ? -2.0f * invFall : 2.0f * invW; }
    /** The slope at a restart phase: from w on counts as falling. */
    float SlopeAfter(float x) const { return x >= w ? -2.0f * invFall : 2.0f * invW; }
};

/** Phase distance (0, 1] from phi forward to p's next occurrence in the
    direction of travel. */
inline float AheadDistance(float phi, float p, bool forwards)
{
    const float f = Frac(phi - p);
    return forwards ? 1.0f - f : f;
}

/** Phase distance (0, 1] back to p's last occurrence. */
inline float BehindDistance(float phi, float p, bool forwards)
{
    const float f = Frac(phi - p);
    return forwards ? f : 1.0f - f;
}

/** The correction of one sample: the naive value plus the residual of every
    discontinuity less than two samples away.
    - delta: this sample's increment (its sign gives the direction; with 0
      only the sync steps apply), d = |delta|, invD = SafeReciprocal(d);
    - phi0: the restart phase of a sync; nu, ns: samples to the coming sync
      and since the last (a side counts as synced below 2); lastSync and
      nextSync: the phases the sync cut at (A) and will cut at (B);
    - withSync: the sync-aware rule, clamped to [-1, 1]; without it the
      free-running rule, unclamped (nu and ns are then ignored). */
template <class Shape>
float CorrectedSample(const Shape& shape, float phi, float delta, float d, float invD, float phi0, float nu, float ns,
                      float lastSync, float nextSync, bool withSync)
{
    float out = shape.Value(phi);
    const bool syncAhead = withSync && nu < 2.0f;
    const bool syncBehind = withSync && ns < 2.0f;
    if (!(d > 0.0f))
    {
        if (syncAhead)
            out -= 0.5f * (shape.Value(phi0) - shape.Value(nextSync)) * StepResidual(nu);
        if (syncBehind)
            out += 0.5f * (shape.Value(phi0) - shape.Value(lastSync)) * StepResidual(ns);
        return withSync ? ClampNaNLow(out, -1.0f, 1.0f) : out;
    }

    const bool forwards = delta > 0.0f;
    const float sign = forwards ? 1.0f : -1.0f;
    const float twoD = 2.0f * d;
    float halfStep[Shape::kCount];
    float halfBend[Shape::kCount];
    for (int k = 0; k < Shape::kCount; ++k)
    {
        halfStep[k] = 0.5f * sign * shape.step[k];
        halfBend[k] = 0.5f * d * shape.bend[k];
    }
    auto ahead = [&](int k, float x) { return -halfStep[k] * StepResidual(x) + halfBend[k] * RampResidual(x); };
    auto behind = [&](int k, float x) { return halfStep[k] * StepResidual(x) + halfBend[k] * RampResidual(x); };

    // The side ahead.
    if (syncAhead)
    {
        const float reach = nu * d;
        for (int k = 0; k < Shape::kCount; ++k)
        {
            const float dist = AheadDistance(phi, shape.at[k], forwards);
            if (dist < reach && dist < twoD)
                out += ahead(k, dist * invD);
        }
        const float valueJump = shape.Value(phi0) - shape.Value(nextSync);
        const float slopeJump = delta * (shape.SlopeAfter(phi0) - shape.SlopeBefore(nextSync));
        out += -0.5f * valueJump * StepResidual(nu) + 0.5f * slopeJump * RampResidual(nu);
        for (int k = 0; k < Shape::kCount; ++k)
        {
            const float x = nu + AheadDistance(phi0, shape.at[k], forwards) * invD;
            if (x < 2.0f)
                out += ahead(k, x);
        }
    }
    else
    {
        for (int k = 0; k < Shape::kCount; ++k)
        {
            const float dist = AheadDistance(phi, shape.at[k], forwards);
            if (dist < twoD)
                out += ahead(k, dist * invD);
        }
    }

    // The side behind.
    if (syncBehind)
    {
        for (int k = 0; k < Shape::kCount; ++k)
        {
            const float sinceOwn = Frac(phi - shape.at[k]);
            const float sinceRestart = Frac(phi0 - shape.at[k]);
            const bool crossedAfterSync = forwards ? sinceOwn <= sinceRestart : sinceOwn >= sinceRestart;
            const float dist = BehindDistance(phi, shape.at[k], forwards);
            if (crossedAfterSync && dist < twoD)
                out += behind(k, dist * invD);
        }
        const float valueJump = shape.Value(phi0) - shape.Value(lastSync);
        const float slopeJump = delta * (shape.SlopeAfter(phi0) - shape.SlopeBefore(lastSync));
        out += 0.5f * valueJump * StepResidual(ns) + 0.5f * slopeJump * RampResidual(ns);
        // The trajectory the sync cut off, as if it had run on from A.
        const float travelled =
            forwards ? phi - phi0 + (phi <= phi0 ? 1.0f : 0.0f) : phi0 - phi + (phi >= phi0 ? 1.0f : 0.0f);
        for (int k = 0; k < Shape::kCount; ++k)
        {
            const float behindA = forwards ? Frac(lastSync - shape.at[k]) : Frac(shape.at[k] - lastSync);
            const float x = (behindA + travelled) * invD;
            if (x < 2.0f)
                out += behind(k, x);
        }
    }
    else
    {
        for (int k = 0; k < Shape::kCount; ++k)
        {
            const float dist = BehindDistance(phi, shape.at[k], forwards);
            if (dist < twoD)
                out += behind(k, dist * invD);
        }
    }
    return withSync ? ClampNaNLow(out, -1.0f, 1.0f) : out;
}

/** The free-running correction of one sample (no sync, unclamped). */
template <class Shape>
float FreeRunningSample(const Shape& shape, float phi, float delta)
{
    const float d = std::fabs(delta);
    return CorrectedSample(shape, phi, delta, d, SafeReciprocal(d), 0.0f, kNoDiscontinuity, kNoDiscontinuity, 0.0f,
                           0.0f, false);
}

/** The phase a coming sync (nu samples ahead) will cut, B: for a forward
    direction one wrap is taken off when the phase would pass 1, for a
    backward one a wrap is added when it would pass 0; a standing phase is
    its own. */
inline float PhaseAtComingSync(float phi, float nu, float delta, float direction)
{
    const float travel = nu * delta;
    if (direction > 0.0f)
        return phi + travel - (travel > 1.0f - phi ? 1.0f : 0.0f);
    if (direction < 0.0f)
    {
        const float b = phi + travel;
        return b < 0.0f ? b + 1.0f : b;
    }
    return phi;
}

/** The input channels of a waveform module for one block. */
struct WaveInputs
{
    const float* phase = nullptr;
    const float* increment = nullptr;
    const float* pulse = nullptr;
    const float* toNext = nullptr;
    const float* since = nullptr;
    /** The pulse-width modulation input (square and triangle). */
    const float* width = nullptr;

    /** Offsets every channel present by `frames`. */
    WaveInputs From(std::uint32_t frames) const
    {
        WaveInputs moved = *this;
        for (const float** channel :
             {&moved.phase, &moved.increment, &moved.pulse, &moved.toNext, &moved.since, &moved.width})
            if (*channel != nullptr)
                *channel += frames;
        return moved;
    }

    static WaveInputs Of(const ProcessContext& context)
    {
        WaveInputs in;
        in.phase = context.Input(0);
        in.increment = context.Input(1);
        in.pulse = context.Input(2);
        in.toNext = context.Input(3);
        in.since = context.Input(4);
        in.width = context.Input(5);
        return in;
    }

    bool HasSync() const { return pulse != nullptr && toNext != nullptr && since != nullptr; }
};

/** The hard-sync memory of a saw, square or triangle: the phase the last
    sync cut (A) and the phase the coming one will cut (B). A block records
    both per sample in scratch on the stack, a stretch of kScratchFrames at a
    time, so that a voice holds no buffers for them. */
class SyncMemory
{
public:
    /** Samples of A and B recorded at a time (a multiple of four, so that
        the groups of four fall where they would over the whole block). */
    static constexpr std::uint32_t kScratchFrames = 256;

    /** Marks the memory prepared: blocks take the grouped path. */
    void Prepare(std::uint32_t) { mPrepared = true; }
    /** A = 0; B stays. */
    void Restart() { lastSyncPhase = 0.0f; }

    /** The sync-aware rule over a block, writing `out`, with each sample's
        own increment (perSampleIncrement) or the block's first one for the
        direction and the corrections. A first pass records A and B per sample; then
        every group of four lying two samples or more from any sync takes
        the free-running `lanes` (with `widthAt`, as in FreeRunningLoop),
        clamped, and the others the one-sample rule with `shapeAt(n)`. */
    template <class ShapeAt, class WidthAt, class Lanes>
    void Render(const WaveInputs& in, float* out, std::uint32_t frames, bool perSampleIncrement, float phi0,
                ShapeAt&& shapeAt, WidthAt&& widthAt, Lanes&& lanes)
    {
        const float blockDelta = in.increment[0];
        auto deltaAt = [&](std::uint32_t n) { return perSampleIncrement ? in.increment[n] : blockDelta; };
        auto oneSample = [&](std::uint32_t n, float a, float b) {
            const float delta = deltaAt(n);
            const float d = std::fabs(delta);
            return CorrectedSample(shapeAt(n), in.phase[n], delta, d, SafeReciprocal(d), phi0, in.toNext[n],
                                   in.since[n], a, b, true);
        };
        auto track = [&](std::uint32_t n) {
            if (IsPulse(in.pulse[n]))
                lastSyncPhase = nextSyncPhase;
            if (in.toNext[n] < 2.0f)
                nextSyncPhase = PhaseAtComingSync(in.phase[n], in.toNext[n], in.increment[n], deltaAt(n));
        };
        if (!mPrepared)
        {
            // Never prepared: no scratch, one sample at a time.
            for (std::uint32_t n = 0; n < frames; ++n)
            {
                track(n);
                out[n] = oneSample(n, lastSyncPhase, nextSyncPhase);
            }
            return;
        }
        const __m128 blockD = Splat(std::fabs(blockDelta));
        const __m128 blockInvD = Splat(SafeReciprocal(std::fabs(blockDelta)));
        alignas(16) float a[kScratchFrames];
        alignas(16) float b[kScratchFrames];
        for (std::uint32_t start = 0; start < frames; start += kScratchFrames)
        {
            const std::uint32_t count = std::min(kScratchFrames, frames - start);
            for (std::uint32_t i = 0; i < count; ++i)
            {
                track(start + i);
                a[i] = lastSyncPhase;
                b[i] = nextSyncPhase;
            }
            ForEachGroup(
                count,
                [&](std::uint32_t i) {
                    const std::uint32_t n = start + i;
                    const __m128 far = _mm_and_ps(_mm_cmpge_ps(_mm_loadu_ps(in.toNext + n), Splat(2.0f)),
                                                  _mm_cmpge_ps(_mm_loadu_ps(in.since + n), Splat(2.0f)));
                    if (_mm_movemask_ps(far) != 15)
                    {
                        for (std::uint32_t k = 0; k < 4; ++k)
                            out[n + k] = oneSample(n + k, a[i + k], b[i + k]);
                        return;
                    }
                    __m128 d = blockD;
                    __m128 invD = blockInvD;
                    if (perSampleIncrement)
                    {
                        d = Abs4(_mm_loadu_ps(in.increment + n));
                        invD = ReciprocalOrZero4(d);
                    }
                    const __m128 y = lanes(_mm_loadu_ps(in.phase + n), widthAt(n), d, invD);
                    _mm_storeu_ps(out + n, Clamp4(y, Splat(-1.0f), Splat(1.0f)));
                },
                [&](std::uint32_t i) { out[start + i] = oneSample(start + i, a[i], b[i]); });
        }
    }

    float lastSyncPhase = 0.0f;
    float nextSyncPhase = 0.0f;

private:
    bool mPrepared = false;
};
/** The switches every saw, square and triangle reads in its control pass:
    "on" (0), "HSSlave" (1), "HSPhase0" (2), "AAOn" (3) and "FMOn" (at a
    position of the module's own). */
struct WaveSwitches
{
    static constexpr std::uint32_t kOn = 0;
    static constexpr std::uint32_t kHSSlave = 1;
    static constexpr std::uint32_t kHSPhase0 = 2;
    static constexpr std::uint32_t kAAOn = 3;

    /** The parameter names of a saw, or (withWidth) of a square or triangle. */
    static std::vector<std::string> ParameterNames(bool withWidth)
    {
        if (withWidth)
            return {"on", "HSSlave", "HSPhase0", "AAOn", "PulseWidth", "PWMOn", "FMOn"};
        return {"on", "HSSlave", "HSPhase0", "AAOn", "FMOn"};
    }

    /** Reads the changed switches ("PWMOn" too when its index is given);
        switching the generator or its sync restarts the sync memory.
        Answers whether "HSPhase0" changed. */
    bool Read(UnitModule& module, std::uint32_t fmOnIndex, SyncMemory& sync, std::uint32_t pwmOnIndex = ~0u)
    {
        auto on = [&](std::uint32_t index) { return module.params[index].GetValue() >= 0.5f; };
        if (module.changed[kOn])
        {
            enabled = on(kOn);
            sync.Restart();
        }
        if (module.changed[kHSSlave])
        {
            slave = on(kHSSlave);
            sync.Restart();
        }
        if (module.changed[kAAOn])
            antiAlias = on(kAAOn);
        if (module.changed[fmOnIndex])
            perSampleIncrement = on(fmOnIndex);
        if (pwmOnIndex < module.changed.size() && module.changed[pwmOnIndex])
            widthModulation = on(pwmOnIndex);
        if (!module.changed[kHSPhase0])
            return false;
        phase0 = module.params[kHSPhase0].GetValue();
        return true;
    }

    bool enabled = false;
    bool slave = false;
    bool antiAlias = false;
    bool perSampleIncrement = false;
    /** "PWMOn": the width of each sample comes from input 5. */
    bool widthModulation = false;
    /** The restart phase of a sync, -1 until the first control pass. */
    float phase0 = -1.0f;
};

/** What a saw, square or triangle does with a block before its own loops:
    answers the case to render, after writing the block itself when the
    generator is off or its phase and increment inputs are missing (silence
    then, rather than reading through null). */
enum class WaveCase
{
    kDone,
    kNaive,
    kSyncAware,
    kFreeRunning,
    kFreeRunningPerSample
};

inline WaveCase ChooseCase(const WaveSwitches& switches, const WaveInputs& in, float* out, std::uint32_t frames)
{
    if (frames == 0)
        return WaveCase::kDone;
    const bool silent = !switches.enabled || in.phase == nullptr || (switches.antiAlias && in.increment == nullptr);
    if (silent)
    {
        std::fill(out, out + frames, 0.0f);
        return WaveCase::kDone;
    }
    if (!switches.antiAlias)
        return WaveCase::kNaive;
    if (switches.slave && in.HasSync())
        return WaveCase::kSyncAware;
    if (switches.perSampleIncrement)
        return WaveCase::kFreeRunningPerSample;
    return in.increment[0] != 0.0f ? WaveCase::kFreeRunning : WaveCase::kNaive;
}
/** The four-lane loop of the naive and free-running cases. `widthAt(n)`
    gives the width lanes of samples n..n+3 in whatever form `lanes` takes;
    `lanes(phase, width, d, 1/d)` gives four corrected samples (with d = 0
    the naive ones); `one(n, delta)` gives one sample of a short tail. */
template <int IncrementSource, class WidthAt, class Lanes, class One>
void FreeRunningLoop(const WaveInputs& in, float* out, std::uint32_t frames, WidthAt&& widthAt, Lanes&& lanes,
                     One&& one)
{
    // 0: naive (the increment is not read), 1: the block's first increment,
    // 2: each sample's own.
    const float blockDelta = IncrementSource == 1 ? in.increment[0] : 0.0f;
    const __m128 blockD = Splat(std::fabs(blockDelta));
    const __m128 blockInvD = Splat(IncrementSource == 1 ? SafeReciprocal(std::fabs(blockDelta)) : 0.0f);
    ForEachGroup(
        frames,
        [&](std::uint32_t n) {
            __m128 d = blockD;
            __m128 invD = blockInvD;
            if constexpr (IncrementSource == 2)
            {
                d = Abs4(_mm_loadu_ps(in.increment + n));
                invD = ReciprocalOrZero4(d);
            }
            _mm_storeu_ps(out + n, lanes(_mm_loadu_ps(in.phase + n), widthAt(n), d, invD));
        },
        [&](std::uint32_t n) { out[n] = one(n, IncrementSource == 2 ? in.increment[n] : blockDelta); });
}

/** The naive and free-running cases of a saw, square or triangle. */
template <class WidthAt, class Lanes, class One>
void RenderFreeRunning(WaveCase which, const WaveInputs& in, float* out, std::uint32_t frames, WidthAt&& widthAt,
                       Lanes&& lanes, One&& one)
{
    if (which == WaveCase::kNaive)
        FreeRunningLoop<0>(in, out, frames, widthAt, lanes, one);
    else if (which == WaveCase::kFreeRunning)
        FreeRunningLoop<1>(in, out, frames, widthAt, lanes, one);
    else if (which == WaveCase::kFreeRunningPerSample)
        FreeRunningLoop<2>(in, out, frames, widthAt, lanes, one);
}
/** Renders the block of a saw, square or triangle in the case ChooseCase
    found: `shapeAt(n)` is the shape of sample n for the one-sample rule,
    `widthAt` and `lanes` the four-lane forms (see FreeRunningLoop). */
template <class ShapeAt, class WidthAt, class Lanes>
void RenderWave(WaveCase which, SyncMemory& sync, const WaveSwitches& switches, const WaveInputs& in, float* out,
                std::uint32_t frames, ShapeAt&& shapeAt, WidthAt&& widthAt, Lanes&& lanes)
{
    if (which == WaveCase::kSyncAware)
    {
        sync.Render(in, out, frames, switches.perSampleIncrement, switches.phase0, shapeAt, widthAt, lanes);
        return;
    }
    RenderFreeRunning(which, in, out, frames, widthAt, lanes,
                      [&](std::uint32_t n, float delta) { return FreeRunningSample(shapeAt(n), in.phase[n], delta); });
}

/** The parameters of the saw and the sine, by position. */
struct PlainWaveParams
{
    enum Param : std::uint32_t
    {
        kOn = 0,
        kHSSlave,
        kHSPhase0,
        kAAOn,
        kFMOn,
        kNumParams
    };
};

/** The parameters of the pulse and the triangle: the plain wave's, with the
    width and its modulation switch before "FMOn". */
struct WidthWaveParams
{
    enum Param : std::uint32_t
    {
        kOn = 0,
        kHSSlave,
        kHSPhase0,
        kAAOn,
        kPulseWidth,
        kPWMOn,
        kFMOn,
        kNumParams
    };
};

/** What the saw, pulse and triangle modules share: their parameters
    (`Params`), the switches they read and the memory of the last and the
    coming sync. Inputs 0 to 4 carry the phase generator's timing stream; a
    wave with a width takes its modulation on input 5. One output. */
template <class Params>
class SyncedWave : public UnitModule, public Params
{
public:
    static constexpr bool kHasWidth = std::is_same_v<Params, WidthWaveParams>;

    explicit SyncedWave(std::string moduleName) : UnitModule(std::move(moduleName), kHasWidth ? 6 : 5, 1, Records()) {}

    /** Readies the sync memory. */
    void PrepareImpl(std::uint32_t maxFrames, float) override { mSync.Prepare(maxFrames); }
    /** Forgets the last sync (A). */
    void ResetImpl(bool) override { mSync.Restart(); }

protected:
    /** Control pass: reads the changed switches ("PWMOn" too on a wave with
        a width). False when no parameter changed. */
    bool ReadSwitches()
    {
        if (!anyChanged)
            return false;
        if constexpr (kHasWidth)
            mSwitches.Read(*this, Params::kFMOn, mSync, Params::kPWMOn);
        else
            mSwitches.Read(*this, Params::kFMOn, mSync);
        return true;
    }

    /** True when the width follows input 5: modulation is on and the input
        is connected (without it, the fixed width serves). */
    bool WidthModulated(const WaveInputs& in) const { return mSwitches.widthModulation && in.width != nullptr; }

    /** Audio pass of the wave: draws output 0 (nothing without one) from the
        context's inputs. `draw(in, render)` picks the shapes and lanes for
        those inputs and calls `render(shapeAt, widthAt, lanes)` once, which
        renders the block with RenderWave. */
    template <class Draw>
    bool DrawWave(const ProcessContext& context, Draw&& draw)
    {
        float* out = context.Output(0);
        if (out == nullptr)
            return true;
        const std::uint32_t frames = context.frameCount;
        const WaveInputs in = WaveInputs::Of(context);
        draw(in, [&](auto&& shapeAt, auto&& widthAt, auto&& lanes) {
            RenderWave(ChooseCase(mSwitches, in, out, frames), mSync, mSwitches, in, out, frames, shapeAt, widthAt,
                       lanes);
        });
        return true;
    }

    /** The records every wave of this kind starts with. */
    static const std::vector<ModuleParam>& Records()
    {
        static const std::vector<ModuleParam> records =
            SharedContinuousRecords(WaveSwitches::ParameterNames(kHasWidth));
        return records;
    }

    WaveSwitches mSwitches;
    SyncMemory mSync;
};
} // namespace Quilvane::dsp::polyblep
