// Module parameters: values of positions by kind, the lazy conversions in
// both directions, change tracking, and modulated values through the live
// marker of an input channel.

#include "FakeModules.h"

#include "framework/ModuleParam.h"
#include "modsources/LFO.h"
#include "modsystem/MultiPointEnvelope.h"
#include "oscillators/HarmonicOsc.h"
#include "oscillators/SampleGranularOsc.h"
#include "oscillators/VA3Osc.h"
#include "oscillators/WavetableOsc.h"
#include "primitives/ModOsc.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Quilvane::dsp::kLiveMarker;
using Quilvane::dsp::ModuleParam;
using Quilvane::dsp::ParamName;
using Quilvane::dsp::ProcessContext;
using Quilvane::dsp::SingleSampleInput;

namespace
{
constexpr std::uint32_t kParamLinear = 1;
constexpr std::uint32_t kExp = 4;

struct StepCase
{
    std::uint32_t count;
    float first;
    float step;
    float position;
    float expected;
};

class SteppedValues : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(SteppedValues, PositionGivesStepValueByScalarAndBlockPath)
{
    const StepCase c = GetParam();
    ModuleParam param = ModuleParam::InitStepped("Mode", c.count, c.first, c.step);
    param.StorePosition(c.position);
    EXPECT_FLOAT_EQ(param.GetValue(), c.expected);

