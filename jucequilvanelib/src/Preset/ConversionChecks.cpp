#include "Preset/ConversionChecks.h"

#include "NumberText.h"
#include "InstrumentCatalog/InstrumentCatalog.h"

#include "CLog.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib::ConversionChecks
{
namespace
{
struct IndexedRule
{
    std::int32_t catalogIndex;
    Rule rule;
};

/** The rules in the order they run, each with the only catalog index it acts on. */
constexpr std::array<IndexedRule, 15> kRules{{
    {14, CheckOrganFxSlots},
    {12, CheckSectionVolumes},
    {3, CheckCutoffLfoSlot},
    {7, CheckModWheel},
    {8, CheckLfoModulationSlot},
    {6, CheckMatrixLineLfo},
    {4, CheckSustainAndChorus},
    {5, CheckEnvelopeAmounts},
    {13, CheckEnvelopeRouting},
    {26, CheckPartLayout},
    {25, CheckDefaultMacroNames},
    {28, CheckEqualizer},
    {60, CheckMultiMacros},
    {22, CheckGuidelines},
    {51, CheckFxAndVoices},
}};

std::string CatalogName(const PresetData& preset)
{
    const std::int32_t index = preset.id.instrumentIndex;
    return index < 0 ? std::string() : InstrumentCatalog::GetName(static_cast<std::uint32_t>(index));
}

void AddFramed(PresetCheckResultContainer& results, const PresetData& preset, const char* separator,
               const std::string& text)
{
    const std::string line = "[" + CatalogName(preset) + "] " + preset.id.name + separator + text + ".";
    CLog::LogParts("common", CLog::kWarning, line);
    results.AddEntry(kGuidelineCode, line, preset);
}
} // namespace

void CheckConvertedPreset(PresetCheckResultContainer& errors, PresetCheckResultContainer& warnings, PresetData& preset,
                          bool& modified)
{
    for (const IndexedRule& entry : kRules)
    {
        if (entry.catalogIndex != preset.id.instrumentIndex)
            continue;
        try
        {
            entry.rule(errors, warnings, preset, modified);
        }
        catch (const std::exception& error)
        {
            AddFailure(errors, preset, std::string("Error in algorithm: ") + error.what());
        }
    }
}

void AddNote(PresetCheckResultContainer& warnings, const PresetData& preset, const std::string& text)
{
    AddFramed(warnings, preset, " - ", text);
}

void AddFailure(PresetCheckResultContainer& errors, const PresetData& preset, const std::string& text)
{
    AddFramed(errors, preset, " (failed). ", text);
}

std::string GetDataText(const PresetData& preset, const std::string& key)
{
    const auto found = preset.textValues.find(key);
    if (found == preset.textValues.end())
        return {};
    return found->second.substr(0, found->second.find('\0'));
}

float& Param(PresetData& preset, const std::string& name)
{
    return preset.values[name];
}

std::string Fixed6(float value)
{
    return Quilvane::FormatFixed(static_cast<double>(value));
}

void NoteModWheel(PresetCheckResultContainer& warnings, PresetData& preset)
{
    const float wheel = Param(preset, "VST3_CtrlModWheel");
    if (wheel != 0.0f)
        AddNote(warnings, preset, "Mod Wheel activated " + Fixed6(wheel));
}

void LogTagged(const PresetData& preset, const std::string& suffix)
{
    CLog::LogParts("common", CLog::kWarning, "[" + CatalogName(preset) + "] " + preset.id.name + suffix);
}
} // namespace Quilvane::JuceQuilvaneLib::ConversionChecks
