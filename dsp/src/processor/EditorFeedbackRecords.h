#pragma once
// The records the processor hands the editor as data packets: modulation
// snapshots, destination values, assigned sources and destinations, sample
// playheads, harmonic spectra and the sample parts' played zones. Plain fixed-size layouts without
// initialisers of their own, preallocated with the processor in zero pages,
// so building them on the audio thread allocates nothing.

#include "samplepart/PlayedZone.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace Quilvane
{
namespace Processor
{
/** Data packet ids of the editor feedback. */
enum FeedbackPacketId : std::int32_t
{
    kGrainsFeedbackPacket = 20134,    ///< + synth part 0 or 1
    kHarmonicsFeedbackPacket = 20136, ///< + synth part 0 or 1
    kBigChunkPacket = 20138,
    kVisualizersPacket = 20139,
    kAssignedSourcesPacket = 20174,
    kAssignedDestinationsPacket = 20175,
    kPlayedZonePacket = 20176, ///< + sample part 0 or 1
};

/** Modulation sources and matrix destinations the editor shows. */
constexpr std::uint32_t kFeedbackSources = 25;
constexpr std::uint32_t kFeedbackDestinations = 172;
/** Samples per source or destination in one snapshot. */
constexpr std::uint32_t kSnapshotSamples = 8;

/** Eight samples of every source (bytes 0-199: source s, sample t at
    s × 8 + t, 0..255 for -1..1) and of every destination (from byte 200:
    destination d, sample t at 200 + d × 8 + t, 0..255 for 0..1). */
struct ModulationSnapshot
{
    std::array<std::uint8_t, kFeedbackSources * kSnapshotSamples> sources;
    std::array<std::uint8_t, kFeedbackDestinations * kSnapshotSamples> destinations;
};
static_assert(sizeof(ModulationSnapshot) == 1576, "a modulation snapshot is 1,576 bytes");

/** The values of the fixed list of 34 destinations the editor draws. */
constexpr std::uint32_t kVisualizedDestinationCount = 34;
using DestinationValues = std::array<float, kVisualizedDestinationCount>;
static_assert(sizeof(DestinationValues) == 136, "the destination values are 136 bytes");

/** 0xFF per source routed anywhere. */
using AssignedSources = std::array<std::uint8_t, kFeedbackSources>;
/** 1 per destination that receives modulation. */
using AssignedDestinations = std::array<std::uint8_t, kFeedbackDestinations>;

/** The playheads of a synth part's sample oscillator. */
constexpr std::uint32_t kMaxPlayheads = 20;
struct PlayheadRecord
{
    std::int32_t count;
    /** The editor's sample memory slot of each playhead (six per synth
        part: part 2's from 6), read as unsigned (−1 becomes 4294967295). */
    std::array<float, kMaxPlayheads> slots;
    /** Each playhead's position as a fraction of its sample. */
    std::array<float, kMaxPlayheads> positions;
};
static_assert(sizeof(PlayheadRecord) == 164, "a playhead record is 164 bytes");

/** One partial of a harmonic oscillator's spectrum. */
struct SpectrumEntry
{
    float frequency;
    float amplitudeA;
    float amplitudeB;
};
constexpr std::uint32_t kSpectrumEntries = 512;
using SpectrumRecord = std::array<SpectrumEntry, kSpectrumEntries>;
static_assert(sizeof(SpectrumRecord) == 6144, "a spectrum is 6,144 bytes");

/** Every record the feedback keeps between blocks, as one block that starts as
    zeros (kept in zero pages: only an open editor's blocks write it, so an
    instance without one keeps it out of memory). */
struct EditorFeedbackBuffers
{
    std::array<ModulationSnapshot, 3> snapshots;
    std::array<DestinationValues, 3> destinationValues;
    AssignedSources assignedSources;
    AssignedDestinations assignedDestinations;
    std::array<PlayheadRecord, 2> playheads;
    std::array<SpectrumRecord, 2> spectra;
    /** The zone each sample part reported last. */
    std::array<PlayedZoneRecord, 2> playedZones;
};
static_assert(std::is_trivially_default_constructible_v<EditorFeedbackBuffers>,
              "the feedback's zeros are those of its block: nothing constructs them");
} // namespace Processor
} // namespace Quilvane
