#pragma once
// One folder scan of the preset database's fill: for each file it decides
// whether the stored row is current, the preset changed, or it is new, and
// collects the names the presets use (instruments, banks, types, subtypes,
// characteristics, designers, artists) for the bulk inserts before the preset
// rows. The scan only reads the files; the fill writes the names, then the rows
// of the queued presets.

#include "PresetBrowser/PresetBrowserModel.h"
#include "Preset/PresetData.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
/** The names a folder scan collects for the bulk inserts before the preset rows. */
struct ScanNameSets
{
    std::set<std::int32_t> instruments;
    std::set<std::pair<std::string, bool>> packs;
    std::set<std::string> types;
    std::set<std::string> legacyTypes;
    std::map<std::string, std::set<std::string>> characteristics;
    std::set<std::string> soundDesigners;
    std::set<std::string> artists;
    std::set<std::pair<std::string, std::string>> subtypes;
};

/** One preset queued by a scan: for a changed file the key of its row, for a new one its path. */
struct PresetScanRecord
{
    PresetDataId id;
    std::string target;
    std::int64_t stamp = 0;
    bool hidden = false;
};

class PresetScan
{
public:
    /** The model outlives the scan. */
    explicit PresetScan(PresetBrowserModel& model);

    /** Decides for one file against the stored rows' stamps (path to stamp text and key):
        true when its row is current or it was queued as changed or new; false for what is no
        regular file, a hidden file, a row whose stamp is no number, or a file that holds no
        preset (a changed one then leaves `stamps`, so its row counts as missing). */
    bool Consider(const std::string& path, bool insidePlaylists, PresetBrowserModel::PathStamps& stamps);
    /** Reads a preset's identity (named by its place) and collects the names it uses; a new
        preset without designer takes the file's name. False when the file holds no preset. */
    bool ReadIdentity(const std::string& path, PresetDataId& id, bool isNew);
    /** Writes the names collected so far into their tables. */
    void WriteNames();

    const std::deque<PresetScanRecord>& Updates() const { return mUpdates; }
    const std::deque<PresetScanRecord>& Additions() const { return mAdditions; }

    /** Rewrites the row of the changed preset of `key` from its identity, the names' keys from
        `tables` (a name they lack is entered with key 0); throws what the database throws. */
    static void WriteChangedRow(PresetBrowserModel& model, const PresetDataId& id, const std::string& key,
                                PresetBrowserModel::LookupTables& tables, std::int64_t stamp, bool hidden);
    /** Adds the row of a new preset of the file, as WriteChangedRow; its key. */
    static std::int32_t WriteNewRow(PresetBrowserModel& model, const PresetDataId& id, const std::string& path,
                                    PresetBrowserModel::LookupTables& tables, std::int64_t stamp, bool hidden);

    /** The file's last write in whole seconds since 1970; throws std::filesystem::filesystem_error
        when it cannot be read. */
    static std::int64_t LastWriteSeconds(const std::string& path);

private:
    /** Instruments whose identity names the instruments of its two parts. */
    static bool NamesItsParts(std::int32_t instrumentKey);

    PresetBrowserModel& mModel;
    ScanNameSets mNames;
    std::deque<PresetScanRecord> mUpdates;
    std::deque<PresetScanRecord> mAdditions;
};
} // namespace Quilvane::JuceQuilvaneLib
