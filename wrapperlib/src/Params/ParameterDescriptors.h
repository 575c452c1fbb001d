#pragma once
// The descriptor set of one instrument: every VST and internal parameter
// descriptor in index order, plus the tables computed once per descriptor when
// it is added (what goes into the state, presets and preferences, what is
// mapping-related, sent to the processor or streamed, which host parameters
// stand for MIDI controllers, and processor ids back to parameter ids).
//
// Ids in the set are slot-free: a VST parameter is named by its index, an
// internal one by its index with the top bit set. The set is filled once by the
// contents reader and then only read, except for the processor binding.

#include "Params/EngineIdTable.h"
#include "Params/ItemList.h"
#include "Params/ParamNameTable.h"
#include "Params/ParameterDescriptor.h"
#include "Params/StableList.h"

#include "IPotardMapping.h"

#include <cstdint>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
class ParameterDescriptors
{
public:
    using ItemList = ParamItemList;
    using VersionedMapping = ParamVersionedMapping;

    /** Which of the two descriptor lists a descriptor is added to. */
    enum class TargetList
    {
        kVst,
        kInternal
    };

    /** One host parameter standing for a MIDI controller. */
    struct MidiCCHelper
    {
        std::uint32_t mVstIndex = 0;
        bool mPresent = false;
    };

    /** A prepared entry: an id (or index) and the descriptor it names. */
    using DescriptorEntry = std::pair<std::uint32_t, const ParameterDescriptor*>;
    /** A descriptor list: appending never moves the descriptors already in it. */
    using DescriptorList = StableList<ParameterDescriptor>;

    /** A prepared table of the set: four bytes an entry (the id or the index it
        was filed under), read as entries of the number and the descriptor it
        names. The tables of a set of 20,000 descriptors hold some 60,000 entries. */
    class DescriptorEntries
    {
    public:
        /** What the entries' numbers are: slot-free ids, or indexes into one list. */
        enum class Numbers
        {
            kIds,
            kVstIndexes,
            kInternalIndexes
        };

        class const_iterator
        {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = DescriptorEntry;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = DescriptorEntry;

            const_iterator(const DescriptorEntries& entries, std::size_t at) : mEntries(&entries), mAt(at) {}
            DescriptorEntry operator*() const { return (*mEntries)[mAt]; }
            const_iterator& operator++()
            {
                ++mAt;
                return *this;
            }
            friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.mAt == b.mAt; }
            friend bool operator!=(const const_iterator& a, const const_iterator& b) { return a.mAt != b.mAt; }

        private:
            const DescriptorEntries* mEntries;
            std::size_t mAt;
        };

        DescriptorEntries(const ParameterDescriptors& set, Numbers numbers) : mSet(&set), mNumbers(numbers) {}
        DescriptorEntries(const DescriptorEntries&) = delete;
        DescriptorEntries& operator=(const DescriptorEntries&) = delete;

        /** The entry at a position (below size()). */
        DescriptorEntry operator[](std::size_t at) const;
        DescriptorEntry front() const { return (*this)[0]; }
        const_iterator begin() const { return const_iterator(*this, 0); }
        const_iterator end() const { return const_iterator(*this, mEntries.size()); }
        std::size_t size() const { return mEntries.size(); }
        bool empty() const { return mEntries.empty(); }

        /** Files the descriptor of a number at the end. */
        void push_back(std::uint32_t number) { mEntries.push_back(number); }
        /** Replaces the entries with these numbers. */
        void assign(std::vector<std::uint32_t> numbers) { mEntries = std::move(numbers); }
        void reserve(std::size_t count) { mEntries.reserve(count); }
        void clear() { mEntries.clear(); }
        void shrink_to_fit() { mEntries.shrink_to_fit(); }

