// Host runs that every test program of a build tree shares: a run's results
// (its output, pictures, renders and home folder) are kept in the tree's
// folder of shared runs under a name made of what the run was asked to do,
// the environment it ran in and the build of the host and the bundle. The
// first test that asks for a run makes it; the others, in the same program or
// in another one started at the same time or later, read what it left. A
// rebuilt host or bundle makes its runs again.
#pragma once

#include "HostTools.h"
#include "../../tools/vst3host/tests/EditorRuns.h"
#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace sharedruns
{

/** The tree's folder of shared runs (empty: runs are not shared). */
inline std::string Store()
{
#ifdef ORVELLA_SHARED_RUNS
    if (const char* off = std::getenv("ORVELLA_NO_SHARED_RUNS"); off == nullptr || off[0] == '\0')
        return ORVELLA_SHARED_RUNS;
#endif
    return "";
}

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

inline std::string Hash(const std::string& text)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

/** The build of the host and the bundle: each file's path, size and time of
    change (a run of another build is never read). */
inline const std::string& BuildStamp()
{
    static const std::string stamp = [] {
        std::string text;
        std::error_code error;
        const auto add = [&](const std::filesystem::path& file) {
            const auto time = std::filesystem::last_write_time(file, error).time_since_epoch().count();
            text += file.string() + " " + std::to_string(std::filesystem::file_size(file, error)) + " " +
                    std::to_string(time) + "\n";
        };
        add(orvellatests::kVst3Host);
        std::vector<std::filesystem::path> files;
        for (auto it = std::filesystem::recursive_directory_iterator(orvellatests::kBundle, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file(error))
                files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            add(file);
        return Hash(text);
    }();
    return stamp;
}

/** The settings of the environment the host inherits that change what a run does. */
inline std::string InheritedSettings()
{
    std::string text;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LP_NUM_THREADS",
                             "MESA_SHADER_CACHE_DISABLE", "GALLIUM_DRIVER", "LIBGL_ALWAYS_SOFTWARE"})
    {
        const char* value = std::getenv(name);
        text += std::string(name) + "=" + (value != nullptr ? value : "") + "\n";
    }
    return text;
}

/** The folders below the scratch root that the arguments name: `folders`
    gets their names; false when one of them is not a folder of pictures
    ("<run>-captures", which a shared run writes into its own folder), so that
    the run reads or writes a file of this program's own. */
