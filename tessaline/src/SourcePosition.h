#pragma once
// Where a byte of SFZ text stands: the file it comes from and its zero-based
// line and column, and the stretch of text a construct covers.

#include <cstdint>
#include <filesystem>
#include <memory>

namespace sfz
{
/** The position of the next byte of a character source. */
struct SourcePosition
{
    /** The path of the source; shared by every position of one reader, so it outlives the reader. */
    std::shared_ptr<const std::filesystem::path> file;
    /** Number of newline bytes taken so far. */
    uint64_t line = 0;
    /** Number of bytes taken since the last newline. */
    uint64_t column = 0;
};

/** The positions where a construct starts and where it ends. */
struct SourceSpan
{
    SourcePosition start;
    SourcePosition end;
};
} // namespace sfz
