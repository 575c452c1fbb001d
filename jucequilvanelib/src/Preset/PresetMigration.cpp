// Brings presets saved by older instrument versions (and by the preset
// player) up to date when they are loaded: the rules are tables keyed by the
// catalog index of the identity a pass looks at. The factory fix-ups are one
// step of it, run only for factory presets.

#include "Preset/PresetData.h"

#include "InstrumentCatalog/CatalogVariations.h"

#include "CLog.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
struct Version
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    bool operator<(const Version& other) const
    {
        return std::tie(major, minor, patch) < std::tie(other.major, other.minor, other.patch);
    }
    bool operator==(const Version& other) const
    {
        return major == other.major && minor == other.minor && patch == other.patch;
    }
};

/** The fixed-text reading: atoi of the text, of what follows the first and the second ".". */
Version FixedVersion(const std::string& text)
{
    Version version;
    version.major = std::atoi(text.c_str());
    const std::size_t first = text.find('.');
    if (first != std::string::npos)
    {
        version.minor = std::atoi(text.c_str() + first + 1);
        const std::size_t second = text.find('.', first + 1);
        if (second != std::string::npos)
            version.patch = std::atoi(text.c_str() + second + 1);
    }
    return version;
}

bool IsVersionBelow(const std::string& version, const std::string& reference)
{
    return FixedVersion(version) < FixedVersion(reference);
}

bool IsVersionAtMost(const std::string& version, const std::string& reference)
{
    const std::string bounded = reference.substr(0, 8);
    return FixedVersion(version) == FixedVersion(bounded) || IsVersionBelow(version, bounded);
}

/** The three-number reading, with the notices of the shared version parser. */
Version ThreeNumbers(const std::string& text)
{
    Version version;
    if (text.empty())
    {
        CLog::LogParts("common", CLog::kNotice, "Empty version");
        return version;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() > 3)
        CLog::LogParts("common", CLog::kNotice,
                       "Version provided with more than 3 numbers. Be careful, comparison is only performed on the 3 "
                       "first numbers");
    std::int32_t* numbers[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i)
        *numbers[i] = std::atoi(parts[i].c_str());
    return version;
}

bool AtMost(const std::string& version, const std::string& reference)
{
    return !(ThreeNumbers(reference) < ThreeNumbers(version));
}

std::uint32_t Reference(const std::string& bytes)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data(), std::min<std::size_t>(bytes.size(), sizeof value));
    return value;
}

