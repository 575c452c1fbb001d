#pragma once
// A looping random sequence: a circular shift register stepped by the
// generator base's cycle starts, whose re-entering bit flips with a set
// probability, read as a number between 0 and 1.

#include "modsources/IGenerator.h"
#include "modsources/XorShift32.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** A generator whose output 0 holds the value of the register's low "Bits"
    bits (the loop) divided by the loop's largest value. At each step the
    loop's top bit re-enters at the bottom, inverted with probability "Flip":
    with "Flip" 0 the sequence repeats every "Bits" steps, with 1 every
    2 x "Bits" steps. Inputs: 0 the rate, 1 "Flip", 2 "Bits". Built in
    transport mode ("Mode" 2). The register survives resets and restarts.
    Audio thread only. */
class Turing : public IGenerator
{
public:
    enum Param : std::uint32_t
    {
        kFlip = kBaseParamCount,
        kBits,
        kGateOut,
        kParamCount
    };

    enum Input : std::uint32_t
    {
        kRateInput = 0,
        kFlipInput,
        kBitsInput,
        kInputCount
    };

    /** `seed` 0 takes the random state from the clock; the register is
        filled from it at once, so equal seeds give equal sequences. */
    explicit Turing(std::string moduleName, std::uint32_t seed = 0);

    /** Steps the register once when the block holds a cycle start, writes the
        value to every point of output 0 and publishes "GateOut". True. */
    bool Generate(const ProcessContext& context) override;

    std::uint32_t GetRegister() const { return mRegister; }
    float GetValue() const { return mValue; }

protected:
    /** One step for any number of cycle starts in a block. */
    bool CanSkipPoints() const override { return true; }
    /** Only a cycle start steps the register. */
    bool PointKeepsState(const ProcessContext&, float cycleStart) override { return cycleStart > 0.5f; }
    /** Its answer reads the cycle start alone. */
    bool RestAnswerStands() const override { return true; }

private:
    std::uint32_t mRegister = 0;
    XorShift32 mRandom;
    float mValue = 0.0f;
};
} // namespace Quilvane::dsp
