// Parameter ids, descriptors and the descriptor set of one instrument: the
// prepared tables, reserved parameters, processor binding and MIDI controller
// helpers.

#include "ParamTestSupport.h"
#include "ThreadsTogether.h"

#include "Params/EngineIdTable.h"
#include "Params/ParamIds.h"
#include "Params/StableList.h"

#include "PotardMappingUtils.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace Quilvane::WrapperLib;
using paramtest::AddInternal;
using paramtest::AddVst;
using paramtest::Descriptor;

namespace
{
using Flag = ParameterDescriptor::Flag;

template <class List, class Value>
bool Contains(const List& list, const Value& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool HasEntry(const ParameterDescriptors::DescriptorEntries& entries, std::uint32_t id)
{
    return std::any_of(entries.begin(), entries.end(), [id](const auto& entry) { return entry.first == id; });
}

/** The i-th name of a mixed set: short names (kept inside the text object) and long ones
    by turns. */
std::string MixedName(int i)
{
    return (i % 2 == 0 ? "p" : "A rather long parameter name ") + std::to_string(i);
}

/** Enters the first `count` mixed names, each made in a buffer that is gone once it is in:
    every third into the internal list, the others into the vst list. */
void AddMixedNames(ParameterDescriptors& set, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const std::string name = MixedName(i);
        if (i % 3 == 0)
            AddInternal(set, Descriptor(name));
        else
            AddVst(set, Descriptor(name));
    }
}
} // namespace

TEST(ParamIds, SlotsAndIndexes)
{
    const struct
    {
        std::uint32_t id;
        std::uint32_t slot;
        std::uint32_t index;
        bool internal;
    } cases[] = {
        {0, 0, 0, false},           {2000005, 2, 5, false},    {0x80000000u | 1000003u, 1, 3, true},
        {999999, 0, 999999, false}, {0x80000000u, 0, 0, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.slot, SlotOfParamId(c.id)) << c.id;
        EXPECT_EQ(c.index, IndexOfParamId(c.id)) << c.id;
        EXPECT_EQ(c.internal, IsInternalParamId(c.id)) << c.id;
        const std::uint32_t rebuilt =
            c.internal ? MakeInternalParamId(c.slot, c.index) : MakeVstParamId(c.slot, c.index);
        EXPECT_EQ(c.id, rebuilt);
        EXPECT_EQ(c.id, ParamIdInSlot(SlotFreeParamId(c.id), c.slot));
    }
}

TEST(ParameterDescriptor, Defaults)
{
    const ParameterDescriptor d;
    EXPECT_EQ(0x10003u, d.mFlags);
    EXPECT_EQ(1, d.mVstFlags);
    EXPECT_TRUE(d.mDefaultValue.IsFloat());
    EXPECT_EQ(0.5f, d.mDefaultValue.GetFloat());
    EXPECT_EQ(0.5f, d.mResetValue);
    EXPECT_EQ(1.0f, d.mRpnScaleFactor);
    EXPECT_EQ(0, d.mTarget);
    EXPECT_EQ(0xFFFFFFFFu, d.mEngineParamId);
    EXPECT_FALSE(d.mSecondEngineParamId.has_value());
    EXPECT_EQ(0xFFFFFFFFu, d.mProcessorIndex);
    EXPECT_EQ(1, d.mMappingCount);
    EXPECT_EQ(-1, d.mMappedSlot);
    EXPECT_EQ(-1, d.mSingleId);
    EXPECT_EQ(-1, d.mStreamId);
    EXPECT_EQ(nullptr, d.mItemList);
    EXPECT_FALSE(d.IsList());
    EXPECT_EQ(0u, d.GetItemCount());
    EXPECT_TRUE(d.IsTransmitted());
    EXPECT_FALSE(d.IsData());
    EXPECT_EQ(0.0f, d.mMapping.GetMinimum());
    EXPECT_EQ(1.0f, d.mMapping.GetMaximum());
    EXPECT_EQ(-1, d.mMapping.GetFirstUserValue());
    EXPECT_FALSE(d.mMapping.IsInverted());
}

TEST(ParameterDescriptor, PersistenceAttributesInReaderOrder)
{
    // The reader applies "savedinpreffile", "notsetmodified", "savedinstate", "savedinpreset" in that order.
    ParameterDescriptor prefOnly;
    prefOnly.SetSavedInPrefFile();
    EXPECT_EQ(Flag::kSavedInPrefFile | Flag::kNotSetModified | Flag::kMidiAssignable, prefOnly.mFlags);

    ParameterDescriptor prefAndState;
    prefAndState.SetSavedInPrefFile();
    prefAndState.mFlags |= Flag::kSavedInState;
    EXPECT_TRUE(prefAndState.HasFlag(Flag::kSavedInState));
    EXPECT_FALSE(prefAndState.HasFlag(Flag::kSavedInPreset));
    EXPECT_TRUE(prefAndState.HasFlag(Flag::kNotSetModified));

    ParameterDescriptor notModified;
    notModified.SetNotSetModified();
    EXPECT_EQ(Flag::kNotSetModified | Flag::kMidiAssignable, notModified.mFlags);

    ParameterDescriptor meter;
    meter.SetMeterValue();
    EXPECT_EQ(Flag::kNotSetModified | Flag::kMidiAssignable, meter.mFlags);
    EXPECT_EQ(0x802, meter.mVstFlags);
}

TEST(ParameterDescriptor, DataDefaults)
{
    ParameterDescriptor mapping;
    mapping.mFlags = 0;
    mapping.SetMappingParam();
    EXPECT_TRUE(mapping.HasFlag(Flag::kSavedInState));
    EXPECT_TRUE(mapping.HasFlag(Flag::kSavedInPreset));
    EXPECT_TRUE(mapping.IsMappingRelated());
    ASSERT_TRUE(mapping.IsData());
    std::int32_t stored = 0;
    std::memcpy(&stored, mapping.mDefaultValue.GetData(), sizeof(stored));
    EXPECT_EQ(-1, stored);
    EXPECT_EQ(4u, mapping.GetDataSize());

    ParameterDescriptor path;
    path.SetAudioSamplePath();
    EXPECT_EQ(260u, path.GetDataSize());
    EXPECT_EQ(ParamValue::kHeapData, path.mDefaultValue.GetTag());

    ParameterDescriptor sample;
    sample.SetAudioSampleObject();
    EXPECT_TRUE(sample.HasFlag(Flag::kAudioSampleObject));
    EXPECT_TRUE(sample.IsVariableSize());
}

