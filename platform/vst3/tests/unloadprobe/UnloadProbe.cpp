#include "UnloadProbe.h"

#include "DynamicLibrary.h"
#include "vst3platform/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Marks one field of the report when the module's static objects are
// destroyed. Statics go in the reverse order of their construction: one made
// before the message loop's state is destroyed after it, one made after it
// before it.
class Witness
{
public:
    Witness (UnloadProbeReport* report, std::atomic<int> UnloadProbeReport::*field)
        : mReport (report), mField (field) {}
    ~Witness () { (mReport->*mField) = 1; }

private:
    UnloadProbeReport* mReport;
    std::atomic<int> UnloadProbeReport::*mField;
};

// A host's run loop that only keeps what is registered with it; its owner
// runs the handlers of one descriptor. Destroyed, it reports what it still
// holds.
class ProbeRunLoop final : public Steinberg::Linux::IRunLoop
{
public:
    explicit ProbeRunLoop (UnloadProbeReport* report)
        : mReport (report) {}
    ~ProbeRunLoop ()
    {
        mReport->hostHandlersLeft = static_cast<int> (mHandlers.size ());
        mReport->hostTimersLeft = mTimers;
        mReport->hostReferencesLeft = mReferences;
        mReport->hostRegistrationsAfterUnload = mRegistrationsAfterUnload;
    }

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override
    {
        mHandlers.emplace_back (handler, fd);
        CountIfUnloading ();
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
    {
        std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> kept;
        for (const auto& entry : mHandlers)
            if (entry.first != handler)
                kept.push_back (entry);
        mHandlers = kept;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler*,
                                                 Steinberg::Linux::TimerInterval) override
    {
        ++mTimers;
        CountIfUnloading ();
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler*) override
    {
        if (mTimers > 0)
            --mTimers;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef () override { return static_cast<Steinberg::uint32> (++mReferences + 1); }
    Steinberg::uint32 PLUGIN_API release () override { return static_cast<Steinberg::uint32> (--mReferences + 1); }

    // Runs the handlers registered for `fd` (on a copy: they may change the list).
    bool Serve (int fd)
    {
        const auto handlers = mHandlers;
        bool served = false;
        for (const auto& entry : handlers)
            if (entry.second == fd)
            {
                entry.first->onFDIsSet (fd);
                served = true;
            }
        return served;
    }

private:
    void CountIfUnloading ()
    {
        if (mReport->unloadStarted.load () != 0)
            ++mRegistrationsAfterUnload;
    }

    UnloadProbeReport* mReport;
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> mHandlers;
    int mTimers = 0;
    int mRegistrationsAfterUnload = 0;
    // Taken by the message loop (the owner's own is not counted).
    int mReferences = 0;
};

// Records on which thread the toolkit shuts down.
class WatchesTheShutdownThread final : public juce::DeletedAtShutdown
{
public:
    explicit WatchesTheShutdownThread (UnloadProbeReport* report)
        : mReport (report) {}
    ~WatchesTheShutdownThread () override
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating ();
        mReport->shutdownOnMessageThread = manager != nullptr && manager->isThisTheMessageThread () ? 1 : 0;
    }

private:
    UnloadProbeReport* mReport;
};

// Hands a descriptor back to the message loop when the toolkit shuts down.
class HandsBackAtShutdown final : public juce::DeletedAtShutdown
{
public:
    HandsBackAtShutdown (int fd, UnloadProbeReport* report)
        : mFd (fd), mReport (report) {}
    ~HandsBackAtShutdown () override
    {
        Quilvane::Vst3Platform::CloseRemovedDescriptor (mFd);
        mReport->descriptorHandedBack = 1;
    }

private:
    int mFd;
    UnloadProbeReport* mReport;
};

} // namespace

extern "C" __attribute__ ((visibility ("default"))) int QlvnUnloadProbeCloseAtToolkitShutdown (UnloadProbeReport* report)
{
    static Witness last (report, &UnloadProbeReport::unloadFinished);
    // Made before the message loop's state, so destroyed after it.
    static ProbeRunLoop host (report);
    Quilvane::Vst3Platform::AcquireMessageLoop ();
    static Witness first (report, &UnloadProbeReport::unloadStarted);
    if (!Quilvane::Vst3Platform::AttachHostRunLoop (&host))
        return -1;
    const int served = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    const int added = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    const int handedBack = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (served < 0 || added < 0 || handedBack < 0)
        return -1;
    juce::LinuxEventLoop::registerFdCallback (served, [added] (int fd) {
        eventfd_t count = 0;
        [[maybe_unused]] const int got = eventfd_read (fd, &count);
        juce::LinuxEventLoop::registerFdCallback (added, [] (int) {});
    });
    if (eventfd_write (served, 1) != 0 || !host.Serve (served))
        return -1;
    new HandsBackAtShutdown (handedBack, report);
    // Neither the reference nor the host's loop is let go: the module is
    // unloaded with both held.
    return handedBack;
}

extern "C" __attribute__ ((visibility ("default"))) bool QlvnUnloadProbeQueueLateTeardown (const char* libraryPath,
                                                                                           UnloadProbeReport* report)
{
    static Witness last (report, &UnloadProbeReport::unloadFinished);
    Quilvane::Vst3Platform::AcquireMessageLoop ();
    static Witness first (report, &UnloadProbeReport::unloadStarted);

    auto library = std::make_shared<Quilvane::DynamicLibrary> ();
    if (!library->Load (libraryPath, false))
        return false;
    new WatchesTheShutdownThread (report);
    juce::MessageManager::callAsync ([library, report] () mutable {
        report->workStarted = 1;
        // Waits until the module is unloading, bounded so that a test that
        // never unloads the module does not keep the thread forever.
        const auto end = std::chrono::steady_clock::now () + std::chrono::seconds (60);
        while (report->unloadStarted.load () == 0 && std::chrono::steady_clock::now () < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        library.reset ();
        report->libraryReleased = 1;
    });
    // The reference is never released: the module is unloaded with it held.
    return true;
}
