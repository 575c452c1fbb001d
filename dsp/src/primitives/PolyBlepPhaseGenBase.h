#pragma once
// The timing core of the analog-style oscillators: a normalised phase with
// optional linear FM and hard sync, and the stream that tells the waveform
// modules where their discontinuities fall.

#include "primitives/PolyBlepMath.h"
#include "primitives/StartPhaseLeaf.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** Advances a phase in [0, 1) per sample and writes the timing stream:
    phase, increment (cycles per sample), discontinuity flag, samples to the
    next and since the last discontinuity (FLT_MAX when none is known).
    Inputs: sync flag, the master's samples to next and since (a master's
    outputs 2 to 4), and frequency modulation in hertz. Only the four-lane
    form (`true`) is built. Audio thread only. */
template <bool FourLanes>
class PolyBlepPhaseGenBase : public StartPhaseLeaf<2>
{
public:
    enum Param : std::uint32_t
    {
        kOn = 0,
        kFrequency,
        kPhase0,
        kHSMaster,
        kHSSlave,
        kHSPhase0,
        kFMOn,
        kNumParams
    };

    static_assert(kPhase0 == kStartPhaseIndex, "a store of \"Phase0\" also gives the start phase");

    explicit PolyBlepPhaseGenBase(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** The phase returns to the start phase (soft and hard alike). */
    void ResetImpl(bool hard) override;
    // The stores and GetParameter are StartPhaseLeaf's: one of "Phase0" also
    // gives the start phase, and "Phase0" answers it.
    /** Gives the start phase (what a store of "Phase0" reads as) without a
        store into the records: an owner that gives every voice a start
        phase of its own at each reset leaves the records those voices copy
        from one generator shared. No changed byte is set: the start phase
        is read only by a reset and by switching on. The records still hold
        the phase stored before: readers take StartPhase, not the records
        (GetParameterValue, FindParam). */
    void SetStartPhase(float phase) { mStartPhase = phase; }
    /** The phase a reset and switching on start from. */
    float StartPhase() const { return mStartPhase; }
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The phase the next sample starts from. */
    float CurrentPhase() const { return mPhase; }

    /** After this block's control pass: the increment (cycles per sample)
        when the audio pass takes the free-running path (running, neither
        sync master nor slave, no FM, a moving phase), else 0. */
    float FreeRunningIncrement() const { return mRunning && !mMaster && !mSlave && !mFM ? mIncrement : 0.0f; }

    /** The phases of the free-running path without the timing stream, for a
        caller that takes the generator's place in the audio pass (after its
        control pass, with FreeRunningIncrement() not 0): advances the phase
        over `groups` groups of four samples, handing each group's phases to
        `sink(n, lanes)` (n the group's first sample), exactly as the audio
        pass writes them. */
    template <class Sink>
    void AdvanceFreeRunning(std::uint32_t groups, Sink&& sink)
    {
        using namespace polyblep;
        if (groups == 0)
            return;
        const float a = mIncrement;
        __m128 lanes = Frac4(_mm_add_ps(Splat(mPhase), _mm_mul_ps(Splat(a), _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f))));
        __m128 last = lanes;
        const float stride = 4.0f * a;
        const __m128 step = Splat(stride);
        if (stride >= 0.0f && stride < 1.0f)
        {
            // Phases in [0, 1) plus a step in [0, 1) stay below 2: wrapping is
            // one subtraction of 1, exact, and the same result as Frac4. The
            // sum reaches 1 exactly from the phase WrapThreshold(stride) on,
            // so the test reads the phase, beside the addition rather than
            // after it: the chain from one group to the next is an addition
            // and a subtraction.
            const __m128 one = Splat(1.0f);
            if (stride != mWrapStride)
            {
                mWrapStride = stride;
                mWrapThreshold = WrapThreshold(stride);
            }
            const __m128 threshold = Splat(mWrapThreshold);
            for (std::size_t n = 0; n < 4 * std::size_t(groups); n += 4)
            {
                sink(n, lanes);
                last = lanes;
                const __m128 wrap = _mm_and_ps(_mm_cmpge_ps(lanes, threshold), one);
                lanes = _mm_sub_ps(_mm_add_ps(lanes, step), wrap);
            }
        }
        else
        {
            for (std::size_t n = 0; n < 4 * std::size_t(groups); n += 4)
            {
                sink(n, lanes);
                last = lanes;
                lanes = Frac4(_mm_add_ps(lanes, step));
            }
        }
        mPhase = _mm_cvtss_f32(_mm_shuffle_ps(last, last, _MM_SHUFFLE(3, 3, 3, 3)));
    }

