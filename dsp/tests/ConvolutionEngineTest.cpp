// The partitioned convolution engine against a direct (double-precision FFT)
// convolution: every impulse length, block pattern and channel layout, with
// worker threads and inline, plus resets with queued work and a full queue.

#include "convolution/ConvolutionEngine.h"

#include "ConvolutionReference.h"
#include "ModuleHarness.h"
#include "../../basictools/tests/ThreadCounting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <complex>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Quilvane::dsp;

namespace
{
using Signal = std::vector<float>;
using ConvEngine = ConvolutionEngine;

Signal EngineNoise(std::size_t n, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    Signal x(n);
    for (float& v : x)
        v = d(random);
    return x;
}

using convtest::Convolve;
using convtest::RelativeError;

ConvEngine::Channel ToChannel(const Signal& s)
{
    return ConvEngine::Channel(s.begin(), s.end());
}

/** The reverb's standard plan for an impulse: a head of max(2048, 2B), then
    groups of 1024, 4096, 32768 and 65536 until the impulse is covered. */
std::pair<std::uint64_t, std::vector<ConvEngine::Group>> StandardPlan(std::uint64_t length, std::uint32_t block)
{
    const std::uint64_t head = std::max<std::uint64_t>(2048, 2 * block);
    std::vector<ConvEngine::Group> groups;
    if (length <= 2048)
        return {2048, groups};
    const ConvEngine::Group base[4] = {{1024, 4, 0}, {4096, 8, 0}, {32768, 8, 1}, {65536, 8, 1}};
    std::uint64_t covered = head;
    for (const ConvEngine::Group& g : base)
    {
        if (covered >= length)
            break;
        const std::uint64_t needed = (length - covered + g.size - 1) / g.size;
        const std::uint64_t count = std::min(g.count, needed);
        groups.push_back({g.size, count, g.worker});
        covered += g.size * count;
    }
    return {head, groups};
}

struct EngineImpulse
{
    Signal left;
    Signal right; // empty: mono
};

void Configure(ConvEngine& engine, const EngineImpulse& impulse, std::uint32_t maxBlock,
               ConvEngine::StartCallback callback = {})
{
    auto plan = StandardPlan(impulse.left.size(), maxBlock);
    engine.SetPlan(plan.first, ToChannel(impulse.left), ToChannel(impulse.right), plan.second, std::move(callback));
    engine.Prepare(maxBlock, 48000.0f);
}

/** Waits until the workers have computed everything handed to them, as an
    offline render faster than real time must. */
void WaitIdle(const ConvEngine& engine)
{
    while (engine.GetPendingJobCount() > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

/** Renders `inputs` (1 or 2 channels) block by block into two outputs. */
std::vector<Signal> RenderEngine(ConvEngine& engine, const std::vector<Signal>& inputs,
                                 const std::vector<std::uint32_t>& blocks, bool useWorkers, bool waitForWorkers = true)
{
    const std::size_t total = inputs[0].size();
    std::vector<Signal> out(2, Signal(total, 0.0f));
    std::vector<Signal> in = inputs;
    std::size_t position = 0;
    for (std::size_t k = 0; position < total; ++k)
    {
        const std::uint32_t n =
            static_cast<std::uint32_t>(std::min<std::size_t>(blocks[k % blocks.size()], total - position));
        float* inPointers[2] = {in[0].data() + position, in.size() > 1 ? in[1].data() + position : nullptr};
        float* outPointers[2] = {out[0].data() + position, out[1].data() + position};
        ProcessContext context;
        context.inputs = inPointers;
        context.inputCount = 2;
        context.outputs = outPointers;
        context.outputCount = 2;
        context.frameCount = n;
        engine.mUseWorkers = useWorkers;
        engine.ControlPass(context);
        engine.AudioPass(context);
        if (useWorkers && waitForWorkers)
            WaitIdle(engine);
        position += n;
    }
    return out;
}

std::vector<Signal> EngineReference(const std::vector<Signal>& inputs, const EngineImpulse& impulse, std::size_t length)
{
    const Signal& right = impulse.right.empty() ? impulse.left : impulse.right;
    return {Convolve(inputs[0], impulse.left, length), Convolve(inputs.back(), right, length)};
}

struct ConvolutionCase
{
    std::size_t impulseLength;
    bool stereoImpulse;
    int inputChannels;
    std::vector<std::uint32_t> blocks;
};

std::string Describe(const ConvolutionCase& c)
{
    std::string blocks;
    for (auto b : c.blocks)
        blocks += std::to_string(b) + " ";
    return "impulse " + std::to_string(c.impulseLength) + (c.stereoImpulse ? " stereo" : " mono") + ", " +
           std::to_string(c.inputChannels) + " input(s), blocks " + blocks;
}
} // namespace

// The engine's output equals the direct convolution with no latency, and the
// worker and the inline computation agree sample for sample.
TEST(ConvolutionEngine, MatchesDirectConvolutionWithAndWithoutWorkers)
{
    const std::vector<std::uint32_t> varying = {64, 132, 512, 4, 300, 28, 512, 256};
    std::vector<ConvolutionCase> cases;
    for (std::size_t length : {3000u, 20000u, 100000u})
    {
        cases.push_back({length, true, 2, {64}});
        cases.push_back({length, false, 2, {512}});
        cases.push_back({length, true, 1, varying});
    }
    cases.push_back({20000, false, 1, {64}});
    cases.push_back({3000, true, 2, {512}});
    cases.push_back({100000, false, 2, varying});
    // Deep enough to reach the 65536-sample partitions.
    cases.push_back({330000, true, 2, {512}});

    for (const ConvolutionCase& c : cases)
    {
        SCOPED_TRACE(Describe(c));
        EngineImpulse impulse{EngineNoise(c.impulseLength, 11, 0.3f),
                              c.stereoImpulse ? EngineNoise(c.impulseLength, 12, 0.3f) : Signal{}};
        const std::size_t total = c.impulseLength + 6000;
        std::vector<Signal> inputs;
        for (int i = 0; i < c.inputChannels; ++i)
        {
            Signal x = EngineNoise(total, 21 + i);
            std::fill(x.begin() + 3000, x.end(), 0.0f); // a burst, then the tail
            inputs.push_back(x);
        }
        const std::uint32_t maxBlock = *std::max_element(c.blocks.begin(), c.blocks.end());
        const std::vector<Signal> want = EngineReference(inputs, impulse, total);

        ConvEngine threaded;
        Configure(threaded, impulse, maxBlock);
        const std::vector<Signal> withWorkers = RenderEngine(threaded, inputs, c.blocks, true);
        ConvEngine inlineEngine;
        Configure(inlineEngine, impulse, maxBlock);
        const std::vector<Signal> inlineOut = RenderEngine(inlineEngine, inputs, c.blocks, false);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_LT(RelativeError(withWorkers[ch], want[ch]), 1e-4) << "channel " << ch;
            EXPECT_EQ(withWorkers[ch], inlineOut[ch]) << "channel " << ch;
        }
        // The first sample already carries the impulse's first tap (no latency).
        EXPECT_NEAR(withWorkers[0][0], inputs[0][0] * impulse.left[0], 1e-6);
    }
}

// An impulse that fits the head needs no partitions, requests or threads;
// a longer one starts one "ConvoEngine" worker per worker index.
TEST(ConvolutionEngine, WorkerThreadsOnlyForPartitionedImpulses)
{
    const std::size_t before = threads::SettledCount();
    {
        ConvEngine engine;
        EngineImpulse impulse{EngineNoise(2048, 3, 0.3f), {}};
        Configure(engine, impulse, 512);
        EXPECT_EQ(engine.GetWorkerCount(), 0u);
        EXPECT_EQ(engine.GetRequestCount(), 0u);
        EXPECT_EQ(threads::SettledCount(), before);
        Signal x = EngineNoise(5000, 4);
        const std::vector<Signal> out = RenderEngine(engine, {x}, {512}, true);
        EXPECT_LT(RelativeError(out[0], Convolve(x, impulse.left, x.size())), 1e-4);
        EXPECT_EQ(out[0], out[1]);
    }
    {
        ConvEngine engine;
        Configure(engine, EngineImpulse{EngineNoise(100000, 5, 0.3f), {}}, 512);
        EXPECT_EQ(engine.GetWorkerCount(), 2u);
        // max(4, 2 x ceil((2048 + 512) / N)) requests per group, or as many
        // as are in flight between a block's input and its output window.
        EXPECT_EQ(engine.GetRequestCount(1024), 6u);
        EXPECT_EQ(engine.GetRequestCount(4096), 4u);
        EXPECT_EQ(engine.GetRequestCount(32768), 4u);
        // The workers name themselves as they start.
        std::size_t named = 0;
        for (int attempt = 0; attempt < 200 && named != 2; ++attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            named = 0;
            for (pid_t id : threads::TaskIds())
                named += threads::Name(id) == "ConvoEngine" ? 1 : 0;
        }
        EXPECT_EQ(named, 2u);
        engine.StopWorkers();
        EXPECT_EQ(threads::SettledCount(), before);
        ConvEngine deep;
        Configure(deep, EngineImpulse{EngineNoise(330000, 5, 0.3f), {}}, 512);
        EXPECT_EQ(deep.GetRequestCount(65536), 7u);
    }
}

namespace
{
/** Holds the workers in their start callback until opened. */
struct EngineGate
{
    std::mutex mutex;
    std::condition_variable condition;
    bool open = false;

