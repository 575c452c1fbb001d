// The two oscillator engines of this folder render without allocating once
// prepared: sample playback with loops and each effect, the grain engine with
// full pools, pool overflow and slot changes, and the harmonic engine with its
// layout effects, stereo spreads and modulation; and a leaf built from the
// records its type keeps allocates no more than a copy of it; a copy of a
// leaf with frozen records takes its own at its first store that changes a
// reading, into the block it was given when it was made, without allocating;
// a dropped copy gives that block back, and a copy of a copy is given one too;
// the voices' start phases that every reset gives keep the phase generators'
// and modulation oscillators' records shared, and reach each voice's
// modulation oscillator.

#include "../../basictools/tests/AllocationCounting.h"
#include "framework/FreshBlocks.h"
#include "modsources/XorShift32.h"
#include "oscillators/HarmonicOsc.h"
#include "oscillators/SampleGranularOsc.h"
#include "oscillators/VA3Osc.h"
#include "oscillators/WavetableBandLimit.h"
#include "oscillators/WavetableOsc.h"
#include "primitives/NoiseGenerator.h"
#include "primitives/PolyBlepPostFilter.h"
#include "primitives/PolyBlepSineBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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
/** A leaf with a stepped, a continuous and a mapped record. */
class RecordsLeaf : public UnitModule
{
public:
    enum : std::uint32_t
    {
        kMode,
        kDepth,
        kCutoff
    };
    RecordsLeaf() : UnitModule("Leaf", 0, 0, 3u)
    {
        AddParameter(ModuleParam::InitStepped("Mode", 4, 0.0f, 1.0f));
        AddParameter(ModuleParam::InitContinuous("Depth"));
        AddParameter(MappedLinear("Cutoff", 10.0f, 20.0f));
    }
    void PrepareImpl(std::uint32_t, float) override {}
    void ResetImpl(bool) override {}
    bool ControlPass(const ProcessContext&) override { return true; }
    bool AudioPass(const ProcessContext&) override { return true; }
};

/** What every record of a leaf reads (plain value and position) and its
    flags, bit for bit. */
std::vector<std::uint32_t> ReadingsOf(const UnitModule& leaf)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t p = 0; p < leaf.GetNumParameters(); ++p)
    {
        out.push_back(BitsOf(leaf.params[p].PeekValue()));
        out.push_back(BitsOf(leaf.params[p].PeekNormalized()));
        out.push_back(leaf.changed[p]);
    }
    out.push_back(leaf.anyChanged);
    return out;
}

/** A position of the Cutoff record whose plain value converts back into a
    position of other bits. */
float PositionNotGivenBack()
{
    for (int i = 1; i < 1000; ++i)
    {
        ModuleParam record = MappedLinear("Cutoff", 10.0f, 20.0f);
        const float position = float(i) / 1000.0f;
        record.StorePosition(position);
        ModuleParam back = record;
        back.StoreValue(record.PeekValue());
        if (BitsOf(back.PeekNormalized()) != BitsOf(position))
            return position;
    }
    return -1.0f;
}

