#pragma once
// Confines the files an instrument reads (the SFZ file, its includes, its
// samples) to the configured sample folders: a path is accepted only when,
// after resolving "..", links and the like, it names a regular file inside one
// of them.

#include <optional>
#include <string>
#include <vector>

namespace Quilvane
{
namespace SfzPlayer
{
/** Replaces the list of allowed folders (each resolved once here). */
void SetAllowedFolders(const std::vector<std::string>& folders);

/** The real path of `path` when it is a regular file inside an allowed folder; nothing otherwise. */
std::optional<std::string> ResolveInsideSampleFolders(const std::string& path);
} // namespace SfzPlayer
} // namespace Quilvane