    // The block path must agree with the scalar one, also off the first lane.
    std::vector<float> in(7, c.position);
    std::vector<float> out(7, -99.0f);
    param.MapBlock(out.data(), in.data(), 7);
    for (const float v : out)
        EXPECT_FLOAT_EQ(v, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Steps, SteppedValues,
                         ::testing::Values(StepCase{3, 0, 1, 0.0f, 0}, StepCase{3, 0, 1, 0.2f, 0},
                                           StepCase{3, 0, 1, 1.0f / 3.0f, 1}, StepCase{3, 0, 1, 0.5f, 1},
                                           StepCase{3, 0, 1, 2.0f / 3.0f, 2}, StepCase{3, 0, 1, 1.0f, 2},
                                           StepCase{3, 0, 1, 1.5f, 2}, StepCase{3, 2, -1, 0.0f, 2},
                                           StepCase{3, 2, -1, 0.5f, 1}, StepCase{3, 2, -1, 1.0f, 0},
                                           StepCase{5, 10, 2.5f, 0.61f, 17.5f},
                                           // A true floor below 0: one step under the first value.
                                           StepCase{3, 0, 1, -0.1f, -1}, StepCase{3, 2, -1, -0.1f, 3}));

TEST(ModuleParam, SteppedBoundsAreOrderedWhateverTheStepSign)
{
    const ModuleParam down = ModuleParam::InitStepped("Down", 3, 2.0f, -1.0f);
    EXPECT_FLOAT_EQ(down.Low(), 0.0f);
    EXPECT_FLOAT_EQ(down.High(), 2.0f);
    EXPECT_FLOAT_EQ(down.value, 2.0f); // the first value
    EXPECT_EQ(down.Kind(), ModuleParam::kStepped);
    EXPECT_FLOAT_EQ(down.StepCount(), 3.0f);

    // No step count wraps around below 0.
    const ModuleParam none = ModuleParam::InitStepped("None", 0, 4.0f, 1.0f);
    EXPECT_FLOAT_EQ(none.Low(), 4.0f);
    EXPECT_FLOAT_EQ(none.High(), 4.0f);
}

TEST(ModuleParam, SteppedPlainValueConvertsBackToPositionOnceAndKeepsTheValue)
{
    ModuleParam param = ModuleParam::InitStepped("Mode", 3, 0.0f, 1.0f);
    param.StoreValue(1.0f);
    EXPECT_EQ(param.state, ModuleParam::kValueNewer);
    EXPECT_FLOAT_EQ(param.GetNormalized(), 0.5f);
    EXPECT_EQ(param.state, ModuleParam::kClean);
    EXPECT_FLOAT_EQ(param.GetValue(), 1.0f);

    ModuleParam down = ModuleParam::InitStepped("Down", 3, 2.0f, -1.0f);
    down.StoreValue(0.5f);
    EXPECT_FLOAT_EQ(down.GetNormalized(), 0.75f);
    EXPECT_FLOAT_EQ(down.GetValue(), 0.5f); // the stored value itself, not a step

    // A single value has no span to divide by: the start, not NaN.
    ModuleParam single = ModuleParam::InitStepped("Single", 1, 3.0f, 1.0f);
    single.StoreValue(3.0f);
    EXPECT_FLOAT_EQ(single.GetNormalized(), 0.0f);
}

TEST(ModuleParam, ContinuousValueIsThePositionUnclamped)
{
    ModuleParam param = ModuleParam::InitContinuous("Gain");
    param.StorePosition(1.5f);
    EXPECT_FLOAT_EQ(param.GetValue(), 1.5f);
    param.StoreValue(-0.25f);
    EXPECT_FLOAT_EQ(param.GetNormalized(), -0.25f);
}

TEST(ModuleParam, FreshInvertedMappedParameterStartsAtItsMinimumUntilAPositionArrives)
{
    ModuleParam param = ModuleParam::InitMapped("Cutoff", kExp, true, 20.0f, 20000.0f, 3.0f, 0.5f);
    EXPECT_EQ(param.Kind(), static_cast<std::int32_t>(kExp));
    EXPECT_FLOAT_EQ(param.GetValue(), 20.0f);
    param.StorePosition(0.0f);
    EXPECT_NEAR(param.GetValue(), 20000.0f, 0.01f);
    param.StorePosition(1.0f);
    EXPECT_NEAR(param.GetValue(), 20.0f, 1e-3f);
}

TEST(ModuleParam, MappedValueRoundTripsThroughTheMapping)
{
    ModuleParam param = ModuleParam::InitMapped("Time", kExp, false, 0.01f, 10.0f, 4.0f, 0.5f);
    param.StoreValue(2.0f);
    const float position = param.GetNormalized();
    EXPECT_FLOAT_EQ(position, param.Mapping().GetPosition(2.0f));
    EXPECT_FLOAT_EQ(param.GetValue(), 2.0f); // the stored value, not a recomputation
    EXPECT_NEAR(param.ValueOf(position), 2.0f, 1e-4f);
}

TEST(ModuleParam, UnknownMappingTypeThrowsAndRemapLeavesTheRecordAlone)
{
    EXPECT_THROW(ModuleParam::InitMapped("Bad", 17, false, 0.0f, 1.0f, 1.0f, 0.5f), Quilvane::CException);

    ModuleParam param = ModuleParam::InitStepped("Mode", 4, 0.0f, 1.0f);
    param.StorePosition(0.6f);
    EXPECT_THROW(param.Remap(99, false, 0.0f, 1.0f, 1.0f, 0.5f), Quilvane::CException);
    EXPECT_EQ(param.Kind(), ModuleParam::kStepped);
    EXPECT_FLOAT_EQ(param.GetValue(), 2.0f);
}

TEST(ModuleParam, RestepAndRemapReformInPlaceKeepingTheName)
{
    ModuleParam param = ModuleParam::InitContinuous("Rate");
    param.StorePosition(0.7f);
    param.Restep(4, 3.0f, -1.0f);
    EXPECT_EQ(param.name, "Rate");
    EXPECT_FLOAT_EQ(param.position, 0.0f);
    EXPECT_FLOAT_EQ(param.value, 0.0f); // the lower bound
    EXPECT_EQ(param.state, ModuleParam::kClean);

    param.Remap(kParamLinear, false, -24.0f, 24.0f, 1.0f, 0.5f);
    EXPECT_EQ(param.name, "Rate");
    EXPECT_FLOAT_EQ(param.GetValue(), -24.0f);
    param.StorePosition(0.75f);
    EXPECT_FLOAT_EQ(param.GetValue(), 12.0f);
}

struct BlockCase
{
    std::uint32_t typeId;
    bool inverted;
    float minimum;
    float maximum;
    float order;
};

class MappedBlocks : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(MappedBlocks, BlockConversionMatchesTheHoldersScalarValue)
{
    const BlockCase c = GetParam();
    const ModuleParam param = ModuleParam::InitMapped("P", c.typeId, c.inverted, c.minimum, c.maximum, c.order, 0.5f);
    // 11 values: two groups of four and a tail; some outside 0..1.
    std::vector<float> positions = {-0.2f, 0.0f, 0.05f, 0.1f, 0.25f, 0.4f, 0.5f, 0.66f, 0.9f, 1.0f, 1.3f};
    std::vector<float> out(positions.size());
    param.MapBlock(out.data(), positions.data(), static_cast<std::uint32_t>(positions.size()));
    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        const float expected = param.Mapping().GetValue(positions[i]);
        EXPECT_NEAR(out[i], expected, 1e-5f * std::max(1.0f, std::fabs(expected))) << "position " << positions[i];
        EXPECT_FLOAT_EQ(param.ValueOf(positions[i]), expected);
    }

