#include "Utils/SampleFifo.h"

#include "Sanitizers.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr auto kWaitStep = std::chrono::milliseconds(1);

/** rate × 0.2 (as a float product) truncated, plus 1; a rate that is not a
    positive finite number gives one place. */
std::size_t PlacesFor(float rate)
{
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return 1;
    return static_cast<std::size_t>(rate * SampleFifo::kSeconds) + 1;
}
} // namespace

SampleFifo::HandOver::HandOver(std::atomic<std::uint8_t>& flag) : mFlag(flag)
{
    while (mFlag.exchange(1, std::memory_order_acquire) == 1)
        std::this_thread::sleep_for(kWaitStep);
}

SampleFifo::HandOver::~HandOver()
{
    mFlag.store(0, std::memory_order_release);
}

SampleFifo::~SampleFifo()
{
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
    // A reader's leave works on its buffer: a buffer freed under an attached reader
    // (a stream list shrunk, or an owner torn down before the editor) is a use after
    // free to come, whichever reader touches it first. The sanitizer trees stop here,
    // where the order is wrong, not where the freed memory is touched.
    if (mReaders != 0)
    {
        std::fprintf(stderr, "stream buffer freed with %u reader(s) attached\n", static_cast<unsigned>(mReaders));
        std::abort();
    }
#endif
    delete mRing.load(std::memory_order_acquire);
}

SampleFifo::Attachment::Attachment(SampleFifo& fifo) : mFifo(fifo)
{
    const std::lock_guard<std::mutex> resize(mFifo.mResize);
    if (mFifo.mReaders == 0)
        mFifo.ReplaceRing(mFifo.PlacesAtRate());
    ++mFifo.mReaders;
}

SampleFifo::Attachment::~Attachment()
{
    const std::lock_guard<std::mutex> resize(mFifo.mResize);
    if (--mFifo.mReaders == 0)
        mFifo.ReplaceRing(0);
}

void SampleFifo::SetSampleRate(float rate)
{
    const std::lock_guard<std::mutex> resize(mResize);
    if (std::isnan(rate) || (mHasRate && rate == mRate.load(std::memory_order_relaxed)))
        return;
    // A first rate of 0 changes nothing either: a new buffer has no ring until
    // a rate other than 0 comes.
    if (!mHasRate && rate == 0.0f)
        return;
    mHasRate = true;
    mRate.store(rate, std::memory_order_relaxed);
    if (mReaders > 0)
        ReplaceRing(PlacesAtRate());
}

std::size_t SampleFifo::PlacesAtRate() const
{
    return mHasRate ? PlacesFor(mRate.load(std::memory_order_relaxed)) : 0;
}

void SampleFifo::ReplaceRing(std::size_t places)
{
    const HandOver readersOut(mHandOver);
    auto fresh = places > 0 ? std::make_unique<Ring>(places) : nullptr;
    // The writer marks its append (an odd epoch) before it loads the ring, and
    // the ring is exchanged before the epoch is read: an append that may still
    // hold the old ring shows as the odd epoch read here, and the old ring is
    // freed once the epoch has moved on.
    Ring* const old = mRing.exchange(fresh.release(), std::memory_order_seq_cst);
    const std::uint32_t epoch = mWriterEpoch.load(std::memory_order_seq_cst);
    if (old != nullptr && epoch % 2 == 1)
        while (mWriterEpoch.load(std::memory_order_acquire) == epoch)
            std::this_thread::sleep_for(kWaitStep);
    if (old != nullptr)
        old->mIndices.Drain();
    delete old;
}

std::uint32_t SampleFifo::Write(const float* samples, std::uint32_t count)
{
    // Without a ring (no reader attached, as in every block of an instance whose editor
    // was never opened) there is nothing to append to: the writer then touches no ring a
    // resize could free, and leaves the epoch alone. A ring put in meanwhile takes the
    // next write.
    if (samples == nullptr || mRing.load(std::memory_order_relaxed) == nullptr)
        return 0;
    mWriterEpoch.fetch_add(1, std::memory_order_seq_cst);
    std::size_t written = 0;
    if (Ring* const ring = mRing.load(std::memory_order_seq_cst))
        written = ring->mIndices.WriteUpTo(
            count, [&](std::size_t place, std::size_t index) { ring->mStorage[place] = samples[index]; });
    mWriterEpoch.fetch_add(1, std::memory_order_release);
    return static_cast<std::uint32_t>(written);
}

template <class Result, class Use>
Result SampleFifo::WithRing(Result fallback, Use&& use) const
{
    const HandOver held(mHandOver);
    Ring* const ring = mRing.load(std::memory_order_acquire);
    return ring == nullptr ? fallback : use(*ring);
}

std::uint32_t SampleFifo::GetCapacity() const
{
    return WithRing(std::uint32_t{0},
                    [](const Ring& ring) { return static_cast<std::uint32_t>(ring.mIndices.PlaceCount()); });
}

std::uint32_t SampleFifo::ReadFrom(Ring& ring, float* out, std::uint32_t count)
{
    return static_cast<std::uint32_t>(ring.mIndices.ReadUpTo(
        count, [&](std::size_t place, std::size_t index) { out[index] = ring.mStorage[place]; }));
}

std::uint32_t SampleFifo::Read(float* out, std::uint32_t count)
{
    return WithRing(std::uint32_t{0}, [&](Ring& ring) { return ReadFrom(ring, out, count); });
}

std::uint32_t SampleFifo::TryRead(float* out, std::uint32_t count)
{
    if (mHandOver.exchange(1, std::memory_order_acquire) == 1)
        return 0;
    Ring* const ring = mRing.load(std::memory_order_acquire);
    const std::uint32_t taken = ring == nullptr ? 0 : ReadFrom(*ring, out, count);
    mHandOver.store(0, std::memory_order_release);
    return taken;
}

std::uint32_t SampleFifo::GetReadable() const
{
    return WithRing(std::uint32_t{0},
                    [](const Ring& ring) { return static_cast<std::uint32_t>(ring.mIndices.Size()); });
}

void SampleFifo::Drain()
{
    WithRing(0, [](Ring& ring) {
        ring.mIndices.Drain();
        return 0;
    });
}
} // namespace Quilvane::JuceQuilvaneLib
