#include "Macros/MappingSnapshot.h"

#include "Params/ParamIds.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quilvane::WrapperLib
{
float EvaluateMappingCurve(const MappingCurve& curve, float x)
{
    float c = x;
    const std::uint32_t active = std::min<std::uint32_t>(curve.mActive, MappingCurve::kMaxPoints - 1);
    // A later segment that holds x overrides an earlier one; x = 1 takes the end of a
    // segment that ends there.
    for (std::uint32_t k = 0; k < active; ++k)
    {
        const float x0 = curve.mX[k], x1 = curve.mX[k + 1];
        const float y0 = curve.mY[k], y1 = curve.mY[k + 1];
        if (x1 == x0)
            continue;
        if (x0 <= x && x < x1)
            c = curve.mTwoState ? y0 : y0 + (x - x0) * (y1 - y0) / (x1 - x0);
        else if (x == 1.0f && x1 == 1.0f)
            c = y1;
    }
    return c;
}

namespace
{
void LinkMacroChains(MappingSnapshot& snapshot)
{
    // A macro's row on a part's macro passes the value that macro takes on to its own rows
    // (a hardware control's row passes nothing on here: its moves are followed by their own
    // path).
    const auto isMacro = [&](std::uint32_t s) {
        const MappingSnapshot::Source& from = snapshot.mSources[s];
        return from.mLinkCount > 0 && !from.mLinks[0].mDirect;
    };
    for (std::uint32_t s = 0; s < snapshot.mSourceCount; ++s)
    {
        const bool macro = isMacro(s);
        const MappingSnapshot::Source& from = snapshot.mSources[s];
        const auto first = static_cast<std::size_t>(from.mLinks - snapshot.mLinkStore.data());
        for (std::uint32_t l = 0; l < from.mLinkCount; ++l)
        {
            MappingSnapshot::Link& link = snapshot.mLinkStore[first + l];
            const std::uint32_t id = snapshot.mDestinations[link.mDestination].mId;
            for (std::uint32_t t = 0; t < snapshot.mSourceCount; ++t)
                if (snapshot.mSources[t].mId == id)
                    link.mAsSource = t;
            link.mPassesOn = macro && link.mAsSource != MappingSnapshot::kNoSource && SlotOfParamId(id) != 0 &&
                             isMacro(link.mAsSource);
        }
    }
    // Whether some move stops early: at a macro already moving (a loop of rows), at the depth
    // or at the count of destinations a move may reach, walked as a move walks. Told once by
    // the publication, here on the message thread.
    std::vector<std::uint32_t> path;
    std::size_t linksLeft = 0;
    std::function<bool(std::uint32_t)> cut = [&](std::uint32_t s) {
        path.push_back(s);
        const MappingSnapshot::Source& from = snapshot.mSources[s];
        bool stopped = false;
        for (std::uint32_t l = 0; l < from.mLinkCount && !stopped; ++l)
        {
            const MappingSnapshot::Link& link = from.mLinks[l];
            if (link.mAsSource != MappingSnapshot::kNoSource &&
                std::find(path.begin(), path.end(), link.mAsSource) != path.end())
            {
                stopped = link.mPassesOn;
                continue;
            }
            if (linksLeft == 0)
                stopped = true;
            else if (--linksLeft, link.mPassesOn)
                stopped = path.size() == MappingSnapshot::kMaxChainDepth || cut(link.mAsSource);
        }
        path.pop_back();
        return stopped;
    };
    for (std::uint32_t s = 0; s < snapshot.mSourceCount && !snapshot.mChainCut; ++s)
    {
        linksLeft = MappingSnapshot::kMaxDestinationsPerSource;
        snapshot.mChainCut = cut(s);
    }
}
} // namespace

std::unique_ptr<MappingSnapshot> BuildMappingSnapshot(const std::vector<MappingEntry>& rows, std::size_t& dropped)
{
    auto snapshot = std::make_unique<MappingSnapshot>();
    dropped = 0;
    // First which rows are kept and where they go, so that each source's links and each
    // destination's rows sit side by side in stores of the size the kept rows use.
    struct KeptRow
    {
        const MappingEntry* mEntry;
        std::uint32_t mSource;
        std::uint32_t mDestination;
    };
    std::vector<KeptRow> kept;
    kept.reserve(rows.size());
    std::vector<std::uint32_t> destinationIds;
    std::vector<std::uint32_t> rowCounts;
    std::map<std::uint32_t, std::uint32_t> destinationIndex;
    for (const MappingEntry& entry : rows)
    {
        std::uint32_t source = 0;
        while (source < snapshot->mSourceCount && snapshot->mSources[source].mId != entry.mSource)
            ++source;
        if (source == snapshot->mSourceCount)
        {
            if (snapshot->mSourceCount == MappingSnapshot::kMaxSources)
            {
                ++dropped;
                continue;
            }
            snapshot->mSources[snapshot->mSourceCount++].mId = entry.mSource;
        }
        MappingSnapshot::Source& from = snapshot->mSources[source];
        auto found = destinationIndex.find(entry.mDestination);
        if (from.mLinkCount == MappingSnapshot::kMaxDestinationsPerSource ||
            (found != destinationIndex.end() && rowCounts[found->second] == MappingSnapshot::kMaxRowsPerDestination))
        {
            ++dropped;
            continue;
        }
        if (found == destinationIndex.end())
        {
            found = destinationIndex.emplace(entry.mDestination, std::uint32_t(rowCounts.size())).first;
            rowCounts.push_back(0);
            destinationIds.push_back(entry.mDestination);
        }
        ++rowCounts[found->second];
        ++from.mLinkCount;
        kept.push_back(KeptRow{&entry, source, found->second});
    }

    // Then the stores, in the order of the rows.
    snapshot->mDestinations = std::vector<MappingSnapshot::Destination>(rowCounts.size());
    snapshot->mRowStore = std::vector<MappingSnapshot::Row>(kept.size());
    snapshot->mLinkStore = std::vector<MappingSnapshot::Link>(kept.size());
    std::vector<std::uint32_t> firstRow(rowCounts.size());
    for (std::uint32_t d = 0, next = 0; d < rowCounts.size(); next += rowCounts[d], ++d)
    {
        firstRow[d] = next;
        snapshot->mDestinations[d].mId = destinationIds[d];
        snapshot->mDestinations[d].mRows = snapshot->mRowStore.data() + next;
    }
    std::array<std::uint32_t, MappingSnapshot::kMaxSources> firstLink{};
    for (std::uint32_t s = 0, next = 0; s < snapshot->mSourceCount; ++s)
    {
        MappingSnapshot::Source& from = snapshot->mSources[s];
        firstLink[s] = next;
        next += from.mLinkCount;
        from.mLinkCount = 0;
        from.mLinks = snapshot->mLinkStore.data() + firstLink[s];
    }
    for (const KeptRow& row : kept)
    {
        MappingSnapshot::Destination& to = snapshot->mDestinations[row.mDestination];
        MappingSnapshot::Source& from = snapshot->mSources[row.mSource];
        snapshot->mRowStore[firstRow[row.mDestination] + to.mRowCount++] =
            MappingSnapshot::Row{row.mSource, row.mEntry->mFactor, row.mEntry->mCurve};
        snapshot->mLinkStore[firstLink[row.mSource] + from.mLinkCount++] =
            MappingSnapshot::Link{row.mDestination, row.mEntry->mStart, row.mEntry->mDirect};
    }
    LinkMacroChains(*snapshot);
    return snapshot;
}
} // namespace Quilvane::WrapperLib
