// Aligned allocation and vector fill and copy.

#include "ipps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace
{
bool OnBoundary(const void* p, std::uintptr_t alignment)
{
    return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

TEST(IppMalloc, EveryBlockStartsOnA64ByteBoundaryAndIsWritable)
{
    for (const int len : {1, 3, 4, 5, 63, 64, 65, 1000, 32772, 1 << 20})
    {
        Ipp32f* floats = ippsMalloc_32f(len);
        Ipp8u* bytes = ippsMalloc_8u(len);
        ASSERT_NE(floats, nullptr) << len;
        ASSERT_NE(bytes, nullptr) << len;
        EXPECT_TRUE(OnBoundary(floats, 64)) << len;
        EXPECT_TRUE(OnBoundary(bytes, 64)) << len;
        // The whole length is usable (the sanitizer catches a short block).
        floats[len - 1] = 1.0f;
        bytes[len - 1] = 1;
        ippsFree(floats);
        ippsFree(bytes);
    }
}

TEST(IppMalloc, EmptyOrNegativeLengthGivesNullAndFreeingNullIsHarmless)
{
    EXPECT_EQ(ippsMalloc_32f(0), nullptr);
    EXPECT_EQ(ippsMalloc_8u(-5), nullptr);
    ippsFree(nullptr);
}

TEST(IppVector, ZeroSetAndCopyWriteExactlyTheirRange)
{
    std::vector<float> v(10, 9.0f);
    ASSERT_EQ(ippStsNoErr, ippsZero_32f(v.data() + 2, 5));
    ASSERT_EQ(ippStsNoErr, ippsSet_32f(-1.5f, v.data() + 7, 2));
    const std::vector<float> expected = {9, 9, 0, 0, 0, 0, 0, -1.5f, -1.5f, 9};
    EXPECT_EQ(v, expected);

    std::vector<float> source(8);
    std::iota(source.begin(), source.end(), 1.0f);
    std::vector<float> target(8, 0.0f);
    ASSERT_EQ(ippStsNoErr, ippsCopy_32f(source.data(), target.data() + 1, 6));
    EXPECT_EQ(target, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 0}));
}

TEST(IppVector, OverlappingCopyMovesTheValues)
{
    std::vector<float> v = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(ippStsNoErr, ippsCopy_32f(v.data(), v.data() + 2, 4));
    EXPECT_EQ(v, (std::vector<float>{1, 2, 1, 2, 3, 4}));
}

TEST(IppVector, BadArgumentsAreRefusedAndWriteNothing)
{
    float x[2] = {1, 2};
    EXPECT_EQ(ippStsNullPtrErr, ippsZero_32f(nullptr, 4));
    EXPECT_EQ(ippStsSizeErr, ippsSet_32f(0.0f, x, 0));
    EXPECT_EQ(ippStsNullPtrErr, ippsCopy_32f(nullptr, x, 2));
    EXPECT_EQ(ippStsSizeErr, ippsCopy_32f(x, x, -1));
    EXPECT_EQ(x[0], 1.0f);
    EXPECT_EQ(x[1], 2.0f);
}
} // namespace
