#pragma once
// Stand-in of the process-wide default look-and-feel: created once, under a
// mutex, on first request and kept for the life of the module. The GUI
// toolkit's drawing side comes with the editor; this keeps the process-wide
// accessibility switch the look-and-feel carries.

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class ALookAndFeel
{
public:
    /** The process-wide instance (created on first use). */
    static ALookAndFeel& GetInstance();
    /** Makes the instance the toolkit's default look-and-feel. */
    static void InstallAsDefault();
    static bool IsInstalled();
    static void SetAccessibilityEnabled(bool enabled);
    static bool IsAccessibilityEnabled();
    /** Posts a text to the screen reader (medium priority) when accessibility is on; the
        toolkit's announcement comes with the editor, this keeps the last text posted. */
    static void Announce(const std::string& text);
    static std::string GetLastAnnouncement();

private:
    ALookAndFeel() = default;
};
} // namespace Quilvane::JuceQuilvaneLib
