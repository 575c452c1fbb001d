// One layer with 16 voices: both parts playing through the pan mixers, the
// voice filters and the voice killers, the voices summed and run through
// both insert slots (a chorus, then a delay), the layer volume and meters.
// The parts are cheap stand-ins (a table read), so the figure is the voice
// chain's own cost. Reported: nanoseconds per sample and per sample per
// voice, for the filters off and on.

#include "layer/Layer.h"

#include "DspBenchRig.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

using Quilvane::dsp::ProcessContext;
using Quilvane::Processor::FilterVariant;
using Quilvane::Processor::FXVariant;
using Quilvane::Processor::ILayerPart;
using Quilvane::Processor::Layer;
using Quilvane::Processor::VCF;
using Quilvane::Processor::VoiceIndexList;

namespace
{
constexpr std::uint32_t kFrames = 128;
constexpr std::uint32_t kVoices = 16;

/** A part that copies one precomputed block into each listed voice. */
class TablePart : public ILayerPart
{
public:
    TablePart()
    {
        for (std::uint32_t i = 0; i < kFrames; ++i)
            mBlock[i] = 0.2f * std::sin(0.05f * static_cast<float>(i));
    }
    bool ProcessVoices(const ProcessContext& context, const VoiceIndexList& voices) override
    {
        for (const std::uint32_t v : voices)
            RenderOneVoice(context, v);
        return true;
    }
    void StartVoice(std::uint32_t, std::uint8_t, std::uint8_t, bool) override {}
    bool HasVoiceEnded(std::uint32_t) override { return false; }
    void ReleaseVoice(std::uint32_t) override {}
    void EndVoice(std::uint32_t) override {}
    bool IsStereo() override { return false; }
    bool IsVoiceStereo(std::uint32_t) override { return false; }
    void SetLayerTuning(float) override {}
    bool PrepareVoices(const ProcessContext&, const VoiceIndexList&) override { return true; }
    bool RenderOneVoice(const ProcessContext& context, std::uint32_t voice) override
    {
        for (std::uint32_t ch = 0; ch < 2; ++ch)
            std::copy(mBlock.begin(), mBlock.end(), context.outputs[2 * voice + ch]);
        return true;
    }
    bool ClearChangedFlags() override { return true; }
    bool IsFullyBypassed() override { return false; }

private:
    std::array<float, kFrames> mBlock{};
};

void BM_LayerSixteenVoices(benchmark::State& state)
{
    const bool filtered = state.range(0) != 0;
    Layer layer("LayerA", 0);
    TablePart part1, part2;
    layer.SetPart(0, &part1, nullptr, 0);
    layer.SetPart(1, &part2, nullptr, 0);
    layer.Prepare(kFrames, 48000.0f);
    layer.SetParameter(0, 0.3f);
    layer.SetParameter(1, 0.7f);
    layer.SetParameterValue(Layer::kPart1VolumeId, 0.8f);
    layer.SetParameterValue(Layer::kPart2VolumeId, 0.8f);
    layer.SetParameterValue(Layer::kFilterOn1Id, filtered ? 1.0f : 0.0f);
    layer.SetParameterValue(Layer::kFilterOn2Id, filtered ? 1.0f : 0.0f);
    layer.SetParameterValue(5 + VCF::kVolumeId, 0.0f);
    layer.SetParameterValue(5 + FilterVariant::kCutoffId, 2000.0f);
    layer.SetParameterValue(Layer::kFxEnableId, 1.0f);
    layer.SetParameterValue(68 + FXVariant::kModuleTypeId, static_cast<float>(FXVariant::kChorus));
    layer.SetParameterValue(68 + 438 + FXVariant::kModuleTypeId, static_cast<float>(FXVariant::kDelay));
    layer.SetParameterValue(68 + FXVariant::kDryWetId, 0.5f);

    std::vector<float> envelope(kFrames + 4, 0.5f);
    envelope[3] = Quilvane::dsp::kLiveMarker;
    std::array<float*, Layer::kInputCount> inputs{};
    for (std::uint32_t v = 0; v < kVoices; ++v)
        inputs[v] = envelope.data() + 4;
    std::vector<float> left(kFrames), right(kFrames);
    std::array<float*, 2> outputs = {left.data(), right.data()};
    ProcessContext context;
    context.inputs = inputs.data();
    context.inputCount = Layer::kInputCount;
    context.outputs = outputs.data();
    context.outputCount = 2;
    context.frameCount = kFrames;
    std::array<std::uint32_t, kVoices> voices{};
    for (std::uint32_t v = 0; v < kVoices; ++v)
        voices[v] = v;
    const VoiceIndexList list{voices.data(), kVoices};

    for (auto _ : state)
    {
        layer.ProcessBlock(context, list);
        benchmark::DoNotOptimize(left.data());
    }
    const double samples = static_cast<double>(state.iterations()) * kFrames;
    state.counters["ns_per_sample"] = dspbench::TimePer(samples);
    state.counters["ns_per_sample_voice"] = dspbench::TimePer(samples * kVoices);
}
BENCHMARK(BM_LayerSixteenVoices)->Arg(0)->Arg(1)->ArgNames({"filters"});
} // namespace