    ConvEngine::StartCallback Callback()
    {
        return [this](std::uint64_t) {
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait(lock, [this] { return open; });
        };
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        condition.notify_all();
    }
};
} // namespace

// A reset while compute jobs wait in the queue cancels them: nothing computed
// from the old input is heard afterwards, and later blocks compute normally.
TEST(ConvolutionEngine, ResetCancelsQueuedJobs)
{
    EngineImpulse impulse{EngineNoise(20000, 7, 0.3f), EngineNoise(20000, 8, 0.3f)};
    EngineGate gate;
    ConvEngine engine;
    Configure(engine, impulse, 64, gate.Callback());

    // Old input piles up on the held worker.
    const std::vector<Signal> old = {EngineNoise(4096, 9), EngineNoise(4096, 10)};
    RenderEngine(engine, old, {64}, true, false);
    ASSERT_GT(engine.GetPendingJobCount(), 0);

    engine.Reset(false);
    gate.Open();
    WaitIdle(engine);
    EXPECT_EQ(engine.CountRequests(ConvEngine::FDLRequest::kComputing), 0u);

    // Silence after the reset stays silent.
    const std::vector<Signal> silence(2, Signal(30000, 0.0f));
    const std::vector<Signal> quiet = RenderEngine(engine, silence, {64}, true);
    EXPECT_EQ(harness::Peak(quiet[0]), 0.0);
    EXPECT_EQ(harness::Peak(quiet[1]), 0.0);

    // New input convolves as from a fresh start.
    engine.Reset(false);
    std::vector<Signal> fresh = {EngineNoise(26000, 13), EngineNoise(26000, 14)};
    std::fill(fresh[0].begin() + 2000, fresh[0].end(), 0.0f);
    std::fill(fresh[1].begin() + 2000, fresh[1].end(), 0.0f);
    const std::vector<Signal> got = RenderEngine(engine, fresh, {64}, true);
    const std::vector<Signal> want = EngineReference(fresh, impulse, fresh[0].size());
    EXPECT_LT(RelativeError(got[0], want[0]), 1e-4);
    EXPECT_LT(RelativeError(got[1], want[1]), 1e-4);
}

// An offline render (no workers) right after a reset whose jobs still wait on
// a held worker: its blocks wait for those jobs and are then computed inline,
// so none comes back late and the output is the whole convolution.
TEST(ConvolutionEngine, OfflineRenderWaitsForJobsStillOnAWorker)
{
    EngineImpulse impulse{EngineNoise(20000, 19, 0.3f), {}};
    EngineGate gate;
    ConvEngine engine;
    Configure(engine, impulse, 64, gate.Callback());
    engine.Reset(false);
    engine.Reset(false); // queues each group's reset on the held worker
    ASSERT_GT(engine.GetPendingJobCount(), 0);

    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gate.Open();
    });
    std::vector<Signal> x = {EngineNoise(26000, 20)};
    std::fill(x[0].begin() + 3000, x[0].end(), 0.0f);
    const std::vector<Signal> got = RenderEngine(engine, x, {64}, false);
    opener.join();
    EXPECT_LT(RelativeError(got[0], Convolve(x[0], impulse.left, x[0].size())), 1e-4);
}

