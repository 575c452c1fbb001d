#pragma once
// The flat tables in which a handler keeps what it learnt of its processor's
// parameters: the records by engine id and the name index. A processor has
// some 20,000 parameters; both tables are arrays built once (no node, no
// string object per parameter), the names one text with a terminator after
// each, and they answer like the maps they stand for (find, at, count,
// iteration over pairs).

#include "ProcessorInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
/** What the handler keeps of a processor parameter's information record. The
    record's 256-byte name field is not copied: `name` points at the same name
    in the name index of the same ParameterTables, which lives as long as the
    record. */
struct ParameterFacts
{
    /** NUL-terminated; "" for an unnamed parameter. */
    const char* name = "";
    float minimum = 0.0f;
    float maximum = 1.0f;
    std::int32_t valueCount = 0;
    std::int32_t kind = Processor::ParameterInfoRecord::kValueParameter;
    std::int64_t dataSize = 0;
};

/** The iteration face of a flat table of (key, value) pairs. */
template <class Entry>
class FlatPairs
{
public:
    using value_type = Entry;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    const_iterator begin() const { return mEntries.begin(); }
    const_iterator end() const { return mEntries.end(); }
    std::size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }

protected:
    std::vector<Entry> mEntries;
};

/** The kept records by engine id, in id order. */
class ParameterInfos : public FlatPairs<std::pair<std::int32_t, ParameterFacts>>
{
public:
    const_iterator find(std::int32_t engineId) const;
    std::size_t count(std::int32_t engineId) const { return find(engineId) != end() ? 1 : 0; }
    /** Throws std::out_of_range for an id it does not hold. */
    const ParameterFacts& at(std::int32_t engineId) const;

private:
    friend class ParameterTablesBuilder;
};

/** The engine id of each parameter name; the names in enumeration order. */
class NameIndex : public FlatPairs<std::pair<std::string_view, std::int32_t>>
{
public:
    NameIndex() = default;
    // The names are views into the index's own text, and records point at it:
    // an index stays where it was built.
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;

    const_iterator find(std::string_view name) const;
    std::size_t count(std::string_view name) const { return find(name) != end() ? 1 : 0; }
    /** Throws std::out_of_range for a name it does not hold. */
    std::int32_t at(std::string_view name) const;

private:
    friend class ParameterTablesBuilder;
    /** The slot of a name in mSlots: its entry, or the empty slot where it would go. */
    std::size_t SlotOf(std::string_view name) const;

    /** Every name, each followed by a NUL; the entries' names are views into it. */
    std::string mText;
    /** Open addressing over mEntries: entry index + 1, 0 for an empty slot; at most three quarters full. */
    std::vector<std::uint32_t> mSlots;
};

/** Fills the two tables of one enumeration, record by record. */
class ParameterTablesBuilder
{
public:
    ParameterTablesBuilder(NameIndex& names, ParameterInfos& infos, std::size_t count);

    /** Adds the record of an enumeration index. A name seen before takes the
        later id; an id seen before is kept with the later record. False when
        the name was seen before. */
    bool Add(std::string_view name, std::int32_t engineId, const ParameterFacts& facts);
    /** Puts the tables into their final form; the ids that came more than once
        are handed to `duplicate(id, name, index)` in id order. Nothing may be added after. */
    template <class Duplicate>
    void Finish(Duplicate&& duplicate);

private:
    void Sort();

    NameIndex& mNames;
    ParameterInfos& mInfos;
    /** While building: the place and length of each name in the text. */
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mNamePlaces;
    /** While building: per record, its name's entry and enumeration index. */
    struct Pending
    {
        std::uint32_t mName;
        std::uint32_t mIndex;
    };
    std::vector<Pending> mPending;
    /** The records whose ids came more than once, as (id, name entry, index). */
    std::vector<std::pair<std::int32_t, Pending>> mDuplicates;
};

template <class Duplicate>
void ParameterTablesBuilder::Finish(Duplicate&& duplicate)
{
    Sort();
    for (const auto& [engineId, pending] : mDuplicates)
        duplicate(engineId, mNames.mEntries[pending.mName].first, pending.mIndex);
    mDuplicates.clear();
    mDuplicates.shrink_to_fit();
}
} // namespace Quilvane::WrapperLib
