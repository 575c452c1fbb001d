#include "VST3/standins/ALookAndFeel.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
std::mutex sMutex;
std::atomic<bool> sInstalled{false};
std::atomic<bool> sAccessibility{false};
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

bool ALookAndFeel::IsInstalled() { return sInstalled; }
void ALookAndFeel::SetAccessibilityEnabled(bool enabled) { sAccessibility = enabled; }
bool ALookAndFeel::IsAccessibilityEnabled() { return sAccessibility; }
} // namespace Quilvane::JuceQuilvaneLib
