// The converted-preset rules that only report: mod wheel, envelope amounts,
// part layout, macro names and mappings, highlighted parameters, effects and
// voices. None changes a value; reading a missing parameter adds it with 0.

#include "Preset/ConversionChecks.h"

#include "InstrumentCatalog/CatalogVariations.h"

#include "CLog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <regex>

namespace Quilvane::JuceQuilvaneLib::ConversionChecks
{
namespace
{
constexpr std::int32_t kWheelSynth = 7;
constexpr std::int32_t kFmSynth = 5;
constexpr std::int32_t kLayeredInstrument = 26;
constexpr std::int32_t kMacroSynth = 25;
constexpr std::int32_t kPlayer = 60;
constexpr std::int32_t kPlayerClassic = 1;
constexpr std::int32_t kChromaly = 22;
constexpr std::int32_t kPolySynth = 51;
constexpr int kMacros = 4;

bool IsTemplate(const PresetData& preset)
{
    return preset.id.type == "Template";
}

bool IsDefault(const PresetData& preset)
{
    return preset.id.name == "Default";
}

/** A step of a normalised value: steps times the value, truncated, limited to 0 to steps - 1. */
int StepOf(float value, int steps)
{
    const float scaled = static_cast<float>(steps) * value;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= static_cast<float>(steps))
        return steps - 1;
    return std::min(static_cast<int>(scaled), steps - 1);
}

// ---- Chromaly (22): its version classes and parameter names.
struct VersionClass
{
    /** The lowest version text of the class, compared as plain text. */
    const char* from;
    int sourceSteps;
    int modWheelSource;
    int firstMacroSource;
};
constexpr std::array<VersionClass, 4> kChromalyVersions{{
    {"", 26, 18, 12},
    {"1.2", 27, 18, 12},
    {"2.81.1", 29, 20, 14},
    {"3.1.2", 31, 22, 16},
}};

const VersionClass& VersionClassOf(const std::string& version)
{
    const VersionClass* found = &kChromalyVersions.front();
    for (const VersionClass& candidate : kChromalyVersions)
        if (version.compare(candidate.from) >= 0)
            found = &candidate;
    return *found;
}

struct ChromalyPatterns
{
    std::regex highlight{"^Highlight_.*"};
    std::regex modWheel{"^Modulations_.*?_MW_Amount.*"};
    std::regex macroAmount{"^Modulations_.*?_Macro ([1-4])_Amount.*"};
    std::regex sideChain{"^Modulations_.*?_SideChain"};
    std::regex combinateSource{"^Combinate.*?_Source"};
    std::regex combinateMod{"^Combinate.*?_Mod"};
};

const ChromalyPatterns& Patterns()
{
    static const ChromalyPatterns patterns;
    return patterns;
}

/** The parameter number of a macro mapping; none for a text too short to hold one. */
bool MapsAParameter(const std::string& record)
{
    std::int32_t reference = -1;
    if (record.size() < sizeof reference)
        return false;
    std::memcpy(&reference, record.data(), sizeof reference);
    return reference != -1;
}
} // namespace

void NoteSwitchedOff(PresetCheckResultContainer& warnings, const PresetData& preset, const std::string& name)
{
    const auto found = preset.values.find(name);
    if (found != preset.values.end() && found->second == 0.0f)
        AddNote(warnings, preset, ": " + name + " is OFF");
}

void CheckModWheel(PresetCheckResultContainer& /*errors*/, PresetCheckResultContainer& warnings, PresetData& preset,
                   bool& /*modified*/)
{
    if (preset.id.instrumentIndex != kWheelSynth || IsTemplate(preset))
        return;
    NoteModWheel(warnings, preset);
}

void CheckEnvelopeAmounts(PresetCheckResultContainer& /*errors*/, PresetCheckResultContainer& warnings,
                          PresetData& preset, bool& /*modified*/)
{
    if (preset.id.instrumentIndex != kFmSynth)
        return;
    static const std::array<const char*, 5> kAmounts{"AMOUNT_FM3_OSC1", "AMOUNT_FM3_OSC2", "AMOUNT_FM3_OSC3",
                                                     "AMOUNT_FM2_FILTER", "AMOUNT_AM_EXP_VCA"};
    if (std::all_of(kAmounts.begin(), kAmounts.end(),
                    [&preset](const char* name) { return Param(preset, name) == 0.0f; }))
        AddNote(warnings, preset, "Amount ADSR empty");
    NoteModWheel(warnings, preset);
}

