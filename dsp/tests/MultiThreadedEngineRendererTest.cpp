// The parallel voice renderer: every job of a block runs exactly once, after
// its dependencies, on the audio thread or a worker; the result equals a
// serial run bit for bit; idle workers sleep; destruction leaves no thread.

#include "../../basictools/tests/ThreadCounting.h"

#include "render/MultiThreadedEngineRenderer.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <xmmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using Quilvane::engine::EngineRenderer;
using Job = EngineRenderer::Job;

namespace
{
constexpr int kRendererFrames = 256;
constexpr int kVoices = 16;

/** One layer's block: a gain set by the start job, a buffer per voice, the mix. */
struct RendererLayer
{
    float gain = 0.0f;
    std::array<std::array<float, kRendererFrames>, kVoices> voices{};
    std::array<float, kRendererFrames> mix{};
    std::vector<int> voiceList;
};

/** Both layers and the checks the jobs make while they run. */
struct RendererBlock
{
    RendererLayer layers[2];
    int number = 0;
    std::atomic<int> runs[36] = {};
    std::atomic<bool> started[2] = {};
    std::atomic<bool> voiceDone[2][kVoices] = {};
    std::atomic<int> orderViolations{0};
    std::atomic<int> workerRuns{0};
    std::thread::id audioThread;

