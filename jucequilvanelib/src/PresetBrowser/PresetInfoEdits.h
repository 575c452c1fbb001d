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
class BrowserViewState;
class IPlaylistController;
class IPresetManager;
class IPresetRowWrites;
class PresetBrowserModel;
class PresetLookups;
class PresetStepping;
class TagsController;
struct PresetDataId;
struct PresetInfoRecord;

/** What the edits ask of the browser that owns them. */
class IPresetInfoEditsHost
{
public:
    virtual ~IPresetInfoEditsHost() = default;
    /** A playlist is being played (its current entry is the loaded preset). */
    virtual bool IsPlaylistLive() const = 0;
    /** The preset manager; null without one. */
    virtual IPresetManager* GetPresetManager() const = 0;
    /** The playlists; null before the browser is initialised. */
    virtual IPlaylistController* GetPlaylistController() const = 0;
    /** The tags; null before the browser is initialised. */
    virtual TagsController* GetTags() const = 0;
    virtual std::string GetPresetPathForId(const PresetDataId& id) const = 0;
};

class PresetInfoEdits
{
public:
    /** The parts, the host and the row writes outlive the edits. */
    PresetInfoEdits(PresetBrowserModel& model, PresetLookups& lookups, PresetStepping& stepping, BrowserViewState& view,
                    IPresetInfoEditsHost& host, IPresetRowWrites& rows);

    /** Saves what the information panel changed of the preset of `key` (decimal text, read
        up to its first non-digit): the file is rewritten, moved when its name or bank changed,
        and its row follows. With two or more keys in `edits` (the panel's selection) an empty
        comment keeps each preset's own, the like is left, and an empty artist keeps each
        preset's artist; with one, an empty comment or artist is written empty and the like
        is the record's favourite ("1" liked; empty leaves it). With
        `takeCharacteristics` the preset's characteristics become those the database links to
        it (the panel writes the links first). False when the key is no number, the file
        cannot be read, or the edit is refused (`refusal`: a name that is not one safe folder
        name, a target that is another preset's file, left as it is, a file that cannot be
        written); nothing is then written. Never throws. */
    bool EditPresetInfo(const PresetInfoRecord& edits, const std::string& key, bool takeCharacteristics,
                        std::string* refusal = nullptr);
    /** The refusal of an edit of the presets of these keys before anything is written: a
        name that is not one safe folder name, the bank "Factory" outside the sound-design
        mode, a target that is another preset's file; empty when the edit may go on. */
    std::string CheckPresetInfoEdit(const PresetInfoRecord& edits, const std::vector<std::string>& keys);

private:
    PresetBrowserModel& mModel;
    PresetLookups& mLookups;
    PresetStepping& mStepping;
    BrowserViewState& mView;
    IPresetInfoEditsHost& mHost;
    IPresetRowWrites& mRows;
};
} // namespace Quilvane::JuceQuilvaneLib