void CheckPartLayout(PresetCheckResultContainer& /*errors*/, PresetCheckResultContainer& warnings, PresetData& preset,
                     bool& /*modified*/)
{
    if (preset.id.instrumentIndex != kLayeredInstrument || preset.parts.size() != 10)
        return;
    int lastEmpty = 0;
    int voices = 0;
    for (int position = 1; position <= 10; ++position)
    {
        if (preset.parts[static_cast<std::size_t>(position - 1)].name == "Empty")
        {
            lastEmpty = position;
            continue;
        }
        ++voices;
        if (position >= 5 && lastEmpty >= 1 && lastEmpty <= 4)
        {
            LogTagged(preset, " (failed). There is an empty slot on the 4 first slot, but more than 4 slot defined.");
            break;
        }
    }
    if (voices >= 9)
        AddNote(warnings, preset,
                "More than 8 Voices defined, cannot access all voices level in Patchwell (8 faders available)");
}

void CheckDefaultMacroNames(PresetCheckResultContainer& /*errors*/, PresetCheckResultContainer& warnings,
                            PresetData& preset, bool& /*modified*/)
{
    if (preset.id.instrumentIndex != kMacroSynth)
        return;
    if (GetDataText(preset, "Macro 3 Name") == "Carr Env RM" || GetDataText(preset, "Macro 4 Name") == "Mods Env RM")
        AddNote(warnings, preset,
                "Default Macro. Probably no real effect => please make sure the macros are well connected and update "
                "the name to what the macro do");
}

void CheckMultiMacros(PresetCheckResultContainer& /*errors*/, PresetCheckResultContainer& warnings, PresetData& preset,
                      bool& /*modified*/)
{
    const PresetDataId& id = preset.id;
    if (id.instrumentIndex != kPlayer)
        return;
    const bool wholeMulti = id.mode == 1 && (id.instrumentIndex == kPlayer || id.instrumentIndex == kPlayerClassic) &&
                            id.instrumentPart1 != 0 && id.instrumentPart2 != 0;
    const std::string prefix = wholeMulti ? std::string() : InstrumentCatalog::GetSlotParamPrefix(1, 60).first;
    for (int macro = 1; macro <= kMacros; ++macro)
    {
        bool assigned = false;
        for (int mapping = 1; mapping <= 4 && !assigned; ++mapping)
        {
            const auto found =
                preset.textValues.find(prefix + "Macro" + std::to_string(macro) + "_Mapped" + std::to_string(mapping));
            assigned = found != preset.textValues.end() && MapsAParameter(found->second);
        }
        if (!GetDataText(preset, "__Macro" + std::to_string(macro) + "_Name").empty() && !assigned)
            AddNote(warnings, preset,
                    "Macro " + std::to_string(macro) + " has a defined name but no assigned paramaters");
    }
    for (const char* name : {"FX1_OnOff", "FX2_OnOff", "MasterDelay_OnOff", "MasterReverb_OnOff"})
        NoteSwitchedOff(warnings, preset, name);
}

