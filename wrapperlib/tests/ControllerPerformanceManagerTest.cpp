// The controller's performance manager as every instance holds one: made
// value-initialised in pages of its own, its render ring costs no resident
// page until an editor draws, while its audio ring is whole from the start, so
// the audio thread's pushes never write a page for the first time. The
// controller keeps it so whatever its heap held before. The records pushed
// come back as they went in.

#include "ControllerModelSupport.h"
#include "VST3/ControllerPerformanceManager.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

using Quilvane::JuceQuilvaneLib::Performance::AudioProcessingStatistics;
using Quilvane::JuceQuilvaneLib::Performance::OpenGLStatistics;
using Quilvane::WrapperLib::ControllerPerformanceManager;

namespace
{
/** The resident pages among the whole pages under `bytes` from `first`. */
std::size_t ResidentPagesUnder(const void* first, std::size_t bytes, std::size_t* pageCount = nullptr)
{
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(first) / pageSize * pageSize;
    const auto end = (reinterpret_cast<std::uintptr_t>(first) + bytes + pageSize - 1) / pageSize * pageSize;
    std::vector<unsigned char> residency((end - begin) / pageSize);
    if (pageCount != nullptr)
        *pageCount = residency.size();
    if (mincore(reinterpret_cast<void*>(begin), end - begin, residency.data()) != 0)
        return 0;
    std::size_t count = 0;
    for (const unsigned char page : residency)
        count += page & 1u;
    return count;
}

/** The render ring's whole pages: its 1,025 records of 28 bytes span 7 pages of the 4 KiB
    kind, and the two at its ends may hold neighbouring members. */
std::size_t RenderRingInnerPages()
{
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes =
        (Quilvane::JuceQuilvaneLib::Performance::PerformanceManagerImpl::kRenderQueueCapacity + 1) *
        sizeof(OpenGLStatistics);
    return bytes / pageSize >= 2 ? bytes / pageSize - 2 : 0;
}

/** A manager in pages of its own, so that what is resident is the manager's doing alone. */
class ManagerInFreshPages
{
public:
    ManagerInFreshPages()
        : mPageSize(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
          mBytes((sizeof(ControllerPerformanceManager) + mPageSize - 1) / mPageSize * mPageSize),
          mPages(mmap(nullptr, mBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))
    {
        if (mPages == MAP_FAILED)
            return;
        // No huge pages here: with them always on, the first write could map the
        // whole range at once (or the kernel fold it in later) and the counts
        // would say nothing of the manager. The flag also keeps the mapping out
        // of its neighbours'. A kernel without them refuses the flag, and needs none.
        static_cast<void>(madvise(mPages, mBytes, MADV_NOHUGEPAGE));
        // `()`: value-initialisation, as `std::make_unique` in the controller does.
        mManager = new (mPages) ControllerPerformanceManager();
    }
    ~ManagerInFreshPages()
    {
        if (mManager != nullptr)
            mManager->~ControllerPerformanceManager();
        if (mPages != MAP_FAILED)
            munmap(mPages, mBytes);
    }
    ManagerInFreshPages(const ManagerInFreshPages&) = delete;
    ManagerInFreshPages& operator=(const ManagerInFreshPages&) = delete;

    ControllerPerformanceManager* Manager() const { return mManager; }
    std::size_t PageCount() const { return mBytes / mPageSize; }
    std::size_t ResidentPages() const { return ResidentPagesUnder(mPages, mBytes); }

private:
    std::size_t mPageSize;
    std::size_t mBytes;
    void* mPages;
    ControllerPerformanceManager* mManager = nullptr;
};

AudioProcessingStatistics StatisticsOfBlock(int index)
{
    AudioProcessingStatistics block;
    block.mTotalMilliseconds = 0.25f + static_cast<float>(index);
    block.mMainSlot = static_cast<float>(index) * 0.5f;
    block.mSampleCount = static_cast<std::uint16_t>(32 + index);
    block.mInputCount = 1;
    block.mSampleRate = 48000.0f;
    return block;
}
} // namespace

TEST(ControllerPerformanceManager, OnlyAnEditorsFramesMakeTheRenderRingResidentAndAudioPushesWriteNoNewPage)
{
    ManagerInFreshPages fresh;
    ControllerPerformanceManager* manager = fresh.Manager();
    ASSERT_NE(manager, nullptr);
    const std::size_t renderPages = RenderRingInnerPages();
    ASSERT_GT(renderPages, 0u);
    const std::size_t made = fresh.ResidentPages();
    ASSERT_LE(made + renderPages, fresh.PageCount());

    // More than a whole ring of blocks, as the audio thread pushes them (pushes past a full ring drop).
    for (int index = 0; index < 5000; ++index)
        manager->PushAudioStatistics(StatisticsOfBlock(index));
    EXPECT_EQ(fresh.ResidentPages(), made) << "an audio push wrote a page for the first time";

    const OpenGLStatistics frame{16.0f, 1.0f, 0.0f, 0.5f, 0.25f, 0.125f, 0.0f};
    for (int index = 0; index < 1024; ++index)
        manager->PushRenderStatistics(frame);
    EXPECT_GE(fresh.ResidentPages(), made + renderPages) << "the render ring was resident before any frame";
}

TEST(ControllerPerformanceManager, AControllersManagerKeepsItsRenderRingOutOfMemoryWhateverItsHeapHeld)
{
    // A heap whose free room was written, as a host's is after a while: once a block of
    // 8 MiB was given back, the C library serves blocks below that size from the heap's
    // own room rather than from fresh pages, and there a manager made on the heap would
    // have its render ring on pages already in memory.
    // (Through volatile pointers: the compiler may drop a block's calls and stores that
    // nothing reads.)
    void* volatile large = std::malloc(std::size_t(8) << 20);
    std::free(large);
    {
        const std::size_t dirtyBytes = std::size_t(4) << 20;
        void* volatile dirty = std::malloc(dirtyBytes);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0x5a, dirtyBytes);
        std::free(dirty);
    }
    controllertest::ModelController model;
    const ControllerPerformanceManager& manager = model.PerformanceManager();
    std::size_t pageCount = 0;
    const std::size_t resident = ResidentPagesUnder(&manager, sizeof(ControllerPerformanceManager), &pageCount);
    ASSERT_GT(RenderRingInnerPages(), 0u);
    EXPECT_LE(resident + RenderRingInnerPages(), pageCount)
        << "the render ring of a controller's manager is in memory before any editor drew";
}

TEST(ControllerPerformanceManager, AFreshManagerHoldsNoBlockAndGivesBackThoseItWasPushedInOrder)
{
    ControllerPerformanceManager manager;
    AudioProcessingStatistics history[100];
    EXPECT_EQ(manager.CopyAudioHistory(history, 100), 0u);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!manager.IsAudioStatisticsActive() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    for (int index = 0; index < 7; ++index)
        ASSERT_TRUE(manager.PushAudioStatistics(StatisticsOfBlock(index)));
    ASSERT_EQ(manager.CopyAudioHistory(history, 100), 7u);
    for (int index = 0; index < 7; ++index)
    {
        const AudioProcessingStatistics expected = StatisticsOfBlock(index);
        EXPECT_EQ(history[index].mTotalMilliseconds, expected.mTotalMilliseconds) << index;
        EXPECT_EQ(history[index].mMainSlot, expected.mMainSlot) << index;
        EXPECT_EQ(history[index].mSampleCount, expected.mSampleCount) << index;
        EXPECT_EQ(history[index].mSampleRate, expected.mSampleRate) << index;
    }
}
