#pragma once
// The current preset among the result rows, stepping through them (the pending
// row a hardware encoder or the keys move, or the live playlist's entries) and
// the load requests handed to the preset manager. The rows and the current
// preset are the model's; this part keeps them in step with what is loaded.

#include "Preset/PresetData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class BrowserViewState;
class CategoryBrowsing;
class IPlaylistController;
class IPresetManager;
class PresetBrowserModel;

/** What stepping and loading ask of the browser they belong to. */
class IPresetSteppingHost
{
public:
    virtual ~IPresetSteppingHost() = default;
    /** The preset manager that loads; null without one. */
    virtual IPresetManager* GetPresetManager() const = 0;
    virtual IPlaylistController* GetPlaylistController() const = 0;
    virtual bool IsPlaylistLive() const = 0;
    /** The preset manager's presets folder; empty when there is no manager. */
    virtual std::string GetPresetManagerFolder() const = 0;
    virtual bool KeepsSelectionVisible() const = 0;
    /** Hooks of a product: a load is about to be asked for, the browsed row moved, the
        information panel has just rewritten the loaded preset's file. */
    virtual void OnPreLoadPreset(const std::string& path) { (void)path; }
    virtual void OnBrowseMoved() {}
    virtual bool IsPresetInfoJustEdited() const { return false; }
};

class PresetStepping
{
public:
    /** `presetsFolder` and `instrumentKey` are the browser's, read when used. */
    PresetStepping(IPresetSteppingHost& host, PresetBrowserModel& model, BrowserViewState& view,
                   CategoryBrowsing& browsing, const std::string& presetsFolder, const std::int32_t& instrumentKey);
    PresetStepping(const PresetStepping&) = delete;
    PresetStepping& operator=(const PresetStepping&) = delete;

    // ---- The current preset
    void SetCurrentPreset(const PresetDataId& id, const std::string& path, std::int32_t row);
    std::vector<std::string> GetPresetPathsFromRows(const std::vector<std::int32_t>& rows) const;
    bool SelectPresetByPath(const std::string& path);
    void ResetCurrentPresetSelection();
    PresetDataId GetLoadedPresetId() const;

    // ---- Loading
    bool LoadPresetAtIndex(std::int32_t index);
    /** A load request for a file (a relative path that names nothing is taken under the presets
        folder). */
    bool LoadPresetFromPath(std::int32_t secondOption, std::int32_t playlistOption, const std::string& path,
                            std::int32_t loadMode);
    /** Removes part 1 or 2 from the current preset (a part load without a file); false
        for another part or when nothing was asked of the preset manager. */
    bool RemovePartFromCurrentPreset(std::int32_t part)
    {
        return (part == 1 || part == 2) && LoadPresetFromPath(0, part, std::string(), 3);
    }
    /** The preset manager reports a load: the current row is found again by its file. */
    void NotifyPresetLoaded(bool skip);
    void LoadSelectedPreset();
    void LoadFirstResultRow();

    // ---- Stepping
    /** Moves the pending row (or the live playlist) and answers the identity browsed. */
    PresetDataId BrowseStep(std::int32_t steps, float fraction);
    PresetDataId GetBrowsedPresetId();
    /** Ends hardware browsing and brings the browsing position back to the current preset: a
        preset browsed to but not loaded is loaded (unless a playlist plays; the loaded preset
        is not loaded again); the view follows when asked. The identity of that preset. */
    PresetDataId ReturnToCurrentPreset(bool refreshView);
    void BrowseAndLoad(std::int32_t steps);
    void BrowseToFirstIfNone();
    /** Makes the first result the highlighted one, without loading it; nothing without results. */
    void HighlightFirstResult();
    std::int32_t SelectNextPreset(bool wrap);
    std::int32_t SelectPreviousPreset(bool wrap);

private:
    IPresetSteppingHost& mHost;
    PresetBrowserModel& mModel;
    BrowserViewState& mView;
    CategoryBrowsing& mBrowsing;
    const std::string& mPresetsFolder;
    const std::int32_t& mInstrumentKey;
    bool mLoadingFirstRow = false;
};
} // namespace Quilvane::JuceQuilvaneLib