TEST(ParameterDescriptors, PreparedTablesFollowTheFlags)
{
    struct Case
    {
        const char* name;
        bool internal;
        bool data;
        std::uint64_t flags;
        std::int32_t target;
        bool inState;
        bool inPreset;
        bool stateOnly;
        bool unsaved;
        bool prefFile;
    };
    const std::uint64_t kDefault = ParameterDescriptor::kDefaultFlags;
    const Case cases[] = {
        {"default", false, false, kDefault, 0, true, true, false, false, false},
        {"defaultInternal", true, false, kDefault, 0, true, true, false, false, false},
        {"defaultInternalData", true, true, kDefault, 0, true, true, false, false, false},
        {"stateOnly", false, false, Flag::kSavedInState, 0, true, false, true, false, false},
        {"presetOnly", false, false, Flag::kSavedInPreset, 0, false, true, false, false, false},
        {"prefFile", false, false, Flag::kSavedInPrefFile | Flag::kNotSetModified, 0, false, false, false, true, true},
        {"prefFileReset", false, false, Flag::kSavedInPrefFile | Flag::kNotSetModified | Flag::kResetOnLoad, 0, false,
         false, false, false, true},
        {"ignoredOnLoad", false, false, kDefault | Flag::kIgnoreOnLoad, 0, false, false, false, false, false},
        {"samplePathIgnored", false, true, Flag::kAudioSamplePath | Flag::kIgnoreOnLoad, 0, true, true, false, true,
         false},
        {"notTransmitted", false, false, kDefault, 3, false, false, false, false, false},
        {"notTransmittedUnsaved", true, false, 0, 3, false, false, false, true, false},
    };
    for (const Case& c : cases)
    {
        ParameterDescriptors set;
        ParameterDescriptor d = Descriptor(c.name, c.flags);
        d.mTarget = c.target;
        if (c.data)
            d.mDefaultValue.SetData("abcd", 4);
        const std::uint32_t id = c.internal ? AddInternal(set, d) : AddVst(set, d);
        const std::uint32_t index = id & ~kInternalParamFlag;
        const auto& stateList = !c.internal ? set.mVstStateParams
                                : c.data    ? set.mInternalDataStateParams
                                            : set.mInternalFloatStateParams;
        const auto& presetList = !c.internal ? set.mVstPresetParams
                                 : c.data    ? set.mInternalDataPresetParams
                                             : set.mInternalFloatPresetParams;
        EXPECT_EQ(c.inState, HasEntry(stateList, index)) << c.name;
        EXPECT_EQ(c.inPreset, HasEntry(presetList, index)) << c.name;
        EXPECT_EQ(c.stateOnly, Contains(set.mStateOnlyParams, id)) << c.name;
        EXPECT_EQ(c.unsaved, Contains(set.mUnsavedParams, id)) << c.name;
        EXPECT_EQ(c.prefFile, HasEntry(set.mPrefFileParams, id)) << c.name;
        // Entries of the transmitted lists point at the stored descriptor.
        for (const auto* list : {&stateList, &presetList})
            for (const auto& entry : *list)
                EXPECT_EQ(&set.GetDescriptor(id), entry.second) << c.name;
        // Nothing lands in the lists of the other kind.
        const std::size_t total = set.mVstStateParams.size() + set.mVstPresetParams.size() +
                                  set.mInternalFloatStateParams.size() + set.mInternalFloatPresetParams.size() +
                                  set.mInternalDataStateParams.size() + set.mInternalDataPresetParams.size();
        EXPECT_EQ(std::size_t(c.inState) + std::size_t(c.inPreset), total) << c.name;
    }
}

TEST(ParameterDescriptors, FittedTablesNameTheSameDescriptors)
{
    ParameterDescriptors set;
    for (int i = 0; i < 300; ++i)
    {
        ParameterDescriptor d = Descriptor("p" + std::to_string(i), i % 3 == 0 ? std::uint64_t(Flag::kSavedInState)
                                                                               : ParameterDescriptor::kDefaultFlags);
        d.mEngineListener = i % 5 == 0;
        if (i % 7 == 0)
            d.mFlags |= Flag::kSavedInPrefFile;
        if (i % 2 == 0)
            AddInternal(set, d);
        else
            AddVst(set, d);
    }
    const std::vector<const ParameterDescriptors::DescriptorEntries*> tables{
        &set.mPrefFileParams,           &set.mEngineListenerParams,
        &set.mInternalFloatStateParams, &set.mInternalFloatPresetParams,
        &set.mVstStateParams,           &set.mVstPresetParams};
    const auto read = [&tables] {
        std::vector<std::vector<ParameterDescriptors::DescriptorEntry>> entries;
        for (const auto* table : tables)
            entries.emplace_back(table->begin(), table->end());
        return entries;
    };
    const auto before = read();
    set.FitTables();
    EXPECT_EQ(before, read());
    // Each entry names the descriptor its number stands for in its table.
    for (const auto& [id, descriptor] : set.mEngineListenerParams)
        EXPECT_EQ(&set.GetDescriptor(id), descriptor) << id;
    for (const auto& [index, descriptor] : set.mInternalFloatStateParams)
        EXPECT_EQ(&set.GetDescriptor(index | kInternalParamFlag), descriptor) << index;
    for (const auto& [index, descriptor] : set.mVstPresetParams)
        EXPECT_EQ(&set.GetDescriptor(index), descriptor) << index;
    EXPECT_EQ(200u, set.mVstPresetParams.size() + set.mInternalFloatPresetParams.size());
}

TEST(ParameterDescriptors, OtherTables)
{
    ParameterDescriptors set;
    ParameterDescriptor listener = Descriptor("listener");
    listener.mEngineListener = true;
    listener.mHasStream = true;
    listener.mFlags |= Flag::kOptimizeLoad;
    const std::uint32_t listenerId = AddVst(set, listener);

    ParameterDescriptor silentListener = Descriptor("silentListener");
    silentListener.mEngineListener = true;
    silentListener.mTarget = ParameterDescriptor::kTargetNotTransmitted;
    AddVst(set, silentListener);

    ParameterDescriptor mapped = Descriptor("mapped");
    mapped.mMappingFlags = ParameterDescriptor::kIsMacroNameParam;
    mapped.mVersionedMappings.push_back({Quilvane::stlutils::Version("1.2.0"), {}});
    const std::uint32_t mappedId = AddInternal(set, mapped);

    ASSERT_EQ(1u, set.mEngineListenerParams.size());
    EXPECT_EQ(listenerId, set.mEngineListenerParams[0].first);
    EXPECT_EQ(std::set<std::uint32_t>{listenerId}, set.mStreamParams);
    EXPECT_EQ(std::vector<std::uint32_t>{listenerId}, set.mOptimizeLoadParams);
    ASSERT_EQ(1u, set.mMappingParams.size());
    EXPECT_EQ(mappedId, set.mMappingParams[0].first);
    ASSERT_EQ(1u, set.mVersionedMappingParams.size());
    EXPECT_EQ(&set.GetDescriptor(mappedId), set.mVersionedMappingParams[0]);
    EXPECT_EQ(std::optional<std::uint32_t>(mappedId), set.FindParamId("mapped"));
}