std::string ReferenceBytes(std::uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

/** What one pass works on. */
struct Pass
{
    PresetData& preset;
    const PresetDataId& current;
    std::string prefix;

    /** Read-or-create access to the float map. */
    float& Value(const std::string& name) { return preset.values[name]; }
    /** Look-up access. */
    float* Find(const std::string& name)
    {
        const auto found = preset.values.find(name);
        return found != preset.values.end() ? &found->second : nullptr;
    }
};

// ---- Factory fix-ups, by the pass's catalog index

void FixModulationRoute(Pass& pass)
{
    bool routed = false;
    int remembered = 0;
    for (int n = 1; n <= 8; ++n)
    {
        const std::string slot = "MODULATION0" + std::to_string(n);
        const float input = pass.Value(slot + "_INPUT");
        if (input == 0.53333336f && pass.Value(slot + "_OUTPUT") == 0.31428573f)
            routed = true;
        if (input == 0.8f)
            remembered = n;
    }
    if (routed)
        return;
    const std::string slot = "MODULATION0" + std::to_string(remembered);
    pass.Value(slot + "_INPUT") = 0.53333336f;
    pass.Value(slot + "_AMOUNT") = 0.5f;
    pass.Value(slot + "_OUTPUT") = 0.31428573f;
}

/** When `switchName` is 0, sets the names to their values. */
struct SwitchRule
{
    const char* switchName;
    std::vector<std::pair<const char*, float>> set;
    /** Also set the switch to 1. */
    bool turnOn = false;
};

void ApplySwitchRules(Pass& pass, const std::vector<SwitchRule>& rules)
{
    for (const SwitchRule& rule : rules)
    {
        if (pass.Value(rule.switchName) != 0.0f)
            continue;
        if (rule.turnOn)
            pass.Value(rule.switchName) = 1.0f;
        for (const auto& [name, value] : rule.set)
            pass.Value(name) = value;
    }
}

void FixPedals(Pass& pass)
{
    ApplySwitchRules(pass,
                     {{"Preamp Vibrato On", {{"Preamp Vibrato Intensity", 0.0f}, {"Preamp Vibrato Speed", 0.5f}}}});
    const float keyboard = pass.Value("Keyboard Model");
    const auto type = [&pass](int n) -> float& {
        return pass.Value("Vomblet_Pedal" + std::to_string(n) + "_ModuleType");
    };
    for (int n = 4; n >= 1; --n)
        if (type(n) == 0.6f)
            return;
    if (keyboard != 0.0f)
        return;
    for (int n = 4; n >= 1; --n)
    {
        if (type(n) != 0.0f)
            continue;
        const std::string pedal = "Vomblet_Pedal" + std::to_string(n);
        type(n) = 0.6f;
        pass.Value(pedal + "_StereoPan_LFO_MidiSync") = 1.0f;
        pass.Value(pedal + "_StereoPan_RateSync") = 0.625f;
        pass.Value(pedal + "_Wet") = 0.0f;
        return;
    }
}

void FixFilterInputs(Pass& pass)
{
    constexpr float kV = 0.5974843f;
    if (pass.Value("IN_FM2_FILTRE1") == 0.0f)
    {
        pass.Value("IN_FM2_FILTRE1") = kV;
        pass.Value("AMOUNT_FM2_FILTRE1") = 0.5f;
    }
    else if (pass.Value("IN_FM3_FILTRE1") == 0.0f)
    {
        pass.Value("IN_FM3_FILTRE1") = kV;
        pass.Value("AMOUNT_FM3_FILTRE1") = 0.5f;
    }
    else
    {
        const float select = pass.Value("SELECT_FILTRE1");
        const bool lowSelect = select == 0.0f || select == 1.0f;
        if (pass.Value("IN_FM1_FILTRE1") == 0.0f && !lowSelect)
        {
            pass.Value("IN_FM1_FILTRE1") = kV;
            pass.Value("AMOUNT_FM1_FILTRE1") = 0.5f;
        }
        else if (pass.Value("IN_RM1_FILTRE1") == 0.0f && lowSelect)
        {
            pass.Value("IN_RM1_FILTRE1") = kV;
            pass.Value("AMOUNT_RES_FILTRE1") = 0.5f;
        }
    }
    if (pass.Value("TRANCHE2U_1") != 0.5f && pass.Value("TRANCHE2U_2") != 0.5f && pass.Value("TRANCHE2U_3") != 0.5f &&
        pass.Value("TRANCHE2U_4") == 1.0f)
        pass.Value("TRANCHE2U_4") = 0.5f;
}

void FixVoiceVibrato(Pass& pass)
{
    if (pass.Value("Vibrato_Amp") == 0.0f && pass.Value("Voice1_Osc1_Vibrato") == 0.0f &&
        pass.Value("Voice1_Osc2_Vibrato") == 0.0f && pass.Value("Voice1_Filter_Vibrato") == 0.0f)
        for (const char* name : {"Voice1_Osc1_Vibrato", "Voice1_Osc2_Vibrato", "Voice1_Filter_Vibrato"})
            pass.Value(name) = 1.0f;
}

void FixVibratoSpeeds(Pass& pass)
{
    for (int n = 1; n <= 10; ++n)
    {
        const std::string voice = "Voice" + std::to_string(n) + "_Tarnwell_Voice_Vibrato";
        if (pass.Value(voice + "ToFilter") == 0.0f && pass.Value(voice + "ToLevel") == 0.0f &&
            pass.Value(voice + "Speed") == 0.0f)
            pass.Value(voice + "Speed") = 0.62f;
    }
}

void FixIndexSustain(Pass& pass)
{
    for (const char* n : {"1", "2"})
        if (pass.Value(std::string("Partial Modulation ") + n) == 0.0f &&
            pass.Value(std::string("Index Envelope Sustain ") + n) == 0.0f)
            pass.Value(std::string("Index Envelope Sustain ") + n) = 1.0f;
}

void FixFifthEnvelope(Pass& pass)
{
    float sum = 0.0f;
    for (int n = 1; n <= 5; ++n)
        sum += pass.Value("ModEnvelope_" + std::to_string(n) + "_FunctionGenerator_Destination");
    const std::string fifth = "ModEnvelope_5_FunctionGenerator_";
    if (pass.Value(fifth + "Destination") != 0.0f)
        return;
    const std::pair<const char*, float> values[] = {{"Destination", 0.35714287f},
                                                    {"Amount", 0.5f},
                                                    {"RateSynced", 0.4f},
                                                    {"RateUnSynced", 0.4f},
                                                    {"Mode", 1.0f},
                                                    {"PointX1", 0.0f},
                                                    {"PointY1", 0.5f},
                                                    {"PointX2", 0.25f},
                                                    {"PointY2", 1.0f},
                                                    {"PointX3", 0.75f},
                                                    {"PointY3", 0.0f},
                                                    {"PointX4", 1.0f},
                                                    {"PointY4", 0.5f},
                                                    {"LastActivePointIndex", 0.2f}};
    for (const auto& [name, value] : values)
        pass.Value(fifth + name) = value;
    if (sum == 0.0f)
        pass.Value("Glendor_ModEnvelopes_OnOff") = 1.0f;
}

void FixModulationSlot(Pass& pass)
{
    bool noneIsOne = true;
    for (const std::string& source : {std::string("VCF Modulation Source"), std::string("VCO1 Modulation Source"),
                                      std::string("VCO2 Modulation Source")})
        if (noneIsOne && pass.Value(source) == 1.0f)
            noneIsOne = false;
    for (int n = 1; n <= 8 && noneIsOne; ++n)
        if (pass.Value("Modulation " + std::to_string(n) + " Source") == 1.0f)
            noneIsOne = false;
    bool present = pass.Value("VCF Modulation Source") == 0.5f;
    for (int n = 1; n <= 8 && !present; ++n)
    {
        const std::string slot = "Modulation " + std::to_string(n);
        present = pass.Value(slot + " Source") == 0.875f && pass.Value(slot + " Destination") == 0.30769232f;
    }
    if (!noneIsOne || present)
        return;
    for (int n = 1; n <= 8; ++n)
    {
        const std::string slot = "Modulation " + std::to_string(n);
        if (pass.Value(slot + " Source") != 0.0f)
            continue;
        pass.Value(slot + " Source") = 1.0f;
        pass.Value(slot + " Amount") = 0.5f;
        pass.Value(slot + " Destination") = 0.30769232f;
        return;
    }
}

void FixGroupModulations(Pass& pass)
{
    if (pass.preset.id.packName == "Factory")
        return;
    const auto amount = [&pass](int source, int output) {
        return pass.Find("GroupModulations_Src" + std::to_string(source) + "_Out" + std::to_string(output) + "_Amount");
    };
    bool flat = true;
    bool source1Neutral = true;
    for (int n = 0; n <= 3; ++n)
        if (const float* value = amount(1, n); value != nullptr && *value != 0.5f)
            source1Neutral = false;
    if (!source1Neutral)
    {
        flat = true;
        for (int k = 1; k <= 32 && flat; ++k)
            flat = pass.Value("GroupModulations_StepSeq_StepVal" + std::to_string(k)) == 0.5f;
        if (flat)
            for (int n = 0; n <= 3; ++n)
                if (float* value = amount(1, n))
                    *value = 0.5f;
    }
    if (pass.Value("Sequencer_KeyboardTranspose") == 1.0f || !flat)
        return;
    bool routed = false;
    for (int k = 1; k <= 4; ++k)
    {
        if (pass.Value("Param" + std::to_string(k) + "_ModDest") != 0.08695652f)
            continue;
        routed = true;
        if (amount(2, k - 1) == nullptr)
            pass.Value("GroupModulations_Src2_Out" + std::to_string(k - 1) + "_Amount") = 0.501f;
    }
    if (routed)
        return;
    for (int output = 0; output <= 3; ++output)
    {
        bool free = true;
        for (int source = 1; source <= 6 && free; ++source)
            if (const float* value = amount(source, output); value != nullptr && *value != 0.5f)
                free = false;
        if (!free)
            continue;
        pass.Value("Param" + std::to_string(output + 1) + "_ModDest") = 0.08695652f;
        pass.Value("GroupModulations_Src2_Out" + std::to_string(output) + "_Amount") = 0.501f;
        return;
    }
}

const std::map<std::int32_t, std::function<void(Pass&)>>& FactoryFixUps()
{
    static const std::map<std::int32_t, std::function<void(Pass&)>> table = {
        {3, FixModulationRoute},
        {28,
         [](Pass& pass) {
             ApplySwitchRules(pass, {{"Equalizer Low Shelf Active", {{"Equalizer Low Shelf Gain", 0.5f}}, true},
                                     {"Equalizer High Shelf Active", {{"Equalizer High Shelf Gain", 0.5f}}, true}});
         }},
        {11,
         [](Pass& pass) {
             ApplySwitchRules(pass, {{"Tremolo On/Off", {{"Tremolo Depth", 0.0f}, {"Tremolo Rate", 0.0f}}},
                                     {"Vibrato On/Off", {{"Vibrato Depth", 0.0f}, {"Vibrato Rate", 0.0f}}}});
         }},
        {59, FixPedals},
        {38,
         [](Pass& pass) {
             ApplySwitchRules(pass, {{"Chorus Upper", {{"Organ Chorus Type", 0.0f}}}});
         }},
        {2, FixFilterInputs},
        {14,
         [](Pass& pass) {
             ApplySwitchRules(pass, {{"Tremolo On/Off", {{"Tremolo Rate", 0.0f}, {"Tremolo Ratio", 0.0f}}},
                                     {"AR Env On/Off", {{"AR Env Attack", 0.0f}, {"AR Env Release", 0.0f}}}});
         }},
        {13, FixVoiceVibrato},
        {26, FixVibratoSpeeds},
        {12,
         [](Pass& pass) {
             ApplySwitchRules(pass, {{"Resonator Mode",
                                      {{"Resonator Cutoff 1", 0.83f},
                                       {"Resonator Cutoff 2", 0.83f},
                                       {"Resonator Cutoff 3", 0.83f},
                                       {"Resonator Gain 1", 1.0f},
                                       {"Resonator Gain 2", 0.0f},
                                       {"Resonator Gain 3", 0.0f}}}});
         }},
        {15, FixIndexSustain},
        {27, FixFifthEnvelope},
        {8, FixModulationSlot},
        {36, FixGroupModulations},
    };
    return table;
}

// ---- Mapping references

/** User presets of these instruments saved up to a version map parameters by old plain
    references in [lo, hi]. */
struct MappedRange
{
    const char* version;
    std::uint32_t lo;
    std::uint32_t hi;
};

const std::map<std::int32_t, MappedRange>& MappedRanges()
{
    static const std::map<std::int32_t, MappedRange> table = {
        {38, {"2.1.1", 369, 386}}, {4, {"3.5.1", 1004, 1009}}, {11, {"2.5.1", 108, 132}}, {27, {"1.5.1", 254, 256}}};
    return table;
}

/** One macro's renumbering: a remap of old references to a base, or a shift past thresholds. */
struct MacroRule
{
    const char* macro;
    std::vector<std::uint32_t> old;
    std::int32_t base = 0;
    std::vector<std::uint32_t> thresholds;
    std::vector<std::uint32_t> increments;
};

struct MacroRow
{
    const char* version;
    std::vector<MacroRule> rules;
};

std::vector<std::uint32_t> Series(std::uint32_t first, std::uint32_t groups, std::uint32_t step, std::uint32_t perGroup)
{
    std::vector<std::uint32_t> references;
    for (std::uint32_t g = 0; g < groups; ++g)
        for (std::uint32_t j = 0; j < perGroup; ++j)
            references.push_back(first + step * g + j);
    return references;
}

const std::map<std::int32_t, MacroRow>& MacroRows()
{
    static const std::map<std::int32_t, MacroRow> table = [] {
        std::map<std::int32_t, MacroRow> rows;
        rows[25] = {"1.8.0", {{"Macro1", {11390}, 0, {}, {}}}};
        rows[36] = {"1.4.0", {{"Macro4", {11030, 11031, 11032, 11033}, 20, {}, {}}}};
        rows[15] = {"2.8.0", {{"Macro3", {10514}, 0, {}, {}}}};
        rows[52] = {"1.1.1",
                    {{"Macro1", {10566, 10567, 10579}, 0, {}, {}}, {"Macro4", Series(10444, 12, 9, 3), 22, {}, {}}}};
        rows[35] = {"1.4.0", {{"Macro3", Series(10448, 24, 18, 1), 6, {}, {}}}};
        for (const char* macro : {"Macro1", "Macro2", "Macro3", "Macro4"})
        {
            rows[68].version = "0.90.0.B";
            rows[68].rules.push_back({macro, {}, 0, {92, 136, 269, 402}, {2, 1, 1, 1}});
            rows[75].version = "0.90.1.2234";
            rows[75].rules.push_back({macro, {}, 0, {91}, {5}});
        }
        return rows;
    }();
    return table;
}

// The tables are made as the library loads: a preset loader's thread reads them, and a process
// that exits while it loads stops it (an exit handler registered when it starts) before they
// are destroyed.
[[maybe_unused]] const bool kMigrationTablesMadeAtLoad = (FactoryFixUps(), MappedRanges(), MacroRows(), true);

/** Runs `change` on every set mapping reference of one macro (missing and unset slots
    skipped); a reference it returns replaces the stored one. */
void ForEachMapping(Pass& pass, const std::string& macro,
                    const std::function<std::optional<std::uint32_t>(std::uint32_t)>& change)
{
    for (int k = 1; k <= 36; ++k)
    {
        const auto entry = pass.preset.textValues.find(pass.prefix + macro + "_Mapped" + std::to_string(k));
        if (entry == pass.preset.textValues.end())
            continue;
        const std::uint32_t reference = Reference(entry->second);
        if (reference == 0xFFFFFFFFu)
            continue;
        if (const std::optional<std::uint32_t> changed = change(reference))
            entry->second = ReferenceBytes(*changed);
    }
}

void RemapMacroMappings(Pass& pass, const std::string& macro, const std::vector<std::uint32_t>& old, std::int32_t base)
{
    if (old.empty())
        return;
    ForEachMapping(pass, macro, [&](std::uint32_t reference) -> std::optional<std::uint32_t> {
        for (const std::uint32_t r : old)
            if (reference == (r | 0x80000000u))
                return (static_cast<std::uint32_t>(base) + r - old.front()) | 0x80000000u;
        return std::nullopt;
    });
}

void ShiftMacroMappings(Pass& pass, const std::string& macro, const std::vector<std::uint32_t>& thresholds,
                        const std::vector<std::uint32_t>& increments)
{
    if (thresholds.size() != increments.size() || thresholds.empty())
        return;
    ForEachMapping(pass, macro, [&](std::uint32_t reference) -> std::optional<std::uint32_t> {
        std::uint32_t shifted = reference;
        for (std::size_t j = 0; j < thresholds.size(); ++j)
            if (shifted >= thresholds[j])
                shifted += increments[j];
        if (shifted != reference && shifted != 0xFFFFFFFFu)
            return shifted;
        return std::nullopt;
    });
}

float VibratoDepth(float x)
{
    const double y = x <= 0.5f ? std::exp(7.0 * x - 3.5) * 0.51556885 - 0.015568852
                               : 1.0155689 - 0.51556885 * std::exp(3.5 - 7.0 * x);
    return static_cast<float>(std::log(1.0 + 664.14166 * y) * 0.15384616);
}
} // namespace