TEST(OscillatorAllocation, ACopyOfAFrozenLeafTakesItsOwnRecordsOnceAtAStoreThatChangesAReading)
{
    // Each store a voice makes into a sub-module copied from a frozen model,
    // against the same store into a copy of the same model unfrozen: the
    // readings agree to the bit either way. A store that leaves every reading
    // as it was keeps the copy on the shared records; any other copies them,
    // without allocating, into the block reserved for the copy, and neither
    // the model nor another copy sees it.
    const float lossy = PositionNotGivenBack();
    ASSERT_GE(lossy, 0.0f);
    const auto setUp = [lossy](RecordsLeaf& m) {
        m.SetParameterValue(RecordsLeaf::kMode, 2.0f);
        m.SetParameter(RecordsLeaf::kDepth, 0.5f);
        m.SetParameter(RecordsLeaf::kCutoff, lossy);
        m.ClearChanged(false);
    };
    RecordsLeaf model;
    setUp(model);
    model.FreezeRecordsForCopiesThatWrite();
    ASSERT_TRUE(model.params.IsFrozen());
    RecordsLeaf unfrozen;
    setUp(unfrozen);
    const float heldCutoff = model.GetParameterValue(RecordsLeaf::kCutoff);

    using Store = void (*)(UnitModule&, float, float);
    struct Case
    {
        const char* name;
        Store store;
        bool copies;
    };
    const Case cases[] = {
        {"the held position", [](UnitModule& m, float, float) { m.SetParameter(RecordsLeaf::kDepth, 0.5f); }, false},
        {"the held plain value of a stepped record",
         [](UnitModule& m, float, float) { m.SetParameterValue(RecordsLeaf::kMode, 2.0f); }, false},
        {"the held position of a mapped record",
         [](UnitModule& m, float position, float) { m.SetParameter(RecordsLeaf::kCutoff, position); }, false},
        {"the held plain value of a mapped record whose position it does not give back",
         [](UnitModule& m, float, float value) { m.SetParameterValue(RecordsLeaf::kCutoff, value); }, true},
        {"a zero of the other sign",
         [](UnitModule& m, float, float) { m.SetParameterValue(RecordsLeaf::kMode, -0.0f); }, true},
        {"another position", [](UnitModule& m, float, float) { m.SetParameter(RecordsLeaf::kDepth, 0.25f); }, true},
        {"another plain value", [](UnitModule& m, float, float) { m.SetParameterValue(RecordsLeaf::kMode, 3.0f); },
         true},
        {"a mapping",
         [](UnitModule& m, float, float) { m.SetParamMapping(RecordsLeaf::kDepth, 1, false, 0.0f, 4.0f, 1.0f, 0.5f); },
         true},
        {"steps", [](UnitModule& m, float, float) { m.SetParamStepped(RecordsLeaf::kDepth, 3, 0.0f, 1.0f); }, true},
    };
    const std::vector<std::uint32_t> shared = ReadingsOf(model);
    ASSERT_EQ(shared, ReadingsOf(unfrozen));
    for (const Case& c : cases)
    {
        RecordsLeaf today(unfrozen);
        c.store(today, lossy, heldCutoff); // a shape it makes is then the process's already
        RecordsLeaf writer(model);
        const RecordsLeaf other(model);
        ASSERT_EQ(writer.params.data(), model.params.data()) << c.name;
        EXPECT_EQ(CountAllocations([&] { c.store(writer, lossy, heldCutoff); }), 0) << c.name;
        EXPECT_EQ(ReadingsOf(writer), ReadingsOf(today)) << c.name;
        EXPECT_EQ(writer.params.IsFrozen(), !c.copies) << c.name;
        if (c.copies)
        {
            const ModuleParam* own = writer.params.data();
            EXPECT_TRUE(IsFreshBlock(own)) << c.name;
            // Later stores write the copy's own records in place.
            EXPECT_EQ(CountAllocations([&] { writer.SetParameter(RecordsLeaf::kDepth, 0.125f); }), 0) << c.name;
            EXPECT_EQ(writer.params.data(), own) << c.name;
        }
        else
            EXPECT_EQ(writer.params.data(), model.params.data()) << c.name;
        EXPECT_EQ(ReadingsOf(model), shared) << c.name;
        EXPECT_EQ(ReadingsOf(other), shared) << c.name;
        EXPECT_EQ(other.params.data(), model.params.data()) << c.name;
    }
    EXPECT_TRUE(ParamRecords::FrozenBlocksUnchanged());
}

TEST(OscillatorAllocation, CopiesOfAFrozenListGiveTheirReservedBlocksBackAndACopysCopyGetsOneToo)
{
    // A list of the largest block a reserve can be: a reserve a dropped copy
    // kept would use the fresh range up long before the last of these copies.
    std::vector<ModuleParam> records(kFreshBlockMaxBytes / sizeof(ModuleParam), ModuleParam::InitContinuous("P"));
    ParamRecords model(std::move(records));
    model.Freeze(true);
    ASSERT_TRUE(model.IsFrozen());
    int withoutReserve = 0;
    for (int i = 0; i < 4000; ++i)
    {
        const ParamRecords copy(model);
        withoutReserve += copy.HasReserve() ? 0 : 1;
    }
    EXPECT_EQ(withoutReserve, 0);

    // A copy of a copy (and of a copy assigned or moved) still shares the
    // block and takes its own records without allocating; the copy it was
    // made from keeps reading the shared block.
    ParamRecords first(model);
    ParamRecords assigned;
    assigned = first;
    ParamRecords moved(std::move(assigned));
    for (const ParamRecords* source : {&first, &moved})
    {
        ParamRecords second(*source);
        EXPECT_TRUE(second.HasReserve());
        EXPECT_EQ(second.data(), model.data());
        EXPECT_EQ(CountAllocations([&] { second.Own(); }), 0);
        EXPECT_FALSE(second.IsFrozen());
        EXPECT_TRUE(IsFreshBlock(second.data()));
        EXPECT_TRUE(source->HasReserve());
        EXPECT_EQ(source->data(), model.data());
    }
    EXPECT_TRUE(ParamRecords::FrozenBlocksUnchanged());
}
/** An oscillator of each kind, the lists of its records that copy those of
    a model kept for the process and that a reset's start phases reach (the
    phase generators', the modulation oscillators' own and theirs), and
    the changes that give the voices other start phases. */
