// The ring-buffer delay line: integer reads by delay, the lazy clear, the
// wrap of any delay into the ring, and the fractional read's polynomial
// (exact at the taps, smooth between them, safe at and beyond its ends).

#include "framework/ZeroPageAllocator.h"
#include "primitives/DelayLine.h"

#include "../../basictools/tests/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

using Quilvane::dsp::DelayLine;

namespace
{
/** A line of size n that has seen the writes 1, 2, ..., count. */
DelayLine LineWithRamp(int n, int count)
{
    DelayLine line;
    line.Resize(n);
    for (int i = 1; i <= count; ++i)
        line.Write(float(i));
    return line;
}

/** The writes from, from + 1, ..., from + count - 1 into both lines. */
void WriteBoth(DelayLine& a, DelayLine& b, int from, int count)
{
    for (int i = from; i < from + count; ++i)
    {
        a.Write(float(i));
        b.Write(float(i));
    }
}

/** The reference polynomial, in double precision, from the four taps. */
double InterpolationReference(double ym1, double y0, double y1, double y2, double f)
{
    const double d = y1 - y0;
    const double s = y2 - ym1;
    const double c[6] = {
        y0, 0.5 * (y1 - ym1), 0.5 * (y1 + ym1) - y0, 4.5 * d - 1.5 * s, 2.5 * s - 7.5 * d, 3 * d + ym1 - y2};
    double r = 0.0;
    for (int k = 5; k >= 0; --k)
        r = r * f + c[k];
    return r;
}
/** How many of the pages under the first `count` floats are in memory. */
std::size_t ResidentPages(const float* data, std::size_t count)
{
    return residentpages::ResidentPages(data, count * sizeof(float));
}
} // namespace

TEST(DelayLine, ANewOrEmptyLineIsSilentAndIgnoresWrites)
{
    DelayLine fresh;
    EXPECT_EQ(fresh.GetSize(), 0);
    fresh.Write(1.0f);
    EXPECT_EQ(fresh.Read(0), 0.0f);
    EXPECT_EQ(fresh.Read(1), 0.0f);
    EXPECT_EQ(fresh.ReadInterpolated(3, 0.5f), 0.0f);

    // Resizing to 0 or a negative length gives the same safe empty line.
    for (int n : {0, -5})
    {
        DelayLine line = LineWithRamp(8, 8);
        line.Resize(n);
        EXPECT_EQ(line.GetSize(), 0);
        line.Write(2.0f);
        EXPECT_EQ(line.Read(1), 0.0f);
        EXPECT_EQ(line.ReadInterpolated(1, 0.25f), 0.0f);
    }
}

TEST(DelayLine, ReadsGiveWhatWasWrittenDWritesAgoAndSilenceBeyond)
{
    const int n = 16;
    for (int k : {0, 1, 5, 15, 16, 17, 40})
    {
        SCOPED_TRACE(k);
        DelayLine line = LineWithRamp(n, k);
        for (int d = 1; d <= n; ++d)
        {
            const float expected = (d <= k) ? float(k - d + 1) : 0.0f;
            EXPECT_EQ(line.Read(d), expected) << "d=" << d;
        }
        // After a full ring the unwritten region is gone for good.
        if (k >= n)
        {
            EXPECT_EQ(line.unwrittenBegin, line.unwrittenEnd);
        }
    }
}

TEST(DelayLine, AnyIntegerDelayWrapsIntoTheRing)
{
    const int n = 10;
    DelayLine line = LineWithRamp(n, 23);
    EXPECT_EQ(line.Read(0), line.Read(n)); // the oldest, about to be overwritten
    EXPECT_EQ(line.Read(n), 14.0f);
    const int delays[] = {1, 3, 7, 9};
    for (int d : delays)
    {
        EXPECT_EQ(line.Read(d + n), line.Read(d));
        EXPECT_EQ(line.Read(d + 5 * n), line.Read(d));
        EXPECT_EQ(line.Read(d - n), line.Read(d));
        EXPECT_EQ(line.Read(d - 7 * n), line.Read(d));
    }
}

TEST(DelayLine, ClearSilencesAtOnceAndOldAudioNeverReappears)
{
    const int n = 12;
    DelayLine line = LineWithRamp(n, 100);
    line.Clear();
    // The storage still holds the old ramp, but every read is silent.
    EXPECT_NE(line.storage[5], 0.0f);
    for (int d = -n; d <= 2 * n; ++d)
        EXPECT_EQ(line.Read(d), 0.0f) << d;
    for (int d = 2; d <= n - 2; ++d)
        EXPECT_EQ(line.ReadInterpolated(d, 0.5f), 0.0f) << d;

    // Refill slowly: no slot ever shows a pre-clear value.
    for (int w = 1; w <= 2 * n; ++w)
    {
        line.Write(-float(w));
        for (int d = 1; d <= n; ++d)
        {
            const float v = line.Read(d);
            EXPECT_TRUE(v == 0.0f || v == -float(w - d + 1)) << "w=" << w << " d=" << d << " v=" << v;
        }
    }
}

