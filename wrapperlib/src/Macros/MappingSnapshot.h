#pragma once
// The macro mappings as the processing side evaluates them: a row's curve, the
// snapshot of every source's rows that the message thread builds after each change
// and publishes whole, and a destination's value from its base and the rows'
// contributions. A snapshot is never changed once built.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quilvane::WrapperLib
{
/** A row's curve as the processing side evaluates it: `mActive` segments over the
    first points. A curve with no segment passes the source's value unchanged. */
struct MappingCurve
{
    static constexpr std::size_t kMaxPoints = 32;
    std::uint32_t mActive = 0;
    bool mTwoState = false; // a two-state destination: each segment holds its left value
    std::array<float, kMaxPoints> mX{};
    std::array<float, kMaxPoints> mY{};
};

/** The curve's value at `x` (0..1). */
float EvaluateMappingCurve(const MappingCurve& curve, float x);

/** What the processing thread evaluates; never changed once published. */
struct MappingSnapshot
{
    /** The sources of the three part slots: each slot's four macros and the twenty
        rows of its hardware controls. */
    static constexpr std::size_t kSourcesPerSlot = 24;
    static constexpr std::size_t kMaxSources = 3 * kSourcesPerSlot;
    static constexpr std::size_t kMaxDestinationsPerSource = 108;
    static constexpr std::size_t kMaxRowsPerDestination = 36;
    static constexpr std::uint32_t kNoSource = 0xFFFFFFFFu;
    /** How many macros a move passes through, the one moved included. */
    static constexpr std::size_t kMaxChainDepth = 8;
    struct Link
    {
        std::uint32_t mDestination = 0; // index into mDestinations
        float mStart = 0.0f;            // the row's range start: the base of a destination without one
        bool mDirect = false;           // the source's value is the destination's base
        /** The destination as a source of the snapshot (an index into mSources), kNoSource
            when it drives nothing. */
        std::uint32_t mAsSource = kNoSource;
        /** A macro's row on a part's macro: that macro passes the value it takes on to its
            own rows. */
        bool mPassesOn = false;
    };
    struct Source
    {
        std::uint32_t mId = 0;
        /** The source's entry in the manager's table of last values: its place among its
            slot's sources, which no publication of rows moves (a source outside the slots'
            records takes a place no other source of the snapshot has). */
        std::uint32_t mValueKey = 0;
        /** The source's value when the snapshot was published, read while its entry holds
            another source's value. */
        float mPublishedValue = 0.0f;
        std::uint32_t mLinkCount = 0;
        /** The source's links, side by side in the snapshot's link store. */
        const Link* mLinks = nullptr;
    };
    struct Row
    {
        std::uint32_t mSource = 0; // index into mSources
        float mFactor = 0.0f;      // 2 x amount - 1
        MappingCurve mCurve{};
    };
    struct Destination
    {
        std::uint32_t mId = 0;
        std::uint32_t mRowCount = 0;
        /** The destination's rows, side by side in the snapshot's row store. */
        const Row* mRows = nullptr;
        /** The destination's base value (its own position, without the rows' contributions)
            when the manager keeps one; else a macro's move starts from its row's range start. */
        float mBase = 0.0f;
        bool mHasBase = false;
    };

    MappingSnapshot() = default;
    // The sources and destinations point into the snapshot's own stores.
    MappingSnapshot(const MappingSnapshot&) = delete;
    MappingSnapshot& operator=(const MappingSnapshot&) = delete;

    std::uint32_t mSourceCount = 0;
    std::array<Source, kMaxSources> mSources{};
    std::vector<Destination> mDestinations;
    /** Every link and every row once, each the size the rows use: most destinations
        have one row and most sources a few links, far below the capacities. */
    std::vector<Link> mLinkStore;
    std::vector<Row> mRowStore;
    /** Whether the macros' rows on parts' macros close a loop, pass a move through more
        than kMaxChainDepth macros or give it more than kMaxDestinationsPerSource destinations:
        a move then stops where it would reach a macro already moving, at that depth or at
        that count. */
    bool mChainCut = false;
};

/** One row as the layout builder takes it. */
struct MappingEntry
{
    std::uint32_t mSource = 0;
    std::uint32_t mDestination = 0;
    float mStart = 0.0f;
    float mFactor = 0.0f;
    MappingCurve mCurve{};
    bool mDirect = false;
};

/** Builds a snapshot from rows in order; rows beyond the capacities are left out,
    counted in `dropped`. */
std::unique_ptr<MappingSnapshot> BuildMappingSnapshot(const std::vector<MappingEntry>& rows, std::size_t& dropped);

/** A destination's value: its base plus every row's contribution (curve of the
    source value times the row's factor), held in 0..1. */
inline float MappedValue(float base, const float* contributions, std::size_t count)
{
    float sum = base;
    for (std::size_t i = 0; i < count; ++i)
        sum += contributions[i];
    return std::clamp(sum, 0.0f, 1.0f);
}
} // namespace Quilvane::WrapperLib
