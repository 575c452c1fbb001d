// The editor's "liked presets" command: the toolbar's liked button and the tag
// panel's button are clicked as a user would, then the list shows the liked
// presets and the query runs again.

#include "PresetBrowser/gui/LikedPresets.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/gui/ToolkitInput.h"
#include "PresetBrowser/BrowserViewState.h"

namespace Quilvane::JuceQuilvaneLib
{
void ShowLikedPresets(IBrowserCore& browser)
{
    if (IBrowserToolbar* toolbar = browser.View().GetToolbar())
        SimulateClick(toolbar->GetLikedPresetsButton());
    browser.SetListMode(PresetBrowserModel::kListLiked, true);
    if (IPresetBrowserView* view = browser.View().GetBrowserView())
        if (juce::Component* tagButton = view->GetTagPanelButton())
        {
            SimulateClick(tagButton);
            if (TagsController* tags = view->GetTagPanelTags())
                tags->SetCurrentTag("Liked");
            view->SetTagPanelRow(-1);
        }
    browser.RunFilterQuery(true, true);
}
} // namespace Quilvane::JuceQuilvaneLib
