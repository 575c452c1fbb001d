// The real FFT: round trips, the packed CCS layout, scaling, alignment
// independence, concurrent set-up, and argument errors.

#include "ipps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

/** One transform set up the way the engine's RealFFT does it. */
class Fft
{
public:
    explicit Fft(int order, int flag = IPP_FFT_DIV_INV_BY_N) : length(1 << order)
    {
        int specSize = 0, initSize = 0, workSize = 0;
        EXPECT_EQ(ippStsNoErr, ippsFFTGetSize_R_32f(order, flag, ippAlgHintFast, &specSize, &initSize, &workSize));
        mSpecMemory = ippsMalloc_8u(specSize);
        mWork = ippsMalloc_8u(workSize);
        Ipp8u* init = ippsMalloc_8u(initSize);
        EXPECT_EQ(ippStsNoErr, ippsFFTInit_R_32f(&spec, order, flag, ippAlgHintFast, mSpecMemory, init));
        ippsFree(init);
    }
    ~Fft()
    {
        ippsFree(mSpecMemory);
        ippsFree(mWork);
    }
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    void Forward(const float* in, float* out) { ASSERT_EQ(ippStsNoErr, ippsFFTFwd_RToCCS_32f(in, out, spec, mWork)); }
    void ForwardInPlace(float* data) { ASSERT_EQ(ippStsNoErr, ippsFFTFwd_RToCCS_32f_I(data, spec, mWork)); }
    void Inverse(float* data) { ASSERT_EQ(ippStsNoErr, ippsFFTInv_CCSToR_32f_I(data, spec, mWork)); }

    int length;
    IppsFFTSpec_R_32f* spec = nullptr;

private:
    Ipp8u* mSpecMemory = nullptr;
    Ipp8u* mWork = nullptr;
};

