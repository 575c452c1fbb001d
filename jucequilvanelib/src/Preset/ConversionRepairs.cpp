// The converted-preset rules that repair what they find: organ effect slots,
// section volumes, modulation routes, sustain and equalizer settings.

#include "Preset/ConversionChecks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace Quilvane::JuceQuilvaneLib::ConversionChecks
{
namespace
{
constexpr std::int32_t kOrgan = 14;
constexpr std::int32_t kStrings = 12;
constexpr std::int32_t kMatrixSynth = 3;
constexpr std::int32_t kSlotSynth = 8;
constexpr std::int32_t kLineSynth = 6;
constexpr std::int32_t kPiano = 4;
constexpr std::int32_t kModularSynth = 13;
constexpr std::int32_t kEqualizerInstrument = 28;

bool IsTemplate(const PresetData& preset)
{
    return preset.id.type == "Template";
}

std::string Numbered(const std::string& head, int n, const std::string& tail = {})
{
    return head + std::to_string(n) + tail;
}

// ---- Organ (14): effect selection value to the effect's switch.
struct OrganFx
{
    float selection;
    const char* onOff;
};
constexpr std::array<OrganFx, 5> kOrganFx{{
    {0.0f, "Flanger On/Off"},
    {0.25f, "Phaser On/Off"},
    {0.5f, "Chorus On/Off"},
    {0.75f, "Delay On/Off"},
    {1.0f, "Overdrive On/Off"},
}};
constexpr int kOrganSlots = 5;
const char* const kOrganTag = "[Brindlo] ";

const OrganFx* OrganFxOfSlot(PresetData& preset, int slot)
{
    const float selection = Param(preset, Numbered("FX ", slot));
    const auto found = std::find_if(kOrganFx.begin(), kOrganFx.end(),
                                    [selection](const OrganFx& fx) { return fx.selection == selection; });
    return found == kOrganFx.end() ? nullptr : &*found;
}

// ---- Modular synthesizer (13): its modulation matrix and envelopes.
constexpr int kModularSlots = 40;
const std::array<float, 5> kEnvelopeSources{11.0f / 27.0f, 12.0f / 27.0f, 13.0f / 27.0f, 14.0f / 27.0f, 15.0f / 27.0f};
const std::array<float, 5> kLfoSources{16.0f / 27.0f, 17.0f / 27.0f, 18.0f / 27.0f, 19.0f / 27.0f,
                                       std::nextafter(20.0f / 27.0f, 1.0f)};
constexpr float kFilterFrequency = 7.0f / 47.0f;
constexpr float kFilterResonance = 8.0f / 47.0f;
constexpr float kSecondAmplifier = 10.0f / 47.0f;
constexpr float kDestinationTolerance = 0.00001f;

std::string ModSlot(int slot, const char* field)
{
    return Numbered("Voice1_ModSlot", slot, field);
}

bool IsOneOf(float value, const std::array<float, 5>& sources)
{
    return std::find(sources.begin(), sources.end(), value) != sources.end();
}

/** Whether some slot routes one of the sources to a destination the test accepts; every
    slot's destination is read, a source only when the destination matches. */
template <class DestinationTest>
bool HasRoute(PresetData& preset, const std::array<float, 5>& sources, DestinationTest accepts)
{
    bool found = false;
    for (int slot = 1; slot <= kModularSlots; ++slot)
        if (accepts(Param(preset, ModSlot(slot, "_dest"))) && IsOneOf(Param(preset, ModSlot(slot, "_src")), sources))
            found = true;
    return found;
}

/** The first envelope that nothing uses as its source, 1 to 5. */
std::optional<int> FreeEnvelope(PresetData& preset)
{
    std::vector<std::string> inputs{"Voice1_Lag_In", "Voice1_Track1_Input", "Voice1_Track2_Input"};
    for (int lfo = 1; lfo <= 4; ++lfo)
        inputs.push_back(Numbered("Voice1_LFO", lfo, "_Input"));
    for (int envelope = 1; envelope <= 5; ++envelope)
    {
        const float source = kEnvelopeSources[static_cast<std::size_t>(envelope - 1)];
        bool used = false;
        for (int slot = 1; slot <= kModularSlots && !used; ++slot)
            used = Param(preset, ModSlot(slot, "_src")) == source;
        for (const std::string& input : inputs)
            used = used || Param(preset, input) == source;
        if (!used)
            return envelope;
    }
    return std::nullopt;
}
} // namespace

std::vector<std::string> ListActiveOrganFx(PresetData& preset)
{
    std::vector<std::string> active;
    for (int slot = 1; slot <= kOrganSlots; ++slot)
    {
        const OrganFx* fx = OrganFxOfSlot(preset, slot);
        if (fx != nullptr && Param(preset, fx->onOff) != 0.0f)
            active.emplace_back(fx->onOff);
    }
    return active;
}

bool IsOrganFxSlotActive(PresetData& preset, PresetCheckResultContainer& warnings, int slot)
{
    const OrganFx* fx = OrganFxOfSlot(preset, slot);
    if (fx == nullptr)
    {
        warnings.AddEntry(kUnknownOrganFxCode, kOrganTag + preset.id.name, preset);
        return false;
    }
    return Param(preset, fx->onOff) > 0.0f;
}

void CheckOrganFxSlots(PresetCheckResultContainer& errors, PresetCheckResultContainer& warnings, PresetData& preset,
                       bool& modified)
{
    if (preset.id.instrumentIndex != kOrgan)
        return;
    const std::vector<std::string> before = ListActiveOrganFx(preset);
    bool allActive = true;
    for (int slot = 1; slot <= kOrganSlots && allActive; ++slot)
        allActive = IsOrganFxSlotActive(preset, warnings, slot);
    if (allActive)
    {
        AddNote(warnings, preset, "All slots active. Knob 5 will not be accessible on Patchwell");
        return;
    }
    if (!IsOrganFxSlotActive(preset, warnings, kOrganSlots))
        return;
    AddNote(warnings, preset, "FX 5 active will not be accessible on Patchwell - please reorder your fx");

    std::vector<float> order;
    for (const std::string& name : before)
        for (const OrganFx& fx : kOrganFx)
            if (name == fx.onOff)
                order.push_back(fx.selection);
    for (const OrganFx& fx : kOrganFx)
        if (std::find(before.begin(), before.end(), fx.onOff) == before.end())
            order.push_back(fx.selection);
    if (order.size() != kOrganSlots)
    {
        errors.AddEntry(kOrganFxOrderCode, kOrganTag + preset.id.name, preset);
        return;
    }
    for (int slot = 1; slot <= kOrganSlots; ++slot)
        Param(preset, Numbered("FX ", slot)) = order[static_cast<std::size_t>(slot - 1)];
    modified = true;
    if (ListActiveOrganFx(preset) != before)
        AddFailure(errors, preset, "Conversion failed");
}

void CheckSectionVolumes(PresetCheckResultContainer& /*errors*/, PresetCheckResultContainer& warnings,
                         PresetData& preset, bool& modified)
{
    if (preset.id.instrumentIndex != kStrings)
        return;
    const bool bassInUse = Param(preset, "Contrabass") > 0.0f || Param(preset, "Cello") > 0.0f;
    if (Param(preset, "Bass Volume") == 0.0f && bassInUse)
    {
        AddNote(warnings, preset,
                "Some Bass instrument active but Bass Volume is 0 => disable Contrabass and Cello and set Bass Volume "
                "to 0.5 for Pw integration");
        Param(preset, "Bass Volume") = 0.5f;
        Param(preset, "Contrabass") = 0.0f;
        Param(preset, "Cello") = 0.0f;
        modified = true;
    }
    static const std::array<const char*, 5> kUpper{"Violin", "Viola", "Trumpet", "Humana", "Horn"};
    const bool upperInUse =
        std::any_of(kUpper.begin(), kUpper.end(), [&preset](const char* name) { return Param(preset, name) > 0.0f; });
    if (Param(preset, "Upper Volume") == 0.0f && upperInUse)
    {
        AddNote(warnings, preset,
                "Some Upper instrument active but Upper Volume is 0 => disable Violin, Viola, Trumpet, Horn and Humana "
                "and set Upper Volume to 0.5 for Pw integration");
        Param(preset, "Upper Volume") = 0.5f;
        for (const char* name : kUpper)
            Param(preset, name) = 0.0f;
        modified = true;
    }
}

void CheckCutoffLfoSlot(PresetCheckResultContainer& /*errors*/, PresetCheckResultContainer& warnings,
                        PresetData& preset, bool& modified)
{
    if (preset.id.instrumentIndex != kMatrixSynth || IsTemplate(preset))
        return;
    constexpr float kLfo = 8.0f / 15.0f;
    constexpr float kFree = 0.8f;
    constexpr float kCutoff = 11.0f / 35.0f;
    const auto field = [](int slot, const char* suffix) { return Numbered("MODULATION0", slot, suffix); };
    bool routed = false;
    std::optional<int> freeSlot;
    for (int slot = 1; slot <= 8; ++slot)
    {
        const float input = Param(preset, field(slot, "_INPUT"));
        if (input == kLfo && Param(preset, field(slot, "_OUTPUT")) == kCutoff)
            routed = true;
        if (input == kFree)
            freeSlot = slot;
    }
    if (!routed)
    {
        std::string note = "LFO must be connected on CUTOFF on modulation matrix";
        if (freeSlot)
            note += " (Slot " + std::to_string(*freeSlot) + " Available)";
        AddNote(warnings, preset, note);
        if (freeSlot)
        {
            Param(preset, field(*freeSlot, "_INPUT")) = kLfo;
            Param(preset, field(*freeSlot, "_AMOUNT")) = 0.5f;
            Param(preset, field(*freeSlot, "_OUTPUT")) = kCutoff;
            LogTagged(preset, " (modified)");
            modified = true;
        }
    }
    if (Param(preset, "TRAPPE_MODUL") == 0.0f)
        AddNote(warnings, preset, "Modulation Matrix OFF");
    NoteModWheel(warnings, preset);
}

void CheckLfoModulationSlot(PresetCheckResultContainer& errors, PresetCheckResultContainer& warnings,
                            PresetData& preset, bool& modified)
{
    if (preset.id.instrumentIndex != kSlotSynth || IsTemplate(preset))
        return;
    if (Param(preset, "VCF Modulation Source") != 0.0f)
        return;
    for (const char* vco : {"VCO1", "VCO2"})
        if (Param(preset, std::string(vco) + " Modulation Source") != 0.0f &&
            Param(preset, std::string(vco) + " Mix") != 0.5f)
            return;
    const auto field = [](int slot, const char* suffix) { return Numbered("Modulation ", slot, suffix); };
    for (const float lfo : {0.875f, 1.0f})
        for (int slot = 1; slot <= 8; ++slot)
            if (Param(preset, field(slot, " Source")) == lfo)
                return;
    AddNote(warnings, preset, "LFO not connected on modulation matrix / filter / vco1 / vco2");
    if (modified)
        return;
    for (int slot = 1; slot <= 8; ++slot)
    {
        if (Param(preset, field(slot, " Source")) != 0.0f)
            continue;
        Param(preset, field(slot, " Source")) = 0.875f;
        Param(preset, field(slot, " Amount")) = 0.5f;
        Param(preset, field(slot, " Destination")) = 4.0f / 13.0f;
        LogTagged(preset, " (modified)");
        modified = true;
        return;
    }
    AddFailure(errors, preset, "LFO not connected - no empty slot");
}

void CheckMatrixLineLfo(PresetCheckResultContainer& /*errors*/, PresetCheckResultContainer& warnings,
                        PresetData& preset, bool& modified)
{
    if (preset.id.instrumentIndex != kLineSynth || IsTemplate(preset))
        return;
    if (Param(preset, "SYNTH_MODE") != 0.0f && Param(preset, "MATRIX_LINE_1") == 0.0f)
    {
        AddNote(warnings, preset, "LFO not connected");
        Param(preset, "MATRIX_LINE_1") = 64.0f;
        Param(preset, "MATRIX_AMOUNT1") = 0.0f;
        LogTagged(preset, " (modified)");
        modified = true;
    }
    NoteModWheel(warnings, preset);
}

void CheckSustainAndChorus(PresetCheckResultContainer& /*errors*/, PresetCheckResultContainer& warnings,
                           PresetData& preset, bool& modified)
{
    if (preset.id.instrumentIndex != kPiano)
        return;
    if (Param(preset, "SUSTAIN_TIME") != 0.0f && Param(preset, "PEDALE_SUSTAIN_ON") == 0.0f)
        AddNote(warnings, preset, "Sustain Time defined but Pedal not activated");
    if (Param(preset, "SUSTAIN_TIME") == 0.0f)
    {
        AddNote(warnings, preset, "Sustain Time = 0, No Sustain Effect");
        LogTagged(preset, " (modified)");
        Param(preset, "SUSTAIN_TIME") = 1.0f;
        Param(preset, "PEDALE_SUSTAIN_ON") = 1.0f;
        modified = true;
    }
    if (Param(preset, "ON_CHORUS") == 0.0f && Param(preset, "TYPE_CHORUS") == 0.0f &&
        Param(preset, "DEPTH_CHORUS") == 0.0f)
        AddNote(warnings, preset,
                "Chorus Off / Tremolo Off / Depth = 0. Set the depth to a value > 0 to improve efficiency into "
                "Patchwell");
    NoteModWheel(warnings, preset);
}

void CheckEnvelopeRouting(PresetCheckResultContainer& errors, PresetCheckResultContainer& warnings, PresetData& preset,
                          bool& modified)
{
    if (preset.id.instrumentIndex != kModularSynth)
        return;
    const bool envelopeOnFilter = HasRoute(preset, kEnvelopeSources, [](float destination) {
        return destination == kFilterFrequency || destination == kFilterResonance;
    });
    if (!envelopeOnFilter)
    {
        AddNote(warnings, preset, "No Envelope assigned to filter");
        std::optional<int> emptySlot;
        for (int slot = 1; slot <= kModularSlots; ++slot)
            if (Param(preset, ModSlot(slot, "_src")) == 0.0f && !emptySlot)
                emptySlot = slot;
        const std::optional<int> envelope = FreeEnvelope(preset);
        if (!envelope || !emptySlot)
        {
            AddFailure(errors, preset, "No Env mapped on Filter Freq/Res - no Env available");
        }
        else
        {
            LogTagged(preset, " (failed). Assign unused Env " + std::to_string(*envelope) +
                                  " to Filter Freq on modulation slot " + std::to_string(*emptySlot));
            Param(preset, ModSlot(*emptySlot, "_src")) = kEnvelopeSources[static_cast<std::size_t>(*envelope - 1)];
            Param(preset, ModSlot(*emptySlot, "_dest")) = kFilterFrequency;
            Param(preset, ModSlot(*emptySlot, "_amount")) = 0.5f;
            const std::string env = Numbered("Voice1_Env", *envelope);
            for (const char* stage : {"_Delay", "_Attack", "_Sustain", "_Release"})
                Param(preset, env + stage) = 0.0f;
            Param(preset, env + "_Decay") = 26.0f / 63.0f;
            Param(preset, env + "_Amp") = 1.0f;
            modified = true;
        }
    }
    const auto near = [](float target) {
        return [target](float destination) { return std::fabs(destination - target) < kDestinationTolerance; };
    };
    if (!HasRoute(preset, kEnvelopeSources, near(kSecondAmplifier)))
        AddFailure(errors, preset, "No Env mapped on VCA2");
    if (!HasRoute(preset, kLfoSources, near(kFilterFrequency)))
        AddNote(warnings, preset, "No LFO as input of CUTOFF on modulation");
}

void CheckEqualizer(PresetCheckResultContainer& /*errors*/, PresetCheckResultContainer& warnings, PresetData& preset,
                    bool& modified)
{
    if (preset.id.instrumentIndex != kEqualizerInstrument)
        return;
    for (const char* shelf : {"Low", "High"})
    {
        const std::string head = std::string("Equalizer ") + shelf + " Shelf";
        if (Param(preset, head + " Active") != 0.0f)
            continue;
        AddNote(warnings, preset, head + " Not Active");
        Param(preset, head + " Active") = 1.0f;
        Param(preset, head + " Gain") = 0.5f;
        modified = true;
    }
    for (int band = 1; band <= 3; ++band)
    {
        const std::string head = Numbered("Equalizer Band ", band);
        if (Param(preset, head + " Gain") != 0.5f && Param(preset, head + " Active") != 0.0f)
            continue;
        if (Param(preset, head + " Q") == 0.1f)
            continue;
        AddNote(warnings, preset, "Bad Equalizer Band " + std::to_string(band) + " Q default value -> set to 0.1f");
        Param(preset, head + " Q") = 0.1f;
        modified = true;
    }
    if (modified)
        LogTagged(preset, " (modified).");
}
} // namespace Quilvane::JuceQuilvaneLib::ConversionChecks
