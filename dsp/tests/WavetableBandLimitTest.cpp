// Band-limiting of wavetable frames into mip-map levels: the kernels'
// response, the zero-phase circular convolution by FFT, and the harmonics
// each level keeps or removes.

#include "ModuleHarness.h"

#include "oscillators/WavetableBandLimit.h"
#include "tables/WavetableKernelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

namespace
{
using namespace Quilvane::dsp;

using harness::kPi;
constexpr std::uint32_t kBandLimitN = kWavetableFrameSize;

/** The amplitude of harmonic h in one period of 2048 samples. */
double HarmonicAmplitude(const float* x, int h)
{
    std::complex<double> sum = 0.0;
    for (std::uint32_t n = 0; n < kBandLimitN; ++n)
        sum += double(x[n]) * std::polar(1.0, -2.0 * kPi * h * n / kBandLimitN);
    return (h == 0 ? 1.0 : 2.0) * std::abs(sum) / kBandLimitN;
}

/** The kernel's gain at harmonic h (a real number: the kernel is symmetric). */
double KernelResponse(const LevelKernel& kernel, double h)
{
    double sum = kernel.halfKernel[0];
    for (std::uint32_t c = 1; c < kernel.halfLength; ++c)
        sum += 2.0 * kernel.halfKernel[c] * std::cos(2.0 * kPi * h * c / kBandLimitN);
    return sum;
}

double BandLimitDb(double x)
{
    return 20.0 * std::log10(std::max(std::fabs(x), 1e-30));
}

/** A frame made of sines of the given harmonics, each of amplitude 1. */
std::vector<float> HarmonicFrame(const std::vector<int>& harmonics)
{
    std::vector<float> frame(kBandLimitN, 0.0f);
    for (int h : harmonics)
        for (std::uint32_t n = 0; n < kBandLimitN; ++n)
            frame[n] += float(std::sin(2.0 * kPi * h * n / kBandLimitN));
    return frame;
}

struct LevelDesign
{
    std::uint32_t level;
    std::uint32_t halfLength;
    float centreTap;
    std::uint32_t fftSize;
    /** Harmonics up to this one pass within 0.2 dB. */
    int passUpTo;
    /** The kernel is at half amplitude within one harmonic of this one. */
    int halfAmplitudeAt;
    /** From this harmonic on the kernel attenuates by 60 dB or more. */
    int stopFrom;
};

const LevelDesign kDesigns[] = {
    {1, 51, 0.4917757f, 4096, 468, 504, 554},   {2, 96, 0.24562922f, 4096, 233, 252, 278},
    {3, 186, 0.12277505f, 4096, 116, 126, 139}, {4, 326, 0.0612523f, 4096, 57, 63, 70},
    {5, 601, 0.030577546f, 8192, 28, 32, 35},   {6, 1251, 0.015300343f, 8192, 14, 16, 18},
    {7, 3001, 0.0076736882f, 16384, 7, 8, 9},   {8, 5001, 0.003822233f, 32768, 3, 4, 5},
};

// Runs first, so that several threads race to build the shared kernels.
TEST(WavetableBandLimit, ConcurrentThreadsBuildTheKernelsOnceAndAgree)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> frame(kBandLimitN);
    for (float& x : frame)
        x = uniform(random);

    constexpr int kThreads = 4;
    std::vector<WavetableFrameMipMaps> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            BandLimitFFTs ffts;
            PrepareBandLimitFFTs(ffts);
            BandLimitFrame(results[t], frame.data(), ffts);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        for (std::uint32_t i = 0; i < results[0].mLevels.size(); ++i)
            ASSERT_EQ(results[0].mLevels[i], results[t].mLevels[i]) << "thread " << t << " float " << i;
}

TEST(WavetableBandLimit, KernelsHaveTheirLengthsCentreTapsAndResponse)
{
    for (const LevelDesign& d : kDesigns)
    {
        SCOPED_TRACE("level " + std::to_string(d.level));
        const LevelKernel& kernel = GetLevelKernel(d.level);
        EXPECT_EQ(d.halfLength, kernel.halfLength);
        EXPECT_EQ(d.fftSize, kernel.fftSize);
        EXPECT_NEAR(d.centreTap, kernel.halfKernel[0], 1e-7);

        const double dc = KernelResponse(kernel, 0.0);
        EXPECT_GE(dc, 0.9967);
        EXPECT_LE(dc, 1.0044);
        for (int h = 1; h <= d.passUpTo; ++h)
            ASSERT_GT(BandLimitDb(KernelResponse(kernel, h)), -0.2) << "harmonic " << h;
        for (int h = d.stopFrom; h <= 1024; ++h)
            ASSERT_LT(BandLimitDb(KernelResponse(kernel, h)), -60.0) << "harmonic " << h;

        // The -6 dB point, found on a fine grid between the pass and stop harmonics.
        double halfPoint = 0.0;
        for (double h = d.passUpTo; h < d.stopFrom; h += 0.01)
            if (BandLimitDb(KernelResponse(kernel, h)) < -6.0206)
            {
                halfPoint = h;
                break;
            }
        EXPECT_NEAR(d.halfAmplitudeAt, halfPoint, 1.0);
    }
    const LevelKernel& first = GetLevelKernel(1);
    EXPECT_NEAR(0.3177733, first.halfKernel[1], 1e-5);
    EXPECT_NEAR(0.008180224, first.halfKernel[2], 1e-5);
}

