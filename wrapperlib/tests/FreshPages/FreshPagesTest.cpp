// Tables kept in fresh zero pages: they read as zeros, take memory only for
// the pages written, and the block records and the rebufferizer's value
// memory built on them behave as plain zeroed tables.

#include "Memory/FreshPages.h"
#include "Processing/ProcessDataQueues.h"
#include "Processing/ProcessDataWithBuffers.h"
#include "Processing/RememberedValues.h"

#include "../../../basictools/tests/ResidentPages.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

using namespace Quilvane::WrapperLib;
using residentpages::ResidentPages;

namespace
{
/** Counts its constructions and destructions; its table is left as the pages hold it. */
struct CountedTable
{
    static inline int sMade = 0;
    static inline int sGone = 0;
    CountedTable() { ++sMade; }
    ~CountedTable() { ++sGone; }
    std::uint32_t mHeader = 5;
    std::uint8_t mTable[1u << 20];
};

struct ThrowingTable
{
    ThrowingTable() { throw std::runtime_error("refused"); }
    std::uint8_t mTable[1u << 16];
};
} // namespace

TEST(FreshPages, ATableTakesPagesOnlyWhereItIsWritten)
{
    constexpr std::size_t kCount = 1u << 20; // 8 MB of 64-bit entries
    FreshArray<std::uint64_t> table = MakeFreshArray<std::uint64_t>(kCount);
    EXPECT_EQ(ResidentPages(table.get(), kCount * sizeof(std::uint64_t)), 0u);
    table[12345] = 7;
    table[kCount - 1] = 9;
    EXPECT_EQ(ResidentPages(table.get(), kCount * sizeof(std::uint64_t)), 2u);
    std::uint64_t sum = 0;
    for (std::size_t index = 0; index < kCount; ++index)
        sum += table[index];
    EXPECT_EQ(sum, 16u);
    EXPECT_EQ(table[12344], 0u);
    // An empty table is a valid one.
    EXPECT_NO_THROW(MakeFreshArray<std::uint32_t>(0));
}

TEST(FreshPages, AFreshBlockRecordHoldsNoListPagesAndItsEntriesReadAsZeros)
{
    ProcessDataWithBuffers record;
    ParameterChange* parameters = record.ParameterInputStorage();
    EXPECT_EQ(ResidentPages(parameters, ProcessDataCapacity::kParameterInput * sizeof(ParameterChange)), 0u);
    EXPECT_EQ(ResidentPages(record.MidiInputStorage(), ProcessDataCapacity::kMidiInput * sizeof(MidiRecord)), 0u);
    EXPECT_EQ(
        ResidentPages(record.ParameterOutputStorage(), ProcessDataCapacity::kParameterOutput * sizeof(ParameterChange)),
        0u);
    // The slot lists' headers are the one page written.
    EXPECT_LE(ResidentPages(record.DataInputStorage(), ProcessDataCapacity::kDataInput * sizeof(DataPacket)), 1u);
    EXPECT_EQ(record.SlotMidiOutputList(3)->records, record.SlotMidiOutputStorage(3));
    EXPECT_EQ(record.parametersIn.records, parameters);
    EXPECT_EQ(record.parametersIn.count, 0u);

    EXPECT_TRUE(AppendParameter(record.parametersIn, ProcessDataCapacity::kParameterInput, {42, 3, 0.25f}));
    EXPECT_EQ(record.parametersIn.count, 1u);
    EXPECT_EQ(parameters[0].id, 42);
    EXPECT_EQ(parameters[0].value, 0.25f);
    EXPECT_EQ(parameters[1].id, 0);
    EXPECT_EQ(ResidentPages(parameters, ProcessDataCapacity::kParameterInput * sizeof(ParameterChange)), 1u);
}

TEST(FreshPages, RememberedValuesFillClearAndFillAgain)
{
    RememberedValues remembered(4096);
    EXPECT_EQ(remembered.Capacity(), 4096u);
    for (const std::uint32_t round : {1u, 2u})
    {
        for (std::int32_t id = 0; id < 4096; ++id)
        {
            RememberedValues::Entry* entry = remembered.FindOrAdd(id * 7 + static_cast<std::int32_t>(round));
            ASSERT_NE(entry, nullptr) << id;
            EXPECT_EQ(entry->mFrame, RememberedValues::kNoFrame);
            EXPECT_TRUE(std::isnan(entry->mSentValue));
            entry->mValue = static_cast<float>(id);
        }
        EXPECT_EQ(remembered.FindOrAdd(-5), nullptr) << "full";
        remembered.RemoveIf([](const RememberedValues::Entry& entry) { return entry.mId % 2 == 0; });
        for (std::int32_t id = 0; id < 4096; ++id)
        {
            const std::int32_t key = id * 7 + static_cast<std::int32_t>(round);
            RememberedValues::Entry* entry = remembered.Find(key);
            if (key % 2 == 0)
            {
                EXPECT_EQ(entry, nullptr) << key;
                continue;
            }
            ASSERT_NE(entry, nullptr) << key;
            EXPECT_EQ(entry->mValue, static_cast<float>(id));
        }
        remembered.Clear();
        EXPECT_EQ(remembered.Size(), 0u);
        EXPECT_EQ(remembered.Find(1 * 7 + static_cast<std::int32_t>(round)), nullptr);
    }
}