TEST(DelayLine, ResizeReallocatesZeroedAndStartsOver)
{
    DelayLine line = LineWithRamp(8, 30);
    line.Resize(20);
    EXPECT_EQ(line.GetSize(), 20);
    EXPECT_EQ(line.writePos, 0);
    for (float v : line.storage)
        EXPECT_EQ(v, 0.0f);
    line.Write(3.0f);
    EXPECT_EQ(line.Read(1), 3.0f);
    EXPECT_EQ(line.Read(2), 0.0f);

    // A copy owns its own samples.
    DelayLine copy = line;
    copy.Write(9.0f);
    EXPECT_EQ(line.Read(1), 3.0f);
    EXPECT_EQ(copy.Read(1), 9.0f);
    EXPECT_EQ(copy.Read(2), 3.0f);
}

TEST(DelayLine, ALongLineTakesMemoryOnlyWhereAudioWasWritten)
{
    // Four seconds at 96 kHz: the line reads as silence everywhere and only
    // the pages that writes reached are mapped in.
    const int n = 4 * 96000;
    DelayLine line;
    line.Resize(n);
    ASSERT_NE(line.data, nullptr);
    EXPECT_LE(ResidentPages(line.data, std::size_t(n)), 1u);
    for (int d = 1; d <= n; d += 997)
        ASSERT_EQ(line.Read(d), 0.0f);
    for (int i = 0; i < 4096; ++i)
        line.Write(1.0f);
    EXPECT_EQ(line.Read(1), 1.0f);
    EXPECT_EQ(line.Read(5000), 0.0f);
    EXPECT_LE(ResidentPages(line.data, std::size_t(n)), 6u);

    // A second Resize starts from fresh silent pages again.
    line.Resize(n);
    EXPECT_LE(ResidentPages(line.data, std::size_t(n)), 1u);
    EXPECT_EQ(line.Read(1), 0.0f);
}

TEST(DelayLine, ShortLinesStayOutOfMemoryInAHeapThatWasUsedBefore)
{
    // A plug-in prepares its lines where earlier instances' buffers were
    // written and freed: a calloc'ed block there is zeroed by hand and so
    // held at once. Lines from two pages up are fresh pages instead.
    std::vector<std::vector<float>> used;
    std::vector<std::vector<float>> guards;
    for (int i = 0; i < 64; ++i)
    {
        used.emplace_back(std::size_t(8192), 1.0f);
        guards.emplace_back(std::size_t(4), 1.0f); // keeps the freed blocks apart
    }
    used.clear();
    for (const int n : {2048, 4096, 12000})
    {
        DelayLine line;
        line.Resize(n);
        ASSERT_NE(line.data, nullptr) << n;
        EXPECT_LE(ResidentPages(line.data, std::size_t(n)), 1u) << n;
        for (int d = 1; d <= n; d += 101)
            ASSERT_EQ(line.Read(d), 0.0f) << n;
    }
}

TEST(DelayLine, LinesOnFreshPagesStartAtDifferentCacheSets)
{
    // Sixteen voices' lines are read in step: were they all page-aligned,
    // every read of a block would land on the same cache sets.
    std::vector<DelayLine> lines(16);
    std::set<std::uintptr_t> offsets;
    for (DelayLine& line : lines)
    {
        line.Resize(2205);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(line.data) % 16, 0u);
        offsets.insert(reinterpret_cast<std::uintptr_t>(line.data) % 4096);
    }
    EXPECT_EQ(offsets.size(), lines.size());
    for (DelayLine& line : lines)
        line.Write(1.0f);
    for (DelayLine& line : lines)
        EXPECT_EQ(line.Read(1), 1.0f);
}

TEST(ZeroPageStorage, AFreshBufferReadsZerosWithoutTakingMemoryEvenAfterUse)
{
    // A module's rows, sized at prepare: zeros, out of memory until used;
    // prepared again after use, they are zeros again.
    Quilvane::dsp::ZeroPageFloatVector rows;
    for (int round = 0; round < 2; ++round)
    {
        Quilvane::dsp::ResizeFresh(rows, 72 * 48);
        ASSERT_EQ(rows.size(), 72u * 48u);
        EXPECT_LE(ResidentPages(rows.data(), rows.size()), 1u) << "round " << round;
        for (std::size_t i = 0; i < rows.size(); i += 61)
            ASSERT_EQ(rows[i], 0.0f) << "round " << round << " at " << i;
        std::fill(rows.begin(), rows.end(), 3.0f);
    }
}

