#pragma once
// A model of a two-pole state-variable synthesizer filter with a continuous
// low-pass to high-pass morph, a band-pass switch, saturating integrators,
// a small random wobble and a faint 50 Hz ripple on the treble.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace Quilvane::dsp
{
/** The per-voice SEM-style filter. It runs two sub-steps per sample (twice
    the sample rate, the input interpolated at the half step) on one or two
    channels. The owner gives `Cutoff` (Hz), `Resonance`, `MultiMode` and
    `FMAmount` (0..1) their ranges before Prepare. */
class SemMultiModeFilter : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kCutoff = 0,
        kResonance,
        kMultiMode,
        kBandPassSwitch,
        kStereo,
        kFMAmount
    };

    /** Seed of the random wobble, restored by every reset. */
    static constexpr std::uint32_t kRandomSeed = 396806149u;

    explicit SemMultiModeFilter(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The damping of a resonance setting: clamp(2 − 1.9636412 r, 0.036358833, 2). */
    static float Damping(float resonance);
    /** The treble correction added to g above 5 kHz. */
    static float CutoffOffset(float cutoff) { return cutoff > 5000.0f ? 4e-5f * cutoff - 0.2f : 0.0f; }
    std::uint32_t ChannelCount() const { return mChannels; }
    /** Whether the two channels' recursion states are equal to the bit. */
    bool ChannelStatesEqual() const;

    /** One channel's recursion state between blocks. */
    struct Channel
    {
        float band = 0.0f;
        float low = 0.0f;
        float previousInput = 0.0f;
        float previousOutput = 0.0f;
    };

    /** A block's per-sample coefficient rows. */
    struct Rows
    {
        const float* q1;
        const float* c1;
        const float* p2;
        const float* c2;
        const float* multiMode;
        const float* damping;
        const float* bandPass;
        /** Receives the 50 Hz sine, s[i] = rippleCos2 s[i−1] − s[i−2], from
            s[−2] = rippleOlder and s[−1] = rippleOld. */
        float* ripple;
        /** Scratch rows per channel for the low and band sums; the slot
            before each low row is written too. */
        float* low[2];
        float* band[2];
        float rippleCos2;
        float rippleOlder;
        float rippleOld;
    };

    /** The compiled forms of the recursion: the best the processor has,
        or one named (plain SSE2, with fused multiply-adds, with AVX-512's
        32 registers). A form the processor lacks falls back to the next
        plainer one. */
    enum class Form : std::uint8_t
    {
        kBest,
        kPlain,
        kFused,
        kWide
    };
    /** Whether the processor runs `form` itself. */
    static bool Supports(Form form);

    /** Steps one channel (`channels` 1) or two side by side (2, distinct
        outputs) over n samples of the rows. Each drive is formed from the
        previous drive's saturation and parts known ahead, which keeps each
        sub-step's dependency chain to the curve's own few operations; the
        result differs from the plain order by rounding only. Uses fused
        multiply-adds where the processor has them. */
    static void Run(const Rows& rows, Channel* states, const float* const* in, float* const* out,
                    std::uint32_t channels, std::uint32_t n, Form form = Form::kBest);

    /** One filter's block as `Run` takes it. */
    struct Job
    {
        Rows rows;
        Channel* states;
        const float* in[2];
        float* out[2];
        std::uint32_t channels;
        /** One channel only: an output that repeats its output, states[1]
            taking its state (a centred mono source on both channels); none:
            no repeat. */
        float* mirror = nullptr;
        /** A gain the outputs take as they are written (1: none). */
        float gain = 1.0f;
    };
    /** Runs each job's block of n samples as `Run` would, to the bit, the
        channels of different jobs four at a time in vector lanes: the
        recursion's latency is shared by four voices. */
    static void RunSideBySide(const Job* jobs, std::uint32_t count, std::uint32_t n, Form form = Form::kBest);

    /** Voices' filters that run their recursions side by side. While open,
        a filter given it queues its block instead of running it, and the
        owners' steps on the filter's outputs queue behind the blocks; Flush
        runs the blocks, then the steps in their order, and closes. A step
        beyond the room (four per block) flushes what is queued and runs at
        once. */
    class SideBySide
    {
    public:
        static constexpr std::uint32_t kJobs = 16;

        void Open() { mOpen = true; }
        bool IsOpen() const { return mOpen; }
        std::uint32_t Queued() const { return mJobCount; }
        /** Queues a block of n samples; false (nothing queued) when closed,
            full, or when the queued blocks have another length. */
        bool Queue(const Job& job, std::uint32_t n);
        /** Queues a step to run after the blocks queued so far. */
        void After(void (*step)(void*), void* owner);
        void Flush();

    private:
        struct Step
        {
            void (*step)(void*);
            void* owner;
        };
        std::array<Job, kJobs> mJobs{};
        std::array<Step, 4 * kJobs> mSteps{};
        std::uint32_t mJobCount = 0;
        std::uint32_t mStepCount = 0;
        std::uint32_t mFrames = 0;
        bool mOpen = false;
    };
    /** The queue the next audio passes hand their blocks to (none: they run
        at once). */
    void QueueInto(SideBySide* queue) { mQueue = queue; }
    /** A gain the next audio passes may give both outputs as they write
        them (1: none), as the owner's own step would multiply them after;
        forgets whether the last pass gave it. */
    void OfferGain(float gain) { mOfferedGain = gain, mGainGiven = false; }
    /** Whether an audio pass since `OfferGain` gave both outputs the gain. */
    bool GainGiven() const { return mGainGiven; }

private:
    /** g = tan(pi × cutoff / (2 × sample rate)): pre-warped for the doubled rate. */
    float Tangent(float cutoff) const;
    /** The coefficient rows; `withoutOffset` when every offset is 0. */
    void FillCoefficients(std::uint32_t n, bool withoutOffset);
    /** The rows of a block of n samples; advances the ripple phase by n. */
    Rows BlockRows(std::uint32_t n);

    /** Queues the block (true) when a queue is open and takes it, else
        runs it. */
    bool RunOrQueue(const Job& job, std::uint32_t n);

    SideBySide* mQueue = nullptr;
    float mOfferedGain = 1.0f;
    bool mGainGiven = false;
    std::array<Channel, 2> mChannelState{};
    float mSampleRate = 48000.0f;
    float mInvSampleRate = 1.0f / 48000.0f;
    std::uint32_t mBlock = 0;
    float mRippleStep = 0.0f;
    float mRippleCos2 = 2.0f;
    /** The ripple's phase p as sin p and cos p, turned on block by block. */
    double mRippleSin = 0.0;
    double mRippleCos = 1.0;
    /** cos and sin of one and of two steps back. */
    double mRippleBackCos[2] = {1.0, 1.0};
    double mRippleBackSin[2] = {0.0, 0.0};
    /** The turn of the last block length, cos and sin of n steps. */
    std::uint32_t mRippleTurnFrames = 0;
    double mRippleTurnCos = 1.0;
    double mRippleTurnSin = 0.0;
    std::uint32_t mRandom = kRandomSeed;
    float mFMAmount = 0.0f;
    float mCutoffMin = 20.0f;
    float mCutoffMax = 20000.0f;
    /** The cutoff under its modulation input (kept while its position and
        the modulation stay). */
    float ModulatedCutoff(const ProcessContext& context);
    float mCutoffPosition = std::numeric_limits<float>::quiet_NaN();
    float mCutoffModulation = 0.0f;
    float mModulatedCutoff = 0.0f;
    /** The last block's cutoff without FM and its tangent (NaN: none yet). */
    float mTangentCutoff = std::numeric_limits<float>::quiet_NaN();
    float mTangentOfCutoff = 0.0f;
    std::uint32_t mChannels = 2;

    SmootherInterpLPF mMultiModeSmoother;
    SmootherInterpLPF mResonanceSmoother;
    SmootherInterpLPF mBandPassSmoother;
    SmootherInterpLPF mTangentSmoother;

    /** What a smoother's row holds from an earlier block: `value` (its
        bits) over its first `frames` samples, 0 when not known. */
    struct HeldRow
    {
        std::uint32_t bits = 0;
        std::uint32_t frames = 0;
    };
    /** Writes a smoother's next n values into its row, as `Process` does;
        a settled smoother whose row already holds its value leaves the row
        as it is. */
    static void SmoothRow(SmootherInterpLPF& smoother, float* row, HeldRow& held, std::uint32_t n);
    HeldRow mMultiModeHeld;
    HeldRow mBandPassHeld;
    HeldRow mTangentHeld;

    AlignedFloatVector mWork;
    float* mMultiModeRow = nullptr;
    float* mResonanceRow = nullptr;
    float* mTangentRow = nullptr;
    float* mBandPassRow = nullptr;
    float* mDampingRow = nullptr;
    float* mQ1Row = nullptr;
    float* mC1Row = nullptr;
    float* mP2Row = nullptr;
    float* mC2Row = nullptr;
    float* mRippleRow = nullptr;
    float* mOffsetRow = nullptr;
    std::array<float*, 2> mLowRow{};
    std::array<float*, 2> mBandRow{};
};
} // namespace Quilvane::dsp
