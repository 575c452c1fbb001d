#include "Params/ParamTraits.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>

namespace Quilvane::WrapperLib
{
namespace
{
std::uint32_t BitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool SameTraits(const ParamTraits& a, const ParamTraits& b)
{
    return a.mName == b.mName && a.mUnit == b.mUnit && a.mItems == b.mItems && &a.mMapping.get() == &b.mMapping.get() &&
           BitsOf(a.mDefault) == BitsOf(b.mDefault) && BitsOf(a.mHostDefault) == BitsOf(b.mHostDefault) &&
           a.mHostFlags == b.mHostFlags && a.mIsList == b.mIsList;
}

std::size_t HashOf(const ParamTraits& traits)
{
    // Equal interned texts are one kept copy: its place stands for the text. Each field is
    // spread by a multiplier of its own and the sum folded once: the table takes the low
    // bits, which then depend on every field's bits (a hash is only where a search starts;
    // SameTraits decides).
    const auto place = [](const void* at) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(at)); };
    // (The empty text, as most units are, without asking for its copy.)
    const auto text = [&place](const InternedText& kept) { return kept.empty() ? 0 : place(&kept.str()); };
    std::uint64_t hash = text(traits.mName) * 0x9e3779b97f4a7c15ull;
    hash += text(traits.mUnit) * 0xc2b2ae3d27d4eb4full;
    hash += place(traits.mItems) * 0x165667b19e3779f9ull;
    hash += place(&traits.mMapping.get()) * 0xd6e8feb86659fd93ull;
    hash += ((static_cast<std::uint64_t>(BitsOf(traits.mDefault)) << 32) | BitsOf(traits.mHostDefault)) *
            0xff51afd7ed558ccdull;
    hash += ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(traits.mHostFlags)) << 1) |
             (traits.mIsList ? 1u : 0u)) *
            0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 32;
    return static_cast<std::size_t>(hash);
}

class TraitsPool
{
public:
    const ParamTraits* Keep(const ParamTraits& wanted)
    {
        const std::uint32_t name = wanted.mName.number();
        const std::lock_guard<std::mutex> lock(mMutex);
        // Every instance makes its parameters in the order of the descriptors, whose names
        // were kept in that order too: the record last kept or found for a name, looked up by
        // the name's number, walks both lists in order where the table's slots, placed by
        // hash, would each miss the cache. Records are kept once per value, so the one
        // found here is the one the table holds.
        if (name < mLastByName.size())
            if (const ParamTraits* last = mLastByName[name]; last != nullptr && SameTraits(*last, wanted))
                return last;
        const ParamTraits* found = Find(wanted);
        if (name >= kMostNamesRemembered)
            return found;
        if (name >= mLastByName.size())
            mLastByName.resize(std::min(std::max<std::size_t>(name + 1, mLastByName.size() * 2), kMostNamesRemembered),
                               nullptr);
        mLastByName[name] = found;
        return found;
    }

private:
    /** The table's copy of the record, kept now if it has none. */
    const ParamTraits* Find(const ParamTraits& wanted)
    {
        if ((mCount + 1) * 2 > mSlots.size())
            Grow();
        std::size_t at = HashOf(wanted) & (mSlots.size() - 1);
        for (; mSlots[at] != nullptr; at = (at + 1) & (mSlots.size() - 1))
            if (SameTraits(*mSlots[at], wanted))
                return mSlots[at];
        const ParamTraits* kept = &mTraits.emplace_back(wanted);
        mSlots[at] = kept;
        ++mCount;
        return kept;
    }

    /** Doubles the open table (at most half full, so every search ends on a free slot). */
    void Grow()
    {
        std::vector<const ParamTraits*> slots(mSlots.empty() ? 1024 : mSlots.size() * 2, nullptr);
        for (const ParamTraits* kept : mSlots)
        {
            if (kept == nullptr)
                continue;
            std::size_t at = HashOf(*kept) & (slots.size() - 1);
            while (slots[at] != nullptr)
                at = (at + 1) & (slots.size() - 1);
            slots[at] = kept;
        }
        mSlots.swap(slots);
    }

    std::mutex mMutex;
    // A deque never moves its elements when it grows: the records handed out stay
    // valid while the pool lives.
    std::deque<ParamTraits> mTraits;
    std::vector<const ParamTraits*> mSlots;
    std::size_t mCount = 0;
    /** By a name's number: the record of that name last kept or found (null for none).
        Names numbered from this on (far more than the product's contents keep) are only
        looked up in the table, so the list stays at most 2 MiB. */
    static constexpr std::size_t kMostNamesRemembered = std::size_t(1) << 18;
    std::vector<const ParamTraits*> mLastByName;
};

// A static object, as the mapping pool: the module's unload takes it, and the
// parameters only point into it.
TraitsPool& KeptTraits()
{
    static TraitsPool pool;
    return pool;
}
} // namespace

ParamTraits ParamTraits::Made(InternedText name, InternedText unit, const std::vector<std::string>* items, bool isList,
                              float defaultValue)
{
    ParamTraits traits;
    traits.mName = name;
    traits.mUnit = unit;
    traits.mItems = items;
    traits.mDefault = defaultValue;
    traits.mIsList = isList;
    return traits;
}

const std::vector<std::string>& ParamTraits::NoItems()
{
    static const std::vector<std::string> none;
    return none;
}

const ParamTraits* ParamTraits::Keep(const ParamTraits& traits)
{
    if (traits.mItems != nullptr)
        return KeptTraits().Keep(traits);
    ParamTraits withItems = traits;
    withItems.mItems = &NoItems();
    return KeptTraits().Keep(withItems);
}
} // namespace Quilvane::WrapperLib
