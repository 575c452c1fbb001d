#include "VST3/standins/ALookAndFeel.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
std::mutex sMutex;
std::atomic<bool> sInstalled{false};
std::atomic<bool> sAccessibility{false};
std::string sLastAnnouncement;
} // namespace

ALookAndFeel& ALookAndFeel::GetInstance()
{
    std::lock_guard<std::mutex> lock(sMutex);
    // Destroyed with the module, so an unloaded bundle leaves nothing behind.
    static ALookAndFeel instance;
    return instance;
}

void ALookAndFeel::InstallAsDefault()
{
    GetInstance();
    sInstalled = true;
}

bool ALookAndFeel::IsInstalled()
{
    return sInstalled;
}
void ALookAndFeel::SetAccessibilityEnabled(bool enabled)
{
    sAccessibility = enabled;
}
bool ALookAndFeel::IsAccessibilityEnabled()
{
    return sAccessibility;
}

void ALookAndFeel::Announce(const std::string& text)
{
    if (!sAccessibility)
        return;
    std::lock_guard<std::mutex> lock(sMutex);
    sLastAnnouncement = text;
}

std::string ALookAndFeel::GetLastAnnouncement()
{
    std::lock_guard<std::mutex> lock(sMutex);
    return sLastAnnouncement;
}
} // namespace Quilvane::JuceQuilvaneLib