    // In place.
    param.MapBlock(positions.data(), positions.data(), static_cast<std::uint32_t>(positions.size()));
    for (std::size_t i = 0; i < positions.size(); ++i)
        EXPECT_FLOAT_EQ(positions[i], out[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Mappings, MappedBlocks,
    ::testing::Values(BlockCase{kParamLinear, false, -5.0f, 5.0f, 1.0f},
                      BlockCase{kParamLinear, true, -5.0f, 5.0f, 1.0f}, BlockCase{2, false, 0.0f, 100.0f, 3.0f},
                      BlockCase{kExp, false, 20.0f, 20000.0f, 6.0f}, BlockCase{kExp, true, 20.0f, 20000.0f, 6.0f},
                      BlockCase{5, false, -1.0f, 1.0f, 2.0f}, BlockCase{13, false, 0.0f, 2.0f, 1.0f}));

TEST(ModuleParam, ContinuousBlockIsACopy)
{
    const ModuleParam param = ModuleParam::InitContinuous("C");
    const std::vector<float> in = {-1.0f, 0.25f, 2.0f, 0.5f, 7.0f};
    std::vector<float> out(5);
    param.MapBlock(out.data(), in.data(), 5);
    EXPECT_EQ(out, in);
}

/** One modulation channel of 8 frames, preceded by its marker. */
struct ModulationInput
{
    explicit ModulationInput(float first, float marker = kLiveMarker) : channels(1, 8, first)
    {
        channels.SetMarker(0, marker);
        context.inputs = channels.Table();
        context.inputCount = 1;
        context.frameCount = 8;
    }
    fake::Channels channels;
    ProcessContext context;
};

TEST(ModuleParam, LiveModulationIsAddedToThePositionAndClamped)
{
    ModuleParam param = ModuleParam::InitMapped("Level", kParamLinear, false, 0.0f, 10.0f, 1.0f, 0.5f);
    param.StorePosition(0.5f);
    ModulationInput live(0.8f);
    EXPECT_FLOAT_EQ(param.GetModulatedValue(live.context, 0), 10.0f); // position 1.0
    // The cache is not written: the position is still pending.
    EXPECT_EQ(param.state, ModuleParam::kPositionNewer);
    EXPECT_FLOAT_EQ(param.GetValue(), 5.0f);

    live.channels.Fill(-0.7f);
    EXPECT_FLOAT_EQ(param.GetModulatedValue(live.context, 0), 0.0f);
}

TEST(ModuleParam, NoModulationWithoutALiveChannel)
{
    ModuleParam param = ModuleParam::InitMapped("Level", kParamLinear, false, 0.0f, 10.0f, 1.0f, 0.5f);
    param.StorePosition(0.5f);

    ModulationInput dead(0.8f, 0.0f);
    EXPECT_FLOAT_EQ(param.GetModulatedValue(dead.context, 0), 5.0f);

    ModulationInput live(0.8f);
    EXPECT_FLOAT_EQ(param.GetModulatedValue(live.context, 1), 5.0f); // beyond the input count
    live.context.inputCount = 0;
    EXPECT_FLOAT_EQ(param.GetModulatedValue(live.context, 0), 5.0f);

    float* none[1] = {nullptr};
    ProcessContext nullBuffer;
    nullBuffer.inputs = none;
    nullBuffer.inputCount = 1;
    EXPECT_FLOAT_EQ(param.GetModulatedValue(nullBuffer, 0), 5.0f);

    ProcessContext noTable;
    noTable.inputCount = 3;
    EXPECT_FLOAT_EQ(param.GetModulatedValue(noTable, 0), 5.0f);
}

TEST(ModuleParam, SingleSampleInputIsAlignedAndLive)
{
    SingleSampleInput single;
    single.sample = 0.25f;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(single.Buffer()) % 16, 0u);
    EXPECT_FLOAT_EQ(single.Buffer()[-1], kLiveMarker);

    float* table[1] = {single.Buffer()};
    ProcessContext context;
    context.inputs = table;
    context.inputCount = 1;
    ModuleParam param = ModuleParam::InitContinuous("X");
    param.StorePosition(0.5f);
    EXPECT_FLOAT_EQ(param.GetModulatedValue(context, 0), 0.75f);
}

TEST(ModuleParam, FillModulatedBlockFollowsTheChannelSampleBySample)
{
    ModuleParam param = ModuleParam::InitStepped("Steps", 4, 0.0f, 10.0f);
    param.StorePosition(0.3f);
    ModulationInput live(0.0f);
    const float modulation[8] = {-0.5f, 0.0f, 0.1f, 0.2f, 0.3f, 0.45f, 0.7f, 0.9f};
    std::copy(modulation, modulation + 8, live.channels[0]);

    alignas(16) float out[12];
    std::fill(out, out + 12, -1.0f);
    live.context.frameCount = 10; // rounded down to 8
    param.FillModulatedBlock(live.context, 0, out);
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(out[k], param.ValueOf(std::min(std::max(modulation[k] + 0.3f, 0.0f), 1.0f))) << k;
    EXPECT_FLOAT_EQ(out[8], -1.0f);
    EXPECT_FLOAT_EQ(out[9], -1.0f);

    live.channels.SetMarker(0, 0.0f);
    param.FillModulatedBlock(live.context, 0, out);
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(out[k], 10.0f);
}

TEST(ModuleParam, StateFollowsWritesAndReads)
{
    ModuleParam param = ModuleParam::InitContinuous("S");
    EXPECT_EQ(param.state, ModuleParam::kClean);
    param.StorePosition(0.2f);
    EXPECT_EQ(param.state, ModuleParam::kPositionNewer);
    param.GetNormalized();
    EXPECT_EQ(param.state, ModuleParam::kPositionNewer);
    param.GetValue();
    EXPECT_EQ(param.state, ModuleParam::kClean);
    param.StoreValue(0.4f);
    EXPECT_EQ(param.state, ModuleParam::kValueNewer);
    param.GetValue();
    EXPECT_EQ(param.state, ModuleParam::kValueNewer);
    param.GetNormalized();
    EXPECT_EQ(param.state, ModuleParam::kClean);
    param.GetValue();
    param.GetNormalized();
    EXPECT_EQ(param.state, ModuleParam::kClean);
}

TEST(ModuleParam, TrackedStoresSetTheChangedByteOnlyForRealChanges)
{
    ModuleParam param = ModuleParam::InitContinuous("T");
    std::uint8_t changed = 0;
    EXPECT_FALSE(Quilvane::dsp::StorePositionTracked(param, changed, 0.0f));
    EXPECT_TRUE(Quilvane::dsp::StorePositionTracked(param, changed, 0.3f));
    // Back to the old position within the same block: still changed.
    EXPECT_TRUE(Quilvane::dsp::StorePositionTracked(param, changed, 0.0f));

    // A plain value is compared with the value of a pending position.
    ModuleParam stepped = ModuleParam::InitStepped("Mode", 3, 0.0f, 1.0f);
    changed = 0;
    stepped.StorePosition(0.9f); // value 2, not yet converted
    EXPECT_FALSE(Quilvane::dsp::StoreValueTracked(stepped, changed, 2.0f));
    EXPECT_TRUE(Quilvane::dsp::StoreValueTracked(stepped, changed, 1.0f));
}

// A store said to keep the record leaves every byte of it and its changed
// byte as they were (the caller may then skip it), over records with either
// side newer or none, signed zeros and NaNs; only a clear byte, the newer
// side and the same bits are said to keep.
TEST(ModuleParam, AStoreSaidToKeepTheRecordChangesNothing)
{
    const float nan = std::nanf("");
    std::vector<std::pair<const char*, ModuleParam>> records;
    ModuleParam mapped = ModuleParam::InitMapped("M", kParamLinear, false, 0.0f, 10.0f, 1.0f, 0.5f);
    mapped.StorePosition(0.3f);
    records.emplace_back("position newer", mapped);
    mapped.StoreValue(2.5f);
    records.emplace_back("value newer", mapped);
    mapped.GetNormalized();
    records.emplace_back("clean", mapped);
    ModuleParam zero = ModuleParam::InitContinuous("Z");
    zero.StorePosition(-0.0f);
    records.emplace_back("negative zero", zero);
    zero.StoreValue(nan);
    records.emplace_back("NaN value", zero);
    const float candidates[] = {0.3f, 2.5f, 0.25f, 0.0f, -0.0f, nan, 0.7f};
    int keeps = 0;
    for (const auto& [what, record] : records)
        for (std::uint8_t byte : {std::uint8_t(0), std::uint8_t(1)})
            for (bool isPosition : {true, false})
                for (float x : candidates)
                {
                    if (!Quilvane::dsp::StoreWouldKeep(record, byte, x, isPosition))
                        continue;
                    ++keeps;
                    ModuleParam stored = record;
                    std::uint8_t changed = byte;
                    const bool marked = isPosition ? Quilvane::dsp::StorePositionTracked(stored, changed, x)
                                                   : Quilvane::dsp::StoreValueTracked(stored, changed, x);
                    EXPECT_FALSE(marked) << what << " " << x;
                    EXPECT_EQ(changed, byte) << what << " " << x;
                    EXPECT_EQ(std::memcmp(&stored, &record, sizeof stored), 0) << what << " " << x;
                }
    // 0.3 as the newer position, 2.5 as the newer value, -0 as the newer
    // position, each with a clear byte.
    EXPECT_EQ(keeps, 3);
    EXPECT_TRUE(Quilvane::dsp::StoreWouldKeep(records[3].second, 0, -0.0f, true));
    EXPECT_FALSE(Quilvane::dsp::StoreWouldKeep(records[3].second, 0, 0.0f, true));
}
// Records of one name, however they were made and on whichever thread, hold
// one text; records of different names keep their own.
TEST(ModuleParam, RecordsOfOneNameShareOneText)
{
    const std::string built = std::string("Cut") + "off";
    const ModuleParam first = ModuleParam::InitContinuous("Cutoff");
    const ModuleParam second = ModuleParam::InitMapped(built, kExp, false, 20.0f, 20000.0f, 3.0f, 0.5f);
    const ModuleParam other = ModuleParam::InitStepped("Cutoff2", 2, 0.0f, 1.0f);
    EXPECT_EQ(first.name, "Cutoff");
    EXPECT_EQ(&first.name.str(), &second.name.str());
    EXPECT_EQ(other.name, "Cutoff2");
    EXPECT_NE(&first.name.str(), &other.name.str());
    EXPECT_EQ(ModuleParam().name, "");
    EXPECT_EQ(&ParamName().str(), &ParamName(std::string()).str());

    // Engines are built on several threads at once.
    std::vector<const std::string*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < 200; ++i)
                ParamName("Spread" + std::to_string(i));
            seen[t] = &ParamName("Spread7").str();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string* text : seen)
        EXPECT_EQ(text, seen[0]);
    EXPECT_EQ(*seen[0], "Spread7");
}
// Names and shapes are numbered in segments of 4096 (the same tables): names
// past the first segment still give their own texts, numbered shapes their
// own bounds; modules share their names' texts as records do. (Few new
// shapes: the process's table shares only so many.)
TEST(ModuleParam, NumberedNamesPastOneSegmentAndNumberedShapesKeepTheirTexts)
{
    constexpr int kCount = 5000;
    constexpr int kShapes = 300;
    std::vector<ModuleParam> records;
    records.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        records.push_back(i < kShapes
                              ? ModuleParam::InitStepped("Numbered" + std::to_string(i),
                                                         static_cast<std::uint32_t>(i + 2), 0.25f * float(i), 0.5f)
                              : ModuleParam::InitContinuous("Numbered" + std::to_string(i)));
    for (int i = 0; i < kCount; ++i)
    {
        const ModuleParam& record = records[static_cast<std::size_t>(i)];
        ASSERT_EQ(record.name, "Numbered" + std::to_string(i));
        ASSERT_EQ(record.state, ModuleParam::kClean);
        if (i >= kShapes)
        {
            ASSERT_EQ(record.Kind(), ModuleParam::kContinuous);
            continue;
        }
        ASSERT_EQ(record.Kind(), ModuleParam::kStepped);
        ASSERT_FLOAT_EQ(record.Low(), 0.25f * float(i));
        ASSERT_FLOAT_EQ(record.High(), 0.25f * float(i) + 0.5f * float(i + 1));
    }
    EXPECT_EQ(&records[4500].name.str(), &ModuleParam::InitContinuous("Numbered4500").name.str());
    EXPECT_EQ(&records[10].Shape(), &ModuleParam::InitStepped("Other", 12, 2.5f, 0.5f).Shape());

    const std::string built = std::string("Rec") + "order";
    fake::Recorder a("Recorder", 0, 0, {"Gain"});
    fake::Recorder b(built, 0, 0, {"Gain"});
    EXPECT_EQ(a.name, "Recorder");
    EXPECT_EQ(&a.name.str(), &b.name.str());
    std::string full;
    b.GetParameterName(0, full);
    EXPECT_EQ(full, "Recorder_Gain");
}