TEST(ParameterDescriptor, VersionedMappingsCopyDeeplyAndClearToNone)
{
    ParameterDescriptor d = Descriptor("versioned");
    EXPECT_TRUE(d.mVersionedMappings.empty());
    EXPECT_EQ(0u, d.mVersionedMappings.size());
    EXPECT_EQ(d.mVersionedMappings.begin(), d.mVersionedMappings.end());
    ParamItemList list;
    d.mVersionedMappings.push_back({Quilvane::stlutils::Version("1.0.0"), {}, &list});
    d.mVersionedMappings.push_back({Quilvane::stlutils::Version("1.2.0"), {}});
    d.mVersionedMappings.back().mMapping.SetRange(2.0f, 3.0f);

    ParameterDescriptor copy = d;
    copy.mVersionedMappings[0].mItemList = nullptr;
    copy.mVersionedMappings.push_back({Quilvane::stlutils::Version("2.0.0"), {}});
    ASSERT_EQ(2u, d.mVersionedMappings.size());
    EXPECT_EQ(&list, d.mVersionedMappings[0].mItemList);
    EXPECT_EQ(3.0f, d.mVersionedMappings[1].mMapping.GetMaximum());
    ASSERT_EQ(3u, copy.mVersionedMappings.size());
    EXPECT_EQ(3.0f, copy.mVersionedMappings[1].mMapping.GetMaximum());
    std::size_t seen = 0;
    for (const ParamVersionedMapping& versioned : copy.mVersionedMappings)
        seen += versioned.mItemList == nullptr ? 1 : 0;
    EXPECT_EQ(3u, seen);

    ParameterDescriptor moved = std::move(copy);
    EXPECT_EQ(3u, moved.mVersionedMappings.size());
    moved = d;
    EXPECT_EQ(2u, moved.mVersionedMappings.size());
    moved.mVersionedMappings.clear();
    EXPECT_TRUE(moved.mVersionedMappings.empty());
    EXPECT_EQ(2u, d.mVersionedMappings.size());
}

TEST(ParameterDescriptors, DescriptorsNeverMove)
{
    ParameterDescriptors set;
    const std::uint32_t first = AddVst(set, Descriptor("first"));
    const ParameterDescriptor* stored = &set.GetDescriptor(first);
    for (int i = 0; i < 5000; ++i)
        AddVst(set, Descriptor("p" + std::to_string(i)));
    EXPECT_EQ(stored, &set.GetDescriptor(first));
    EXPECT_EQ(stored, set.mVstStateParams.front().second);
}

namespace
{
/** An element that records its constructions and destructions, and throws on
    construction from a negative value. */
struct Counted
{
    explicit Counted(int value, std::vector<int>* destroyed) : mValue(value), mDestroyed(destroyed)
    {
        if (value < 0)
            throw std::runtime_error("refused");
    }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() { mDestroyed->push_back(mValue); }

    int mValue;
    std::vector<int>* mDestroyed;
};
} // namespace

TEST(StableList, ElementsStayInPlaceAndAreDestroyedOnceInOrder)
{
    std::vector<int> destroyed;
    std::vector<const Counted*> places;
    {
        StableList<Counted, 4> list;
        for (int i = 0; i < 11; ++i)
        {
            places.push_back(&list.emplace_back(i, &destroyed));
            // Every element added so far is still where it was put.
            for (std::size_t at = 0; at < places.size(); ++at)
                ASSERT_EQ(places[at], &list[at]) << "after " << i << " at " << at;
        }
        EXPECT_EQ(11u, list.size());
        EXPECT_EQ(10, list.back().mValue);
        EXPECT_EQ(0, list.front().mValue);
        EXPECT_THROW(list.at(11), std::out_of_range);
        int expected = 0;
        for (const Counted& element : list)
            EXPECT_EQ(expected++, element.mValue);
        EXPECT_EQ(11, expected);

        // A refused element leaves the list as it was, at a block's start too.
        list.pop_back();
        EXPECT_EQ((std::vector<int>{10}), destroyed);
        EXPECT_THROW(list.emplace_back(-1, &destroyed), std::runtime_error);
        list.pop_back();
        list.pop_back();
        EXPECT_EQ(8u, list.size());
        EXPECT_THROW(list.emplace_back(-2, &destroyed), std::runtime_error);
        EXPECT_EQ(8u, list.size());
        EXPECT_EQ(7, list.back().mValue);
        // The kept block takes the next element in the same place.
        EXPECT_EQ(places[8], &list.emplace_back(80, &destroyed));
        destroyed.clear();
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 80}), destroyed);

    // A cleared list destroys its elements and takes new ones.
    destroyed.clear();
    StableList<Counted, 4> list;
    for (int i = 0; i < 5; ++i)
        list.emplace_back(i, &destroyed);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), destroyed);
    list.emplace_back(7, &destroyed);
    EXPECT_EQ(1u, list.size());
    EXPECT_EQ(7, list[0].mValue);
}

TEST(ParameterDescriptors, DuplicateNameThrowsAndKeepsTheFirst)
{
    ParameterDescriptors set;
    ParameterDescriptor first = Descriptor("Cutoff");
    first.mUnit = "Hz";
    AddVst(set, first);
    try
    {
        AddInternal(set, Descriptor("Cutoff"));
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_EQ(0, std::string(error.what()).rfind("Cutoff: duplicate parameter name.", 0)) << error.what();
    }
    EXPECT_EQ(1u, set.GetVstParamCount());
    EXPECT_EQ(0u, set.GetInternalParamCount());
    EXPECT_EQ("Hz", set.GetDescriptor(0).mUnit);
    EXPECT_EQ(1u, set.mVstStateParams.size());
}

TEST(ParameterDescriptors, NamesAreFoundAfterTheirDescriptorsWereMovedIn)
{
    // Short names (kept inside the text object) and long ones, made in
    // buffers that are gone when they are looked up, across both lists.
    ParameterDescriptors set;
    constexpr int kCount = 3000;
    AddMixedNames(set, kCount);
    for (int i = 0; i < kCount; ++i)
    {
        const std::string name = MixedName(i);
        const std::optional<std::uint32_t> id = set.FindParamId(name);
        ASSERT_TRUE(id.has_value()) << name;
        const std::uint32_t index = *id & ~kInternalParamFlag;
        const auto& list = IsInternalParamId(*id) ? set.mInternalParamDescriptors : set.mVstParamDescriptors;
        ASSERT_LT(index, list.size()) << name;
        EXPECT_EQ(name, list[index].mName);
        EXPECT_EQ(i % 3 == 0, IsInternalParamId(*id)) << name;
    }
    EXPECT_FALSE(set.FindParamId("p1").has_value());
    EXPECT_FALSE(set.FindParamId("").has_value());
}

