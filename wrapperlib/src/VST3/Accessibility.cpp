#include "VST3/Accessibility.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <mutex>

namespace Quilvane::WrapperLib::Accessibility
{
namespace
{
std::mutex sMutex;
std::atomic<bool> sEnabled{false};
std::string sLastAnnouncement;
} // namespace

void SetEnabled(bool enabled)
{
    sEnabled = enabled;
}

bool IsEnabled()
{
    return sEnabled;
}

void Announce(const std::string& text)
{
    if (!sEnabled)
        return;
    {
        std::lock_guard<std::mutex> lock(sMutex);
        sLastAnnouncement = text;
    }
    juce::AccessibilityHandler::postAnnouncement(juce::String::fromUTF8(text.c_str()),
                                                 juce::AccessibilityHandler::AnnouncementPriority::medium);
}

std::string GetLastAnnouncement()
{
    std::lock_guard<std::mutex> lock(sMutex);
    return sLastAnnouncement;
}
} // namespace Quilvane::WrapperLib::Accessibility