// Records made alike share one shape; re-forming one record leaves the others
// as they were.
TEST(ModuleParam, RecordsMadeAlikeShareOneShapeAndReformAlone)
{
    ModuleParam a = ModuleParam::InitMapped("A", kExp, false, 20.0f, 20000.0f, 3.0f, 0.5f);
    ModuleParam b = ModuleParam::InitMapped("B", kExp, false, 20.0f, 20000.0f, 3.0f, 0.5f);
    const ModuleParam inverted = ModuleParam::InitMapped("C", kExp, true, 20.0f, 20000.0f, 3.0f, 0.5f);
    const ModuleParam stepped = ModuleParam::InitStepped("D", 4, 3.0f, -1.0f);
    const ModuleParam steppedToo = ModuleParam::InitStepped("E", 4, 3.0f, -1.0f);
    EXPECT_EQ(&a.Shape(), &b.Shape());
    EXPECT_NE(&a.Shape(), &inverted.Shape());
    EXPECT_EQ(&stepped.Shape(), &steppedToo.Shape());
    EXPECT_EQ(&ModuleParam().Shape(), &ModuleParam::InitContinuous("F").Shape());

    a.StorePosition(0.5f);
    b.StorePosition(0.5f);
    const float mapped = b.GetValue();
    a.Restep(4, 3.0f, -1.0f);
    EXPECT_EQ(&a.Shape(), &stepped.Shape());
    EXPECT_FLOAT_EQ(a.Low(), 0.0f);
    EXPECT_FLOAT_EQ(a.High(), 3.0f);
    EXPECT_EQ(b.Kind(), static_cast<std::int32_t>(kExp));
    b.StorePosition(0.5f);
    EXPECT_FLOAT_EQ(b.GetValue(), mapped);
    EXPECT_FLOAT_EQ(b.Mapping().GetMaximum(), 20000.0f);
}

