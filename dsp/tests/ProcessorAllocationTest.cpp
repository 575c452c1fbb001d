// The processor's block path after preparation: parameter changes from the
// host and whole slices through the processor interface allocate nothing.

#include "processor/DsplibProcessor.h"
#include "processor/Vornak.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// The replacement allocation functions below pair malloc with free; the
// compiler cannot see that every new here ends in them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

using namespace Quilvane::Processor;

namespace
{
/** Counts operator new calls while armed. */
std::atomic<bool> gCountAllocations{false};
std::atomic<int> gAllocations{0};

constexpr uint32_t kMatrixFirstId = 1242;
} // namespace

void* operator new(std::size_t size)
{
    if (gCountAllocations.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

TEST(ProcessorAllocation, ParameterChangesAndSlicesAllocateNothingAfterPreparation)
{
    auto hosted = std::unique_ptr<DsplibProcessor<Vornak>>(DsplibProcessor<Vornak>::Create());
    ASSERT_NE(hosted, nullptr);
    ASSERT_TRUE(hosted->Initialize(nullptr));
    const float rate = 48000.0f;
    ASSERT_TRUE(hosted->SetupProcessing(&rate));
    std::vector<float> left(48, 0.25f), right(48, 0.25f);
    float* outputs[] = {left.data(), right.data()};
    QuilvaneProcessData data{};
    data.outputs = outputs;
    data.outputCount = 2;
    data.frameCount = 48;

    // The counter sees allocations at all.
    gCountAllocations = true;
    std::vector<int> probe(16, 1);
    gCountAllocations = false;
    ASSERT_GT(gAllocations.load(), 0);
    ASSERT_EQ(probe[15], 1);

    gAllocations = 0;
    gCountAllocations = true;
    for (int slice = 0; slice < 100; ++slice)
    {
        hosted->ClearEvents();
        hosted->SetParameterValue(static_cast<uint32_t>(slice * 199) % 20031, 0.5f);
        hosted->SetParameterValue(kFxEnableId, slice % 2 ? 1.0f : 0.0f);
        hosted->SetParameterValue(kMatrixFirstId + 77, 0.9f);
        hosted->Process(&data);
        const ParameterChange* changes = nullptr;
        int32_t count = 0;
        hosted->TakeParameterChanges(&changes, &count);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(left, std::vector<float>(48, 0.0f));
    EXPECT_EQ(right, std::vector<float>(48, 0.0f));
    EXPECT_TRUE(hosted->Terminate());
}

