#include "CException.h"
#include "PotardMapping.h"
#include "TablePotardMapping.h"

#include "AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Quilvane::MappingTools;

namespace
{
using MappingPtr = std::shared_ptr<const IPotardMapping>;

void ExpectClose(double expected, double actual, double relative = 2e-5)
{
    if (std::isinf(expected))
    {
        EXPECT_EQ(expected, actual);
        return;
    }
    EXPECT_NEAR(expected, actual, relative * std::max(1.0, std::fabs(expected)));
}

// The same mappings, reused by several tables below.
struct Kinds
{
    MappingPtr linear = std::make_shared<LinearPotardMapping>();
    MappingPtr reverse = std::make_shared<ReversePotardMapping>();
    MappingPtr square = std::make_shared<PolynomialPotardMapping>(2.0f);
    MappingPtr cube = std::make_shared<PolynomialPotardMapping>(3.0f);
    MappingPtr invSquare = std::make_shared<InvPolynomialPotardMapping>(2.0f);
    MappingPtr exp5 = std::make_shared<ExponentialPotardMapping>(5.0f);
    MappingPtr expMinus3 = std::make_shared<ExponentialPotardMapping>(-3.0f);
    MappingPtr bipolarExp4 = std::make_shared<BipolarExpPotardMapping>(4.0f);
    MappingPtr bipolarCube = std::make_shared<BipolarPolynomialPotardMapping>(3.0f);
    MappingPtr centered = std::make_shared<BipolarVariableCenterInvPowPotardMapping>(3.0f, 0.25f);
    MappingPtr envelope = std::make_shared<EnveloppeTimeMapping>();
    MappingPtr mixer = std::make_shared<MixerTimeMapping>();
    MappingPtr meter = std::make_shared<VuMeterMapping>();
    MappingPtr harmonic4 = std::make_shared<HarmonicMapping>(4.0f);
    MappingPtr piecewise = std::make_shared<PiecewiseLinearPotardMapping>(0.5f);
    MappingPtr inverse = std::make_shared<InversePotardMapping>(10.0f, 1000.0f);
    MappingPtr semitones = std::make_shared<SemiToneToFreqMapping>(20.0f, 120.0f);
    MappingPtr table = std::make_shared<TablePotardMapping>(std::vector<float>{0.0f, 10.0f, 20.0f});

    std::vector<std::pair<const char*, MappingPtr>> All() const
    {
        return {{"linear", linear},       {"reverse", reverse},         {"square", square},
                {"cube", cube},           {"invSquare", invSquare},     {"exp5", exp5},
                {"expMinus3", expMinus3}, {"bipolarExp4", bipolarExp4}, {"bipolarCube", bipolarCube},
                {"centered", centered},   {"envelope", envelope},       {"mixer", mixer},
                {"meter", meter},         {"harmonic4", harmonic4},     {"piecewise", piecewise},
                {"inverse", inverse},     {"semitones", semitones},     {"table", table}};
    }
};

struct PointCase
{
    const char* name;
    MappingPtr mapping;
    float position;
    double value;
};
} // namespace

