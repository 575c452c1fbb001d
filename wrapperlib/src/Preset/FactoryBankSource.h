#pragma once
// The factory bank: its readable sources (one text file per preset: the
// identity, then the values that differ from the defaults), the writing of
// the signed preset files, and their installation into the user's presets
// folder, where a file already present is never replaced.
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
#include <string>

namespace Quilvane::WrapperLib
{
/** The folder of the bank inside the bundle's resources. */
inline constexpr const char* kFactoryBankResourceFolder = "presets/Factory";
/** The featured presets' list, beside the bank in the bundle and in the presets folder. */
inline constexpr const char* kFeaturedListFile = "presets.featured.xml";

/** Reads one source file; throws std::runtime_error naming the file and line of a fault (an
    unknown key, type, subtype or descriptor, a value that is no number, a missing name). */
JuceQuilvaneLib::PresetData ReadFactoryPresetSource(const std::string& path);

/** Writes every source of `bankFolder` (sorted by file name) as a signed preset file into
    `outFolder`/<pack>/<name>; the number written. Throws on the first fault. */
std::size_t WriteFactoryBank(const std::string& bankFolder, const std::string& privateKeyPath,
                             const std::string& outFolder);

/** Copies the bank's preset files from `bankFolder`/<pack>/<name> into
    `presetsRoot`/Orvella/Factory/<pack>/<name> where no file is there yet, and the featured
    list that lies beside the bank ("presets.featured.xml") into `presetsRoot`/Orvella/ when
    none is there; the number of preset files copied.
    Never throws: a file that cannot be copied is logged and skipped. */
std::size_t InstallFactoryBank(const std::string& bankFolder, const std::string& presetsRoot);
} // namespace Quilvane::WrapperLib