struct StartPhaseKind
{
    const char* name;
    std::function<std::unique_ptr<Module>()> make;
    /** Lists still shared, of `total`. */
    std::function<std::uint32_t(Module&)> shared;
    std::uint32_t total;
    /** More unison voices, then another way of giving start phases. */
    std::function<void(Module&)> moreVoices;
    std::function<void(Module&)> otherPhases;
};

std::vector<StartPhaseKind> StartPhaseKinds()
{
    using O = SampleGranularOsc;
    const auto sharedModOscs = [](auto& osc, std::uint32_t count, auto part) {
        std::uint32_t n = 0;
        for (std::uint32_t v = 0; v < count; ++v)
            n += part(osc, v).ReadsSharedRecords() ? 1u : 0u;
        return n;
    };
    return {
        {"VA3",
         [] {
             auto osc = std::make_unique<VA3Osc>("VA3Osc", 4321);
             osc->SetParameterValue(VA3Osc::OwnPosition(VA3Osc::kFreq), 220.0f);
             osc->SetParameterValue(VA3Osc::OwnPosition(VA3Osc::kOsc2Volume), 0.0f);
             return osc;
         },
         [](Module& m) {
             auto& osc = static_cast<VA3Osc&>(m);
             std::uint32_t n = 0;
             for (std::uint32_t k = 0; k < VA3Osc::kMaxVoices; ++k)
                 for (std::uint32_t i = 0; i < VA3Osc::kOscCount; ++i)
                     n += osc.PhaseGenerator(k, i).params.IsFrozen() ? 1u : 0u;
             return n;
         },
         VA3Osc::kMaxVoices * VA3Osc::kOscCount,
         [](Module& m) {
             auto& osc = static_cast<VA3Osc&>(m);
             osc.SetParameterValue(Unison::kVoices, 8.0f);
             osc.SetParameter(Unison::kDetune, 0.5f);
         },
         [](Module& m) {
             auto& osc = static_cast<VA3Osc&>(m);
             osc.SetParameterValue(VA3Osc::OwnPosition(VA3Osc::kPitchDriftST), 0.3f);
             osc.SetParameterValue(VA3Osc::OwnPosition(VA3Osc::kHardSync), 1.0f);
         }},
        {"wavetable",
         [] {
             static const std::vector<MipMapFrame> table = [] {
                 std::vector<float> saw(kWavetableFrameSize);
                 for (std::uint32_t n = 0; n < kWavetableFrameSize; ++n)
                     saw[n] = 1.0f - 2.0f * float(n) / float(kWavetableFrameSize);
                 std::vector<MipMapFrame> frames(1);
                 BandLimitFFTs ffts;
                 PrepareBandLimitFFTs(ffts);
                 BandLimitFrame(frames[0], saw.data(), ffts);
                 return frames;
             }();
             auto osc = std::make_unique<WTOsc>(4321);
             osc->SetWavetable(table.data(), table.data() + table.size());
             osc->SetParameterValue(WTOsc::OwnPosition(WTOsc::kFreq), 220.0f);
             osc->SetParamMapping(WTOsc::OwnPosition(WTOsc::kModOscVolume), 4, false, -70.0f, 0.0f, -1.5f, 0.5f);
             osc->SetParameterValue(WTOsc::OwnPosition(WTOsc::kModOscVolume), 0.0f);
             return osc;
         },
         [sharedModOscs](Module& m) {
             return sharedModOscs(static_cast<WTOsc&>(m), WTOsc::kMaxVoices,
                                  [](WTOsc& o, std::uint32_t v) -> const ModOsc& { return o.ModOscPart(v); });
         },
         WTOsc::kMaxVoices,
         [](Module& m) {
             auto& osc = static_cast<WTOsc&>(m);
             osc.SetParameterValue(Unison::kVoices, 8.0f);
             osc.SetParameter(Unison::kDetune, 0.5f);
         },
         [](Module& m) {
             auto& osc = static_cast<WTOsc&>(m);
             osc.SetParameterValue(WTOsc::OwnPosition(WTOsc::kSync), float(WTOsc::kSyncRandomStart));
         }},
        {"sample granular",
         [] {
             static const SmartSampleData sample = MakeSample(48000, false);
             auto osc = std::make_unique<O>();
             osc->SetSlotSample(&sample, 0);
             osc->SetParameterValue(O::Position(O::kSampleMode), 4.0f);
             osc->SetParameter(O::Position(O::kGranularOn), 1.0f);
             osc->SetParameterValue(O::Position(O::kModOscVolume), -6.0f);
             return osc;
         },
         [sharedModOscs](Module& m) {
             return sharedModOscs(static_cast<O&>(m), O::kMaxVoices,
                                  [](const O& o, std::uint32_t v) -> const ModOsc& { return o.ModOscPart(v); });
         },
         O::kMaxVoices, [](Module& m) { static_cast<O&>(m).SetParameterValue(Unison::kVoices, 8.0f); },
         [](Module& m) { static_cast<O&>(m).SetParameterValue(O::Position(O::kModOscWf), 2.0f); }},
        {"harmonic",
         [] {
             auto osc = std::make_unique<HarmonicOsc>();
             osc->SetParameterValue(HarmonicOsc::kFreq, 110.0f);
             osc->SetParameterValue(HarmonicOsc::kModOscVolume, 0.0f);
             return osc;
         },
         [](Module& m) { return static_cast<HarmonicOsc&>(m).ModOscPart().ReadsSharedRecords() ? 1u : 0u; }, 1,
         [](Module&) {},
         [](Module& m) { static_cast<HarmonicOsc&>(m).SetParameterValue(HarmonicOsc::kModOscWf, 3.0f); }},
    };
}

