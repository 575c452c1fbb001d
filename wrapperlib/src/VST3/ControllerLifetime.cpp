#include "VST3/ControllerLifetime.h"

#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"

#include "ALookAndFeel.h"

#include "CLog.h"
#include "Resources.h"

#include "vst3platform/MessageLoop.h"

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

std::mutex sFirstCtorMutex;
std::int32_t sFirstCtorCount = 0;

std::vector<const ControllerLifecycle*>& Running()
{
    static std::vector<const ControllerLifecycle*> running;
    return running;
}

const std::chrono::steady_clock::time_point sBundleLoadTime = std::chrono::steady_clock::now();

/** Frees the process-wide records that the controllers filled (descriptors,
    processor list, resource lookup, logger) when the module is unloaded: a
    host that loads and unloads the bundle repeatedly must get its memory back.
    Nothing is freed while a controller still lives. */
struct ModuleStateRelease
{
    ~ModuleStateRelease()
    {
        {
            std::lock_guard<std::mutex> lock(sInitFirstMutex);
            if (sControllerCount != 0)
                return;
        }
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        Resources::DestroyInstance();
        CLog::DestroyInstance();
    }
} sModuleStateRelease;
} // namespace

BaseControllerInitFirst::BaseControllerInitFirst()
{
    std::lock_guard<std::mutex> lock(sInitFirstMutex);
    // The plug-in's message loop: the first reference initialises the GUI
    // toolkit (its message manager) and starts the thread that runs timers
    // and posted messages until a host run loop takes over. The loop holds the
    // plug-in's only toolkit initialiser.
    Vst3Platform::AcquireMessageLoop();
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
    CLog::AddUser(&Resources::FindLogConf);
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
std::size_t Register(const ControllerLifecycle* controller)
{
    const std::size_t before = Running().size();
    Running().push_back(controller);
    return before;
}

void Unregister(const ControllerLifecycle* controller)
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

std::size_t Count()
{
    return Running().size();
}

bool Contains(const ControllerLifecycle* controller)
{
    const auto& running = Running();
    return std::find(running.begin(), running.end(), controller) != running.end();
}
} // namespace RunningControllers

namespace
{
/** Set while the shared look-and-feel is the toolkit's default (message thread only). */
bool sDefaultLookAndFeelInstalled = false;
} // namespace

void InstallDefaultLookAndFeel()
{
    if (sDefaultLookAndFeelInstalled)
        return;
    juce::LookAndFeel::setDefaultLookAndFeel(CSingleton<JuceQuilvaneLib::ALookAndFeel>::GetInstance());
    sDefaultLookAndFeelInstalled = true;
}

void ReleaseGUIToolkit(const ControllerLifecycle* controller)
{
    if (!RunningControllers::Contains(controller))
        return;
    RunningControllers::Unregister(controller);
    // The last plug-in instance of the process takes the shared look-and-feel
    // (and with it the colour and font registries) away.
    if (RunningControllers::Count() == 0 && CSingleton<JuceQuilvaneLib::ALookAndFeel>::Exists())
    {
        if (sDefaultLookAndFeelInstalled)
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        sDefaultLookAndFeelInstalled = false;
        CSingleton<JuceQuilvaneLib::ALookAndFeel>::DestroyInstance();
    }
}

std::chrono::steady_clock::time_point GetBundleLoadTime()
{
    return sBundleLoadTime;
}
} // namespace Quilvane::WrapperLib