// Position -> value at the range ends and inside, and the value back to the
// same position, for every kind.
TEST(PotardMappingKinds, MapsKnownPointsBothWays)
{
    const Kinds k;
    const double e1 = (0.00027507564 + 0.0010502888) / 2; // halfway between two envelope points
    const std::vector<PointCase> cases = {
        {"linear", k.linear, 0.0f, 0.0},
        {"linear", k.linear, 0.3f, 0.3},
        {"linear", k.linear, 1.0f, 1.0},
        {"reverse", k.reverse, 0.0f, 1.0},
        {"reverse", k.reverse, 0.25f, 0.75},
        {"reverse", k.reverse, 1.0f, 0.0},
        {"square", k.square, 0.5f, 0.25},
        {"square", k.square, 1.0f, 1.0},
        {"cube", k.cube, 0.2f, 0.008},
        {"invSquare", k.invSquare, 0.0f, 0.0},
        {"invSquare", k.invSquare, 0.5f, 0.75},
        {"invSquare", k.invSquare, 1.0f, 1.0},
        {"exp5", k.exp5, 0.0f, 0.0},
        {"exp5", k.exp5, 0.5f, 0.07585818002124355},
        {"exp5", k.exp5, 1.0f, 1.0},
        {"expMinus3", k.expMinus3, 0.5f, 0.8175744761936438},
        {"expMinus3", k.expMinus3, 1.0f, 1.0},
        {"bipolarExp4", k.bipolarExp4, 0.0f, 0.0},
        {"bipolarExp4", k.bipolarExp4, 0.25f, 0.4403985389889412},
        {"bipolarExp4", k.bipolarExp4, 0.5f, 0.5},
        {"bipolarExp4", k.bipolarExp4, 0.75f, 0.5596014610110588},
        {"bipolarExp4", k.bipolarExp4, 1.0f, 1.0},
        {"bipolarCube", k.bipolarCube, 0.0f, 0.0},
        {"bipolarCube", k.bipolarCube, 0.25f, 0.4375},
        {"bipolarCube", k.bipolarCube, 0.5f, 0.5},
        {"bipolarCube", k.bipolarCube, 0.75f, 0.5625},
        {"centered", k.centered, 0.0f, 0.0},
        {"centered", k.centered, 0.125f, 0.03125},
        {"centered", k.centered, 0.25f, 0.25},
        {"centered", k.centered, 0.625f, 0.90625},
        {"centered", k.centered, 1.0f, 1.0},
        {"envelope", k.envelope, 0.0f, 0.0},
        {"envelope", k.envelope, 0.05f, 0.00027507564},
        {"envelope", k.envelope, 0.075f, e1},
        {"envelope", k.envelope, 0.5f, 0.037835404},
        {"envelope", k.envelope, 0.95f, 0.6857886},
        {"envelope", k.envelope, 1.0f, 1.0},
        {"mixer", k.mixer, 0.0f, 0.0},
        {"mixer", k.mixer, 1.0f / 9.0f, 0.0014065391},
        {"mixer", k.mixer, 0.5f, (0.019222703 + 0.03842073) / 2},
        {"mixer", k.mixer, 1.0f, 1.0},
        {"meter", k.meter, 0.0f, 0.0},         // 0 dB at the top
        {"meter", k.meter, 0.15f, 0.1},        // -6 dB
        {"meter", k.meter, 0.5f, 1.0 / 3.0},   // -20 dB
        {"meter", k.meter, 0.7f, 0.5},         // -30 dB
        {"meter", k.meter, 0.85f, 2.0 / 3.0},  // -40 dB
        {"meter", k.meter, 0.925f, 5.0 / 6.0}, // -50 dB
        {"meter", k.meter, 0.95f, 1.0},        // -60 dB
        {"meter", k.meter, 1.0f, 7.0 / 6.0},   // -70 dB, the floor
        {"harmonic4", k.harmonic4, 0.0f, 0.25},
        {"harmonic4", k.harmonic4, 0.25f, 0.4},
        {"harmonic4", k.harmonic4, 0.5f, 1.0},
        {"harmonic4", k.harmonic4, 0.75f, 2.5},
        {"harmonic4", k.harmonic4, 1.0f, 4.0},
        {"piecewise", k.piecewise, 0.0f, 0.0},
        {"piecewise", k.piecewise, 0.375f, 0.25},
        {"piecewise", k.piecewise, 0.75f, 0.5},
        {"piecewise", k.piecewise, 0.875f, 0.75},
        {"piecewise", k.piecewise, 1.0f, 1.0},
        {"inverse", k.inverse, 0.0f, 1.0},
        {"inverse", k.inverse, 0.5f, 0.009900990099009901},
        {"inverse", k.inverse, 1.0f, 0.0},
        {"semitones", k.semitones, 0.0f, 20.0},
        {"semitones", k.semitones, 0.5f, 640.0},
        {"semitones", k.semitones, 1.0f, 20480.0},
        {"table", k.table, 0.0f, 0.0},
        {"table", k.table, 0.25f, 5.0},
        {"table", k.table, 0.5f, 10.0},
        {"table", k.table, 1.0f, 20.0},
    };
    for (const PointCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.position));
        ExpectClose(c.value, c.mapping->Map(c.position));
        ExpectClose(c.position, c.mapping->InverseMap(static_cast<float>(c.value)), 1e-4);
    }
}