TEST(OscillatorAllocation, ResetsGiveTheVoicesStartPhasesWithoutTakingTheSharedRecords)
{
    // Every reset gives each unison voice its start phase. Kept beside the
    // records, it leaves the phase generators and modulation oscillators
    // reading their model's records: built, prepared, reset hard and soft,
    // with more voices and with start phases given another way (drift, sync,
    // random), none takes a copy and none allocates. A note's first blocks
    // store into some (their first stores fill the blocks reserved for them,
    // without allocating) and a reset after them takes no more.
    for (const StartPhaseKind& kind : StartPhaseKinds())
    {
        std::unique_ptr<Module> osc = kind.make();
        EXPECT_EQ(kind.shared(*osc), kind.total) << kind.name << ", built";
        osc->Prepare(kBlock, kRate);
        const std::pair<const char*, std::function<void()>> steps[] = {
            {"hard reset", [&] { osc->Reset(true); }},
            {"soft reset", [&] { osc->Reset(false); }},
            {"more voices",
             [&] {
                 kind.moreVoices(*osc);
                 osc->Reset(true);
                 osc->Reset(false);
             }},
            {"other start phases",
             [&] {
                 kind.otherPhases(*osc);
                 osc->Reset(true);
                 osc->Reset(false);
             }},
        };
        for (const auto& [what, step] : steps)
        {
            EXPECT_EQ(CountAllocations(step), 0) << kind.name << ", " << what;
            EXPECT_EQ(kind.shared(*osc), kind.total) << kind.name << ", " << what;
        }
        Block block;
        EXPECT_EQ(CountAllocations([&] {
                      for (std::uint32_t b = 0; b < 8; ++b)
                          RunModule(*osc, block.context);
                  }),
                  0)
            << kind.name << ", a note's first blocks";
        const std::uint32_t played = kind.shared(*osc);
        EXPECT_LT(played, kind.total) << kind.name << ": the note stored into none";
        EXPECT_EQ(CountAllocations([&] {
                      osc->Reset(true);
                      RunModule(*osc, block.context);
                      osc->Reset(false);
                      RunModule(*osc, block.context);
                  }),
                  0)
            << kind.name << ", resets after playing";
        EXPECT_EQ(kind.shared(*osc), played) << kind.name << ", resets after playing";
        EXPECT_TRUE(ParamRecords::FrozenBlocksUnchanged()) << kind.name;
    }
}

