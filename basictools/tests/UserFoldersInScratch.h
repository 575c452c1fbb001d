#pragma once
// The user's folders of a test process moved into its scratch folder.

#include "ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
/** For its life, the user's folders (HOME and XDG_DATA_HOME) are "home" and
    "data" in a folder of the scratch root: whatever the code under test keeps
    in the user's data (preferences, preset libraries, folders mirrored from an
    installation) is written there and goes with the scratch folder, never
    into the data of the user running the tests. The folders as they were come
    back at its end. */
class UserFoldersInScratch
{
public:
    explicit UserFoldersInScratch(const std::string& name) : mRoot(FreshScratchFolder(name))
    {
        for (const auto& [variable, inside] : kFolders)
        {
            const char* value = std::getenv(variable);
            mBefore.emplace_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            std::filesystem::create_directories(mRoot + "/" + inside);
            ::setenv(variable, (mRoot + "/" + inside).c_str(), 1);
        }
    }
    ~UserFoldersInScratch()
    {
        for (std::size_t i = 0; i < mBefore.size(); ++i)
        {
            if (mBefore[i].has_value())
                ::setenv(kFolders[i].first, mBefore[i]->c_str(), 1);
            else
                ::unsetenv(kFolders[i].first);
        }
    }
    UserFoldersInScratch(const UserFoldersInScratch&) = delete;
    UserFoldersInScratch& operator=(const UserFoldersInScratch&) = delete;

    /** The folder holding "home" and "data". */
    const std::string& Root() const { return mRoot; }

private:
    static constexpr std::pair<const char*, const char*> kFolders[] = {{"XDG_DATA_HOME", "data"}, {"HOME", "home"}};
    std::string mRoot;
    std::vector<std::optional<std::string>> mBefore;
};
} // namespace testsupport
