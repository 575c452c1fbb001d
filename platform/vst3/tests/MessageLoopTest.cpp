// The plug-in's message loop: our own message thread while no host run loop
// is attached, the host's run loop when one is, exceptions kept inside, and
// nothing of ours left running after the last release.

#include "vst3platform/MessageLoop.h"
#include "vst3platform/ModuleEntry.h"

#include "LogLinesCapture.h"
#include "ThreadCounting.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Quilvane::Vst3Platform;
using namespace std::chrono_literals;

namespace {

bool WaitFor (const std::function<bool ()>& condition, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = std::chrono::steady_clock::now () + limit;
    while (std::chrono::steady_clock::now () < end)
    {
        if (condition ())
            return true;
        std::this_thread::sleep_for (2ms);
    }
    return condition ();
}

// Counts its callbacks; throws from the chosen ones.
class CountingTimer : public juce::Timer
{
public:
    std::atomic<int> calls{0};
    int throwOnCall = -1;
    void timerCallback () override
    {
        if (++calls == throwOnCall)
            throw std::runtime_error ("timer failure");
    }
};

// Stops a timer on the message thread, where timers belong.
bool StopOnMessageThread (juce::Timer& timer)
{
    std::atomic<bool> stopped{false};
    juce::MessageManager::callAsync ([&] {
        timer.stopTimer ();
        stopped = true;
    });
    return WaitFor ([&] { return stopped.load (); });
}

// A host run loop as a host implements it: handlers registered per file
// descriptor and timers, run by the host's UI thread (here: the test).
class FakeRunLoop : public Steinberg::Linux::IRunLoop
{
public:
    std::mutex mutex;
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> fds;
    std::vector<Steinberg::Linux::ITimerHandler*> timers;
    std::atomic<int> refs{1};

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override
    {
        std::lock_guard<std::mutex> lock (mutex);
        fds.emplace_back (handler, fd);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
    {
        std::lock_guard<std::mutex> lock (mutex);
        std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> kept;
        for (const auto& entry : fds)
            if (entry.first != handler)
                kept.push_back (entry);
        fds = kept;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval) override
    {
        std::lock_guard<std::mutex> lock (mutex);
        timers.push_back (handler);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override
    {
        std::lock_guard<std::mutex> lock (mutex);
        std::vector<Steinberg::Linux::ITimerHandler*> kept;
        for (auto* timer : timers)
            if (timer != handler)
                kept.push_back (timer);
        timers = kept;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef () override { return ++refs; }
    Steinberg::uint32 PLUGIN_API release () override { return --refs; }

    // One turn of the host's loop: handlers of ready descriptors, then timers.
    void RunOnce ()
    {
        std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> ready;
        std::vector<Steinberg::Linux::ITimerHandler*> due;
        {
            std::lock_guard<std::mutex> lock (mutex);
            for (const auto& entry : fds)
            {
                pollfd p{entry.second, POLLIN, 0};
                if (::poll (&p, 1, 0) > 0)
                    ready.push_back (entry);
            }
            due = timers;
        }
        for (const auto& entry : ready)
            entry.first->onFDIsSet (entry.second);
        for (auto* timer : due)
            timer->onTimer ();
    }
};

// A host run loop that keeps its handlers in a list per descriptor and walks
// that list in place while it calls them, as JUCE's plug-in hosting does: an
// unregistration during the walk erases the list under it (an empty list goes
// with its map entry). Changes made during a walk are counted.
class ListWalkingRunLoop : public Steinberg::Linux::IRunLoop
{
public:
    std::map<int, std::vector<Steinberg::Linux::IEventHandler*>> handlers;
    std::vector<Steinberg::Linux::ITimerHandler*> timers;
    int walking = 0;
    int changedWhileWalking = 0;
    std::atomic<int> refs{1};

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override
    {
        changedWhileWalking += walking > 0 ? 1 : 0;
        handlers[fd].push_back (handler);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
    {
        changedWhileWalking += walking > 0 ? 1 : 0;
        for (auto entry = handlers.begin (); entry != handlers.end ();)
        {
            auto& list = entry->second;
            list.erase (std::remove (list.begin (), list.end (), handler), list.end ());
            entry = list.empty () ? handlers.erase (entry) : std::next (entry);
        }
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval) override
    {
        timers.push_back (handler);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove (timers.begin (), timers.end (), handler), timers.end ());
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef () override { return ++refs; }
    Steinberg::uint32 PLUGIN_API release () override { return --refs; }

    bool Watches (int fd) const { return handlers.count (fd) > 0; }

    // The descriptors' part of a turn: each ready one's list, walked in place.
    void RunDescriptors ()
    {
        std::vector<int> ready;
        for (const auto& [fd, list] : handlers)
        {
            pollfd p{fd, POLLIN, 0};
            if (::poll (&p, 1, 0) > 0)
                ready.push_back (fd);
        }
        for (int fd : ready)
        {
            ++walking;
            for (auto* handler : handlers[fd])
                handler->onFDIsSet (fd);
            --walking;
        }
    }
    // The timers' part of a turn.
    void RunTimers ()
    {
        const auto due = timers;
        for (auto* timer : due)
            timer->onTimer ();
    }
};

// Posts `call` and runs the host's descriptors until it ran; true when it ran
// inside the host's walk of a descriptor's handlers.
bool RunPostedCallThroughHost (ListWalkingRunLoop& host, const std::function<void ()>& call)
{
    bool ran = false;
    bool inWalk = false;
    juce::MessageManager::callAsync ([&] {
        inWalk = host.walking > 0;
        call ();
        ran = true;
    });
    for (int turn = 0; turn < 200 && !ran; ++turn)
    {
        host.RunDescriptors ();
        std::this_thread::sleep_for (1ms);
    }
    return ran && inWalk;
}

// How often a thread of this process has been switched out (it slept or was
// preempted): each wake-up of a sleeping thread counts one.
long SwitchesOf (long tid)
{
    std::ifstream status ("/proc/self/task/" + std::to_string (tid) + "/status");
    long total = 0;
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol (line.substr (line.find (':') + 1));
    return total;
}

} // namespace

TEST (MessageLoop, OwnThreadSleepsAtRestAndServesWhatArrivesWhileItSleeps)
{
    AcquireMessageLoop ();
    std::atomic<long> loopTid{0};
    juce::MessageManager::callAsync ([&] { loopTid = static_cast<long> (::syscall (SYS_gettid)); });
    ASSERT_TRUE (WaitFor ([&] { return loopTid.load () != 0; }));

    // Nothing posted, no timer, no descriptor ready: the thread stays asleep.
    std::this_thread::sleep_for (200ms);
    const long before = SwitchesOf (loopTid);
    std::this_thread::sleep_for (1000ms);
    EXPECT_LE (SwitchesOf (loopTid) - before, 2) << "the message thread woke with nothing to do";

    // A descriptor the toolkit is given while the thread sleeps, from another
    // thread, is watched from then on.
    const int fd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE (fd, 0);
    std::atomic<int> served{0};
    std::atomic<bool> onLoop{false};
    std::thread ([&] {
        juce::LinuxEventLoop::registerFdCallback (fd, [&] (int ready) {
            uint64_t value = 0;
            [[maybe_unused]] auto n = ::read (ready, &value, sizeof (value));
            onLoop = static_cast<long> (::syscall (SYS_gettid)) == loopTid.load ();
            served += static_cast<int> (value);
        });
    }).join ();
    std::this_thread::sleep_for (100ms);
    const uint64_t one = 1;
    ASSERT_EQ (::write (fd, &one, sizeof (one)), static_cast<ssize_t> (sizeof (one)));
    EXPECT_TRUE (WaitFor ([&] { return served.load () == 1; })) << "a descriptor added while the thread slept is not watched";
    EXPECT_TRUE (onLoop);

    // A message posted from another thread while it sleeps still runs.
    std::this_thread::sleep_for (100ms);
    std::atomic<bool> ran{false};
    std::thread ([&] { juce::MessageManager::callAsync ([&] { ran = true; }); }).join ();
    EXPECT_TRUE (WaitFor ([&] { return ran.load (); }));

    juce::LinuxEventLoop::unregisterFdCallback (fd);
    ::close (fd);
    ReleaseMessageLoop ();
}

TEST (MessageLoop, OwnThreadRunsPostedMessagesAndTimersAndLeavesNothingBehind)
{
    const std::size_t baseline = threads::SettledCount ();
    AcquireMessageLoop ();
    EXPECT_EQ (GetMessageLoopReferenceCount (), 1);
    EXPECT_TRUE (IsOwnMessageThreadRunning ());

    std::atomic<bool> ran{false};
    std::atomic<bool> onOtherThread{false};
    const auto testThread = std::this_thread::get_id ();
    juce::MessageManager::callAsync ([&] {
        onOtherThread = std::this_thread::get_id () != testThread && juce::MessageManager::getInstance ()->isThisTheMessageThread ();
        ran = true;
    });
    ASSERT_TRUE (WaitFor ([&] { return ran.load (); }));
    EXPECT_TRUE (onOtherThread);

    {
        CountingTimer timer;
        timer.startTimer (5);
        EXPECT_TRUE (WaitFor ([&] { return timer.calls >= 3; }));
        ASSERT_TRUE (StopOnMessageThread (timer));
    }

    ReleaseMessageLoop ();
    EXPECT_EQ (GetMessageLoopReferenceCount (), 0);
    EXPECT_FALSE (IsOwnMessageThreadRunning ());
    EXPECT_EQ (juce::MessageManager::getInstanceWithoutCreating (), nullptr);
    // The message thread and the toolkit's timer thread are gone.
    EXPECT_TRUE (WaitFor ([&] { return threads::Count () <= baseline; }, 2000ms)) << threads::Count () << " vs " << baseline;
}

TEST (MessageLoop, TheLastModuleExitWaitsForWorkLeftOnTheMessageThread)
{
    AcquireMessageLoop ();
    int token = 0;
    ASSERT_TRUE (ModuleEntry (&token));
    ASSERT_TRUE (ModuleEntry (&token));

    // A teardown the host did not wait for: still running when the host
    // unloads the module.
    std::atomic<bool> finished{false};
    BeginLateWork ();
    juce::MessageManager::callAsync ([&] {
        std::this_thread::sleep_for (300ms);
        finished = true;
        EndLateWork ();
    });
    EXPECT_TRUE (ModuleExit ());
    EXPECT_FALSE (finished) << "an exit that leaves the module loaded does not wait";
    EXPECT_TRUE (ModuleExit ());
    EXPECT_TRUE (finished) << "the last exit returned before the work had run";
    EXPECT_TRUE (WaitForLateWork (0));

    // On the message thread, where the work would have to run, nothing waits.
    std::atomic<int> answer{-1};
    BeginLateWork ();
    juce::MessageManager::callAsync ([&] {
        answer = WaitForLateWork (60000) ? 1 : 0;
        EndLateWork ();
    });
    EXPECT_TRUE (WaitFor ([&] { return answer.load () >= 0; }));
    EXPECT_EQ (answer.load (), 0);
    EXPECT_TRUE (WaitForLateWork (5000));
    ReleaseMessageLoop ();
}

TEST (MessageLoop, ASettleEndsTheThreadALateLastReleaseLeftRunning)
{
    const std::size_t baseline = threads::SettledCount ();
    AcquireMessageLoop ();
    // A teardown the host did not wait for: it makes the last release from
    // one of the thread's own callbacks, which can only ask the thread to stop.
    std::atomic<bool> released{false};
    BeginLateWork ();
    juce::MessageManager::callAsync ([&] {
        std::this_thread::sleep_for (200ms);
        ReleaseMessageLoop ();
        released = true;
        EndLateWork ();
    });
    EXPECT_TRUE (SettleMessageLoop (5000));
    EXPECT_TRUE (released) << "the settle returned before the late work had run";
    EXPECT_EQ (GetMessageLoopReferenceCount (), 0);
    EXPECT_FALSE (IsOwnMessageThreadRunning ());
    // The toolkit the late release had to leave in place is shut down too:
    // neither the message thread nor the toolkit's timer thread is left.
    EXPECT_EQ (juce::MessageManager::getInstanceWithoutCreating (), nullptr);
    EXPECT_TRUE (WaitFor ([&] { return threads::Count () <= baseline; }, 2000ms)) << threads::Count () << " vs " << baseline;

    // While references remain, a settle waits for late work only, and the loop runs on.
    AcquireMessageLoop ();
    EXPECT_TRUE (SettleMessageLoop (0));
    EXPECT_TRUE (IsOwnMessageThreadRunning ());
    std::atomic<bool> ran{false};
    juce::MessageManager::callAsync ([&] { ran = true; });
    EXPECT_TRUE (WaitFor ([&] { return ran.load (); }));
    ReleaseMessageLoop ();
    EXPECT_FALSE (IsOwnMessageThreadRunning ());
}

TEST (MessageLoop, ReferencesAreCountedAndTheLoopComesBackAfterAFullRelease)
{
    for (int round = 0; round < 3; ++round)
    {
        AcquireMessageLoop ();
        AcquireMessageLoop ();
        ReleaseMessageLoop ();
        EXPECT_TRUE (IsOwnMessageThreadRunning ());
        std::atomic<int> ran{0};
        juce::MessageManager::callAsync ([&] { ++ran; });
        EXPECT_TRUE (WaitFor ([&] { return ran == 1; })) << "round " << round;
        ReleaseMessageLoop ();
        EXPECT_FALSE (IsOwnMessageThreadRunning ());
        ReleaseMessageLoop (); // one too many: ignored
        EXPECT_EQ (GetMessageLoopReferenceCount (), 0);
    }
}

TEST (MessageLoop, ExceptionsFromPostedActionsAndTimersAreLoggedNotPropagated)
{
    testsupport::LogLinesCapture capture ({"gui"});
    REQUIRE_LOG_LINES (capture);
    AcquireMessageLoop ();

    std::atomic<bool> after{false};
    juce::MessageManager::callAsync ([] { throw std::runtime_error ("posted failure"); });
    juce::MessageManager::callAsync ([] { throw 42; });
    juce::MessageManager::callAsync ([&] { after = true; });
    ASSERT_TRUE (WaitFor ([&] { return after.load (); }));
    EXPECT_EQ (capture.LinesWith ("posted failure").size (), 1u);
    EXPECT_EQ (capture.LinesWith ("unknown exception").size (), 1u);

    {
        CountingTimer timer;
        timer.throwOnCall = 2;
        timer.startTimer (5);
        // The timer keeps running after its failing call.
        EXPECT_TRUE (WaitFor ([&] { return timer.calls >= 5; }));
        ASSERT_TRUE (StopOnMessageThread (timer));
    }
    EXPECT_EQ (capture.LinesWith ("timer failure").size (), 1u);
    EXPECT_TRUE (IsOwnMessageThreadRunning ());
    ReleaseMessageLoop ();
}

TEST (MessageLoop, HostRunLoopTakesOverDispatchingAndHandsItBack)
{
    const std::size_t baseline = threads::SettledCount ();
    FakeRunLoop host;
    EXPECT_FALSE (AttachHostRunLoop (&host)); // no instance holds the loop yet
    EXPECT_FALSE (IsHostRunLoopAttached ());
    AcquireMessageLoop ();
    ASSERT_TRUE (AttachHostRunLoop (&host));
    EXPECT_TRUE (IsHostRunLoopAttached ());
    EXPECT_FALSE (IsOwnMessageThreadRunning ());
    {
        std::lock_guard<std::mutex> lock (host.mutex);
        EXPECT_FALSE (host.fds.empty ());
        EXPECT_EQ (host.timers.size (), 1u);
    }
    EXPECT_TRUE (juce::MessageManager::getInstance ()->isThisTheMessageThread ());

    // A second run loop is refused while one is attached; the same one nests.
    FakeRunLoop other;
    EXPECT_FALSE (AttachHostRunLoop (&other));
    EXPECT_TRUE (AttachHostRunLoop (&host));
    DetachHostRunLoop ();
    EXPECT_TRUE (IsHostRunLoopAttached ());

    // Posted work runs on the host's thread when the host runs its loop.
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    juce::MessageManager::callAsync ([&] {
        ranOn = std::this_thread::get_id ();
        ran = true;
    });
    juce::MessageManager::callAsync ([] { throw std::runtime_error ("host-side failure"); });
    for (int i = 0; i < 200 && !ran; ++i)
    {
        host.RunOnce ();
        std::this_thread::sleep_for (1ms);
    }
    ASSERT_TRUE (ran);
    EXPECT_EQ (ranOn, std::this_thread::get_id ());
    EXPECT_NO_THROW (for (int i = 0; i < 5; ++i) host.RunOnce ());

    // Detached: handlers leave the host, our thread dispatches again.
    DetachHostRunLoop ();
    EXPECT_FALSE (IsHostRunLoopAttached ());
    {
        std::lock_guard<std::mutex> lock (host.mutex);
        EXPECT_TRUE (host.fds.empty ());
        EXPECT_TRUE (host.timers.empty ());
    }
    EXPECT_EQ (host.refs.load (), 1);
    EXPECT_TRUE (IsOwnMessageThreadRunning ());
    std::atomic<bool> ranAgain{false};
    juce::MessageManager::callAsync ([&] { ranAgain = std::this_thread::get_id () != ranOn; });
    EXPECT_TRUE (WaitFor ([&] { return ranAgain.load (); }));

    // The last release while attached also lets go of the host's loop.
    ASSERT_TRUE (AttachHostRunLoop (&host));
    ReleaseMessageLoop ();
    EXPECT_FALSE (IsHostRunLoopAttached ());
    EXPECT_EQ (host.refs.load (), 1);
    {
        std::lock_guard<std::mutex> lock (host.mutex);
        EXPECT_TRUE (host.fds.empty ());
        EXPECT_TRUE (host.timers.empty ());
    }
    EXPECT_FALSE (IsOwnMessageThreadRunning ());
    EXPECT_TRUE (WaitFor ([&] { return threads::Count () <= baseline; }, 2000ms)) << threads::Count () << " vs " << baseline;
}

// A callback the host runs for one of our descriptors (a posted call taken
// from the toolkit's message queue) that adds or removes a descriptor of the
// toolkit, as a drain going to sleep or torn down does: the host's lists are
// not touched during its walk, and the host's next timer call takes the set in.
TEST (MessageLoop, DescriptorsChangedWhileTheHostWalksItsHandlersJoinItsLoopAtItsTimerCall)
{
    ListWalkingRunLoop host;
    AcquireMessageLoop ();
    ASSERT_TRUE (AttachHostRunLoop (&host));
    const int added = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE (added, 0);
    int served = 0;
    struct Change
    {
        const char* name;
        std::function<void ()> apply;
        bool watchedAfter;
    };
    const Change changes[] = {
        {"a descriptor added",
         [&] {
             juce::LinuxEventLoop::registerFdCallback (added, [&] (int fd) {
                 eventfd_t count = 0;
                 eventfd_read (fd, &count);
                 ++served;
             });
         },
         true},
        {"a descriptor removed", [&] { juce::LinuxEventLoop::unregisterFdCallback (added); }, false},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE (change.name);
        ASSERT_TRUE (RunPostedCallThroughHost (host, change.apply))
            << "the posted call did not run inside the host's walk";
        EXPECT_EQ (0, host.changedWhileWalking) << "the host's lists changed while it walked them";
        host.RunTimers ();
        EXPECT_EQ (change.watchedAfter, host.Watches (added));
        // Written, the descriptor is served through the host while it is watched.
        const int before = served;
        ASSERT_EQ (0, eventfd_write (added, 1));
        host.RunDescriptors ();
        EXPECT_EQ (before + (change.watchedAfter ? 1 : 0), served);
        EXPECT_EQ (0, host.changedWhileWalking);
    }

    // Removed and closed inside a walk (a drain torn down by a posted call):
    // the close waits until the host's timer call has taken the descriptor
    // out, so the host never polls a closed number that may be reused.
    const auto isOpen = [] (int fd) { return ::fcntl (fd, F_GETFD) != -1; };
    const auto hostHoldsOnlyOpen = [&] {
        return std::all_of (host.handlers.begin (), host.handlers.end (),
                            [&] (const auto& entry) { return isOpen (entry.first); });
    };
    const int closing = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE (closing, 0);
    juce::LinuxEventLoop::registerFdCallback (closing, [] (int) {});
    ASSERT_TRUE (host.Watches (closing));
    bool closedInWalk = false;
    juce::MessageManager::callAsync ([&] {
        closedInWalk = host.walking > 0;
        juce::LinuxEventLoop::unregisterFdCallback (closing);
        CloseRemovedDescriptor (closing);
    });
    for (int turn = 0; turn < 200 && !closedInWalk; ++turn)
    {
        host.RunDescriptors ();
        EXPECT_TRUE (hostHoldsOnlyOpen ()) << "turn " << turn;
        std::this_thread::sleep_for (1ms);
    }
    ASSERT_TRUE (closedInWalk) << "the posted call was not taken through a descriptor";
    EXPECT_TRUE (host.Watches (closing));
    EXPECT_TRUE (hostHoldsOnlyOpen ()) << "a descriptor the host still polls was closed";
    host.RunTimers ();
    EXPECT_FALSE (host.Watches (closing));
    EXPECT_FALSE (isOpen (closing)) << "the timer call left the descriptor open";
    EXPECT_EQ (0, host.changedWhileWalking);
    // Outside a walk nothing waits: removed and closed at once.
    const int direct = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE (direct, 0);
    juce::LinuxEventLoop::registerFdCallback (direct, [] (int) {});
    juce::LinuxEventLoop::unregisterFdCallback (direct);
    CloseRemovedDescriptor (direct);
    EXPECT_FALSE (host.Watches (direct));
    EXPECT_FALSE (isOpen (direct));

    DetachHostRunLoop ();
    // Without a host run loop: closed at once as well.
    const int ownThread = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE (ownThread, 0);
    CloseRemovedDescriptor (ownThread);
    EXPECT_FALSE (isOpen (ownThread));
    ReleaseMessageLoop ();
    ::close (added);
    EXPECT_TRUE (host.handlers.empty ());
    EXPECT_EQ (1, host.refs.load ());
}

// The last detach asked for by a call the host runs for one of our descriptors
// (a view released off the host's UI thread): the host's lists are not touched
// during its walk; its next timer call detaches, and our own thread takes the
// messages again.
TEST (MessageLoop, ADetachInsideTheHostsWalkRunsAtItsTimerCall)
{
    ListWalkingRunLoop host;
    AcquireMessageLoop ();
    ASSERT_TRUE (AttachHostRunLoop (&host));
    ASSERT_TRUE (RunPostedCallThroughHost (host, [] { DetachHostRunLoop (); }))
        << "the posted call did not run inside the host's walk";
    EXPECT_EQ (0, host.changedWhileWalking) << "the host's lists changed while it walked them";
    EXPECT_TRUE (IsHostRunLoopAttached ());
    host.RunTimers ();
    EXPECT_FALSE (IsHostRunLoopAttached ());
    EXPECT_TRUE (host.handlers.empty ());
    EXPECT_TRUE (host.timers.empty ());
    EXPECT_TRUE (IsOwnMessageThreadRunning ());
    std::atomic<bool> served{false};
    juce::MessageManager::callAsync ([&] { served = true; });
    EXPECT_TRUE (WaitFor ([&] { return served.load (); }, 2000ms)) << "our own thread does not serve the messages";
    ReleaseMessageLoop ();
    EXPECT_EQ (1, host.refs.load ());
}
