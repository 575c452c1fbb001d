// The per-instrument checks of converted presets: tables of input parameters
// against the notes, failures and changed values each rule gives.

#include "Preset/ConversionChecks.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include "LogLinesCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Quilvane::JuceQuilvaneLib;

namespace
{
using Values = std::map<std::string, float>;
using Texts = std::map<std::string, std::string>;
using ConversionLines = std::vector<std::string>;

struct ConversionCase
{
    const char* what;
    std::int32_t instrument;
    Values values;
    Texts texts = {};
    /** Notes and failures without their frame. */
    ConversionLines notes = {};
    ConversionLines failures = {};
    /** Values expected afterwards (besides those given). */
    Values after = {};
    bool modified = false;
    bool modifiedBefore = false;
    std::string type = "Keys";
    std::string version = {};
};

std::string Framed(std::int32_t instrument, const std::string& separator, const std::string& text)
{
    const std::string catalog =
        instrument < 105 ? InstrumentCatalog::GetName(static_cast<std::uint32_t>(instrument)) : "";
    return "[" + catalog + "] Converted" + separator + text + ".";
}

ConversionLines MessagesOf(const PresetCheckResultContainer& results, std::int32_t code)
{
    ConversionLines messages;
    if (const auto found = results.GetResults().find(code); found != results.GetResults().end())
        for (const PresetCheckResult& entry : found->second)
            messages.push_back(entry.message);
    return messages;
}

std::string Reference(std::int32_t number)
{
    std::string text(4, '\0');
    std::memcpy(text.data(), &number, sizeof number);
    return text;
}

void RunCase(const ConversionCase& c)
{
    PresetData preset;
    preset.id.name = "Converted";
    preset.id.type = c.type;
    preset.id.instrumentIndex = c.instrument;
    preset.id.instrumentVersion = c.version;
    preset.values = c.values;
    preset.textValues = c.texts;
    PresetCheckResultContainer errors;
    PresetCheckResultContainer warnings;
    bool modified = c.modifiedBefore;
    ConversionChecks::CheckConvertedPreset(errors, warnings, preset, modified);

    ConversionLines notes;
    for (const std::string& note : c.notes)
        notes.push_back(Framed(c.instrument, " - ", note));
    ConversionLines failures;
    for (const std::string& failure : c.failures)
        failures.push_back(Framed(c.instrument, " (failed). ", failure));
    EXPECT_EQ(MessagesOf(warnings, ConversionChecks::kGuidelineCode), notes) << c.what;
    EXPECT_EQ(MessagesOf(errors, ConversionChecks::kGuidelineCode), failures) << c.what;
    EXPECT_EQ(modified, c.modified) << c.what;
    for (const auto& [name, value] : c.after)
    {
        const auto found = preset.values.find(name);
        ASSERT_NE(found, preset.values.end()) << c.what << ": " << name;
        EXPECT_EQ(found->second, value) << c.what << ": " << name;
    }
}

class ConversionChecksTest : public ::testing::Test
{
protected:
    testsupport::LogLinesCapture mLog{{"common"}};
};

TEST_F(ConversionChecksTest, RepairingRules)
{
    const std::vector<ConversionCase> cases{
        {"organ: slot 5 in use is moved to the front",
         14,
         {{"FX 1", 1.0f},
          {"FX 2", 0.75f},
          {"FX 3", 0.5f},
          {"FX 4", 0.25f},
          {"FX 5", 0.0f},
          {"Delay On/Off", 1.0f},
          {"Flanger On/Off", 1.0f}},
         {},
         {"FX 5 active will not be accessible on Patchwell - please reorder your fx"},
         {},
         {{"FX 1", 0.75f}, {"FX 2", 0.0f}, {"FX 3", 0.25f}, {"FX 4", 0.5f}, {"FX 5", 1.0f}},
         true},
        {"organ: all slots active",
         14,
         {{"FX 1", 0.0f},
          {"FX 2", 0.25f},
          {"FX 3", 0.5f},
          {"FX 4", 0.75f},
          {"FX 5", 1.0f},
          {"Flanger On/Off", 1.0f},
          {"Phaser On/Off", 1.0f},
          {"Chorus On/Off", 1.0f},
          {"Delay On/Off", 1.0f},
          {"Overdrive On/Off", 1.0f}},
         {},
         {"All slots active. Knob 5 will not be accessible on Patchwell"},
         {},
         {{"FX 1", 0.0f}, {"FX 5", 1.0f}}},
        {"strings: silent sections are opened",
         12,
         {{"Contrabass", 0.5f}, {"Trumpet", 0.3f}},
         {},
         {"Some Bass instrument active but Bass Volume is 0 => disable Contrabass and Cello and set Bass Volume to "
          "0.5 for Pw integration",
          "Some Upper instrument active but Upper Volume is 0 => disable Violin, Viola, Trumpet, Horn and Humana and "
          "set Upper Volume to 0.5 for Pw integration"},
         {},
         {{"Bass Volume", 0.5f}, {"Contrabass", 0.0f}, {"Cello", 0.0f}, {"Upper Volume", 0.5f}, {"Trumpet", 0.0f}},
         true},
        {"matrix synth: LFO routed into the highest free slot",
         3,
         {{"MODULATION02_INPUT", 0.8f}, {"MODULATION06_INPUT", 0.8f}, {"VST3_CtrlModWheel", 0.25f}},
         {},
         {"LFO must be connected on CUTOFF on modulation matrix (Slot 6 Available)", "Modulation Matrix OFF",
          "Mod Wheel activated 0.250000"},
         {},
         {{"MODULATION06_INPUT", 8.0f / 15.0f},
          {"MODULATION06_AMOUNT", 0.5f},
          {"MODULATION06_OUTPUT", 11.0f / 35.0f},
          {"MODULATION02_INPUT", 0.8f}},
         true},
        {"matrix synth: a template is skipped", 3, {}, {}, {}, {}, {}, false, false, "Template"},
        {"slot synth: the first empty slot takes the LFO",
         8,
         {},
         {},
         {"LFO not connected on modulation matrix / filter / vco1 / vco2"},
         {},
         {{"Modulation 1 Source", 0.875f}, {"Modulation 1 Amount", 0.5f}, {"Modulation 1 Destination", 4.0f / 13.0f}},
         true},
        {"slot synth: nothing is filled after an earlier repair of the run",
         8,
         {},
         {},
         {"LFO not connected on modulation matrix / filter / vco1 / vco2"},
         {},
         {{"Modulation 1 Source", 0.0f}},
         true,
         true},
        {"slot synth: no empty slot",
         8,
         {{"Modulation 1 Source", 0.5f},
          {"Modulation 2 Source", 0.5f},
          {"Modulation 3 Source", 0.5f},
          {"Modulation 4 Source", 0.5f},
          {"Modulation 5 Source", 0.5f},
          {"Modulation 6 Source", 0.5f},
          {"Modulation 7 Source", 0.5f},
          {"Modulation 8 Source", 0.5f}},
         {},
         {"LFO not connected on modulation matrix / filter / vco1 / vco2"},
         {"LFO not connected - no empty slot"}},
        {"slot synth: an LFO already in slot 7", 8, {{"Modulation 7 Source", 1.0f}}},
        {"line synth: LFO line connected",
         6,
         {{"SYNTH_MODE", 1.0f}},
         {},
         {"LFO not connected"},
         {},
         {{"MATRIX_LINE_1", 64.0f}, {"MATRIX_AMOUNT1", 0.0f}},
         true},
        {"piano: no sustain time",
         4,
         {},
         {},
         {"Sustain Time = 0, No Sustain Effect",
          "Chorus Off / Tremolo Off / Depth = 0. Set the depth to a value > 0 to improve efficiency into Patchwell"},
         {},
         {{"SUSTAIN_TIME", 1.0f}, {"PEDALE_SUSTAIN_ON", 1.0f}},
         true},
        {"piano: sustain without pedal",
         4,
         {{"SUSTAIN_TIME", 0.5f}, {"DEPTH_CHORUS", 0.3f}, {"VST3_CtrlModWheel", 1.0f}},
         {},
         {"Sustain Time defined but Pedal not activated", "Mod Wheel activated 1.000000"}},
        {"modular synth: an unused envelope goes to the filter",
         13,
         {{"Voice1_ModSlot1_src", 11.0f / 27.0f},
          {"Voice1_ModSlot1_dest", 0.5f},
          {"Voice1_ModSlot2_src", 12.0f / 27.0f},
          {"Voice1_ModSlot2_dest", 10.0f / 47.0f}},
         {},
         {"No Envelope assigned to filter", "No LFO as input of CUTOFF on modulation"},
         {},
         {{"Voice1_ModSlot3_src", 13.0f / 27.0f},
          {"Voice1_ModSlot3_dest", 7.0f / 47.0f},
          {"Voice1_ModSlot3_amount", 0.5f},
          {"Voice1_Env3_Decay", 26.0f / 63.0f},
          {"Voice1_Env3_Amp", 1.0f},
          {"Voice1_Env3_Attack", 0.0f}},
         true},
        {"modular synth: every envelope in use",
         13,
         {{"Voice1_ModSlot1_src", 11.0f / 27.0f},
          {"Voice1_ModSlot2_src", 12.0f / 27.0f},
          {"Voice1_Lag_In", 13.0f / 27.0f},
          {"Voice1_Track2_Input", 14.0f / 27.0f},
          {"Voice1_LFO4_Input", 15.0f / 27.0f},
          {"Voice1_ModSlot3_src", std::nextafter(20.0f / 27.0f, 1.0f)},
          {"Voice1_ModSlot3_dest", 7.0f / 47.0f + 0.000001f}},
         {},
         {"No Envelope assigned to filter"},
         {"No Env mapped on Filter Freq/Res - no Env available", "No Env mapped on VCA2"}},
        {"equalizer: inactive low shelf and a band at its default",
         28,
         {{"Equalizer High Shelf Active", 1.0f},
          {"Equalizer Band 1 Q", 0.1f},
          {"Equalizer Band 2 Gain", 0.7f},
          {"Equalizer Band 2 Active", 1.0f},
          {"Equalizer Band 3 Q", 0.1f}},
         {},
         {"Equalizer Low Shelf Not Active"},
         {},
         {{"Equalizer Low Shelf Active", 1.0f}, {"Equalizer Low Shelf Gain", 0.5f}},
         true},
        {"equalizer: band Q values set",
         28,
         {{"Equalizer Low Shelf Active", 1.0f}, {"Equalizer High Shelf Active", 1.0f}, {"Equalizer Band 3 Q", 0.1f}},
         {},
         {"Bad Equalizer Band 1 Q default value -> set to 0.1f", "Bad Equalizer Band 2 Q default value -> set to 0.1f"},
         {},
         {{"Equalizer Band 1 Q", 0.1f}, {"Equalizer Band 2 Q", 0.1f}},
         true},
    };
    for (const ConversionCase& c : cases)
        RunCase(c);
}

TEST_F(ConversionChecksTest, OrganSlotsThatCannotBeReordered)
{
    PresetData preset;
    preset.id.name = "Organ";
    preset.id.instrumentIndex = 14;
    preset.values = {{"FX 1", 0.5f},  {"FX 2", 0.0f}, {"FX 3", 0.25f},
                     {"FX 4", 0.75f}, {"FX 5", 0.5f}, {"Chorus On/Off", 1.0f}};
    PresetCheckResultContainer errors;
    PresetCheckResultContainer warnings;
    bool modified = false;
    ConversionChecks::CheckConvertedPreset(errors, warnings, preset, modified);
    EXPECT_EQ(MessagesOf(errors, ConversionChecks::kOrganFxOrderCode), ConversionLines{"[Brindlo] Organ"});
    EXPECT_EQ(preset.values.at("FX 1"), 0.5f);
    EXPECT_EQ(preset.values.at("FX 5"), 0.5f);
    EXPECT_FALSE(modified);

    PresetData unknown;
    unknown.id.name = "Organ";
    unknown.id.instrumentIndex = 14;
    unknown.values = {{"FX 1", 0.3f}, {"FX 5", 0.3f}};
    errors.Clear();
    warnings.Clear();
    ConversionChecks::CheckConvertedPreset(errors, warnings, unknown, modified);
    EXPECT_EQ(MessagesOf(warnings, ConversionChecks::kUnknownOrganFxCode),
              (ConversionLines{"[Brindlo] Organ", "[Brindlo] Organ"}));
    EXPECT_EQ(warnings.Count(ConversionChecks::kGuidelineCode), 0u);
    EXPECT_TRUE(errors.IsEmpty());
}

TEST_F(ConversionChecksTest, ReportingRules)
{
    // Routes whose sources read differently by the instrument's version class.
    const Values chromalyRoutes{{"VCA_Source", 0.685f},
                                {"Modulations_Osc_Macro 1_Amount", 0.1f},
                                {"Modulations_Osc_Macro 2_Amount_Fine", 0.1f},
                                {"Modulations_Flt_Macro 3_Amount", 0.1f},
                                {"Combinate2_Source", 15.5f / 27.0f},
                                {"FX1_ModuleType", 0.5f}};
    const Texts twoHighlights{{"Highlight_A", "1"}, {"Highlight_B", "1"}};
    const std::vector<ConversionCase> cases{
        {"mod wheel off", 7, {}, {}, {}, {}, {{"VST3_CtrlModWheel", 0.0f}}},
        {"mod wheel on", 7, {{"VST3_CtrlModWheel", 0.5f}}, {}, {"Mod Wheel activated 0.500000"}},
        {"envelope amounts empty", 5, {}, {}, {"Amount ADSR empty"}},
        {"envelope amounts set", 5, {{"AMOUNT_FM2_FILTER", 0.2f}}},
        {"default macro names",
         25,
         {},
         {{"Macro 4 Name", std::string("Mods Env RM\0junk", 16)}},
         {"Default Macro. Probably no real effect => please make sure the macros are well connected and update the "
          "name to what the macro do"}},
        {"renamed macros", 25, {}, {{"Macro 3 Name", "Carr Env"}}},
        {"player macros and switches",
         60,
         {{"FX2_OnOff", 0.0f}, {"MasterDelay_OnOff", 1.0f}, {"MasterReverb_OnOff", 0.0f}},
         {{"__Macro1_Name", "Cutoff"},
          {"_Slot1_Macro1_Mapped1", Reference(5)},
          {"__Macro2_Name", "Drive"},
          {"Macro2_Mapped1", Reference(5)},
          {"_Slot1_Macro2_Mapped2", Reference(-1)},
          {"__Macro3_Name", std::string("\0hidden", 7)},
          {"__Macro4_Name", "Short"},
          {"_Slot1_Macro4_Mapped4", "ab"}},
         {"Macro 2 has a defined name but no assigned paramaters",
          "Macro 4 has a defined name but no assigned paramaters", ": FX2_OnOff is OFF",
          ": MasterReverb_OnOff is OFF"}},
        {"chromaly without routes",
         22,
         {{"VCA_Source", 0.75f}, {"FX1_ModuleType", 0.5f}, {"FX2_ModuleType", 0.5f}},
         {{"Highlight_A", "1"}, {"Highlight_B", "1"}, {"Highlight_C", "1"}},
         {": Modwheel is not assigned", ": Macro1 is not assigned", ": Macro2 is not assigned",
          ": Macro3 is not assigned", ": Macro4 is not assigned"},
         {},
         {},
         false,
         false,
         "Keys",
         "3.1.2"},
        {"chromaly version 10.0 reads as class 1",
         22,
         chromalyRoutes,
         twoHighlights,
         {": Invalid FX configuration"},
         {},
         {},
         false,
         false,
         "Keys",
         "10.0"},
        {"chromaly: the same routes read with 3.1.2",
         22,
         chromalyRoutes,
         twoHighlights,
         {": Modwheel is not assigned", ": Macro4 is not assigned", ": Invalid FX configuration"},
         {},
         {},
         false,
         false,
         "Keys",
         "3.1.2"},
        {"chromaly source selector without version",
         22,
         {{"Modulations_Env_SideChain", 0.3f}, {"Modulations_Env_MW_Amount", 0.3f}},
         {},
         {": Invalid number (2-8) of highlighted parameters. Current: 0", ": Macro1 is not assigned",
          ": Macro2 is not assigned", ": Macro3 is not assigned", ": Macro4 is not assigned",
          ": Invalid FX configuration"},
         {"ERROR : No Chromaly version in the preset"}},
        {"chromaly Default preset", 22, {}, {}, {}, {}},
        {"poly synth: unison above polyphony",
         51,
         {{"Polyphony", 0.35f},
          {"UnisonNb", 0.5f},
          {"FX1_ModuleType", 0.1f},
          {"FX1_Bypass", 1.0f},
          {"ModMatrixAmount_Src8_Dest7", 0.7f},
          {"ModMatrixDest7", 0.2f}},
         {},
         {"Uni = 5 and poly = 4. You should consider changing the poly to 20"},
         {": No FX is selected on slot 2", ": FX 2 is bypassed"}},
        {"poly synth: many voices",
         51,
         {{"Polyphony", 0.8f}, {"UnisonNb", 0.9f}},
         {},
         {},
         {": Modwheel is not assigned", ": No FX is selected on slot 1", ": FX 1 is bypassed",
          ": No FX is selected on slot 2", ": FX 2 is bypassed"}},
        {"poly synth: four by four",
         51,
         {{"Polyphony", 0.3f},
          {"UnisonNb", 0.4f},
          {"FX1_ModuleType", 0.1f},
          {"FX1_Bypass", 1.0f},
          {"FX2_ModuleType", 0.1f},
          {"FX2_Bypass", 1.0f},
          {"ModMatrixAmount_Src8_Dest10", 0.7f},
          {"ModMatrixDest10", 0.2f}},
         {},
         {"Poly and unison are equal to 4. Maybe switch to 8/8 configuration"}},
    };
    for (ConversionCase c : cases)
    {
        if (std::string(c.what) == "chromaly Default preset")
        {
            PresetData preset;
            preset.id.name = "Default";
            preset.id.instrumentIndex = 22;
            PresetCheckResultContainer errors;
            PresetCheckResultContainer warnings;
            bool modified = false;
            ConversionChecks::CheckConvertedPreset(errors, warnings, preset, modified);
            EXPECT_TRUE(errors.IsEmpty() && warnings.IsEmpty());
            continue;
        }
        RunCase(c);
    }
    EXPECT_EQ(mLog.LinesWith("No Chromaly version in the preset").size(), 2u);
}

TEST_F(ConversionChecksTest, PartLayoutOfTenParts)
{
    struct Layout
    {
        std::size_t parts;
        std::vector<int> empty;
        bool note;
        bool logLine;
    };
    const Layout cases[] = {{9, {}, false, false},
                            {10, {}, true, false},
                            {10, {2}, false, true},
                            {10, {2, 6}, false, true},
                            {10, {5}, true, false}};
    for (const Layout& c : cases)
    {
        mLog.Clear();
        PresetData preset;
        preset.id.name = "Layers";
        preset.id.instrumentIndex = 26;
        for (std::size_t i = 1; i <= c.parts; ++i)
        {
            PresetDataId part;
            part.name =
                std::find(c.empty.begin(), c.empty.end(), static_cast<int>(i)) != c.empty.end() ? "Empty" : "Voice";
            preset.parts.push_back(part);
        }
        PresetCheckResultContainer errors;
        PresetCheckResultContainer warnings;
        bool modified = false;
        ConversionChecks::CheckConvertedPreset(errors, warnings, preset, modified);
        EXPECT_EQ(warnings.Count(ConversionChecks::kGuidelineCode), c.note ? 1u : 0u) << c.parts;
        EXPECT_EQ(mLog.LinesWith("There is an empty slot on the 4 first slot, but more than 4 slot defined.").size(),
                  c.logLine ? 1u : 0u);
    }
}

TEST_F(ConversionChecksTest, ConventionsOfTheDispatcher)
{
    // An instrument without a rule comes out unchanged, unreported and unlogged.
    PresetData untouched;
    untouched.id.instrumentIndex = 1;
    untouched.id.name = "Player";
    untouched.values["Volume"] = 0.5f;
    const PresetData before = untouched;
    PresetCheckResultContainer errors;
    PresetCheckResultContainer warnings;
    bool modified = false;
    mLog.Clear();
    ConversionChecks::CheckConvertedPreset(errors, warnings, untouched, modified);
    EXPECT_EQ(untouched, before);
    EXPECT_TRUE(errors.IsEmpty() && warnings.IsEmpty());
    EXPECT_TRUE(mLog.LinesWith("Player").empty());

    // A note outside the catalog has an empty bracket; notes are logged and filed.
    PresetData outside;
    outside.id.instrumentIndex = 200;
    outside.id.name = "Far";
    ConversionChecks::AddNote(warnings, outside, "text");
    ConversionChecks::AddFailure(errors, outside, "broken");
    EXPECT_EQ(MessagesOf(warnings, 17), ConversionLines{"[] Far - text."});
    EXPECT_EQ(MessagesOf(errors, 17), ConversionLines{"[] Far (failed). broken."});
    EXPECT_EQ(mLog.LinesWith("[] Far - text.").size(), 1u);
    EXPECT_EQ(mLog.LinesWith("[] Far (failed). broken.").size(), 1u);

    // Data texts end at their first NUL and are never added.
    PresetData texts;
    texts.textValues["a"] = std::string("ab\0cd", 5);
    EXPECT_EQ(ConversionChecks::GetDataText(texts, "a"), "ab");
    EXPECT_EQ(ConversionChecks::GetDataText(texts, "b"), "");
    EXPECT_EQ(texts.textValues.size(), 1u);

    // Reading adds what it reads: the modular synth's 40 slots; the line synth's matrix line
    // only when its mode is on; the player's switches are only looked up.
    PresetData modular;
    modular.id.instrumentIndex = 13;
    ConversionChecks::CheckConvertedPreset(errors, warnings, modular, modified);
    for (int slot = 1; slot <= 40; ++slot)
    {
        EXPECT_EQ(modular.values.count("Voice1_ModSlot" + std::to_string(slot) + "_src"), 1u);
        EXPECT_EQ(modular.values.count("Voice1_ModSlot" + std::to_string(slot) + "_dest"), 1u);
    }
    PresetData line;
    line.id.instrumentIndex = 6;
    ConversionChecks::CheckConvertedPreset(errors, warnings, line, modified);
    EXPECT_EQ(line.values.count("MATRIX_LINE_1"), 0u);
    PresetData player;
    player.id.instrumentIndex = 60;
    ConversionChecks::CheckConvertedPreset(errors, warnings, player, modified);
    EXPECT_EQ(player.values.count("FX1_OnOff"), 0u);

    // The equalizer logs its repair line when the run's flag was set before, with nothing to fix.
    PresetData equalizer;
    equalizer.id.instrumentIndex = 28;
    equalizer.id.name = "Equalized";
    equalizer.values = {{"Equalizer Low Shelf Active", 1.0f},
                        {"Equalizer High Shelf Active", 1.0f},
                        {"Equalizer Band 1 Q", 0.1f},
                        {"Equalizer Band 2 Q", 0.1f},
                        {"Equalizer Band 3 Q", 0.1f}};
    errors.Clear();
    warnings.Clear();
    bool earlier = true;
    ConversionChecks::CheckConvertedPreset(errors, warnings, equalizer, earlier);
    EXPECT_TRUE(warnings.IsEmpty());
    EXPECT_EQ(mLog.LinesWith("Equalized (modified).").size(), 1u);
}
} // namespace
