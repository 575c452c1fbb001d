// The command-line host against the test instrument's bundle, as a real
// host loads it: exported entry points, class listing, parameters, rendered
// pitch and level at several rates and block patterns, state round trips,
// load/unload cycles without leaks, and a read-only installation.

#include "ExternalTool.h"
#include "HostOutput.h"
#include "ScratchFolder.h"
#include "Unprivileged.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ShellQuote;

const std::string kHost = ORVELLA_VST3HOST;
const std::string kBundle = ORVELLA_TESTSINE_BUNDLE;

using Result = testsupport::CommandResult;

Result RunHost (const std::string& arguments)
{
    // The host's standard error goes to the test's own: a sanitizer's report is read there.
    return testsupport::RunCapturingOutput (ShellQuote (kHost) + " " + arguments);
}

using Fields = testsupport::HostFields;

// The lines of one record kind, each as its key=value fields.
std::vector<Fields> Records (const std::string& out, const std::string& kind)
{
    return testsupport::HostRecords (out, kind);
}

double Num (const Fields& fields, const std::string& key)
{
    const auto it = fields.find (key);
    return it == fields.end () ? std::nan ("") : std::stod (it->second);
}

// A float or 24-bit stereo WAV as written by the host.
using Wav = testsupport::HostWav;

Wav ReadWav (const std::string& path)
{
    return testsupport::ReadHostWav (path);
}

// Frequency from interpolated upward zero crossings in [from, to).
double EstimateFrequency (const std::vector<float>& x, size_t from, size_t to, int rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to && i < x.size (); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double> (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * rate / (last - first);
}

size_t FirstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size (); ++i)
        if (x[i] != 0.0f)
            return i;
    return x.size ();
}

std::string Scratch (const std::string& name)
{
    return testsupport::FreshScratchFolder (name);
}

} // namespace

// A run that failed only because the leak checker crashed at its end runs
// again, up to three times with the checker and then once without it; a run
// that reports a leak, or fails otherwise, does not.
TEST (HostOutput, OnlyARunWhoseLeakCheckerCrashedRunsAgain)
{
    struct Case
    {
        const char* failure; // what a failing run prints on standard error, and its exit
        int failingRuns;     // how many runs with the checker fail so
        int expectedStatus;
        int expectedRuns;
    };
    const char* crash = "echo 'Tracer caught signal 11: addr=0x278'; echo '==1==LeakSanitizer has encountered a fatal error.'; exit 1";
    const Case cases[] = {
        {crash, 1, 0, 2},
        {crash, 2, 0, 3},
        {crash, 1000, 0, 4},
        {"echo '==1==ERROR: LeakSanitizer: detected memory leaks'; exit 23", 1000, 23, 1},
        {"echo 'failed'; exit 3", 1000, 3, 1},
    };
    // The sanitizers write to standard error: once joined to the output, once kept apart from it.
    for (const bool errorsApart : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE (std::string (c.failure) + " x" + std::to_string (c.failingRuns) + (errorsApart ? " (errors apart)" : ""));
            const std::string folder = testsupport::FreshScratchFolder ("leak-checker-retry");
            const std::string counter = ShellQuote (folder + "/runs");
            // Each run appends a line; the first `failingRuns` runs made with the leak checker
            // fail as the case says, a later one or one without the checker succeeds.
            const std::string command = "echo run >> " + counter + "; case \"$ASAN_OPTIONS\" in *detect_leaks=0*) exit 0;; esac; " +
                                        "if [ $(wc -l < " + counter + ") -le " + std::to_string (c.failingRuns) + " ]; then { " +
                                        c.failure + "; } >&2; fi; exit 0";
            const Result result = errorsApart
                                      ? testsupport::RunCapturingOutputWithoutErrors ("sh -c " + ShellQuote (command))
                                      : testsupport::RunCapturingOutput ("sh -c " + ShellQuote (command) + " 2>&1");
            EXPECT_EQ (result.status, c.expectedStatus);
            const std::string runs = testsupport::ReadFileBytes (folder + "/runs");
            EXPECT_EQ (static_cast<int> (std::count (runs.begin (), runs.end (), '\n')), c.expectedRuns);
        }
}