// What a module's records hold apart from where they live.
struct RecordFacts
{
    std::string name;
    const Quilvane::dsp::ParamShape* shape;
    float position;
    float value;
    std::uint32_t state;
    bool operator==(const RecordFacts& other) const
    {
        return name == other.name && shape == other.shape && std::memcmp(&position, &other.position, 4) == 0 &&
               std::memcmp(&value, &other.value, 4) == 0 && state == other.state;
    }
};

template <class M>
std::vector<RecordFacts> FactsOf(M& module)
{
    std::vector<RecordFacts> facts;
    for (std::uint32_t i = 0; i < module.GetNumParameters(); ++i)
    {
        const ModuleParam& record = *module.FindParam(i);
        facts.push_back({record.name.str(), &record.Shape(), record.position, record.value, record.state});
    }
    return facts;
}

// Modules whose records are copied from tables made once: one built after
// another was edited (every position moved, as a preset does) starts from the
// records the first one started from, and the edited one keeps its edits.
template <class M, class Make>
void ExpectBuiltAfterAnEditedOneStartsAfresh(Make make)
{
    const std::unique_ptr<M> first = make();
    const std::vector<RecordFacts> fresh = FactsOf(*first);
    ASSERT_GT(fresh.size(), 5u);
    for (std::uint32_t i = 0; i < first->GetNumParameters(); ++i)
        first->SetParameter(i, 0.625f);
    const std::vector<RecordFacts> edited = FactsOf(*first);
    ASSERT_FALSE(edited == fresh);
    const std::unique_ptr<M> second = make();
    EXPECT_TRUE(FactsOf(*second) == fresh);
    EXPECT_TRUE(FactsOf(*first) == edited);
}