    void ResetChecks()
    {
        for (auto& run : runs)
            run.store(0);
        for (int layer = 0; layer < 2; ++layer)
        {
            started[layer].store(false);
            for (auto& done : voiceDone[layer])
                done.store(false);
        }
    }
};

// The work of the jobs, the same in the serial and the parallel run.
void StartLayer(RendererLayer& layer, int index, int block)
{
    layer.gain = 0.25f + 0.125f * static_cast<float>(index) + 0.001f * static_cast<float>(block % 50);
}

void RenderVoice(RendererLayer& layer, int voice, int block)
{
    const float frequency = 0.01f + 0.003f * static_cast<float>(voice) + 0.0001f * static_cast<float>(block % 7);
    float phase = 0.1f * static_cast<float>(voice);
    for (int i = 0; i < kRendererFrames; ++i)
    {
        layer.voices[voice][i] = layer.gain * std::sin(phase) * std::exp(-0.001f * static_cast<float>(i));
        phase += frequency;
    }
}

void MixLayer(RendererLayer& layer)
{
    layer.mix.fill(0.0f);
    for (int voice : layer.voiceList)
        for (int i = 0; i < kRendererFrames; ++i)
            layer.mix[i] += layer.voices[voice][i];
}

void RenderSerial(RendererBlock& block)
{
    for (int l = 0; l < 2; ++l)
    {
        StartLayer(block.layers[l], l, block.number);
        for (int voice : block.layers[l].voiceList)
            RenderVoice(block.layers[l], voice, block.number);
        MixLayer(block.layers[l]);
    }
}

/** Counts the run of job `index` and whether it ran off the audio thread. */
void Count(RendererBlock& block, int index)
{
    block.runs[index].fetch_add(1);
    if (std::this_thread::get_id() != block.audioThread)
        block.workerRuns.fetch_add(1);
}

/** The graph of the processor's layer rendering: start jobs, voice jobs after
    their layer's start, finish jobs after their layer's voices. */
void BuildGraph(EngineRenderer& renderer, RendererBlock& block)
{
    Job* start[2] = {};
    int next = 0;
    for (int l = 0; l < 2; ++l)
    {
        const int index = next++;
        start[l] = renderer.PostJob([&block, l, index] {
            Count(block, index);
            StartLayer(block.layers[l], l, block.number);
            block.started[l].store(true);
        });
    }
    std::vector<Job*> voiceJobs[2];
    for (int l = 0; l < 2; ++l)
    {
        for (int voice : block.layers[l].voiceList)
        {
            const int index = next++;
            Job* job = renderer.PostJob([&block, l, voice, index] {
                Count(block, index);
                if (!block.started[l].load())
                    block.orderViolations.fetch_add(1);
                RenderVoice(block.layers[l], voice, block.number);
                block.voiceDone[l][voice].store(true);
            });
            ASSERT_NE(job, nullptr);
            ASSERT_TRUE(renderer.AddDependency(job, start[l]));
            voiceJobs[l].push_back(job);
        }
    }
    for (int l = 0; l < 2; ++l)
    {
        const int index = next++;
        Job* finish = renderer.PostJob([&block, l, index] {
            Count(block, index);
            for (int voice : block.layers[l].voiceList)
            {
                if (!block.voiceDone[l][voice].load())
                    block.orderViolations.fetch_add(1);
            }
            MixLayer(block.layers[l]);
        });
        ASSERT_NE(finish, nullptr);
        for (Job* job : voiceJobs[l])
        {
            ASSERT_TRUE(renderer.AddDependency(finish, job));
        }
        if (voiceJobs[l].empty())
        {
            ASSERT_TRUE(renderer.AddDependency(finish, start[l]));
        }
    }
}

int JobCount(const RendererBlock& block)
{
    return 4 + static_cast<int>(block.layers[0].voiceList.size() + block.layers[1].voiceList.size());
}

/** Voice lists that vary from block to block (0 to 16 voices per layer). */
void ChooseVoices(RendererBlock& block, int number)
{
    block.number = number;
    for (int l = 0; l < 2; ++l)
    {
        block.layers[l].voiceList.clear();
        const int count = (number * (l + 3) + 5 * l) % (kVoices + 1);
        for (int v = 0; v < count; ++v)
            block.layers[l].voiceList.push_back((v * 7 + number + l) % kVoices);
        std::sort(block.layers[l].voiceList.begin(), block.layers[l].voiceList.end());
        block.layers[l].voiceList.erase(std::unique(block.layers[l].voiceList.begin(), block.layers[l].voiceList.end()),
                                        block.layers[l].voiceList.end());
    }
}

/** Renders `blocks` blocks of varying voices on the calling thread and checks
    each against a serial run; answers the jobs that ran on workers. */
int RenderAndCheck(EngineRenderer& renderer, int blocks)
{
    auto parallel = std::make_unique<RendererBlock>();
    auto serial = std::make_unique<RendererBlock>();
    parallel->audioThread = std::this_thread::get_id();
    const Quilvane::dsp::ProcessContext context;

    for (int number = 0; number < blocks; ++number)
    {
        ChooseVoices(*parallel, number);
        ChooseVoices(*serial, number);
        parallel->ResetChecks();
        const std::size_t active = parallel->layers[0].voiceList.size();
        // Some blocks wake fewer workers or none; the audio thread still
        // runs whatever is left.
        renderer.WakeWorkers(number % 5 == 0 ? 0 : std::min<std::size_t>(active > 0 ? active - 1 : 0, 3));
        renderer.RenderBlock(context, [&parallel](EngineRenderer& r) { BuildGraph(r, *parallel); });
        RenderSerial(*serial);

        EXPECT_EQ(renderer.GetPostedJobCount(), 0u);
        const int jobs = JobCount(*parallel);
        for (int index = 0; index < 36; ++index)
            EXPECT_EQ(parallel->runs[index].load(), index < jobs ? 1 : 0) << "block " << number << " job " << index;
        EXPECT_EQ(parallel->orderViolations.load(), 0) << "block " << number;
        for (int l = 0; l < 2; ++l)
        {
            EXPECT_EQ(std::memcmp(parallel->layers[l].mix.data(), serial->layers[l].mix.data(),
                                  sizeof(float) * kRendererFrames),
                      0)
                << "block " << number << " layer " << l;
            for (int voice : parallel->layers[l].voiceList)
                EXPECT_EQ(std::memcmp(parallel->layers[l].voices[voice].data(), serial->layers[l].voices[voice].data(),
                                      sizeof(float) * kRendererFrames),
                          0);
        }
    }
    return parallel->workerRuns.load();
}

/** Checked runs of `blocks` blocks until the woken workers took part in one,
    for at most 10 s: on a loaded machine, or with the program held to one
    core, a short run can end before a worker is ever given time. The jobs
    the workers ran. */
int RenderUntilWorkersHelp(EngineRenderer& renderer, int blocks)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int helped = RenderAndCheck(renderer, blocks);
    while (helped == 0 && std::chrono::steady_clock::now() < end)
        helped = RenderAndCheck(renderer, blocks);
    return helped;
}
} // namespace

TEST(MultiThreadedEngineRenderer, EveryJobRunsOnceAndTheResultEqualsASerialRun)
{
    EngineRenderer renderer;
    // Over 300 blocks the woken workers took part.
    EXPECT_GT(RenderUntilWorkersHelp(renderer, 300), 0);
}

TEST(MultiThreadedEngineRenderer, RenderersOnSeveralAudioThreadsShareTheThreeWorkers)
{
    const std::size_t before = threads::SettledCount();
    constexpr int kRenderers = 4;
    std::vector<std::unique_ptr<EngineRenderer>> renderers;
    for (int i = 0; i < kRenderers; ++i)
        renderers.push_back(std::make_unique<EngineRenderer>());
    EXPECT_EQ(threads::SettledCount(), before + 3);
    for (std::size_t worker = 0; worker < 3; ++worker)
        for (const auto& renderer : renderers)
            EXPECT_EQ(renderer->GetWorkerThreadId(worker), renderers[0]->GetWorkerThreadId(worker));

    // Each audio thread's blocks come out right and are helped, also while
    // the others ask for the same workers.
    std::atomic<int> helped[kRenderers] = {};
    std::vector<std::thread> audioThreads;
    for (int i = 0; i < kRenderers; ++i)
        audioThreads.emplace_back([&, i] { helped[i] = RenderUntilWorkersHelp(*renderers[i], 600); });
    for (std::thread& thread : audioThreads)
        thread.join();
    for (int i = 0; i < kRenderers; ++i)
        EXPECT_GT(helped[i].load(), 0) << "renderer " << i;

    renderers.resize(1);
    EXPECT_EQ(threads::SettledCount(), before + 3);
    EXPECT_GT(RenderUntilWorkersHelp(*renderers[0], 100), 0);
    renderers.clear();
    EXPECT_EQ(threads::SettledCount(), before);
}