/** An aligned float buffer for a test. */
struct Buffer
{
    explicit Buffer(int n) : data(ippsMalloc_32f(n)), size(n) { ippsZero_32f(data, n); }
    ~Buffer() { ippsFree(data); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    float* data;
    int size;
};

std::vector<float> RandomBlock(int n, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> block(static_cast<std::size_t>(n));
    for (float& x : block)
        x = dist(engine);
    return block;
}

/** RMS of (a - b) over RMS of b. */
double RelativeError(const float* a, const float* b, int n)
{
    double error = 0.0, energy = 0.0;
    for (int i = 0; i < n; ++i)
    {
        error += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
        energy += double(b[i]) * b[i];
    }
    return std::sqrt(error / energy);
}

int OrderOf(int n)
{
    int order = 0;
    while ((1 << order) < n)
        ++order;
    return order;
}

// The lengths the engine transforms: spectrum displays, wavetable
// band-limiting (4096 to 32768) and convolution partitions (up to 2 x 65536).
class FftRoundTrip : public ::testing::TestWithParam<int>
{
};

TEST_P(FftRoundTrip, ForwardThenInverseGivesTheInputBack)
{
    const int n = GetParam();
    Fft fft(OrderOf(n));
    const std::vector<float> input = RandomBlock(n, static_cast<unsigned>(n));
    Buffer spectrum(n + 2);
    fft.Forward(input.data(), spectrum.data);
    fft.Inverse(spectrum.data);
    EXPECT_LT(RelativeError(spectrum.data, input.data(), n), 1e-6);

    // The in-place forward transform gives the same spectrum.
    Buffer inPlace(n + 2);
    Buffer outOfPlace(n + 2);
    std::copy(input.begin(), input.end(), inPlace.data);
    fft.ForwardInPlace(inPlace.data);
    fft.Forward(input.data(), outOfPlace.data);
    for (int i = 0; i < n + 2; ++i)
        ASSERT_NEAR(inPlace.data[i], outOfPlace.data[i], 1e-6f * static_cast<float>(n)) << i;
    fft.Inverse(inPlace.data);
    EXPECT_LT(RelativeError(inPlace.data, input.data(), n), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(EngineLengths, FftRoundTrip,
                         ::testing::Values(2, 8, 64, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072));

TEST(FftLayout, MatchesADirectTransform)
{
    const int n = 64;
    Fft fft(6);
    const std::vector<float> input = RandomBlock(n, 7);
    Buffer spectrum(n + 2);
    fft.Forward(input.data(), spectrum.data);
    for (int k = 0; k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int t = 0; t < n; ++t)
        {
            re += input[t] * std::cos(2.0 * kPi * k * t / n);
            im -= input[t] * std::sin(2.0 * kPi * k * t / n);
        }
        EXPECT_NEAR(spectrum.data[2 * k], re, 1e-4) << "bin " << k;
        EXPECT_NEAR(spectrum.data[2 * k + 1], im, 1e-4) << "bin " << k;
    }
}

TEST(FftLayout, DcAndNyquistSitAtBothEndsWithZeroImaginaryParts)
{
    const int n = 16;
    Fft fft(4);
    std::vector<float> input(n);
    for (int t = 0; t < n; ++t)
        input[t] = 0.25f + ((t % 2) == 0 ? 0.5f : -0.5f); // DC 0.25 plus Nyquist 0.5
    Buffer spectrum(n + 2);
    fft.Forward(input.data(), spectrum.data);
    EXPECT_NEAR(spectrum.data[0], 0.25f * n, 1e-5f);
    EXPECT_EQ(spectrum.data[1], 0.0f);
    EXPECT_NEAR(spectrum.data[n], 0.5f * n, 1e-5f);
    EXPECT_EQ(spectrum.data[n + 1], 0.0f);
    for (int i = 2; i < n; ++i)
        EXPECT_NEAR(spectrum.data[i], 0.0f, 1e-5f) << i;
}

TEST(FftLayout, CosineAndSineLandInTheirBinWithTheirSigns)
{
    const int n = 4096;
    const int bin = 37;
    Fft fft(12);
    std::vector<float> input(n);
    for (int t = 0; t < n; ++t)
        input[t] = static_cast<float>(std::cos(2.0 * kPi * bin * t / n) + 0.5 * std::sin(2.0 * kPi * 3 * bin * t / n));
    Buffer spectrum(n + 2);
    fft.Forward(input.data(), spectrum.data);
    // cos -> +N/2 real; sin -> -N/2 imaginary (the forward kernel is e^(-i w t)).
    EXPECT_NEAR(spectrum.data[2 * bin], n / 2.0f, 1e-2f);
    EXPECT_NEAR(spectrum.data[2 * bin + 1], 0.0f, 1e-2f);
    EXPECT_NEAR(spectrum.data[2 * 3 * bin], 0.0f, 1e-2f);
    EXPECT_NEAR(spectrum.data[2 * 3 * bin + 1], -0.25f * n, 1e-2f);
    for (int k = 0; k <= n / 2; ++k)
    {
        if (k == bin || k == 3 * bin)
            continue;
        ASSERT_LT(std::hypot(spectrum.data[2 * k], spectrum.data[2 * k + 1]), 1e-2f) << "bin " << k;
    }
}

TEST(FftScaling, InverseIsDividedByTheLength)
{
    const int n = 1024;
    const int bin = 5;
    Fft fft(10);
    Buffer spectrum(n + 2);
    spectrum.data[0] = static_cast<float>(n) * 0.5f;       // DC 0.5
    spectrum.data[2 * bin] = static_cast<float>(n) / 2.0f; // cos at bin 5, amplitude 1
    fft.Inverse(spectrum.data);
    for (int t = 0; t < n; ++t)
        ASSERT_NEAR(spectrum.data[t], 0.5 + std::cos(2.0 * kPi * bin * t / n), 1e-5) << t;
}

TEST(FftScaling, EveryFlagScalesAsNamed)
{
    const int n = 256;
    const std::vector<float> input = RandomBlock(n, 3);
    Fft reference(8, IPP_FFT_NODIV_BY_ANY);
    Buffer unscaled(n + 2);
    reference.Forward(input.data(), unscaled.data);

    struct Case
    {
        int flag;
        double forward;   // factor on the unscaled spectrum
        double roundTrip; // factor on the input after forward and inverse
    };
    const Case cases[] = {{IPP_FFT_NODIV_BY_ANY, 1.0, n},
                          {IPP_FFT_DIV_INV_BY_N, 1.0, 1.0},
                          {IPP_FFT_DIV_FWD_BY_N, 1.0 / n, 1.0},
                          {IPP_FFT_DIV_BY_SQRTN, 1.0 / std::sqrt(double(n)), 1.0}};
    for (const Case& c : cases)
    {
        Fft fft(8, c.flag);
        Buffer spectrum(n + 2);
        fft.Forward(input.data(), spectrum.data);
        for (int i = 0; i < n + 2; ++i)
            ASSERT_NEAR(spectrum.data[i], unscaled.data[i] * c.forward, 1e-4 * std::abs(unscaled.data[i]) + 1e-5)
                << "flag " << c.flag << " index " << i;
        fft.Inverse(spectrum.data);
        for (int t = 0; t < n; ++t)
            ASSERT_NEAR(spectrum.data[t], input[t] * c.roundTrip, 1e-4 * c.roundTrip) << "flag " << c.flag;
    }
}

TEST(FftInverse, IgnoresWhatIsLeftInTheImaginaryPartsOfDcAndNyquist)
{
    const int n = 64;
    Fft fft(6);
    const std::vector<float> input = RandomBlock(n, 11);
    Buffer spectrum(n + 2);
    fft.Forward(input.data(), spectrum.data);
    spectrum.data[1] = 123.0f;
    spectrum.data[n + 1] = -77.0f;
    fft.Inverse(spectrum.data);
    EXPECT_LT(RelativeError(spectrum.data, input.data(), n), 1e-6);
}

TEST(FftAlignment, BuffersOffTheVectorBoundaryGiveTheSameResults)
{
    const int n = 4096;
    Fft fft(12);
    const std::vector<float> input = RandomBlock(n, 5);
    Buffer aligned(n + 2);
    fft.Forward(input.data(), aligned.data);

    // Offsets of one float inside bigger blocks, as in a work buffer read
    // from an odd position.
    Buffer source(n + 8);
    Buffer destination(n + 8);
    std::copy(input.begin(), input.end(), source.data + 1);
    fft.Forward(source.data + 1, destination.data + 3);
    for (int i = 0; i < n + 2; ++i)
        ASSERT_NEAR(destination.data[3 + i], aligned.data[i], 1e-3f) << i;

    std::copy(input.begin(), input.end(), source.data + 1);
    fft.ForwardInPlace(source.data + 1);
    fft.Inverse(source.data + 1);
    EXPECT_LT(RelativeError(source.data + 1, input.data(), n), 1e-6);
}

TEST(FftConcurrency, SetUpsAndTransformsOnManyThreadsAgree)
{
    // Every thread builds its own set-ups (sharing the process's plans) and
    // round-trips blocks, as the wavetable loader's workers do.
    std::vector<double> worst(8, 0.0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &worst] {
            for (int round = 0; round < 4; ++round)
            {
                const int order = 9 + (t + round) % 6;
                const int n = 1 << order;
                Fft fft(order);
                const std::vector<float> input = RandomBlock(n, static_cast<unsigned>(t * 100 + round));
                Buffer spectrum(n + 2);
                fft.Forward(input.data(), spectrum.data);
                fft.Inverse(spectrum.data);
                worst[t] = std::max(worst[t], RelativeError(spectrum.data, input.data(), n));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (double error : worst)
        EXPECT_LT(error, 1e-6);
}

TEST(FftErrors, BadArgumentsAreRefused)
{
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(ippStsFftOrderErr, ippsFFTGetSize_R_32f(-1, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, &a, &b, &c));
    EXPECT_EQ(ippStsFftOrderErr, ippsFFTGetSize_R_32f(28, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, &a, &b, &c));
    EXPECT_EQ(ippStsFftFlagErr, ippsFFTGetSize_R_32f(4, 3, ippAlgHintFast, &a, &b, &c));
    EXPECT_EQ(ippStsNullPtrErr, ippsFFTGetSize_R_32f(4, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, nullptr, &b, &c));

    ASSERT_EQ(ippStsNoErr, ippsFFTGetSize_R_32f(4, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, &a, &b, &c));
    Ipp8u* memory = ippsMalloc_8u(a);
    std::fill(memory, memory + a, Ipp8u{0});
    IppsFFTSpec_R_32f* spec = nullptr;
    EXPECT_EQ(ippStsNullPtrErr, ippsFFTInit_R_32f(&spec, 4, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, nullptr, nullptr));
    EXPECT_EQ(ippStsFftOrderErr, ippsFFTInit_R_32f(&spec, 40, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, memory, nullptr));

    // Memory that was never initialised is no set-up.
    Buffer data(18);
    auto* notASpec = reinterpret_cast<IppsFFTSpec_R_32f*>(memory);
    EXPECT_EQ(ippStsContextMatchErr, ippsFFTFwd_RToCCS_32f_I(data.data, notASpec, nullptr));
    EXPECT_EQ(ippStsContextMatchErr, ippsFFTInv_CCSToR_32f_I(data.data, notASpec, nullptr));
    EXPECT_EQ(ippStsNullPtrErr, ippsFFTInv_CCSToR_32f_I(nullptr, notASpec, nullptr));
    ippsFree(memory);
}
} // namespace