TEST(WavetableBandLimit, LevelsAreTheZeroPhaseCircularConvolutionOfTheFrame)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> frame(kBandLimitN);
    for (float& x : frame)
        x = uniform(random);
    WavetableFrameMipMaps mipMaps;
    BandLimitFFTs ffts;
    PrepareBandLimitFFTs(ffts);
    BandLimitFrame(mipMaps, frame.data(), ffts);

    for (std::uint32_t n = 0; n < kBandLimitN; ++n)
        ASSERT_EQ(frame[n], mipMaps.Level(0)[n]);
    for (std::uint32_t level : {1u, 4u, 8u})
    {
        const LevelKernel& kernel = GetLevelKernel(level);
        const int b = int(kernel.halfLength) - 1;
        double worst = 0.0;
        for (std::uint32_t i = 0; i < kBandLimitN; i += 7)
        {
            double expected = 0.0;
            for (int c = -b; c <= b; ++c)
                expected += double(kernel.halfKernel[std::abs(c)]) *
                            frame[((int(i) + c) % int(kBandLimitN) + int(kBandLimitN)) % int(kBandLimitN)];
            worst = std::max(worst, std::fabs(expected - mipMaps.Level(level)[i]));
        }
        EXPECT_LT(worst, 2e-5) << "level " << level;
    }
}

TEST(WavetableBandLimit, ConstantFrameKeepsItsValueAtEveryLevel)
{
    for (float v : {1.0f, -0.25f, 0.0f})
    {
        const std::vector<float> frame(kBandLimitN, v);
        WavetableFrameMipMaps mipMaps;
        BandLimitFFTs ffts;
        BandLimitFrame(mipMaps, frame.data(), ffts);
        for (std::uint32_t level = 0; level < kWavetableLevelCount; ++level)
            for (std::uint32_t n = 0; n < kBandLimitN; n += 31)
                ASSERT_NEAR(v, mipMaps.Level(level)[n], 0.0045 * std::fabs(v) + 1e-5)
                    << "value " << v << " level " << level << " sample " << n;
    }
}

TEST(WavetableBandLimit, Harmonic300SurvivesOnlyInLevelsZeroAndOne)
{
    const std::vector<float> frame = HarmonicFrame({1, 300});
    WavetableFrameMipMaps mipMaps;
    BandLimitFFTs ffts;
    PrepareBandLimitFFTs(ffts);
    BandLimitFrame(mipMaps, frame.data(), ffts);
    for (std::uint32_t level = 0; level < kWavetableLevelCount; ++level)
    {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_NEAR(1.0, HarmonicAmplitude(mipMaps.Level(level), 1), 0.005);
        const double h300 = HarmonicAmplitude(mipMaps.Level(level), 300);
        if (level <= 1)
            EXPECT_NEAR(1.0, h300, 0.005);
        else
            EXPECT_LT(h300, 1e-3);
    }
}

TEST(WavetableBandLimit, LevelEightKeepsOnlyTheFirstFourHarmonics)
{
    const std::vector<float> frame = HarmonicFrame({1, 2, 3, 4, 5, 6, 7, 8, 20});
    WavetableFrameMipMaps mipMaps;
    BandLimitFFTs ffts;
    BandLimitFrame(mipMaps, frame.data(), ffts);
    const float* level8 = mipMaps.Level(8);
    for (int h = 1; h <= 3; ++h)
        EXPECT_GT(BandLimitDb(HarmonicAmplitude(level8, h)), -0.2) << "harmonic " << h;
    // The fourth sits on the kernel's slope: present, but weakened.
    EXPECT_GT(BandLimitDb(HarmonicAmplitude(level8, 4)), -14.0);
    EXPECT_LT(BandLimitDb(HarmonicAmplitude(level8, 4)), -3.0);
    for (int h : {5, 6, 7, 8, 20})
        EXPECT_LT(BandLimitDb(HarmonicAmplitude(level8, h)), -60.0) << "harmonic " << h;
}

TEST(WavetableBandLimit, MovingARecordTakesItsWorkBufferAndCopiesTheLevels)
{
    // A fresh record holds no work buffer: its first band-limiting makes one.
    const std::vector<float> frame(kBandLimitN, 0.5f);
    BandLimitFFTs ffts;
    WavetableFrameMipMaps source;
    EXPECT_EQ(nullptr, source.mScratch);
    BandLimitFrame(source, frame.data(), ffts);
    ASSERT_NE(nullptr, source.mScratch);
    EXPECT_EQ(kMipMapWorkSize, source.mScratchSize);
    EXPECT_NEAR(0.5f, source.Level(8)[100], 0.003f);
    for (std::uint32_t i = 0; i < source.mLevels.size(); ++i)
        source.mLevels[i] = float(i);
    float* scratch = source.mScratch;

    WavetableFrameMipMaps moved(std::move(source));
    EXPECT_EQ(scratch, moved.mScratch);
    EXPECT_EQ(nullptr, source.mScratch);
    EXPECT_EQ(float(5 * kBandLimitN + 3), moved.Level(5)[3]);

    // A record that lost its buffer gets a new one before it is used again.
    BandLimitFrame(source, frame.data(), ffts);
    ASSERT_NE(nullptr, source.mScratch);
    EXPECT_NEAR(0.5f, source.Level(8)[100], 0.003f);
}
} // namespace
