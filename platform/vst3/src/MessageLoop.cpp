#include "vst3platform/MessageLoop.h"

#include "DisplayEvents.h"

#include "CLog.h"
#include "DynamicLibrary.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace juce {
// Dispatches what is pending on the toolkit's Linux event loop (defined by
// the toolkit next to its message queue); answers true when something ran.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace Quilvane {
namespace Vst3Platform {
namespace {

using namespace Steinberg;

constexpr const char* kLogCategory = "gui";
// How often the host's timer lets us catch up on work that did not come
// through a file descriptor.
constexpr Linux::TimerInterval kHostTimerMs = 10;
// Upper bound on one wait of our own thread while the toolkit holds a
// connection to the X server (events the X library has queued make no
// descriptor readable), and on one wait of RunMessageLoopFor. The connection
// stays open until the toolkit shuts down, so once an editor has been opened
// the thread wakes 20 times a second.
constexpr int kMaxWaitMs = 50;

// Runs one dispatch step and keeps any exception from travelling further.
template <class Fn>
bool Guarded (const char* where, Fn&& fn)
{
    try
    {
        return fn ();
    }
    catch (const std::exception& e)
    {
        CLog::LogParts (kLogCategory, CLog::kError, "[MessageLoop] exception in ", where, ": ", e.what ());
    }
    catch (...)
    {
        CLog::LogParts (kLogCategory, CLog::kError, "[MessageLoop] unknown exception in ", where);
    }
    return true; // something ran (and failed): look again
}

// Runs everything that is ready now. Returns true when it stopped at its
// bound with work perhaps still queued.
bool DispatchPending ()
{
    // Bounded, so a callback that keeps re-posting itself cannot starve the
    // caller (the host's UI thread in particular).
    for (int i = 0; i < 256; ++i)
        if (!Guarded ("message dispatch", [] { return juce::dispatchNextMessageOnSystemQueue (true); }))
            return false;
    return true;
}

// Takes the X events already read into the X library's queue: they no longer
// make the display's descriptor readable, so a press or release taken in while
// a frame was drawn would otherwise wait for the next event. Returns at once
// when nothing is queued.
void ServeQueuedDisplayEvents ()
{
    if (const int display = ToolkitDisplayFd (); display >= 0)
        Guarded ("queued X events", [display] {
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (display);
            return true;
        });
}

// Takes the toolkit's descriptor set, changed while the host's run loop was
// dispatching descriptors, into the host's run loop (defined below).
void RegisterDeferredHostFds ();
// Runs a detach asked for while the host dispatched a descriptor of ours;
// true when the host's run loop is no longer ours (defined below).
bool RunDeferredDetach ();

// The handler object registered with the host's run loop. It lives as long
// as the module (hosts may hold it a little after unregistering), so its
// reference count only answers.
class HostRunLoopHandler final : public Linux::IEventHandler, public Linux::ITimerHandler
{
public:
    void PLUGIN_API onFDIsSet (Linux::FileDescriptor fd) override
    {
        // While the host walks its handlers of this descriptor, our handler
        // must not be unregistered or registered again: some hosts erase the
        // list they are walking. A change of the toolkit's set made by the
        // callback waits for the host's next timer call.
        struct Depth
        {
            std::atomic<int>& count;
            explicit Depth (std::atomic<int>& c)
                : count (c) { count.fetch_add (1, std::memory_order_acq_rel); }
            ~Depth () { count.fetch_sub (1, std::memory_order_acq_rel); }
            Depth (const Depth&) = delete;
            Depth& operator= (const Depth&) = delete;
        } depth (fdDispatchDepth);
        Guarded ("file descriptor callback", [fd] {
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
            return true;
        });
    }

    void PLUGIN_API onTimer () override
    {
        // Detached, the host's thread is no longer our message thread.
        if (RunDeferredDetach ())
            return;
        RegisterDeferredHostFds ();
        ServeQueuedDisplayEvents ();
        DispatchPending ();
    }

    // Above 0 while the host runs our handler of a descriptor.
    std::atomic<int> fdDispatchDepth{0};