void PresetData::MigrateParametersByVersion(PresetData& record, unsigned pass)
{
    const PresetDataId& main = record.id;
    const PresetDataId& current = pass == 0 ? main : record.parts.at(pass - 1);
    if (pass > 0 && current.instrumentIndex == 0)
        return;
    Pass context{record, current, pass == 0 ? std::string() : InstrumentCatalog::GetSlotParamPrefix(pass, 60).first};
    // The preset-player prefix of a part, whatever the catalog calls it.
    if (pass > 0 && context.prefix.empty())
        context.prefix = "_Slot" + std::to_string(pass) + "_";
    const std::int32_t index = current.instrumentIndex;
    const std::string& version = current.instrumentVersion;

    if (index == 25)
    {
        float& algorithm = record.values.at(context.prefix + "Algorithm");
        const float x = algorithm;
        if (std::trunc(32.0f * x) == 32.0f * x)
            algorithm = std::trunc(32.0f * x) * 0.032258064f;
        if (std::trunc(31.0f * x) == 31.0f * x)
            algorithm = std::trunc(31.0f * x) * 0.032258064f;
    }
    else if (index == 51)
    {
        if (IsVersionAtMost(main.instrumentVersion, "0.90.1.B"))
            for (const char* name :
                 {"FX1_Compressor_InputGain", "FX2_Compressor_InputGain", "FX3_Compressor_InputGain"})
            {
                float& gain = context.Value(name);
                gain = std::min(std::max(2.0f * gain - 0.5f, 0.0f), 1.0f);
            }
        if (IsVersionAtMost(main.instrumentVersion, "0.90.5.B"))
        {
            float& depth = context.Value("Vibrato_Depth");
            depth = VibratoDepth(depth);
        }
    }

    if ((main.instrumentIndex == 60 || main.instrumentIndex == 1) && IsVersionBelow(main.instrumentVersion, "4.90.0"))
        for (const std::string macro : {"Macro1", "Macro2", "Macro3", "Macro4"})
        {
            if (const auto found = record.values.find(macro); found != record.values.end())
            {
                const float value = found->second;
                record.values.erase(found);
                record.values["__" + macro] = value;
            }
            if (const auto found = record.textValues.find(macro + "_Name"); found != record.textValues.end())
            {
                const std::string text = found->second;
                record.textValues.erase(found);
                record.textValues["__" + macro + "_Name"] = text;
            }
        }

    if (pass == 0 && main.instrumentIndex == 60 && main.mode == 1 &&
        (main.instrumentPart1 == 0 || main.instrumentPart2 == 0))
    {
        CLog::LogParts("common", CLog::kNotice, "Remove macros on slot 0 on patchwell single preset");
        std::vector<std::string> names;
        for (int m = 1; m <= 4; ++m)
            for (int k = 1; k <= 36; ++k)
                names.push_back("Macro" + std::to_string(m) + "_Mapped" + std::to_string(k));
        RemoveParameters(record, {}, names);
    }

    if (main.isFactory)
    {
        const auto& fixUps = FactoryFixUps();
        if (const auto fixUp = fixUps.find(index); fixUp != fixUps.end())
            fixUp->second(context);
    }
    else if (const auto range = MappedRanges().find(main.instrumentIndex);
             range != MappedRanges().end() && AtMost(main.instrumentVersion, range->second.version))
    {
        for (auto& [name, bytes] : record.textValues)
        {
            if (name.size() < 10 || name.compare(0, 10, "__Mapped__") != 0)
                continue;
            const std::uint32_t reference = Reference(bytes);
            if (reference >= range->second.lo && reference <= range->second.hi)
                bytes = ReferenceBytes((reference - range->second.lo) | 0x80000000u);
        }
    }

    if (const auto row = MacroRows().find(index); row != MacroRows().end() && AtMost(version, row->second.version))
        for (const MacroRule& rule : row->second.rules)
        {
            if (rule.thresholds.empty())
                RemapMacroMappings(context, rule.macro, rule.old, rule.base);
            else
                ShiftMacroMappings(context, rule.macro, rule.thresholds, rule.increments);
        }

    if (main.instrumentIndex == 60 && main.mode == 1 && AtMost(version, "5.4.3.B") && !AtMost(version, "5.4.0"))
        for (const auto& [selectorName, dryWetName] :
             {std::pair<const char*, const char*>{"FX1_SELECTOR", "FX1_Dry_Wet"}, {"FX2_SELECTOR", "FX2_Dry_Wet"}})
        {
            const float* selector = context.Find(selectorName);
            float* dryWet = context.Find(dryWetName);
            if (selector == nullptr || dryWet == nullptr)
                continue;
            const auto n = std::max(0, std::min(12, static_cast<std::int32_t>(*selector * 13.0f)));
            if (n == 9)
                *dryWet = std::min(2.0f * *dryWet, 1.0f);
        }
}
} // namespace Quilvane::JuceQuilvaneLib
