#pragma once
// What an import writes into the preset database: the browser controller
// answers it, found through the preset manager the same way as the menus'
// source, so that this folder needs nothing of the browser's folder.

#include "Preset/PresetData.h"

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;

class IPresetLibrary
{
public:
    virtual ~IPresetLibrary() = default;
    /** Whether a user pack of that name has presets in the database. */
    virtual bool HasUserPack(const std::string& name) = 0;
    /** Adds or updates the row of a preset file just written; its key, -1 on failure. */
    virtual std::int32_t AddImportedPreset(const PresetDataId& id, const std::string& path) = 0;
    /** A preset was saved: the browser runs its query again (the argument is the query's
        second flag). */
    virtual void RefreshAfterSave(bool revealCurrent) { (void)revealCurrent; }
};

/** The manager's preset library (its browser controller), or null when there is none. */
IPresetLibrary* FindPresetLibrary(IPresetManager& manager);

/** Empty when the name can be one folder or file name below the presets folder, else why
    not (the name check's message; "/", "\" or a NUL: "This <kind> name is not allowed."). */
std::string CheckPathComponent(const std::string& name, const std::string& kind);

/** True when the two texts differ at most in the letter case of their ASCII letters. */
bool EqualIgnoringCase(const std::string& a, const std::string& b);
} // namespace Quilvane::JuceQuilvaneLib
