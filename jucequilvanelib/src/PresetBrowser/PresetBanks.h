#pragma once
// The bank commands over the preset database and the presets folder: copying
// presets into a bank or a new one, deleting and renaming banks. Every bank name
// becomes a folder name, so each is taken only as one safe folder name, and
// removals stay inside the bank's own folders. Which presets exist the commands
// read from the lookups; the browser that owns them answers the paths and
// refreshes its lists after them.

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;
class IPresetRowWrites;
class PresetBrowserModel;
class PresetLists;
class PresetLookups;
struct PresetDataId;

/** What the bank commands ask of the browser that owns them. */
class IPresetBanksHost
{
public:
    virtual ~IPresetBanksHost() = default;
    virtual std::string GetPresetPathForId(const PresetDataId& id) const = 0;
    virtual std::string GetPresetPathByIdentity(const PresetDataId& id, bool matchFactory) = 0;
    /** The presets of every mode and instrument in the pack (factory selection as above). */
    virtual std::vector<PresetDataId> GetPresetsOfPack(const std::string& pack, std::int32_t factorySelection) = 0;
    /** Removes the file, then the rows; false (logged) when the file stays. */
    virtual bool DeletePreset(const std::string& key, const std::string& path) = 0;
    /** A bank changed: the filter lists are recounted, the active filters updated with
        `activeFilters`, and the filter query runs again. */
    virtual void OnBanksChanged(bool activeFilters) = 0;
};

class PresetBanks
{
public:
    /** The model, the host and the manager (may be null) outlive the commands; the presets
        folder is that of the browser and `instrumentKey` the product's catalog key. */
    PresetBanks(PresetBrowserModel& model, PresetLists& lists, PresetLookups& lookups, IPresetBanksHost& host,
                IPresetRowWrites& rows, IPresetManager* presetManager, std::string presetsFolder,
                std::int32_t instrumentKey);

    /** Copies the preset files into the user bank as user presets, skipping unreadable files
        and presets the bank holds already; then refreshes. The refusal message of a bank name
        that is not one safe folder name (nothing copied), else empty. */
    std::string CopyPresetsToBank(const std::string& bank, const std::vector<std::string>& paths);
    /** "+ New Bank": creates the user bank's folder and row and copies the presets into it.
        Empty on success, else the refusal message (never throws). */
    std::string CreateBankAndCopy(const std::string& bank, const std::vector<std::string>& paths);
    /** Deletes the pack's presets of this product, its description, picture and shared
        folder, and its folders when empty (a folder still holding files is kept, logged).
        False for "Factory" or a pack that is not listed. */
    bool DeletePack(const std::string& pack);
    /** Renames a user pack: its presets, folders and picture move. False (with the reason in
        `message`) for a protected or unknown pack, a taken or unsafe new name, or a folder that
        cannot be moved (logged; never throws). */
    bool RenamePack(const std::string& oldName, const std::string& newName, std::string* message = nullptr);
    /** The names of the user banks (the packs that are not factory ones), as stored. */
    std::vector<std::string> GetUserBankNames();
    /** The factory banks that are never renamed and get no bank menu: "Factory", the product's
        second factory bank and the preset player's ("<its display name> Factory"). */
    static bool IsProtectedPack(const std::string& name);
    /** Removes the file or link at the path when there is one; a failure is logged. */
    static void RemovePathIfPresent(const std::string& path);

private:
    PresetBrowserModel& mModel;
    PresetLists& mLists;
    PresetLookups& mLookups;
    IPresetBanksHost& mHost;
    IPresetRowWrites& mRows;
    IPresetManager* mPresetManager;
    std::string mPresetsFolder;
    std::int32_t mInstrumentKey;
};
} // namespace Quilvane::JuceQuilvaneLib
