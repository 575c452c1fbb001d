// The processor's block path after preparation: parameter changes from the
// host, whole slices through the processor interface, notes, data parameters
// with sample loads, the editor feedback and parallel rendering allocate
// nothing on the rendering thread (workers may allocate on their own threads).

#include "processor/DsplibProcessor.h"
#include "processor/Vornak.h"

#include "modsystem/DspScheduler.h"

#include "../../basictools/tests/AllocationCounting.h"
#include "SampleFilesSupport.h"
#include "VornakHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

using namespace Quilvane::Processor;
using namespace vornaktest;

namespace
{
constexpr uint32_t kMatrixFirstId = 1242;
} // namespace

TEST(ProcessorAllocation, TheCounterSeesAllocations)
{
    const int counted = CountAllocations([] {
        std::vector<int> probe(16, 1);
        auto aligned = std::make_unique<Quilvane::dsp::AlignedFloatVector>(8, 0.0f);
        EXPECT_EQ(probe[15], 1);
    });
    EXPECT_EQ(counted, 3);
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

    const int counted = CountAllocations([&] {
        for (int slice = 0; slice < 100; ++slice)
        {
            hosted->ClearEvents();
            hosted->SetParameterValue(static_cast<uint32_t>(slice * 199) % 20031, 0.5f);
            hosted->SetParameterValue(kAllFxEnableId, slice % 2 ? 1.0f : 0.0f);
            hosted->SetParameterValue(kMatrixFirstId + 77, 0.9f);
            hosted->Process(&data);
            const ParameterChange* changes = nullptr;
            int32_t count = 0;
            hosted->TakeParameterChanges(&changes, &count);
        }
    });
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(left, std::vector<float>(48, 0.0f));
    EXPECT_EQ(right, std::vector<float>(48, 0.0f));
    EXPECT_TRUE(hosted->Terminate());
}

TEST(ProcessorAllocation, NotesLoadsFeedbackAndParallelBlocksAllocateNothing)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string mono = samplefiles::MakeSine("alloc-mono.wav", 44100, 1, "0.2");
    const std::string stereo = samplefiles::MakeSine("alloc-stereo.wav", 48000, 2, "0.2");
    ASSERT_FALSE(mono.empty() || stereo.empty());
    const std::string missing = samplefiles::ScratchPath("alloc-missing.vexx");

    VornakHost host;
    host.Set(kGuiVisibleId, 1.0f);
    host.LoadPreset();
    host.Slice();
    Vornak& engine = host.Engine();
    const int counted = CountAllocations([&] {
        host.Set(kMulticoreId, 1.0f);
        host.Set(kPolyMaxAllowedCpuId, 0.9f);
        for (std::uint8_t note = 48; note < 60; ++note)
            host.Midi(0x90, note, 100);
        host.SetData(kSynth1SampleFilePathFirstId, mono);
        host.SetData(kSynth1SampleFilePathFirstId + 3, mono);
        host.SetData(kSynth2SampleFilePathFirstId, stereo);
        host.SetData(kSynth2SampleFilePathFirstId + 1, missing);
        host.SetData(kSynth2WavetableFilePathId, "/tables/two.wav");
        host.SetData(kLayerPartsRoutingId, std::string("\x01\x00\x03\x02", 4));
        for (int block = 0; block < 70; ++block)
        {
            if (block == 10)
            {
                host.Set(kPitchBendId, 0.9f);
                host.Midi(0xA0, 50, 90);
            }
            if (block == 20)
                host.Set(kMpeEnabledId, 1.0f);
            if (block == 25)
                host.Set(kMpeAftertouchFirstId, 0.7f);
            if (block == 30)
                host.Set(kPolyphonyId, 0.5f);
            if (block == 40)
                host.Set(kSoloFirstId + 1, 1.0f);
            host.Slice();
        }
        host.SliceUntil([&] { return !host.Interface().IsBusy(); });
        host.SetData(kSynth1SampleFilePathFirstId, "");
        host.Slice();
        host.Slice();
    });
    EXPECT_EQ(counted, 0);
    ASSERT_NE(engine.GetSampleManager().GetSample(0), nullptr);
    EXPECT_TRUE(engine.GetSampleManager().GetSample(0)->IsEmpty());
    ASSERT_NE(engine.GetSampleManager().GetSample(3), nullptr);
    EXPECT_EQ(engine.GetSampleManager().GetSample(3)->channels, 1);
    ASSERT_NE(engine.GetSampleManager().GetSample(6), nullptr);
    EXPECT_EQ(engine.GetSampleManager().GetSample(6)->channels, 2);
    ASSERT_NE(engine.GetSampleManager().GetSample(7), nullptr);
    EXPECT_TRUE(engine.GetSampleManager().GetSample(7)->IsEmpty());
    // The voices that played wrote none of the records their modules share.
    EXPECT_TRUE(Quilvane::dsp::ParamRecords::FrozenBlocksUnchanged());
}

