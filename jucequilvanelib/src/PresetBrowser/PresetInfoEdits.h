#pragma once
// The information panel's edits of presets: the check of an edit before anything
// of it is written, and the edit of one preset, whose file is the reference (it
// is read, changed and written back, under its new name or into its new bank's
// folder) before its database row follows. The typed name and bank become path
// components, so each must be one safe folder name, and an edit never writes
// over another preset's file.

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IBrowserCore;
struct PresetDataId;
struct PresetInfoRecord;

/** What the edits ask of the browser that owns them besides its core. */
class IPresetInfoEditsHost
{
public:
    virtual ~IPresetInfoEditsHost() = default;
    /** A playlist is being played (its current entry is the loaded preset). */
    virtual bool IsPlaylistLive() const = 0;
    /** Adds or updates the row of a preset; its key. */
    virtual std::int32_t AddPresetData(const PresetDataId& id, const std::string& path, std::int64_t stamp,
                                       bool useTransaction) = 0;
    virtual void RemoveOrphanRows(bool useOwnTransaction) = 0;
    virtual PresetDataId GetPresetInfoByKey(std::uint32_t key) = 0;
};

class PresetInfoEdits
{
public:
    /** The core and the host outlive the edits. */
    PresetInfoEdits(IBrowserCore& core, IPresetInfoEditsHost& host);

    /** See IBrowserCore::EditPresetInfo. Never throws. */
    bool EditPresetInfo(const PresetInfoRecord& edits, const std::string& key, bool takeCharacteristics,
                        std::string* refusal);
    /** See IBrowserCore::CheckPresetInfoEdit. */
    std::string CheckPresetInfoEdit(const PresetInfoRecord& edits, const std::vector<std::string>& keys);

private:
    IBrowserCore& mCore;
    IPresetInfoEditsHost& mHost;
};
} // namespace Quilvane::JuceQuilvaneLib
