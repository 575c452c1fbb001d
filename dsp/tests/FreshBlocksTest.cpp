// Fresh blocks: zeroed, aligned, out of memory until written, zeros again
// after their chunk was given back, safe from several threads, each kind in
// chunks of its own; and the prepare-time buffers built on them
// (ResizeZeroed, small zero-page vectors);
// under the address checker, an overrun past a block is reported.

#include "framework/AlignedAllocator.h"
#include "framework/FreshBlocks.h"
#include "framework/ZeroPageAllocator.h"

#include "Sanitizers.h"

#include "../../basictools/tests/ResidentPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#if defined(ORVELLA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace
{
using Quilvane::dsp::AlignedFloatVector;
using Quilvane::dsp::AllocateFreshBlock;
using Quilvane::dsp::FreshBlockAt;
using Quilvane::dsp::FreshKind;
using Quilvane::dsp::IsFreshBlock;
using Quilvane::dsp::kFreshBlockAlignment;
using Quilvane::dsp::kFreshBlockMaxBytes;
using Quilvane::dsp::kFreshChunkBytes;
using Quilvane::dsp::ReleaseFreshBlock;
using Quilvane::dsp::ResizeFresh;
using Quilvane::dsp::ResizeZeroed;
using Quilvane::dsp::ZeroPageAllocator;
using Quilvane::dsp::ZeroPageFloatVector;

constexpr std::size_t kPage = 4096;

bool AllZero(const void* block, std::size_t bytes)
{
    const auto* at = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        if (at[i] != 0)
            return false;
    return true;
}

/** The whole pages inside a block: only the block's owner writes them. */
std::size_t ResidentInnerPages(const void* block, std::size_t bytes)
{
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
    if (end <= begin)
        return 0;
    return residentpages::ResidentPages(reinterpret_cast<const void*>(begin), end - begin);
}
} // namespace

TEST(FreshBlocks, ABlockIsAlignedZeroedAndOutOfMemoryUntilWritten)
{
    for (std::size_t bytes : {std::size_t(0), std::size_t(1), std::size_t(63), std::size_t(64), std::size_t(700),
                              std::size_t(5 * kPage), kFreshBlockMaxBytes})
    {
        void* block = AllocateFreshBlock(bytes);
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_TRUE(IsFreshBlock(block)) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kFreshBlockAlignment, 0u) << bytes;
        EXPECT_EQ(ResidentInnerPages(block, bytes), 0u) << bytes;
        EXPECT_TRUE(AllZero(block, bytes)) << bytes;
        std::memset(block, 0x5a, bytes);
        EXPECT_TRUE(ReleaseFreshBlock(block, bytes)) << bytes;
        EXPECT_EQ(ResidentInnerPages(block, bytes), 0u) << "given back at once: " << bytes;
    }
}

TEST(FreshBlocks, TooLargeBlocksAndForeignAddressesAreRefused)
{
    EXPECT_EQ(AllocateFreshBlock(kFreshBlockMaxBytes + 1), nullptr);
    EXPECT_FALSE(ReleaseFreshBlock(nullptr, 0));
    EXPECT_FALSE(IsFreshBlock(nullptr));
    void* heap = std::malloc(64);
    ASSERT_NE(heap, nullptr);
    EXPECT_FALSE(IsFreshBlock(heap));
    EXPECT_FALSE(ReleaseFreshBlock(heap, 64));
    std::free(heap);
}

TEST(FreshBlocks, BlocksAfterWrittenAndReleasedOnesReadZerosAndReleasedChunksLeaveMemory)
{
    // Eight chunks' worth of largest blocks: all but the chunks shared
    // with blocks of others go back to the system when released.
    constexpr std::size_t kCount = 8 * kFreshChunkBytes / kFreshBlockMaxBytes;
    for (int round = 0; round < 3; ++round)
    {
        std::vector<void*> blocks;
        for (std::size_t i = 0; i < kCount; ++i)
        {
            void* block = AllocateFreshBlock(kFreshBlockMaxBytes);
            ASSERT_NE(block, nullptr);
            ASSERT_TRUE(AllZero(block, kFreshBlockMaxBytes)) << "round " << round << " block " << i;
            std::memset(block, 0xff, kFreshBlockMaxBytes);
            blocks.push_back(block);
        }
        for (void* block : blocks)
            ASSERT_TRUE(ReleaseFreshBlock(block, kFreshBlockMaxBytes));
        std::size_t resident = 0;
        for (void* block : blocks)
            resident += ResidentInnerPages(block, kFreshBlockMaxBytes);
        EXPECT_LE(resident, 2 * kFreshChunkBytes / kPage) << "round " << round;
    }
}