void CheckGuidelines(PresetCheckResultContainer& errors, PresetCheckResultContainer& warnings, PresetData& preset,
                     bool& /*modified*/)
{
    if (preset.id.instrumentIndex != kChromaly || IsDefault(preset))
        return;
    const ChromalyPatterns& patterns = Patterns();
    const std::string& version = preset.id.instrumentVersion;
    std::size_t highlighted = 0;
    for (const auto& [key, text] : preset.textValues)
        highlighted += std::regex_match(key, patterns.highlight) ? 1 : 0;

    int modWheel = 0;
    std::array<int, kMacros> macros{};
    bool noVersion = false;
    bool fx1 = false;
    bool fx2 = false;
    for (const auto& [name, value] : preset.values)
    {
        if (std::regex_match(name, patterns.modWheel))
            ++modWheel;
        const bool sourceSelector = std::regex_match(name, patterns.sideChain) ||
                                    std::regex_match(name, patterns.combinateSource) ||
                                    std::regex_match(name, patterns.combinateMod) || name == "VCA_Source";
        if (sourceSelector && version.empty())
        {
            noVersion = true;
        }
        else if (sourceSelector)
        {
            const VersionClass& sources = VersionClassOf(version);
            const int selected = StepOf(value, sources.sourceSteps);
            if (selected == sources.modWheelSource)
                ++modWheel;
            for (int macro = 1; macro <= kMacros; ++macro)
                if (selected == sources.firstMacroSource + macro - 1)
                    ++macros[static_cast<std::size_t>(macro - 1)];
        }
        std::smatch match;
        if (std::regex_search(name, match, patterns.macroAmount))
            ++macros[static_cast<std::size_t>(match[1].str()[0] - '1')];
        if (name == "FX1_ModuleType" && value > 0.0f)
            fx1 = true;
        if (name == "FX2_ModuleType" && value > 0.0f)
            fx2 = true;
    }

    if (noVersion)
    {
        CLog::LogParts("Preset Guideline", CLog::kError, "No Chromaly version in the preset");
        AddFailure(errors, preset, "ERROR : No Chromaly version in the preset");
    }
    if (highlighted < 2 || highlighted > 8)
        AddNote(warnings, preset,
                ": Invalid number (2-8) of highlighted parameters. Current: " + std::to_string(highlighted));
    if (modWheel == 0)
        AddNote(warnings, preset, ": Modwheel is not assigned");
    for (int macro = 1; macro <= kMacros; ++macro)
        if (macros[static_cast<std::size_t>(macro - 1)] == 0)
            AddNote(warnings, preset, ": Macro" + std::to_string(macro) + " is not assigned");
    if (!fx1 || !fx2)
        AddNote(warnings, preset, ": Invalid FX configuration");
}

void CheckFxAndVoices(PresetCheckResultContainer& errors, PresetCheckResultContainer& warnings, PresetData& preset,
                      bool& /*modified*/)
{
    if (preset.id.instrumentIndex != kPolySynth || IsDefault(preset))
        return;
    bool routed = false;
    for (int route = 5; route <= 10 && !routed; ++route)
        routed = Param(preset, "ModMatrixAmount_Src8_Dest" + std::to_string(route)) != 0.5f &&
                 Param(preset, "ModMatrixDest" + std::to_string(route)) != 0.0f;
    if (!routed)
        AddFailure(errors, preset, ": Modwheel is not assigned");
    for (int slot = 1; slot <= 2; ++slot)
    {
        const std::string fx = "FX" + std::to_string(slot);
        if (Param(preset, fx + "_ModuleType") == 0.0f)
            AddFailure(errors, preset, ": No FX is selected on slot " + std::to_string(slot));
        if (Param(preset, fx + "_Bypass") == 0.0f)
            AddFailure(errors, preset, ": FX " + std::to_string(slot) + " is bypassed");
    }
    const float unisonNumber = Param(preset, "UnisonNb");
    const float polyphony = Param(preset, "Polyphony");
    const float unisonOn = Param(preset, "UnisonOn");
    const int unisonStep = StepOf(unisonNumber, 8);
    const int polyStep = StepOf(polyphony, 10);
    if (polyStep > 7)
        return;
    const int unisonCount = unisonStep + 1;
    const int polyCount = polyStep + 1;
    if (polyStep < unisonStep)
        AddNote(warnings, preset,
                "Uni = " + std::to_string(unisonCount) + " and poly = " + std::to_string(polyCount) +
                    ". You should consider changing the poly to " + std::to_string(unisonCount * polyCount));
    if (polyCount == 4 && unisonCount == 4 && unisonOn <= 0.5f)
        AddNote(warnings, preset, "Poly and unison are equal to 4. Maybe switch to 8/8 configuration");
}
} // namespace Quilvane::JuceQuilvaneLib::ConversionChecks
