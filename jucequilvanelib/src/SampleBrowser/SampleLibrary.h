#pragma once
// The sample library on disk as the sample browsers see it: below the sample
// root, "Factory" and "User" (each optionally with a bank sub-folder) hold the
// banks, one folder each; the bank file "folder_explorer_path.xml" in the root
// lists the folders the user registered elsewhere. Lists are sorted byte-wise,
// so next and previous are the same on every disk. What the browsers delete is
// confined: one regular file, or one bank folder, inside the root's User part,
// after links are resolved. Message thread; no exception leaves these
// functions, failures are logged under "sample" ("internal" for the bank file).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::SampleLibrary
{
/** The bank file's name, in the sample root. */
inline constexpr const char* kBankFileName = "folder_explorer_path.xml";

/** One bank of the bank list. */
struct Bank
{
    std::string mName;
    bool mFactory = false;
    bool mDefault = false;
};

/** A name that is one safe path component: not empty, not "." or "..", no "/" and no NUL. */
bool IsSafeName(const std::string& name);

/** Byte-wise ascending, as `LC_ALL=C ls` lists. */
void SortByteWise(std::vector<std::string>& names);

/** The names of the folders (links followed) directly in `folder`, less the
    ignored names, sorted byte-wise; none when the folder cannot be listed (logged).
    With `within`, only what lies strictly inside that folder once links are
    resolved: a link out of it (or to it, or above it) is left out. */
std::vector<std::string> ListBankFolders(const std::string& folder, const std::vector<std::string>& ignored,
                                         const std::string& within = {});

/** The bank list: the factory banks, then the default user bank (its folder
    is made when missing), then the other user banks. */
std::vector<Bank> ListBanks(const std::string& root, const std::string& subfolder, const std::string& defaultBank,
                            const std::vector<std::string>& ignored);

/** The folder of a bank: root/Factory or root/User, the sub-folder, the bank. */
std::string BankFolder(const std::string& root, const std::string& subfolder, const Bank& bank);

/** The full paths of the regular files (links followed) directly in `folder`
    whose extension, in lower case, is one of `extensions` (each with its dot,
    lower case), sorted byte-wise by name. A folder that cannot be listed is
    logged; what was listed stays. `within` bounds them as for ListBankFolders. */
std::vector<std::string> ListSamples(const std::string& folder, const std::vector<std::string>& extensions,
                                     const std::string& within = {});

/** The files ListSamples finds in `folder` and in its sub-folders, in the
    order a folder explorer shows them: each sub-folder's (byte-wise, depth
    first) before the folder's own files; `levels` sub-folders deep at most
    (a link that loops stops there). `within` bounds them as for ListBankFolders. */
std::vector<std::string> ListSamplesInTree(const std::string& folder, const std::vector<std::string>& extensions,
                                           const std::string& within = {}, int levels = 8);

/** `name` when nothing of that name is in `folder`, else the first free of
    "stem(1)ext", "stem(2)ext" and so on (a folder's name has no extension). */
std::string FreeName(const std::string& folder, const std::string& name, bool isFolder);

/** Copies a file into `folder` under a free name; the copy's path, or nothing (logged). */
std::optional<std::string> ImportFile(const std::string& file, const std::string& folder);
/** Copies a folder with its contents into `parent` under a free name; the copy's path, or nothing (logged). */
std::optional<std::string> ImportFolder(const std::string& source, const std::string& parent);

/** Deletes one regular file inside root/User (links resolved first): never a
    folder, never anything outside; false (logged) when refused or failed. */
bool RemoveUserSample(const std::string& root, const std::string& path);
/** Deletes the user bank root/User[/subfolder]/name: the name must be safe; a
    bank that is a link loses only the link. False (logged) when refused or failed. */
bool RemoveUserBank(const std::string& root, const std::string& subfolder, const std::string& name);

/** The folders the bank file of `root` lists, in file order (none when missing,
    empty or malformed, the last logged). */
std::vector<std::string> ReadBankFile(const std::string& root);
/** Adds a folder to the bank file (once, byte for byte); true when the file holds it. */
bool AddBankFolder(const std::string& root, const std::string& folder);
/** Removes the first entry of the folder from the bank file; true when the file no longer starts with it. */
bool RemoveBankFolder(const std::string& root, const std::string& folder);

/** The sample `step` places (+1 next, -1 previous) from `current` across the
    banks' sample lists in bank order, wrapping around and skipping empty
    banks; the first sample when `current` is in no list; empty when all lists are. */
std::string StepSample(const std::vector<std::vector<std::string>>& banks, const std::string& current, int step);
} // namespace Quilvane::JuceQuilvaneLib::SampleLibrary
