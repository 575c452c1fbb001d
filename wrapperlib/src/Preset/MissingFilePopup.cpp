#include "Preset/MissingFilePopup.h"

#include "Preset/IPresetManager.h"
#include "PresetBrowser/BrowserViewState.h"
#include "PresetBrowser/IBrowserCore.h"

namespace Quilvane::WrapperLib
{
std::function<void(const JuceQuilvaneLib::IPresetManager*)> MakeMissingFilePopupJob()
{
    return [](const JuceQuilvaneLib::IPresetManager* manager) {
        if (manager == nullptr)
            return;
        JuceQuilvaneLib::IBrowserCore& browser = JuceQuilvaneLib::RequireBrowserCore(*manager);
        // The popup is the panel's: a panel on a page not built yet is built for it.
        browser.View().MakeBrowserView();
        if (JuceQuilvaneLib::IPresetBrowserPanel* panel = browser.View().GetPresetBrowser())
            panel->DisplayMissingFilePopup(
                "Some files are missing\nSoftware can be used but you might miss some content.");
    };
}
} // namespace Quilvane::WrapperLib
