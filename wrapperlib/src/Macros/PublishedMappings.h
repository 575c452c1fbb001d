#pragma once
// The mapping rows as the processing side reads them: the snapshots the message
// thread publishes after each change of the rows (one atomic pointer exchange), the
// sources' last values, and the sources whose bent curves the processing side
// applies again.
//
// Threads: CollectMappedValues, CollectReappliedMappedValues, TakeMappingResetFlag,
// AreMappingsActive and GetMappingDestination run during the host's process call;
// they read an immutable snapshot and neither lock nor allocate nor log. Everything
// else runs on the message thread, which alone publishes and frees snapshots.

#include "Macros/MappingBaseValues.h"
#include "Macros/MappingSnapshot.h"
#include "Macros/MappingSourceValues.h"
#include "Macros/ReappliedSources.h"
#include "Processing/IProcessDataController.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
/** What the published rows ask of the records they come from. */
class IPublishedSourcesHost
{
public:
    virtual ~IPublishedSourcesHost() = default;
    /** A source's place among the sources of its slot (slot x 24 + its position in the slot's
        record), which no publication of rows moves; kMaxSources for no source. */
    virtual std::size_t SourceKey(std::uint32_t sourceId) const = 0;
    /** A parameter's value now. */
    virtual float ReadFloat(std::uint32_t id) const = 0;
};

/** The processing threads ask their questions about the mappings here (IMappingQueries). */
class PublishedMappings final : public IMappingQueries
{
public:
    /** `bases` are the destinations' bases the snapshots carry. */
    PublishedMappings(const IPublishedSourcesHost& host, const MappingBaseValues& bases);
    PublishedMappings(const PublishedMappings&) = delete;
    PublishedMappings& operator=(const PublishedMappings&) = delete;

    /** Publishes these rows (in order; beyond the capacities left out with one notice). */
    void PublishRows(const std::vector<MappingEntry>& entries);
    /** The live snapshot, for the message thread; null before the first publication. */
    const MappingSnapshot* Live() const { return mLive.load(); }
    /** The rows' layout changed without a publication: the processing side starts again. */
    void MarkLayoutChanged() { mMappingLayoutChanged.store(true); }

    // ---- Processing thread
    /** Looks before it takes: a flag found down is left as the exchange would leave it. */
    bool TakeMappingResetFlag() override
    {
        return mMappingLayoutChanged.load(std::memory_order_acquire) && mMappingLayoutChanged.exchange(false);
    }
    bool AreMappingsActive() const override { return mLive.load() != nullptr; }
    /** Appends the (destination, value) pairs that a move of a macro gives; never grows `out`
        beyond its capacity. */
    void CollectMappedValues(std::uint32_t slot, std::uint32_t paramId, float value,
                             std::vector<std::pair<std::uint32_t, float>>& out) override;
    /** Appends the pairs that land in `slot` of the sources whose rows' curves were bent since
        that slot's last call, each source at its last value, `room` pairs at most and never
        beyond the capacity of `out`. A source that does not fit stays marked for the slot's
        next call (then true), and so does one whose rows were published anew meanwhile. */
    bool CollectReappliedMappedValues(std::uint32_t slot, std::size_t room,
                                      std::vector<std::pair<std::uint32_t, float>>& out) override;
    /** The destination a source of one row without an amount (a hardware control) drives,
        and the sum of the contributions of the other rows on that destination; false for any
        other parameter. `value` is the source's new value, which contributes nothing itself. */
    bool GetMappingDestination(std::uint32_t paramId, float value, std::uint32_t& destination,
                               float& contributions) override;

