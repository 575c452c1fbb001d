#pragma once
// What the wrapper's preset manager needs of its controller: writing a
// preset's values, the undo step of a load, the current values as a preset,
// the state-restore mark, the per-slot preference texts and the edit history.

#include "DeclarativeUI/IUndoSystem.h"
#include "Preset/PresetData.h"

#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
class IPresetManagerHost
{
public:
    virtual ~IPresetManagerHost() = default;
    /** Writes the record's values into the parameters; 0 on success. */
    virtual std::int32_t ApplyPresetRecord(const JuceQuilvaneLib::PresetData& record) = 0;
    virtual void BeginPresetLoadUndo(std::int32_t kind) = 0;
    virtual void EndPresetLoadUndo() = 0;
    /** The current parameter values as a preset (identity blank). */
    virtual JuceQuilvaneLib::PresetData BuildPresetDataFromParameters() = 0;
    /** True while a host state is applied. */
    virtual bool IsApplyingPresetData() const = 0;
    /** The text a slot's preference file holds under the key; false when none. */
    virtual bool GetSlotPreferenceValue(std::int32_t slot, const std::string& key, std::string& value) = 0;
    /** The controller's edit history; null when it keeps none. */
    virtual JuceQuilvaneLib::IUndoSystem* GetEditHistory() = 0;
};
} // namespace Quilvane::WrapperLib