    private:
        const ParameterDescriptors* mSet;
        Numbers mNumbers;
        std::vector<std::uint32_t> mEntries;
    };

    /** Reserved parameters the contents reader appends to each list. */
    static constexpr std::uint32_t kReservedVstParamCount = 94;
    static constexpr std::uint32_t kReservedInternalParamCount = 63;
    /** `mFirstMIDIHelper` before the reader sets it. */
    static constexpr std::uint32_t kNoMidiHelper = 0xFFFFFFFFu;

    ParameterDescriptors();
    ~ParameterDescriptors();
    ParameterDescriptors(const ParameterDescriptors&) = delete;
    ParameterDescriptors& operator=(const ParameterDescriptors&) = delete;

    /** Prepares the name map for the final parameter counts. */
    void Reserve(std::size_t vstCount, std::size_t internalCount);

    /** Adds a descriptor under its slot-free id and files it in the prepared
        tables. A name already present throws CException "<name>: duplicate
        parameter name." and adds nothing. Descriptors never move once added. */
    void AddDescriptor(TargetList target, const ParameterDescriptor& descriptor, std::uint32_t id);
    void AddDescriptor(TargetList target, ParameterDescriptor&& descriptor, std::uint32_t id);

    /** Sizes the prepared tables to what they hold, once the reader has added every
        descriptor: the set lives as long as the process. */
    void FitTables();

    /** A new empty item list owned by the set. */
    ItemList* NewItemList();
    /** For a list of NewItemList just filled and never changed after: an equal list
        passed here before, the new one then dropped; else the new one. Descriptors
        of equal item texts and values share one list. FitTables forgets the lists
        passed before. */
    ItemList* ShareItemList(ItemList* filled);

    /** Stores a named custom mapping; a name already present throws CException. */
    void AddCustomMapping(const std::string& name, std::unique_ptr<MappingTools::IPotardMappingCustom> mapping);
    /** The custom mapping of that name, or null. */
    const MappingTools::IPotardMappingCustom* FindCustomMapping(const std::string& name) const;

    /** The descriptor of a slot-free id; out of range logs (category "internal")
        and answers the empty default descriptor. */
    const ParameterDescriptor& GetDescriptor(std::uint32_t id) const;
    /** The same lookup without logging; out of range throws CException. */
    const ParameterDescriptor& GetDescriptorForQuilvaneMandatoryParameter(std::uint32_t id) const;

    /** True for the reserved parameters at the end of each list (generic MIDI CC
        helpers included). */
    bool IsReservedParam(std::uint32_t id) const;

    /** Binds a parameter to its processor-side id (and optionally a second one).
        False, after a log line, for an id out of range. */
    bool SetDescriptorPlugInsBinding(std::uint32_t id, std::optional<std::uint32_t> secondEngineId,
                                     std::uint32_t engineId);
    /** The same for a caller already holding the set's own descriptor of `id` (never
        another's: sanitized builds stop when it is not); always bound. */
    void SetDescriptorPlugInsBinding(ParameterDescriptor& descriptor, std::uint32_t id,
                                     std::optional<std::uint32_t> secondEngineId, std::uint32_t engineId);
    /** Makes a parameter sent to the processor (target 0) or not (target 3). */
    bool SetShouldBeSentToEngine(std::uint32_t id, bool send);

    /** Registers a host parameter that stands for a MIDI controller, with its
        per-channel variants "Channel<n>_<name>". */
    void AddMidiCCHelper(const std::string& name, std::int32_t controllerNumber);
    /** Registers the parameter receiving a controller of a channel (-1: any). */
    void AddMidiControllerParam(const std::string& name, std::int32_t channel, std::int32_t controllerNumber);

    /** `mFirstMIDIHelper` of an instrument's set; 0xFFFFFFFF for an unknown
        instrument. Logs a failed condition while the value is not set. */
    static std::uint32_t GetFirstMIDICCHelperVstIndex(std::uint32_t instrumentIndex);

    /** The slot-free id of a name. */
    std::optional<std::uint32_t> FindParamId(std::string_view name) const;
    /** The slot-free ids of many names, in their order (as FindParamId of each): the
        searches' first slots are asked of the cache some names ahead. */
    std::vector<std::optional<std::uint32_t>> FindParamIds(const std::vector<std::string_view>& names) const;

    /** Every descriptor of both lists with its slot-free id, ordered by name
        (equal names keep the VST list first, each list in index order). Built
        on the first call once the set is filled and shared read-only; any
        thread may call. A set that has grown since answers null: the caller
        then goes through the lists. */
    const DescriptorEntries* GetEntriesByName() const;

    std::size_t GetVstParamCount() const { return mVstParamDescriptors.size(); }
    std::size_t GetInternalParamCount() const { return mInternalParamDescriptors.size(); }

    // The set's content, read directly by the rest of the system. Only the
    // operations above change it.
    DescriptorList mVstParamDescriptors;
    std::map<std::int32_t, std::vector<MidiCCHelper>> mMidiCCHelpers;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> mMidiControllerParams;
    DescriptorList mInternalParamDescriptors;
    DescriptorEntries mMappingParams{*this, DescriptorEntries::Numbers::kIds};
    DescriptorEntries mPrefFileParams{*this, DescriptorEntries::Numbers::kIds};
    std::vector<const ParameterDescriptor*> mVersionedMappingParams;
    std::vector<std::uint32_t> mStateOnlyParams;
    std::vector<std::uint32_t> mUnsavedParams;
    std::vector<std::uint32_t> mOptimizeLoadParams;
    DescriptorEntries mEngineListenerParams{*this, DescriptorEntries::Numbers::kIds};
    /** The host's read-only meter values, never sent to the engine: the
        engine reports them, polled like the listeners while an editor is open. */
    DescriptorEntries mMeterValueParams{*this, DescriptorEntries::Numbers::kIds};
    // The state and preset lists are filed by index in their list.
    DescriptorEntries mInternalFloatStateParams{*this, DescriptorEntries::Numbers::kInternalIndexes};
    DescriptorEntries mInternalFloatPresetParams{*this, DescriptorEntries::Numbers::kInternalIndexes};
    DescriptorEntries mInternalDataStateParams{*this, DescriptorEntries::Numbers::kInternalIndexes};
    DescriptorEntries mInternalDataPresetParams{*this, DescriptorEntries::Numbers::kInternalIndexes};
    DescriptorEntries mVstStateParams{*this, DescriptorEntries::Numbers::kVstIndexes};
    DescriptorEntries mVstPresetParams{*this, DescriptorEntries::Numbers::kVstIndexes};
    std::set<std::uint32_t> mStreamParams;
    std::vector<std::unique_ptr<ItemList>> mItemLists;
    /** While the reader fills the set: the lists passed to ShareItemList, by content hash. */
    std::unordered_multimap<std::size_t, ItemList*> mSharedItemLists;
    std::unordered_map<std::string, std::unique_ptr<MappingTools::IPotardMappingCustom>> mCustomMappings;
    ParameterDescriptor mDefaultDescriptor;
    std::uint32_t mFirstMIDIHelper = kNoMidiHelper;
    /** The order a host lists the VST parameters in, as VST indexes, each once; empty when
        it is the index order. */
    std::vector<std::uint32_t> mHostOrder;
    /** Name to slot-free id; each key is its descriptor's kept name text. */
    ParamNameTable mParamNames;
    EngineIdTable mEngineIdToParamId;
    /** The contents file's version (each part below 128) and its
        "instrument_version_generated" text. */
    std::uint8_t mVersionMajor = 0;
    std::uint8_t mVersionMinor = 0;
    std::uint8_t mVersionBugfix = 0;
    std::string mInstrumentVersionGenerated;

