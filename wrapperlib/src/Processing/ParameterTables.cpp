#include "Processing/ParameterTables.h"

#include "Params/TextHash.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
/** The slot of `name` in an open-addressing table of entry index + 1: the
    slot that holds it, or the empty slot where it would go. `nameOf(entry)`
    gives an entry's name. The table is never full. */
template <class NameOf>
std::size_t ProbeNameSlot(const std::vector<std::uint32_t>& slots, std::string_view name, NameOf&& nameOf)
{
    const std::size_t mask = slots.size() - 1;
    std::size_t slot = static_cast<std::size_t>(HashText(name)) & mask;
    while (slots[slot] != 0 && nameOf(slots[slot] - 1) != name)
        slot = (slot + 1) & mask;
    return slot;
}

/** Whether a table of `slots` has room for `count` names: it stays at most three
    quarters full (a name is found within a few probes, and a processor's 20,000
    names take half the slots a half-full table would). */
bool HasRoomFor(std::size_t slots, std::size_t count)
{
    return count * 4 <= slots * 3;
}

/** The smallest power of two that has room for `count` names. */
std::size_t SlotCountFor(std::size_t count)
{
    std::size_t slots = 2;
    while (!HasRoomFor(slots, count))
        slots <<= 1;
    return slots;
}
} // namespace

ParameterInfos::const_iterator ParameterInfos::find(std::int32_t engineId) const
{
    // The ids of a processor mostly run without gaps from the first: where they do, the
    // record of an id sits at its distance from the first id. The ids are in order and
    // distinct, so a record found there is the only one of its id.
    if (!mEntries.empty())
    {
        const std::int64_t guess = static_cast<std::int64_t>(engineId) - mEntries.front().first;
        if (guess >= 0 && guess < static_cast<std::int64_t>(mEntries.size()) &&
            mEntries[static_cast<std::size_t>(guess)].first == engineId)
            return mEntries.begin() + static_cast<std::ptrdiff_t>(guess);
    }
    const auto found = std::lower_bound(mEntries.begin(), mEntries.end(), engineId,
                                        [](const value_type& entry, std::int32_t id) { return entry.first < id; });
    return found != mEntries.end() && found->first == engineId ? found : mEntries.end();
}

const ParameterFacts& ParameterInfos::at(std::int32_t engineId) const
{
    const auto found = find(engineId);
    if (found == end())
        throw std::out_of_range("no parameter of engine id " + std::to_string(engineId));
    return found->second;
}

std::size_t NameIndex::SlotOf(std::string_view name) const
{
    return ProbeNameSlot(mSlots, name, [this](std::uint32_t entry) { return mEntries[entry].first; });
}

NameIndex::const_iterator NameIndex::find(std::string_view name) const
{
    if (mSlots.empty())
        return end();
    const std::uint32_t held = mSlots[SlotOf(name)];
    return held != 0 ? mEntries.begin() + static_cast<std::ptrdiff_t>(held - 1) : end();
}

std::int32_t NameIndex::at(std::string_view name) const
{
    const auto found = find(name);
    if (found == end())
        throw std::out_of_range("no parameter named " + std::string(name));
    return found->second;
}

ParameterTablesBuilder::ParameterTablesBuilder(NameIndex& names, ParameterInfos& infos, std::size_t count)
    : mNames(names), mInfos(infos)
{
    mNames.mSlots.assign(SlotCountFor(count), 0);
    mNames.mEntries.reserve(count);
    mNamePlaces.reserve(count);
    mInfos.mEntries.reserve(count);
    mPending.reserve(count);
}

bool ParameterTablesBuilder::Add(std::string_view name, std::int32_t engineId, const ParameterFacts& facts)
{
    const auto nameOf = [this](std::uint32_t entry) {
        return std::string_view(mNames.mText).substr(mNamePlaces[entry].first, mNamePlaces[entry].second);
    };
    std::vector<std::uint32_t>& slots = mNames.mSlots;
    if (!HasRoomFor(slots.size(), mNamePlaces.size() + 1))
    {
        // More records than announced: a larger table, the names placed again.
        slots.assign(SlotCountFor(mNamePlaces.size() + 1), 0);
        for (std::uint32_t entry = 0; entry < mNamePlaces.size(); ++entry)
            slots[ProbeNameSlot(slots, nameOf(entry), nameOf)] = entry + 1;
    }
    const std::size_t slot = ProbeNameSlot(slots, name, nameOf);
    const bool fresh = slots[slot] == 0;
    if (fresh)
    {
        mNamePlaces.emplace_back(static_cast<std::uint32_t>(mNames.mText.size()),
                                 static_cast<std::uint32_t>(name.size()));
        mNames.mText.append(name);
        mNames.mText.push_back('\0');
        mNames.mEntries.emplace_back(std::string_view(), engineId);
        slots[slot] = static_cast<std::uint32_t>(mNamePlaces.size());
    }
    const std::uint32_t entry = slots[slot] - 1;
    mNames.mEntries[entry].second = engineId;
    mInfos.mEntries.emplace_back(engineId, facts);
    mPending.push_back({entry, static_cast<std::uint32_t>(mPending.size())});
    return fresh;
}

void ParameterTablesBuilder::Sort()
{
    // The text has its final place before anything points into it.
    mNames.mText.shrink_to_fit();
    const char* const text = mNames.mText.data();
    for (std::size_t entry = 0; entry < mNamePlaces.size(); ++entry)
        mNames.mEntries[entry].first = std::string_view(text + mNamePlaces[entry].first, mNamePlaces[entry].second);
    for (std::size_t record = 0; record < mPending.size(); ++record)
        mInfos.mEntries[record].second.name = text + mNamePlaces[mPending[record].mName].first;
    mNamePlaces.clear();
    mNamePlaces.shrink_to_fit();

    // The records in id order; of the records of one id the last one stays.
    std::vector<std::uint32_t> order(mInfos.mEntries.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return mInfos.mEntries[a].first < mInfos.mEntries[b].first;
    });
    std::vector<ParameterInfos::value_type> sorted;
    sorted.reserve(order.size());
    for (std::size_t first = 0; first < order.size();)
    {
        std::size_t last = first;
        const std::int32_t engineId = mInfos.mEntries[order[first]].first;
        while (last + 1 < order.size() && mInfos.mEntries[order[last + 1]].first == engineId)
        {
            ++last;
            mDuplicates.emplace_back(engineId, mPending[order[last]]);
        }
        sorted.push_back(mInfos.mEntries[order[last]]);
        first = last + 1;
    }
    mInfos.mEntries = std::move(sorted);
    mPending.clear();
    mPending.shrink_to_fit();
}
} // namespace Quilvane::WrapperLib
