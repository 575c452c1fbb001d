#include "UnloadProbe.h"

#include "DynamicLibrary.h"
#include "vst3platform/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>
#include <thread>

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

} // namespace

extern "C" __attribute__ ((visibility ("default"))) bool QlvnUnloadProbeQueueLateTeardown (const char* libraryPath,
                                                                                           UnloadProbeReport* report)
{
    static Witness last (report, &UnloadProbeReport::unloadFinished);
    Quilvane::Vst3Platform::AcquireMessageLoop ();
    static Witness first (report, &UnloadProbeReport::unloadStarted);

    auto library = std::make_shared<Quilvane::DynamicLibrary> ();
    if (!library->Load (libraryPath, false))
        return false;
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
