// Cost of the engine's filters and their building blocks, in nanoseconds per
// sample of one voice (one module instance), block by block as the engine
// runs them.

#include "filters/BipolarFilter.h"
#include "filters/CombFilter.h"
#include "filters/FormantFilter.h"
#include "filters/MultiModeFilter.h"
#include "filters/SemMultiModeFilter.h"
#include "filters/SurgeonFilter.h"
#include "framework/AlignedAllocator.h"
#include "framework/Module.h"
#include "primitives/DelayLine.h"
#include "primitives/EnvelopeFollower.h"
#include "primitives/MultibandSplitter.h"
#include "primitives/StereoEnhancer.h"

#include "DspBenchRig.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace Quilvane::dsp;

namespace
{
constexpr std::uint32_t kBlock = 64;
constexpr float kRate = 48000.0f;

/** Runs a prepared module on noise, block after block, and reports the cost
    per sample. `sameChannels` plays one noise on both audio inputs (a centred
    mono source). */
void RunBlocks(benchmark::State& state, Module& module, std::uint32_t inputCount, std::uint32_t outputCount,
               bool sameChannels = false)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<AlignedFloatVector> ins(inputCount, AlignedFloatVector(kBlock + 4, 0.0f));
    std::vector<AlignedFloatVector> outs(outputCount, AlignedFloatVector(kBlock + 4, 0.0f));
    std::vector<float*> inTable, outTable;
    for (std::uint32_t c = 0; c < inputCount; ++c)
    {
        for (std::uint32_t i = 4; i < kBlock + 4; ++i)
            ins[c][i] = c == 1 && sameChannels ? ins[0][i] : c < 2 ? dist(rng) : 0.0f;
        inTable.push_back(c < 2 ? ins[c].data() + 4 : nullptr);
    }
    for (auto& out : outs)
        outTable.push_back(out.data() + 4);
    ProcessContext context;
    context.inputs = inTable.data();
    context.inputCount = inputCount;
    context.outputs = outTable.data();
    context.outputCount = outputCount;
    context.frameCount = kBlock;
    for (auto _ : state)
    {
        RunModule(module, context);
        benchmark::DoNotOptimize(outTable[0][0]);
    }
    state.counters["ns_per_sample"] = dspbench::TimePer(double(state.iterations()) * kBlock);
}