// The index names entries in 16 bits: a table of the largest capacity finds every
// one of its ids, before and after removals move entries, and a larger one is refused.
TEST(FreshPages, RememberedValuesOfTheLargestCapacityFindEveryId)
{
    constexpr std::uint32_t kCapacity = RememberedValues::kLargestCapacity;
    RememberedValues remembered(kCapacity);
    const auto idOf = [](std::uint32_t index) { return static_cast<std::int32_t>(index * 40503u) - 1000000; };
    for (std::uint32_t index = 0; index < kCapacity; ++index)
    {
        RememberedValues::Entry* entry = remembered.FindOrAdd(idOf(index));
        ASSERT_NE(entry, nullptr) << index;
        entry->mValue = static_cast<float>(index);
    }
    EXPECT_EQ(remembered.Size(), kCapacity);
    EXPECT_EQ(remembered.FindOrAdd(idOf(kCapacity)), nullptr) << "full";
    // Every third entry goes: the last entries move into the freed places.
    remembered.RemoveIf(
        [](const RememberedValues::Entry& entry) { return static_cast<std::uint32_t>(entry.mValue) % 3 == 0; });
    for (std::uint32_t index = 0; index < kCapacity; ++index)
    {
        RememberedValues::Entry* entry = remembered.Find(idOf(index));
        if (index % 3 == 0)
        {
            ASSERT_EQ(entry, nullptr) << index;
            continue;
        }
        ASSERT_NE(entry, nullptr) << index;
        ASSERT_EQ(entry->mId, idOf(index));
        ASSERT_EQ(entry->mValue, static_cast<float>(index)) << index;
    }
    // The freed places take new ids up to the capacity again.
    for (std::uint32_t index = 0; index < kCapacity; index += 3)
        ASSERT_NE(remembered.FindOrAdd(idOf(index + kCapacity)), nullptr) << index;
    EXPECT_EQ(remembered.Size(), kCapacity);
    EXPECT_NE(remembered.Find(idOf(kCapacity - 1)), nullptr);
    EXPECT_NE(remembered.Find(idOf(kCapacity)), nullptr);
    EXPECT_THROW(RememberedValues(kCapacity + 1), std::length_error);
}

TEST(FreshPages, AnObjectIsMadeAndDestroyedOnceAndItsUnwrittenMembersTakeNoPages)
{
    CountedTable::sMade = CountedTable::sGone = 0;
    {
        FreshObject<CountedTable> object = MakeFreshObject<CountedTable>();
        EXPECT_EQ(CountedTable::sMade, 1);
        EXPECT_EQ(object->mHeader, 5u);
        // The header's page is the one written.
        EXPECT_LE(ResidentPages(object.get(), sizeof(CountedTable)), 1u);
        EXPECT_EQ(object->mTable[sizeof(object->mTable) - 1], 0u);
        object->mTable[600000] = 3;
        EXPECT_LE(ResidentPages(object.get(), sizeof(CountedTable)), 3u);
        EXPECT_EQ(CountedTable::sGone, 0);
    }
    EXPECT_EQ(CountedTable::sGone, 1);
    // A constructor that throws passes its error on, and nothing is left made.
    EXPECT_THROW(MakeFreshObject<ThrowingTable>(), std::runtime_error);
}

TEST(FreshPages, SlotQueuesInFreshPagesTakeMessagePagesOnlyForTheBlocksTaken)
{
    FreshObject<std::array<SlotQueues, 4>> queues = MakeFreshObject<std::array<SlotQueues, 4>>();
    for (SlotQueues& slot : *queues)
    {
        // The pool's first and last pages may be shared with the members around it.
        EXPECT_LE(ResidentPages(slot.mMessagePool.Buffer(), MessagePool::kBufferSize), 2u);
        // So may the tables of values kept beside a restored state, and of its marks.
        EXPECT_LE(ResidentPages(slot.mNewerValues.data(), sizeof(slot.mNewerValues)), 2u);
        EXPECT_LE(ResidentPages(slot.mKeptNext.data(), sizeof(slot.mKeptNext)), 2u);
        EXPECT_LE(ResidentPages(slot.mKeptPrev.data(), sizeof(slot.mKeptPrev)), 2u);
        EXPECT_LE(ResidentPages(slot.mKeptListed.Words(), EngineIdMarks::kWords * sizeof(std::uint64_t)), 2u);
        EXPECT_LE(ResidentPages(slot.mWaiting.Words(), EngineIdMarks::kWords * sizeof(std::uint64_t)), 2u);
        EXPECT_EQ(slot.mMessagePool.AllocatePosition(), 0u);
        EXPECT_EQ(slot.mMessagePool.ReleasePosition().load(), 0u);
    }
    MessagePool& pool = (*queues)[2].mMessagePool;
    std::uint8_t* const block = pool.Allocate(MessagePool::kMaxBlockSize);
    ASSERT_EQ(block, pool.Buffer());
    std::memset(block, 0x5a, MessagePool::kMaxBlockSize);
    EXPECT_GE(ResidentPages(pool.Buffer(), MessagePool::kBufferSize), MessagePool::kMaxBlockSize / 4096);
    EXPECT_LE(ResidentPages(pool.Buffer(), MessagePool::kBufferSize), MessagePool::kMaxBlockSize / 4096 + 2);
    EXPECT_LE(ResidentPages((*queues)[1].mMessagePool.Buffer(), MessagePool::kBufferSize), 2u);
    EXPECT_EQ(pool.Allocate(MessagePool::kMaxBlockSize + 1), nullptr);
}