TEST(ParameterDescriptors, ABatchOfNamesFindsWhatEachNameFindsAlone)
{
    ParameterDescriptors set;
    // A batch before anything is entered finds nothing.
    const std::vector<std::string_view> early{"p0", ""};
    EXPECT_EQ((std::vector<std::optional<std::uint32_t>>{std::nullopt, std::nullopt}), set.FindParamIds(early));
    constexpr int kCount = 2000;
    AddMixedNames(set, kCount);
    // Known and unknown names mixed, repeats, and batches shorter and longer than the
    // distance the searches are asked ahead.
    std::vector<std::string> texts;
    for (int i = kCount - 1; i >= 0; i -= 7)
    {
        texts.push_back(MixedName(i));
        texts.push_back("missing " + std::to_string(i));
        if (i % 5 == 0)
            texts.push_back(texts.front());
    }
    texts.push_back("");
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{17}, texts.size()})
    {
        const std::vector<std::string_view> batch(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(size));
        const std::vector<std::optional<std::uint32_t>> ids = set.FindParamIds(batch);
        ASSERT_EQ(batch.size(), ids.size());
        for (std::size_t i = 0; i < batch.size(); ++i)
            EXPECT_EQ(set.FindParamId(batch[i]), ids[i]) << batch[i];
    }
    const std::vector<std::optional<std::uint32_t>> all =
        set.FindParamIds(std::vector<std::string_view>(texts.begin(), texts.end()));
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(!texts[i].empty() && texts[i].rfind("missing ", 0) != 0, all[i].has_value()) << texts[i];
}

TEST(ParamNameTable, FindsWhatWasEnteredThroughGrowthAndClearing)
{
    ParamNameTable table;
    EXPECT_EQ(nullptr, table.Find("anything"));
    const std::vector<std::string> names = {"", "a", "b", "ab", "ba", "Filter Cutoff", "Filter Cutoff 2"};
    for (std::size_t i = 0; i < names.size(); ++i)
        table.Insert(names[i], static_cast<std::uint32_t>(i) * 10u);
    std::vector<std::string> more;
    for (int i = 0; i < 500; ++i)
        more.push_back("n" + std::to_string(i));
    for (std::size_t i = 0; i < more.size(); ++i)
        table.Insert(more[i], static_cast<std::uint32_t>(1000 + i));
    EXPECT_EQ(names.size() + more.size(), table.size());
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        const std::uint32_t* id = table.Find(names[i]);
        ASSERT_NE(nullptr, id) << '"' << names[i] << '"';
        EXPECT_EQ(static_cast<std::uint32_t>(i) * 10u, *id);
    }
    for (std::size_t i = 0; i < more.size(); ++i)
    {
        const std::uint32_t* id = table.Find(more[i]);
        ASSERT_NE(nullptr, id) << more[i];
        EXPECT_EQ(static_cast<std::uint32_t>(1000 + i), *id);
    }
    EXPECT_EQ(nullptr, table.Find("Filter"));
    EXPECT_EQ(nullptr, table.Find("n500"));
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(nullptr, table.Find("a"));
    table.reserve(100);
    table.Insert("a", 7u);
    ASSERT_NE(nullptr, table.Find("a"));
    EXPECT_EQ(7u, *table.Find("a"));
    // An empty view without characters is the empty name.
    EXPECT_EQ(nullptr, table.Find(""));
    table.Insert(std::string_view(), 9u);
    ASSERT_NE(nullptr, table.Find(""));
    EXPECT_EQ(9u, *table.Find(""));
    EXPECT_EQ(7u, *table.Find("a"));
}

TEST(ParamNameTable, EveryChangeGivesARevisionNoTableHadBefore)
{
    // Ids kept beside a revision are taken for the table's answers as long as it keeps it.
    ParamNameTable table;
    ParamNameTable other;
    EXPECT_EQ(table.Revision(), other.Revision()) << "empty tables answer alike";
    std::set<std::uint64_t> seen{table.Revision()};
    const auto renewed = [&seen](const ParamNameTable& changed) { return seen.insert(changed.Revision()).second; };
    table.Insert("a", 1u);
    EXPECT_TRUE(renewed(table));
    // The same entry in another table is another revision: the two may part later.
    other.Insert("a", 1u);
    EXPECT_TRUE(renewed(other));
    table.Insert("b", 2u);
    EXPECT_TRUE(renewed(table));
    // Growth moves the entries, not the answers.
    const std::uint64_t beforeGrowth = table.Revision();
    table.reserve(1000);
    EXPECT_EQ(beforeGrowth, table.Revision());
    for (int i = 0; i < 200; ++i)
        table.Insert("n" + std::to_string(i), static_cast<std::uint32_t>(10 + i));
    EXPECT_TRUE(renewed(table));
    const ParamNameTable copy = table;
    EXPECT_EQ(copy.Revision(), table.Revision());
    ASSERT_NE(nullptr, copy.Find("n7"));
    // Cleared and filled again with the same names under other ids: a new revision each time.
    table.clear();
    EXPECT_TRUE(renewed(table));
    table.Insert("a", 2u);
    table.Insert("b", 1u);
    EXPECT_TRUE(renewed(table));
    // The table moved to keeps the answers and their revision; the one moved from takes one of
    // its own.
    const std::uint64_t beforeMove = table.Revision();
    ParamNameTable moved = std::move(table);
    EXPECT_EQ(beforeMove, moved.Revision());
    EXPECT_EQ(2u, *moved.Find("a"));
    EXPECT_TRUE(renewed(table));
    ParamNameTable assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(renewed(moved));
    EXPECT_EQ(1u, *assigned.Find("b"));
}

TEST(ParamNameTable, NamesDifferingInOneByteAnywhereStartFromSlotsOfTheirOwn)
{
    // The product's names share long beginnings and differ late, often in their last bytes
    // past a multiple of eight: every byte must reach the low bits a table starts from.
    const std::string base = "LayerA_InsertFx1_StereoPan_MultibandSplitter_LowMidCrossover";
    for (std::size_t length = 1; length <= base.size(); ++length)
    {
        const std::string name = base.substr(0, length);
        const std::uint32_t hash = ParamNameTable::HashOf(name);
        EXPECT_NE(0u, hash & 0x80000000u);
        for (std::size_t at = 0; at < length; ++at)
        {
            std::string other = name;
            other[at] = static_cast<char>(other[at] ^ 0x01);
            EXPECT_NE(hash & 4095u, ParamNameTable::HashOf(other) & 4095u) << name << " / " << other;
        }
        // A name and the same name with a zero byte more.
        EXPECT_NE(hash & 4095u, ParamNameTable::HashOf(name + std::string(1, '\0')) & 4095u) << name;
    }
    std::set<std::uint32_t> starts;
    std::size_t count = 0;
    for (int macro = 1; macro <= 8; ++macro)
        for (int row = 1; row <= 32; ++row)
            for (const char* field : {"_CurveX", "_CurveY", "_RangeStart", "_RangeEnd"})
                for (int point = 1; point <= 16; ++point)
                {
                    const std::string name = "Macro" + std::to_string(macro) + "_Mapped" + std::to_string(row) + field +
                                             std::to_string(point);
                    starts.insert(ParamNameTable::HashOf(name) & 4095u);
                    ++count;
                }
    // 16,384 names over 4,096 starting slots: a uniform spread leaves about 75 of them unused.
    EXPECT_EQ(16384u, count);
    EXPECT_GT(starts.size(), 3950u);
}