    tresult PLUGIN_API queryInterface (const TUID _iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        if (FUnknownPrivate::iidEqual (_iid, Linux::IEventHandler::iid) || FUnknownPrivate::iidEqual (_iid, FUnknown::iid))
        {
            *obj = static_cast<Linux::IEventHandler*> (this);
            addRef ();
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (_iid, Linux::ITimerHandler::iid))
        {
            *obj = static_cast<Linux::ITimerHandler*> (this);
            addRef ();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return ++mRefs; }
    uint32 PLUGIN_API release () override { return --mRefs; }

private:
    std::atomic<uint32> mRefs{1};
};

// Follows the toolkit's file descriptors while the host's run loop is in use.
class FdListener final : public juce::LinuxEventLoopInternal::Listener
{
public:
    void fdCallbacksChanged () override;
};

// Wakes our own thread when the toolkit's file descriptors change, so that
// its wait, which has no time limit, takes in the new set. The toolkit calls
// its listeners outside its lock: a descriptor registered or removed on
// another thread could reach Wake while the last release closes the wake
// descriptor. Ours are all registered and removed on the message thread (the
// toolkit's message queue and X display), which the last release has joined
// before it closes the descriptor.
class OwnThreadFdListener final : public juce::LinuxEventLoopInternal::Listener
{
public:
    void fdCallbacksChanged () override;
};

struct LoopState
{
    std::recursive_mutex mutex;
    int refCount = 0;
    // Held from the first reference to the last.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> toolkit;

    // Our own message thread.
    std::thread thread;
    std::atomic<bool> stopThread{false};
    // Set while the module unloads: a thread asked to stop is not revived.
    std::atomic<bool> unloading{false};
    // Set by our thread as it leaves its loop.
    std::atomic<bool> threadLeft{false};
    int wakeFd = -1;
    // Registered with the toolkit while our thread runs. A member, so that it
    // outlives the join in the destructor: queued work the thread runs at
    // exit may still register or remove descriptors.
    OwnThreadFdListener ownThreadListener;

    // The host's run loop.
    Linux::IRunLoop* hostRunLoop = nullptr;
    int hostAttachCount = 0;
    std::vector<int> registeredFds;
    // The toolkit's set changed while the host dispatched a descriptor of ours
    // (read without the mutex by the host's timer call, which takes it only then).
    std::atomic<bool> hostFdsChanged{false};
    // The last detach came while the host walked our handlers of a descriptor:
    // it runs at the host's next timer call (read there without the mutex).
    std::atomic<bool> detachPending{false};
    // Removed from the toolkit's set while that change waited: closed once the
    // host has let go of them.
    std::vector<int> fdsToClose;

    void CloseRemovedFds ()
    {
        for (int fd : fdsToClose)
            ::close (fd);
        fdsToClose.clear ();
    }

    // Interrupts the message thread's wait.
    void Wake ()
    {
        if (wakeFd >= 0)
        {
            const uint64_t one = 1;
            [[maybe_unused]] auto n = ::write (wakeFd, &one, sizeof (one));
        }
    }

