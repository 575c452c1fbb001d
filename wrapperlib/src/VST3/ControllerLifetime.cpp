#include "VST3/ControllerLifetime.h"

#include "CLog.h"

#include "vst3platform/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <mutex>

namespace Quilvane::WrapperLib
{
namespace
{
// Controllers are created and destroyed on the host's main thread; the mutex
// only protects against hosts that break that rule.
std::mutex sInitFirstMutex;
std::int32_t sControllerCount = 0;

/** The toolkit initialiser kept for the life of the process (see the constructor). */
juce::ScopedJuceInitialiser_GUI* sKeptToolkit = nullptr;

std::mutex sFirstCtorMutex;
std::int32_t sFirstCtorCount = 0;

std::vector<BaseController*>& Running()
{
    static std::vector<BaseController*> running;
    return running;
}

const std::chrono::steady_clock::time_point sBundleLoadTime = std::chrono::steady_clock::now();
} // namespace

BaseControllerInitFirst::BaseControllerInitFirst()
{
    std::lock_guard<std::mutex> lock(sInitFirstMutex);
    // The plug-in's message loop: the first reference creates the toolkit's
    // message manager and the thread that runs timers and posted messages
    // until a host run loop takes over.
    Vst3Platform::AcquireMessageLoop();
    // Objects of the process that hold the toolkit's initialiser (the
    // process-data manager does) must never be the last ones to let it go:
    // that would delete the message manager under the running message loop,
    // which alone decides when the toolkit shuts down. One initialiser is kept
    // for the life of the process.
    if (sKeptToolkit == nullptr)
        sKeptToolkit = new juce::ScopedJuceInitialiser_GUI();
    ++sControllerCount;
}

BaseControllerInitFirst::~BaseControllerInitFirst()
{
    std::lock_guard<std::mutex> lock(sInitFirstMutex);
    if (sControllerCount > 0)
        --sControllerCount;
    // The last reference deletes the toolkit's shut-down objects (its timer
    // thread among them) and the message manager, so that no thread of the
    // toolkit outlives the last controller.
    Vst3Platform::ReleaseMessageLoop();
}

std::int32_t BaseControllerInitFirst::GetControllerCount()
{
    std::lock_guard<std::mutex> lock(sInitFirstMutex);
    return sControllerCount;
}

namespace FirstCtorLastDtor
{
std::int32_t OnConstruct()
{
    std::lock_guard<std::mutex> lock(sFirstCtorMutex);
    CLog::AddUser();
    return ++sFirstCtorCount;
}

void OnDestruct(const char* text)
{
    std::lock_guard<std::mutex> lock(sFirstCtorMutex);
    if (sFirstCtorCount > 0)
        --sFirstCtorCount;
    if (sFirstCtorCount == 0)
        CLog::LogParts("exit", CLog::kDebug, text);
    CLog::RemoveUser();
}

std::int32_t GetCount()
{
    std::lock_guard<std::mutex> lock(sFirstCtorMutex);
    return sFirstCtorCount;
}
} // namespace FirstCtorLastDtor

namespace RunningControllers
{
std::size_t Register(BaseController* controller)
{
    const std::size_t before = Running().size();
    Running().push_back(controller);
    return before;
}

void Unregister(BaseController* controller)
{
    auto& running = Running();
    const auto found = std::find(running.begin(), running.end(), controller);
    if (found != running.end())
        running.erase(found);
    if (!running.empty())
        CLog::LogParts("gui", CLog::kError, "JUCE shutdowned asked, still ", running.size(), " running.");
    else
        CLog::LogParts("gui", CLog::kNotice, "JUCE SHUTDOWN GUI ", running.size(), " instance");
}

std::size_t Count() { return Running().size(); }

bool Contains(const BaseController* controller)
{
    const auto& running = Running();
    return std::find(running.begin(), running.end(), controller) != running.end();
}
} // namespace RunningControllers

std::chrono::steady_clock::time_point GetBundleLoadTime() { return sBundleLoadTime; }
} // namespace Quilvane::WrapperLib
