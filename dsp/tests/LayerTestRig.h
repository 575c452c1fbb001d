// The layer tests' rig: block-sized channels with a live marker, a fake layer
// part that renders a known signal, the layer with its parts and outputs, and
// the flat ids of the insert slots.
#pragma once

#include "LayerJobBlock.h"
#include "ModuleHarness.h"

#include "SimdMath.h"
#include "layer/Layer.h"
#include "primitives/GainRamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace harness;
using Quilvane::dsp::ProcessContext;
using Quilvane::dsp::RunModule;
using Quilvane::engine::VoiceKiller;
using Quilvane::Processor::FilterVariant;
using Quilvane::Processor::FXVariant;
using Quilvane::Processor::ILayerPart;
using Quilvane::Processor::InsertFxs;
using Quilvane::Processor::Layer;
using Quilvane::Processor::PanMixer;
using Quilvane::Processor::VCF;
using Quilvane::Processor::VoiceIndexList;

namespace layertest
{
using harness::kRate;
constexpr std::uint32_t kBlock = 128;

/** A block-sized channel with the live marker just before its first sample. */
struct Channel
{
    explicit Channel(std::uint32_t frames = kBlock, float value = 0.0f, float marker = 0.0f)
        : storage(frames + 4, value)
    {
        storage[3] = marker;
    }
    float* data() { return storage.data() + 4; }
    float& operator[](std::size_t i) { return storage[i + 4]; }
    std::vector<float> storage;
};

/** A block context over the given channel lists. */
ProcessContext MakeContext(float** inputs, std::uint32_t inputCount, float** outputs, std::uint32_t outputCount,
                           std::uint32_t frames = kBlock)
{
    ProcessContext context;
    context.inputs = inputs;
    context.inputCount = inputCount;
    context.outputs = outputs;
    context.outputCount = outputCount;
    context.frameCount = frames;
    return context;
}

/** A part whose voice v plays a sine (or a constant when `frequency` is 0)
    of amplitude `level`, the same on both channels unless stereo. With a
    `stereoPlan`, voice v decides while it renders its block b whether it is
    stereo, from entry (b + v) of the plan (cycled), as a voice of a
    sample-granular engine does. */
class FakePart : public ILayerPart
{
public:
    bool ProcessVoices(const ProcessContext& context, const VoiceIndexList& voices) override
    {
        PrepareVoices(context, voices);
        for (const std::uint32_t v : voices)
            RenderOneVoice(context, v);
        return true;
    }
    void StartVoice(std::uint32_t, std::uint8_t, std::uint8_t, bool) override {}
    bool HasVoiceEnded(std::uint32_t voice) override { return ended[voice]; }
    void ReleaseVoice(std::uint32_t) override {}
    void EndVoice(std::uint32_t) override { ++endCalls; }
    bool IsStereo() override
    {
        return stereo || std::find(voiceStereo.begin(), voiceStereo.end(), true) != voiceStereo.end();
    }
    bool IsVoiceStereo(std::uint32_t voice) override { return stereo || voiceStereo[voice]; }
    void SetLayerTuning(float semitones) override { tuning = semitones; }
    bool PrepareVoices(const ProcessContext&, const VoiceIndexList&) override
    {
        ++prepared;
        return true;
    }
    bool RenderOneVoice(const ProcessContext& context, std::uint32_t voice) override
    {
        if (!stereoPlan.empty() && context.frameCount != 0)
            voiceStereo[voice] = stereoPlan[(position[voice] / context.frameCount + voice) % stereoPlan.size()];
        const bool twoSided = stereo || voiceStereo[voice];
        for (std::uint32_t i = 0; i < context.frameCount; ++i)
        {
            const double t = static_cast<double>(position[voice] + i) / rate;
            const float x = frequency == 0.0
                                ? level
                                : level * static_cast<float>(std::sin(2.0 * M_PI * frequency * (voice + 1) * t));
            context.outputs[2 * voice][i] = x;
            context.outputs[2 * voice + 1][i] = twoSided ? -x : x;
        }
        position[voice] += context.frameCount;
        return true;
    }
    bool ClearChangedFlags() override
    {
        ++finished;
        return true;
    }
    bool IsFullyBypassed() override { return bypassed; }
    bool PlaysNoVoice() override { return playsNone; }

