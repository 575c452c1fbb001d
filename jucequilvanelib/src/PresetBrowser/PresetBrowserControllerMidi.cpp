// The return from playlist playback to the filtered results.

#include "PresetBrowser/PresetBrowserController.h"

#include "Preset/IPresetManager.h"

namespace Quilvane::JuceQuilvaneLib
{
PresetDataId PresetBrowserController::SwitchToFilterMode(bool refreshPanel)
{
    if (IsPlaylistLive() && mPlaylistController != nullptr)
        mPlaylistController->ExitPlaylists();
    const PresetDataId next = mStepping.GetBrowsedPresetId();
    if (mPresetManager != nullptr)
        mPresetManager->SetFilterModeParameter(1.0f);
    if (refreshPanel && mView.GetBrowserView() != nullptr)
    {
        mView.GetBrowserView()->CloseFilterPanels();
        if (!mView.GetBrowserView()->ShowsBanksOrLikedPresets())
            mView.GetBrowserView()->OpenExplorePage();
    }
    return next;
}
} // namespace Quilvane::JuceQuilvaneLib
