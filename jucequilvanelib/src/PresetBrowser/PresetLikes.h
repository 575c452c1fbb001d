#pragma once
// Likes over the preset database and the preset files: a like is stored in the
// preset's file first (a factory preset's in its favourite side file, the factory
// file stays as installed), then in its row and its result row, and shown: the
// view's mark, the toolbar's button, the hardware's display, the announcement.

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class BrowserHardwareOutput;
class BrowserViewState;
class IPresetManager;
class PresetBrowserModel;
class PresetLookups;
class PresetStepping;
struct PresetData;
struct PresetDataId;

/** What the likes ask of the browser that shows them. */
class IPresetLikesHost
{
public:
    virtual ~IPresetLikesHost() = default;
    /** The preset manager whose loaded preset a like may change; null without one. */
    virtual IPresetManager* GetPresetManager() const = 0;
    virtual void RecordUsageEvent(const std::string& category, const std::string& action, const std::string& value) = 0;
    /** Rebuilds the result rows (runQuery) and refreshes the view. */
    virtual void RunFilterQuery(bool runQuery, bool revealCurrent) = 0;
    virtual std::string GetPresetPathByIdentity(const PresetDataId& id, bool matchFactory) = 0;
    virtual std::string GetPresetPathForId(const PresetDataId& id) const = 0;
};

class PresetLikes
{
public:
    /** The model and the parts outlive the likes. */
    PresetLikes(IPresetLikesHost& host, PresetBrowserModel& model, BrowserViewState& view,
                BrowserHardwareOutput& hardware, PresetStepping& stepping, PresetLookups& lookups);

    /** Likes or unlikes the preset of the key in its file, then in its row; true when written.
        With `notify` the loaded preset, the toolbar and the hardware's display show it too. */
    bool SetFavorite(const std::string& key, bool liked, bool notify, std::int32_t row, bool updateDatabase);
    /** Likes or unlikes the loaded preset (a multi's first part when the multi has no mode). */
    void SetCurrentPresetFavorite(bool liked);
    /** Makes the pending row current and toggles its like; the new like. */
    bool ToggleSelectedPresetFavorite();

    /** The file and the whole record, as stored, of the preset of the key: nothing but the
        like may change in the file. False (logged) without a file or when it cannot be read. */
    bool ReadRecord(const std::string& key, std::string& path, PresetData& record) const;
    /** Writes the like into the file of the record read by ReadRecord; false (logged) when it
        cannot be written, and then nothing else changes. Else, with `updateDatabase`, the row
        of the key, and the result row: `row` when it is one, otherwise the row of the key;
        `row` becomes that row's index, -1 when the key has no result row. */
    bool Store(const std::string& key, const std::string& path, PresetData& record, bool liked, bool updateDatabase,
               std::int32_t& row);
    /** Stores the like of a preset in its file: a factory preset's in its favourite side
        file (the factory file stays as installed), a user preset's in the preset file. */
    static bool WriteLikeToFile(const std::string& path, PresetData& record, bool liked);
    /** Writes the likes the database holds for one instrument into its preset files (each
        whole record is read first, so nothing but the like changes); the number written. */
    std::int32_t WriteFavoritesToFiles(std::int32_t catalogIndex);
    /** Once per presets folder (a marker file under "FactoryEdit" says it was done): the
        product's likes of the database go into its preset files. */
    void WriteFavoritesBack(const std::string& presetsFolder, std::int32_t catalogIndex);

private:
    IPresetLikesHost& mHost;
    PresetBrowserModel& mModel;
    BrowserViewState& mView;
    BrowserHardwareOutput& mHardware;
    PresetStepping& mStepping;
    PresetLookups& mLookups;
};
} // namespace Quilvane::JuceQuilvaneLib
