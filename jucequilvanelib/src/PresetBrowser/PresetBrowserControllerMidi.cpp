// The chosen MIDI controller as the browser view shows it (its name, the link
// button, the focus state), and the return from playlist playback to the
// filtered results.

#include "PresetBrowser/PresetBrowserController.h"

#include "Preset/IPresetManager.h"

namespace Quilvane::JuceQuilvaneLib
{
void PresetBrowserController::SetControllerName(const std::string& name)
{
    mControllerName = name;
    if (mBrowserView != nullptr)
        mBrowserView->OnMidiControllerChanged();
}

void PresetBrowserController::SetMidiLinkButton(bool shown)
{
    if (mMidiLinkButton == shown)
        return;
    mMidiLinkButton = shown;
    if (mBrowserView != nullptr)
        mBrowserView->OnMidiControllerChanged();
}

void PresetBrowserController::SetMidiFocusState(std::int32_t state)
{
    if (mMidiFocusState == state)
        return;
    mMidiFocusState = state;
    if (mBrowserView != nullptr)
        mBrowserView->OnMidiFocusChanged();
}

PresetDataId PresetBrowserController::SwitchToFilterMode(bool refreshPanel)
{
    if (IsPlaylistLive() && mPlaylistController != nullptr)
        mPlaylistController->ExitPlaylists();
    const PresetDataId next = GetBrowsedPresetId();
    if (mPresetManager != nullptr)
        mPresetManager->SetFilterModeParameter(1.0f);
    if (refreshPanel && mBrowserView != nullptr)
    {
        mBrowserView->CloseFilterPanels();
        if (!mBrowserView->ShowsBanksOrLikedPresets())
            mBrowserView->OpenExplorePage();
    }
    return next;
}
} // namespace Quilvane::JuceQuilvaneLib
