#pragma once
// Free helpers on standard strings used throughout the bundle: replacing,
// splitting and trimming text, taking POSIX paths apart, reading a whole file,
// telling and comparing numbers in text, random identifiers, named-constant
// substitution, dotted version numbers, and where the running code lives.
// None of them keeps state; all may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quilvane::stlutils
{
/** Replaces every occurrence of `search` in `text`, scanning left to right and
    never searching inside an inserted replacement. True when anything changed. */
bool ReplaceAll(std::string& text, std::string_view search, std::string_view replacement);

/** ReplaceAll on a copy; `replaced` tells whether anything changed. */
std::string ReplaceAllCopy(std::string text, std::string_view search, std::string_view replacement, bool& replaced);

/** A maximum field count meaning "no limit". */
inline constexpr std::size_t kNoFieldLimit = static_cast<std::size_t>(-1);

/** Cuts `text` into fields appended to `out`. With `keepEmpty` the delimiter is a
    whole text and empty fields remain; without it the delimiter is a set of
    characters and runs of them never make empty fields. Stops after `maxFields`. */
void Split(std::string_view text, std::vector<std::string>& out, std::string_view delimiter, bool keepEmpty,
           std::size_t maxFields = kNoFieldLimit);

/** Split into views of the caller's text (valid as long as that text is). */
void SplitView(std::string_view text, std::vector<std::string_view>& out, std::string_view delimiter, bool keepEmpty,
               std::size_t maxFields = kNoFieldLimit);

/** The text without its leading and trailing characters that belong to `set`. */
std::string Trim(std::string_view text, std::string_view set);

/** The folder part of a path: trailing "/" and "\" dropped, then the text before
    the last "/" (empty when there is none). */
std::string GetParentPath(std::string_view path);

/** The text after the last "/" (the whole path when there is none). */
std::string GetFileName(std::string_view path);

/** The path without the extension of its last component. */
std::string RemoveExtension(std::string_view path);

/** The extension of the last component with its dot (".xml"); the whole path
    unchanged when the last component has none. */
std::string GetExtension(std::string_view path);

/** The file name without a leading "lib". */
std::string StripLibPrefix(std::string_view fileName);

/** An index into the table of well-known folders (0 to 7). Entry 0 is the folder
    holding the maker's program data, entry 3 the user's desktop. */
using KnownFolder = int;

/** Sets `folder` to the table entry of `index` (ending with "/") and returns true;
    false with `folder` untouched when the index is outside the table. */
bool GetKnownFolder(KnownFolder index, std::string& folder);

/** The whole file as bytes; empty when it cannot be opened or sized. */
std::string ReadFile(const std::string& path);

/** Writes every byte of `data` to the open file `fd`, again after an
    interrupted or short write; false (errno set) when a write fails. */
bool WriteAll(int fd, const char* data, std::size_t size);

/** True when the whole text reads as one floating-point number. */
bool IsFloat(const std::string& text);

/** True when either text contains the other (an empty text is in any text). */
bool ContainsEither(std::string_view first, std::string_view second);

/** Natural, case-insensitive order: "item2" before "item10". */
bool NaturalLess(std::string_view first, std::string_view second);

/** Bytes from pairs of hexadecimal digits; empty for an odd length. */
std::string HexToBytes(std::string_view hex);

/** A byte count as "<n> <unit>" with units B, kB, MB, GB, TB, PB, EB. */
std::string FormatByteSize(std::uint64_t bytes);

/** The pattern with each "%" replaced by a random lower-case hexadecimal digit. */
std::string RandomHexId(std::string pattern);

/** The text with each named number (except the excluded names) substituted. */
std::string ReplaceConstants(const std::string& text, const std::unordered_map<std::string, double>& constants,
                             const std::vector<std::string>& excluded);

/** The text with every reference "${NAME}" whose name is a key of the macros
    replaced by its value, inner references first ("${A${B}}"); references to
    other names stay as they stand and inserted values are not searched again.
    A reference without its closing brace throws CException "Brackets mismatch
    in string: <text>", and a macro whose value leads back to a reference to
    itself throws instead of expanding forever. */
std::string ExpandMacros(std::string_view text, const std::map<std::string, std::string>& macros);
/** ExpandMacros where a name that is not a key throws CException "In string
    "<text>", constant not found: <name>". */
std::string ExpandMacrosStrict(std::string_view text, const std::map<std::string, std::string>& macros);

/** A dotted version number "major.minor.patch"; missing parts are 0. */
struct Version
{
    std::int32_t mMajor = 0;
    std::int32_t mMinor = 0;
    std::int32_t mPatch = 0;

    Version() = default;
    /** Reads a version from text such as "5.2.0". */
    Version(const char* text, std::size_t length);
    explicit Version(std::string_view text) : Version(text.data(), text.size()) {}

    bool operator==(const Version& other) const;
    bool operator!=(const Version& other) const { return !(*this == other); }
    bool operator<(const Version& other) const;
    bool operator>(const Version& other) const { return other < *this; }
    bool operator<=(const Version& other) const { return !(other < *this); }
    bool operator>=(const Version& other) const { return !(*this < other); }
};

/** Absolute path of the loaded file (executable or shared library) that holds
    this code; empty when the loader cannot tell. */
std::string GetModulePath();

/** Path of the host process's executable, as the system gives it; empty on failure. */
std::string GetHostFullPath();

/** The host application's name (its executable's file name); empty when unknown. */
std::string GetHostApplicationName();
} // namespace Quilvane::stlutils
