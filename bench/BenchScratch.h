#pragma once
// A benchmark process's own folders, so that a run leaves nothing behind and
// two users' runs never meet on a fixed name.
//
// BenchScratch() is a folder made on first use under the temporary folder
// ($TMPDIR, else /tmp) as "orvella-bench-<pid>-XXXXXX" and removed when the
// process ends; the folder of a run that was killed (its process no longer
// runs) is removed by the next run. The test support's scratch root
// ($ORVELLA_TEST_TMP) points into it from then on, so call it before any of
// that support's folders are made.
//
// UseBenchHome() points $HOME, $XDG_DATA_HOME and $XDG_CONFIG_HOME into
// <scratch>/home: the plug-in writes its presets, its database and its state
// files below them, so a bench that loads it calls this before the first
// instance. The caches stay where the caller's environment has them: the GL
// driver keeps its compiled shaders in the user's cache, as a user's later
// start finds them.

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace benchscratch
{
inline constexpr char kPrefix[] = "orvella-bench-";

/** The id of the process that made the scratch folder `name`
    ("orvella-bench-<pid>-XXXXXX", as mkdtemp completes it), or 0 for any other name. */
inline pid_t FolderOwner(const std::string& name)
{
    const std::string prefix = kPrefix;
    constexpr std::size_t kSuffix = 6;
    if (name.size() < prefix.size() + 2 + kSuffix || name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const std::size_t dash = name.size() - kSuffix - 1;
    if (name[dash] != '-' || dash == prefix.size() || name[prefix.size()] == '0')
        return 0;
    long long pid = 0;
    for (std::size_t i = prefix.size(); i < dash; ++i)
    {
        if (name[i] < '0' || name[i] > '9' || pid > INT_MAX / 10)
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    if (pid > INT_MAX)
        return 0;
    for (std::size_t i = dash + 1; i < name.size(); ++i)
    {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return 0;
    }
    return static_cast<pid_t>(pid);
}

/** Removes the scratch folders in `temporary` left by runs that ended without removing
    theirs (killed or timed out): only this user's folders named as FolderOwner reads them
    whose process no longer runs. */
inline void RemoveStaleFolders(const std::filesystem::path& temporary)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(temporary, error), end; !error && entry != end;
         entry.increment(error))
    {
        const std::filesystem::path folder = entry->path();
        const pid_t owner = FolderOwner(folder.filename().string());
        struct stat status = {};
        if (owner <= 1 || ::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != ::getuid())
            continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue; // still running (or not ours to ask about)
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

class ScratchFolder
{
public:
    static const ScratchFolder& Get()
    {
        static const ScratchFolder folder;
        return folder;
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }

private:
    ScratchFolder()
    {
        const char* variable = std::getenv("TMPDIR");
        const std::filesystem::path temporary = variable != nullptr && variable[0] == '/' ? variable : "/tmp";
        RemoveStaleFolders(temporary);
        std::string pattern = (temporary / (kPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make the bench's scratch folder " + pattern);
        mPath = pattern;
        const std::string testRoot = (mPath / "test").string();
        std::error_code ignored;
        std::filesystem::create_directories(testRoot, ignored);
        ::setenv("ORVELLA_TEST_TMP", testRoot.c_str(), 1);
    }

    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }

    std::filesystem::path mPath;
};

} // namespace benchscratch

/** The process's scratch folder (made on first use, removed at its end). */
inline const std::filesystem::path& BenchScratch()
{
    return benchscratch::ScratchFolder::Get().Path();
}

/** Points $HOME, $XDG_DATA_HOME and $XDG_CONFIG_HOME into the scratch folder's "home"
    (once; later calls change nothing). */
inline void UseBenchHome()
{
    static const bool done = [] {
        const std::string home = (BenchScratch() / "home").string();
        const std::pair<const char*, const char*> variables[] = {
            {"HOME", ""}, {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CONFIG_HOME", "/.config"}};
        for (const auto& [name, under] : variables)
        {
            const std::string folder = home + under;
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            ::setenv(name, folder.c_str(), 1);
        }
        return true;
    }();
    (void)done;
}
