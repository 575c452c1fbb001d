#pragma once
// Attack/release smoothing of the dynamics processors: one coefficient pair
// and a state per channel.

#include <cmath>
#include <cstdint>

namespace Quilvane::dsp::DynamicsTools
{
/** A one-pole follower that rises with the attack coefficient and falls with
    the release coefficient; two channel states. */
struct SmootherAR
{
    float attack = 1.0f;
    float release = 1.0f;
    float state[2] = {0.0f, 0.0f};

    /** 1 - e^(-1 / (ms x 0.001 x fs)), or 1 (no smoothing) for ms <= 0. */
    static float Coefficient(float ms, float sampleRate)
    {
        return ms > 0.0f ? 1.0f - std::exp(-1.0f / (ms * 0.001f * sampleRate)) : 1.0f;
    }
    void SetAttack(float ms, float sampleRate) { attack = Coefficient(ms, sampleRate); }
    void SetRelease(float ms, float sampleRate) { release = Coefficient(ms, sampleRate); }
    void Clear() { state[0] = state[1] = 0.0f; }

    /** Moves channel c's state towards x and answers it. */
    float Follow(std::uint32_t c, float x)
    {
        float& s = state[c];
        if (x > s)
            s += (x - s) * attack;
        else if (s > x)
            s += (x - s) * release;
        return s;
    }
};
} // namespace Quilvane::dsp::DynamicsTools