TEST(MultiThreadedEngineRenderer, RenderersBeyondTheSeatsRenderAloneOnTheirAudioThread)
{
    std::vector<std::unique_ptr<EngineRenderer>> seated;
    for (std::size_t i = 0; i < Quilvane::engine::RenderWorkerPool::kSeatCount; ++i)
        seated.push_back(std::make_unique<EngineRenderer>());
    EngineRenderer extra;
    EXPECT_EQ(extra.GetWorkerCount(), 0u);
    EXPECT_EQ(RenderAndCheck(extra, 50), 0);
    // A seat given back is taken by the next renderer.
    seated.pop_back();
    EngineRenderer next;
    EXPECT_EQ(next.GetWorkerCount(), 3u);
    EXPECT_GT(RenderUntilWorkersHelp(next, 100), 0);
}

TEST(MultiThreadedEngineRenderer, WorkersStartNamedAndNoThreadRemainsAfterDestruction)
{
    const std::size_t before = threads::SettledCount();
    const std::size_t namedBefore = threads::CountNamed("Processing Thre");
    {
        EngineRenderer renderer;
        EXPECT_EQ(renderer.GetWorkerCount(), 3u);
        EXPECT_EQ(threads::SettledCount(), before + 3);
        // The workers name themselves as they start.
        for (int attempt = 0; attempt < 500 && threads::CountNamed("Processing Thre") < namedBefore + 3; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(threads::CountNamed("Processing Thre"), namedBefore + 3);

        // Real-time where the system allows it, else normal priority.
        for (std::size_t worker = 0; worker < 3; ++worker)
        {
            const pid_t tid = renderer.GetWorkerThreadId(worker);
            ASSERT_NE(tid, 0);
            const int policy = ::sched_getscheduler(tid);
            EXPECT_TRUE(policy == SCHED_FIFO || policy == SCHED_RR || policy == SCHED_OTHER) << policy;
        }
    }
    EXPECT_EQ(threads::SettledCount(), before);

    // Stopping early (as the processor's destructor does first) is idempotent.
    EngineRenderer renderer;
    renderer.StopWorkers();
    EXPECT_EQ(threads::SettledCount(), before);
    renderer.StopWorkers();
}

TEST(MultiThreadedEngineRenderer, IdleWorkersSleepWithoutPolling)
{
    EngineRenderer renderer;
    auto block = std::make_unique<RendererBlock>();
    block->audioThread = std::this_thread::get_id();
    ChooseVoices(*block, 16);
    renderer.WakeWorkers(3);
    renderer.RenderBlock({}, [&block](EngineRenderer& r) { BuildGraph(r, *block); });
    // A block that wakes the workers but posts nothing (it turned out not to
    // be parallel) must leave them asleep too.
    renderer.WakeWorkers(3);
    renderer.RunPostedJobs({});

    // Give the workers time to start, finish their short spin and fall asleep.
    std::vector<pid_t> tids(3, 0);
    bool asleep = false;
    for (int attempt = 0; attempt < 1000 && !asleep; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        asleep = true;
        for (std::size_t worker = 0; worker < 3; ++worker)
        {
            tids[worker] = renderer.GetWorkerThreadId(worker);
            asleep = asleep && tids[worker] != 0 && threads::State(tids[worker]) == 'S';
        }
    }
    ASSERT_TRUE(asleep) << "workers still running while idle: " << threads::State(tids[0]) << threads::State(tids[1])
                        << threads::State(tids[2]);
    std::vector<std::uint64_t> switches;
    for (pid_t tid : tids)
        switches.push_back(threads::ContextSwitches(tid));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A sleeping worker is not woken at all: a polling or yielding one would be.
    for (std::size_t i = 0; i < tids.size(); ++i)
        EXPECT_EQ(threads::ContextSwitches(tids[i]), switches[i]) << "worker " << i;
}

TEST(MultiThreadedEngineRenderer, ManyShortBlocksNeverLoseAWakeUp)
{
    // A lost wake-up would leave a job waiting for a worker that sleeps; the
    // audio thread then runs it itself, so the check is that every block
    // completes with all its jobs, block after block, without hanging.
    EngineRenderer renderer;
    std::atomic<int> total{0};
    for (int number = 0; number < 3000; ++number)
    {
        renderer.WakeWorkers(static_cast<std::size_t>(number % 4));
        if (number % 7 == 3)
        {
            renderer.RunPostedJobs({}); // woken, nothing to do
            continue;
        }
        renderer.RenderBlock({}, [&total](EngineRenderer& r) {
            Job* first = r.PostJob([&total] { total.fetch_add(1); });
            for (int i = 0; i < 8; ++i)
            {
                Job* job = r.PostJob([&total] { total.fetch_add(1); });
                r.AddDependency(job, first);
            }
        });
    }
    EXPECT_EQ(total.load(), (3000 - 429) * 9);
}

TEST(MultiThreadedEngineRenderer, TableAndDependencyLimits)
{
    EngineRenderer renderer;
    std::vector<Job*> jobs;
    for (int i = 0; i < 36; ++i)
        jobs.push_back(renderer.PostJob([] {}));
    EXPECT_EQ(renderer.PostJob([] {}), nullptr) << "the table holds 36 jobs";
    // Only jobs posted earlier can be waited for; at most 16 of them.
    EXPECT_FALSE(renderer.AddDependency(jobs[3], jobs[5]));
    EXPECT_FALSE(renderer.AddDependency(jobs[3], jobs[3]));
    EXPECT_FALSE(renderer.AddDependency(jobs[3], nullptr));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(renderer.AddDependency(jobs[35], jobs[i]));
    EXPECT_FALSE(renderer.AddDependency(jobs[35], jobs[16]));
    EXPECT_EQ(jobs[35]->dependencyCount, 16u);
    EXPECT_EQ(jobs[35]->state.load(), EngineRenderer::kWaiting);
    renderer.RunPostedJobs({});
    EXPECT_EQ(jobs[35]->state.load(), EngineRenderer::kDone);
}

TEST(MultiThreadedEngineRenderer, CallablesAreDestroyedAfterTheBlockAndOnDestruction)
{
    auto shared = std::make_shared<int>(7);
    {
        EngineRenderer renderer;
        renderer.PostJob([shared] {});
        renderer.PostJob([shared] {});
        EXPECT_EQ(shared.use_count(), 3);
        renderer.RunPostedJobs({});
        EXPECT_EQ(shared.use_count(), 1);
        renderer.PostJob([shared] {});
        EXPECT_EQ(shared.use_count(), 2);
    }
    EXPECT_EQ(shared.use_count(), 1) << "a job posted but never run is destroyed with the renderer";
}

TEST(MultiThreadedEngineRenderer, HooksFrameEachParallelBlock)
{
    struct Hooked : EngineRenderer
    {
        void BeginJobs(const Quilvane::dsp::ProcessContext& context) override { calls.push_back(context.frameCount); }
        void EndJobs(const Quilvane::dsp::ProcessContext& context) override { calls.push_back(-context.frameCount); }
        std::vector<int> calls;
    } renderer;
    Quilvane::dsp::ProcessContext context;
    context.frameCount = 64;
    renderer.RunPostedJobs(context); // no job: no hooks
    EXPECT_TRUE(renderer.calls.empty());
    renderer.PostJob([] {});
    renderer.RunPostedJobs(context);
    EXPECT_EQ(renderer.calls, (std::vector<int>{64, -64}));
}

TEST(MultiThreadedEngineRenderer, WorkersFlushDenormalsToZero)
{
    EngineRenderer renderer;
    const std::thread::id audioThread = std::this_thread::get_id();
    std::atomic<int> workerJobs{0};
    std::atomic<int> workerJobsWithoutFlush{0};
    const Quilvane::dsp::ProcessContext context;
    // Jobs that take a while, so that woken workers pick some of them up.
    for (int block = 0; block < 200 && workerJobs.load() == 0; ++block)
    {
        renderer.WakeWorkers(3);
        renderer.RenderBlock(context, [&](EngineRenderer& r) {
            for (int j = 0; j < 16; ++j)
                r.PostJob([&] {
                    volatile float sink = 0.0f;
                    for (int i = 0; i < 20000; ++i)
                        sink = sink + 1e-3f;
                    if (std::this_thread::get_id() == audioThread)
                        return;
                    workerJobs.fetch_add(1);
                    if ((_mm_getcsr() & 0x8040u) != 0x8040u)
                        workerJobsWithoutFlush.fetch_add(1);
                });
        });
    }
    ASSERT_GT(workerJobs.load(), 0) << "no worker ever took a job";
    EXPECT_EQ(0, workerJobsWithoutFlush.load());
}
