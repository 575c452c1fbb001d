#pragma once
// What the command-line VST3 host gives back to a test: the lines it prints
// (a record kind, then tab-separated key=value fields) and the stereo WAV
// files it renders (32-bit float or 24-bit PCM).

#include "../../../basictools/tests/ExternalTool.h"
#include "../../../basictools/tests/ScratchFolder.h"

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {
struct CommandResult
{
    int status = -1; // exit code, or -1 when it could not run or was killed
    std::string out;
};

/** True when `text` (a run's output) shows the leak checker itself crashing
 * at exit: its thread-stopping tracer faulted ("Tracer caught signal") before
 * it could look for leaks. That is a fault of the sanitizer runtime, seen now
 * and then on a loaded machine, not a report about the program; a leak it
 * finds reads "detected memory leaks" instead. */
inline bool LeakCheckerCrashed (const std::string& text)
{
    return text.find ("LeakSanitizer has encountered a fatal error") != std::string::npos;
}

/** `command` run with the leak checker off: the sanitizers' options of the
 * environment with "detect_leaks=0" added, for every command of the line. */
inline std::string WithoutLeakCheck (const std::string& command)
{
    const char* options = std::getenv ("ASAN_OPTIONS");
    const std::string asan = std::string (options != nullptr ? options : "") + ":detect_leaks=0";
    return "ASAN_OPTIONS=" + ShellQuote (asan) + "; export ASAN_OPTIONS; " + command;
}

/** Calls `run(prefix)` (which runs a shell command line with `prefix`
 * before it and answers a CommandResult) again while it failed only because
 * the leak checker crashed, as `crashed(result)` tells: up to three runs in
 * all with the checker, then, when it crashed on each, once more without it
 * (saying so on standard error), so that the run's own result is known. */
template <class Run, class Crashed>
CommandResult RunAgainIfTheLeakCheckerCrashed (Run run, Crashed crashed)
{
    constexpr int kRunsWithTheChecker = 3;
    CommandResult result = run (std::string ());
    for (int again = 1; again < kRunsWithTheChecker && result.status != 0 && crashed (result); ++again)
    {
        std::fprintf (stderr, "the leak checker crashed at the end of the run; running it once more\n");
        result = run (std::string ());
    }
    if (result.status != 0 && crashed (result))
    {
        std::fprintf (stderr, "the leak checker crashed at the end of %d runs in a row; running once more without it\n",
                      kRunsWithTheChecker);
        result = run (WithoutLeakCheck (std::string ()));
    }
    return result;
}

/** Runs a shell command once and keeps its standard output. */
inline CommandResult RunCapturingOutputOnce (const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen (command.c_str (), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread (buffer, 1, sizeof (buffer), pipe)) > 0)
        result.out.append (buffer, n);
    const int status = ::pclose (pipe);
    result.status = status != -1 && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return result;
}

/** Runs a shell command and keeps its standard output (again when only the
 * leak checker crashed). */
inline CommandResult RunCapturingOutput (const std::string& command)
{
    return RunAgainIfTheLeakCheckerCrashed (
        [&command] (const std::string& prefix) { return RunCapturingOutputOnce (prefix + command); },
        [] (const CommandResult& result) { return LeakCheckerCrashed (result.out); });
}

/** Runs a shell command and keeps its standard output; its standard error
 * goes to a scratch file that is read to tell whether the leak checker
 * crashed (then the command runs again), and is removed after. A run that
 * failed, or whose standard error holds a sanitizer's report, passes that
 * standard error on to the test's own. */
inline CommandResult RunCapturingOutputWithoutErrors (const std::string& command)
{
    static int runs = 0;
    const std::string errors = ScratchRoot () + "/stderr-" + std::to_string (++runs) + ".txt";
    const CommandResult result = RunAgainIfTheLeakCheckerCrashed (
        [&] (const std::string& prefix) { return RunCapturingOutputOnce (prefix + "{ " + command + "; } 2>" + ShellQuote (errors)); },
        [&errors] (const CommandResult&) { return LeakCheckerCrashed (ReadFileBytes (errors)); });
    const std::string text = ReadFileBytes (errors);
    if (result.status != 0 || text.find ("Sanitizer") != std::string::npos)
        std::cerr << text << std::flush;
    std::error_code ignored;
    std::filesystem::remove (errors, ignored);
    return result;
}

using HostFields = std::map<std::string, std::string>;