TEST (Vst3Host, BundleExportsOnlyTheEntryPoints)
{
    SKIP_WITHOUT_TOOL ("nm");
    const std::string module = kBundle + "/Contents/x86_64-linux/OrvellaTestSine.so";
    FILE* pipe = ::popen (("nm -D --defined-only " + ShellQuote (module)).c_str (), "r");
    ASSERT_NE (pipe, nullptr);
    std::vector<std::string> names;
    char line[1024];
    while (std::fgets (line, sizeof (line), pipe) != nullptr)
    {
        std::istringstream parts (line);
        std::string address, type, name;
        parts >> address >> type >> name;
        if (type == "T" || type == "D" || type == "B" || type == "W" || type == "V" || type == "R")
            names.push_back (name);
    }
    ASSERT_EQ (::pclose (pipe), 0);
    std::sort (names.begin (), names.end ());
    EXPECT_EQ (names, (std::vector<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
    // The resources folder is installed in the bundle.
    EXPECT_EQ (testsupport::ReadFileBytes (kBundle + "/Contents/Resources/about.txt"), "OrvellaTestSine resources\n");
}

TEST (Vst3Host, ClassesAreListedWithTheirTexts)
{
    const Result r = RunHost ("classes " + ShellQuote (kBundle));
    ASSERT_EQ (r.status, 0) << r.out;
    const auto factory = Records (r.out, "factory");
    ASSERT_EQ (factory.size (), 1u) << r.out;
    EXPECT_EQ (factory[0].at ("vendor"), "Quilvane Test");
    EXPECT_EQ (factory[0].at ("flags"), "16"); // UTF-16 class records
    const auto classes = Records (r.out, "class");
    ASSERT_EQ (classes.size (), 1u) << r.out;
    const Fields& c = classes[0];
    EXPECT_EQ (c.at ("index"), "0");
    EXPECT_EQ (c.at ("cid"), "516C766E5465737453696E65496E7374"); // "QlvnTestSineInst"
    EXPECT_EQ (c.at ("name"), "OrvellaTestSine");
    EXPECT_EQ (c.at ("category"), "Audio Module Class");
    EXPECT_EQ (c.at ("subCategories"), "Instrument|Synth");
    EXPECT_EQ (c.at ("version"), "1.0.0");
    EXPECT_EQ (c.at ("sdkVersion").rfind ("VST 3.", 0), 0u);
    EXPECT_EQ (c.at ("vendor"), "");
    EXPECT_EQ (c.at ("cardinality"), "2147483647");
}

TEST (Vst3Host, ParametersAreListed)
{
    const Result r = RunHost ("params " + ShellQuote (kBundle));
    ASSERT_EQ (r.status, 0) << r.out;
    EXPECT_EQ (Records (r.out, "params").at (0).at ("count"), "1") << r.out;
    const auto params = Records (r.out, "param");
    ASSERT_EQ (params.size (), 1u);
    EXPECT_EQ (params[0].at ("id"), "0");
    EXPECT_EQ (params[0].at ("name"), "Gain");
    EXPECT_DOUBLE_EQ (Num (params[0], "default"), 0.5);
    EXPECT_DOUBLE_EQ (Num (params[0], "value"), 0.5);
    EXPECT_FALSE (params[0].at ("text").empty ());
}

TEST (Vst3Host, ANoteRendersAtItsPitchAndLevelForEveryRateAndBlockPattern)
{
    struct Case
    {
        int rate;
        int block;
        bool varying;
        const char* format;
    };
    const Case cases[] = {{44100, 512, false, "float"}, {44100, 333, true, "float"}, {48000, 480, false, "24"}, {48000, 1024, true, "float"}, {96000, 64, false, "float"}, {96000, 4096, true, "24"}};
    const std::string folder = Scratch ("render");
    for (const Case& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rate) + "/" + std::to_string (c.block) + (c.varying ? " varying" : " fixed"));
        const std::string wavFile = folder + "/note-" + std::to_string (c.rate) + "-" + std::to_string (c.block) + ".wav";
        // Key 69, velocity 127 (1.0), from 0.1 s for 0.5 s, in 1 s.
        const Result r = RunHost ("render " + ShellQuote (kBundle) + " --rate " + std::to_string (c.rate) + " --block " + std::to_string (c.block) + (c.varying ? " --varying" : "") + " --seconds 1 --note 0.1:69:127:0.5 --format " + c.format + " --out " + ShellQuote (wavFile));
        ASSERT_EQ (r.status, 0) << r.out;
        const auto render = Records (r.out, "render");
        ASSERT_EQ (render.size (), 1u) << r.out;
        EXPECT_NEAR (Num (render[0], "peak"), 0.5, 1e-3);
        // Half a second of a 0.5 sine in one second: RMS 0.5/sqrt(2)*sqrt(0.5).
        EXPECT_NEAR (Num (render[0], "rms"), 0.25, 2e-3);
        EXPECT_EQ (Num (render[0], "frames"), c.rate);

        const Wav wav = ReadWav (wavFile);
        ASSERT_EQ (wav.rate, c.rate);
        ASSERT_EQ (wav.left.size (), static_cast<size_t> (c.rate));
        EXPECT_EQ (wav.left, wav.right);
        // The note starts on its sample, whatever the block boundaries.
        const size_t onset = static_cast<size_t> (std::lround (0.1 * c.rate));
        EXPECT_EQ (FirstNonZero (wav.left), onset + 1);
        const double pitch = EstimateFrequency (wav.left, onset, onset + static_cast<size_t> (0.45 * c.rate), c.rate);
        EXPECT_NEAR (pitch, 440.0, 0.2);
        // Silent after the note-off.
        const size_t off = static_cast<size_t> (std::lround (0.6 * c.rate));
        EXPECT_EQ (FirstNonZero (std::vector<float> (wav.left.begin () + static_cast<std::ptrdiff_t> (off), wav.left.end ())), static_cast<size_t> (c.rate) - off);

        if (testsupport::HaveTool ("soxi"))
        {
            EXPECT_EQ (testsupport::RunCommand ("test \"$(soxi -r " + ShellQuote (wavFile) + ")\" = " + std::to_string (c.rate)), 0);
            EXPECT_EQ (testsupport::RunCommand ("test \"$(soxi -c " + ShellQuote (wavFile) + ")\" = 2"), 0);
            EXPECT_EQ (testsupport::RunCommand ("test \"$(soxi -s " + ShellQuote (wavFile) + ")\" = " + std::to_string (c.rate)), 0);
            const std::string bits = std::string (c.format) == "24" ? "24" : "32";
            EXPECT_EQ (testsupport::RunCommand ("test \"$(soxi -b " + ShellQuote (wavFile) + ")\" = " + bits), 0);
        }
    }
}

