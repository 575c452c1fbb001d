#pragma once
// The engine's small random generator: a 32-bit xorshift (shifts 13, 17, 5)
// that every random modulation source draws from.

#include <chrono>
#include <cstdint>

namespace Quilvane::dsp
{
/** One xorshift state. Cheap enough to draw per sample on the audio thread. */
struct XorShift32
{
    /** A state from `seed`; a seed of 0 takes the low 32 bits of the system
        clock's count. A state of 0 would only ever give 0, so it never is. */
    static std::uint32_t SeedOrClock(std::uint32_t seed)
    {
        if (seed == 0)
            seed = static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
        return seed != 0 ? seed : 0x9E3779B9u;
    }

    explicit XorShift32(std::uint32_t seed = 0) : state(SeedOrClock(seed)) {}

    /** Steps the state and answers it. */
    std::uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    /** A new draw in -1..1: state x 2^-31 - 1. */
    float NextBipolar() { return static_cast<float>(Next()) * 4.656613e-10f - 1.0f; }

    /** A new draw in 0..1: state x 2^-32. */
    float NextUnipolar() { return static_cast<float>(Next()) * 2.3283064e-10f; }

    std::uint32_t state;
};
} // namespace Quilvane::dsp