    ~LoopState ();
};

// The toolkit keeps the objects it deletes at its shutdown in a static list
// of its own, made with the first of them: made before the state, it is
// destroyed after it, whose destruction may shut the toolkit down (a module
// unloaded while it is still referenced).
struct ListedForShutdown final : juce::DeletedAtShutdown
{
};

HostRunLoopHandler& Handler ();
FdListener& Listener ();

LoopState& State ()
{
    // The handler and the listener a host's loop and the toolkit are given
    // are made before the state too: the state's destruction lets go of
    // them.
    static const bool listed = [] {
        delete new ListedForShutdown;
        Handler ();
        Listener ();
        return true;
    }();
    static LoopState state;
    (void)listed;
    return state;
}

HostRunLoopHandler& Handler ()
{
    static HostRunLoopHandler handler;
    return handler;
}

FdListener& Listener ()
{
    static FdListener listener;
    return listener;
}

void ThreadBody (LoopState* s, std::promise<void>* claimed)
{
    pthread_setname_np (pthread_self (), "QlvnMessageLoop");
    // The module's unloading waits for this thread with the loader's lock
    // held, so the thread never closes a library itself.
    DynamicLibrary::SetClosesDeferredOnThisThread (true);
    juce::MessageManager::getInstance ()->setCurrentThreadAsMessageThread ();
    claimed->set_value ();

    // The toolkit's descriptors exist from its initialisation on (its message
    // queue's among them); without them there is nothing to listen to, and
    // the wait keeps its limit.
    const bool listening = !juce::LinuxEventLoopInternal::getRegisteredFds ().empty ();
    if (listening)
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (s->ownThreadListener);

    while (!s->stopThread.load ())
    {
        const bool more = DispatchPending ();

        std::vector<pollfd> fds;
        fds.push_back ({s->wakeFd, POLLIN, 0});
        for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds ())
            fds.push_back ({fd, POLLIN, 0});
        // At rest the thread sleeps until a descriptor wakes it: a posted
        // message, a timer's call, a new descriptor, a stop.
        const bool displayOpen = ToolkitDisplayFd () >= 0;
        const int wait = more ? 0 : (listening && !displayOpen ? -1 : kMaxWaitMs);
        if (::poll (fds.data (), fds.size (), wait) > 0 && (fds[0].revents & POLLIN) != 0)
        {
            uint64_t value = 0;
            [[maybe_unused]] auto n = ::read (s->wakeFd, &value, sizeof (value));
        }
    }
    if (listening)
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (s->ownThreadListener);
    s->threadLeft = true;
}

// The helpers below expect the state's mutex to be held.

// Waits for our thread to end, then closes the libraries it set aside.
void JoinThreadLocked (LoopState& s)
{
    s.thread.join ();
    DynamicLibrary::ClosePending ();
}

void StartThreadLocked (LoopState& s)
{
    // Stopped for the process's exit or the module's unloading: never again.
    if (s.unloading)
        return;
    if (s.thread.joinable ())
    {
        if (!s.stopThread)
            return;
        if (s.thread.get_id () == std::this_thread::get_id ())
        {
            // Stopped from one of its own callbacks and wanted again before
            // it left its loop: it carries on.
            if (!s.unloading)
                s.stopThread = false;
            return;
        }
        // Stopped from one of its own callbacks: it is leaving.
        JoinThreadLocked (s);
    }
    s.stopThread = false;
    s.threadLeft = false;
    // The caller goes on only once the new thread is the message thread: until
    // then the toolkit would take the caller's thread for it, and work meant
    // for the message thread would run on the caller's, beside the loop's.
    std::promise<void> claimed;
    s.thread = std::thread (ThreadBody, &s, &claimed);
    claimed.get_future ().wait ();
}

void StopThreadLocked (LoopState& s)
{
    if (!s.thread.joinable ())
        return;
    s.stopThread = true;
    s.Wake ();
    if (s.thread.get_id () == std::this_thread::get_id ())
    {
        // Stopped from one of its own callbacks: it leaves its loop as soon
        // as that callback returns, and the next start or the module's
        // unloading joins it (never detached: the module must not be
        // unmapped under it).
        return;
    }
    JoinThreadLocked (s);
}

void UnregisterHostFdsLocked (LoopState& s)
{
    if (s.hostRunLoop != nullptr && !s.registeredFds.empty ())
        s.hostRunLoop->unregisterEventHandler (&Handler ());
    s.registeredFds.clear ();
}

void RegisterHostFdsLocked (LoopState& s)
{
    UnregisterHostFdsLocked (s);
    if (s.hostRunLoop == nullptr)
        return;
    for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds ())
        if (s.hostRunLoop->registerEventHandler (&Handler (), fd) == kResultOk)
            s.registeredFds.push_back (fd);
}

void FdListener::fdCallbacksChanged ()
{
    LoopState& s = State ();
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    if (s.hostRunLoop == nullptr)
        return;
    if (Handler ().fdDispatchDepth.load (std::memory_order_acquire) > 0)
        s.hostFdsChanged = true;
    else
        RegisterHostFdsLocked (s);
}

void RegisterDeferredHostFds ()
{
    LoopState& s = State ();
    if (!s.hostFdsChanged.load (std::memory_order_acquire))
        return;
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    if (s.hostFdsChanged.exchange (false) && s.hostRunLoop != nullptr)
        RegisterHostFdsLocked (s);
    s.CloseRemovedFds ();
}

void OwnThreadFdListener::fdCallbacksChanged ()
{
    State ().Wake ();
}

void DetachHostLocked (LoopState& s)
{
    if (s.hostRunLoop == nullptr)
        return;
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (Listener ());
    UnregisterHostFdsLocked (s);
    s.CloseRemovedFds ();
    s.hostRunLoop->unregisterTimer (&Handler ());
    s.hostRunLoop->release ();
    s.hostRunLoop = nullptr;
    s.hostAttachCount = 0;
    s.hostFdsChanged = false;
    s.detachPending = false;
}

// Unloading the module while references remain: our thread must not run on
// into unmapped code. The loader holds its lock while we wait here, and work
// still queued for the thread (a host's teardown that missed its wait) may run
// meanwhile: the libraries it closes are only set aside there, and closed here
// once the thread is gone.
LoopState::~LoopState ()
{
    unloading = true;
    if (thread.joinable ())
    {
        stopThread = true;
        Wake ();
        thread.join ();
    }
    DynamicLibrary::ClosePending ();
    {
        // A host's loop still attached lets go of our handlers and timer (its
        // calls would reach unmapped code) and of our reference, before the
        // toolkit's shutdown: what that shutdown changes is then no longer
        // handed to the host.
        std::lock_guard<std::recursive_mutex> lock (mutex);
        DetachHostLocked (*this);
    }
    // The toolkit shuts down while every member is alive: what it hands back
    // to close on its way out (CloseRemovedDescriptor) is closed below. This
    // thread is its message thread from here on (ours has ended).
    // No exception can leave the shutdown: the initialiser's destructor lets
    // none out, so one thrown by an object the toolkit deletes ends the
    // process inside it, where no guard of ours can reach. Nor would a guard
    // around `toolkit.reset ()` help should that destructor ever let one
    // out: `unique_ptr::reset` is noexcept and ends the process itself. Only
    // a guarded `delete toolkit.release ()` could catch it.
    static_assert (std::is_nothrow_destructible_v<juce::ScopedJuceInitialiser_GUI>);
    if (toolkit != nullptr)
        if (auto* manager = juce::MessageManager::getInstanceWithoutCreating ())
            manager->setCurrentThreadAsMessageThread ();
    toolkit.reset ();
    CloseRemovedFds ();
    if (wakeFd >= 0)
        ::close (wakeFd);
}

} // namespace