TEST (Vst3Host, OtherKeysPlayAtTheirPitch)
{
    const std::string folder = Scratch ("keys");
    for (int key : {57, 81})
    {
        const std::string wavFile = folder + "/key" + std::to_string (key) + ".wav";
        const Result r = RunHost ("render " + ShellQuote (kBundle) + " --rate 48000 --block 256 --seconds 0.5 --note 0:" + std::to_string (key) + ":64:0.5 --out " + ShellQuote (wavFile));
        ASSERT_EQ (r.status, 0) << r.out;
        const Wav wav = ReadWav (wavFile);
        const double expected = 440.0 * std::pow (2.0, (key - 69) / 12.0);
        EXPECT_NEAR (EstimateFrequency (wav.left, 0, wav.left.size (), 48000), expected, 0.2) << key;
        // Level follows the velocity: 0.5 x 64/127.
        EXPECT_NEAR (Num (Records (r.out, "render").at (0), "peak"), 0.5 * 64.0 / 127.0, 1e-3) << key;
    }
}

TEST (Vst3Host, ParameterChangesApplyFromTheirTime)
{
    const std::string wavFile = Scratch ("param") + "/gain.wav";
    const Result r = RunHost ("render " + ShellQuote (kBundle) + " --rate 44100 --block 512 --varying --seconds 1 --note 0:69:127:1 --param 0=0.25@0.5 --out " + ShellQuote (wavFile));
    ASSERT_EQ (r.status, 0) << r.out;
    const Wav wav = ReadWav (wavFile);
    ASSERT_EQ (wav.left.size (), 44100u);
    const size_t change = 22050;
    float before = 0.0f, after = 0.0f;
    for (size_t i = 0; i < wav.left.size (); ++i)
        (i < change ? before : after) = std::max (i < change ? before : after, std::fabs (wav.left[i]));
    EXPECT_NEAR (before, 0.5f, 1e-3f);
    EXPECT_NEAR (after, 0.25f, 1e-3f);
}