TEST(FreshBlocks, ThreadsGetBlocksOfTheirOwn)
{
    constexpr int kThreads = 4;
    constexpr int kBlocks = 2000;
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &faults] {
            std::vector<std::pair<unsigned char*, std::size_t>> held;
            for (int i = 0; i < kBlocks; ++i)
            {
                const std::size_t bytes = 16 + std::size_t((i * 37 + t * 11) % 3000);
                auto* block = static_cast<unsigned char*>(AllocateFreshBlock(bytes));
                if (block == nullptr || !AllZero(block, bytes))
                {
                    ++faults[t];
                    continue;
                }
                std::memset(block, t + 1, bytes);
                held.emplace_back(block, bytes);
                if (held.size() > 50)
                {
                    const auto [oldest, size] = held.front();
                    held.erase(held.begin());
                    if (oldest[0] != t + 1 || oldest[size - 1] != t + 1 || !ReleaseFreshBlock(oldest, size))
                        ++faults[t];
                }
            }
            for (const auto& [block, size] : held)
                if (block[0] != t + 1 || block[size - 1] != t + 1 || !ReleaseFreshBlock(block, size))
                    ++faults[t];
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(faults[t], 0) << "thread " << t;
}

TEST(FreshBlocks, EachKindIsCarvedFromChunksOfItsOwn)
{
    // Blocks of both kinds asked for in turn: no chunk holds blocks of both,
    // so a page written for one kind brings no block of the other into
    // memory; and giving one kind's blocks back leaves the other's as they were.
    constexpr int kEach = 16;
    constexpr std::size_t kBytes = 100;
    std::vector<void*> blocks[2];
    for (int i = 0; i < kEach; ++i)
        for (FreshKind kind : {FreshKind::kBuffers, FreshKind::kRecords})
        {
            void* block = AllocateFreshBlock(kBytes, kind);
            ASSERT_NE(block, nullptr);
            blocks[static_cast<int>(kind)].push_back(block);
        }
    const auto* base = static_cast<const char*>(FreshBlockAt(1));
    const auto chunkOf = [base](const void* block) {
        return std::size_t(static_cast<const char*>(block) - base) / kFreshChunkBytes;
    };
    for (void* buffer : blocks[0])
        for (void* records : blocks[1])
            EXPECT_NE(chunkOf(buffer), chunkOf(records));
    for (void* buffer : blocks[0])
        std::memset(buffer, 0x5a, kBytes);
    for (void* records : blocks[1])
        ASSERT_TRUE(ReleaseFreshBlock(records, kBytes));
    for (void* buffer : blocks[0])
    {
        const auto* at = static_cast<const unsigned char*>(buffer);
        EXPECT_TRUE(at[0] == 0x5a && at[kBytes - 1] == 0x5a);
        ASSERT_TRUE(ReleaseFreshBlock(buffer, kBytes));
    }
}

TEST(ResizeZeroed, GivesExactlyTheSizeInZerosAfterAnyUse)
{
    const std::size_t largest = kFreshBlockMaxBytes / sizeof(float);
    for (std::size_t size :
         {std::size_t(0), std::size_t(1), std::size_t(5), std::size_t(176), std::size_t(4100), largest, largest + 1})
    {
        AlignedFloatVector buffer(300, 7.0f);
        for (int round = 0; round < 2; ++round)
        {
            ResizeZeroed(buffer, size);
            ASSERT_EQ(buffer.size(), size) << size;
            EXPECT_EQ(buffer.capacity(), size) << size;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % 16, 0u) << size;
            EXPECT_EQ(IsFreshBlock(buffer.data()), size > 0 && size <= largest) << size;
            EXPECT_TRUE(AllZero(buffer.data(), size * sizeof(float))) << size << " round " << round;
            std::fill(buffer.begin(), buffer.end(), -3.0f);
        }
    }
}