// Inverse(Map(x)) comes back to x over the whole travel, for every kind.
TEST(PotardMappingKinds, RoundTripsOverTheTravel)
{
    const Kinds k;
    for (const auto& [name, mapping] : k.All())
    {
        for (int i = 0; i <= 64; ++i)
        {
            const float position = static_cast<float>(i) / 64.0f;
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(position));
            EXPECT_NEAR(position, mapping->InverseMap(mapping->Map(position)), 2e-4);
        }
    }
}

// The forms that are monotonic (all but Reverse and Inverse, which fall) keep
// the order of positions.
TEST(PotardMappingKinds, MapIsMonotonic)
{
    const Kinds k;
    for (const auto& [name, mapping] : k.All())
    {
        const bool falling = mapping == k.reverse || mapping == k.inverse;
        float previous = mapping->Map(0.0f);
        for (int i = 1; i <= 200; ++i)
        {
            const float value = mapping->Map(static_cast<float>(i) / 200.0f);
            SCOPED_TRACE(std::string(name) + " step " + std::to_string(i));
            if (falling)
                EXPECT_LT(value, previous);
            else
                EXPECT_GT(value, previous);
            previous = value;
        }
    }
}

TEST(PotardMappingKinds, ParametersAndRawFlag)
{
    const Kinds k;
    struct Case
    {
        const char* name;
        MappingPtr mapping;
        float order;
        float center;
        bool raw;
    };
    const std::vector<Case> cases = {
        {"linear", k.linear, 0.0f, 0.0f, false},
        {"reverse", k.reverse, 0.0f, 0.0f, false},
        {"square", k.square, 2.0f, 0.0f, false},
        {"invSquare", k.invSquare, 2.0f, 0.0f, false},
        {"exp5", k.exp5, 5.0f, 0.0f, false},
        {"bipolarExp4", k.bipolarExp4, 4.0f, 0.0f, false},
        {"bipolarCube", k.bipolarCube, 3.0f, 0.0f, false},
        {"centered", k.centered, 3.0f, 0.25f, false},
        {"envelope", k.envelope, 0.0f, 0.0f, false},
        {"mixer", k.mixer, 0.0f, 0.0f, false},
        {"meter", k.meter, 0.0f, 0.0f, false},
        {"harmonic4", k.harmonic4, 4.0f, 0.0f, true},
        {"piecewise", k.piecewise, 0.5f, 0.0f, false},
        {"inverse", k.inverse, 10.0f, 1000.0f, false},
        {"semitones", k.semitones, 20.0f, 121.0f, true},
        {"table", k.table, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.order, c.mapping->GetOrder());
        EXPECT_EQ(c.center, c.mapping->GetCenter());
        EXPECT_EQ(c.raw, c.mapping->IsRaw());
    }
}

