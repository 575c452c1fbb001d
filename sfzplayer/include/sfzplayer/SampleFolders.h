#pragma once
// Confines the files an instrument reads (the SFZ file, its includes, its
// samples) and the impulse responses to the sample folders: a path is accepted
// only when, after resolving "..", links and the like, it names a regular file
// inside one of them.
//
// Unless a list is set, the sample folders are the user's: the maker's data
// folder ($XDG_DATA_HOME/Quilvane, default ~/.local/share/Quilvane) and every
// folder the user added to the sample browser, which lists them in the bank
// file "folder_explorer_path.xml" of the samples folder
// ($XDG_DATA_HOME/Quilvane/Samples). The bank file is read again whenever it
// changed; an instrument's load takes the list once, when it starts.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane
{
namespace SfzPlayer
{
/** The bank file's name, in the samples folder. */
inline constexpr const char* kBankFileName = "folder_explorer_path.xml";

/** The folder paths a bank file lists, as written; none for a missing or
    empty file, and none (after an error log naming the file) for a
    malformed one. */
std::vector<std::string> ReadSampleBankFile(const std::string& file);

/** Replaces the list of allowed folders (each resolved once here); the user's
    folders are no longer consulted. */
void SetAllowedFolders(const std::vector<std::string>& folders);

/** Forgets a list set by SetAllowedFolders: the user's folders are consulted again. */
void ClearAllowedFolders();

/** The real path of `path` when it is a regular file inside an allowed folder; nothing otherwise. */
std::optional<std::string> ResolveInsideSampleFolders(const std::string& path);

/** One load's view of the allowed folders: the list as it stands when the view is made, and
    the real paths of the folders its files lie in, each resolved once. It answers as
    ResolveInsideSampleFolders did when it was made. One thread uses it. */
class SampleFolderView
{
public:
    SampleFolderView();
    ~SampleFolderView();
    SampleFolderView(const SampleFolderView&) = delete;
    SampleFolderView& operator=(const SampleFolderView&) = delete;

    std::optional<std::string> Resolve(const std::string& path);

private:
    struct Held;
    std::unique_ptr<Held> mHeld;
};
} // namespace SfzPlayer
} // namespace Quilvane