TEST(ModuleParam, AModuleBuiltAfterAnEditedOneStartsFromTheSameRecords)
{
    using namespace Quilvane::dsp;
    {
        SCOPED_TRACE("ModOsc");
        ExpectBuiltAfterAnEditedOneStartsAfresh<ModOsc>([] { return std::make_unique<ModOsc>("ModOsc"); });
    }
    {
        SCOPED_TRACE("VA3Osc");
        ExpectBuiltAfterAnEditedOneStartsAfresh<VA3Osc>([] { return std::make_unique<VA3Osc>(); });
    }
    {
        SCOPED_TRACE("WTOsc");
        ExpectBuiltAfterAnEditedOneStartsAfresh<WTOsc>([] { return std::make_unique<WTOsc>(); });
    }
    {
        SCOPED_TRACE("SampleGranularOsc");
        ExpectBuiltAfterAnEditedOneStartsAfresh<SampleGranularOsc>(
            [] { return std::make_unique<SampleGranularOsc>(); });
    }
    {
        SCOPED_TRACE("HarmonicOsc");
        ExpectBuiltAfterAnEditedOneStartsAfresh<HarmonicOsc>([] { return std::make_unique<HarmonicOsc>(); });
    }
    {
        SCOPED_TRACE("MultiPointEnvelope");
        ExpectBuiltAfterAnEditedOneStartsAfresh<MultiPointEnvelope<64u>>(
            [] { return std::make_unique<MultiPointEnvelope<64u>>("Env"); });
    }
    {
        SCOPED_TRACE("LFO");
        ExpectBuiltAfterAnEditedOneStartsAfresh<LFO>([] { return std::make_unique<LFO>("LFO", 7u); });
    }
}
} // namespace
