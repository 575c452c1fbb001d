// The buffer of one audio stream: its size for a rate, what a new rate does to
// it, and the ring that never holds more than its places allow.

#include "Processing/SampleFifo.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using Quilvane::WrapperLib::SampleFifo;

TEST(SampleFifo, HoldsAFifthOfASecondAtItsRate)
{
    struct Case
    {
        float mRate;
        std::uint32_t mPlaces;
    };
    for (const Case& test : {Case{0.0f, 1}, Case{44100.0f, 8821}, Case{48000.0f, 9601}, Case{96000.0f, 19201},
                             Case{384000.0f, 76801}, Case{22050.5f, 4411}})
    {
        SampleFifo fifo;
        fifo.SetSampleRate(test.mRate);
        EXPECT_EQ(test.mPlaces, fifo.GetCapacity()) << test.mRate;
        EXPECT_EQ(test.mRate, fifo.GetSampleRate());
    }
    SampleFifo fresh;
    EXPECT_EQ(1u, fresh.GetCapacity());
    EXPECT_EQ(0.0f, fresh.GetSampleRate());
}

TEST(SampleFifo, ANewRateEmptiesTheRingTheSameRateKeepsIt)
{
    SampleFifo fifo;
    fifo.SetSampleRate(48000.0f);
    const std::vector<float> block(64, 0.5f);
    ASSERT_EQ(64u, fifo.Write(block.data(), 64));
    fifo.SetSampleRate(48000.0f);
    EXPECT_EQ(64u, fifo.GetReadable());
    fifo.SetSampleRate(44100.0f);
    EXPECT_EQ(0u, fifo.GetReadable());
    EXPECT_EQ(8821u, fifo.GetCapacity());
    // A buffer at rate 0 takes nothing.
    fifo.SetSampleRate(0.0f);
    EXPECT_EQ(0u, fifo.Write(block.data(), 64));
    EXPECT_EQ(0u, fifo.GetReadable());
}

TEST(SampleFifo, KeepsOrderAcrossTheWrapAndDropsWhatDoesNotFit)
{
    SampleFifo fifo;
    fifo.SetSampleRate(50.0f); // 11 places, 10 samples
    ASSERT_EQ(11u, fifo.GetCapacity());
    std::vector<float> ramp(16);
    std::iota(ramp.begin(), ramp.end(), 0.0f);
    EXPECT_EQ(10u, fifo.Write(ramp.data(), 16));
    std::vector<float> out(16, -1.0f);
    ASSERT_EQ(6u, fifo.Read(out.data(), 6));
    EXPECT_EQ((std::vector<float>{0, 1, 2, 3, 4, 5}), std::vector<float>(out.begin(), out.begin() + 6));
    EXPECT_EQ(6u, fifo.Write(ramp.data() + 10, 6));
    ASSERT_EQ(10u, fifo.Read(out.data(), 16));
    EXPECT_EQ((std::vector<float>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
              std::vector<float>(out.begin(), out.begin() + 10));
    EXPECT_EQ(0u, fifo.Read(out.data(), 16));

    EXPECT_EQ(4u, fifo.Write(ramp.data(), 4));
    fifo.Drain();
    EXPECT_EQ(0u, fifo.GetReadable());
    EXPECT_EQ(10u, fifo.Write(ramp.data(), 16));
}
