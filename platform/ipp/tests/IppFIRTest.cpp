// The single-rate FIR against a direct convolution, across block splits,
// delay-line hand-over, in-place use and argument errors.

#include "ipps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
std::vector<float> Random(int n, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& x : v)
        x = dist(engine);
    return v;
}

/** y[n] = sum over k of h[k] x[n - k], with silence before x[0]. */
std::vector<double> DirectConvolution(const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t n = 0; n < x.size(); ++n)
        for (std::size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += double(h[k]) * x[n - k];
    return y;
}

/** A filter set up the way the convolution head does it: sized for
    `capacity` taps, initialised with `taps`. */
class Fir
{
public:
    Fir(const std::vector<float>& taps, int capacity)
    {
        int specSize = 0, bufSize = 0;
        EXPECT_EQ(ippStsNoErr, ippsFIRSRGetSize(capacity, ipp32f, &specSize, &bufSize));
        mSpec = reinterpret_cast<IppsFIRSpec_32f*>(ippsMalloc_8u(specSize));
        mBuffer = ippsMalloc_8u(bufSize);
        delay = ippsMalloc_32f(capacity);
        ippsZero_32f(delay, capacity);
        EXPECT_EQ(ippStsNoErr, ippsFIRSRInit_32f(taps.data(), static_cast<int>(taps.size()), ippAlgAuto, mSpec));
    }
    ~Fir()
    {
        ippsFree(mSpec);
        ippsFree(mBuffer);
        ippsFree(delay);
    }
    Fir(const Fir&) = delete;
    Fir& operator=(const Fir&) = delete;

    /** One block, the delay line carried in place as the engine does. */
    IppStatus Run(const float* in, float* out, int n)
    {
        return ippsFIRSR_32f(in, out, n, mSpec, delay, delay, mBuffer);
    }
    IppStatus RunWith(const float* in, float* out, int n, const float* dlySrc, float* dlyDst)
    {
        return ippsFIRSR_32f(in, out, n, mSpec, dlySrc, dlyDst, mBuffer);
    }

    float* delay = nullptr;

private:
    IppsFIRSpec_32f* mSpec = nullptr;
    Ipp8u* mBuffer = nullptr;
};

struct Case
{
    int taps;
    int block;
};

class FirMatchesConvolution : public ::testing::TestWithParam<Case>
{
};

TEST_P(FirMatchesConvolution, AcrossBlocksWithTheDelayLineCarried)
{
    const Case c = GetParam();
    const int total = 2000;
    const std::vector<float> taps = Random(c.taps, 1u + static_cast<unsigned>(c.taps));
    const std::vector<float> input = Random(total, 99);
    const std::vector<double> expected = DirectConvolution(input, taps);

    for (const bool inPlace : {false, true})
    {
        Fir fir(taps, c.taps);
        std::vector<float> output(input);
        for (int done = 0; done < total; done += c.block)
        {
            const int n = std::min(c.block, total - done);
            float* out = output.data() + done;
            ASSERT_EQ(ippStsNoErr, fir.Run(inPlace ? out : input.data() + done, out, n));
        }
        for (int i = 0; i < total; ++i)
            ASSERT_NEAR(output[i], expected[i], 1e-5 * (1.0 + std::sqrt(double(c.taps))))
                << "taps " << c.taps << " block " << c.block << " in place " << inPlace << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(TapsAndBlocks, FirMatchesConvolution,
                         ::testing::Values(Case{1, 64}, Case{2, 1}, Case{3, 7}, Case{17, 256}, Case{64, 100},
                                           Case{301, 512}, Case{1024, 1000}, Case{5, 2000}));

TEST(FirDelayLine, HoldsTheLastInputsOldestFirstAndSeedsTheNextBlock)
{
    const std::vector<float> taps = {0.5f, -0.25f, 0.125f, 1.0f};
    Fir fir(taps, 4);
    const std::vector<float> input = {1, 2, 3, 4, 5, 6};
    std::vector<float> output(6);
    float history[3] = {0, 0, 0};
    ASSERT_EQ(ippStsNoErr, fir.RunWith(input.data(), output.data(), 6, nullptr, history));
    EXPECT_EQ(history[0], 4.0f);
    EXPECT_EQ(history[1], 5.0f);
    EXPECT_EQ(history[2], 6.0f);

    // A block fed with that history continues the convolution seamlessly.
    const float next[2] = {7, 8};
    float out[2];
    ASSERT_EQ(ippStsNoErr, fir.RunWith(next, out, 2, history, nullptr));
    EXPECT_FLOAT_EQ(out[0], 0.5f * 7 - 0.25f * 6 + 0.125f * 5 + 1.0f * 4);
    EXPECT_FLOAT_EQ(out[1], 0.5f * 8 - 0.25f * 7 + 0.125f * 6 + 1.0f * 5);
    EXPECT_EQ(history[0], 4.0f); // no destination: left untouched
}

TEST(FirSetUp, FewerTapsThanTheMemoryWasSizedFor)
{
    const std::vector<float> taps = Random(10, 4);
    Fir fir(taps, 256);
    const std::vector<float> input = Random(300, 5);
    const std::vector<double> expected = DirectConvolution(input, taps);
    std::vector<float> output(300);
    ASSERT_EQ(ippStsNoErr, fir.Run(input.data(), output.data(), 300));
    for (int i = 0; i < 300; ++i)
        ASSERT_NEAR(output[i], expected[i], 1e-5) << i;
}

TEST(FirErrors, BadArgumentsAreRefused)
{
    int a = 0, b = 0;
    EXPECT_EQ(ippStsFIRLenErr, ippsFIRSRGetSize(0, ipp32f, &a, &b));
    EXPECT_EQ(ippStsDataTypeErr, ippsFIRSRGetSize(8, ipp64f, &a, &b));
    EXPECT_EQ(ippStsNullPtrErr, ippsFIRSRGetSize(8, ipp32f, nullptr, &b));

    ASSERT_EQ(ippStsNoErr, ippsFIRSRGetSize(8, ipp32f, &a, &b));
    Ipp8u* memory = ippsMalloc_8u(a);
    Ipp8u* buffer = ippsMalloc_8u(b);
    std::fill(memory, memory + a, Ipp8u{0});
    auto* spec = reinterpret_cast<IppsFIRSpec_32f*>(memory);
    float x[4] = {1, 2, 3, 4};
    EXPECT_EQ(ippStsContextMatchErr, ippsFIRSR_32f(x, x, 4, spec, nullptr, nullptr, buffer));
    EXPECT_EQ(ippStsNullPtrErr, ippsFIRSRInit_32f(nullptr, 8, ippAlgAuto, spec));
    EXPECT_EQ(ippStsFIRLenErr, ippsFIRSRInit_32f(x, 0, ippAlgAuto, spec));
    ASSERT_EQ(ippStsNoErr, ippsFIRSRInit_32f(x, 4, ippAlgAuto, spec));
    EXPECT_EQ(ippStsNullPtrErr, ippsFIRSR_32f(x, x, 4, spec, nullptr, nullptr, nullptr));
    EXPECT_EQ(ippStsSizeErr, ippsFIRSR_32f(x, x, 0, spec, nullptr, nullptr, buffer));
    ippsFree(memory);
    ippsFree(buffer);
}
} // namespace
