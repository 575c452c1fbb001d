#pragma once
// Running the real command-line tools (zip, unzip, openssl) that tests check
// our output against, and moving bytes to and from scratch files.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport
{
/** The text quoted for the shell. */
inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

/** Runs a shell command, its output hidden; answers its exit status (-1 when
    it could not run or was killed). */
inline int RunCommand(const std::string& command)
{
    const int status = std::system(("( " + command + " ) >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/** True when the tool is on the PATH. */
inline bool HaveTool(const std::string& tool)
{
    return RunCommand("command -v " + ShellQuote(tool)) == 0;
}

/** The file's bytes (none when it cannot be read), read in large pieces: the
    tests' own code is not optimised in the sanitizer trees, where a copy
    character by character costs seconds for a few renders. */
inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

/** Runs a shell command and answers what it printed on its standard output. */
inline std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, read);
        ::pclose(pipe);
    }
    return output;
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

/** True under continuous integration (the environment variable CI set), where
    every tool that tools/setup.sh installs must be there. */
inline bool UnderCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

/** For a check a test makes only where a tool is there: true when it is;
    under CI a missing tool fails the test instead of leaving the check out. */
inline bool ToolToCheckWith(const std::string& tool)
{
    if (HaveTool(tool))
        return true;
    if (UnderCi())
        ADD_FAILURE() << tool << " is missing (tools/setup.sh installs it, and CI is set)";
    return false;
}
} // namespace testsupport

/** A test that checks against something tools/setup.sh installs (a tool, a
    Python module, a dictionary, a display server) and finds it missing
    (present false): skipped on a developer's machine, failed under CI, where a
    skip would count as a pass. `what` names what is missing. */
#define SKIP_WITHOUT(present, what)                                                                                    \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(present))                                                                                                \
        {                                                                                                              \
            if (::testsupport::UnderCi())                                                                              \
                FAIL() << (what) << " is missing (tools/setup.sh installs it, and CI is set)";                         \
            GTEST_SKIP() << (what) << " is missing (tools/setup.sh installs it)";                                      \
        }                                                                                                              \
    } while (0)

/** Skips the test when a tool on the PATH it checks against is missing (fails it under CI). */
#define SKIP_WITHOUT_TOOL(tool) SKIP_WITHOUT(::testsupport::HaveTool(tool), tool)