inline bool NamesOnlyCaptureFolders(const std::string& arguments, std::vector<std::string>& folders)
{
    const std::string root = testsupport::ScratchRoot() + "/";
    for (std::size_t at = arguments.find(root); at != std::string::npos; at = arguments.find(root, at + 1))
    {
        const std::size_t begin = at + root.size();
        const std::size_t end = arguments.find('/', begin);
        if (end == std::string::npos)
            return false;
        const std::string folder = arguments.substr(begin, end - begin);
        static const std::string kCaptures = "-captures";
        if (folder.size() <= kCaptures.size() ||
            folder.compare(folder.size() - kCaptures.size(), kCaptures.size(), kCaptures) != 0)
            return false;
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return true;
}

/** A folder of the store, held by this process alone while it lives (other
    processes that want the same run wait for it). */
class Entry
{
public:
    /** The entry of the run described by `what` (the scratch root named in it
        stands for any program's). */
    explicit Entry(const std::string& what)
    {
        const std::string store = Store();
        if (store.empty())
            return;
        PruneOtherBuilds(store);
        const std::string text = Described(what);
        mFolder = store + "/" + BuildStamp() + "/" + Hash(text);
        std::error_code error;
        std::filesystem::create_directories(mFolder, error);
        mLock = ::open((mFolder + "/lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (error || mLock < 0 || ::flock(mLock, LOCK_EX) != 0)
        {
            mFolder.clear();
            return;
        }
        // Two descriptions of one name would read each other's results.
        const std::string described = mFolder + "/what.txt";
        if (std::filesystem::exists(described) && testsupport::ReadFileBytes(described) != text)
            mFolder.clear();
        else
            testsupport::WriteFileBytes(described, text);
    }
    ~Entry()
    {
        if (mLock >= 0)
            ::close(mLock);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    /** The name of the folder of the run described by `what`: a process that
        holds several entries at once takes them in the order of their names,
        so that two such processes never wait for each other. */
    static std::string NameOf(const std::string& what) { return Hash(Described(what)); }

    /** Empty when runs are not shared. */
    const std::string& Folder() const { return mFolder; }

    /** Whether the entry holds a finished run. */
    bool Done() const { return !mFolder.empty() && std::filesystem::exists(mFolder + "/done"); }
    void MarkDone() const { testsupport::WriteFileBytes(mFolder + "/done", ""); }
    void MarkUndone() const
    {
        std::error_code error;
        std::filesystem::remove(mFolder + "/done", error);
    }

    void Keep(const testsupport::HostRun& run) const
    {
        testsupport::WriteFileBytes(mFolder + "/out.txt", run.result.out);
        testsupport::WriteFileBytes(mFolder + "/errors.txt", run.errors);
        testsupport::WriteFileBytes(mFolder + "/replay.txt", run.replay);
        testsupport::WriteFileBytes(mFolder + "/status.txt", std::to_string(run.result.status));
    }
    testsupport::HostRun Kept() const
    {
        testsupport::HostRun run;
        run.result.out = testsupport::ReadFileBytes(mFolder + "/out.txt");
        run.errors = testsupport::ReadFileBytes(mFolder + "/errors.txt");
        run.replay = testsupport::ReadFileBytes(mFolder + "/replay.txt");
        run.result.status = std::atoi(testsupport::ReadFileBytes(mFolder + "/status.txt").c_str());
        return run;
    }

    /** The entry's folder `inside` (the home of a run whose output alone is read) goes. */
    void Forget(const std::string& inside) const
    {
        std::error_code error;
        std::filesystem::remove_all(mFolder + "/" + inside, error);
    }

    /** The scratch root's folder `name` shows the entry's folder `inside`. */
    void ShowIn(const std::string& inside, const std::string& name) const
    {
        const std::filesystem::path link = std::filesystem::path(testsupport::ScratchRoot()) / name;
        std::error_code error;
        std::filesystem::remove_all(link, error);
        std::filesystem::create_directories(mFolder + "/" + inside, error);
        std::filesystem::create_directory_symlink(mFolder + "/" + inside, link, error);
    }

private:
    static std::string Described(const std::string& what)
    {
        return ReplaceAll(what, testsupport::ScratchRoot(), "{scratch}") + "\n" + InheritedSettings() + BuildStamp();
    }

    /** The runs of other builds are never read again. */
    static void PruneOtherBuilds(const std::string& store)
    {
        static const bool pruned = [&] {
            std::error_code error;
            for (auto it = std::filesystem::directory_iterator(store, error);
                 !error && it != std::filesystem::directory_iterator(); it.increment(error))
                if (it->path().filename() != BuildStamp())
                {
                    std::error_code ignored;
                    std::filesystem::remove_all(it->path(), ignored);
                }
            return true;
        }();
        (void)pruned;
    }

    std::string mFolder;
    int mLock = -1;
};

/** A run of the VST3 host whose arguments name no file of the program's own
    (such as the listing of the bundle's parameters), made once per build of
    the tree (or once per call, in the scratch folder `name`, when runs are not
    shared); a failed one is made again by the next test that asks. */
inline testsupport::HostRun SharedHostRun(const std::string& name, const std::string& arguments)
{
    Entry entry("host\n" + arguments);
    if (entry.Folder().empty())
        return testsupport::RunHostInFreshHome(orvellatests::kVst3Host, arguments, name);
    if (entry.Done())
        return entry.Kept();
    const testsupport::HostRun run =
        testsupport::RunHostInFreshHome(orvellatests::kVst3Host, arguments, entry.Folder() + "/run");
    if (testsupport::Succeeded(run))
    {
        entry.Keep(run);
        entry.MarkDone();
    }
    entry.Forget("run");
    return run;
}

/** The listing of the bundle's parameters ("params"). */
inline testsupport::HostRun SharedParameterListing(const std::string& name)
{
    return SharedHostRun(name, "params " + testsupport::ShellQuote(orvellatests::kBundle));
}

/** The same as the status and output of a tool's run. */
inline orvellatests::ToolRun SharedParameterListingRun(const std::string& name)
{
    const testsupport::HostRun run = SharedParameterListing(name);
    return {run.result.status, run.result.out};
}

/** The files of renders by the host, made in one run of it (each of a fresh
    instance, "--then"): `head` starts the host's command ("render <bundle>"),
    each of `renders` is the options of one render and names its output
    "{out}". Each render is kept once per build of the tree: a render that a
    test of this or another program made is read, the others are made in one
    run (all of them, into the scratch folder `name`, when runs are not
    shared); a failed one is made again by the next test that asks. */
inline std::vector<std::string> SharedRenders(const std::string& name, const std::string& head,
                                              const std::vector<std::string>& renders)
{
    // One entry per different render, taken in the order of their names.
    const auto what = [&](std::size_t r) { return "render\n" + head + " " + renders[r]; };
    std::vector<std::string> names(renders.size());
    std::map<std::string, std::size_t> firstOf;
    for (std::size_t r = 0; r < renders.size(); ++r)
        firstOf.emplace(names[r] = Entry::NameOf(what(r)), r);
    std::map<std::string, std::unique_ptr<Entry>> entries;
    for (const auto& [entryName, r] : firstOf)
        entries[entryName] = std::make_unique<Entry>(what(r));

    // A render whose entry could not be had (runs not shared) goes into the scratch folder.
    std::string own;
    std::vector<std::string> wavs(renders.size());
    std::vector<std::size_t> missing;
    for (std::size_t r = 0; r < renders.size(); ++r)
    {
        const Entry& entry = *entries[names[r]];
        if (const std::size_t same = firstOf.at(names[r]); same != r)
        {
            wavs[r] = wavs[same];
            continue;
        }
        if (entry.Folder().empty() && own.empty())
            own = testsupport::FreshScratchFolder(name);
        wavs[r] = entry.Folder().empty() ? own + "/" + std::to_string(r) + ".wav" : entry.Folder() + "/out.wav";
        if (!entry.Done())
            missing.push_back(r);
    }
    if (missing.empty())
        return wavs;
    std::string arguments = head;
    for (std::size_t m = 0; m < missing.size(); ++m)
        arguments += std::string(m == 0 ? " " : " --then ") +
                     ReplaceAll(renders[missing[m]], "{out}", testsupport::ShellQuote(wavs[missing[m]]));
    const Entry& first = *entries[names[missing.front()]];
    const std::string home = first.Folder().empty() ? name + "-home" : first.Folder() + "/run";
    const testsupport::HostRun run = testsupport::RunHostInFreshHome(orvellatests::kVst3Host, arguments, home);
    EXPECT_TRUE(testsupport::Succeeded(run)) << run.replay << "\n" << run.errors;
    for (const std::size_t r : missing)
        if (const Entry& entry = *entries[names[r]]; !entry.Folder().empty() && testsupport::Succeeded(run))
            entry.MarkDone();
    if (!first.Folder().empty())
        first.Forget("run");
    return wavs;
}

} // namespace sharedruns