// A host hands the plug-in only what changed: blocks that carry nothing new
// (no note, no parameter set since the last block) reach it without a pass
// over the parameters, and every change after such a stretch still arrives on
// its own sample: a note after silence, gain changes while the note holds, the
// note's end.
TEST (Vst3Host, ChangesAfterRestingBlocksArriveOnTheirSample)
{
    const std::string wavFile = Scratch ("resting") + "/changes.wav";
    const Result r = RunHost ("render " + ShellQuote (kBundle) + " --rate 44100 --block 512 --seconds 1.5 --note 0.4:69:127:0.8 --param 0=0.25@0.7 --param 0=0.8@1 --out " + ShellQuote (wavFile));
    ASSERT_EQ (r.status, 0) << r.out;
    const auto render = Records (r.out, "render");
    ASSERT_EQ (render.size (), 1u) << r.out;
    // Through the toolkit: the first block, the note's start, the two
    // changes and the note's end; every other block straight to the plug-in.
    EXPECT_EQ (Num (render[0], "blocks") - Num (render[0], "directBlocks"), 5.0) << r.out;

    const Wav wav = ReadWav (wavFile);
    ASSERT_EQ (wav.left.size (), 66150u);
    EXPECT_EQ (wav.left, wav.right);
    const size_t onset = 17640, quieter = 30870, louder = 44100, off = 52920;
    EXPECT_EQ (FirstNonZero (wav.left), onset + 1);
    const auto peak = [&] (size_t from, size_t to) {
        float most = 0.0f;
        for (size_t i = from; i < to; ++i)
            most = std::max (most, std::fabs (wav.left[i]));
        return most;
    };
    // Each level holds from its change's sample: the last cycle before it
    // still at the old level.
    EXPECT_NEAR (peak (onset, quieter), 0.5f, 1e-3f);
    EXPECT_NEAR (peak (quieter - 100, quieter), 0.5f, 2e-3f);
    EXPECT_NEAR (peak (quieter, louder), 0.25f, 1e-3f);
    EXPECT_NEAR (peak (louder - 100, louder), 0.25f, 1e-3f);
    EXPECT_NEAR (peak (louder, off), 0.8f, 1e-3f);
    EXPECT_NEAR (EstimateFrequency (wav.left, onset, quieter, 44100), 440.0, 0.2);
    EXPECT_NEAR (EstimateFrequency (wav.left, louder, off, 44100), 440.0, 0.2);
    EXPECT_EQ (peak (off, wav.left.size ()), 0.0f);
}

TEST (Vst3Host, StateRoundTripsThroughFiles)
{
    const std::string folder = Scratch ("state");
    const std::string saved = folder + "/saved.state";
    Result r = RunHost ("state-save " + ShellQuote (kBundle) + " " + ShellQuote (saved) + " --param 0=0.8");
    ASSERT_EQ (r.status, 0) << r.out;
    ASSERT_EQ (Records (r.out, "state").size (), 1u);
    r = RunHost ("state-load " + ShellQuote (kBundle) + " " + ShellQuote (saved));
    ASSERT_EQ (r.status, 0) << r.out;
    auto params = Records (r.out, "param");
    ASSERT_EQ (params.size (), 1u) << r.out;
    EXPECT_NEAR (Num (params[0], "value"), 0.8, 1e-6);

    // A render that changes the gain writes it to its state, and a later
    // render from that state plays at that gain.
    const std::string renderedState = folder + "/render.state";
    r = RunHost ("render " + ShellQuote (kBundle) + " --rate 44100 --block 256 --seconds 0.2 --param 0=0.2@0 --note 0:69:127:0.2 --out " + ShellQuote (folder + "/a.wav") + " --state-out " + ShellQuote (renderedState));
    ASSERT_EQ (r.status, 0) << r.out;
    EXPECT_NEAR (Num (Records (r.out, "render").at (0), "peak"), 0.2, 1e-3);
    r = RunHost ("render " + ShellQuote (kBundle) + " --rate 44100 --block 256 --seconds 0.2 --note 0:69:127:0.2 --out " + ShellQuote (folder + "/b.wav") + " --state-in " + ShellQuote (renderedState));
    ASSERT_EQ (r.status, 0) << r.out;
    EXPECT_NEAR (Num (Records (r.out, "render").at (0), "peak"), 0.2, 1e-3);

    // The plug-in's own chunk, as "state-save --raw" writes it, restored
    // before a render and saved after it; a pre-roll before the render is
    // not recorded.
    const std::string rawSaved = folder + "/saved.raw";
    const std::string rawRendered = folder + "/render.raw";
    r = RunHost ("state-save " + ShellQuote (kBundle) + " " + ShellQuote (rawSaved) + " --param 0=0.3 --raw");
    ASSERT_EQ (r.status, 0) << r.out;
    r = RunHost ("render " + ShellQuote (kBundle) + " --rate 44100 --block 256 --seconds 0.2 --note 0:69:127:0.2 --out " + ShellQuote (folder + "/c.wav") + " --state-in-raw " + ShellQuote (rawSaved) + " --state-out-raw " + ShellQuote (rawRendered) + " --preroll 0.05");
    ASSERT_EQ (r.status, 0) << r.out;
    EXPECT_NEAR (Num (Records (r.out, "render").at (0), "peak"), 0.3, 1e-3);
    EXPECT_EQ (Num (Records (r.out, "render").at (0), "frames"), 8820.0);
    r = RunHost ("render " + ShellQuote (kBundle) + " --rate 44100 --block 256 --seconds 0.2 --note 0:69:127:0.2 --out " + ShellQuote (folder + "/d.wav") + " --state-in-raw " + ShellQuote (rawRendered));
    ASSERT_EQ (r.status, 0) << r.out;
    EXPECT_NEAR (Num (Records (r.out, "render").at (0), "peak"), 0.3, 1e-3);

    // A damaged state file is refused without harm, and the run fails.
    const std::string damaged = folder + "/damaged.state";
    std::string bytes = testsupport::ReadFileBytes (saved);
    testsupport::WriteFileBytes (damaged, bytes.substr (0, bytes.size () / 2));
    r = RunHost ("state-load " + ShellQuote (kBundle) + " " + ShellQuote (damaged));
    EXPECT_EQ (r.status, 1);
    EXPECT_TRUE (Records (r.out, "state").empty ()) << r.out;
    params = Records (r.out, "param");
    if (!params.empty ())
    {
        EXPECT_NEAR (Num (params[0], "value"), 0.5, 1e-6); // still the default
    }

    // A chunk the plug-in's setState refuses is reported with its answer, not as
    // loaded; the instance keeps its state, and the run fails.
    const std::string refused = folder + "/refused.raw";
    testsupport::WriteFileBytes (refused, testsupport::ReadFileBytes (rawSaved).substr (0, 2));
    r = RunHost ("state-load " + ShellQuote (kBundle) + " " + ShellQuote (refused) + " --raw");
    EXPECT_EQ (r.status, 1);
    const auto states = Records (r.out, "state");
    ASSERT_EQ (states.size (), 1u) << r.out;
    EXPECT_EQ (states[0].count ("loaded"), 0u);
    EXPECT_EQ (Num (states[0], "refused"), 2.0);
    EXPECT_EQ (Num (states[0], "result"), 1.0); // kResultFalse
    params = Records (r.out, "param");
    ASSERT_EQ (params.size (), 1u) << r.out;
    EXPECT_NEAR (Num (params[0], "value"), 0.5, 1e-6);
}