TEST(ParameterDescriptor, FlagWordsReadAsTheWordsWritten)
{
    ParameterDescriptor d;
    EXPECT_EQ(ParameterDescriptor::kDefaultFlags, std::uint64_t(d.mFlags));
    const std::uint64_t highest = std::uint64_t(Flag::kParamTransferTarget) | Flag::kSavedInState;
    d.mFlags = highest;
    d.mFlags |= Flag::kHideOnMono;
    d.mFlags &= ~std::uint64_t(Flag::kSavedInState);
    EXPECT_EQ(std::uint64_t(Flag::kParamTransferTarget) | Flag::kHideOnMono, std::uint64_t(d.mFlags));
    d.mMappingFlags = 0xFFFFFFFFu;
    EXPECT_EQ(0xFFFFFFFFu, std::uint64_t(d.mMappingFlags));
    EXPECT_TRUE(d.IsMappingRelated());
    // Bits from 32 up are not flags: a word holding them keeps its lower half.
    d.mMappingFlags = (std::uint64_t(1) << 40) | ParameterDescriptor::kMappable;
    EXPECT_EQ(std::uint64_t(ParameterDescriptor::kMappable), std::uint64_t(d.mMappingFlags));
}

TEST(EngineIdTable, AnswersAsAnOrderedMapThroughGrowthAndClearing)
{
    EngineIdTable table;
    std::map<std::uint32_t, std::int32_t> expected;
    EXPECT_EQ(table.end(), table.find(0));
    EXPECT_EQ(0u, table.count(7));
    EXPECT_THROW(table.at(7), std::out_of_range);
    // Dense ids, the ends of the range, multiples of a power of two (which meet
    // in a small table) and ids entered twice.
    std::vector<std::uint32_t> keys = {0u, 0xFFFFFFFFu, 0x80000000u, 1u};
    for (std::uint32_t i = 0; i < 3000; ++i)
        keys.push_back(i * 3u + 2u);
    for (std::uint32_t i = 0; i < 300; ++i)
        keys.push_back(i << 16);
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        const std::int32_t value = static_cast<std::int32_t>(i) - 5;
        table[keys[i]] = value;
        expected[keys[i]] = value;
    }
    table[5u] = 11;
    expected[5u] = 11;
    table[5u] = 12;
    expected[5u] = 12;
    EXPECT_EQ(expected.size(), table.size());
    for (const auto& [key, value] : expected)
    {
        const auto found = table.find(key);
        ASSERT_NE(table.end(), found) << key;
        EXPECT_EQ(key, found->first);
        EXPECT_EQ(value, found->second) << key;
        EXPECT_EQ(value, table.at(key));
        EXPECT_EQ(1u, table.count(key));
    }
    for (const std::uint32_t missing : {3u, 4u, 0xFFFFFFFEu, 0x7FFFFFFFu, 9001u})
        EXPECT_EQ(expected.count(missing), table.count(missing)) << missing;
    EXPECT_EQ(0, table[3u]);
    EXPECT_EQ(expected.size() + 1, table.size());
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.end(), table.find(0));
    table[42u] = 1;
    EXPECT_EQ(1, table.at(42u));
}

TEST(ParameterDescriptor, RepeatedTextsAreKeptOnceAndCopiesStayApart)
{
    // Built from separate buffers, as the contents reader makes them.
    const std::string longGroup = std::string("Oscillator ") + "Section Parameters";
    ParameterDescriptors first;
    ParameterDescriptors second;
    ParameterDescriptor a = Descriptor("Cutoff");
    a.mGroupName = longGroup;
    a.mUnit = std::string("H") + "z";
    ParameterDescriptor b = Descriptor("Cutoff");
    b.mGroupName = std::string_view(longGroup.data(), longGroup.size());
    b.mUnit = "Hz";
    AddVst(first, a);
    AddVst(second, b);
    const ParameterDescriptor& inFirst = first.GetDescriptor(0);
    const ParameterDescriptor& inSecond = second.GetDescriptor(0);
    EXPECT_EQ(longGroup, inSecond.mGroupName);
    EXPECT_EQ(&inFirst.mGroupName.str(), &inSecond.mGroupName.str());
    EXPECT_EQ(&inFirst.mUnit.str(), &inSecond.mUnit.str());
    EXPECT_TRUE(inFirst.mTextDesc.empty());
    EXPECT_EQ(&inFirst.mTextDesc.str(), &inSecond.mShortDisplayName.str());

    // A changed copy leaves the original's text alone.
    ParameterDescriptor copy = inFirst;
    copy.mUnit = "dB";
    copy.mGroupName = "";
    EXPECT_EQ("Hz", inFirst.mUnit);
    EXPECT_EQ(longGroup, inFirst.mGroupName);
    EXPECT_EQ("dB", copy.mUnit);
    EXPECT_TRUE(copy.mGroupName.empty());
    EXPECT_NE(copy.mUnit, inFirst.mUnit);
}

TEST(ParameterDescriptor, TextsKeptFromManyThreadsAgree)
{
    constexpr int kThreads = 4;
    constexpr int kTexts = 200;
    std::vector<std::vector<const std::string*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kTexts; ++i)
            {
                ParameterDescriptor d;
                d.mProcessorParamName = "Shared processor parameter " + std::to_string(i);
                seen[static_cast<std::size_t>(t)].push_back(&d.mProcessorParamName.str());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[0], seen[static_cast<std::size_t>(t)]) << "thread " << t;
    EXPECT_EQ("Shared processor parameter 7", *seen[0][7]);
}

TEST(ParameterDescriptor, KeptTextsStayInPlaceWhileThePoolGrows)
{
    // Enough new texts to make the pool's table grow several times: every text
    // handed out earlier stays where it was, with its characters.
    constexpr int kTexts = 20000;
    std::vector<const std::string*> kept;
    for (int i = 0; i < kTexts; ++i)
    {
        ParameterDescriptor d;
        d.mProcessorParamName = "Growing pool text " + std::to_string(i);
        kept.push_back(&d.mProcessorParamName.str());
    }
    for (int i = 0; i < kTexts; ++i)
    {
        const std::string text = "Growing pool text " + std::to_string(i);
        ParameterDescriptor again;
        again.mProcessorParamName = std::string_view(text);
        ASSERT_EQ(kept[static_cast<std::size_t>(i)], &again.mProcessorParamName.str()) << text;
        ASSERT_EQ(text, *kept[static_cast<std::size_t>(i)]);
    }
    // A text that only begins like a kept one is a text of its own.
    ParameterDescriptor prefix;
    prefix.mProcessorParamName = "Growing pool text 1";
    ParameterDescriptor longer;
    longer.mProcessorParamName = "Growing pool text 10";
    EXPECT_NE(&prefix.mProcessorParamName.str(), &longer.mProcessorParamName.str());
    EXPECT_EQ("Growing pool text 10", longer.mProcessorParamName);
}

