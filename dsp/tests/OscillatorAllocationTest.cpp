// The two oscillator engines of this folder render without allocating once
// prepared: sample playback with loops and each effect, the grain engine with
// full pools, pool overflow and slot changes, and the harmonic engine with its
// layout effects, stereo spreads and modulation; and a leaf built from the
// records its type keeps allocates no more than a copy of it.

#include "../../basictools/tests/AllocationCounting.h"
#include "oscillators/HarmonicOsc.h"
#include "oscillators/SampleGranularOsc.h"
#include "primitives/NoiseGenerator.h"
#include "primitives/PolyBlepPostFilter.h"
#include "primitives/PolyBlepSineBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using namespace Quilvane::dsp;

constexpr std::uint32_t kBlock = 64;
constexpr float kRate = 48000.0f;

/** Output buffers with the leading marker float, and a context over them. */
struct Block
{
    std::vector<AlignedFloatVector> storage = std::vector<AlignedFloatVector>(3, AlignedFloatVector(kBlock + 4));
    float* outputs[3] = {storage[0].data() + 4, storage[1].data() + 4, storage[2].data() + 4};
    ProcessContext context;

    Block()
    {
        context.outputs = outputs;
        context.outputCount = 3;
        context.frameCount = kBlock;
    }
};

SmartSampleData MakeSample(std::uint32_t frames, bool stereo)
{
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        left[i] = static_cast<float>(std::sin(0.05 * i));
        right[i] = static_cast<float>(std::sin(0.07 * i));
    }
    if (!stereo)
        return SmartSampleData(left, Quilvane::SF_INSTRUMENT{}, kRate);
    SmartSampleData sample(frames, left.data(), frames, right.data(), Quilvane::SF_INSTRUMENT{}, kRate);
    sample.Analyse();
    return sample;
}

using SampleSetup = std::function<void(SampleGranularOsc&)>;

TEST(OscillatorAllocation, TheCounterSeesAllocations)
{
    const int allocations = CountAllocations([] {
        std::vector<float> grown;
        grown.resize(100);
        auto made = std::make_unique<HarmonicOsc>();
    });
    EXPECT_GE(allocations, 2);
}

TEST(OscillatorAllocation, SampleGranularOscRendersWithoutAllocating)
{
    using O = SampleGranularOsc;
    static const SmartSampleData mono = MakeSample(48000, false);
    static const SmartSampleData stereo = MakeSample(48000, true);
    const auto fx = [](float type) {
        return [type](O& osc) {
            osc.SetParameter(O::Position(O::kFXOn), 1.0f);
            osc.SetParameterValue(O::Position(O::kFXType), type);
            osc.SetParameterValue(Unison::kVoices, 8.0f);
            osc.SetParameterValue(O::Position(O::kModOscVolume), -6.0f);
            osc.SetParameterValue(O::Position(O::kFMAmount), 0.3f);
        };
    };
    const auto granular = [](const SampleSetup& more) {
        return [more](O& osc) {
            osc.SetParameter(O::Position(O::kGranularOn), 1.0f);
            osc.SetParameterValue(O::Position(O::kGrainSizeAbsolute), 300.0f);
            osc.SetParameterValue(8 + IGenerator::kRateUnSynced, 250.0f);
            osc.SetParameterValue(O::Position(O::kMaxGrains), 5.0f);
            more(osc);
        };
    };
    const SampleSetup loop = [](O& osc) {
        osc.SetParameter(O::Position(O::kSlotLoopOn), 1.0f);
        osc.SetParameterValue(O::Position(O::kSlotLoopType), 1.0f);
        osc.SetParameter(O::Position(O::kSlotCrossFade), 0.5f);
        osc.SetParameter(O::Position(O::kSlotLoopStart), 0.2f);
        osc.SetParameter(O::Position(O::kSlotLoopStop), 0.4f);
    };
    const SampleSetup none = [](O&) {};
    const std::vector<SampleSetup> setups = {none,
                                             loop,
                                             fx(1.0f),
                                             fx(2.0f),
                                             fx(3.0f),
                                             fx(4.0f),
                                             granular(none),
                                             granular(fx(1.0f)),
                                             granular(fx(2.0f)),
                                             granular(fx(3.0f)),
                                             granular(fx(4.0f))};
    for (std::size_t i = 0; i < setups.size(); ++i)
        for (const SmartSampleData* sample : {&mono, &stereo})
        {
            auto osc = std::make_unique<O>();
            osc->SetSlotSample(sample, 0);
            osc->SetSlotSample(sample, 3);
            osc->SetParameterValue(O::Position(O::kSampleMode), 4.0f);
            setups[i](*osc);
            osc->Prepare(kBlock, kRate);
            Block block;
            // The first blocks may not allocate either: everything is prepared.
            const int allocations = CountAllocations([&] {
                for (std::uint32_t b = 0; b < 400; ++b)
                {
                    if (b == 200)
                    {
                        // A lowered grain limit and a new sample in the middle of a note.
                        osc->SetParameterValue(O::Position(O::kMaxGrains), 0.0f);
                        osc->SetSlotSample(sample == &mono ? &stereo : &mono, 0);
                    }
                    RunModule(*osc, block.context);
                }
            });
            EXPECT_EQ(allocations, 0) << "setup " << i << (sample == &mono ? " mono" : " stereo");
        }
    // The modulation oscillators played read their shapes' records in place.
    EXPECT_TRUE(ParamRecords::FrozenBlocksUnchanged());
}

