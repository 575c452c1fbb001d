#pragma once
// The bases of the mapped destinations: each destination's own position, without
// the contributions of the rows that drive it, in first-use order. A row's base and
// range start hold its destination's base; the mapping manager copies the bases
// into each snapshot it publishes. Message thread only.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
class MappingBaseValues
{
public:
    using Entry = std::pair<std::uint32_t, float>;

    MappingBaseValues() { mValues.reserve(100); }

    /** Overwrites the base of `id`, or appends it; true when it was new or changed. */
    bool Set(std::uint32_t id, float value);
    /** The base of `id`, when it has one. */
    std::optional<float> Find(std::uint32_t id) const;
    /** The base of `id`; `fallback`, appended, when it has none. */
    float GetOrAdd(std::uint32_t id, float fallback);
    /** Appends every (id, base) pair to `out`, in first-use order. */
    void CopyTo(std::vector<Entry>& out) const;
    /** Forgets the bases of a part slot's parameters. */
    void ForgetSlot(std::uint32_t slot);
    /** Every (id, base) pair, in first-use order. */
    const std::vector<Entry>& Entries() const { return mValues; }

private:
    std::vector<Entry> mValues;
};
} // namespace Quilvane::WrapperLib