/** The printed lines of one record kind, each as its key=value fields. */
inline std::vector<HostFields> HostRecords (const std::string& out, const std::string& kind)
{
    std::vector<HostFields> records;
    std::istringstream lines (out);
    std::string line;
    while (std::getline (lines, line))
    {
        std::istringstream parts (line);
        std::string part;
        std::getline (parts, part, '\t');
        if (part != kind)
            continue;
        HostFields fields;
        while (std::getline (parts, part, '\t'))
        {
            const std::size_t eq = part.find ('=');
            if (eq != std::string::npos)
                fields[part.substr (0, eq)] = part.substr (eq + 1);
        }
        records.push_back (fields);
    }
    return records;
}

/** A rendered stereo file; empty channels when the file is not one. */
struct HostWav
{
    int rate = 0;
    int bits = 0;
    std::vector<float> left;
    std::vector<float> right;
};

inline HostWav ReadHostWav (const std::string& path)
{
    const std::string bytes = ReadFileBytes (path);
    HostWav wav;
    const auto u32 = [&] (std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy (&v, bytes.data () + at, 4);
        return v;
    };
    const auto u16 = [&] (std::size_t at) {
        std::uint16_t v = 0;
        std::memcpy (&v, bytes.data () + at, 2);
        return v;
    };
    if (bytes.size () < 12 || bytes.compare (0, 4, "RIFF") != 0 || bytes.compare (8, 4, "WAVE") != 0)
        return wav;
    std::size_t pos = 12;
    int format = 0;
    int channels = 0;
    while (pos + 8 <= bytes.size ())
    {
        const std::string id = bytes.substr (pos, 4);
        const std::uint32_t size = u32 (pos + 4);
        const std::size_t body = pos + 8;
        if (id == "fmt " && body + 16 <= bytes.size ())
        {
            format = u16 (body);
            channels = u16 (body + 2);
            wav.rate = static_cast<int> (u32 (body + 4));
            wav.bits = u16 (body + 14);
        }
        else if (id == "data" && channels == 2 && (wav.bits == 32 || wav.bits == 24))
        {
            const std::size_t width = static_cast<std::size_t> (wav.bits) / 8;
            for (std::size_t at = body; at + 2 * width <= body + size && at + 2 * width <= bytes.size (); at += 2 * width)
            {
                for (std::size_t c = 0; c < 2; ++c)
                {
                    float value = 0.0f;
                    if (format == 3)
                        std::memcpy (&value, bytes.data () + at + c * width, 4);
                    else
                    {
                        const auto* b = reinterpret_cast<const unsigned char*> (bytes.data () + at + c * width);
                        std::int32_t v = b[0] | (b[1] << 8) | (b[2] << 16);
                        if (v & 0x800000)
                            v -= 0x1000000;
                        value = static_cast<float> (v / 8388607.0);
                    }
                    (c == 0 ? wav.left : wav.right).push_back (value);
                }
            }
        }
        pos = body + size + (size & 1);
    }
    return wav;
}

/** What a sanitizer writes on standard error when it finds a fault. */
inline const char* const kSanitizerMarks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                                              "WARNING: ThreadSanitizer", "ERROR: ThreadSanitizer"};

/** One run of the host: its exit status and output, its standard error, and
 * the command line that replays it. */
struct HostRun
{
    CommandResult result;
    std::string errors;
    std::string replay;
};

/** Runs `host arguments` with a home of its own in a fresh scratch folder
 * named `name`, keeping standard error apart; `prepare`, when given, fills
 * the fresh home first. */
inline HostRun RunHostInFreshHome (const std::string& host, const std::string& arguments, const std::string& name,
                                   const std::function<void (const std::string& home)>& prepare = {})
{
    const std::string folder = FreshScratchFolder (name);
    const std::string home = folder + "/home";
    std::filesystem::create_directories (home);
    if (prepare)
        prepare (home);
    const std::string errors = folder + "/stderr.txt";
    HostRun run;
    run.replay = ShellQuote (host) + " " + arguments;
    run.result = RunAgainIfTheLeakCheckerCrashed (
        [&] (const std::string& prefix) {
            return RunCapturingOutputOnce (prefix + "HOME=" + ShellQuote (home) + " XDG_DATA_HOME=" + ShellQuote (home + "/data") +
                                           " " + run.replay + " 2>" + ShellQuote (errors));
        },
        [&errors] (const CommandResult&) { return LeakCheckerCrashed (ReadFileBytes (errors)); });
    run.errors = ReadFileBytes (errors);
    return run;
}
} // namespace testsupport