// Inputs beyond the travel follow the formulas, except where a table is read:
// there the end points hold (never a read outside the table).
TEST(PotardMappingKinds, OutOfTravelInputs)
{
    const Kinds k;
    ExpectClose(1.0, k.envelope->Map(1.2f));
    ExpectClose(0.0, k.envelope->Map(-1.0f));
    ExpectClose(1.0, k.envelope->InverseMap(3.0f));
    ExpectClose(0.0, k.envelope->InverseMap(-0.5f));
    ExpectClose(1.0, k.mixer->Map(7.0f));
    ExpectClose(0.0, k.mixer->Map(-0.1f));
    ExpectClose(20.0, k.table->Map(2.0f));
    ExpectClose(0.0, k.table->Map(-3.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ExpectClose(0.0, k.table->Map(nan));
    ExpectClose(0.0, k.envelope->Map(nan));

    // Piecewise linear clamps its inverse, the meter its floor.
    ExpectClose(1.0, k.piecewise->InverseMap(2.0f));
    ExpectClose(0.0, k.piecewise->InverseMap(-2.0f));
    ExpectClose(1.0, k.meter->InverseMap(1.5f));
    ExpectClose(7.0 / 6.0, k.meter->Map(1.5f));

    // Formulas: the linear forms extrapolate, a negative base of a power is NaN.
    ExpectClose(2.0, k.linear->Map(2.0f));
    ExpectClose(-1.0, k.reverse->Map(2.0f));
    EXPECT_TRUE(std::isnan(k.square->InverseMap(-0.5f)));
}

TEST(PotardMappingKinds, InverseRangeMustKeepOneSignAndGrow)
{
    struct Case
    {
        float minimum;
        float maximum;
        const char* message;
    };
    const char* crossing = "Inverse Mapping range should not cross 0 value";
    const char* order = "Max value must be bigger than min value";
    const std::vector<Case> cases = {
        {-1.0f, 1.0f, crossing},
        {0.0f, 5.0f, crossing},
        {-5.0f, 0.0f, crossing},
        {2.0f, 1.0f, order},
        {-1.0f, -5.0f, order},
        {3.0f, 3.0f, order},
        // The crossing test comes first.
        {1.0f, -1.0f, crossing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.minimum) + " to " + std::to_string(c.maximum));
        try
        {
            InversePotardMapping mapping(c.minimum, c.maximum);
            ADD_FAILURE() << "accepted";
        }
        catch (const Quilvane::CException& e)
        {
            const std::string text = e.what();
            EXPECT_EQ(0u, text.rfind(std::string(c.message) + "(", 0)) << text;
            EXPECT_NE(std::string::npos, text.find("InversePotardMapping")) << text;
        }
    }
    // A negative range is fine; the curve still runs from 1 down to 0.
    const InversePotardMapping negative(-1000.0f, -10.0f);
    ExpectClose(1.0, negative.Map(0.0f));
    ExpectClose(0.0, negative.Map(1.0f));
    EXPECT_EQ(-1000.0f, negative.GetOrder());
    EXPECT_EQ(-10.0f, negative.GetCenter());
}

// ---------------------------------------------------------------------------
// Table mapping

TEST(TablePotardMapping, RefusesEmptyAndNonIncreasingTables)
{
    struct Case
    {
        std::vector<float> table;
        const char* message;
    };
    const char* notIncreasing = "TablePotardMapping: table is not striclty increasing.";
    const std::vector<Case> cases = {
        {{}, "TablePotardMapping: empty table."},
        {{1.0f, 2.0f, 2.0f}, notIncreasing},
        {{3.0f, 2.0f}, notIncreasing},
        {{0.0f, std::numeric_limits<float>::quiet_NaN()}, notIncreasing},
    };
    for (const Case& c : cases)
    {
        try
        {
            TablePotardMapping mapping(c.table);
            ADD_FAILURE() << "accepted " << c.message;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(c.message, e.what());
        }
    }
}

TEST(TablePotardMapping, TakesTheTableOver)
{
    std::vector<float> values = {0.0f, 10.0f, 20.0f};
    const TablePotardMapping mapping(std::move(values));
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(0.0f, mapping.GetMinValue());
    EXPECT_EQ(20.0f, mapping.GetMaxValue());
    EXPECT_EQ(0.0f, mapping.GetOrder());
    EXPECT_EQ(0.0f, mapping.GetCenter());
}

TEST(TablePotardMapping, InverseBeyondTheEnds)
{
    const TablePotardMapping mapping({0.0f, 10.0f, 20.0f});
    EXPECT_EQ(0.0f, mapping.InverseMap(-3.0f));
    EXPECT_EQ(0.0f, mapping.InverseMap(0.0f));
    EXPECT_FLOAT_EQ(0.25f, mapping.InverseMap(5.0f));
    EXPECT_EQ(1.0f, mapping.InverseMap(20.0f));
    EXPECT_EQ(std::numeric_limits<float>::infinity(), mapping.InverseMap(20.5f));
}

TEST(TablePotardMapping, SingleEntryTable)
{
    const TablePotardMapping mapping({5.0f});
    for (float position : {0.0f, 0.3f, 1.0f})
        EXPECT_EQ(5.0f, mapping.Map(position));
    EXPECT_EQ(0.0f, mapping.InverseMap(5.0f));
    EXPECT_EQ(0.0f, mapping.InverseMap(4.0f));
    EXPECT_EQ(std::numeric_limits<float>::infinity(), mapping.InverseMap(6.0f));
    float block[5] = {0.0f, 0.5f, 1.0f, 0.2f, 0.9f};
    mapping.MapBlock(block, 5);
    for (float value : block)
        EXPECT_EQ(5.0f, value);
}

// ---------------------------------------------------------------------------
// Block forms

// Every block form maps every value of the block as Map does (up to the last
// bits of the vector approximations), whatever the count and alignment.
TEST(PotardMappingBlock, AgreesWithMapForEveryCountAndAlignment)
{
    const Kinds k;
    for (const auto& [name, mapping] : k.All())
    {
        for (unsigned count : {0u, 1u, 3u, 4u, 6u, 13u})
        {
            for (unsigned offset : {0u, 1u})
            {
                alignas(16) float storage[20];
                float* block = storage + offset;
                for (unsigned i = 0; i < count; ++i)
                    block[i] = static_cast<float>(i) / 12.0f;
                storage[offset + count] = -42.0f; // must stay untouched
                mapping->MapBlock(block, count);
                for (unsigned i = 0; i < count; ++i)
                {
                    SCOPED_TRACE(std::string(name) + " count " + std::to_string(count) + " index " + std::to_string(i));
                    const float expected = mapping->Map(static_cast<float>(i) / 12.0f);
                    EXPECT_NEAR(expected, block[i], 3e-6 * std::max(1.0f, std::fabs(expected)));
                }
                EXPECT_EQ(-42.0f, storage[offset + count]);
            }
        }
    }
}

TEST(PotardMappingBlock, ExactEndsOfThePowerCurves)
{
    alignas(16) float squares[4] = {0.0f, 0.0f, 1.0f, 0.5f};
    PolynomialPotardMapping(2.5f).MapBlock(squares, 4);
    EXPECT_EQ(0.0f, squares[0]);
    EXPECT_EQ(0.0f, squares[1]);

    alignas(16) float inverted[4] = {1.0f, 0.0f, 1.0f, 0.5f};
    InvPolynomialPotardMapping(2.5f).MapBlock(inverted, 4);
    EXPECT_EQ(1.0f, inverted[0]);
    EXPECT_EQ(1.0f, inverted[2]);

    alignas(16) float harmonic[4] = {0.5f, 0.0f, 1.0f, 0.25f};
    HarmonicMapping(4.0f).MapBlock(harmonic, 4);
    EXPECT_EQ(1.0f, harmonic[0]);
}

// The vector exponential holds its accuracy over a steep curve and a wide
// range of arguments.
TEST(PotardMappingBlock, SteepExponentialStaysAccurate)
{
    for (float order : {-20.0f, -8.0f, 0.5f, 8.0f, 20.0f})
    {
        const ExponentialPotardMapping mapping(order);
        alignas(16) float block[256];
        for (int i = 0; i < 256; ++i)
            block[i] = static_cast<float>(i) / 255.0f;
        mapping.MapBlock(block, 256);
        for (int i = 0; i < 256; ++i)
        {
            const double x = static_cast<double>(i) / 255.0;
            const double exact = std::expm1(order * x) / std::expm1(static_cast<double>(order));
            SCOPED_TRACE("order " + std::to_string(order) + " at " + std::to_string(x));
            EXPECT_NEAR(exact, block[i], 2e-6 + 1e-5 * std::fabs(exact));
        }
    }
}

TEST(PotardMappingBlock, LinearLeavesTheBlockAlone)
{
    float block[5] = {-1.0f, 0.25f, 2.0f, 0.5f, 7.0f};
    LinearPotardMapping().MapBlock(block, 5);
    EXPECT_EQ(-1.0f, block[0]);
    EXPECT_EQ(2.0f, block[2]);
    EXPECT_EQ(7.0f, block[4]);
}

// ---------------------------------------------------------------------------
// Holder

TEST(PotardMappingHolder, DefaultState)
{
    const PotardMapping holder;
    EXPECT_EQ(PotardMapping::kLinear, holder.GetAlternative());
    EXPECT_EQ(0.0f, holder.GetMinimum());
    EXPECT_EQ(1.0f, holder.GetMaximum());
    EXPECT_EQ(-1, holder.GetFirstUserValue());
    EXPECT_EQ(-1, holder.GetSecondUserValue());
    EXPECT_FALSE(holder.IsRaw());
    EXPECT_FALSE(holder.IsInverted());
    EXPECT_FLOAT_EQ(0.3f, holder.GetValue(0.3f));
    EXPECT_NE(nullptr, dynamic_cast<const LinearPotardMapping*>(&holder.GetMapping()));
}

TEST(PotardMappingHolder, AlternativeIndexOfEachKind)
{
    static_assert(PotardMapping::kAlternativeOf<LinearPotardMapping> == 1, "");
    static_assert(PotardMapping::kAlternativeOf<ReversePotardMapping> == 2, "");
    static_assert(PotardMapping::kAlternativeOf<BipolarVariableCenterInvPowPotardMapping> == 8, "");
    static_assert(PotardMapping::kAlternativeOf<VuMeterMapping> == 11, "");
    static_assert(PotardMapping::kAlternativeOf<SemiToneToFreqMapping> == 15, "");

    PotardMapping holder;
    holder.SetMapping(HarmonicMapping(4.0f));
    EXPECT_EQ(PotardMapping::kHarmonic, holder.GetAlternative());
    EXPECT_TRUE(holder.IsRaw());
    holder.SetMapping(ReversePotardMapping());
    EXPECT_EQ(PotardMapping::kReverse, holder.GetAlternative());
    EXPECT_FALSE(holder.IsRaw());
}

TEST(PotardMappingHolder, ValueScaledIntoTheRange)
{
    PotardMapping holder;
    holder.SetMapping(ExponentialPotardMapping(5.0f));
    holder.SetRange(0.1f, 12.0f);
    EXPECT_FLOAT_EQ(0.1f, holder.GetValue(0.0f));
    EXPECT_FLOAT_EQ(12.0f, holder.GetValue(1.0f));
    EXPECT_NEAR(0.1 + 11.9 * 0.07585818002124355, holder.GetValue(0.5f), 1e-5);
    EXPECT_NEAR(0.5, holder.GetPosition(holder.GetValue(0.5f)), 1e-5);

    // Positions beyond the travel are clamped (a NaN counts as 0).
    EXPECT_FLOAT_EQ(12.0f, holder.GetValue(1.5f));
    EXPECT_FLOAT_EQ(0.1f, holder.GetValue(-0.5f));
    EXPECT_FLOAT_EQ(0.1f, holder.GetValue(std::numeric_limits<float>::quiet_NaN()));
}

TEST(PotardMappingHolder, InvertedTravel)
{
    PotardMapping holder;
    holder.SetInverted(true);
    EXPECT_FLOAT_EQ(0.75f, holder.GetValue(0.25f));
    EXPECT_FLOAT_EQ(0.25f, holder.GetPosition(0.75f));

    holder.SetMapping(PolynomialPotardMapping(2.0f));
    holder.SetRange(0.0f, 100.0f);
    EXPECT_FLOAT_EQ(56.25f, holder.GetValue(0.25f));
    EXPECT_FLOAT_EQ(0.25f, holder.GetPosition(56.25f));
}

// Values outside the range are clamped into it before the inverse, whichever
// way round the range is given.
TEST(PotardMappingHolder, PositionOfValuesOutsideTheRange)
{
    struct Case
    {
        float minimum;
        float maximum;
        float value;
        float position;
    };
    const std::vector<Case> cases = {
        {2.0f, 4.0f, 10.0f, 1.0f}, {2.0f, 4.0f, -1.0f, 0.0f}, {2.0f, 4.0f, 3.0f, 0.5f},
        {4.0f, 2.0f, 10.0f, 0.0f}, {4.0f, 2.0f, 0.0f, 1.0f},  {4.0f, 2.0f, 3.5f, 0.25f},
    };
    for (const Case& c : cases)
    {
        PotardMapping holder;
        holder.SetRange(c.minimum, c.maximum);
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum) + " value " +
                     std::to_string(c.value));
        EXPECT_FLOAT_EQ(c.position, holder.GetPosition(c.value));
    }
}