TEST(DelayLine, ALineReadsAsAnotherExactlyWhenEveryReadGivesTheSameBits)
{
    // The comb's fold asks this every block while one side drains into the
    // other: a difference anywhere in the written samples (oldest, newest,
    // either end of the storage) says no, old audio in the unwritten region
    // does not count, and lines that were made alike by a full ring of equal
    // writes say yes. Each answer is also checked against every read.
    struct Case
    {
        const char* name;
        int sizeA;
        int sizeB;
        void (*setup)(DelayLine& a, DelayLine& b);
        bool expected;
    };
    const Case cases[] = {
        {"empty lines", 0, 0, [](DelayLine&, DelayLine&) {}, true},
        {"different sizes", 7, 8, [](DelayLine&, DelayLine&) {}, false},
        {"fresh lines", 7, 7, [](DelayLine&, DelayLine&) {}, true},
        {"the same writes, not wrapped", 7, 7, [](DelayLine& a, DelayLine& b) { WriteBoth(a, b, 1, 4); }, true},
        {"the same writes, wrapped", 7, 7, [](DelayLine& a, DelayLine& b) { WriteBoth(a, b, 1, 30); }, true},
        {"one write more", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             WriteBoth(a, b, 1, 4);
             a.Write(5.0f);
         },
         false},
        {"the oldest sample differs, not wrapped", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             a.Write(-1.0f);
             b.Write(1.0f);
             WriteBoth(a, b, 2, 3);
         },
         false},
        {"the oldest sample differs, wrapped", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             WriteBoth(a, b, 1, 9);
             a.Write(-1.0f);
             b.Write(1.0f);
             WriteBoth(a, b, 11, 6);
         },
         false},
        {"the newest sample differs", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             WriteBoth(a, b, 1, 12);
             a.Write(-1.0f);
             b.Write(1.0f);
         },
         false},
        {"the last slot of the storage differs", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             WriteBoth(a, b, 1, 6);
             a.Write(-1.0f);
             b.Write(1.0f);
             WriteBoth(a, b, 8, 3);
         },
         false},
        {"the first slot of the storage differs", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             WriteBoth(a, b, 1, 7);
             a.Write(-1.0f);
             b.Write(1.0f);
             WriteBoth(a, b, 9, 3);
         },
         false},
        {"a full ring of equal writes after a difference", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             a.Write(-1.0f);
             b.Write(1.0f);
             WriteBoth(a, b, 2, 7);
         },
         true},
        {"one equal write short of a full ring", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             WriteBoth(a, b, 1, 3);
             a.Write(-1.0f);
             b.Write(1.0f);
             WriteBoth(a, b, 5, 6);
         },
         false},
        {"0 against -0", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             WriteBoth(a, b, 1, 10);
             a.Write(0.0f);
             b.Write(-0.0f);
             WriteBoth(a, b, 1, 2);
         },
         false},
        {"the same NaN", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             a.Write(std::numeric_limits<float>::quiet_NaN());
             b.Write(std::numeric_limits<float>::quiet_NaN());
             WriteBoth(a, b, 1, 3);
         },
         true},
        {"old audio only in the unwritten region", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             for (int i = 0; i < 7; ++i)
                 a.Write(100.0f + float(i));
             a.Clear();
             WriteBoth(a, b, 1, 3);
         },
         true},
        {"cleared at different times, then written alike", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             WriteBoth(a, b, 1, 10);
             a.Clear();
             b.Clear();
             WriteBoth(a, b, 1, 3);
             b.Clear();
             b.Write(1.0f);
             b.Write(2.0f);
             b.Write(3.0f);
         },
         true},
        {"the same writes into a partly written line", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             WriteBoth(a, b, 1, 3);
             a.Clear();
             WriteBoth(a, b, 4, 3);
         },
         false},
        {"the owner's state differs", 7, 7,
         [](DelayLine& a, DelayLine& b) {
             WriteBoth(a, b, 1, 3);
             a.auxState = 0.5f;
         },
         false},
        {"a long wrapped line whose older writes differ", 9605, 9605,
         [](DelayLine& a, DelayLine& b) {
             WriteBoth(a, b, 0, 20000);
             for (int i = 0; i < 500; ++i)
             {
                 a.Write(float(i));
                 b.Write(-float(i) - 1.0f);
             }
             WriteBoth(a, b, 0, 9000);
         },
         false},
        {"a long line made alike", 9605, 9605,
         [](DelayLine& a, DelayLine& b) {
             for (int i = 0; i < 500; ++i)
             {
                 a.Write(float(i));
                 b.Write(-float(i) - 1.0f);
             }
             WriteBoth(a, b, 0, 9605);
         },
         true},
    };
    // Every read from now on, given the same writes: the same position, the same
    // unwritten region (which reads as silence whatever the storage holds) and
    // the same bits at every delay.
    const auto readsAlike = [](const DelayLine& a, const DelayLine& b) {
        if (a.GetSize() != b.GetSize() || a.writePos != b.writePos || a.unwrittenBegin != b.unwrittenBegin ||
            a.unwrittenEnd != b.unwrittenEnd || std::memcmp(&a.auxState, &b.auxState, sizeof(float)) != 0)
            return false;
        for (int d = 0; d < a.GetSize(); ++d)
        {
            const float x = a.Read(d);
            const float y = b.Read(d);
            if (std::memcmp(&x, &y, sizeof x) != 0)
                return false;
        }
        return true;
    };
    for (const Case& c : cases)
    {
        DelayLine a;
        DelayLine b;
        a.Resize(c.sizeA);
        b.Resize(c.sizeB);
        c.setup(a, b);
        EXPECT_EQ(a.ReadsAs(b), c.expected) << c.name;
        EXPECT_EQ(b.ReadsAs(a), c.expected) << c.name;
        EXPECT_EQ(readsAlike(a, b), c.expected) << c.name;
    }
}