TEST(ParameterDescriptor, EqualMappingsAreKeptOnceAndChangesStayApart)
{
    using Quilvane::MappingTools::CreatePotardMappingFromText;
    using Quilvane::MappingTools::PotardMapping;
    struct Case
    {
        const char* mText;
        float mMinimum;
        float mMaximum;
    };
    const Case cases[] = {{"linear", 0.0f, 1.0f},      {"linear", -1.0f, 1.0f}, {"Exp(4)", 20.0f, 20000.0f},
                          {"Exp(3)", 20.0f, 20000.0f}, {"VuMeter", 0.0f, 1.0f}, {"X(2)", 0.0f, 1.0f},
                          {"X(2)", -0.0f, 1.0f}};
    std::vector<const PotardMapping*> kept;
    for (const Case& c : cases)
    {
        const PotardMapping plain = CreatePotardMappingFromText(c.mText, 2, c.mMinimum, c.mMaximum);
        ParameterDescriptor a;
        ParameterDescriptor b;
        a.mMapping = plain;
        b.mMapping = CreatePotardMappingFromText(c.mText, 2, c.mMinimum, c.mMaximum);
        EXPECT_EQ(&a.mMapping.get(), &b.mMapping.get()) << c.mText;
        for (const float position : {0.0f, 0.1f, 0.5f, 0.93f, 1.0f})
            EXPECT_EQ(plain.GetValue(position), a.mMapping.GetValue(position)) << c.mText;
        EXPECT_EQ(plain.GetPosition(c.mMaximum * 0.3f), a.mMapping.GetPosition(c.mMaximum * 0.3f)) << c.mText;
        EXPECT_EQ(plain.GetAlternative(), a.mMapping.GetAlternative()) << c.mText;
        EXPECT_EQ(plain.IsRaw(), a.mMapping.IsRaw()) << c.mText;
        for (const PotardMapping* other : kept)
            EXPECT_NE(other, &a.mMapping.get()) << c.mText << " shares a different mapping";
        kept.push_back(&a.mMapping.get());
    }

    // A change of one holder is a mapping of its own; the other keeps its own.
    ParameterDescriptor a;
    ParameterDescriptor b;
    a.mMapping = CreatePotardMappingFromText("Exp(4)", 2, 20.0f, 20000.0f);
    b.mMapping = a.mMapping;
    b.mMapping.SetRange(1.0f, 10.0f);
    b.mMapping.SetInverted(true);
    b.mMapping.SetUserValues(5, 6);
    EXPECT_EQ(20.0f, a.mMapping.GetMinimum());
    EXPECT_FALSE(a.mMapping.IsInverted());
    EXPECT_EQ(CreatePotardMappingFromText("Exp(4)", 2, 20.0f, 20000.0f).GetFirstUserValue(),
              a.mMapping.GetFirstUserValue());
    EXPECT_EQ(1.0f, b.mMapping.GetMinimum());
    EXPECT_EQ(10.0f, b.mMapping.GetMaximum());
    EXPECT_TRUE(b.mMapping.IsInverted());
    EXPECT_EQ(6, b.mMapping.GetSecondUserValue());
    EXPECT_NE(&a.mMapping.get(), &b.mMapping.get());
    // Changed back, it is the first one's again.
    b.mMapping.SetRange(20.0f, 20000.0f);
    b.mMapping.SetInverted(false);
    b.mMapping.SetUserValues(a.mMapping.GetFirstUserValue(), a.mMapping.GetSecondUserValue());
    EXPECT_EQ(&a.mMapping.get(), &b.mMapping.get());

    // A fresh descriptor's mapping is PotardMapping's default.
    const PotardMapping linear;
    const ParameterDescriptor fresh;
    EXPECT_TRUE(linear.HoldsSameAs(fresh.mMapping));
    EXPECT_EQ(&fresh.mMapping.get(), &ParameterDescriptor().mMapping.get());
}

TEST(ParameterDescriptors, OutOfRangeLookups)
{
    testsupport::LogLinesCapture capture({"internal"});
    ParameterDescriptors set;
    AddVst(set, Descriptor("a"));
    AddInternal(set, Descriptor("b"));

    EXPECT_EQ("a", set.GetDescriptor(0).mName);
    EXPECT_EQ("b", set.GetDescriptor(kInternalParamFlag).mName);
    EXPECT_TRUE(set.GetDescriptor(1).mName.empty());
    EXPECT_TRUE(set.GetDescriptor(kInternalParamFlag | 1).mName.empty());
    if (capture.Active())
    {
        const auto vst = capture.LinesWith("[GetDescriptor] out of range vst param id ");
        ASSERT_EQ(1u, vst.size());
        EXPECT_NE(std::string::npos, vst[0].find("[LOG] ## inId = 1"));
        EXPECT_NE(std::string::npos, vst[0].find("[LOG] ## mVstParamDescriptors.size() = 1"));
        const auto internal = capture.LinesWith("out of range internal param idx ");
        ASSERT_EQ(1u, internal.size());
        EXPECT_NE(std::string::npos, internal[0].find("[LOG] ## param_idx = 1"));
        EXPECT_NE(std::string::npos, internal[0].find("[LOG] ## mInternalParamDescriptors.size() = 1"));
    }
    EXPECT_EQ("a", set.GetDescriptorForQuilvaneMandatoryParameter(0).mName);
    EXPECT_THROW(set.GetDescriptorForQuilvaneMandatoryParameter(7), Quilvane::CException);
    EXPECT_THROW(set.GetDescriptorForQuilvaneMandatoryParameter(kInternalParamFlag | 7), Quilvane::CException);
}

TEST(ParameterDescriptors, ReservedParameters)
{
    ParameterDescriptors set;
    for (int i = 0; i < 100; ++i)
        AddVst(set, Descriptor("v" + std::to_string(i)));
    for (int i = 0; i < 70; ++i)
        AddInternal(set, Descriptor("i" + std::to_string(i)));

    const struct
    {
        std::uint32_t id;
        bool reserved;
    } withoutHelpers[] = {{0, false},
                          {5, false},
                          {6, true},
                          {99, true},
                          {kInternalParamFlag | 6, false},
                          {kInternalParamFlag | 7, true},
                          {kInternalParamFlag | 69, true}};
    for (const auto& c : withoutHelpers)
        EXPECT_EQ(c.reserved, set.IsReservedParam(c.id)) << c.id;

    set.mFirstMIDIHelper = 194;
    const struct
    {
        std::uint32_t id;
        bool reserved;
    } withHelpers[] = {{6, false}, {99, false}, {100, true}, {194, true}, {2000, true}};
    for (const auto& c : withHelpers)
        EXPECT_EQ(c.reserved, set.IsReservedParam(c.id)) << c.id;

    // Fewer internal parameters than reserved ones: the unsigned bound reserves none.
    ParameterDescriptors small;
    AddInternal(small, Descriptor("only"));
    EXPECT_FALSE(small.IsReservedParam(kInternalParamFlag));
}

