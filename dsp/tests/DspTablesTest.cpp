// Shared DSP tables: unison chords, the anti-aliasing filter tables (their
// documented values and their filtering), and the small shared constants.

#include "ModuleHarness.h"

#include "tables/SharedDspTables.h"
#include "tables/UnisonChords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace Quilvane::dsp;

namespace
{
using harness::kPi;

// ---------------------------------------------------------------------------
// Unison chords

std::vector<float> ChordSemitones(int chord, std::uint32_t voices)
{
    std::vector<float> semitones;
    for (std::uint32_t v = 0; v < voices; ++v)
        semitones.push_back(UnisonChordSemitones(chord, v));
    return semitones;
}

TEST(DspTablesTest, UnisonChordIntervalsInStoredOrder)
{
    const std::vector<std::vector<float>> expected = {
        {0},           {0, 7},        {0, 3, 7},     {0, 10, 3, 7}, {0, 14, 3, 7}, {0, 4, 7},
        {0, 10, 4, 7}, {0, 11, 4, 7}, {0, 14, 4, 7}, {0, 14, 9, 4}, {0, 2, 7},     {0, 5, 7},
    };
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kUnisonChordCount));
    for (int i = 0; i < kUnisonChordCount; ++i)
    {
        const UnisonChord chord = GetUnisonChord(i);
        EXPECT_EQ(std::vector<float>(chord.mIntervals, chord.mIntervals + chord.mCount), expected[i]) << i;
    }
}