void MultiMode(benchmark::State& state)
{
    MultiModeFilter filter("MultiModeFilter");
    std::vector<std::uint32_t> all;
    for (std::uint32_t i = 0; i < MultiModeFilter::kModeCount; ++i)
        all.push_back(i);
    filter.SetModeList(all);
    filter.Prepare(kBlock, kRate);
    filter.SetParameterValue(MultiModeFilter::kMode, float(state.range(0)));
    filter.SetParameterValue(MultiModeFilter::kStereo, float(state.range(1)));
    filter.SetParameterValue(MultiModeFilter::kFreq, 1500.0f);
    filter.SetParameterValue(MultiModeFilter::kQ, 2.0f);
    RunBlocks(state, filter, 7, 2);
}
BENCHMARK(MultiMode)
    ->ArgNames({"mode", "stereo"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({3, 1})
    ->Args({8, 1})
    ->Args({9, 1})
    ->Args({15, 1})
    ->Args({18, 1})
    ->Args({19, 1})
    ->Args({20, 1});

void MultiModeBassComp(benchmark::State& state)
{
    MultiModeFilter filter("MultiModeFilter");
    filter.SetModeList({3});
    filter.Prepare(kBlock, kRate);
    filter.SetParameterValue(MultiModeFilter::kStereo, 1.0f);
    filter.SetParameterValue(MultiModeFilter::kBassComp, 1.0f);
    filter.SetParameterValue(MultiModeFilter::kFreq, 1500.0f);
    RunBlocks(state, filter, 7, 2);
}
BENCHMARK(MultiModeBassComp);

void Sem(benchmark::State& state)
{
    SemMultiModeFilter filter("SemMultiModeFilter");
    filter.SetParamMapping(SemMultiModeFilter::kCutoff, 4, false, 20.0f, 20000.0f, 6.0f, 0.5f);
    filter.Prepare(kBlock, kRate);
    filter.SetParameterValue(SemMultiModeFilter::kCutoff, 1500.0f);
    filter.SetParameterValue(SemMultiModeFilter::kStereo, float(state.range(0)));
    RunBlocks(state, filter, 7, 2, state.range(1) != 0);
}
BENCHMARK(Sem)->ArgNames({"stereo", "same"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

void Surgeon(benchmark::State& state)
{
    SurgeonFilter filter("SurgeonFilter");
    filter.Prepare(kBlock, kRate);
    filter.SetParameterValue(SurgeonFilter::kFreq, 1500.0f);
    filter.SetParameterValue(SurgeonFilter::kMode, float(state.range(0)));
    filter.SetParameterValue(SurgeonFilter::kStereo, 1.0f);
    RunBlocks(state, filter, 4, 2);
}
BENCHMARK(Surgeon)->ArgName("mode")->Arg(0)->Arg(2)->Arg(3);

void Comb(benchmark::State& state)
{
    CombFilter filter("CombFilter");
    filter.Prepare(kBlock, kRate);
    filter.SetParameterValue(CombFilter::kFilterType, float(state.range(0)));
    filter.SetParameterValue(CombFilter::kFreq, 220.0f);
    filter.SetParameterValue(CombFilter::kGain, 0.9f);
    filter.SetParameterValue(CombFilter::kAllPassFreq, 0.5f);
    filter.SetParameterValue(CombFilter::kStereo, 1.0f);
    RunBlocks(state, filter, 8, 2);
}
BENCHMARK(Comb)->ArgName("type")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4);

// The check a held comb voice makes once a block while its side drains:
// whether its two lines read alike. Eight voices' line pairs at 192 kHz
// (9,605 floats a line), each after a stretch of different writes (a stereo
// note, its length varied so the write positions spread over the line) and
// then `held` percent of a line of equal writes (100: the lines have met).
// Time per check.
void CombLinesMeet(benchmark::State& state)
{
    constexpr int kLine = 192000 / 20 + 5;
    constexpr int kVoices = 8;
    const int equalWrites = static_cast<int>(state.range(0)) * kLine / 100;
    std::vector<std::array<DelayLine, 2>> voices(kVoices);
    for (int voice = 0; voice < kVoices; ++voice)
    {
        std::array<DelayLine, 2>& lines = voices[static_cast<std::size_t>(voice)];
        lines[0].Resize(kLine);
        lines[1].Resize(kLine);
        for (int i = 0; i < 20000 + voice * 1201; ++i)
        {
            lines[0].Write(std::sin(0.01f * float(i)));
            lines[1].Write(std::cos(0.01f * float(i)));
        }
        for (int i = 0; i < equalWrites; ++i)
        {
            const float x = std::sin(0.02f * float(i));
            lines[0].Write(x);
            lines[1].Write(x);
        }
    }
    for (auto _ : state)
        for (const std::array<DelayLine, 2>& lines : voices)
            benchmark::DoNotOptimize(lines[0].ReadsAs(lines[1]));
    state.SetItemsProcessed(state.iterations() * kVoices);
}
BENCHMARK(CombLinesMeet)->ArgName("held")->Arg(10)->Arg(50)->Arg(90)->Arg(100);

void Formant(benchmark::State& state)
{
    FormantFilter filter("FormantFilter");
    filter.SetParamMapping(FormantFilter::kFreqShift, 12, false, 0.25f, 4.0f, 4.0f, 0.5f);
    filter.SetParamMapping(FormantFilter::kQ, 12, false, 0.25f, 4.0f, 4.0f, 0.5f);
    filter.Prepare(kBlock, kRate);
    filter.SetParameterValue(FormantFilter::kFreqShift, 1.0f);
    filter.SetParameterValue(FormantFilter::kQ, 1.0f);
    filter.SetParameterValue(FormantFilter::kStereo, float(state.range(0)));
    RunBlocks(state, filter, 6, 2);
}
BENCHMARK(Formant)->ArgName("stereo")->Arg(0)->Arg(1);

void Bipolar(benchmark::State& state)
{
    BipolarFilter filter("BipolarFilter");
    filter.Prepare(kBlock, kRate);
    filter.SetParameterValue(BipolarFilter::kPosition, -0.3f);
    filter.SetParameterValue(BipolarFilter::kStereo, float(state.range(0)));
    RunBlocks(state, filter, 3, 2);
}
BENCHMARK(Bipolar)->ArgName("stereo")->Arg(0)->Arg(1);

/** Sixteen voices' stereo tone filters, each running alone or two voices to
    a register through the voices' queue, or at the centre (standing aside);
    the cost per voice and sample. */
void BipolarVoices(benchmark::State& state)
{
    constexpr std::uint32_t kVoices = 16;
    const bool sideBySide = state.range(0) != 0;
    const float position = state.range(1) != 0 ? 0.0f : -0.3f;
    std::vector<std::unique_ptr<BipolarFilter>> filters;
    std::vector<AlignedFloatVector> rows(4 * kVoices, AlignedFloatVector(kBlock, 0.0f));
    std::vector<float*> table;
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (std::uint32_t r = 0; r < rows.size(); ++r)
    {
        if (r % 4 < 2)
            for (float& x : rows[r])
                x = dist(rng);
        table.push_back(rows[r].data());
    }
    std::vector<ProcessContext> contexts(kVoices);
    for (std::uint32_t v = 0; v < kVoices; ++v)
    {
        filters.push_back(std::make_unique<BipolarFilter>("BipolarFilter"));
        filters[v]->Prepare(kBlock, kRate);
        filters[v]->SetParameterValue(BipolarFilter::kPosition, position * (1.0f + 0.01f * float(v)));
        filters[v]->SetParameterValue(BipolarFilter::kStereo, 1.0f);
        contexts[v].inputs = &table[4 * v];
        contexts[v].inputCount = 2;
        contexts[v].outputs = &table[4 * v + 2];
        contexts[v].outputCount = 2;
        contexts[v].frameCount = kBlock;
    }
    BipolarFilter::Pairs pairs;
    for (auto& filter : filters)
        filter->QueueInto(sideBySide ? &pairs : nullptr);
    for (auto _ : state)
    {
        pairs.Open();
        for (std::uint32_t v = 0; v < kVoices; ++v)
            RunModule(*filters[v], contexts[v]);
        pairs.Flush();
        benchmark::DoNotOptimize(table[2][0]);
    }
    state.counters["ns_per_sample_voice"] = dspbench::TimePer(double(state.iterations()) * kBlock * kVoices);
}
BENCHMARK(BipolarVoices)->ArgNames({"pairs", "centre"})->Args({0, 0})->Args({1, 0})->Args({0, 1});

void Enhancer(benchmark::State& state)
{
    StereoEnhancer enhancer("StereoEnhancer");
    enhancer.Prepare(kBlock, kRate);
    enhancer.SetParameterValue(StereoEnhancer::kMidSideMix, 0.8f);
    RunBlocks(state, enhancer, 3, 2);
}
BENCHMARK(Enhancer);

void Splitter(benchmark::State& state)
{
    MultibandSplitter splitter("MultibandSplitter");
    splitter.Prepare(kBlock, kRate);
    splitter.SetParameterValue(MultibandSplitter::kLowOnOff, 1.0f);
    splitter.SetParameterValue(MultibandSplitter::kHighOnOff, 1.0f);
    splitter.SetParameterValue(MultibandSplitter::kLowMidCrossover, 200.0f);
    splitter.SetParameterValue(MultibandSplitter::kMidHighCrossover, 5000.0f);
    RunBlocks(state, splitter, 2, 6);
}
BENCHMARK(Splitter);

void Follower(benchmark::State& state)
{
    EnvFollower follower("EnvFollower", 0);
    follower.Prepare(kBlock, kRate);
    follower.SetParameterValue(EnvFollower::kStereoInput, 1.0f);
    RunBlocks(state, follower, 3, 1);
}
BENCHMARK(Follower);
} // namespace