// A job that finds its worker's queue full is dropped and its request returns
// to the free list, so the group keeps working after the worker catches up.
TEST(ConvolutionEngine, FullQueueFreesTheRequest)
{
    EngineImpulse impulse{EngineNoise(6000, 15, 0.3f), {}};
    {
        // The plan itself convolves correctly (before the held engine below
        // holds the worker that every engine shares).
        ConvEngine plain;
        plain.SetPlan(256, ToChannel(impulse.left), {}, {{64, 8, 0}, {128, 8, 0}, {256, 19, 0}});
        plain.Prepare(64, 48000.0f);
        std::vector<Signal> x = {EngineNoise(9000, 18)};
        std::fill(x[0].begin() + 2000, x[0].end(), 0.0f);
        const std::vector<Signal> got = RenderEngine(plain, x, {64}, true);
        ASSERT_LT(RelativeError(got[0], Convolve(x[0], impulse.left, x[0].size())), 1e-4);
    }
    EngineGate gate;
    ConvEngine engine;
    // Many small partitions on one worker: more requests than queue slots.
    engine.SetPlan(256, ToChannel(impulse.left), {}, {{64, 8, 0}, {128, 8, 0}, {256, 19, 0}}, gate.Callback());
    engine.Prepare(64, 48000.0f);
    ASSERT_GT(engine.GetRequestCount(), 10u);

    const std::vector<Signal> burst = {EngineNoise(64 * 60, 16)};
    RenderEngine(engine, burst, {64}, true, false);
    // Only the queued jobs hold requests; the dropped ones are free again.
    EXPECT_EQ(engine.CountRequests(ConvEngine::FDLRequest::kComputing), 10u);
    gate.Open();
    WaitIdle(engine);
    EXPECT_EQ(engine.CountRequests(ConvEngine::FDLRequest::kComputing), 0u);

    engine.Reset(false);
    WaitIdle(engine);
    std::vector<Signal> x = {EngineNoise(12000, 17)};
    std::fill(x[0].begin() + 3000, x[0].end(), 0.0f);
    const std::vector<Signal> got = RenderEngine(engine, x, {64}, true);
    EXPECT_LT(RelativeError(got[0], Convolve(x[0], impulse.left, x[0].size())), 1e-4);
}

