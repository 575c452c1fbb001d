#pragma once
// A one-knob tone filter: a bipolar `Position` closes a 12 dB low-pass below
// the centre and opens a 12 dB high-pass above it, with a shared `Q`.

#include "framework/UnitModule.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** The sample player's per-voice tone filter: a state-variable low-pass
    followed by a state-variable high-pass. Inputs: 0/1 audio, 2 `Position`
    modulation. */
class BipolarFilter : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kPosition = 0,
        kQ,
        kStereo
    };

    explicit BipolarFilter(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The low-pass cutoff of a position (22000 Hz at and above the centre). */
    static float LowPassCutoff(float position);
    /** The high-pass cutoff of a position (20 Hz at and below the centre). */
    static float HighPassCutoff(float position);
    /** tan(x) by a Pade approximation. */
    static float TanPade(float x);

    float LowCutoff() const { return mLowCutoff; }
    float HighCutoff() const { return mHighCutoff; }
    /** Whether the filter stands aside: at the centre (low-pass at 22000 Hz,
        high-pass at 20 Hz) with no resonant peak (`Q` at most 1/sqrt 2), it
        passes its input through unchanged instead of filtering it. The
        output crosses over between the filtered and the plain input within
        kCrossoverSeconds whenever the control reaches or leaves the centre. */
    bool Neutral() const { return mNeutral; }
    static constexpr float kCrossoverSeconds = 0.01f;

    /** Voices' filters that run their two-channel recursions two voices to
        a register (lanes 0 and 1 one voice's left and right, 2 and 3
        another's), each lane the same to the bit as the voice's own pass.
        While open, a filter given it queues its filtering two-channel block
        instead of running it; Flush runs the blocks and closes. The queued
        blocks' buffers must stay as they are until then. */
    class Pairs
    {
    public:
        static constexpr std::uint32_t kJobs = 16;

        void Open() { mOpen = true; }
        bool IsOpen() const { return mOpen; }
        std::uint32_t Queued() const { return mCount; }
        /** Queues a block of n samples; false (nothing queued) when closed,
            full, or when the queued blocks have another length. */
        bool Queue(BipolarFilter& filter, const float* in0, const float* in1, float* out0, float* out1,
                   std::uint32_t n);
        void Flush();

    private:
        struct Job
        {
            BipolarFilter* filter;
            const float* in[2];
            float* out[2];
        };
        std::array<Job, kJobs> mJobs{};
        std::uint32_t mCount = 0;
        std::uint32_t mFrames = 0;
        bool mOpen = false;
    };
    /** The queue the next audio passes hand their two-channel blocks to
        (none: they run at once). */
    void QueueInto(Pairs* queue) { mQueue = queue; }

private:
    /** One section's coefficients: g, k + g and h = 1 / (1 + g (k + g)). */
    struct Section
    {
        float g = 0.0f;
        float kg = 0.0f;
        float h = 1.0f;
    };

    void ComputeSection(Section& section, float cutoff, float k) const;
    /** Both sections over one channel's block (the same result as running
        the low-pass over the block and then the high-pass over its output,
        in one pass so that the two recursions overlap). */
    void RunOneChannel(const float* in, float* out, std::uint32_t n);
    /** A block that moves the filtered output's share towards `target`
        (0 the plain input, 1 the filtered one), filtering in short pieces
        beside a copy of the input so that the block may run in place. */
    void CrossOver(const float* in0, const float* in1, float* out0, float* out1, bool stereo, std::uint32_t n,
                   float target);
    /** The two-channel block of one filter (b null) or of two side by side. */
    static void RunTwoChannels(BipolarFilter& a, BipolarFilter* b, const float* const* inA, float* const* outA,
                               const float* const* inB, float* const* outB, std::uint32_t n);
    void ClearStates();
    /** The states a filter standing aside takes up again from: the low-pass
        integrators at the input's last value (its steady state for that
        level), the high-pass ones at rest, so that the output runs on from
        the input without a step. */
    void ResumeStates();

    float mLowCutoff = 22000.0f;
    float mHighCutoff = 20.0f;
    float mPiOverRate = 3.1415927f / 48000.0f;
    bool mStereo = false;
    bool mWasModulated = false;
    bool mNeutral = true;
    Pairs* mQueue = nullptr;
    /** The filter stood aside in the last audio pass. */
    bool mAside = false;
    /** The filtered output's share of the output (0 standing aside). */
    float mWet = 0.0f;
    /** The share's change per sample while crossing over. */
    float mWetStep = 1.0f / 480.0f;
    /** The next audio pass takes up its share at once (nothing sounded
        since the states were cleared). */
    bool mWetFresh = true;
    float mLastLeft = 0.0f, mLastRight = 0.0f;
    Section mLow;
    Section mHigh;
    // One-channel states.
    float mLowS1 = 0.0f, mLowS2 = 0.0f, mHighS1 = 0.0f, mHighS2 = 0.0f;
    // Two-channel states, lanes 0 and 1.
    __m128 mLowS1x4 = _mm_setzero_ps(), mLowS2x4 = _mm_setzero_ps();
    __m128 mHighS1x4 = _mm_setzero_ps(), mHighS2x4 = _mm_setzero_ps();
};
} // namespace Quilvane::dsp