TEST(ResizeZeroed, AFreshBufferStaysOutOfMemoryAndGrowsLikeAnyOther)
{
    AlignedFloatVector rows;
    ResizeZeroed(rows, 12 * 1024);
    EXPECT_EQ(ResidentInnerPages(rows.data(), rows.size() * sizeof(float)), 0u);
    // Outside ResizeZeroed the vector is an ordinary one: added elements
    // are written, a grown block comes from the heap.
    rows.resize(rows.size() + 3);
    rows.push_back(2.0f);
    ASSERT_EQ(rows.size(), 12u * 1024u + 4u);
    EXPECT_FALSE(IsFreshBlock(rows.data()));
    EXPECT_EQ(rows[12 * 1024 + 2], 0.0f);
    EXPECT_EQ(rows.back(), 2.0f);
    AlignedFloatVector copy = rows;
    EXPECT_EQ(copy, rows);
}

TEST(FreshBlocks, SmallZeroPageVectorsAreFreshBlocks)
{
    ZeroPageFloatVector rows;
    ResizeFresh(rows, 700);
    EXPECT_TRUE(IsFreshBlock(rows.data()));
    EXPECT_TRUE(AllZero(rows.data(), rows.size() * sizeof(float)));
    ZeroPageFloatVector large;
    ResizeFresh(large, ZeroPageAllocator<float>::kPageBlockBytes / sizeof(float));
    EXPECT_FALSE(IsFreshBlock(large.data())) << "mapped pages of its own";
}

#if defined(ORVELLA_ADDRESS_SANITIZER)
TEST(FreshBlocks, AnOverrunPastABlockIsReportedAndAReleasedPlaceIsUsableAgain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A block ending on its alignment, one rounded up, and one of a voice's
    // per-partial rows; each is carved right after the one before.
    for (std::size_t bytes : {std::size_t(64), std::size_t(100), std::size_t(2048)})
    {
        auto* block = static_cast<unsigned char*>(AllocateFreshBlock(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(__asan_region_is_poisoned(block, bytes), nullptr) << bytes;
        volatile unsigned char* at = block;
        EXPECT_DEATH(at[bytes + 3] = 1, "use-after-poison") << bytes;
        EXPECT_DEATH((void)at[bytes], "use-after-poison") << bytes;
        ASSERT_TRUE(ReleaseFreshBlock(block, bytes));
        EXPECT_EQ(__asan_region_is_poisoned(block, bytes + 8), nullptr) << "released: " << bytes;
    }
}

TEST(FreshBlocks, AnOverrunOfAMappedZeroPageBlockIsReportedAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Blocks of their own pages, each at its colour into the first: one ending where a page
    // would, and one of the editor's feedback records' size.
    // One block taken and given back first, so that each block below starts past its
    // first page's beginning and the colour before it is checked too.
    {
        ZeroPageAllocator<unsigned char> first;
        first.deallocate(first.allocate(ZeroPageAllocator<float>::kPageBlockBytes),
                         ZeroPageAllocator<float>::kPageBlockBytes);
    }
    for (std::size_t bytes : {ZeroPageAllocator<float>::kPageBlockBytes, std::size_t(17952)})
    {
        ZeroPageAllocator<unsigned char> allocator;
        unsigned char* const block = allocator.allocate(bytes);
        EXPECT_EQ(__asan_region_is_poisoned(block, bytes), nullptr) << bytes;
        volatile unsigned char* at = block;
        EXPECT_DEATH((void)at[bytes], "use-after-poison") << bytes;
        EXPECT_DEATH(at[bytes + 63] = 1, "use-after-poison") << bytes;
        const auto pages = reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(block) &
                                                            ~std::uintptr_t(ZeroPageAllocator<float>::kColourSpan - 1));
        ASSERT_NE(pages, block) << bytes;
        EXPECT_DEATH((void)at[-1], "use-after-poison") << "the colour before the block: " << bytes;
        allocator.deallocate(block, bytes);
        EXPECT_EQ(__asan_region_is_poisoned(pages, ZeroPageAllocator<unsigned char>::MappedBytes(bytes)), nullptr)
            << "returned: " << bytes;
    }
}
#endif
