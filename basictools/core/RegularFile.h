#pragma once
// Reading a user's or an installed file whole, safely: only a regular file of a
// bounded size is read, and nothing at the path can make the reader wait.

#include <cstddef>
#include <string>

namespace Quilvane::stlutils
{
/** What `ReadRegularFile` found at a path. */
enum class FileRead
{
    kRead,    ///< a regular file, read whole
    kMissing, ///< nothing there (or a folder on the way is missing)
    kSkipped, ///< something that is no regular file, or one larger than the bound: logged
    kFailed   ///< a regular file that could not be opened or read
};

/** What a reader of a user's or an installed file takes at most by default. */
inline constexpr std::size_t kReadFileLimit = std::size_t(256) << 20;

/** Reads a regular file whole, never waiting on what lies at the path: the file is
    opened without blocking and the opened descriptor must be a regular file of at most
    `limit` bytes. A FIFO, a device, a socket, a folder, a link to nothing or round a loop
    and a file over the bound are skipped and logged (category "file", level warning, with
    the path and why). `content` is emptied unless the file was read. `ReadFile`
    (stlutils.h) is this with the default bound. */
FileRead ReadRegularFile(const std::string& path, std::string& content, std::size_t limit = kReadFileLimit);
} // namespace Quilvane::stlutils
