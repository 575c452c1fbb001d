// The bulk edits of the Utilities tab: the two per-preset cycles they share
// (replace a preset by its edited copy, or rewrite its file in place) and the
// renames, macro clean-ups, instrument change and parameter setting built on them.

#include "sounddesign/SoundDesignerModeController.h"
#include "NumberText.h"
#include "sounddesign/PresetNameEdits.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetMacroEdits.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "stlutils.h"

#include <boost/filesystem/path.hpp>

#include <string>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
constexpr const char* kLoadError = "Error when loading preset";

bool IsTwoPartMulti(const PresetData& record)
{
    return record.id.mode == 1 && (record.id.instrumentIndex == 60 || record.id.instrumentIndex == 1) &&
           record.id.instrumentPart1 != 0 && record.id.instrumentPart2 != 0;
}
} // namespace

std::string AffixedName(const std::string& name, const std::string& affix, bool prefix, bool add)
{
    if (add)
        return prefix ? affix + name : name + affix;
    std::string changed = name;
    const std::size_t at = affix.empty() ? std::string::npos : changed.find(affix);
    if (at != std::string::npos)
        changed.erase(at, affix.size());
    return changed;
}

std::string CaseConvertedName(const std::string& name)
{
    std::string converted;
    bool inWord = false;
    for (const char c : name)
    {
        if (c == ' ' || c == '_')
        {
            inWord = false;
            converted += c;
        }
        else if (c >= 'A' && c <= 'Z')
        {
            converted += inWord ? static_cast<char>(c - 'A' + 'a') : c;
            inWord = true;
        }
        else
            converted += c;
    }
    return converted;
}

std::int32_t InstrumentIndexOfName(const std::string& name)
{
    for (std::uint32_t index = 0; index < InstrumentCatalog::kRowCount; ++index)
        if (InstrumentCatalog::GetName(index) == name)
            return static_cast<std::int32_t>(index);
    return 0;
}

bool SoundDesignerModeController::ReplaceCycle(const std::vector<PresetDataId>& presets, const CycleRules& rules,
                                               const std::function<bool(PresetData&)>& change)
{
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        if (rules.stopTest && IsStopRequested())
            return false;
        PresetData record;
        const std::string path = PresetPathOf(id);
        if (!ReadPresetFile(record, path, 2))
        {
            if (rules.stopOnFailedRead)
            {
                SetStatus(std::string(kLoadError) + " " + record.id.name, StatusKind::Error);
                return false;
            }
            SetStatus(kLoadError, StatusKind::Error);
            if (rules.progressFailed)
                AddProgress(step);
            continue;
        }
        if (change(record) && ReplacePresetFile(record, path) && !rules.savedMessage.empty())
            SetStatus(rules.savedMessage, StatusKind::Success);
        if (rules.progress || rules.progressFailed)
            AddProgress(step);
    }
    // A stop before the first preset (the list then came back empty) ends it as well.
    return !(rules.stopTest && IsStopRequested());
}

bool SoundDesignerModeController::RewriteCycle(const std::vector<PresetDataId>& presets,
                                               const std::function<void(PresetData&)>& change)
{
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        PresetData record;
        const std::string path = PresetPathOf(id);
        if (!ReadPresetFile(record, path, 2))
        {
            SetStatus(std::string(kLoadError) + " " + record.id.name, StatusKind::Error);
            return false;
        }
        change(record);
        if (!WritePresetFile(path, record))
        {
            SetStatus("Error when saving preset " + record.id.name, StatusKind::Error);
            return false;
        }
        AddProgress(step);
    }
    return true;
}

void SoundDesignerModeController::AffixChange(bool prefix, bool add, const std::string& affix)
{
    SetStatus("Setting Affix", StatusKind::Warning);
    CycleRules rules;
    rules.stopTest = true;
    rules.progressFailed = true;
    if (ReplaceCycle(CollectPresetsToProcess(), rules, [&](PresetData& record) {
            record.id.name = AffixedName(record.id.name, affix, prefix, add);
            return true;
        }))
        SetStatus("Affix Changed", StatusKind::Success);
}

void SoundDesignerModeController::NameCaseConversion()
{
    SetStatus("Setting AAA -> Aaa", StatusKind::Warning);
    CycleRules rules;
    rules.stopTest = true;
    rules.progressFailed = true;
    if (ReplaceCycle(CollectPresetsToProcess(), rules, [](PresetData& record) {
            record.id.name = CaseConvertedName(record.id.name);
            return true;
        }))
        SetStatus("Conversion Done", StatusKind::Success);
}

void SoundDesignerModeController::RunMacroReset(std::int32_t macroIndex, bool singleMacro)
{
    // The reset runs on the message thread: while a job changes presets it would work on the
    // same files and take over the job's state.
    if (GetJobState() != JobState::Idle)
    {
        SetStatus("A task is running. Wait or cancel it", StatusKind::Warning);
        return;
    }
    RunJob([this, macroIndex, singleMacro] { MacroReset(macroIndex, singleMacro); }, false);
}