TEST (Vst3Host, StatesSavedDuringARenderHoldWhatPlayedAtTheirTime)
{
    // Gain 0.2 from the start, a restored chunk of gain 0.3 at 0.1 s, gain 0.7
    // from 0.2 s. A save due with a restore comes after it, and one due past
    // the render's end comes after its last block.
    const std::string folder = Scratch ("state-out-at");
    const std::string restored = folder + "/restored.raw";
    Result r = RunHost ("state-save " + ShellQuote (kBundle) + " " + ShellQuote (restored) + " --param 0=0.3 --raw");
    ASSERT_EQ (r.status, 0) << r.out;
    const struct
    {
        const char* option;
        const char* time;
        const char* file;
        double gain;
    } saves[] = {{"--state-out-at", "0.05", "early.state", 0.2},
                 {"--state-out-at-raw", "0.1", "restored.state", 0.3},
                 {"--state-out-at", "0.25", "late.state", 0.7},
                 {"--state-out-at-raw", "1", "past.state", 0.7}};
    // Given out of their order: the render sorts them by time.
    std::string options;
    for (auto it = std::rbegin (saves); it != std::rend (saves); ++it)
        options += std::string (" ") + it->option + " " + it->time + ":" + ShellQuote (folder + "/" + it->file);
    r = RunHost ("render " + ShellQuote (kBundle) + " --rate 44100 --block 256 --seconds 0.3 --note 0:69:127:0.3 --param 0=0.2@0 --param 0=0.7@0.2 --state-at-raw 0.1:" + ShellQuote (restored) + options + " --out " + ShellQuote (folder + "/out.wav"));
    ASSERT_EQ (r.status, 0) << r.out;
    const std::vector<Fields> records = Records (r.out, "state");
    ASSERT_EQ (records.size (), 5u) << r.out;
    EXPECT_EQ (records[0].at ("file"), folder + "/early.state");
    EXPECT_TRUE (records[1].count ("loaded")) << r.out;
    EXPECT_EQ (records[4].at ("file"), folder + "/past.state");
    for (const auto& save : saves)
    {
        SCOPED_TRACE (save.file);
        const bool raw = std::string (save.option).find ("raw") != std::string::npos;
        const Result loaded = RunHost ("state-load " + ShellQuote (kBundle) + " " + ShellQuote (folder + "/" + save.file) + (raw ? " --raw" : ""));
        ASSERT_EQ (loaded.status, 0) << loaded.out;
        const std::vector<Fields> params = Records (loaded.out, "param");
        ASSERT_EQ (params.size (), 1u) << loaded.out;
        EXPECT_NEAR (Num (params[0], "value"), save.gain, 1e-6);
    }
    const Result bad = RunHost ("render " + ShellQuote (kBundle) + " --seconds 0.1 --state-out-at 0.05 --out /dev/null");
    EXPECT_EQ (bad.status, 2) << bad.out;
}

