// The parallel voice renderer against a serial run: sixteen jobs of fixed
// synthetic voice work (a stack of oscillators through a one-pole filter)
// per block, rendered on the calling thread alone, or on it and the three
// woken workers. As in the processor's block, the workers are woken before
// some serial work of the block (here one voice's worth, standing for the
// modulation stage), which both runs include. The argument is the frames per
// job; compare the real times of the two for the speed-up.

#include "render/MultiThreadedEngineRenderer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

using Quilvane::engine::EngineRenderer;

namespace
{
constexpr int kJobs = 16;
constexpr int kPartials = 8;

struct Voices
{
    explicit Voices(int frames)
        : outputs(kJobs, std::vector<float>(static_cast<std::size_t>(frames))),
          serialStage(static_cast<std::size_t>(frames))
    {
    }
    std::vector<std::vector<float>> outputs;
    std::vector<float> serialStage;
};

/** One voice's block: kPartials sines summed and filtered. */
void RenderVoice(std::vector<float>& out, int voice)
{
    float state = 0.0f;
    std::array<float, kPartials> phase{};
    const float base = 0.01f + 0.001f * static_cast<float>(voice);
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        float sum = 0.0f;
        for (int p = 0; p < kPartials; ++p)
        {
            phase[p] += base * static_cast<float>(p + 1);
            sum += std::sin(phase[p]) / static_cast<float>(p + 1);
        }
        state += 0.2f * (sum - state);
        out[i] = state;
    }
}

void BM_VoicesSerial(benchmark::State& state)
{
    Voices voices(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        RenderVoice(voices.serialStage, kJobs);
        for (int voice = 0; voice < kJobs; ++voice)
            RenderVoice(voices.outputs[voice], voice);
        benchmark::DoNotOptimize(voices.outputs[kJobs - 1].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void BM_VoicesParallel(benchmark::State& state)
{
    Voices voices(static_cast<int>(state.range(0)));
    EngineRenderer renderer;
    const Quilvane::dsp::ProcessContext context;
    for (auto _ : state)
    {
        renderer.WakeWorkers(3);
        RenderVoice(voices.serialStage, kJobs);
        renderer.RenderBlock(context, [&voices](EngineRenderer& r) {
            for (int voice = 0; voice < kJobs; ++voice)
                r.PostJob([&voices, voice] { RenderVoice(voices.outputs[voice], voice); });
        });
        benchmark::DoNotOptimize(voices.outputs[kJobs - 1].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
} // namespace

BENCHMARK(BM_VoicesSerial)->Arg(64)->Arg(256)->Arg(1024)->UseRealTime();
BENCHMARK(BM_VoicesParallel)->Arg(64)->Arg(256)->Arg(1024)->UseRealTime();