TEST(OscillatorAllocation, HarmonicOscRendersWithoutAllocating)
{
    using H = HarmonicOsc;
    for (std::uint32_t variant = 0; variant < 6; ++variant)
    {
        auto osc = std::make_unique<H>();
        osc->SetParameterValue(H::kKeyTrack, 1.0f);
        osc->SetParameterValue(H::kFreq, 110.0f);
        osc->SetParameterValue(H::kCoarse, 0.0f);
        osc->SetParameterValue(H::kRatio, 1.0f);
        osc->SetParameterValue(H::kVolume, 0.0f);
        osc->SetParameterValue(H::kLimit, 6.0f);
        osc->SetParameterValue(H::kHarmNb, 300.0f);
        osc->SetParameterValue(H::kFormDepth, 1.5f);
        osc->SetParameterValue(H::kFM, 0.3f);
        osc->SetParameterValue(H::kRandPhaseOn, 1.0f);
        osc->SetParameterValue(H::kEnableEffect, 1.0f);
        osc->SetParameter(H::kSelEffect, float(variant % 3) * 0.5f);
        osc->SetParameter(H::kSelStereo, float(variant / 2 % 3) * 0.5f);
        osc->SetParameter(H::kStereoRndDepth, 0.7f);
        osc->SetParameter(H::kStereoPerDepth, 0.7f);
        osc->SetParameter(H::kStereoRndRate, 0.5f);
        osc->SetParameterValue(H::kModType, float(variant % 2));
        osc->Prepare(kBlock, kRate);
        Block block;
        const int allocations = CountAllocations([&] {
            for (std::uint32_t b = 0; b < 200; ++b)
            {
                osc->SetParameterValue(H::kShepPhi, float(b % 50) / 50.0f);
                osc->SetParameterValue(H::kClusterDW, float(b % 100));
                RunModule(*osc, block.context);
            }
            osc->Reset(true);
            RunModule(*osc, block.context);
        });
        EXPECT_EQ(allocations, 0) << "variant " << variant;
    }
}
TEST(OscillatorAllocation, APreparedSampleGranularOscKeepsItsRowsOutOfTheHeap)
{
    // Every voice holds a grain engine and prepares it, sounding or not: its
    // rows of a block's length (16 of them would be 32 KiB at 512 frames)
    // are fresh pages or a single row, so no heap block of 8 KiB is asked
    // for.
    for (const std::uint32_t frames : {kBlock, 512u})
    {
        auto osc = std::make_unique<SampleGranularOsc>();
        allocationcounting::gFailAllocationsFrom = 8 * 1024;
        bool prepared = true;
        try
        {
            osc->Prepare(frames, kRate);
        }
        catch (const std::bad_alloc&)
        {
            prepared = false;
        }
        allocationcounting::gFailAllocationsFrom = 0;
        EXPECT_TRUE(prepared) << frames;
    }
}

/** Allocations of building one more leaf with `make` after a first (which
    makes the list its type keeps for the process), beside those of copying it. */
template <class M, class Make>
std::pair<int, int> BuiltAndCopied(Make make)
{
    const M first = make();
    const int built = CountAllocations([&] { const M leaf = make(); });
    const int copied = CountAllocations([&] { const M copy(first); });
    return {built, copied};
}

TEST(OscillatorAllocation, ALeafBuiltFromItsTypesListAllocatesAsACopyOfItDoes)
{
    // The records are copied straight into their block, not first into a
    // list of their own.
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {"post filter", BuiltAndCopied<PolyBlepPostFilter>([] { return PolyBlepPostFilter("Post"); })},
        {"noise", BuiltAndCopied<NoiseGenerator>([] { return NoiseGenerator(7u, "Noise"); })},
        {"sine", BuiltAndCopied<PolyBlepSineBase<true>>([] { return PolyBlepSineBase<true>("Sine"); })},
    };
    for (const auto& [name, counts] : cases)
        EXPECT_EQ(counts.first, counts.second) << name;
}
} // namespace