    // ---- Message thread
    /** The pairs the live rows give for a move of `paramId` to `value`, which becomes the
        source's last value. */
    void EvaluateLive(std::uint32_t paramId, float value, std::vector<std::pair<std::uint32_t, float>>& out);
    /** A destination a move reached: its base and what it takes. */
    struct Reached
    {
        std::int32_t mDestination;
        float mBase;
        float mResult;
    };
    /** Every destination a move of `source` to `value` reaches through the live rows, on
        through the parts' macros it moves; the source keeps `value` as its last value. Empty
        for a source without rows. */
    std::vector<Reached> ReachFrom(std::uint32_t source, float value);
    /** Marks the live source `source` for each slot's pass whose engine its move reaches. */
    void MarkReapplied(std::uint32_t source);
    /** Drops the reapplied marks of the sources of a slot (its record changes). */
    void ForgetSourcesOf(std::uint32_t slot) { mReapplied.ForgetSourcesOf(slot); }
    /** A source's last value as its rows were evaluated (on either side); its parameter's for a
        source without rows. */
    float LastSourceValue(std::uint32_t source) const;
    /** Whether the live snapshot has rows on `destination`. */
    bool IsMappedDestination(std::uint32_t destination) const;

private:
    const MappingSnapshot* AcquireSnapshot();
    void ReleaseSnapshot() { mReading.store(nullptr); }
    void Publish(std::unique_ptr<MappingSnapshot> next);
    /** The pairs a snapshot gives for a move of `paramId` (either thread). */
    void Evaluate(const MappingSnapshot& snapshot, std::uint32_t paramId, float value,
                  std::vector<std::pair<std::uint32_t, float>>& out);
    /** The pairs of the snapshot's source `source` at `value`, and of the parts' macros it
        moves, whose destinations lie in `onlySlot` (every slot with kAnySlot); false when the
        capacity of `out` cut them short. */
    static constexpr std::uint32_t kAnySlot = 0xFFFFFFFFu;
    bool EvaluateSource(const MappingSnapshot& snapshot, std::uint32_t source, float value,
                        std::vector<std::pair<std::uint32_t, float>>& out, std::uint32_t onlySlot);
    /** The macros a move passes through, the one moved first. */
    struct ChainPath
    {
        std::array<std::uint32_t, MappingSnapshot::kMaxChainDepth> mSources{};
        std::size_t mDepth = 0;
        /** The destinations a move may still reach, those it passes on through included: a
            move through parts' macros gives no more than a source's own rows may. */
        std::size_t mLinksLeft = MappingSnapshot::kMaxDestinationsPerSource;
        bool Holds(std::uint32_t source) const
        {
            return std::find(mSources.begin(), mSources.begin() + static_cast<std::ptrdiff_t>(mDepth), source) !=
                   mSources.begin() + static_cast<std::ptrdiff_t>(mDepth);
        }
    };
    /** Walks what a move of the snapshot's source `source` to `value` gives: `visit(to, base,
        result)` for each destination in `onlySlot` (every slot with kAnySlot), and a part's
        macro reached passes its result on to its own rows; false when `visit` refused one. The
        one evaluation of both threads: nothing here allocates, locks or logs. */
    template <typename Visit>
    bool WalkSource(const MappingSnapshot& snapshot, std::uint32_t source, float value, std::uint32_t onlySlot,
                    ChainPath& path, Visit& visit);
    /** The index of a source in a snapshot; its source count when it has no rows there. */
    static std::uint32_t SnapshotSourceIndex(const MappingSnapshot& snapshot, std::uint32_t paramId);
    /** The sum of the contributions of a destination's rows at their sources' last values. */
    float RowContributions(const MappingSnapshot& snapshot, const MappingSnapshot::Destination& to) const;
    /** Gives each source of a snapshot about to be published its entry of last values and
        stores its current value there. */
    void AssignSourceValues(MappingSnapshot& next);
    /** A snapshot source's last value (MappingSourceValues::Read). */
    float SourceValue(const MappingSnapshot& snapshot, std::uint32_t source) const;

    const IPublishedSourcesHost& mHost;
    const MappingBaseValues& mBases;
    std::atomic<const MappingSnapshot*> mLive{nullptr};
    std::atomic<const MappingSnapshot*> mReading{nullptr};
    std::vector<std::unique_ptr<const MappingSnapshot>> mPublished;
    /** The sources' last values, written by either thread, at each source's value key. */
    MappingSourceValues mLastValues;
    std::atomic<bool> mMappingLayoutChanged{false};
    /** The sources the processing side applies again, one table for each part slot's pass. */
    ReappliedSources mReapplied;
    bool mCapNoticeLogged = false;
    /** Whether the live rows' loop or too long chain of macros has been told of. */
    bool mChainNoticeLogged = false;
};
} // namespace Quilvane::WrapperLib
