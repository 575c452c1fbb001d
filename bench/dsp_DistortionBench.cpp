// Cost per sample of the distortion and dynamics modules, each run block by
// block as a slot runs it (48 kHz, blocks of 64, stereo noise in, no
// modulation inputs), and of the oversampler per base-rate sample (one trip
// up and back down, one channel) at each factor. "ns_per_sample" is the time
// per rendered stereo frame (per base-rate sample for the oversampler), plus
// one figure for the convolution partition feed.

#include "convolution/PartitionBuffers.h"
#include "distortion/BitCrusher.h"
#include "distortion/MultiDist.h"
#include "distortion/Oversampler.h"
#include "distortion/TubeScreamer808.h"
#include "distortion/Waveshaper.h"
#include "distortion/Wavefolder.h"
#include "dynamics/Compressor.h"
#include "framework/AlignedAllocator.h"

#include "DspBenchRig.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace
{
using namespace Quilvane::dsp;

constexpr std::uint32_t kBlock = 64;
constexpr float kRate = 48000.0f;

using dspbench::FillNoise;

void PerSample(benchmark::State& state, std::uint32_t samplesPerIteration)
{
    state.counters["ns_per_sample"] = dspbench::NanosecondsPer(double(state.iterations() * samplesPerIteration));
}

void RunModuleBench(benchmark::State& state, UnitModule& module,
                    const std::vector<std::pair<std::uint32_t, float>>& values, bool positions = false)
{
    for (const auto& [index, value] : values)
        positions ? (void)module.SetParameter(index, value) : (void)module.SetParameterValue(index, value);
    module.Prepare(kBlock, kRate);
    // Noise on the first two inputs (a sequence each), every other input absent.
    dspbench::Rig rig(module.numInputs, module.numOutputs, kBlock);
    for (std::uint32_t c = 0; c < 2 && c < module.numInputs; ++c)
        FillNoise(rig.Input(c), kBlock, 0x1234567u + c);
    rig.LeaveInputsAbsentFrom(2);
    for (auto _ : state)
    {
        RunModule(module, rig.context);
        benchmark::ClobberMemory();
    }
    PerSample(state, kBlock);
}

void BM_Waveshaper(benchmark::State& state)
{
    Waveshaper m;
    RunModuleBench(state, m, {{Waveshaper::kDrive, 24.0f}, {Waveshaper::kWet, 1.0f}, {Waveshaper::kStereo, 1.0f}});
}
BENCHMARK(BM_Waveshaper);

void BM_WavefolderTriangleAA(benchmark::State& state)
{
    Wavefolder m;
    RunModuleBench(state, m,
                   {{Wavefolder::kType, 1.0f},
                    {Wavefolder::kDrive, 24.0f},
                    {Wavefolder::kWet, 1.0f},
                    {Wavefolder::kStereo, 1.0f}});
}
BENCHMARK(BM_WavefolderTriangleAA);

void BM_WavefolderSine(benchmark::State& state)
{
    Wavefolder m;
    RunModuleBench(state, m,
                   {{Wavefolder::kType, 0.0f},
                    {Wavefolder::kDrive, 24.0f},
                    {Wavefolder::kWet, 1.0f},
                    {Wavefolder::kStereo, 1.0f}});
}
BENCHMARK(BM_WavefolderSine);

void BM_TubeScreamer808(benchmark::State& state)
{
    TubeScreamer808 m;
    RunModuleBench(state, m,
                   {{TubeScreamer808::kDryWet, 1.0f},
                    {TubeScreamer808::kDrive, 0.7f},
                    {TubeScreamer808::kTone, 0.5f},
                    {TubeScreamer808::kLevel, 1.0f}});
}
BENCHMARK(BM_TubeScreamer808);

/** Multi distortion with a curve code, anti-aliasing and oversampling. */
void BM_MultiDist(benchmark::State& state)
{
    MultiDist m;
    RunModuleBench(state, m,
                   {{MultiDist::kDistType, float(state.range(0))},
                    {MultiDist::kDrive, 18.0f},
                    {MultiDist::kConfAntiAl, float(state.range(1))},
                    {MultiDist::kConfUpsamp, float(state.range(2))}});
}
BENCHMARK(BM_MultiDist)
    ->ArgNames({"code", "antialias", "upsample"})
    ->Args({2, 0, 0})
    ->Args({2, 0, 1})
    ->Args({2, 1, 1})
    ->Args({10, 1, 1})
    ->Args({14, 1, 1});

void BM_BitCrusher(benchmark::State& state)
{
    BitCrusher m;
    RunModuleBench(state, m,
                   {{BitCrusher::kWet, 1.0f},
                    {BitCrusher::kBitdepth, 8.0f},
                    {BitCrusher::kDownsample, 4.0f},
                    {BitCrusher::kConfAliasing, 1.0f},
                    {BitCrusher::kConfScale, 1.0f},
                    {BitCrusher::kScale, 100.0f}});
}
BENCHMARK(BM_BitCrusher);

void BM_Compressor(benchmark::State& state)
{
    Compressor m;
    RunModuleBench(state, m,
                   {{Compressor::kWet, 1.0f},
                    {Compressor::kOutputGain, 0.0f},
                    {Compressor::kThreshold, -20.0f},
                    {Compressor::kRatio, 4.0f},
                    {Compressor::kKneeWidth, 6.0f},
                    {Compressor::kLookaheadEnable, float(state.range(0))},
                    {Compressor::kLookaheadTimeMs, 5.0f},
                    {Compressor::kStereoMode, 1.0f}});
}
BENCHMARK(BM_Compressor)->ArgName("lookahead")->Arg(0)->Arg(1);

/** One channel up and back down; ns per base-rate sample. */
void BM_Oversampler(benchmark::State& state)
{
    const auto factor = static_cast<std::uint32_t>(state.range(0));
    Oversampler os(factor, static_cast<std::int32_t>(state.range(1)), kBlock);
    AlignedFloatVector in(kBlock), high(kBlock * factor), out(kBlock);
    FillNoise(in.data(), kBlock, 77);
    for (auto _ : state)
    {
        os.Upsample(in.data(), high.data(), kBlock);
        os.Downsample(high.data(), out.data(), kBlock);
        benchmark::ClobberMemory();
    }
    PerSample(state, kBlock);
}
BENCHMARK(BM_Oversampler)
    ->ArgNames({"factor", "fir"})
    ->ArgsProduct({{2, 4, 6, 8, 16, 32}, {Oversampler::kIIR, Oversampler::kFIR}});

/** A partition set of 4 x 1024 fed 64 samples at a time; ns per sample. */
void BM_PartitionFeed(benchmark::State& state)
{
    std::vector<float> h(4096);
    FillNoise(h.data(), h.size(), 5);
    FDL fdl;
    InitPartition(fdl, h.size(), h.data(), 1024, 4, 0);
    std::vector<float> in(kBlock);
    FillNoise(in.data(), kBlock, 6);
    for (auto _ : state)
    {
        FeedPartition(fdl, kBlock, in.data());
        benchmark::ClobberMemory();
    }
    PerSample(state, kBlock);
}
BENCHMARK(BM_PartitionFeed);
} // namespace