/** Whether `draws` are consecutive draws (NextUnipolar) of one XorShift32
    stream, whatever its seed: some state that gives the first also gives
    each of the others in turn. */
bool ConsecutiveUnipolarDraws(const std::vector<float>& draws)
{
    if (draws.empty())
        return false;
    // The first draw is the state times 2^-32 rounded to a float: the states
    // that give it lie within a float's step of draws[0] x 2^32.
    const double centre = static_cast<double>(draws[0]) * 4294967296.0;
    const double low = std::max(1.0, std::floor(centre) - 1024.0);
    const double high = std::min(4294967295.0, std::floor(centre) + 1024.0);
    for (double s = low; s <= high; s += 1.0)
    {
        XorShift32 stream(1);
        stream.state = static_cast<std::uint32_t>(s);
        if (static_cast<float>(stream.state) * 2.3283064e-10f != draws[0])
            continue;
        std::size_t i = 1;
        while (i < draws.size() && stream.NextUnipolar() == draws[i])
            ++i;
        if (i == draws.size())
            return true;
    }
    return false;
}

TEST(OscillatorAllocation, ResetsGiveEachModulationOscillatorItsVoicesStartPhase)
{
    // The wavetable oscillator's modulation oscillators start where their
    // unison voices do (the first at 0); the grain engine's, after the first,
    // start at fresh draws of its random stream, seven at each reset, hard or
    // soft, so that two resets give fourteen consecutive draws.
    const std::vector<StartPhaseKind> kinds = StartPhaseKinds();
    const auto kind = [&](const char* name) -> const StartPhaseKind& {
        for (const StartPhaseKind& k : kinds)
            if (std::string(k.name) == name)
                return k;
        ADD_FAILURE() << name;
        return kinds.front();
    };

    {
        const StartPhaseKind& wt = kind("wavetable");
        std::unique_ptr<Module> module = wt.make();
        module->Prepare(kBlock, kRate);
        wt.moreVoices(*module);
        auto& osc = static_cast<WTOsc&>(*module);
        for (const bool hard : {true, false})
        {
            osc.Reset(hard);
            float sum = 0.0f;
            for (std::uint32_t v = 0; v < WTOsc::kMaxVoices; ++v)
            {
                const float expected = v == 0 ? 0.0f : osc.UnisonStartPhase(v);
                EXPECT_EQ(osc.ModOscPart(v).GetParameter(ModOsc::kPhase), expected) << "voice " << v << ", " << hard;
                sum += expected;
            }
            EXPECT_GT(sum, 0.0f) << "the voices start apart";
        }
    }

    {
        const StartPhaseKind& grains = kind("sample granular");
        std::unique_ptr<Module> module = grains.make();
        module->Prepare(kBlock, kRate);
        grains.moreVoices(*module);
        auto& osc = static_cast<SampleGranularOsc&>(*module);
        const auto phase = [&](std::uint32_t v) {
            return const_cast<ModOsc&>(osc.ModOscPart(v)).GetParameter(ModOsc::kPhase);
        };
        std::vector<float> draws;
        for (const bool hard : {true, false})
        {
            osc.Reset(hard);
            EXPECT_EQ(phase(0), 0.0f) << hard;
            for (std::uint32_t v = 1; v < SampleGranularOsc::kMaxVoices; ++v)
                draws.push_back(phase(v));
        }
        ASSERT_EQ(draws.size(), 2u * (SampleGranularOsc::kMaxVoices - 1));
        EXPECT_TRUE(ConsecutiveUnipolarDraws(draws)) << ::testing::PrintToString(draws);
        // The check itself: a lost draw or a voice out of turn is no stream.
        std::vector<float> skipped = draws;
        skipped.erase(skipped.begin() + 3);
        EXPECT_FALSE(ConsecutiveUnipolarDraws(skipped));
        std::vector<float> swapped = draws;
        std::swap(swapped[1], swapped[2]);
        EXPECT_FALSE(ConsecutiveUnipolarDraws(swapped));
    }
}
} // namespace
