#pragma once
// The process-wide screen-reader switch of the plug-in: when it is on, texts
// the controller announces are posted to the screen reader.

#include <string>

namespace Quilvane::WrapperLib::Accessibility
{
void SetEnabled(bool enabled);
bool IsEnabled();
/** Posts a text to the screen reader (medium priority) when the switch is on;
    the last text posted is kept. */
void Announce(const std::string& text);
std::string GetLastAnnouncement();
} // namespace Quilvane::WrapperLib::Accessibility