TEST(DspTablesTest, StackedVoicesRepeatTheChordAnOctaveHigher)
{
    struct Case
    {
        int mChord;
        std::uint32_t mVoices;
        std::vector<float> mSemitones;
    };
    const Case cases[] = {
        {0, 3, {0, 12, 24}},
        {2, 5, {0, 3, 7, 12, 15}},
        {1, 3, {0, 7, 12}},
        {9, 4, {0, 14, 9, 4}},
        {7, 9, {0, 11, 4, 7, 12, 23, 16, 19, 24}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChordSemitones(c.mChord, c.mVoices), c.mSemitones) << "chord " << c.mChord;

    EXPECT_EQ(UnisonChordRatio(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(UnisonChordRatio(0, 2), 4.0f);
    EXPECT_FLOAT_EQ(UnisonChordRatio(1, 1), std::exp2(7.0f / 12.0f));
    EXPECT_FLOAT_EQ(UnisonChordRatio(2, 4), std::exp2(15.0f / 12.0f));
}

TEST(DspTablesTest, ChordIndexTruncatesAndStaysInRange)
{
    struct Case
    {
        float mValue;
        int mIndex;
    };
    const Case cases[] = {{0.0f, 0},   {0.99f, 0},  {1.0f, 1},  {2.7f, 2},  {10.999f, 10},     {11.0f, 11},
                          {11.5f, 11}, {40.0f, 11}, {-0.5f, 0}, {-3.0f, 0}, {std::nanf(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(UnisonChordIndex(c.mValue), c.mIndex) << c.mValue;
    // An index outside the table reads the nearest chord, never past it.
    EXPECT_EQ(ChordSemitones(-4, 2), ChordSemitones(0, 2));
    EXPECT_EQ(ChordSemitones(99, 4), ChordSemitones(11, 4));
}

// ---------------------------------------------------------------------------
// Filter tables

// |H(e^jw)| of an IIR record, evaluated in double from its float values.
double IIRMagnitude(const IIRDesign& design, double w)
{
    const std::complex<double> zInv = std::polar(1.0, -w);
    std::complex<double> h = design.mGain;
    for (int s = 0; s < design.mSectionCount; ++s)
    {
        const double b = design.mNumerator[s];
        const double a1 = design.mDenominator[2 * s];
        const double a2 = design.mDenominator[2 * s + 1];
        h *= (1.0 + b * zInv + zInv * zInv) / (1.0 + a1 * zInv + a2 * zInv * zInv);
    }
    return std::abs(h);
}

double FIRMagnitude(const FIRKernel& kernel, double w)
{
    std::complex<double> h = 0.0;
    for (std::size_t n = 0; n < kernel.size(); ++n)
        h += static_cast<double>(kernel[n]) * std::polar(1.0, -w * static_cast<double>(n));
    return std::abs(h);
}

double Decibels(double magnitude)
{
    return 20.0 * std::log10(std::max(magnitude, 1e-30));
}

// The largest and smallest response in dB over [from, to] (radians).
template <class Response>
std::pair<double, double> Range(Response response, double from, double to, int points = 600)
{
    double low = 1e9, high = -1e9;
    for (int i = 0; i <= points; ++i)
    {
        const double db = Decibels(response(from + (to - from) * i / points));
        low = std::min(low, db);
        high = std::max(high, db);
    }
    return {low, high};
}

// The table holds exactly these factors.
template <class Table>
void ExpectKeys(const Table& table, const std::vector<int>& factors)
{
    EXPECT_EQ(table.size(), factors.size());
    for (const int factor : factors)
        EXPECT_EQ(table.count(factor), 1u) << factor;
}

TEST(DspTablesTest, IIRRecordsHaveTheirShape)
{
    struct Row
    {
        const IIRTable* mTable;
        int mFactor, mSections, mLatency;
    };
    const Row rows[] = {
        {&ReverbIIRTable(), 2, 2, 2},       {&ReverbIIRTable(), 4, 4, 5},      {&ReverbIIRTable(), 6, 4, 5},
        {&ReverbIIRTable(), 8, 4, 5},       {&OversamplerIIRTable(), 2, 8, 4}, {&OversamplerIIRTable(), 4, 8, 5},
        {&OversamplerIIRTable(), 6, 8, 5},  {&OversamplerIIRTable(), 8, 8, 5}, {&OversamplerIIRTable(), 16, 8, 5},
        {&OversamplerIIRTable(), 32, 8, 5},
    };
    ExpectKeys(ReverbIIRTable(), {2, 4, 6, 8});
    ExpectKeys(OversamplerIIRTable(), {2, 4, 6, 8, 16, 32});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << (row.mTable == &ReverbIIRTable() ? "reverb" : "oversampler") << " factor "
                                        << row.mFactor);
        ASSERT_EQ(row.mTable->count(row.mFactor), 1u);
        const IIRDesign& design = row.mTable->at(row.mFactor);
        EXPECT_EQ(design.mSectionCount, row.mSections);
        EXPECT_EQ(design.mLatency, row.mLatency);
        ASSERT_EQ(design.mNumerator.size(), static_cast<std::size_t>(row.mSections));
        ASSERT_EQ(design.mDenominator.size(), static_cast<std::size_t>(2 * row.mSections));
        // Gain 1 at DC (z = 1), within float rounding of the coefficients.
        EXPECT_NEAR(IIRMagnitude(design, 0.0), 1.0, 1e-5);
        // Every section is stable and its zeros lie on the unit circle.
        for (int s = 0; s < design.mSectionCount; ++s)
        {
            const double a1 = design.mDenominator[2 * s], a2 = design.mDenominator[2 * s + 1];
            EXPECT_LT(std::fabs(a2), 1.0);
            EXPECT_LT(std::fabs(a1), 1.0 + a2);
            EXPECT_LE(std::fabs(design.mNumerator[s]), 2.0f);
        }
    }
}

TEST(DspTablesTest, IIRRecordsCarryTheirDocumentedValues)
{
    struct Row
    {
        const IIRTable* mTable;
        int mFactor;
        double mGain;
    };
    const Row gains[] = {
        {&ReverbIIRTable(), 2, 0.0433324},        {&ReverbIIRTable(), 4, 3.50362e-6},
        {&ReverbIIRTable(), 6, 1.45374e-7},       {&ReverbIIRTable(), 8, 1.51178e-8},
        {&OversamplerIIRTable(), 2, 3.07339e-3},  {&OversamplerIIRTable(), 4, 1.14154e-4},
        {&OversamplerIIRTable(), 6, 3.98157e-5},  {&OversamplerIIRTable(), 8, 2.36545e-5},
        {&OversamplerIIRTable(), 16, 1.11843e-5}, {&OversamplerIIRTable(), 32, 8.65107e-6},
    };
    for (const Row& row : gains)
        EXPECT_NEAR(row.mTable->at(row.mFactor).mGain, row.mGain, row.mGain * 5e-6) << row.mFactor;

    for (const int factor : {2, 4, 6, 8})
        for (const float b : ReverbIIRTable().at(factor).mNumerator)
            EXPECT_EQ(b, 2.0f);

    struct Coefficients
    {
        const IIRDesign& mDesign;
        std::vector<double> mNumerator;
        std::vector<double> mDenominator;
    };
    const Coefficients rows[] = {
        {ReverbIIRTable().at(2), {}, {-0.267220, 0.756156, -0.884306, 0.349952}},
        {ReverbIIRTable().at(4), {}, {-1.48218, 0.95523, -1.53250, 0.87366, -1.64532, 0.80828, -1.73627, 0.77038}},
        {OversamplerIIRTable().at(2), {1.9731, 1.7760, 1.4588, 1.1168, 0.8155, 0.5846, 0.4320, 0.3567}, {}},
    };
    for (const Coefficients& row : rows)
    {
        for (std::size_t i = 0; i < row.mNumerator.size(); ++i)
            EXPECT_NEAR(row.mDesign.mNumerator[i], row.mNumerator[i], 6e-5) << "b " << i;
        for (std::size_t i = 0; i < row.mDenominator.size(); ++i)
            EXPECT_NEAR(row.mDesign.mDenominator[i], row.mDenominator[i], 6e-6) << "a " << i;
    }
}

TEST(DspTablesTest, ReverbIIRPassesUpToTwentyKilohertzAndBlocksAbove)
{
    for (const int factor : {2, 4, 6, 8})
    {
        SCOPED_TRACE(factor);
        const IIRDesign& design = ReverbIIRTable().at(factor);
        const auto response = [&](double w) { return IIRMagnitude(design, w); };
        // Pass-band edge: 20 kHz of a 44.1 kHz lower rate; 1 dB ripple.
        const double edge = 20000.0 / 22050.0 * kPi / factor;
        const auto pass = Range(response, 0.0, edge);
        EXPECT_GT(pass.first, -0.01);
        EXPECT_LT(pass.second, 1.01);
        EXPECT_LT(Range(response, 1.5 * edge, kPi).second, -30.0);
        EXPECT_LT(IIRMagnitude(design, kPi), 1e-6); // zeros at Nyquist
    }
}

TEST(DspTablesTest, OversamplerIIRPassesBelowAndRejectsAboveTheLowerNyquist)
{
    for (const int factor : {2, 4, 6, 8, 16, 32})
    {
        SCOPED_TRACE(factor);
        const IIRDesign& design = OversamplerIIRTable().at(factor);
        const auto response = [&](double w) { return IIRMagnitude(design, w); };
        const double lowerNyquist = kPi / factor;
        const auto pass = Range(response, 0.0, 0.7 * lowerNyquist);
        EXPECT_GT(pass.first, -0.01);
        EXPECT_LT(pass.second, 0.01);
        // Stop-band from 10/9 of the lower rate's Nyquist frequency: 100 dB.
        EXPECT_LT(Range(response, 10.0 / 9.0 * lowerNyquist, kPi, 2000).second, -99.5);
    }
}

TEST(DspTablesTest, OversamplerFIRKernelsAreSymmetricUnitGainLowPasses)
{
    ExpectKeys(OversamplerFIRTable(), {2, 4, 6, 8, 16, 32});
    for (const int factor : {2, 4, 6, 8, 16, 32})
    {
        SCOPED_TRACE(factor);
        ASSERT_EQ(OversamplerFIRTable().count(factor), 1u);
        const FIRKernel& kernel = OversamplerFIRTable().at(factor);
        ASSERT_EQ(kernel.size(), static_cast<std::size_t>(48 * factor + 1));
        EXPECT_EQ((kernel.size() - 1) / factor, 48u); // the latency the oversampler reports

        double sum = 0.0;
        for (std::size_t i = 0; i < kernel.size(); ++i)
        {
            EXPECT_EQ(kernel[i], kernel[kernel.size() - 1 - i]) << i;
            sum += kernel[i];
        }
        EXPECT_NEAR(sum, 1.0, 1e-6);

        const auto response = [&](double w) { return FIRMagnitude(kernel, w); };
        const double lowerNyquist = kPi / factor;
        const auto pass = Range(response, 0.0, 0.85 * lowerNyquist, 200);
        EXPECT_GT(pass.first, -0.005);
        EXPECT_LT(pass.second, 0.005);
        EXPECT_LT(Range(response, 1.1 * lowerNyquist, kPi, 400).second, -70.0);
    }

    // The seven centre taps of the factor-2 kernel.
    const FIRKernel& kernel = OversamplerFIRTable().at(2);
    const double centre[] = {-0.10167, 0.026083, 0.316815, 0.473664, 0.316815, 0.026083, -0.10167};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(kernel[45 + i], centre[i], std::fabs(centre[i]) * 1e-4) << i;
}

TEST(DspTablesTest, FactorsWithoutAnEntryGetTheFallbacks)
{
    for (const int factor : {0, 1, 3, 5, 12, 64})
    {
        const FIRKernel& kernel = FindFIRKernel(OversamplerFIRTable(), factor);
        EXPECT_EQ(kernel, FIRKernel{1.0f}) << factor;

        const IIRDesign& design = FindIIRDesign(OversamplerIIRTable(), factor);
        EXPECT_EQ(design.mGain, 0.0f);
        EXPECT_EQ(design.mSectionCount, 1);
        EXPECT_EQ(design.mNumerator, std::vector<float>{0.0f});
        EXPECT_EQ(design.mDenominator, (std::vector<float>{0.0f, 0.0f}));
        EXPECT_EQ(design.mLatency, 0);
    }
    EXPECT_EQ(&FindFIRKernel(OversamplerFIRTable(), 4), &OversamplerFIRTable().at(4));
    EXPECT_EQ(&FindIIRDesign(OversamplerIIRTable(), 16), &OversamplerIIRTable().at(16));
    EXPECT_EQ(&FindIIRDesign(ReverbIIRTable(), 6), &ReverbIIRTable().at(6));
}

TEST(DspTablesTest, SmallSharedConstants)
{
    float expected = 8.0f;
    for (const float division : kNoteDivisions)
    {
        EXPECT_EQ(division, expected);
        expected *= 0.5f;
    }
    EXPECT_EQ(kNoteDivisions.back(), 0.03125f);
    EXPECT_EQ(kEnvelopeCurveFactor, 0.2872169f);
}
} // namespace
