// The synth part's cost per rendered sample and voice, for each of the four
// oscillator engines: 8 voices held through the whole part (engine variant,
// output stage, DC blocker, amplifier, bypass gain) in blocks of 128 frames
// at 48 kHz. "per_sample_voice" is the time of one frame of one voice.

#include "samples/SmartSampleData.h"
#include "synth/SinglePartEngine.h"
#include "synth/WavetableLoader.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace Quilvane;

constexpr std::uint32_t kBlock = 128;
constexpr std::uint32_t kVoices = 8;
constexpr float kRate = 48000.0f;

/** A part with its inputs and outputs, kVoices voices sounding. */
struct Rig
{
    explicit Rig(float internalType) : part(std::make_unique<Processor::SynthEngines>("Synth1"))
    {
        static const std::vector<dsp::MipMapFrame> table = [] {
            ChromalyShared::WavetableLoader loader;
            loader.mPath.clear();
            loader.Load();
            return std::move(loader.mMipMaps);
        }();
        static const auto sample = [] {
            std::vector<float> x(48000);
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / 48000.0));
            return std::make_unique<dsp::SmartSampleData>(x, SF_INSTRUMENT{}, 48000.0f);
        }();
        blocks.assign(32 + 32, dsp::AlignedFloatVector(kBlock + 4, 0.0f));
        inputs.assign(Processor::SynthEngines::kInputCount, nullptr);
        for (std::uint32_t v = 0; v < 16; ++v)
        {
            std::fill(blocks[32 + 2 * v].begin(), blocks[32 + 2 * v].end(), 1.0f);
            inputs[1792 + 4 * v + 2] = blocks[32 + 2 * v].data() + 4;
            inputs[1792 + 4 * v + 3] = blocks[33 + 2 * v].data() + 4;
        }
        for (std::uint32_t k = 0; k < 32; ++k)
            outputs.push_back(blocks[k].data());
        context.inputs = inputs.data();
        context.inputCount = Processor::SynthEngines::kInputCount;
        context.outputs = outputs.data();
        context.outputCount = 32;
        context.frameCount = kBlock;

        part->SetVoiceFinishedTest({[](void*, std::uint32_t) { return false; }, nullptr});
        part->SetParameterValue(337, 0.0f);
        part->SetParameterValue(319, 0.0f);
        part->SetParameterValue(322, 0.0f);
        part->SetParameter(323, 1.0f);
        part->SetParameterValue(317, internalType);
        part->SetParameterValue(328, 69.0f);
        part->SetParameterValue(258 + 0, 16.0f); // 16 partials
        for (std::uint32_t v = 0; v < 16; ++v)
        {
            Processor::EngineVariant& voice = part->GetEngine().GetVoice(v);
            voice.Wavetable().Engine().SetWavetable(table.data(), table.data() + table.size());
            voice.SampleGranular().Engine().SetSlotSample(sample.get(), 0);
        }
        part->Prepare(kBlock, kRate);
        for (std::uint32_t v = 0; v < kVoices; ++v)
        {
            voices.push_back(v);
            part->StartVoice(v, static_cast<std::uint8_t>(48 + 3 * v), 100, false);
            part->GetEngine().SetVoiceFrequency(v, 110.0f * std::exp2(float(v) / 4.0f));
        }
        list = {voices.data(), static_cast<std::uint32_t>(voices.size())};
        for (int i = 0; i < 8; ++i)
            part->ProcessVoices(context, list);
    }

    std::unique_ptr<Processor::SynthEngines> part;
    std::vector<dsp::AlignedFloatVector> blocks;
    std::vector<float*> inputs;
    std::vector<float*> outputs;
    std::vector<std::uint32_t> voices;
    Processor::VoiceIndexList list;
    dsp::ProcessContext context;
};

void RenderPart(benchmark::State& state)
{
    Rig rig(static_cast<float>(state.range(0)));
    for (auto _ : state)
    {
        rig.part->ProcessVoices(rig.context, rig.list);
        benchmark::DoNotOptimize(rig.outputs[0][0]);
    }
    state.counters["per_sample_voice"] = benchmark::Counter(
        double(kBlock) * kVoices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

// 0 virtual-analog, 1 wavetable, 2 granular, 4 sample playback, 3 harmonic.
BENCHMARK(RenderPart)->ArgName("engine")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(3);