void AcquireMessageLoop ()
{
    LoopState& s = State ();
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    // A host's thread: libraries our thread has let go of since are closed
    // here, so they do not pile up while the thread runs on.
    DynamicLibrary::ClosePending ();
    if (s.refCount++ > 0)
        return;
    if (s.wakeFd < 0)
        s.wakeFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The plug-in's one toolkit initialiser: it creates the message manager
    // and is counted with any other initialiser of the process, so the
    // toolkit shuts down only when the last of them goes.
    if (s.toolkit == nullptr)
        s.toolkit = std::make_unique<juce::ScopedJuceInitialiser_GUI> ();
    if (s.hostRunLoop == nullptr)
        StartThreadLocked (s);
}

void ReleaseMessageLoop ()
{
    LoopState& s = State ();
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    DynamicLibrary::ClosePending ();
    if (s.refCount == 0)
        return;
    if (--s.refCount > 0)
        return;

    DetachHostLocked (s);
    const bool fromOwnThread = s.thread.joinable () && s.thread.get_id () == std::this_thread::get_id ();
    StopThreadLocked (s);
    if (fromOwnThread)
    {
        // The toolkit's objects are in use by this very call stack; they stay
        // until the next acquisition or the process ends.
        CLog::LogParts (kLogCategory, CLog::kWarning, "[MessageLoop] released from its own thread");
        return;
    }

    // Objects the toolkit deletes at shut-down include its timer thread; the
    // initialiser's release deletes them and the message manager when no
    // other initialiser of the process remains.
    juce::MessageManager::getInstance ()->setCurrentThreadAsMessageThread ();
    // No exception can leave it (see ~LoopState): no guard around it.
    s.toolkit.reset ();
    if (s.wakeFd >= 0)
    {
        ::close (s.wakeFd);
        s.wakeFd = -1;
    }
}

