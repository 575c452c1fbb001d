#pragma once
// Processor-side parameter ids to a descriptor set's slot-free ids: an
// open-addressed table of pairs, read like the ordered map it stands for
// (find, end, at, count, operator[]) at eight bytes per slot instead of a tree
// node of its own per id. Lookups and changes follow the map's rules: readers
// on other threads only while nothing is entered.

#include "Params/OpenSlots.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
class EngineIdTable
{
public:
    using value_type = std::pair<std::uint32_t, std::int32_t>;
    using const_iterator = const value_type*;

    /** The entry of `key`, or end(). */
    const value_type* find(std::uint32_t key) const
    {
        const std::size_t at = Locate(key);
        return at < mSlots.size() && mUsed[at] ? &mSlots[at] : end();
    }
    const value_type* end() const { return nullptr; }
    std::size_t count(std::uint32_t key) const { return find(key) != end() ? 1 : 0; }
    /** The value of `key`; std::out_of_range when it has none. */
    std::int32_t at(std::uint32_t key) const
    {
        const value_type* found = find(key);
        if (found == end())
            throw std::out_of_range("EngineIdTable::at");
        return found->second;
    }
    /** The value of `key`, entered as 0 when it has none; valid until the next entry. */
    std::int32_t& operator[](std::uint32_t key)
    {
        std::size_t at = Locate(key);
        if (at < mSlots.size() && mUsed[at])
            return mSlots[at].second;
        if ((mCount + 1) * 4 > mSlots.size() * 3)
        {
            Rehash(mSlots.empty() ? kFirstSize : mSlots.size() * 2);
            at = Locate(key);
        }
        mSlots[at] = {key, 0};
        mUsed[at] = true;
        ++mCount;
        return mSlots[at].second;
    }
    std::size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    void clear()
    {
        ReleaseSlots(mSlots, mUsed);
        mCount = 0;
    }

private:
    static constexpr std::size_t kFirstSize = 64;

    /** The slot holding `key` or the free slot where it goes; past the end while empty. */
    std::size_t Locate(std::uint32_t key) const
    {
        if (mSlots.empty())
            return 0;
        const std::size_t mask = mSlots.size() - 1;
        std::size_t at = (std::size_t(key) * 0x9E3779B97F4A7C15ull >> 32) & mask;
        while (mUsed[at] && mSlots[at].first != key)
            at = (at + 1) & mask;
        return at;
    }

    void Rehash(std::size_t size)
    {
        RefillSlots(mSlots, mUsed, size, [this](const value_type& entry) {
            const std::size_t at = Locate(entry.first);
            mSlots[at] = entry;
            mUsed[at] = true;
        });
    }

    std::vector<value_type> mSlots;
    std::vector<bool> mUsed;
    std::size_t mCount = 0;
};
} // namespace Quilvane::WrapperLib
