#pragma once
// How one arpeggiator lane moves through its steps on a tick.

#include <cstdint>

namespace Quilvane::engine
{
/** `PlaybackMode` values: the direction of every lane. */
enum class PlaybackMode : std::int32_t
{
    kForward = 0,
    kBackward = 1,
    kPingPong = 2,
    kRandom = 3
};

/** The position of one lane. */
struct ArpLane
{
    /** The step of a lane that has not reached its first step yet (one
        before step 0): a forward move lands on 0, a backward one (in
        wrapping arithmetic) on the second-to-last step. */
    static constexpr std::uint32_t kBeforeFirst = 4294967295u;

    std::uint32_t step = 0;
    std::uint32_t dividerCount = 0;
    /** Ping-pong direction. */
    bool forward = true;
    /** Set by a restart: the first advance does not turn at the end. */
    bool suppressTurn = false;

    /** Moves the lane by `advance` steps within `length` (at least 1) in the
        given mode. `realignNow` puts it on its start step instead (random
        mode takes a new random step). `randomStep` is the step a random lane
        takes (reduced modulo its length). Answers the new step. */
    std::uint32_t Advance(std::uint32_t advance, std::uint32_t length, PlaybackMode mode, bool realignNow,
                          std::uint32_t randomStep);
};
} // namespace Quilvane::engine
