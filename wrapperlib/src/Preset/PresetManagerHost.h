#pragma once
// What the wrapper's preset manager needs of its controller: writing a
// preset's values, the undo step of a load and the edit history, the current
// values as a preset, the state-restore mark, the per-slot preference texts.

#include "DeclarativeUI/IUndoSystem.h"
#include "Preset/PresetData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent;
class UIBuilder;
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI

namespace Quilvane::WrapperLib
{
/** The parameter values as preset records: read into a record and written from one. */
class IPresetRecordHost
{
public:
    virtual ~IPresetRecordHost() = default;
    /** Writes the record's values into the parameters; 0 on success. */
    virtual std::int32_t ApplyPresetRecord(const JuceQuilvaneLib::PresetData& record) = 0;
    /** The current parameter values as a preset (identity blank). */
    virtual JuceQuilvaneLib::PresetData BuildPresetDataFromParameters() = 0;
    /** The values and texts BuildPresetDataFromParameters holds under the names, and no others
        (identity blank). This one builds the whole record and keeps the names. */
    virtual JuceQuilvaneLib::PresetData ReadPresetValues(const std::vector<std::string>& names);
    /** The ids and names of the parameters a preset holds, in the instrument's order. */
    virtual std::vector<std::pair<std::uint32_t, std::string>> GetPresetParameters() { return {}; }
    /** Writes the named parameters: the record's value, the parameter's default where the
        record has none (a loaded value, as ApplyPresetRecord writes it); 0 on success. */
    virtual std::int32_t ApplyPresetParameters(const JuceQuilvaneLib::PresetData& /*record*/,
                                               const std::vector<std::string>& /*names*/)
    {
        return 1;
    }
};

/** The edit history as a preset load records it: a load is one undo step. */
class IPresetLoadHistory
{
public:
    virtual ~IPresetLoadHistory() = default;
    /** Opens the one undo step of a preset load (kind: the part it loads into, 0 the whole preset). */
    virtual void BeginPresetLoadUndo(std::int32_t kind) = 0;
    /** Closes the preset load's undo step. */
    virtual void EndPresetLoadUndo() = 0;
    /** The edit history; null when none is kept. */
    virtual JuceQuilvaneLib::IUndoSystem* GetEditHistory() = 0;
};

class IPresetManagerHost
{
public:
    virtual ~IPresetManagerHost() = default;
    /** Who reads and writes the parameter values as preset records. */
    virtual IPresetRecordHost& PresetRecords() = 0;
    /** Who keeps the edit history a load is a step of. */
    virtual IPresetLoadHistory& PresetLoadHistory() = 0;
    /** The catalog index of the instrument whose parameters presets hold; 0 when none. */
    virtual std::int32_t GetPresetInstrumentIndex() const { return 0; }
    /** True while a host state is applied. */
    virtual bool IsApplyingPresetData() const = 0;
    /** Sets the first slot's reserved filter-mode parameter (kind 11 of the internal table). */
    virtual void SetFilterModeValue(float /*value*/) {}
    /** Selects the MIDI controller of that name and hands the name to the browser. */
    virtual void ForwardBrowserText(const std::string& /*name*/) {}
    /** Writes the NKS layout file and shows the layout (the NKS2 viewer). */
    virtual void WriteNKSLayoutFile() {}
    /** Sets the first slot's "PresetLoading" parameter, which the engine hears: 1 while a
        load rewrites parameters, 0 after it. */
    virtual void SetPresetLoadingValue(bool /*loading*/) {}
    /** The editor's builder of the first slot; null while no editor is built. */
    virtual JuceQuilvaneLib::DeclarativeUI::UIBuilder* GetEditorUIBuilder() { return nullptr; }
    /** A new builder of the product for the slot over the root, handed to the caller
        (not the slot's builder); null without one. */
    virtual std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::UIBuilder>
    NewEditorUIBuilder(std::int32_t /*slot*/, JuceQuilvaneLib::DeclarativeUI::SmartComponent* /*root*/);
};
} // namespace Quilvane::WrapperLib
