#pragma once
// A short linear-phase FIR that follows a band-limited oscillator and lifts
// the top of its spectrum again, which the two-sample smoothing softened.

#include "framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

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

private:
    /** Frames filtered per pass through the window. */
    static constexpr std::uint32_t kChunk = 64;

    bool mEnabled = false;
    /** The last 8 inputs, oldest first. */
    std::array<float, 8> mLine{};
};
} // namespace Quilvane::dsp
