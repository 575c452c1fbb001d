#pragma once
// The render workers of the process: three real-time "Processing Thread"
// workers that every parallel renderer of the process shares, started with
// the first renderer and joined with the last.
//
// A renderer joins the pool (Join) and gets a seat; for a parallel block its
// audio thread asks for up to three helpers (Request), publishes its jobs,
// runs them itself together with the workers that came, and withdraws the
// request (Withdraw) once all have run. A worker looks at the seats with an
// open request, takes a place among the helpers the block asked for, and runs
// the block's jobs through the renderer (Help) until none is left to take.
// The audio thread only reads and writes atomics and wakes sleeping workers
// through a futex: it allocates nothing, takes no lock and never waits on
// another renderer's work; it only waits for the jobs of its own block, which
// it runs itself when no worker comes. A worker runs one job at a time and
// never waits for a job that no thread has taken, so blocks of several
// renderers can neither deadlock nor keep each other from finishing.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Quilvane::engine
{
class RenderWorkerPool
{
public:
    /** What the workers call on a renderer with an open request. */
    class Client
    {
    public:
        /** Runs jobs of the published block until none is left to take;
            false when the block asked for is not published yet. */
        virtual bool Help(std::uint32_t epoch) = 0;

    protected:
        ~Client() = default;
    };

    /** The workers of the pool. */
    static constexpr std::size_t kWorkerCount = 3;
    /** Renderers that can share the workers at once; further ones render
        alone on their audio threads. */
    static constexpr std::size_t kSeatCount = 128;
    /** The name every worker gives itself. */
    static constexpr const char* kWorkerName = "Processing Thread";

    /** A renderer's place in the pool (held from Join until Leave). */
    struct Seat;

    /** Seats `client`, starting the workers when it is the first; null when
        every seat is taken (the renderer then works alone). Not for the audio
        thread. Throws std::system_error when the workers cannot start. */
    static Seat* Join(Client& client);
    /** Gives the seat back after waiting for workers still inside the
        client; joins the workers when it was the last. Not for the audio
        thread nor a worker. */
    static void Leave(Seat* seat);

    /** Audio thread: asks for up to `helpers` workers for the block `epoch`
        (non-zero) and wakes them. */
    static void Request(Seat& seat, std::uint32_t epoch, std::size_t helpers);
    /** Audio thread: the block's jobs are published; wakes the workers again
        (one may have gone to sleep while the graph was built). */
    static void Published(Seat& seat);
    /** Audio thread: the block is done; no worker comes for it any more. */
    static void Withdraw(Seat& seat);

    /** The system id of a worker thread of the running pool (0 before it ran,
        when there is no pool or `worker` is out of range). */
    static pid_t WorkerThreadId(std::size_t worker);
    /** Renderers seated now. */
    static std::size_t SeatedCount();
};
} // namespace Quilvane::engine
