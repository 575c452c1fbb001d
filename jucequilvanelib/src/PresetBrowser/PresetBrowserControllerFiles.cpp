// The small services the toolbar asks of the controller.

#include "PresetBrowser/PresetBrowserController.h"

namespace Quilvane::JuceQuilvaneLib
{
void PresetBrowserController::RefreshHardwareDisplay(bool full)
{
    if (IOutputHWManager* output = GetOutputHWManager())
        output->RefreshDisplay(full);
}
} // namespace Quilvane::JuceQuilvaneLib
