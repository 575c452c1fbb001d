// The editor's reader of a feedback stream: one reader per ring, found
// through the controller's lookup, hands every value to every widget bound
// to the stream once and in order while the processing thread writes; its
// read never waits for a resize that holds the ring.

#include "DeclarativeUI/IParameterController.h"
#include "Utils/SampleFifo.h"
#include "Utils/StreamReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** Holds the ring's hand-over flag as a reader or the resize does. */
class SampleFifoProbe
{
public:
    explicit SampleFifoProbe(SampleFifo& fifo) : mHeld(fifo.mHandOver) {}

private:
    SampleFifo::HandOver mHeld;
};
} // namespace Quilvane::JuceQuilvaneLib

namespace streamreadertest
{
using Quilvane::JuceQuilvaneLib::SampleFifo;
using Quilvane::JuceQuilvaneLib::SampleFifoProbe;
using Quilvane::JuceQuilvaneLib::StreamReader;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

constexpr unsigned kStream = 7;

/** A controller's lookup that answers one stream parameter's ring. */
class Lookup : public ui::IParameterControllerGenerator
{
public:
    explicit Lookup(SampleFifo& fifo) : mFifo(fifo) {}
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned, int, void*) override
    {
        return nullptr;
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
    SampleFifo* GetStreamFifo(unsigned streamParamId) override { return streamParamId == kStream ? &mFifo : nullptr; }

private:
    SampleFifo& mFifo;
};

/** A widget's side of the stream: everything it was handed, in order. */
struct Seen : StreamReader::Listener
{
    void OnStreamValues(const float* values, std::uint32_t count) override
    {
        mValues.insert(mValues.end(), values, values + count);
    }
    std::vector<float> mValues;
};

float SineAt(std::size_t n)
{
    return std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(n) / 48000.0f) *
           (1.0f + static_cast<float>(n % 7) * 1e-3f);
}

TEST(StreamReader, TwoWidgetsOnOneStreamEachSeeEveryValueOnceInOrder)
{
    SampleFifo fifo;
    fifo.SetSampleRate(48000.0f);
    Lookup lookup(fifo);
    EXPECT_EQ(StreamReader::For(lookup.GetStreamFifo(kStream + 1)), nullptr) << "not a bound stream";
    const std::shared_ptr<StreamReader> first = StreamReader::For(lookup.GetStreamFifo(kStream));
    const std::shared_ptr<StreamReader> second = StreamReader::For(lookup.GetStreamFifo(kStream));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second) << "one reader per ring";
    Seen a;
    Seen b;
    first->AddListener(&a);
    second->AddListener(&b);

    // The processing thread writes blocks of a sine as the ring takes them.
    constexpr std::size_t kTotal = 48000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::vector<float> block(256);
        std::size_t n = 0;
        while (n < kTotal)
        {
            const std::size_t count = std::min(block.size(), kTotal - n);
            for (std::size_t i = 0; i < count; ++i)
                block[i] = SineAt(n + i);
            n += fifo.Write(block.data(), static_cast<std::uint32_t>(count));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        done = true;
    });
    // Each widget's timer pulls in turn; whichever pulls, both get the values.
    for (int turn = 0; (!done || a.mValues.size() < kTotal) && turn < 100000; ++turn)
    {
        (turn % 2 == 0 ? first : second)->Pull();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    writer.join();
    ASSERT_EQ(a.mValues.size(), kTotal);
    ASSERT_EQ(b.mValues.size(), kTotal);
    for (std::size_t n = 0; n < kTotal; ++n)
    {
        ASSERT_EQ(a.mValues[n], SineAt(n)) << n;
        ASSERT_EQ(b.mValues[n], SineAt(n)) << n;
    }
    first->RemoveListener(&a);
    second->RemoveListener(&b);
}

TEST(StreamReader, TheRingLivesWhileTheEditorsReaderDoes)
{
    // An instance whose editor has not been opened holds no ring; the reader
    // a widget takes makes one at the stream's rate, a sine comes out of it
    // as written, and the ring goes with the last reader.
    SampleFifo fifo;
    fifo.SetSampleRate(48000.0f);
    Lookup lookup(fifo);
    std::vector<float> sine(480);
    for (std::size_t n = 0; n < sine.size(); ++n)
        sine[n] = SineAt(n);
    EXPECT_EQ(fifo.GetCapacity(), 0u);
    EXPECT_EQ(fifo.Write(sine.data(), 480), 0u) << "nothing is kept for nobody";
    {
        const std::shared_ptr<StreamReader> reader = StreamReader::For(lookup.GetStreamFifo(kStream));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(fifo.GetCapacity(), 9601u);
        Seen seen;
        reader->AddListener(&seen);
        ASSERT_EQ(fifo.Write(sine.data(), 480), 480u);
        EXPECT_EQ(reader->Pull(), 480u);
        EXPECT_EQ(seen.mValues, sine);
        reader->RemoveListener(&seen);
    }
    EXPECT_EQ(fifo.GetCapacity(), 0u) << "the last reader's leave frees the ring";
    EXPECT_EQ(fifo.Write(sine.data(), 480), 0u);
}

TEST(StreamReader, AReadWhileTheRingIsHeldTakesNothingAndDoesNotWait)
{
    SampleFifo fifo;
    fifo.SetSampleRate(48000.0f);
    StreamReader reader(fifo);
    const std::vector<float> block(64, 0.25f);
    ASSERT_EQ(fifo.Write(block.data(), 64), 64u);
    Seen seen;
    reader.AddListener(&seen);
    std::vector<float> out(64);
    {
        // Held on this very thread: a read that waited for it would never return.
        const SampleFifoProbe held(fifo);
        EXPECT_EQ(fifo.TryRead(out.data(), 64), 0u);
        EXPECT_EQ(reader.Pull(), 0u);
        EXPECT_TRUE(seen.mValues.empty());
    }
    EXPECT_EQ(reader.Pull(), 64u) << "the values waited for the next pull";
    EXPECT_EQ(seen.mValues, block);
    // A buffer without a ring takes nothing.
    SampleFifo empty;
    const SampleFifo::Attachment attached(empty);
    EXPECT_EQ(empty.TryRead(out.data(), 64), 0u);
    EXPECT_EQ(StreamReader(empty).Pull(), 0u);
}
} // namespace streamreadertest
