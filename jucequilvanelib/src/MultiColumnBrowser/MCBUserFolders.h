#pragma once
// The folders the user added to a file-system browser, kept in a JSON file:
// one object whose "user-folders" array holds the absolute folder paths in
// the order they were added. Paths are compared element by element, and every
// added path is absolute and resolved (no ".", "..", link or trailing
// separator).

#include <filesystem>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class MCBUserFolders
{
public:
    enum class AddResult
    {
        Added,
        AlreadyListed,
        Unresolvable
    };

    /** `listFile` is where the list is kept; `displayName` names it in log lines. */
    MCBUserFolders(std::filesystem::path listFile, std::string displayName);

    /** Replaces the list with the file's strings. A missing file gives an empty
        list; a file that is not the expected JSON gives an empty list and a
        logged warning with the file and the parser's line and column. */
    void Read();
    /** Writes the whole list; false (with a logged error) when the file cannot be written. */
    bool Write() const;

    /** Resolves the folder and appends it when it is not listed yet (the list is then written). */
    AddResult Add(const std::string& path);
    /** Resolves the folder and removes its entry; the list is written unless
        the folder cannot be resolved (false, logged). */
    bool Remove(const std::string& path);
    bool Contains(const std::filesystem::path& path) const;

    /** The absolute, resolved folder of a path; empty when it is no existing folder. */
    static std::filesystem::path Resolve(const std::string& path);
    /** Two paths name the same entry: element by element, ignoring a trailing separator. */
    static bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b);

    const std::vector<std::string>& GetFolders() const { return mFolders; }
    const std::filesystem::path& GetListFile() const { return mListFile; }

private:
    std::filesystem::path mListFile;
    std::string mDisplayName;
    std::vector<std::string> mFolders;
};
} // namespace Quilvane::JuceQuilvaneLib