bool AttachHostRunLoop (Linux::IRunLoop* runLoop)
{
    if (runLoop == nullptr)
        return false;
    LoopState& s = State ();
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    // Only a plug-in instance (one holding a reference) hands us a run loop.
    if (s.refCount == 0)
        return false;
    if (s.hostRunLoop != nullptr)
    {
        if (s.hostRunLoop != runLoop)
            return false;
        // Attached again before a deferred detach ran: it stays attached.
        s.detachPending = false;
        ++s.hostAttachCount;
        return true;
    }

    StopThreadLocked (s);
    juce::MessageManager::getInstance ()->setCurrentThreadAsMessageThread ();
    runLoop->addRef ();
    s.hostRunLoop = runLoop;
    s.hostAttachCount = 1;
    RegisterHostFdsLocked (s);
    runLoop->registerTimer (&Handler (), kHostTimerMs);
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (Listener ());
    return true;
}

void DetachHostRunLoop ()
{
    LoopState& s = State ();
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    if (s.hostRunLoop == nullptr)
        return;
    if (s.hostAttachCount == 0 || --s.hostAttachCount > 0)
        return;
    // Inside the host's walk of our handlers, unregistering them would erase
    // the list the host is walking.
    if (Handler ().fdDispatchDepth.load (std::memory_order_acquire) > 0)
    {
        s.detachPending = true;
        return;
    }
    DetachHostLocked (s);
    if (s.refCount > 0)
        StartThreadLocked (s);
}

namespace {
bool RunDeferredDetach ()
{
    LoopState& s = State ();
    if (!s.detachPending.load (std::memory_order_acquire))
        return false;
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    if (!s.detachPending.exchange (false) || s.hostRunLoop == nullptr)
        return false;
    DetachHostLocked (s);
    if (s.refCount > 0)
        StartThreadLocked (s);
    return true;
}
} // namespace

void CloseRemovedDescriptor (int fd)
{
    if (fd < 0)
        return;
    LoopState& s = State ();
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    if (s.hostRunLoop != nullptr && s.hostFdsChanged.load ())
        s.fdsToClose.push_back (fd);
    else
        ::close (fd);
}

void RunMessageLoopFor (int milliseconds)
{
    if (juce::MessageManager::getInstanceWithoutCreating () == nullptr ||
        !juce::MessageManager::getInstance ()->isThisTheMessageThread ())
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now () + std::chrono::milliseconds (std::max (0, milliseconds));
    for (;;)
    {
        DispatchPending ();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now ()).count ();
        if (left <= 0)
            return;
        // Sleeps until the toolkit has something to do (a posted message,
        // an X event) or the time is up.
        std::vector<pollfd> fds;
        for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds ())
            fds.push_back ({fd, POLLIN, 0});
        ::poll (fds.data (), fds.size (), static_cast<int> (std::min<long long> (left, kMaxWaitMs)));
    }
}

namespace {
// Constant-initialised and trivially destroyed: late work may end while the
// process exits, and the module may be unloaded without running destructors
// that would free anything.
std::atomic<int> gLateWork{0};
constexpr auto kLateWorkPoll = std::chrono::milliseconds (5);
} // namespace

void BeginLateWork ()
{
    gLateWork.fetch_add (1, std::memory_order_acq_rel);
}

