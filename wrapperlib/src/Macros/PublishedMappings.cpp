// The published mapping rows: the snapshots handed to the processing side, the walk
// of a move through the rows and the parts' macros, the sources' last values and the
// sources whose bent curves the processing side applies again. Nothing the
// processing side calls here allocates, locks or logs.

#include "Macros/PublishedMappings.h"

#include "CLog.h"
#include "Params/ParamIds.h"

namespace Quilvane::WrapperLib
{
PublishedMappings::PublishedMappings(const IPublishedSourcesHost& host, const MappingBaseValues& bases)
    : mHost(host), mBases(bases)
{
}

void PublishedMappings::PublishRows(const std::vector<MappingEntry>& entries)
{
    std::size_t dropped = 0;
    std::unique_ptr<MappingSnapshot> next = BuildMappingSnapshot(entries, dropped);
    if (next->mChainCut && !mChainNoticeLogged)
        CLog::LogParts("macro", CLog::kNotice, "Macro rows on parts' macros loop, pass a move through more than ",
                       MappingSnapshot::kMaxChainDepth, " macros or give it more than ",
                       MappingSnapshot::kMaxDestinationsPerSource,
                       " destinations: a move stops where it would come back, at that depth or at that count");
    mChainNoticeLogged = next->mChainCut;
    if (dropped > 0 && !mCapNoticeLogged)
    {
        mCapNoticeLogged = true;
        CLog::LogParts("macro", CLog::kNotice, "Mapping rows beyond ", MappingSnapshot::kMaxRowsPerDestination,
                       " per destination or ", MappingSnapshot::kMaxDestinationsPerSource,
                       " per source are left out: ", dropped);
    }
    // The destinations' bases, as the message thread keeps them.
    for (MappingSnapshot::Destination& to : next->mDestinations)
        for (const auto& [id, base] : mBases.Entries())
            if (id == to.mId)
            {
                to.mBase = base;
                to.mHasBase = true;
                break;
            }
    AssignSourceValues(*next);
    Publish(std::move(next));
}

void PublishedMappings::Publish(std::unique_ptr<MappingSnapshot> next)
{
    mLive.store(next.get());
    mPublished.push_back(std::move(next));
    mMappingLayoutChanged.store(true);
    // Every snapshot but the live one and the one the processing thread holds can go.
    const MappingSnapshot* reading = mReading.load();
    const MappingSnapshot* live = mLive.load();
    mPublished.erase(std::remove_if(mPublished.begin(), mPublished.end(),
                                    [&](const std::unique_ptr<const MappingSnapshot>& held) {
                                        return held.get() != live && held.get() != reading;
                                    }),
                     mPublished.end());
}

const MappingSnapshot* PublishedMappings::AcquireSnapshot()
{
    // Announce the snapshot before using it, and check it is still the live one: the
    // message thread frees no snapshot it sees announced.
    const MappingSnapshot* live = mLive.load();
    for (;;)
    {
        mReading.store(live);
        const MappingSnapshot* again = mLive.load();
        if (again == live)
            return live;
        live = again;
    }
}

std::uint32_t PublishedMappings::SnapshotSourceIndex(const MappingSnapshot& snapshot, std::uint32_t paramId)
{
    std::uint32_t source = 0;
    while (source < snapshot.mSourceCount && snapshot.mSources[source].mId != paramId)
        ++source;
    return source;
}

void PublishedMappings::Evaluate(const MappingSnapshot& snapshot, std::uint32_t paramId, float value,
                                 std::vector<std::pair<std::uint32_t, float>>& out)
{
    const std::uint32_t source = SnapshotSourceIndex(snapshot, paramId);
    if (source == snapshot.mSourceCount)
        return;
    mLastValues.Store(snapshot.mSources[source], value);
    EvaluateSource(snapshot, source, value, out, kAnySlot);
}

template <typename Visit>
bool PublishedMappings::WalkSource(const MappingSnapshot& snapshot, std::uint32_t source, float value,
                                   std::uint32_t onlySlot, ChainPath& path, Visit& visit)
{
    path.mSources[path.mDepth++] = source;
    const MappingSnapshot::Source& from = snapshot.mSources[source];
    bool whole = true;
    for (std::uint32_t l = 0; l < from.mLinkCount && whole; ++l)
    {
        const MappingSnapshot::Link& link = from.mLinks[l];
        // A loop of rows does not move back a macro this move comes through.
        if (link.mAsSource != MappingSnapshot::kNoSource && path.Holds(link.mAsSource))
            continue;
        const MappingSnapshot::Destination& to = snapshot.mDestinations[link.mDestination];
        const bool shown = onlySlot == kAnySlot || SlotOfParamId(to.mId) == onlySlot;
        if (!shown && !link.mPassesOn)
            continue;
        if (path.mLinksLeft == 0)
            break;
        --path.mLinksLeft;
        float contributions[MappingSnapshot::kMaxRowsPerDestination];
        for (std::uint32_t r = 0; r < to.mRowCount; ++r)
        {
            const std::uint32_t rowSource = to.mRows[r].mSource;
            const float at = rowSource == source ? value : SourceValue(snapshot, rowSource);
            contributions[r] = to.mRows[r].mFactor * EvaluateMappingCurve(to.mRows[r].mCurve, at);
        }
        // A hardware control's value is its destination's base; a macro's move starts from the
        // destination's base, or from its row's range start when the manager keeps none.
        const float base = link.mDirect ? value : to.mHasBase ? to.mBase : link.mStart;
        const float result = MappedValue(base, contributions, to.mRowCount);
        if (shown)
            whole = visit(to, base, result);
        // A part's macro moved so passes its value on, as if a hand had moved it.
        if (whole && link.mPassesOn && path.mDepth < MappingSnapshot::kMaxChainDepth)
        {
            mLastValues.Store(snapshot.mSources[link.mAsSource], result);
            whole = WalkSource(snapshot, link.mAsSource, result, onlySlot, path, visit);
        }
    }
    --path.mDepth;
    return whole;
}

bool PublishedMappings::EvaluateSource(const MappingSnapshot& snapshot, std::uint32_t source, float value,
                                       std::vector<std::pair<std::uint32_t, float>>& out, std::uint32_t onlySlot)
{
    ChainPath path;
    const auto emit = [&out](const MappingSnapshot::Destination& to, float, float result) {
        if (out.size() == out.capacity())
            return false;
        out.emplace_back(to.mId, result);
        return true;
    };
    return WalkSource(snapshot, source, value, onlySlot, path, emit);
}

void PublishedMappings::CollectMappedValues(std::uint32_t slot, std::uint32_t paramId, float value,
                                            std::vector<std::pair<std::uint32_t, float>>& out)
{
    // The ids carry their slot: every slot's sources are in the one snapshot.
    (void)slot;
    if (const MappingSnapshot* snapshot = AcquireSnapshot())
        Evaluate(*snapshot, paramId, value, out);
    ReleaseSnapshot();
}

bool PublishedMappings::CollectReappliedMappedValues(std::uint32_t slot, std::size_t room,
                                                     std::vector<std::pair<std::uint32_t, float>>& out)
{
    // Cleared before the table is read: a mark made while it is read sets it again.
    if (!mReapplied.TakeFlag(slot))
        return false;
    bool kept = false;
    const MappingSnapshot* snapshot = nullptr;
    bool acquired = false;
    for (std::size_t key = 0; key < MappingSnapshot::kMaxSources; ++key)
    {
        if (mReapplied.Peek(slot, key) == ReappliedSources::kNone)
            continue;
        // The snapshot is read before a mark is taken: a mark made for rows published later
        // is seen below as belonging to another snapshot.
        if (!acquired)
        {
            snapshot = AcquireSnapshot();
            acquired = true;
        }
        const std::uint32_t source = mReapplied.Take(slot, key);
        if (source == ReappliedSources::kNone || snapshot == nullptr)
            continue;
        const std::size_t before = out.size();
        const bool current = mLive.load() == snapshot;
        if (current)
        {
            const std::uint32_t index = SnapshotSourceIndex(*snapshot, source);
            const bool whole = index == snapshot->mSourceCount ||
                               EvaluateSource(*snapshot, index, SourceValue(*snapshot, index), out, slot);
            if (whole && out.size() - before <= room)
            {
                room -= out.size() - before;
                continue;
            }
            kept = true;
        }
        // Not sent now: the mark stays for the next block (a newer one made meanwhile stays as it is).
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
        mReapplied.PutBack(slot, key, source);
    }
    if (acquired)
        ReleaseSnapshot();
    return kept;
}

bool PublishedMappings::GetMappingDestination(std::uint32_t paramId, float value, std::uint32_t& destination,
                                              float& contributions)
{
    (void)value;
    bool found = false;
    if (const MappingSnapshot* snapshot = AcquireSnapshot())
    {
        const std::uint32_t source = SnapshotSourceIndex(*snapshot, paramId);
        if (source < snapshot->mSourceCount && snapshot->mSources[source].mLinkCount == 1 &&
            snapshot->mSources[source].mLinks[0].mDirect)
        {
            const MappingSnapshot::Destination& to =
                snapshot->mDestinations[snapshot->mSources[source].mLinks[0].mDestination];
            destination = to.mId;
            contributions = RowContributions(*snapshot, to);
            found = true;
        }
    }
    ReleaseSnapshot();
    return found;
}

void PublishedMappings::AssignSourceValues(MappingSnapshot& next)
{
    // A source of a slot's record keeps its place whatever rows are published; any other
    // source takes a place no source of this snapshot has.
    std::array<bool, MappingSnapshot::kMaxSources> taken{};
    std::array<bool, MappingSnapshot::kMaxSources> placed{};
    for (std::uint32_t s = 0; s < next.mSourceCount; ++s)
    {
        const std::size_t key = mHost.SourceKey(next.mSources[s].mId);
        if (key >= MappingSnapshot::kMaxSources || taken[key])
            continue;
        next.mSources[s].mValueKey = static_cast<std::uint32_t>(key);
        taken[key] = placed[s] = true;
    }
    std::size_t free = 0;
    for (std::uint32_t s = 0; s < next.mSourceCount; ++s)
    {
        if (placed[s])
            continue;
        while (taken[free])
            ++free;
        next.mSources[s].mValueKey = static_cast<std::uint32_t>(free);
        taken[free] = true;
    }
    // A source keeps the last value it was evaluated at while its parameter stayed as the last
    // publication found it (the processing side may have moved it since, from the host's block).
    const MappingSnapshot* previous = mLive.load();
    for (std::uint32_t s = 0; s < next.mSourceCount; ++s)
    {
        MappingSnapshot::Source& source = next.mSources[s];
        source.mPublishedValue = mHost.ReadFloat(source.mId);
        const std::uint32_t before = previous == nullptr ? 0 : SnapshotSourceIndex(*previous, source.mId);
        if (previous != nullptr && before < previous->mSourceCount &&
            previous->mSources[before].mPublishedValue == source.mPublishedValue)
        {
            const float last = SourceValue(*previous, before);
            mLastValues.Assign(source.mValueKey, source.mId, last);
            continue;
        }
        mLastValues.Assign(source.mValueKey, source.mId, source.mPublishedValue);
    }
}

float PublishedMappings::SourceValue(const MappingSnapshot& snapshot, std::uint32_t source) const
{
    return mLastValues.Read(snapshot.mSources[source]);
}

float PublishedMappings::RowContributions(const MappingSnapshot& snapshot, const MappingSnapshot::Destination& to) const
{
    float sum = 0.0f;
    for (std::uint32_t r = 0; r < to.mRowCount; ++r)
        sum +=
            to.mRows[r].mFactor * EvaluateMappingCurve(to.mRows[r].mCurve, SourceValue(snapshot, to.mRows[r].mSource));
    return sum;
}

float PublishedMappings::LastSourceValue(std::uint32_t source) const
{
    // The value the source's rows were last evaluated at, on either side: what the engine
    // plays from (a host's move reaches the processing side first).
    if (const MappingSnapshot* snapshot = mLive.load())
        if (const std::uint32_t index = SnapshotSourceIndex(*snapshot, source); index < snapshot->mSourceCount)
            return SourceValue(*snapshot, index);
    return mHost.ReadFloat(source);
}

bool PublishedMappings::IsMappedDestination(std::uint32_t destination) const
{
    const MappingSnapshot* snapshot = mLive.load();
    if (snapshot == nullptr)
        return false;
    for (const MappingSnapshot::Destination& to : snapshot->mDestinations)
        if (to.mId == destination)
            return true;
    return false;
}

void PublishedMappings::EvaluateLive(std::uint32_t paramId, float value,
                                     std::vector<std::pair<std::uint32_t, float>>& out)
{
    if (const MappingSnapshot* snapshot = mLive.load())
        Evaluate(*snapshot, paramId, value, out);
}

std::vector<PublishedMappings::Reached> PublishedMappings::ReachFrom(std::uint32_t source, float value)
{
    // The message thread publishes and frees the snapshots: the live one stays while it runs.
    std::vector<Reached> reached;
    const MappingSnapshot* snapshot = mLive.load();
    if (snapshot == nullptr)
        return reached;
    const std::uint32_t index = SnapshotSourceIndex(*snapshot, source);
    if (index == snapshot->mSourceCount)
        return reached;
    const auto keep = [&reached](const MappingSnapshot::Destination& to, float base, float result) {
        reached.push_back({static_cast<std::int32_t>(to.mId), base, result});
        return true;
    };
    mLastValues.Store(snapshot->mSources[index], value);
    ChainPath path;
    WalkSource(*snapshot, index, value, kAnySlot, path, keep);
    return reached;
}

void PublishedMappings::MarkReapplied(std::uint32_t source)
{
    const MappingSnapshot* snapshot = mLive.load();
    const std::size_t key = mHost.SourceKey(source);
    if (snapshot == nullptr || key >= MappingSnapshot::kMaxSources)
        return;
    const std::uint32_t index = SnapshotSourceIndex(*snapshot, source);
    if (index == snapshot->mSourceCount)
        return;
    // Each slot's pass of the processing side sends what lands in that slot's engine, through
    // the parts' macros the source moves too.
    const auto mark = [&](const MappingSnapshot::Destination& to, float, float) {
        mReapplied.Mark(SlotOfParamId(to.mId), key, source);
        return true;
    };
    ChainPath path;
    WalkSource(*snapshot, index, SourceValue(*snapshot, index), kAnySlot, path, mark);
}
} // namespace Quilvane::WrapperLib
