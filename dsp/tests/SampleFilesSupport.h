#pragma once
// Sound files made by sox for the sample-loading tests, with what soxi says
// about them, and the audio side of a sample manager driven as the processor
// drives it.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "sfzplayer/SfzPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace samplefiles
{
/** HOME and the XDG folders point into the scratch folder before anything
    under test (resource lookup, the microtuning library search) reads them. */
inline const bool kUserFoldersIsolated = [] {
    const std::string home = testsupport::FreshScratchFolder("home");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    return true;
}();

/** A file in this process's scratch folder: the samples folder of the user
    the tests run as, one of the sample folders the engine reads from. */
inline std::string ScratchPath(const std::string& name)
{
    static const std::string folder = [] {
        const std::string samples = std::string(std::getenv("XDG_DATA_HOME")) + "/Quilvane/Samples";
        std::filesystem::create_directories(samples);
        return samples;
    }();
    return folder + "/" + name;
}

/** The sample folders set to `folders` while it lives, the user's again after,
    so that a test confining the engine to its own folder leaves the next
    test of the program the user's folders. */
struct ScopedSampleFolders
{
    explicit ScopedSampleFolders(const std::vector<std::string>& folders)
    {
        Quilvane::SfzPlayer::SetSampleFolders(folders);
    }
    ~ScopedSampleFolders() { Quilvane::SfzPlayer::ResetSampleFolders(); }
    ScopedSampleFolders(const ScopedSampleFolders&) = delete;
    ScopedSampleFolders& operator=(const ScopedSampleFolders&) = delete;
};

/** A sine file made by sox (`frames` frames, or seconds with "s" appended
    by the caller through `length`): 16-bit at `rate`, `channels` channels,
    peak about 0.5. Answers its path, or "" when sox failed. */
inline std::string MakeSine(const std::string& name, int rate, int channels, const std::string& length)
{
    const std::string path = ScratchPath(name);
    const std::string command = "sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " +
                                testsupport::ShellQuote(path) + " synth " + length + " sine 440 gain -6";
    return testsupport::RunCommand(command) == 0 ? path : std::string();
}

/** soxi's answer for a field ("s" samples per channel, "c" channels, "r" rate). */
inline std::string Soxi(const std::string& flag, const std::string& path)
{
    std::string answer;
    if (std::FILE* pipe =
            ::popen(("soxi -" + flag + " " + testsupport::ShellQuote(path) + " 2>/dev/null").c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            answer += buffer;
        ::pclose(pipe);
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    return answer;
}

/** Runs `step` every 2 ms until `done` answers true or 20 s have passed;
    answers whether it finished. */
template <class TStep, class TDone>
bool RunUntil(TStep&& step, TDone&& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline)
    {
        step();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

/** The audio side of a sample manager, as the processor runs it each block:
    hand-overs in, replaced samples out, new requests sent. Answers the number
    of slots that changed. */
template <class TManager>
unsigned AudioSidePass(TManager& manager)
{
    manager.RunHandOvers();
    std::array<std::uint32_t, TManager::kSlotCount> changed{};
    const unsigned count = manager.TakeChangedSlots(changed);
    manager.ReleaseReplaced();
    manager.SendRequests();
    return count;
}

/** Requests paths and runs audio-side passes until nothing is loading. */
template <class TManager>
bool SettleLoads(TManager& manager)
{
    return RunUntil([&] { AudioSidePass(manager); }, [&] { return !manager.HasWork(); });
}
} // namespace samplefiles
