#pragma once
// The file that undo writes a preset into before loading it back: named after
// the preset, always directly inside the temporary preset folder. A preset
// name is user text ("../x", "a/b", ".."), so it is reduced to one safe file
// name component before it becomes part of a path.

#include "SafeFileName.h"

#include <cstddef>
#include <string>

namespace Quilvane::WrapperLib::TemporaryPresetFile
{
/** Longest file name component produced, in bytes (extension included). */
constexpr std::size_t kMaxComponentBytes = stlutils::kMaxFileNameComponentBytes;
/** The name used when nothing usable is left of the preset name. */
constexpr const char* kFallbackName = "Preset";

/** `name` as one safe file name component (stlutils::SafeFileNameComponent), kFallbackName
    when nothing usable is left. */
std::string SafeFileNameComponent(const std::string& name, const std::string& extension = {});

/** `folder` + "/" + the safe component of `name` + `extension`. */
std::string PathInFolder(const std::string& folder, const std::string& name, const std::string& extension);

/** Creates `folder` when needed and writes `bytes` to PathInFolder (replacing a file of that
    name; a symbolic link of that name is removed, never followed). Gives the path in `outPath`;
    false, with nothing written outside `folder`, when the file cannot be written. */
bool Write(const std::string& folder, const std::string& name, const std::string& extension, const std::string& bytes,
           std::string& outPath);
} // namespace Quilvane::WrapperLib::TemporaryPresetFile