TEST (Vst3Host, TwentyCyclesLeakNoThreadAndNoDescriptor)
{
    const Result r = RunHost ("cycle " + ShellQuote (kBundle) + " 20");
    ASSERT_EQ (r.status, 0) << r.out;
    const auto stages = Records (r.out, "cycle");
    ASSERT_EQ (stages.size (), 4u) << r.out;
    std::map<std::string, Fields> byStage;
    for (const Fields& f : stages)
        byStage[f.at ("stage")] = f;
    // While an instance lives, the plug-in's own message thread runs.
    EXPECT_GE (Num (byStage["during"], "pluginThreads"), 1.0);
    EXPECT_EQ (Num (byStage["after"], "pluginThreads"), 0.0);
    EXPECT_EQ (Num (byStage["after"], "threads"), Num (byStage["before"], "threads")) << r.out;
    EXPECT_EQ (Num (byStage["after"], "fds"), Num (byStage["before"], "fds")) << r.out;
}

TEST (Vst3Host, HeldInstancesLiveAtOnceAndLeaveNothing)
{
    const Result r = RunHost ("cycle " + ShellQuote (kBundle) + " 3 --hold");
    ASSERT_EQ (r.status, 0) << r.out;
    // The resident memory before the first and after each further instance.
    const auto held = Records (r.out, "held");
    ASSERT_EQ (held.size (), 4u) << r.out;
    for (size_t i = 0; i < held.size (); ++i)
    {
        EXPECT_EQ (Num (held[i], "instances"), static_cast<double> (i)) << r.out;
        EXPECT_GT (Num (held[i], "residentKiB"), 0.0) << r.out;
    }
    std::map<std::string, Fields> byStage;
    for (const Fields& f : Records (r.out, "cycle"))
        byStage[f.at ("stage")] = f;
    ASSERT_EQ (byStage.size (), 4u) << r.out;
    EXPECT_GE (Num (byStage["during"], "pluginThreads"), 1.0);
    EXPECT_EQ (Num (byStage["after"], "pluginThreads"), 0.0);
    EXPECT_EQ (Num (byStage["after"], "threads"), Num (byStage["before"], "threads")) << r.out;
    EXPECT_EQ (Num (byStage["after"], "fds"), Num (byStage["before"], "fds")) << r.out;
    // Without the option no resident figures are printed.
    EXPECT_TRUE (Records (RunHost ("cycle " + ShellQuote (kBundle) + " 1").out, "held").empty ());

    for (const std::string& args :
         {std::string (" 2 --keep"), std::string (" 65 --hold"), std::string (" 0 --hold"), std::string (" 2 --hold --hold"),
          std::string (" 2 --hold --state-in-raw"), std::string (" 2 --state-in-raw a --state-in-raw b")})
        EXPECT_GT (RunHost ("cycle " + ShellQuote (kBundle) + args).status, 0) << args;
}

TEST (Vst3Host, ACycleSaysHowLongItsCountsWaitedToSettle)
{
    // Each settled count sleeps at least 20 ms: the one before the cycles,
    // and with --hold one after each instance and one with all of them held.
    // The waits add the one for the counts to come back after the cycles.
    struct Case
    {
        const char* args;
        int settledCounts;
        int waits;
    };
    for (const Case& c : {Case{" 1", 1, 2}, Case{" 3 --hold", 5, 6}})
    {
        SCOPED_TRACE (c.args);
        const auto start = std::chrono::steady_clock::now ();
        const Result r = RunHost ("cycle " + ShellQuote (kBundle) + c.args);
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ();
        ASSERT_EQ (r.status, 0) << r.out;
        const auto counting = Records (r.out, "counting");
        ASSERT_EQ (counting.size (), 1u) << r.out;
        const double seconds = Num (counting[0], "seconds");
        EXPECT_EQ (Num (counting[0], "waits"), c.waits) << r.out;
        EXPECT_GE (seconds, 0.020 * c.settledCounts) << r.out;
        EXPECT_LT (seconds, wall) << r.out;
        // The line comes last, after the cycles' own.
        ASSERT_EQ (Records (r.out, "cycles").size (), 1u) << r.out;
        EXPECT_LT (r.out.find ("cycles\t"), r.out.find ("counting\t")) << r.out;
    }
}

