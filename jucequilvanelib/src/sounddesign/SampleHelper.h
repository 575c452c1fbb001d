#pragma once
// The sample-reference check of imported factory presets: which data parameters
// of an instrument hold sample paths (the working copy's SamplesParameters.xml),
// and the check of one preset's paths against the working copy's factory
// samples and the installed samples. Factory samples missing from the working
// copy are copied there; user samples found in the factory folder are rewritten
// to their factory path; preview slots are emptied; the rest is reported.

#include "Preset/PresetData.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
/** One data parameter that carries a sample reference. */
struct SampleSlot
{
    std::string parameter;
    /** 1: a preview slot, emptied in released presets; 0 when the description gives none. */
    std::int32_t preview = 0;
};

/** The places the check works against. */
struct SampleCheckFolders
{
    /** The parent of the development working copy's folder. */
    std::string workingCopyRoot;
    /** The running plug-in's resources folder (the installed samples lie beside it). */
    std::string resourcesFolder;
};

/** Whether the path, with the links on its way resolved as far as it exists, lies inside the
    folder (the folder itself included). */
bool PathResolvesInside(const std::string& path, const std::string& folder);

/** The sample slots of an instrument from root + "/jucequilvanelib/data/resources/samples/
    SamplesParameters.xml"; none (logged) when the file is missing or a sampled instrument has
    no element there. Throws on a file that does not parse or lacks "rootnode". */
std::optional<std::vector<SampleSlot>> GetSampleHelper(const std::string& workingCopyRoot, std::uint32_t instrument);

/** Checks and repairs the sample references of one preset (see the file comment); returns
    the report, one line per unresolved sample. `changed` tells whether a reference was
    rewritten or cleared. File-system errors other than a failed copy are thrown. */
std::string CheckPresetSamples(PresetData& preset, bool& changed, const SampleCheckFolders& folders);
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