TEST(ParameterDescriptors, ProcessorBinding)
{
    testsupport::LogLinesCapture capture({"parameters"});
    ParameterDescriptors set;
    const std::uint32_t a = AddVst(set, Descriptor("a"));
    const std::uint32_t b = AddVst(set, Descriptor("b"));
    const std::uint32_t c = AddInternal(set, Descriptor("c"));

    EXPECT_TRUE(set.SetDescriptorPlugInsBinding(a, std::nullopt, 40));
    EXPECT_TRUE(set.SetDescriptorPlugInsBinding(b, std::nullopt, 40)); // the later binding wins
    EXPECT_TRUE(set.SetDescriptorPlugInsBinding(c, 77u, 41));
    EXPECT_EQ(static_cast<std::int32_t>(b), set.mEngineIdToParamId.at(40));
    EXPECT_EQ(static_cast<std::int32_t>(c), set.mEngineIdToParamId.at(41));
    EXPECT_EQ(static_cast<std::int32_t>(c), set.mEngineIdToParamId.at(77));
    EXPECT_EQ(40u, set.GetDescriptor(a).mEngineParamId);
    EXPECT_EQ(std::optional<std::uint32_t>(77), set.GetDescriptor(c).mSecondEngineParamId);
    // An absent second id leaves the field as it was.
    EXPECT_TRUE(set.SetDescriptorPlugInsBinding(c, std::nullopt, 42));
    EXPECT_EQ(std::optional<std::uint32_t>(77), set.GetDescriptor(c).mSecondEngineParamId);

    EXPECT_FALSE(set.SetDescriptorPlugInsBinding(9, std::nullopt, 50));
    EXPECT_FALSE(set.SetDescriptorPlugInsBinding(kInternalParamFlag | 9, std::nullopt, 51));
    EXPECT_EQ(0u, set.mEngineIdToParamId.count(50));
    EXPECT_TRUE(set.SetShouldBeSentToEngine(a, false));
    EXPECT_EQ(3, set.GetDescriptor(a).mTarget);
    EXPECT_TRUE(set.SetShouldBeSentToEngine(a, true));
    EXPECT_EQ(0, set.GetDescriptor(a).mTarget);
    EXPECT_FALSE(set.SetShouldBeSentToEngine(5, true));
    if (capture.Active())
    {
        const auto vst = capture.LinesWith("[SetDescriptorPlugInsBinding] out of range vst param index ");
        ASSERT_EQ(1u, vst.size());
        EXPECT_NE(std::string::npos, vst[0].find("[LOG] ## inParamId = 9"));
        EXPECT_EQ(1u, capture.LinesWith("[SetDescriptorPlugInsBinding] out of range internal param index ").size());
        EXPECT_EQ(1u, capture.LinesWith("[LOG] ## param_index = 9").size());
        EXPECT_EQ(1u, capture.LinesWith("[SetShouldBeSentToEngine] out of range vst param index ").size());
    }
}

TEST(ParameterDescriptors, MidiCCHelpers)
{
    testsupport::LogLinesCapture capture({"parameters"});
    ParameterDescriptors set;
    const std::uint32_t bend = AddVst(set, Descriptor("VST3_PitchBend"));
    const std::uint32_t touch = AddVst(set, Descriptor("VST3_AfterTouch"));
    std::uint32_t channels[3];
    for (int n = 1; n <= 3; ++n)
        channels[n - 1] = AddVst(set, Descriptor("Channel" + std::to_string(n) + "_VST3_AfterTouch"));

    set.AddMidiCCHelper("VST3_PitchBend", 129); // no channel variants: entry 0 only, nothing logged
    set.AddMidiCCHelper("VST3_AfterTouch", 128);
    set.AddMidiCCHelper("Unknown", 7);

    ASSERT_EQ(1u, set.mMidiCCHelpers.at(129).size());
    EXPECT_EQ(bend, set.mMidiCCHelpers.at(129)[0].mVstIndex);
    const auto& entries = set.mMidiCCHelpers.at(128);
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(touch, entries[0].mVstIndex);
    for (int n = 0; n < 3; ++n)
    {
        EXPECT_EQ(channels[n], entries[n + 1].mVstIndex);
        EXPECT_TRUE(entries[n + 1].mPresent);
    }
    EXPECT_EQ(0u, set.mMidiCCHelpers.count(7));
    for (const std::uint32_t id : {bend, touch, channels[0], channels[2]})
    {
        const ParameterDescriptor& d = set.GetDescriptor(id);
        EXPECT_EQ(0, d.mVstFlags) << d.mName;
        EXPECT_FALSE(d.HasFlag(Flag::kMidiAssignable)) << d.mName;
        EXPECT_TRUE(d.mIsMidiCCHelper) << d.mName;
    }
    if (capture.Active())
    {
        EXPECT_EQ(1u, capture.LinesWith("A MIDI channel VST3 param is missing: ").size());
        EXPECT_EQ(1u, capture.LinesWith("A MIDI channel VST3 param is missing: Channel4_VST3_AfterTouch").size());
    }

    set.AddMidiControllerParam("VST3_PitchBend", -1, 129);
    set.AddMidiControllerParam("Channel2_VST3_AfterTouch", 2, 128);
    set.AddMidiControllerParam("Channel3_VST3_AfterTouch", 2, 128); // overwrites
    set.AddMidiControllerParam("Unknown", 1, 74);
    EXPECT_EQ(static_cast<std::int32_t>(bend), (set.mMidiControllerParams.at({-1, 129})));
    EXPECT_EQ(static_cast<std::int32_t>(channels[2]), (set.mMidiControllerParams.at({2, 128})));
    EXPECT_EQ(2u, set.mMidiControllerParams.size());
}

TEST(ParameterDescriptors, ItemListsAndCustomMappings)
{
    ParameterDescriptors set;
    ParamItemList* first = set.NewItemList();
    ParamItemList* second = set.NewItemList();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->mTexts.empty());
    EXPECT_TRUE(first->mAutomaticValues);
    EXPECT_EQ(2u, set.mItemLists.size());

    set.AddCustomMapping("curve", nullptr);
    try
    {
        set.AddCustomMapping("curve", nullptr);
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_EQ(0, std::string(error.what()).rfind("Custom mapping 'curve' already defined", 0));
    }
}