void SoundDesignerModeController::MacroReset(std::int32_t macroIndex, bool singleMacro)
{
    SetStatus("Reseting Macros", StatusKind::Warning);
    CycleRules rules;
    rules.stopOnFailedRead = true;
    rules.progress = true;
    const bool done = ReplaceCycle(CollectPresetsToProcess(), rules, [&](PresetData& record) {
        bool wrapped = false;
        if (singleMacro && record.id.instrumentIndex != 60)
            wrapped = mPresetManager.ConvertPresetToPatchwellSlot(record, 1, false);
        const bool twoParts = IsTwoPartMulti(record);
        RemoveMacrosParameters(record, 0, false, macroIndex, singleMacro);
        if (!(twoParts && singleMacro))
            for (const std::uint32_t part : {1u, 2u})
                RemoveMacrosParameters(record, part, false, macroIndex, singleMacro);
        if (!twoParts && !singleMacro)
            return true;
        if (!mPresetManager.ApplyPresetData(record))
        {
            SetStatus(std::string(kLoadError) + " " + record.id.name, StatusKind::Error);
            // The preset is saved as it was read, not as the preset-player wrapper made for the
            // instrument.
            if (wrapped)
                mPresetManager.ConvertPatchwellSlotToPluginSingle(record, 1, false);
            return true;
        }
        if (twoParts)
            for (const std::int32_t part : {1, 2})
                mPresetManager.GenerateMacro(part, macroIndex, singleMacro);
        else
            for (const std::int32_t part : {0, 1, 2})
                mPresetManager.LoadSlotMappings(part, macroIndex, singleMacro);
        PresetData current = mPresetManager.GetCurrentPresetData();
        if (twoParts && !singleMacro)
            for (const std::uint32_t part : {1u, 2u})
                RemoveMacrosParameters(current, part, false, macroIndex, false);
        if (wrapped)
            mPresetManager.ConvertPatchwellSlotToPluginSingle(current, 1, false);
        record.values = current.values;
        record.textValues = current.textValues;
        record.id = current.id;
        record.parts = current.parts;
        record.subParts = current.subParts;
        return true;
    });
    if (done)
        SetStatus("Reset Macros Done", StatusKind::Success);
}

void SoundDesignerModeController::MacroRenaming(std::int32_t macroIndex, bool singleMacro)
{
    SetStatus("Renaming Macros " + (singleMacro ? std::to_string(macroIndex + 1) : std::string("All")),
              StatusKind::Warning);
    if (RewriteCycle(CollectPresetsToProcess(),
                     [&](PresetData& record) { PresetData::SetDefaultMacroNames(record, macroIndex, singleMacro); }))
        SetStatus("Rename Macros Done", StatusKind::Success);
}

void SoundDesignerModeController::MacroNameReformat()
{
    SetStatus("Reformat Macros Name", StatusKind::Warning);
    if (RewriteCycle(CollectPresetsToProcess(), [](PresetData& record) { PresetData::NormalizeMacroNames(record); }))
        SetStatus("Reformat Macros Done", StatusKind::Success);
}

void SoundDesignerModeController::InstrumentIdChange(const std::string& instrumentName)
{
    const std::int32_t instrument = InstrumentIndexOfName(instrumentName);
    const std::string done = "Instrument ID changed to " +
                             InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(instrument), false) +
                             " - Please reload the bank";
    CycleRules rules;
    rules.savedMessage = done;
    ReplaceCycle(CollectPresetsToProcess(), rules, [&](PresetData& record) {
        record.id.instrumentIndex = instrument;
        return true;
    });
}

void SoundDesignerModeController::ParameterSetting(const std::string& parameter, const std::string& value,
                                                   const std::string& op)
{
    SetStatus("Setting all the presets for the parameter " + parameter, StatusKind::Warning);
    const std::vector<PresetDataId> presets = CollectPresetsToProcess();
    const std::string refused = "Can't set the value : " + value + " to parameter: " + parameter;
    ReplaceCycle(presets, CycleRules{}, [&](PresetData& record) {
        if (!stlutils::IsFloat(value))
        {
            const auto text = record.textValues.find(parameter);
            if (text == record.textValues.end())
            {
                SetStatus(refused, StatusKind::Error);
                return false;
            }
            text->second = value;
            return true;
        }
        const float number = Quilvane::StringToFloat(value);
        if (number < 0.0f || number > 1.0f)
        {
            SetStatus("The value must be between 0 and 1", StatusKind::Error);
            return false;
        }
        const auto stored = record.values.find(parameter);
        if (stored == record.values.end() && op != "New")
        {
            SetStatus(refused, StatusKind::Error);
            return false;
        }
        record.values[parameter] = number;
        return true;
    });
    SetStatus(parameter + "  changed to " + value + " for " + std::to_string(presets.size()) + " presets",
              StatusKind::Success);
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
