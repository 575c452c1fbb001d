// The buffer of one feedback stream: its size for a rate, what a new rate does
// to it, the ring that never holds more than its places allow, the ring that
// exists only while a reader is attached, and rings replaced while the writer
// and a reader use the buffer.

#include "Utils/SampleFifo.h"

#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Quilvane::JuceQuilvaneLib::SampleFifo;

namespace
{
/** The processing thread's side: appends a count that only grows, block by
    block, until stopped (what a full ring refuses comes again). */
class CountingWriter
{
public:
    /** The count starts again at 1 once it passes this (the counts stay
        exact floats). */
    static constexpr float kRestartPast = 1.0e7f;

    explicit CountingWriter(SampleFifo& fifo)
        : mThread([this, &fifo] {
              std::vector<float> block(32);
              float next = 1.0f;
              while (!mStop.load(std::memory_order_relaxed))
              {
                  for (float& sample : block)
                      sample = next++;
                  const std::uint32_t taken = fifo.Write(block.data(), static_cast<std::uint32_t>(block.size()));
                  next -= static_cast<float>(block.size() - taken);
                  mWritten.fetch_add(taken, std::memory_order_relaxed);
                  if (next > kRestartPast)
                      next = 1.0f;
              }
          })
    {
    }
    CountingWriter(const CountingWriter&) = delete;
    CountingWriter& operator=(const CountingWriter&) = delete;
    ~CountingWriter() { Stop(); }

