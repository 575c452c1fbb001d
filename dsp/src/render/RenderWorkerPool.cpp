#include "render/RenderWorkerPool.h"

#include "DenormalFlush.h"
#include "render/SpinWait.h"

#include "CLog.h"
#include "ThreadName.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>

namespace Quilvane::engine
{
namespace
{
/** The real-time priority the workers ask for (SCHED_FIFO, else SCHED_RR). */
constexpr int kWorkerPriority = 70;

/** Gives the calling worker a real-time policy when the system allows it;
    otherwise it stays at normal priority and this is logged once. */
void SetRealtimePriority()
{
    static std::atomic<bool> refusalLogged{false};
    int error = 0;
    for (const int policy : {SCHED_FIFO, SCHED_RR})
    {
        sched_param parameters{};
        parameters.sched_priority =
            std::clamp(kWorkerPriority, sched_get_priority_min(policy), sched_get_priority_max(policy));
        error = ::pthread_setschedparam(::pthread_self(), policy, &parameters);
        if (error == 0)
            return;
    }
    if (!refusalLogged.exchange(true))
        CLog::LogParts("audio_engine", CLog::kWarning, "Processing Thread: real-time scheduling refused (",
                       std::strerror(error), "), running at normal priority");
}
} // namespace

struct RenderWorkerPool::Seat
{
    /** The seated renderer; null while the seat is free or being left. */
    std::atomic<Client*> client{nullptr};
    /** The block of the open request; 0 when none is open. */
    std::atomic<std::uint32_t> epoch{0};
    /** Helpers the open request asked for. */
    std::atomic<std::uint32_t> wanted{0};
    /** Workers looking at the seat now (each counts while inside the client). */
    std::atomic<std::uint32_t> helpers{0};
    /** Taken from Join to Leave (under the pool's life mutex). */
    bool taken = false;
};

namespace
{
class Pool
{
public:
    using Seat = RenderWorkerPool::Seat;

    Pool()
    {
        try
        {
            for (std::size_t i = 0; i < RenderWorkerPool::kWorkerCount; ++i)
                mWorkers[i].thread = std::thread([this, i] { WorkerMain(mWorkers[i], i); });
        }
        catch (...)
        {
            Stop();
            throw;
        }
    }
    ~Pool() { Stop(); }

    Seat* Take(RenderWorkerPool::Client& client)
    {
        for (std::size_t i = 0; i < RenderWorkerPool::kSeatCount; ++i)
        {
            Seat& seat = mSeats[i];
            if (seat.taken)
                continue;
            seat.taken = true;
            seat.epoch.store(0, std::memory_order_relaxed);
            seat.wanted.store(0, std::memory_order_relaxed);
            seat.client.store(&client, std::memory_order_seq_cst);
            if (i >= mSeatsInUse.load(std::memory_order_relaxed))
                mSeatsInUse.store(i + 1, std::memory_order_release);
            ++mSeated;
            return &seat;
        }
        return nullptr;
    }