TEST (Vst3Host, LoadsFromAReadOnlyInstallation)
{
    RUN_UNPRIVILEGED_UNDER_ROOT ();
    const std::string folder = Scratch ("readonly");
    const std::string copy = folder + "/OrvellaTestSine.vst3";
    std::filesystem::copy (kBundle, copy, std::filesystem::copy_options::recursive);
    ASSERT_EQ (testsupport::RunCommand ("chmod -R a-w " + ShellQuote (folder)), 0);

    const Result classes = RunHost ("classes " + ShellQuote (copy));
    const Result params = RunHost ("params " + ShellQuote (copy));
    const std::string wavFile = Scratch ("readonly-out") + "/ro.wav";
    const Result render = RunHost ("render " + ShellQuote (copy) + " --rate 44100 --block 128 --seconds 0.2 --note 0:69:127:0.1 --out " + ShellQuote (wavFile));
    testsupport::RunCommand ("chmod -R u+w " + ShellQuote (folder));

    ASSERT_EQ (classes.status, 0) << classes.out;
    EXPECT_EQ (Records (classes.out, "class").size (), 1u);
    ASSERT_EQ (params.status, 0) << params.out;
    EXPECT_EQ (Records (params.out, "param").size (), 1u);
    ASSERT_EQ (render.status, 0) << render.out;
    EXPECT_NEAR (Num (Records (render.out, "render").at (0), "peak"), 0.5, 1e-3);
}

// With ORVELLA_VST3HOST_SCAN_CACHE the host keeps its scan of a bundle: it
// makes the plug-in from the kept description while the module is the one
// scanned, and scans again when the module changed or the kept file cannot
// be read.
TEST (Vst3Host, AKeptScanServesOnlyTheModuleItWasMadeOf)
{
    const std::string copy = Scratch ("kept-scan") + "/OrvellaTestSine.vst3";
    std::filesystem::copy (kBundle, copy, std::filesystem::copy_options::recursive);
    const std::string module = copy + "/Contents/x86_64-linux/OrvellaTestSine.so";
    ASSERT_TRUE (std::filesystem::exists (module));
    const std::string cache = Scratch ("kept-scan-cache");
    const auto params = [&] () {
        return testsupport::RunCapturingOutput ("ORVELLA_VST3HOST_SCAN_CACHE=" + ShellQuote (cache) + " " +
                                                ShellQuote (kHost) + " params " + ShellQuote (copy) + " 2>&1");
    };
    // The one kept file, or "".
    const auto kept = [&] () {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator (cache))
            files.push_back (entry.path ().string ());
        return files.size () == 1 ? files[0] : std::string ();
    };

    Result r = params ();
    ASSERT_EQ (r.status, 0) << r.out;
    EXPECT_EQ (Records (r.out, "param").size (), 1u);
    ASSERT_FALSE (kept ().empty ());
    const std::string scanned = testsupport::ReadFileBytes (kept ());
    ASSERT_NE (scanned.find ("<PLUGIN"), std::string::npos) << scanned;

    // A kept class the module does not hold: while the module is unchanged
    // the host makes its plug-in from what it kept, and finds no such class.
    const std::string wrong = std::regex_replace (std::regex_replace (scanned, std::regex ("uniqueId=\"[0-9a-f]+\""), "uniqueId=\"1\""),
                                                  std::regex (" uid=\"[0-9a-f]+\""), " uid=\"1\"");
    ASSERT_NE (wrong, scanned);
    testsupport::WriteFileBytes (kept (), wrong);
    r = params ();
    EXPECT_NE (r.status, 0) << r.out;

    // A module rebuilt since is scanned again, and that scan kept.
    std::filesystem::last_write_time (module, std::filesystem::last_write_time (module) + std::chrono::seconds (10));
    r = params ();
    ASSERT_EQ (r.status, 0) << r.out;
    EXPECT_EQ (Records (r.out, "param").size (), 1u);
    EXPECT_EQ (testsupport::ReadFileBytes (kept ()).find ("uniqueId=\"1\""), std::string::npos);

    // A kept file cut short is scanned over.
    testsupport::WriteFileBytes (kept (), scanned.substr (0, scanned.size () / 2));
    r = params ();
    ASSERT_EQ (r.status, 0) << r.out;
    EXPECT_EQ (Records (r.out, "param").size (), 1u);
    EXPECT_NE (testsupport::ReadFileBytes (kept ()).find ("</VST3HOSTSCAN>"), std::string::npos);
}