TEST(PotardMappingHolder, EmptyRangeUsesTheInverseOfZero)
{
    PotardMapping holder;
    holder.SetMapping(ReversePotardMapping());
    holder.SetRange(3.0f, 3.0f);
    EXPECT_EQ(1.0f, holder.GetPosition(3.0f)); // Reverse's inverse of 0
    EXPECT_EQ(1.0f, holder.GetPosition(-7.0f));
    holder.SetInverted(true);
    EXPECT_EQ(0.0f, holder.GetPosition(3.0f));
}

TEST(PotardMappingHolder, RawValuesAreNeitherScaledNorClampedToTheRange)
{
    PotardMapping holder;
    holder.SetMapping(HarmonicMapping(4.0f));
    holder.SetRange(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(4.0f, holder.GetValue(1.0f));
    EXPECT_FLOAT_EQ(0.25f, holder.GetValue(0.0f));
    EXPECT_FLOAT_EQ(1.0f, holder.GetPosition(4.0f));
    EXPECT_FLOAT_EQ(0.75f, holder.GetPosition(2.5f));
    EXPECT_FLOAT_EQ(0.0f, holder.GetPosition(0.25f));
}

TEST(PotardMappingHolder, CopiesShareACustomMapping)
{
    const TablePotardMapping table({0.0f, 10.0f, 20.0f});
    PotardMapping copy;
    {
        PotardMapping holder;
        holder.SetCustomMapping(table);
        holder.SetRange(-1.0f, 1.0f);
        EXPECT_EQ(PotardMapping::kCustom, holder.GetAlternative());
        EXPECT_TRUE(holder.IsRaw());
        EXPECT_FLOAT_EQ(10.0f, holder.GetValue(0.5f));
        EXPECT_EQ(1.0f, holder.GetPosition(25.0f)); // +infinity clamped
        EXPECT_EQ(0.0f, holder.GetPosition(-3.0f));

        const PotardMapping second(holder);
        EXPECT_EQ(&table, &second.GetMapping());
        copy = holder;
        EXPECT_EQ(&table, &copy.GetMapping());
    }
    // Both holders are gone; the table and the remaining copy still work.
    EXPECT_FLOAT_EQ(5.0f, copy.GetValue(0.25f));
    EXPECT_FLOAT_EQ(15.0f, table.Map(0.75f));
    EXPECT_EQ(-1.0f, copy.GetMinimum());
}

TEST(PotardMappingHolder, CopyHoldsItsOwnMapping)
{
    PotardMapping copy;
    {
        PotardMapping holder;
        holder.SetMapping(SemiToneToFreqMapping(20.0f, 120.0f));
        holder.SetUserValues(7, 9);
        holder.SetInverted(true);
        holder.SetRange(5.0f, 6.0f);
        copy = holder;
        EXPECT_NE(&holder.GetMapping(), &copy.GetMapping());
    }
    EXPECT_EQ(PotardMapping::kSemiToneToFreq, copy.GetAlternative());
    EXPECT_TRUE(copy.IsRaw());
    EXPECT_TRUE(copy.IsInverted());
    EXPECT_EQ(7, copy.GetFirstUserValue());
    EXPECT_EQ(9, copy.GetSecondUserValue());
    EXPECT_EQ(5.0f, copy.GetMinimum());
    EXPECT_EQ(6.0f, copy.GetMaximum());
    EXPECT_FLOAT_EQ(20480.0f, copy.GetValue(0.0f)); // inverted
    EXPECT_EQ(121.0f, copy.GetMapping().GetCenter());

    // Assigning a plain mapping over a raw one refreshes the raw flag.
    copy = PotardMapping();
    EXPECT_FALSE(copy.IsRaw());
    EXPECT_EQ(PotardMapping::kLinear, copy.GetAlternative());
}

TEST(PotardMappingHolder, MoveLeavesALinearSourceWithItsRange)
{
    PotardMapping source;
    source.SetMapping(HarmonicMapping(4.0f));
    source.SetRange(2.0f, 8.0f);
    source.SetUserValues(3, 4);
    source.SetInverted(true);

    PotardMapping target(std::move(source));
    EXPECT_EQ(PotardMapping::kHarmonic, target.GetAlternative());
    EXPECT_TRUE(target.IsRaw());
    EXPECT_FLOAT_EQ(0.25f, target.GetValue(1.0f));

    EXPECT_EQ(PotardMapping::kLinear, source.GetAlternative());
    EXPECT_FALSE(source.IsRaw());
    EXPECT_EQ(2.0f, source.GetMinimum());
    EXPECT_EQ(8.0f, source.GetMaximum());
    EXPECT_EQ(3, source.GetFirstUserValue());
    EXPECT_TRUE(source.IsInverted());
    EXPECT_FLOAT_EQ(6.5f, source.GetValue(0.25f));

    PotardMapping assigned;
    assigned = std::move(target);
    EXPECT_EQ(PotardMapping::kHarmonic, assigned.GetAlternative());
    EXPECT_EQ(PotardMapping::kLinear, target.GetAlternative());
}

TEST(PotardMappingHolder, SelfAssignmentChangesNothing)
{
    PotardMapping holder;
    holder.SetMapping(ExponentialPotardMapping(3.0f));
    holder.SetRange(1.0f, 2.0f);
    PotardMapping& alias = holder;
    holder = alias;
    holder = std::move(alias);
    EXPECT_EQ(PotardMapping::kExponential, holder.GetAlternative());
    EXPECT_EQ(3.0f, holder.GetMapping().GetOrder());
    EXPECT_EQ(2.0f, holder.GetMaximum());
}

// Holders kept in a growing container are copied and moved as it grows; each
// must keep pointing at its own storage.
TEST(PotardMappingHolder, SurvivesRelocationInAContainer)
{
    std::vector<PotardMapping> holders;
    for (int i = 1; i <= 50; ++i)
    {
        PotardMapping holder;
        holder.SetMapping(PolynomialPotardMapping(static_cast<float>(i)));
        holders.push_back(holder);
    }
    for (int i = 1; i <= 50; ++i)
    {
        const PotardMapping& holder = holders[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(static_cast<float>(i), holder.GetMapping().GetOrder());
        EXPECT_FLOAT_EQ(std::pow(0.5f, static_cast<float>(i)), holder.GetValue(0.5f));
    }
}

// What the audio thread does with holders (convert both ways, map blocks,
// copy and reassign holders) never allocates.
TEST(PotardMappingHolder, ConversionsAllocateNothing)
{
    const Kinds k;
    std::vector<PotardMapping> holders(7);
    const TablePotardMapping table({1.0f, 2.0f, 4.0f, 8.0f});
    holders.back().SetCustomMapping(table);
    holders[0].SetMapping(LinearPotardMapping());
    holders[1].SetMapping(ExponentialPotardMapping(5.0f));
    holders[2].SetMapping(BipolarVariableCenterInvPowPotardMapping(3.0f, 0.25f));
    holders[3].SetMapping(SemiToneToFreqMapping(20.0f, 120.0f));
    holders[4].SetMapping(EnveloppeTimeMapping());
    holders[5].SetMapping(VuMeterMapping());
    const auto all = k.All();
    alignas(16) float block[10];
    float sum = 0.0f;

    long allocations = 0;
    {
        allocationcounting::AllocationWatch watch;
        for (const auto& entry : all)
        {
            for (int i = 0; i < 10; ++i)
                block[i] = static_cast<float>(i) / 9.0f;
            entry.second->MapBlock(block, 10);
            sum += block[9] + entry.second->Map(0.3f) + entry.second->InverseMap(0.3f);
        }
        for (PotardMapping& holder : holders)
        {
            sum += holder.GetValue(0.4f) + holder.GetPosition(0.4f);
            PotardMapping copy(holder);
            copy = holders[1];
            copy = std::move(holder);
            holder = copy;
        }
        allocations = watch.Count();
    }

    EXPECT_EQ(0, allocations);
    EXPECT_TRUE(std::isfinite(sum)); // keeps the work observable
}
