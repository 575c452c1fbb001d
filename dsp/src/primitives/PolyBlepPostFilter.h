#pragma once
// A short linear-phase FIR that follows a band-limited oscillator and lifts
// the top of its spectrum again, which the two-sample smoothing softened.

#include "framework/UnitModule.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <xmmintrin.h>

namespace Quilvane::dsp
{
/** A 9-tap symmetric FIR: gain 1 at DC rising to about 4.54 at Nyquist, a
    delay of 4 samples. Parameter "On" (filtering at 0.5 or more; below, the
    input passes unchanged and undelayed). One input, one output. Audio
    thread only. */
class PolyBlepPostFilter : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kOn = 0,
        kNumParams
    };

    /** The impulse response: h[k] multiplies the input k samples ago. */
    static constexpr std::array<float, 9> kTaps = {0.014249048f, -0.059806786f, 0.2597721f,    -0.8253973f, 2.2223659f,
                                                   -0.8253973f,  0.2597721f,    -0.059806786f, 0.014249048f};

    explicit PolyBlepPostFilter(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Clears the delay line. */
    void ResetImpl(bool hard) override;
    /** Follows "On"; switching on starts from a cleared delay line. */
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** "On" is set: the audio pass filters (after this block's control pass). */
    bool Filters() const { return mEnabled; }
    /** For a caller that takes the filter's place in the audio pass: the
        delay line's 8 inputs, oldest first, into window[0..8). The caller
        writes the block's input behind them and calls FilterWindow. */
    void CopyLine(float* window) const;
    /** The filtering audio pass over window[8 .. 8 + frames) into `out` (not
        overlapping the window), the same to the bit; the last 8 inputs
        become the delay line. */
    void FilterWindow(const float* window, float* out, std::uint32_t frames);
    /** The delay line becomes inputs[0..8), oldest first: for a caller that
        filtered a block with FilterLanes itself. */
    void SetLine(const float* inputs) { std::copy(inputs, inputs + 8, mLine.begin()); }

    /** Four outputs from p[0 .. 12), p[8 + j] the newest input of output j:
        the sums in the same order as one output at a time. */
    [[gnu::always_inline]] static __m128 FilterLanes(const float* p)
    {
        auto at = [p](int k) { return _mm_loadu_ps(p + k); };
        auto tap = [](int k) { return _mm_load_ps(kTapLanes[k]); };
        __m128 s = _mm_mul_ps(tap(0), _mm_add_ps(at(8), at(0)));
        s = _mm_add_ps(s, _mm_mul_ps(tap(1), _mm_add_ps(at(7), at(1))));
        s = _mm_add_ps(s, _mm_mul_ps(tap(2), _mm_add_ps(at(6), at(2))));
        s = _mm_add_ps(s, _mm_mul_ps(tap(3), _mm_add_ps(at(5), at(3))));
        return _mm_add_ps(s, _mm_mul_ps(tap(4), at(4)));
    }

private:
    /** kTaps[0..5), each in four lanes, for the four-lane sums. */
    alignas(16) static constexpr float kTapLanes[5][4] = {{kTaps[0], kTaps[0], kTaps[0], kTaps[0]},
                                                          {kTaps[1], kTaps[1], kTaps[1], kTaps[1]},
                                                          {kTaps[2], kTaps[2], kTaps[2], kTaps[2]},
                                                          {kTaps[3], kTaps[3], kTaps[3], kTaps[3]},
                                                          {kTaps[4], kTaps[4], kTaps[4], kTaps[4]}};

    /** y[n] from window[n .. n + 8] (window[n + 8] the newest input) for
        n < count. */
    static void FilterSpan(const float* window, float* y, std::uint32_t count);

    /** Frames filtered per pass through the window. */
    static constexpr std::uint32_t kChunk = 64;

    bool mEnabled = false;
    /** The last 8 inputs, oldest first. */
    std::array<float, 8> mLine{};
};
} // namespace Quilvane::dsp
