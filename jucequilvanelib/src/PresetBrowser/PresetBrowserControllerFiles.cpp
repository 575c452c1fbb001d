// The preset file kinds that the toolbar configures, and the small services
// the toolbar asks of the controller.

#include "PresetBrowser/PresetBrowserController.h"

namespace Quilvane::JuceQuilvaneLib
{
std::string PresetBrowserController::GetPresetFileWildcards()
{
    std::string wildcards;
    if (!mPresetExtension.empty())
        wildcards = "*." + mPresetExtension;
    if (!mSecondPresetExtension.empty())
        wildcards += (wildcards.empty() ? "*." : ";*.") + mSecondPresetExtension;
    mPresetFileWildcards = wildcards;
    return wildcards;
}

void PresetBrowserController::RefreshHardwareDisplay(bool full)
{
    if (IOutputHWManager* output = GetOutputHWManager())
        output->RefreshDisplay(full);
}
} // namespace Quilvane::JuceQuilvaneLib