    void Stop()
    {
        mStop.store(true);
        if (mThread.joinable())
            mThread.join();
    }
    std::uint64_t Written() const { return mWritten.load(); }

private:
    std::atomic<bool> mStop{false};
    std::atomic<std::uint64_t> mWritten{0};
    std::thread mThread;
};

/** One reader's view of the writer's count: each value a whole count of at
    least 1 and greater than the last, but for the restart. A reader may miss
    the restart's 1 itself (a new ring starts empty, a reader that left comes
    back later), so a drop from the count's last tenth to its first is the
    restart: no ring here holds more than 19,201 values, and any other drop is
    wrong. Keeps the first wrong pair for the failure's message. */
class CountFollower
{
public:
    void See(float value)
    {
        const bool restarted =
            mLast > 0.9f * CountingWriter::kRestartPast && value < 0.1f * CountingWriter::kRestartPast;
        if (!(value == std::floor(value) && value >= 1.0f && (value > mLast || restarted)) && mWrong++ == 0)
            mFirstWrong = std::to_string(mLast) + " then " + std::to_string(value);
        mLast = value;
    }
    /** A new attachment: what it sees follows nothing seen before. */
    void Forget() { mLast = 0.0f; }
    std::uint32_t Wrong() const { return mWrong; }
    const std::string& FirstWrong() const { return mFirstWrong; }

private:
    float mLast = 0.0f;
    std::uint32_t mWrong = 0;
    std::string mFirstWrong;
};
} // namespace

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
        const SampleFifo::Attachment reader(fifo);
        fifo.SetSampleRate(test.mRate);
        EXPECT_EQ(test.mPlaces, fifo.GetCapacity()) << test.mRate;
        EXPECT_EQ(test.mRate, fifo.GetSampleRate());
    }
    // A new buffer has no ring until a rate other than 0 comes.
    SampleFifo fresh;
    const SampleFifo::Attachment freshReader(fresh);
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
    const SampleFifo::Attachment attached(fifo);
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
    const SampleFifo::Attachment attached(fifo);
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
    const SampleFifo::Attachment attached(fifo);
    fifo.SetSampleRate(8000.0f);
    std::atomic<bool> stop{false};
    CountingWriter writer(fifo);
    std::atomic<std::uint64_t> read{0};
    CountFollower follower; // the reader thread's, read after it joined
    std::thread reader([&] {
        std::vector<float> out(100);
        while (!stop.load(std::memory_order_relaxed))
        {
            const std::uint32_t taken = fifo.Read(out.data(), static_cast<std::uint32_t>(out.size()));
            for (std::uint32_t index = 0; index < taken; ++index)
                follower.See(out[index]);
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
    const std::uint64_t writtenBefore = writer.Written();
    const std::uint64_t readBefore = read.load();
    while (writer.Written() == writtenBefore || read.load() == readBefore)
        std::this_thread::yield();
    stop.store(true);
    writer.Stop();
    reader.join();

    EXPECT_EQ(0u, follower.Wrong()) << follower.FirstWrong();
    EXPECT_EQ(1601u, fifo.GetCapacity());
    EXPECT_LE(read.load(), writer.Written());
}

TEST(SampleFifo, HoldsARingOnlyWhileAReaderIsAttached)
{
    // Each step: what happens, then the places of the ring and what a write
    // of 64 samples keeps.
    SampleFifo fifo;
    const std::vector<float> block(64, 0.5f);
    std::optional<SampleFifo::Attachment> first;
    std::optional<SampleFifo::Attachment> second;
    struct Step
    {
        const char* mWhat;
        std::function<void()> mDo;
        std::uint32_t mPlaces;
        std::uint32_t mReadable;
    };
    const Step steps[] = {
        {"a rate, no reader", [&] { fifo.SetSampleRate(48000.0f); }, 0, 0},
        {"the first reader: a ring at the current rate", [&] { first.emplace(fifo); }, 9601, 64},
        {"a second reader keeps the ring and its samples", [&] { second.emplace(fifo); }, 9601, 128},
        {"a new rate with readers: a new, empty ring", [&] { fifo.SetSampleRate(44100.0f); }, 8821, 64},
        {"one reader leaves, the other keeps the ring", [&] { first.reset(); }, 8821, 128},
        {"the last reader leaves: no ring", [&] { second.reset(); }, 0, 0},
        {"a new rate without readers", [&] { fifo.SetSampleRate(96000.0f); }, 0, 0},
        {"a reader again: a ring at that rate", [&] { first.emplace(fifo); }, 19201, 64},
        {"rate 0 with a reader: one place", [&] { fifo.SetSampleRate(0.0f); }, 1, 0},
        {"it leaves", [&] { first.reset(); }, 0, 0},
    };
    for (const Step& step : steps)
    {
        step.mDo();
        EXPECT_EQ(step.mPlaces, fifo.GetCapacity()) << step.mWhat;
        fifo.Write(block.data(), 64);
        EXPECT_EQ(step.mReadable, fifo.GetReadable()) << step.mWhat;
    }
    EXPECT_EQ(0.0f, fifo.GetSampleRate());
}

TEST(SampleFifo, ReadersComeAndGoWhileTheWriterWritesAndTheRateChanges)
{
    // The writer appends a count that only grows; readers attach, read and
    // leave on one thread while the rate changes on another: a reader sees
    // only values the writer wrote, in order within one attachment, and no
    // thread touches a freed ring (the sanitizer trees check that).
    SampleFifo fifo;
    fifo.SetSampleRate(8000.0f);
    std::atomic<bool> stop{false};
    CountingWriter writer(fifo);
    std::thread rates([&] {
        const float list[] = {44100.0f, 96000.0f, 50.0f, 48000.0f, 0.0f, 22050.0f, 8000.0f};
        for (int round = 0; !stop.load(std::memory_order_relaxed); ++round)
        {
            fifo.SetSampleRate(list[round % 7]);
            // A ring lives a little while, so readers find values in some of them.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    CountFollower follower;
    std::uint64_t read = 0;
    std::vector<float> out(100);
    // On a loaded machine the writer may not have run during the first visits: the
    // visits go on until something came (within 30 s).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int visit = 0; visit < 300 || (read == 0 && std::chrono::steady_clock::now() < giveUp); ++visit)
    {
        const SampleFifo::Attachment reader(fifo);
        const SampleFifo::Attachment another(fifo);
        follower.Forget();
        for (int pull = 0; pull < 20; ++pull)
        {
            const std::uint32_t taken = fifo.TryRead(out.data(), static_cast<std::uint32_t>(out.size()));
            for (std::uint32_t index = 0; index < taken; ++index)
                follower.See(out[index]);
            read += taken;
            std::this_thread::yield();
        }
    }
    stop.store(true);
    writer.Stop();
    rates.join();

    EXPECT_EQ(0u, follower.Wrong()) << follower.FirstWrong();
    EXPECT_GT(read, 0u) << "the readers saw the writer's values";
    EXPECT_LE(read, writer.Written());
    EXPECT_EQ(0u, fifo.GetCapacity()) << "no reader left, no ring";
}

TEST(SampleFifo, ABufferFreedUnderAnAttachedReaderStopsTheSanitizedProgram)
{
    // A shrunk stream list or an owner torn down before its editor frees a buffer whose
    // reader still has its leave to come: the sanitizer trees stop at the free. A buffer
    // whose readers left is freed quietly in every build.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        auto fifo = std::make_unique<SampleFifo>();
        fifo->SetSampleRate(48000.0f);
        {
            const SampleFifo::Attachment reader(*fifo);
            EXPECT_EQ(9601u, fifo->GetCapacity());
        }
        fifo.reset();
    }
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
    EXPECT_DEATH(
        {
            auto* fifo = new SampleFifo;
            fifo->SetSampleRate(48000.0f);
            // The reader's leave would come after the free; the program stops first.
            static std::optional<SampleFifo::Attachment> reader;
            reader.emplace(*fifo);
            delete fifo;
        },
        "stream buffer freed with 1 reader\\(s\\) attached");
#else
    GTEST_SKIP() << "unchecked builds do not look at the readers when a buffer is freed";
#endif
}
