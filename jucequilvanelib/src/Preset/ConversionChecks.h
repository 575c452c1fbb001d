#pragma once
// The per-instrument checks of presets converted from other instruments of the
// catalog: each rule looks at the presets of one catalog index, reports notes
// (warning container) and failures (error container) under code 17, and some
// repair the preset in place. CheckConvertedPreset runs them all, in a fixed
// order, from the table in ConversionChecks.cpp; the repairing rules are in
// ConversionRepairs.cpp, the reporting ones in ConversionGuidelines.cpp.
//
// Reading a parameter adds it with 0 when the preset lacks it; a rule that
// only looks a name up says so.

#include "Preset/PresetCheckResults.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::ConversionChecks
{
/** The issue code of every note and failure. */
inline constexpr std::int32_t kGuidelineCode = 17;
/** An organ effect slot whose selection names no effect. */
inline constexpr std::int32_t kUnknownOrganFxCode = 41;
/** The organ's reordered effect slots are not five. */
inline constexpr std::int32_t kOrganFxOrderCode = 42;

/** Every rule: the error and warning containers, the preset (repaired in place) and the
    run's modified flag, which a repair sets. */
using RuleFunction = void(PresetCheckResultContainer& errors, PresetCheckResultContainer& warnings, PresetData& preset,
                          bool& modified);
using Rule = RuleFunction*;

/** Runs every rule on the preset; a rule that meets something it cannot handle files a
    failure and the next one runs. */
RuleFunction CheckConvertedPreset;

/** Logs "[catalog name] preset name - text." (category "common", warning) and files it. */
void AddNote(PresetCheckResultContainer& warnings, const PresetData& preset, const std::string& text);
/** The same with " (failed). " in place of " - ", into the error container. */
void AddFailure(PresetCheckResultContainer& errors, const PresetData& preset, const std::string& text);
/** A data text up to its first NUL byte; empty when the key is absent (never added). */
std::string GetDataText(const PresetData& preset, const std::string& key);

// ---- The repairing rules (ConversionRepairs.cpp).
/** The effect switches in use, in slot order, of an organ preset. */
std::vector<std::string> ListActiveOrganFx(PresetData& preset);
/** Whether an organ effect slot holds an effect that is switched on (code 41 for a
    selection that names no effect). */
bool IsOrganFxSlotActive(PresetData& preset, PresetCheckResultContainer& warnings, int slot);
RuleFunction CheckOrganFxSlots;
RuleFunction CheckSectionVolumes;
RuleFunction CheckCutoffLfoSlot;
RuleFunction CheckLfoModulationSlot;
RuleFunction CheckMatrixLineLfo;
RuleFunction CheckSustainAndChorus;
RuleFunction CheckEnvelopeRouting;
RuleFunction CheckEqualizer;

// ---- The reporting rules (ConversionGuidelines.cpp).
/** The note ": " + name + " is OFF" when the preset holds the switch at 0 (looked up only). */
void NoteSwitchedOff(PresetCheckResultContainer& warnings, const PresetData& preset, const std::string& name);
RuleFunction CheckModWheel;
RuleFunction CheckEnvelopeAmounts;
RuleFunction CheckPartLayout;
RuleFunction CheckDefaultMacroNames;
RuleFunction CheckMultiMacros;
RuleFunction CheckGuidelines;
RuleFunction CheckFxAndVoices;

// ---- Steps several rules share.
/** The note "Mod Wheel activated <value>" when "VST3_CtrlModWheel" is not 0 (read). */
void NoteModWheel(PresetCheckResultContainer& warnings, PresetData& preset);
/** Logs "[instrument] preset name" + suffix (category "common", warning), without entry. */
void LogTagged(const PresetData& preset, const std::string& suffix);
/** The parameter, added with 0 when missing. */
float& Param(PresetData& preset, const std::string& name);
/** The number in fixed notation with six decimals. */
std::string Fixed6(float value);
} // namespace Quilvane::JuceQuilvaneLib::ConversionChecks