    /** AdvanceFreeRunning of `Count` generators at once, their phase
        recursions side by side (independent chains, so that each one's
        latency hides behind the others'): each generator's phases exactly as
        its own call gives them, handed to `sink(lane, n, phases)` group by
        group, lane after lane. Steps outside [0, 1) take each generator's own
        call. */
    template <std::size_t Count, class Sink>
    static void AdvanceFreeRunningTogether(PolyBlepPhaseGenBase* const* gens, std::uint32_t groups, Sink&& sink)
    {
        using namespace polyblep;
        if (groups == 0)
            return;
        bool together = true;
        for (std::size_t l = 0; l < Count; ++l)
            together = together && gens[l]->StepsBelowOne();
        if (!together)
        {
            for (std::size_t l = 0; l < Count; ++l)
                gens[l]->AdvanceFreeRunning(
                    groups, [&](std::size_t n, __m128 phases) __attribute__((always_inline)) { sink(l, n, phases); });
            return;
        }
        __m128 lanes[Count], last[Count], step[Count], threshold[Count];
        for (std::size_t l = 0; l < Count; ++l)
        {
            const FreeRunningStart start = gens[l]->StartFreeRunning();
            lanes[l] = start.lanes;
            last[l] = lanes[l];
            step[l] = start.step;
            threshold[l] = start.threshold;
        }
        const __m128 one = Splat(1.0f);
        for (std::size_t n = 0; n < 4 * std::size_t(groups); n += 4)
            for (std::size_t l = 0; l < Count; ++l)
            {
                sink(l, n, lanes[l]);
                last[l] = lanes[l];
                const __m128 wrap = _mm_and_ps(_mm_cmpge_ps(lanes[l], threshold[l]), one);
                lanes[l] = _mm_sub_ps(_mm_add_ps(lanes[l], step[l]), wrap);
            }
        for (std::size_t l = 0; l < Count; ++l)
            gens[l]->mPhase = _mm_cvtss_f32(_mm_shuffle_ps(last[l], last[l], _MM_SHUFFLE(3, 3, 3, 3)));
    }

    /** Whether the free-running step of four samples lies in [0, 1), where
        each group's phases follow from the group before by one addition and
        a wrap test against a threshold (StartFreeRunning). */
    bool StepsBelowOne() const
    {
        const float stride = 4.0f * mIncrement;
        return stride >= 0.0f && stride < 1.0f;
    }

    /** The first group's phases, the step and the wrap threshold of the
        free-running recursion for a step in [0, 1) (StepsBelowOne()): group
        after group, `lanes = lanes + step - (lanes >= threshold ? 1 : 0)`
        gives the phases AdvanceFreeRunning hands out; the caller ends with
        FinishFreeRunning(the last group's fourth phase). */
    struct FreeRunningStart
    {
        __m128 lanes;
        __m128 step;
        __m128 threshold;
    };
    FreeRunningStart StartFreeRunning()
    {
        using namespace polyblep;
        const float a = mIncrement;
        const float stride = 4.0f * a;
        if (stride != mWrapStride)
        {
            mWrapStride = stride;
            mWrapThreshold = WrapThreshold(stride);
        }
        return {Frac4(_mm_add_ps(Splat(mPhase), _mm_mul_ps(Splat(a), _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f)))),
                Splat(stride), Splat(mWrapThreshold)};
    }
    void FinishFreeRunning(float phase) { mPhase = phase; }

    /** The smallest phase p in [0, 1] whose rounded sum p + step reaches 1,
        for a step in [0, 1) (1 when none below 1 does). Rounding is
        monotonic, so every phase from it on wraps and none below it. */
    static float WrapThreshold(float step);

private:
    /** The free-running path four samples at a time (no sync, FM or master). */
    void RenderFreeRunning(float* phaseOut, std::uint32_t frames);
    /** Any mode, one sample at a time. */
    void RenderScalar(const ProcessContext& context, std::uint32_t frames, bool slave, bool fm);

    float mInvSampleRate = 1.0f / 44100.0f;
    float mFrequency = -1.0f;
    float mHSPhase0 = -1.0f;
    float mIncrement = 0.0f;
    float mPeriod = 0.0f;
    float mPhase = 0.0f;
    bool mRunning = false;
    bool mMaster = false;
    bool mSlave = false;
    bool mFM = false;
    /** The step whose WrapThreshold was last found (-1 before the first) and that threshold. */
    float mWrapStride = -1.0f;
    float mWrapThreshold = 1.0f;
};

extern template class PolyBlepPhaseGenBase<true>;
} // namespace Quilvane::dsp
