// Nothing of the plug-in runs once a host has let go of it: a host closes the
// VST2 effect and releases the VST3 factory while the plug-in's message
// thread is held in the host's callback, in the middle of delivering a
// note's values, and then exits (or unloads the module first). Each run is a
// process of its own, whose exit handlers destroy the module's static objects:
// a timer, a teardown or a thread of the plug-in still running then uses them
// after they are gone, which the sanitizers report. The same with Qtractor's
// plug-in scanner, a host that closes the effect and exits at once.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"
#include "HostTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ORVELLA_HOST_EXIT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVELLA_HOST_EXIT_SANITIZED 1
#endif
#endif
#ifndef ORVELLA_HOST_EXIT_SANITIZED
#define ORVELLA_HOST_EXIT_SANITIZED 0
#endif
#if defined(__SANITIZE_THREAD__)
#define ORVELLA_HOST_EXIT_THREAD_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVELLA_HOST_EXIT_THREAD_CHECKED 1
#endif
#endif
#ifndef ORVELLA_HOST_EXIT_THREAD_CHECKED
#define ORVELLA_HOST_EXIT_THREAD_CHECKED 0
#endif

namespace
{
using testsupport::ShellQuote;

using namespace orvellatests;

constexpr int kRuns = 200;
/** Runs at once: each spends most of its time waiting for the held callback. */
constexpr int kAtOnce = 3;

struct Outcome
{
    int mRun = 0;
    std::string mCase;
    testsupport::CommandResult mResult;
};

/** `command(run)` for runs 0 .. kRuns - 1, kAtOnce at a time, with HOME in the scratch folder. */
template <class Command>
std::vector<Outcome> RunMany(const std::string& home, Command command)
{
    const std::string folder = testsupport::FreshScratchFolder(home);
    const std::string environment = "HOME=" + ShellQuote(folder) + " XDG_DATA_HOME=" + ShellQuote(folder + "/data") +
                                    " ASAN_OPTIONS=detect_leaks=0 ";
    std::vector<Outcome> outcomes;
    for (int first = 0; first < kRuns; first += kAtOnce)
    {
        std::vector<std::future<Outcome>> batch;
        for (int run = first; run < std::min(kRuns, first + kAtOnce); ++run)
            batch.push_back(std::async(std::launch::async, [&, run] {
                const std::pair<std::string, std::string> made = command(run);
                return Outcome{run, made.first, testsupport::RunCapturingOutputOnce(environment + made.second)};
            }));
        for (std::future<Outcome>& outcome : batch)
            outcomes.push_back(outcome.get());
    }
    return outcomes;
}

/** The last lines of a run's output, where a sanitizer's report ends. */
std::string Tail(const std::string& text)
{
    return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}
} // namespace

TEST(OrvellaHostExit, ClosingWhileTheMessageThreadDeliversValuesLeavesNothingRunningAtExit)
{
    // The effect alone; beside a VST3 instance of the module, closed and its
    // factory released after the effect or before it; the module unloaded
    // before the exit; and nothing closed at all before the exit, the effect
    // alone or beside a VST3 instance, its engine's background work (the
    // loaders, the modulation scheduler the notes woke) still running.
    const std::vector<std::string> cases = {"",
                                            "--vst3 vst2-first",
                                            "--vst3 vst3-first",
                                            "--unload",
                                            "--vst3 vst3-first --unload",
                                            "--vst3 vst2-first --leave-open",
                                            "--leave-open"};
    const std::vector<Outcome> outcomes = RunMany("host-exit-close", [&](int run) {
        const std::string& options = cases[static_cast<std::size_t>(run) % cases.size()];
        return std::make_pair(options,
                              ShellQuote(kVst2Host) + " close " + ShellQuote(kModule) + " " + options + " 2>&1");
    });
    int faults = 0;
    int leftOpen = 0;
    for (const Outcome& outcome : outcomes)
    {
        SCOPED_TRACE("run " + std::to_string(outcome.mRun) + " (close " + outcome.mCase + ")");
        if (outcome.mCase.find("--leave-open") != std::string::npos)
            ++leftOpen;
        const std::vector<testsupport::HostFields> closes = testsupport::HostRecords(outcome.mResult.out, "close");
        const bool clean = outcome.mResult.status == 0 && closes.size() == 1;
        if (!clean && ++faults <= 3)
            ADD_FAILURE() << "status " << outcome.mResult.status << ":\n" << Tail(outcome.mResult.out);
        if (closes.size() != 1 || closes[0].count("left_open") != 0)
            continue;
        // The close came back only once the held callback had returned and the
        // teardown it held up had run: the host could go on at once.
        EXPECT_EQ(closes[0].at("still_busy"), "0");
        EXPECT_GE(std::stoi(closes[0].at("close_ms")), 0);
    }
    EXPECT_EQ(faults, 0) << "of " << kRuns << " runs, " << leftOpen << " of them leaving everything open";
}

TEST(OrvellaHostExit, QtractorsScannerListsTheVst2EntryAndExitsCleanlyEveryTime)
{
    const std::string scanner = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan";
    SKIP_WITHOUT(std::filesystem::exists(scanner), "Qtractor's plug-in scanner (the package qtractor)");
    if (ORVELLA_HOST_EXIT_THREAD_CHECKED)
        GTEST_SKIP() << "a bundle built with the thread checker does not load into a host built without it";
    // A bundle built with the address sanitizer loads into the scanner, built
    // without it, with the sanitizer's runtime loaded first.
    std::string preload;
#if ORVELLA_HOST_EXIT_SANITIZED
    const char* runtime = std::getenv("ORVELLA_ASAN_RUNTIME");
    ASSERT_TRUE(runtime != nullptr && std::filesystem::exists(runtime))
        << "the sanitizer's runtime library is not named by ORVELLA_ASAN_RUNTIME";
    preload = "LD_PRELOAD=" + ShellQuote(runtime) + " ";
#endif
    const std::vector<Outcome> outcomes = RunMany("host-exit-qtractor", [&](int) {
        return std::make_pair(std::string("scan"), "echo " + ShellQuote("VST2:" + kModule) + " | " + preload +
                                                       ShellQuote(scanner) + " 2>&1");
    });
    int faults = 0;
    for (const Outcome& outcome : outcomes)
    {
        // The scanner prints one line of the plug-in it found, its name second.
        const bool listed = outcome.mResult.out.rfind("VST|Orvella|", 0) == 0;
        const bool clean = outcome.mResult.status == 0 && listed;
        if (!clean && ++faults <= 3)
            ADD_FAILURE() << "run " << outcome.mRun << ": status " << outcome.mResult.status << ":\n"
                          << Tail(outcome.mResult.out);
    }
    EXPECT_EQ(faults, 0) << "of " << kRuns << " scans";
}