    /** Frees the seat; true when it was the last one. */
    bool Give(Seat& seat)
    {
        seat.epoch.store(0, std::memory_order_seq_cst);
        seat.client.store(nullptr, std::memory_order_seq_cst);
        // A worker counts itself before it reads the client: once the count
        // is zero, none is inside the renderer nor can still get in.
        while (seat.helpers.load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
        seat.taken = false;
        return --mSeated == 0;
    }

    std::size_t Seated() const { return mSeated; }

    void Wake(std::size_t count)
    {
        mSignal.fetch_add(1, std::memory_order_seq_cst);
        if (mSleepers.load(std::memory_order_seq_cst) != 0)
            FutexWake(&mSignal, static_cast<int>(count));
    }

    pid_t WorkerThreadId(std::size_t worker) const
    {
        return worker < RenderWorkerPool::kWorkerCount ? mWorkers[worker].threadId.load() : 0;
    }

private:
    struct Worker
    {
        std::thread thread;
        std::atomic<pid_t> threadId{0};
        /** Per seat, the last block this worker helped with (it does not come
            back to a block whose jobs it already found all taken). */
        std::uint32_t helped[RenderWorkerPool::kSeatCount] = {};
    };

    void Stop()
    {
        mStop.store(true, std::memory_order_seq_cst);
        mSignal.fetch_add(1, std::memory_order_seq_cst);
        FutexWake(&mSignal, INT_MAX);
        for (Worker& worker : mWorkers)
            if (worker.thread.joinable())
                worker.thread.join();
    }

    /** One look at every open request; what it found. */
    enum class Found
    {
        nothing,
        helped,     ///< ran (or found taken) the jobs of a published block
        unpublished ///< a request whose block is still being built
    };

    Found Visit(Worker& worker, std::size_t first)
    {
        Found found = Found::nothing;
        const std::size_t inUse = mSeatsInUse.load(std::memory_order_acquire);
        for (std::size_t n = 0; n < inUse; ++n)
        {
            const std::size_t i = (first + n) % inUse;
            Seat& seat = mSeats[i];
            const std::uint32_t epoch = seat.epoch.load(std::memory_order_acquire);
            if (epoch == 0 || epoch == worker.helped[i])
                continue;
            if (seat.helpers.fetch_add(1, std::memory_order_seq_cst) < seat.wanted.load(std::memory_order_acquire))
            {
                RenderWorkerPool::Client* client = seat.client.load(std::memory_order_seq_cst);
                if (client != nullptr && seat.epoch.load(std::memory_order_acquire) == epoch)
                {
                    if (client->Help(epoch))
                    {
                        worker.helped[i] = epoch;
                        found = Found::helped;
                    }
                    else if (found == Found::nothing)
                    {
                        found = Found::unpublished;
                    }
                }
            }
            seat.helpers.fetch_sub(1, std::memory_order_seq_cst);
        }
        return found;
    }

    void WorkerMain(Worker& worker, std::size_t index)
    {
        worker.threadId.store(static_cast<pid_t>(::gettid()));
        SetRealtimePriority();
        SetCurrentThreadName(RenderWorkerPool::kWorkerName);
        const ScopedDenormalFlush flushDenormals;

        // Each worker starts its round at another seat, and the next round
        // one seat further, so that no renderer is always served last.
        std::size_t first = index;
        for (;;)
        {
            const std::uint32_t signal = mSignal.load(std::memory_order_seq_cst);
            if (mStop.load(std::memory_order_acquire))
                break;
            const Found found = Visit(worker, first++);
            if (found == Found::helped)
                continue;
            // Nothing to do now: stay up a little (a block being built is
            // published soon, a renderer's next block may follow), then sleep
            // until the next request or publication.
            if (SpinFor([&] { return mSignal.load(std::memory_order_acquire) != signal; }))
                continue;
            mSleepers.fetch_add(1, std::memory_order_seq_cst);
            if (mSignal.load(std::memory_order_seq_cst) == signal)
                FutexWait(&mSignal, signal);
            mSleepers.fetch_sub(1, std::memory_order_seq_cst);
        }
        worker.threadId.store(0);
    }

    Worker mWorkers[RenderWorkerPool::kWorkerCount];
    Seat mSeats[RenderWorkerPool::kSeatCount];
    std::atomic<std::size_t> mSeatsInUse{0};
    std::size_t mSeated = 0;
    /** Futex word: changes with every request, publication and the stop. */
    std::atomic<std::uint32_t> mSignal{0};
    std::atomic<std::uint32_t> mSleepers{0};
    std::atomic<bool> mStop{false};
};

// The pool lives from the first renderer's Join to the last one's Leave:
// nothing of it outlives the renderers, so the library that holds it can be
// unloaded once they are gone. The mutex needs no destruction.
std::mutex gLifeMutex;
Pool* gPool = nullptr;
} // namespace

RenderWorkerPool::Seat* RenderWorkerPool::Join(Client& client)
{
    const std::lock_guard<std::mutex> lock(gLifeMutex);
    if (gPool == nullptr)
        gPool = new Pool;
    Seat* seat = gPool->Take(client);
    if (seat == nullptr && gPool->Seated() == 0)
    {
        delete gPool;
        gPool = nullptr;
    }
    return seat;
}

void RenderWorkerPool::Leave(Seat* seat)
{
    if (seat == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(gLifeMutex);
    if (gPool != nullptr && gPool->Give(*seat))
    {
        delete gPool;
        gPool = nullptr;
    }
}

void RenderWorkerPool::Request(Seat& seat, std::uint32_t epoch, std::size_t helpers)
{
    helpers = std::min(helpers, kWorkerCount);
    seat.wanted.store(static_cast<std::uint32_t>(helpers), std::memory_order_release);
    seat.epoch.store(helpers == 0 ? 0 : epoch, std::memory_order_seq_cst);
    // The seat is taken, so the pool exists until this renderer leaves it.
    if (helpers != 0)
        gPool->Wake(helpers);
}

void RenderWorkerPool::Published(Seat& seat)
{
    const std::uint32_t wanted = seat.wanted.load(std::memory_order_relaxed);
    if (wanted != 0 && seat.epoch.load(std::memory_order_relaxed) != 0)
        gPool->Wake(wanted);
}

void RenderWorkerPool::Withdraw(Seat& seat)
{
    seat.epoch.store(0, std::memory_order_release);
}

pid_t RenderWorkerPool::WorkerThreadId(std::size_t worker)
{
    const std::lock_guard<std::mutex> lock(gLifeMutex);
    return gPool != nullptr ? gPool->WorkerThreadId(worker) : 0;
}

std::size_t RenderWorkerPool::SeatedCount()
{
    const std::lock_guard<std::mutex> lock(gLifeMutex);
    return gPool != nullptr ? gPool->Seated() : 0;
}
} // namespace Quilvane::engine
