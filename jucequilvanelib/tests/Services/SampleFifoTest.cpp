// The buffer of one feedback stream: its size for a rate, what a new rate does
// to it, the ring that never holds more than its places allow, and rings
// replaced while the writer and a reader use the buffer.

#include "Utils/SampleFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <thread>
#include <vector>

using Quilvane::JuceQuilvaneLib::SampleFifo;

TEST(SampleFifo, HoldsAFifthOfASecondAtItsRate)
{
    struct Case
    {
        float mRate;
        std::uint32_t mPlaces;
    };
    for (const Case& test : {Case{44100.0f, 8821}, Case{48000.0f, 9601}, Case{96000.0f, 19201}, Case{384000.0f, 76801},
                             Case{22050.5f, 4411}})
    {
        SampleFifo fifo;
        fifo.SetSampleRate(test.mRate);
        EXPECT_EQ(test.mPlaces, fifo.GetCapacity()) << test.mRate;
        EXPECT_EQ(test.mRate, fifo.GetSampleRate());
    }
    // A new buffer has no ring until a rate other than 0 comes.
    SampleFifo fresh;
    EXPECT_EQ(0u, fresh.GetCapacity());
    EXPECT_EQ(0.0f, fresh.GetSampleRate());
    const float sample = 1.0f;
    EXPECT_EQ(0u, fresh.Write(&sample, 1));
    fresh.SetSampleRate(0.0f);
    EXPECT_EQ(0u, fresh.GetCapacity());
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
    // A rate that is not a number changes nothing.
    ASSERT_EQ(64u, fifo.Write(block.data(), 64));
    fifo.SetSampleRate(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(44100.0f, fifo.GetSampleRate());
    EXPECT_EQ(64u, fifo.GetReadable());
    // A buffer at rate 0 keeps a ring of one place, which takes nothing.
    fifo.SetSampleRate(0.0f);
    EXPECT_EQ(1u, fifo.GetCapacity());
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

TEST(SampleFifo, RingsAreReplacedWhileTheWriterAndAReaderUseTheBuffer)
{
    // The writer appends a count that only grows, a reader takes what comes,
    // and the rate changes all the while: the reader sees the count grow (a
    // new ring starts empty, so it may skip), never a value the writer did
    // not write, and no thread ever touches a freed ring.
    SampleFifo fifo;
    fifo.SetSampleRate(8000.0f);
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> written{0};
    std::thread writer([&] {
        std::vector<float> block(32);
        float next = 1.0f;
        while (!stop.load(std::memory_order_relaxed))
        {
            for (float& sample : block)
                sample = next++;
            const std::uint32_t taken = fifo.Write(block.data(), static_cast<std::uint32_t>(block.size()));
            next -= static_cast<float>(block.size() - taken);
            written.fetch_add(taken, std::memory_order_relaxed);
            // The counts stay exact floats.
            if (next > 1.0e7f)
                next = 1.0f;
        }
    });
    std::atomic<std::uint64_t> read{0};
    std::atomic<std::uint32_t> wrong{0};
    std::thread reader([&] {
        std::vector<float> out(100);
        float last = 0.0f;
        while (!stop.load(std::memory_order_relaxed))
        {
            const std::uint32_t taken = fifo.Read(out.data(), static_cast<std::uint32_t>(out.size()));
            for (std::uint32_t index = 0; index < taken; ++index)
            {
                const float value = out[index];
                const bool restarted = value == 1.0f;
                if (!(value == std::floor(value) && value >= 1.0f && (value > last || restarted)))
                    wrong.fetch_add(1, std::memory_order_relaxed);
                last = value;
            }
            read.fetch_add(taken, std::memory_order_relaxed);
        }
    });

    const float rates[] = {44100.0f, 0.0f, 96000.0f, 50.0f, 48000.0f, 0.0f, 22050.0f, 8000.0f};
    for (int round = 0; round < 40; ++round)
        for (const float rate : rates)
        {
            fifo.SetSampleRate(rate);
            EXPECT_EQ(rate, fifo.GetSampleRate());
            std::this_thread::yield();
        }
    // Both sides go on working on the last ring.
    const std::uint64_t writtenBefore = written.load();
    const std::uint64_t readBefore = read.load();
    while (written.load() == writtenBefore || read.load() == readBefore)
        std::this_thread::yield();
    stop.store(true);
    writer.join();
    reader.join();

    EXPECT_EQ(0u, wrong.load());
    EXPECT_EQ(1601u, fifo.GetCapacity());
    EXPECT_LE(read.load(), written.load());
}
