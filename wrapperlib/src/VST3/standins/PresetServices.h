#pragma once
// Stand-ins of the preset services the controller's set-up uses: preset
// identities and records, the preset manager (listeners, presets folder,
// browser controller, usage-statistics data kept on this machine) and the
// preset browser controller with a stand-in database file. Their full
// behaviour comes with the preset subsystems.

#include "Preset/PresetData.h"
#include "Preset/PresetManager.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserModel;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib
{
/** The playlists of the preset browser. */
class IPlaylistController
{
public:
    virtual ~IPlaylistController() = default;
    virtual bool PlaylistExists(const std::string& name) const = 0;
    virtual void SetPlaylist(const std::string& name) = 0;
    /** Moves the current position to the item with that identifier; false when none has it. */
    virtual bool SelectItemByUuid(const std::string& uuid) = 0;
    /** Moves the current position (nothing is loaded with positionOnly). */
    virtual bool SelectPresetOfSong(std::int32_t song, std::int32_t preset, bool positionOnly) = 0;
    virtual std::string GetCurrentPlaylistName() const = 0;
    /** The identifier of the current position; empty when there is none. */
    virtual std::string GetCurrentItemUuid() const = 0;
};

/** The browser panel of the preset browser (built with the editor). */
class IPresetBrowserPanel
{
public:
    virtual ~IPresetBrowserPanel() = default;
    /** Shows the missing-file popup with its "Reinstall" and "Ok" buttons. */
    virtual void DisplayMissingFilePopup(const std::string& text) = 0;
};

/** The preset browser's controller. This stand-in opens the preset database at
    the given path (created, or rebuilt at the current schema version) through
    the browser's model; the browsing itself comes later. A database that cannot
    be loaded or opened is logged and leaves the browser empty. */
class PresetBrowserController
{
public:
    PresetBrowserController(const std::string& databasePath, WrapperLib::PresetManager* presetManager,
                            std::vector<std::string> instruments);
    virtual ~PresetBrowserController();

    /** Fills the instrument list and prepares the database. */
    void Initialize(bool withInstruments, bool populate, bool third);

    const std::string& GetDatabasePath() const { return mDatabasePath; }
    /** The model that owns the database (unloaded when it could not be opened). */
    PresetBrowserModel& GetModel() const { return *mModel; }
    const std::vector<std::string>& GetInstruments() const { return mInstruments; }
    bool IsInitialized() const { return mInitialized; }
    bool WasPopulated() const { return mPopulate; }

    /** Whether the database file was present before this controller opened it. */
    bool mDatabaseExisted = false;

    /** The browser's view: 0 all presets, 1 liked presets. */
    std::int32_t GetViewMode() const { return mViewMode; }
    void SetViewMode(std::int32_t mode, bool refresh)
    {
        (void)refresh;
        mViewMode = mode;
    }
    /** This browser has no stage view. */
    bool IsStageViewShown() const { return false; }
    void SetStageView(bool shown) { (void)shown; }
    /** The playlist controller (none in this stand-in unless a test provides one). */
    IPlaylistController* GetPlaylistController() const { return mPlaylistController; }
    /** Shows the connected hardware controller's name. */
    void SetControllerName(const std::string& name) { mControllerName = name; }
    /** MIDI bank and program selections in the current playlist. */
    void SelectPlaylistByIndex(std::int32_t index) { mSelections.emplace_back("playlist", index); }
    void SelectSongByIndex(std::int32_t index) { mSelections.emplace_back("song", index); }
    void SelectPresetByNumber(std::int32_t number) { mSelections.emplace_back("preset", number); }
    /** MIDI controller activity arrived from the host (the browser leaves its idle state). */
    void NotifyControllerActivity() { ++mControllerActivity; }
    std::int32_t mControllerActivity = 0;

    /** The browser panel; none until the editor builds it. */
    IPresetBrowserPanel* GetPresetBrowser() const { return mPanel; }
    IPresetBrowserPanel* mPanel = nullptr;

    /** The browser view was restored from a host state. */
    bool mRestoredFromState = false;
    std::string mControllerName;
    IPlaylistController* mPlaylistController = nullptr;
    std::vector<std::pair<std::string, std::int32_t>> mSelections;
    std::int32_t mViewMode = 0;

private:
    std::string mDatabasePath;
    std::unique_ptr<PresetBrowserModel> mModel;
    WrapperLib::PresetManager* mPresetManager;
    std::vector<std::string> mInstruments;
    bool mInitialized = false;
    bool mPopulate = false;
};
} // namespace Quilvane::JuceQuilvaneLib