// Renders joined by "--then" run in one process, each of a fresh instance:
// a gain set in one render is not heard in the next, which plays as a render
// of its own does. A bad option in any render refuses the whole command
// before the first render starts.
TEST (Vst3Host, SeveralRendersInOneRunEachStartFromAFreshInstance)
{
    const std::string folder = Scratch ("several-renders");
    const std::string note = " --rate 44100 --block 256 --seconds 0.3 --note 0:69:127:0.3";
    const Result alone = RunHost ("render " + ShellQuote (kBundle) + note + " --out " + ShellQuote (folder + "/alone.wav"));
    ASSERT_EQ (alone.status, 0) << alone.out;
    const Result joined = RunHost ("render " + ShellQuote (kBundle) + note + " --param 0=0.1@0 --out " + ShellQuote (folder + "/quiet.wav") + " --then" + note + " --out " + ShellQuote (folder + "/fresh.wav"));
    ASSERT_EQ (joined.status, 0) << joined.out;
    const auto renders = Records (joined.out, "render");
    ASSERT_EQ (renders.size (), 2u) << joined.out;
    EXPECT_EQ (renders[0].at ("file"), folder + "/quiet.wav");
    EXPECT_EQ (renders[1].at ("file"), folder + "/fresh.wav");
    EXPECT_LT (Num (renders[0], "rms"), 0.5 * Num (renders[1], "rms"));
    EXPECT_EQ (renders[1].at ("rms"), Records (alone.out, "render").at (0).at ("rms"));
    EXPECT_EQ (testsupport::ReadFileBytes (folder + "/fresh.wav"), testsupport::ReadFileBytes (folder + "/alone.wav"));

    const std::string unwritten = folder + "/unwritten.wav";
    const Result refused = RunHost ("render " + ShellQuote (kBundle) + note + " --out " + ShellQuote (unwritten) + " --then" + note + " --note 1:2 --out /dev/null");
    EXPECT_EQ (refused.status, 2) << refused.out;
    EXPECT_TRUE (Records (refused.out, "render").empty ()) << refused.out;
    EXPECT_FALSE (std::filesystem::exists (unwritten));
}

TEST (Vst3Host, ARenderThatFailsLeavesThePathAsItWas)
{
    // The file a restore during the render names is not there: the render
    // stops there. No file appears where there was none, a file that was
    // there stays as it was, and nothing is left beside it.
    const std::string folder = Scratch ("failed");
    const std::string wavFile = folder + "/out.wav";
    const std::string kept = folder + "/kept.wav";
    {
        std::ofstream before (kept, std::ios::binary);
        before << "an earlier render";
    }
    for (const std::string& target : {wavFile, kept})
    {
        const Result r = RunHost ("render " + ShellQuote (kBundle) + " --rate 44100 --block 256 --seconds 1 --note 0:69:127:1 --state-at 0.5:" + ShellQuote (folder + "/missing.state") + " --out " + ShellQuote (target));
        EXPECT_GT (r.status, 0) << r.out;
        EXPECT_TRUE (Records (r.out, "render").empty ()) << r.out;
    }
    EXPECT_FALSE (std::filesystem::exists (wavFile));
    EXPECT_EQ (testsupport::ReadFileBytes (kept), "an earlier render");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator (folder))
        ++entries;
    EXPECT_EQ (entries, 1u) << "only the earlier file stays in " << folder;
}

TEST (Vst3Host, BadCommandLinesAreRefused)
{
    for (const std::string& args : {std::string ("frobnicate x"), std::string ("render ") + ShellQuote (kBundle),
                                    std::string ("render ") + ShellQuote (kBundle) + " --note 1:2 --out /dev/null",
                                    std::string ("cycle ") + ShellQuote (kBundle) + " zero",
                                    // A state time must be a time of 0 s or more, with a file.
                                    std::string ("render ") + ShellQuote (kBundle) +
                                        " --seconds 0.1 --state-out-at -1:/tmp/x --out /dev/null",
                                    std::string ("render ") + ShellQuote (kBundle) +
                                        " --seconds 0.1 --state-out-at nan:/tmp/x --out /dev/null",
                                    std::string ("render ") + ShellQuote (kBundle) +
                                        " --seconds 0.1 --state-at-raw inf:/tmp/x --out /dev/null",
                                    std::string ("render ") + ShellQuote (kBundle) +
                                        " --seconds 0.1 --state-out-at 0.05: --out /dev/null",
                                    std::string ("classes /nonexistent/None.vst3"),
                                    std::string ("console ") + ShellQuote (kBundle) + " --seconds",
                                    std::string ("console ") + ShellQuote (kBundle) + " --seconds -1",
                                    std::string ("console ") + ShellQuote (kBundle) + " --block 0",
                                    std::string ("console ") + ShellQuote (kBundle) + " --loud 1"})
    {
        const Result r = RunHost (args);
        EXPECT_GT (r.status, 0) << args;
    }
}

TEST (Vst3Host, TheConsoleNeedsThePlugInsStandaloneLink)
{
    // The test instrument has no link of the maker's standalone host: the host says so
    // and asks for no console.
    const Result r = RunHost ("console " + ShellQuote (kBundle) + " --seconds 0.1");
    EXPECT_EQ (r.status, 4) << r.out;
    const auto console = Records (r.out, "console");
    ASSERT_EQ (console.size (), 1u) << r.out;
    EXPECT_EQ (console[0].at ("state"), "nolink");
}