TEST(ParameterDescriptors, EqualReadItemListsAreKeptOnce)
{
    struct Case
    {
        const char* mWhat;
        std::vector<std::string> mTexts;
        std::vector<std::int32_t> mValues;
        bool mAutomatic;
        bool mShared;
    };
    const std::vector<std::string> offOn{"Off", "On"};
    const std::vector<Case> cases{
        {"the same texts and values", offOn, {0, 1}, true, true},
        {"other values", offOn, {0, 2}, false, false},
        {"stated values", offOn, {0, 1}, false, false},
        {"other texts", {"Off", "Of"}, {0, 1}, true, false},
        {"one text more", {"Off", "On", "Auto"}, {0, 1, 2}, true, false},
        {"no texts", {}, {}, true, false},
    };
    for (const Case& entry : cases)
    {
        ParameterDescriptors set;
        const auto fill = [&set](const std::vector<std::string>& texts, const std::vector<std::int32_t>& values,
                                 bool automatic) {
            ParamItemList* list = set.NewItemList();
            list->mTexts = texts;
            list->mProcessorValues = values;
            list->mAutomaticValues = automatic;
            return list;
        };
        ParamItemList* first = set.ShareItemList(fill(offOn, {0, 1}, true));
        ParamItemList* unshared = fill(offOn, {0, 1}, true);
        // A list read inside the second one is added after it and stays.
        ParamItemList* second = fill(entry.mTexts, entry.mValues, entry.mAutomatic);
        ParamItemList* inner = set.NewItemList();
        ParamItemList* kept = set.ShareItemList(second);
        EXPECT_EQ(kept == first, entry.mShared) << entry.mWhat;
        EXPECT_EQ(set.mItemLists.size(), entry.mShared ? 3u : 4u) << entry.mWhat;
        EXPECT_EQ(kept->mTexts, entry.mTexts) << entry.mWhat;
        EXPECT_EQ(kept->mProcessorValues, entry.mValues) << entry.mWhat;
        EXPECT_EQ(kept->mAutomaticValues, entry.mAutomatic) << entry.mWhat;
        const auto owned = [&set](const ParamItemList* list) {
            return std::any_of(set.mItemLists.begin(), set.mItemLists.end(),
                               [list](const auto& item) { return item.get() == list; });
        };
        EXPECT_TRUE(owned(first) && owned(unshared) && owned(inner) && owned(kept)) << entry.mWhat;
        // Passing a kept list again answers it as it is.
        EXPECT_EQ(set.ShareItemList(kept), kept) << entry.mWhat;
        // Once the tables are fitted, later lists are not matched with earlier ones.
        set.FitTables();
        EXPECT_NE(set.ShareItemList(fill(offOn, {0, 1}, true)), first) << entry.mWhat;
    }
}

TEST(ParameterDescriptors, FirstMidiHelperOfAnInstrument)
{
    testsupport::LogLinesCapture capture({"internal"});
    const std::uint32_t instrument = paramtest::FreshInstrument();
    EXPECT_EQ(0xFFFFFFFFu, ParameterDescriptors::GetFirstMIDICCHelperVstIndex(instrument));
    if (capture.Active())
    {
        const auto lines = capture.LinesWith("Condition failed  => mFirstMIDIHelper != static_cast<uint32_t>(~0)");
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos,
                  lines[0].find("First midi helper index is not initialized ParameterDescriptors.cpp:"));
        EXPECT_NE(std::string::npos, lines[0].find(" [GetFirstMIDICCHelperVstIndex] "));
    }
    paramtest::SetOf(instrument).mFirstMIDIHelper = 194;
    EXPECT_EQ(194u, ParameterDescriptors::GetFirstMIDICCHelperVstIndex(instrument));
    EXPECT_EQ(0xFFFFFFFFu, ParameterDescriptors::GetFirstMIDICCHelperVstIndex(999));
    if (capture.Active())
    {
        EXPECT_EQ(1u, capture.LinesWith("First midi helper index is not initialized").size());
    }
}

TEST(ParameterDescriptors, EntriesByNameCoverBothListsInNameOrder)
{
    ParameterDescriptors set;
    AddVst(set, Descriptor("Osc Pitch"));
    AddInternal(set, Descriptor("Arp Rate"));
    AddVst(set, Descriptor("Cutoff"));
    AddInternal(set, Descriptor("Zoom"));
    AddVst(set, Descriptor("Arp"));
    const ParameterDescriptors::DescriptorEntries* byName = set.GetEntriesByName();
    ASSERT_NE(nullptr, byName);
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {{"Arp", 2u},
                                                                         {"Arp Rate", 0u | kInternalParamFlag},
                                                                         {"Cutoff", 1u},
                                                                         {"Osc Pitch", 0u},
                                                                         {"Zoom", 1u | kInternalParamFlag}};
    ASSERT_EQ(expected.size(), byName->size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].first, (*byName)[i].second->mName) << i;
        EXPECT_EQ(expected[i].second, (*byName)[i].first) << i;
        EXPECT_EQ(&set.GetDescriptor((*byName)[i].first), (*byName)[i].second) << i;
    }
    // A set that grew after the order was taken has no order to give.
    AddVst(set, Descriptor("Late"));
    EXPECT_EQ(nullptr, set.GetEntriesByName());
}

TEST(ParameterDescriptors, EntriesByNameFollowTheNamesBytesForThreadsAskingTogether)
{
    // Prefixes, case, digits, spaces, bytes above 127 and long shared beginnings, spread over
    // both lists in an order unrelated to the names'.
    const std::vector<std::string> names = {"Layer A Synth 1 Osc 2 Pitch",
                                            "Layer A Synth 1 Osc 2 Pitch Fine",
                                            "layer a",
                                            "Layer A Synth 1 Osc 10 Pitch",
                                            "Layer A Synth 1 Osc 2",
                                            "Z",
                                            "Layer A Synth 1 Osc 2 Pitch ",
                                            "\u00e9cho",
                                            "Layer A",
                                            "A",
                                            "Layer A Synth 1 Osc 2 PitcH",
                                            "0 Master"};
    ParameterDescriptors set;
    std::vector<std::pair<std::string, std::uint32_t>> expected;
    for (std::size_t i = 0; i < names.size(); ++i)
        expected.emplace_back(names[i],
                              i % 3 == 1 ? AddInternal(set, Descriptor(names[i])) : AddVst(set, Descriptor(names[i])));
    // Many more names with one long beginning, so that the order is made of comparisons
    // that run deep into the texts.
    for (int i = 0; i < 3000; ++i)
    {
        const std::string name = "Layer B Sample Engine Part Modulation Slot " + std::to_string((i * 7919) % 3000);
        expected.emplace_back(name, i % 2 == 0 ? AddVst(set, Descriptor(name)) : AddInternal(set, Descriptor(name)));
    }
    std::sort(expected.begin(), expected.end());

    // Every thread asks at once, before any order was taken: all get the one order.
    constexpr int kThreads = 8;
    std::vector<const ParameterDescriptors::DescriptorEntries*> answers(kThreads, nullptr);
    wrappertest::RunTogether(kThreads, [&](int t) { answers[static_cast<std::size_t>(t)] = set.GetEntriesByName(); });
    const ParameterDescriptors::DescriptorEntries* byName = answers[0];
    ASSERT_NE(nullptr, byName);
    for (const ParameterDescriptors::DescriptorEntries* answer : answers)
        EXPECT_EQ(byName, answer);
    ASSERT_EQ(expected.size(), byName->size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_EQ(expected[i].second, (*byName)[i].first) << i << " " << expected[i].first;
        ASSERT_EQ(expected[i].first, (*byName)[i].second->mName) << i;
    }
}
