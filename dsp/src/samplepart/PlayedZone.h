#pragma once
// The zone a sample part played last, as the editor's sample view reads it:
// a plain fixed-size record (the sample's path first, so that a sample
// memory bound to it reads the path), filled on the audio thread.

#include <array>
#include <cstdint>
#include <type_traits>

namespace Quilvane
{
namespace Processor
{
struct PlayedZoneRecord
{
    /** The sample's path, ended by a zero byte (empty: no zone played yet). */
    std::array<char, 256> samplePath;
    /** Frames of the whole sample; the zone's start, last frame, loop's first
        and last frames in it; the sample's rate. */
    std::int64_t sampleFrames;
    std::int64_t offset;
    std::int64_t end;
    std::int64_t loopStart;
    std::int64_t loopEnd;
    double sampleRate;
    /** 0 no loop, 1 one-shot, 2 continuous loop, 3 loop while held. */
    std::int32_t loopMode;
    /** The key that plays the sample at its own pitch, the zone's lowest and highest keys. */
    std::int32_t keyCenter;
    std::int32_t loKey;
    std::int32_t hiKey;
};
static_assert(sizeof(PlayedZoneRecord) == 320, "a played zone is 320 bytes");
static_assert(std::is_trivially_default_constructible_v<PlayedZoneRecord>, "a played zone starts as zeros");
} // namespace Processor
} // namespace Quilvane
