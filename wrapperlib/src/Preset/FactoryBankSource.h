#pragma once
// The factory bank: its readable sources (one text file per preset: the
// identity, then the values that differ from the defaults), the writing of
// the signed preset files, and their installation into the user's presets
// folder, where a file already present is never replaced.
//
// A written preset is complete: it holds every preset parameter of the
// contents, so that loading it over another preset leaves nothing of the
// other. The values a source does not give are those the bank's sounds were
// made over: the contents' defaults, which the engine plays until a preset
// changes them. The parameters the engine sets itself from others (listed in
// "engine-driven.names" in the bank folder, one name a line) are left to the
// engine unless a source gives them: written with their defaults, they would
// undo what the preset's own values make the engine set.
//
// A source file:
//   name: Glass Keys
//   pack: Factory
//   type: Keys
//   subtype: Bells
//   designer: Mira Solberg
//   comment: ...
//   styles: Bright, Clean          (also genres:, characteristics:)
//   values:
//   LayerB_Part1Volume = 1
//   ...

#include "Preset/PresetData.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
class ParameterDescriptors;

/** The folder of the bank inside the bundle's resources. */
inline constexpr const char* kFactoryBankResourceFolder = "presets/Factory";
/** The featured presets' list, beside the bank in the bundle and in the presets folder. */
inline constexpr const char* kFeaturedListFile = "presets.featured.xml";

/** The catalog index of the instrument the bank's presets are made for. */
inline constexpr std::uint32_t kFactoryBankInstrument = 101;
/** The list of the parameters the engine sets itself, in the bank folder. */
inline constexpr const char* kBankEngineDrivenFile = "engine-driven.names";

/** Every preset parameter of the set (saved in presets and states, neither a MIDI CC helper
    nor ignored on load) with its default: numbers in `values`, data in `textValues`. */
JuceQuilvaneLib::PresetData DefaultPresetValues(const ParameterDescriptors& set);

/** The values the bank's presets rest on: the defaults of the set without the parameters
    that `bankFolder` lists as set by the engine. Throws naming the file and line of a
    fault (a name that is no preset parameter of the set). */
JuceQuilvaneLib::PresetData FactoryBankBase(const std::string& bankFolder, const ParameterDescriptors& set);

/** Completes a source's preset with the base's values and texts it does not give; throws
    std::runtime_error when it gives a name that is no preset parameter of the set. */
void CompleteFactoryPreset(JuceQuilvaneLib::PresetData& preset, const JuceQuilvaneLib::PresetData& base,
                           const ParameterDescriptors& set);

/** Reads one source file as it stands (only the values it gives); throws std::runtime_error
    naming the file and line of a fault (an unknown key, type or subtype, a value that is no
    normalised number, a missing name). */
JuceQuilvaneLib::PresetData ReadFactoryPresetSource(const std::string& path);

/** Writes every source of `bankFolder` (sorted by file name), completed over the bank's
    base of the contents' parameters `set`, as a signed preset file into
    `outFolder`/<pack>/<name>; the number written. Throws on the first fault. */
std::size_t WriteFactoryBank(const std::string& bankFolder, const std::string& privateKeyPath,
                             const ParameterDescriptors& set, const std::string& outFolder);

/** Copies the bank's preset files from `bankFolder`/<pack>/<name> into
    `presetsRoot`/Orvella/Factory/<pack>/<name> where no file is there yet, and the featured
    list that lies beside the bank ("presets.featured.xml") into `presetsRoot`/Orvella/ when
    none is there; the number of preset files copied.
    Never throws: a file that cannot be copied is logged and skipped. */
std::size_t InstallFactoryBank(const std::string& bankFolder, const std::string& presetsRoot);

/** The folder of the factory sample banks inside the bundle's resources. */
inline constexpr const char* kFactorySamplesResourceFolder = "samples/Factory";
/** Copies the factory sample banks from `bankFolder`/<bank>/ into
    `samplesRoot`/Factory/<bank>/ where no file of that name is there yet; the number of
    files copied. Never throws: a file that cannot be copied is logged and skipped. */
std::size_t InstallFactorySamples(const std::string& bankFolder, const std::string& samplesRoot);
} // namespace Quilvane::WrapperLib