// The engines of a process share their workers: one "ConvoEngine" thread per
// worker index however many engines run. Engines rendering block by block at
// once each equal the direct convolution of their own input, one of them
// going away part-way changes nothing for the others, and the last one to go
// joins the threads.
TEST(ConvolutionEngine, EnginesShareTheWorkersOfTheProcess)
{
    const std::size_t before = threads::SettledCount();
    constexpr std::size_t kEngines = 4;
    constexpr std::size_t kLength = 48000;
    constexpr std::size_t kTotal = kLength + 4000;
    constexpr std::uint32_t kBlock = 256;
    std::vector<EngineImpulse> impulses;
    std::vector<std::vector<Signal>> inputs;
    std::vector<std::unique_ptr<ConvEngine>> engines;
    for (unsigned e = 0; e < kEngines; ++e)
    {
        impulses.push_back({EngineNoise(kLength, 40 + e, 0.3f), EngineNoise(kLength, 50 + e, 0.3f)});
        std::vector<Signal> x = {EngineNoise(kTotal, 60 + e), EngineNoise(kTotal, 70 + e)};
        for (Signal& channel : x)
            std::fill(channel.begin() + 3000, channel.end(), 0.0f);
        inputs.push_back(x);
        engines.push_back(std::make_unique<ConvEngine>());
        Configure(*engines.back(), impulses.back(), kBlock);
        EXPECT_EQ(engines.back()->GetWorkerCount(), 2u);
    }
    EXPECT_EQ(threads::CountNamedWhenAt("ConvoEngine", 2), 2u);
    EXPECT_EQ(threads::SettledCount(), before + 2);

    // One block of each engine in turn; the last engine goes half-way.
    std::vector<std::vector<Signal>> out(kEngines, std::vector<Signal>(2, Signal(kTotal, 0.0f)));
    for (std::size_t position = 0; position < kTotal; position += kBlock)
    {
        if (position >= kTotal / 2)
            engines[kEngines - 1].reset();
        for (std::size_t e = 0; e < kEngines; ++e)
        {
            if (!engines[e])
                continue;
            float* in[2] = {inputs[e][0].data() + position, inputs[e][1].data() + position};
            float* outs[2] = {out[e][0].data() + position, out[e][1].data() + position};
            ProcessContext context;
            context.inputs = in;
            context.inputCount = 2;
            context.outputs = outs;
            context.outputCount = 2;
            context.frameCount = static_cast<std::uint32_t>(std::min<std::size_t>(kBlock, kTotal - position));
            engines[e]->mUseWorkers = true;
            engines[e]->ControlPass(context);
            engines[e]->AudioPass(context);
        }
        for (const auto& engine : engines)
            if (engine)
                WaitIdle(*engine);
    }
    EXPECT_EQ(threads::CountNamed("ConvoEngine"), 2u);
    for (std::size_t e = 0; e + 1 < kEngines; ++e)
    {
        SCOPED_TRACE("engine " + std::to_string(e));
        const std::vector<Signal> want = EngineReference(inputs[e], impulses[e], kTotal);
        EXPECT_LT(RelativeError(out[e][0], want[0]), 1e-4);
        EXPECT_LT(RelativeError(out[e][1], want[1]), 1e-4);
    }

    engines.resize(1);
    EXPECT_EQ(threads::CountNamedWhenAt("ConvoEngine", 2), 2u);
    engines.clear();
    EXPECT_EQ(threads::CountNamedWhenAt("ConvoEngine", 0), 0u);
    EXPECT_EQ(threads::SettledCount(), before);
}