// Offline, each block that changes a route between two module sources orders
// the sources itself, on the rendering thread: in storage sized beforehand.
TEST(ProcessorAllocation, OfflineBlocksThatOrderTheirSourcesAllocateNothing)
{
    VornakHost host;
    host.Data().offline = 1;
    host.LoadPreset();
    host.Slice();
    // "Colour" (source 18) to "Morph" (destination 2), and nodes 5 and 6
    // modulating each other (sources 6 and 5 to destinations 70 and 72, a
    // loop): each amount in turn full, none (the middle of a two-way range)
    // and least, so that each route comes and goes however its amounts map.
    const std::uint32_t routes[] = {kMatrixFirstId + 18 + 30 * 2, kMatrixFirstId + 6 + 30 * 70,
                                    kMatrixFirstId + 5 + 30 * 72};
    const float positions[] = {0.9f, 0.5f, 0.0f};
    const int counted = CountAllocations([&] {
        host.Midi(0x90, 60, 100);
        for (int block = 0; block < 54; ++block)
        {
            host.Set(routes[0], positions[block % 3]);
            host.Set(routes[1], positions[(block / 3) % 3]);
            host.Set(routes[2], positions[(block / 9) % 3]);
            host.Slice();
        }
    });
    EXPECT_EQ(counted, 0);
}

// A scheduler's offline passes, from its very first, order any graph in the
// storage it sized at construction: dense graphs, loops of three members and
// more whose members others outside depend on unevenly, chains and many
// groups at once.
TEST(ProcessorAllocation, AnOfflineSchedulerOrdersAnyGraphFromItsFirstPassWithoutAllocating)
{
    using Quilvane::dsp::Scheduler;
    constexpr std::uint32_t kNodes = 25;
    Quilvane::dsp::ProcessContext offline;
    offline.offline = 1;
    // Each graph's edges, drawn beforehand: the count covers the passes alone.
    std::mt19937 random(2027);
    const double densities[] = {0.02, 0.05, 0.1, 0.2, 0.4, 0.7, 1.0};
    std::vector<std::vector<std::uint8_t>> graphs;
    for (int g = 0; g < 700; ++g)
    {
        const double density = densities[g % 7];
        std::vector<std::uint8_t> edges(kNodes * kNodes, 0);
        for (std::uint8_t& edge : edges)
            edge = std::uniform_real_distribution<double>(0.0, 1.0)(random) < density ? 1 : 0;
        graphs.push_back(std::move(edges));
    }
    // The loop 7 -> 8 -> 9 -> 7 with node 10 depending on 8 only: 8 starts
    // the loop's walk and brings in the others.
    std::vector<std::uint8_t> loop(kNodes * kNodes, 0);
    loop[7 * kNodes + 8] = loop[8 * kNodes + 9] = loop[9 * kNodes + 7] = loop[10 * kNodes + 8] = 1;
    graphs.insert(graphs.begin(), loop);

    Scheduler scheduler(kNodes);
    int taken = 0;
    const int counted = CountAllocations([&] {
        for (const std::vector<std::uint8_t>& edges : graphs)
        {
            for (std::uint32_t dependent = 0; dependent < kNodes; ++dependent)
                for (std::uint32_t dependency = 0; dependency < kNodes; ++dependency)
                    scheduler.SetDependency(dependent, dependency, edges[dependent * kNodes + dependency] != 0);
            scheduler.AudioPass(offline);
            taken += scheduler.TakeResult() ? 1 : 0;
        }
    });
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(taken, static_cast<int>(graphs.size()));
    std::vector<std::uint8_t> last = graphs.back();
    last.resize((kNodes + 1) * kNodes, 1); // the root depends on every node
    EXPECT_EQ(scheduler.GetOrder(), Scheduler::ComputeOrder(last, kNodes));
}