TEST(DelayLine, InterpolatedReadHitsTheTapsAndMatchesThePolynomial)
{
    const int n = 64;
    DelayLine line;
    line.Resize(n);
    std::vector<float> written;
    for (int i = 0; i < 200; ++i)
    {
        const float v = std::sin(0.37f * float(i)) + 0.1f * float(i % 7);
        line.Write(v);
        written.push_back(v);
    }
    auto at = [&](int d) { return double(written[written.size() - std::size_t(d)]); };
    for (int d = 2; d <= n - 2; d += 5)
    {
        EXPECT_EQ(line.ReadInterpolated(d, 0.0f), line.Read(d));
        EXPECT_NEAR(line.ReadInterpolated(d, 0.999999f), line.Read(d + 1), 1e-4);
        for (float f : {0.1f, 0.25f, 0.5f, 0.8f})
            EXPECT_NEAR(line.ReadInterpolated(d, f), InterpolationReference(at(d - 1), at(d), at(d + 1), at(d + 2), f),
                        2e-5)
                << d << " " << f;
    }
}

TEST(DelayLine, InterpolatedReadIsExactOnPolynomialsAndSmoothAcrossTaps)
{
    // A quadratic ramp has exact central differences: the polynomial
    // reproduces it between the taps.
    DelayLine line;
    line.Resize(40);
    const int count = 60;
    for (int i = 0; i < count; ++i)
        line.Write(0.01f * float(i * i));
    auto exact = [&](double delay) {
        const double i = double(count) - delay;
        return 0.01 * i * i;
    };
    for (int d = 2; d <= 30; ++d)
        for (float f : {0.0f, 0.3f, 0.7f})
            EXPECT_NEAR(line.ReadInterpolated(d, f), exact(d + double(f)), 2e-4) << d << " " << f;

    // Across a tap the read has no jump: just below and at the tap agree.
    for (int d = 3; d <= 30; ++d)
        EXPECT_NEAR(line.ReadInterpolated(d - 1, 0.9999f), line.ReadInterpolated(d, 0.0f), 1e-3);
}

TEST(DelayLine, InterpolatedReadOutsideItsRangeIsClampedNotWrapped)
{
    // Delays that the four taps cannot cover would read the newest samples
    // as if they were the oldest; such reads land on the nearest valid end.
    const int n = 16;
    DelayLine line = LineWithRamp(n, 50); // newest 50 at delay 1, oldest 35 at delay 16
    struct Case
    {
        int d;
        float f;
        float expected;
    };
    const Case cases[] = {
        {0, 0.0f, 50.0f},    {0, 0.5f, 50.0f},  {-3, 0.2f, 50.0f}, {1, 0.0f, 50.0f},
        {14, 0.0f, 37.0f},   {15, 0.0f, 36.0f}, {16, 0.0f, 36.0f}, {17, 0.0f, 36.0f},
        {1000, 0.9f, 36.0f}, {14, 1.0f, 36.0f}, {5, 2.0f, 45.0f},  {5, -1.0f, 46.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(line.ReadInterpolated(c.d, c.f), c.expected, 1e-3) << c.d << " " << c.f;
    EXPECT_EQ(line.ReadInterpolated(5, std::nanf("")), line.Read(5));

    // Delay 1 is usable: it moves from the newest sample toward the next
    // one without touching the slot about to be overwritten.
    const float half = line.ReadInterpolated(1, 0.5f);
    EXPECT_GT(half, 49.0f);
    EXPECT_LT(half, 50.0f);

    // Lines too short for four taps still read the nearest stored sample.
    DelayLine tiny = LineWithRamp(2, 5);
    EXPECT_EQ(tiny.ReadInterpolated(1, 0.5f), 5.0f);
    EXPECT_EQ(tiny.ReadInterpolated(9, 0.5f), 4.0f);
}