void EndLateWork ()
{
    int held = gLateWork.load (std::memory_order_acquire);
    while (held > 0 && !gLateWork.compare_exchange_weak (held, held - 1, std::memory_order_acq_rel))
    {
    }
}

bool WaitForLateWork (int milliseconds)
{
    const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating ();
    if (manager != nullptr && manager->isThisTheMessageThread ())
        return gLateWork.load (std::memory_order_acquire) == 0;
    const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (std::max (0, milliseconds));
    for (;;)
    {
        if (gLateWork.load (std::memory_order_acquire) == 0)
            return true;
        if (std::chrono::steady_clock::now () >= end)
            return false;
        std::this_thread::sleep_for (kLateWorkPoll);
    }
}

bool SettleMessageLoop (int milliseconds)
{
    const bool idle = WaitForLateWork (milliseconds);
    LoopState& s = State ();
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    if (s.refCount > 0)
        return idle;
    if (s.thread.joinable ())
    {
        // Our own thread settles nothing: it is the one to be joined.
        if (s.thread.get_id () == std::this_thread::get_id ())
            return false;
        // Asked to stop by the last release (from its own callback): it is
        // leaving its loop, or about to.
        s.stopThread = true;
        s.Wake ();
        JoinThreadLocked (s);
    }
    // The toolkit that release had to leave in place goes now, from this
    // thread, which is its message thread from here on.
    if (s.toolkit != nullptr)
    {
        if (auto* manager = juce::MessageManager::getInstanceWithoutCreating ())
            manager->setCurrentThreadAsMessageThread ();
        s.toolkit.reset ();
    }
    if (s.wakeFd >= 0)
    {
        ::close (s.wakeFd);
        s.wakeFd = -1;
    }
    return idle;
}

namespace {
// The longest the exit waits for our thread to leave its loop: a callback
// that waits for the exiting thread in turn (a host's callback) would never
// let it go.
constexpr auto kExitStopWait = std::chrono::milliseconds (2000);

void StopOnExit ()
{
    // Late work finishes while everything it uses is there; with no
    // reference left, the thread and the toolkit go as after a host's last
    // release.
    if (SettleMessageLoop (kSettleWaitMs))
    {
        LoopState& s = State ();
        std::unique_lock<std::recursive_mutex> lock (s.mutex);
        if (s.refCount == 0 || !s.thread.joinable () || s.thread.get_id () == std::this_thread::get_id ())
            return;
    }
    // Instances the host never closed: our thread stops between two of its
    // callbacks and is never started again, whatever still holds a reference.
    LoopState& s = State ();
    {
        std::lock_guard<std::recursive_mutex> lock (s.mutex);
        s.unloading = true;
        if (!s.thread.joinable () || s.thread.get_id () == std::this_thread::get_id ())
            return;
        s.stopThread = true;
        s.Wake ();
    }
    // Waited for without the lock, which a callback running now may take.
    const auto end = std::chrono::steady_clock::now () + kExitStopWait;
    while (!s.threadLeft.load () && std::chrono::steady_clock::now () < end)
        std::this_thread::sleep_for (kLateWorkPoll);
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    if (s.threadLeft.load () && s.thread.joinable ())
        JoinThreadLocked (s);
}
} // namespace

void StopAtExit ()
{
    // Exit handlers run in the reverse order of their registration, static
    // objects' destructors among them: this one runs before those of every
    // static object made so far. In a module that is unloaded first, it runs
    // at the unloading, while the module is still mapped.
    std::atexit (&StopOnExit);
}

int GetMessageLoopReferenceCount ()
{
    LoopState& s = State ();
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    return s.refCount;
}

bool IsOwnMessageThreadRunning ()
{
    LoopState& s = State ();
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    return s.thread.joinable () && !s.stopThread;
}

bool IsHostRunLoopAttached ()
{
    LoopState& s = State ();
    std::lock_guard<std::recursive_mutex> lock (s.mutex);
    return s.hostRunLoop != nullptr;
}

} // namespace Vst3Platform
} // namespace Quilvane
