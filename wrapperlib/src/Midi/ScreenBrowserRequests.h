#pragma once
// What the screens of the controller's model ask of the preset browser and the
// preset manager: the playlists, the filter lists and their browsing, the filter
// selection each filter category remembers, a preset file loaded or saved, a part
// slot chosen. Message thread only.

#include "Midi/OutputHWServices.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class IControllerFace;

class ScreenBrowserRequests
{
public:
    /** The requests reach the preset browser of `controller` through `services`. */
    ScreenBrowserRequests(IControllerFace* controller, const OutputHWServices& services);
    ScreenBrowserRequests(const ScreenBrowserRequests&) = delete;
    ScreenBrowserRequests& operator=(const ScreenBrowserRequests&) = delete;

    /** The filter categories that have a remembered selection. */
    static constexpr std::int32_t kRememberedFilterCount = 5;

    /** The names of the preset browser's playlists, in its order; none without a controller.
        Throws when the controller's preset browser controller does not exist. */
    std::vector<std::string> GetPlaylistNames() const;
    /** Choosing a playlist from the hardware is not available: logged, nothing changes. */
    bool SetActivePlaylist();

    /** The filter list screen's side: a step of the filter browsing, the filter press, the
        values of a list and the index of one, and the filter query run again. */
    void BrowseFilter(std::int32_t step, std::int32_t flag, float value);
    void OnFilterPress(bool pressed);
    std::vector<std::string> GetFilterValues(std::int32_t list, const std::string& type) const;
    std::int32_t GetFilterValueIndex(std::int32_t list, const std::string& value) const;
    void RunFilterQuery();

    /** The filter selection remembered for the current filter category; null for a category
        without one. */
    FilterInfo* GetRememberedFilter();

    /** Asks the filter list screen to restore the remembered selection with the next filter item. */
    bool IsFilterRestorePending() const { return mFilterRestorePending; }
    void SetFilterRestorePending(bool pending) { mFilterRestorePending = pending; }

    /** What the part states of the controller's browser ask of the preset browser and the
        preset manager (see Services); each throws without a preset browser controller. */
    void HighlightFirstResult();
    void LoadPresetFile(const std::string& path);
    std::string SaveCurrentPresetFile();
    /** The preset browser redraws its results for a controlled part slot. */
    void RefreshBrowser(std::int32_t slot);
    /** The part slot chosen from the hardware (0: the whole preset) reaches the mapping manager. */
    void SelectSlotFromHardware(std::int32_t slot);
    /** The filter category browsed from the hardware (0 types, 1 genres, 2 banks, 3 instruments). */
    void RememberFilterCategory(std::int32_t category) { mFilterCategory = category; }
    std::int32_t GetFilterCategory() const { return mFilterCategory; }
    /** Throws the preset browser controller's error when the controller has no preset manager
        (or its preset manager no browser controller). */
    void RequireBrowserController() const;

private:
    IControllerFace* mController;
    const OutputHWServices& mServices;
    std::int32_t mFilterCategory = 0;
    std::array<FilterInfo, kRememberedFilterCount> mRememberedFilters;
    bool mFilterRestorePending = false;
};
} // namespace Quilvane::WrapperLib
