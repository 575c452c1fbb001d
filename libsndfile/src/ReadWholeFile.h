#pragma once
// Reads a whole file into memory, for decoding it from there (MemoryFile).

#include <string>

namespace Quilvane
{
/** Replaces `contents` with the bytes of the file at `path`. A missing or
    unreadable file leaves `contents` unchanged; a path that is not a regular
    file (a folder) throws std::filesystem::filesystem_error. When the file
    yields fewer bytes than its size, `contents` holds only the bytes read and
    an error is logged (category "sample"). */
void ReadWholeFile(const std::string& path, std::string& contents);
} // namespace Quilvane
