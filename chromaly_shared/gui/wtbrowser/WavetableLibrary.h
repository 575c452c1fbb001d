#pragma once
// The wavetable library on disk as the wavetable browser names, copies and
// deletes its files. Below the sample root: two folder groups, "Factory"
// (the installed banks) and "User" (the user's banks), optionally one bank
// subfolder inside each, then one folder per bank holding its wavetable
// files. The wavetable path parameter holds the UTF-8 absolute path of the
// chosen file (at most 256 bytes); the empty value is the default wavetable.
// Free names, copies of single files and deletions are the sample library's
// (SampleLibrary); nothing here throws.

#include <cstddef>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared::WavetableLibrary
{
constexpr const char* kFactory = "Factory";
constexpr const char* kUser = "User";
/** The longest value the path parameter holds, in bytes. */
constexpr std::size_t kMaxValueSize = 256;

/** Where a parameter value lies: group path ("Factory" or "User", then "/"
    and the bank subfolder when there is one), bank and file name. */
struct Location
{
    std::string mGroup;
    std::string mBank;
    std::string mWavetable;
};

/** The group path of "Factory" or "User" with the bank subfolder. */
std::string GroupPath(const std::string& group, const std::string& subfolder);

/** The location a non-empty value names. A value under the root inside a
    known group gives its group, bank and file name; any other value (outside
    the root, shorter than it, in no known group, or one that cannot be
    compared with the root because neither exists) the factory group and the
    default bank, with the value's file name (its stem when outside the root). */
Location Decompose(const std::string& value, const std::string& root, const std::string& subfolder,
                   const std::string& defaultBank);

/** root/group/bank/name, cut to kMaxValueSize bytes (at a character boundary). */
std::string Compose(const std::string& root, const std::string& group, const std::string& bank,
                    const std::string& name);

/** Whether the extension (dot included) is one of the accepted ones (lower
    case), as it is or lower-cased. */
bool IsAccepted(const std::string& extension, const std::vector<std::string>& accepted);

/** Copies the accepted regular files directly inside `source` (no
    subfolders) into a new bank of the user group folder, named after the
    folder's stem ("(n)" added when that name is in use). The new bank's name,
    or, on a failure part way (what was copied stays), the reason. */
struct FolderImport
{
    bool mOk = true;
    std::string mBank;
    std::string mError;
};
FolderImport ImportFolder(const std::string& userGroupFolder, const std::string& source,
                          const std::vector<std::string>& accepted);
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared::WavetableLibrary