private:
    /** GetEntriesByName's order and the list sizes it was built for. */
    struct NameOrder
    {
        explicit NameOrder(const ParameterDescriptors& set) : mEntries(set, DescriptorEntries::Numbers::kIds) {}
        std::once_flag mBuilt;
        DescriptorEntries mEntries;
        std::size_t mVstCount = 0;
        std::size_t mInternalCount = 0;
    };
    mutable NameOrder mNameOrder{*this};

    /** Files a descriptor just appended to its list in the prepared tables. */
    void Classify(const ParameterDescriptor& added, std::uint32_t id, bool internal);
    /** The descriptor of a slot-free id, or null when out of range. */
    ParameterDescriptor* Find(std::uint32_t id);
    const ParameterDescriptor* Find(std::uint32_t id) const;
    /** Logs an out-of-range id of a binding call. */
    void LogBindingRangeError(const char* function, std::uint32_t id) const;
    /** Marks a VST parameter as a MIDI controller helper. */
    void MarkMidiCCHelper(std::uint32_t id);
    /** Logs the failed condition when `mFirstMIDIHelper` is unset; returns it. */
    std::uint32_t CheckedFirstMIDIHelper() const;
};

inline ParameterDescriptors::DescriptorEntry ParameterDescriptors::DescriptorEntries::operator[](std::size_t at) const
{
    const std::uint32_t number = mEntries[at];
    switch (mNumbers)
    {
    case Numbers::kVstIndexes:
        return {number, &mSet->mVstParamDescriptors[number]};
    case Numbers::kInternalIndexes:
        return {number, &mSet->mInternalParamDescriptors[number]};
    case Numbers::kIds:
        break;
    }
    return {number, mSet->Find(number)};
}
} // namespace Quilvane::WrapperLib