    double frequency = 110.0;
    /** The sample rate the sine's time counts in. */
    double rate = kRate;
    float level = 0.25f;
    bool stereo = false;
    std::vector<bool> stereoPlan;
    std::array<bool, 16> voiceStereo{};
    bool bypassed = false;
    /** Says that no voice plays: every voice ended (set `ended` to match). */
    bool playsNone = false;
    std::array<bool, 16> ended{};
    std::array<std::uint32_t, 16> position{};
    float tuning = 0.0f;
    int endCalls = 0;
    int prepared = 0;
    int finished = 0;
};

/** A prepared layer with two fake parts, its inputs and outputs. */
struct LayerRig
{
    explicit LayerRig(std::uint32_t blockFrames = kBlock, float sampleRate = kRate)
        : layer("LayerA", 0), frames(blockFrames)
    {
        part1.rate = part2.rate = sampleRate;
        for (auto& env : envelopes)
            env = Channel(frames, 1.0f, Quilvane::dsp::kLiveMarker);
        for (std::uint32_t v = 0; v < 16; ++v)
            inputs[v] = envelopes[v].data();
        layer.SetPart(0, &part1, nullptr, 0);
        layer.SetPart(1, &part2, nullptr, 0);
        part2.level = 0.0f;
        left.assign(frames, 0.0f);
        right.assign(frames, 0.0f);
        layer.Prepare(frames, sampleRate);
        // Centred pans, unity part gains and layer volume, effects off,
        // filters off.
        layer.SetParameter(PanMixer::kPart1Pan, 0.5f);
        layer.SetParameter(PanMixer::kPart2Pan, 0.5f);
        Set(Layer::kPart1VolumeId, 1.0f);
        Set(Layer::kPart2VolumeId, 1.0f);
        Set(Layer::kVolumeId, 0.0f);
        layer.Reset(true);
    }

    void Set(std::uint32_t id, float value) { layer.SetParameterValue(id, value); }

    ProcessContext Context()
    {
        const ProcessContext context = MakeContext(inputs.data(), Layer::kInputCount, outputs.data(), 2, frames);
        outputs = {left.data(), right.data()};
        return context;
    }

    /** One block sequentially; answers its left and right samples. */
    void Block(const std::vector<std::uint32_t>& voices)
    {
        layer.ProcessBlock(Context(), VoiceIndexList{voices.data(), static_cast<std::uint32_t>(voices.size())});
    }

    /** One block as render jobs, the voices on threads of their own. */
    void JobBlock(const std::vector<std::uint32_t>& voices)
    {
        harness::RunLayerJobBlock(layer, Context(),
                                  VoiceIndexList{voices.data(), static_cast<std::uint32_t>(voices.size())});
    }

    /** n blocks; the outputs appended to `outL`/`outR`. */
    void Run(std::uint32_t blocks, const std::vector<std::uint32_t>& voices, std::vector<float>& outL,
             std::vector<float>& outR, bool jobs = false)
    {
        for (std::uint32_t b = 0; b < blocks; ++b)
        {
            if (jobs)
                JobBlock(voices);
            else
                Block(voices);
            outL.insert(outL.end(), left.begin(), left.end());
            outR.insert(outR.end(), right.begin(), right.end());
        }
    }

    Layer layer;
    FakePart part1;
    FakePart part2;
    std::uint32_t frames;
    std::array<Channel, 16> envelopes;
    std::array<float*, Layer::kInputCount> inputs{};
    std::array<float*, 2> outputs{};
    std::vector<float> left;
    std::vector<float> right;
};

/** The layer id of insert slot s's flat id. */
inline std::uint32_t InsertId(std::uint32_t slot, std::uint32_t id)
{
    return 68 + 438 * slot + id;
}

using harness::NameOf;
} // namespace layertest
