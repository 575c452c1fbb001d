#include "arp/ArpLane.h"

namespace Quilvane::engine
{
std::uint32_t ArpLane::Advance(std::uint32_t advance, std::uint32_t length, PlaybackMode mode, bool realignNow,
                               std::uint32_t randomStep)
{
    const std::uint32_t L = length == 0 ? 1 : length;
    // A ping-pong move of a full cycle or more wraps back onto the same steps.
    const std::uint32_t a = advance % L;
    switch (mode)
    {
    case PlaybackMode::kForward:
        step = realignNow ? 0 : (step + advance) % L;
        break;
    case PlaybackMode::kBackward:
        // Wrapping 32-bit arithmetic: from one before step 0 (an arpeggio
        // restarted with nothing held) the first move lands on L - 2.
        step = realignNow ? L - 1 : (L - advance + step) % L;
        break;
    case PlaybackMode::kPingPong:
        if (realignNow)
        {
            step = 0;
            forward = true;
        }
        else if (advance >= 1)
        {
            if (forward)
            {
                const std::uint32_t next = step + a;
                if (next > L - 1 && !suppressTurn)
                    forward = false; // the end step repeats
                else
                    step = next;
            }
            else if (step == 0)
            {
                forward = true; // the first step repeats
            }
            else
            {
                step = step >= a ? step - a : 0;
            }
            step %= L;
        }
        break;
    case PlaybackMode::kRandom:
        if (advance >= 1 || realignNow)
            step = randomStep % L;
        break;
    }
    if (advance >= 1)
        suppressTurn = false;
    return step;
}
} // namespace Quilvane::engine
