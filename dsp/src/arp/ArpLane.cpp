#include "arp/ArpLane.h"

namespace Quilvane::engine
{
std::uint32_t ArpLane::Advance(std::uint32_t advance, std::uint32_t length, PlaybackMode mode, bool realignNow,
                               std::uint32_t randomStep)
{
    const std::uint32_t L = length == 0 ? 1 : length;
    // Moves of a full cycle or more wrap back onto the same steps.
    const std::uint32_t a = advance % L;
    switch (mode)
    {
    case PlaybackMode::kForward:
        step = realignNow ? 0 : (step + a) % L;
        break;
    case PlaybackMode::kBackward:
        // From before the first step, a backward lane starts on its last one.
        step = realignNow ? L - 1 : ((step == kBeforeFirst ? 0 : step % L) + L - a) % L;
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
