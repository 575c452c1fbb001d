#pragma once
// What the driver's tests share: the built processor library and driver
// program, running a command with its output captured, and the samples of a
// float WAV file.

#include "../../../basictools/tests/ExternalTool.h"
#include "../../../basictools/tests/ScratchFolder.h"
#include "../../vst3host/tests/HostOutput.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace drivertest
{
constexpr const char* kProcessorLibrary = ORVELLA_PROCESSOR_LIBRARY;
constexpr const char* kDriver = ORVELLA_ENGINEDRIVER;

/** A scratch folder of the running test, "<scratch root>/<suite>.<test>":
    tests that run side by side as processes of their own never share one. */
inline std::string TestScratchFolder()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder =
        std::filesystem::path(testsupport::ScratchRoot()) / (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::create_directories(folder);
    return folder.string();
}

struct CommandResult
{
    int status = -1;    // exit status, -1 when the command could not run
    std::string output; // standard output
};

/** Runs a shell command and captures its standard output (standard error is
    kept apart unless the command redirects it). */
inline CommandResult Capture(const std::string& command)
{
    const testsupport::CommandResult run = testsupport::RunCapturingOutputOnce(command);
    return {run.status, run.out};
}

/** Runs the driver with `arguments` (already quoted where needed), standard
    error merged into the captured output; again when only the leak checker
    crashed at its end. */
inline CommandResult RunDriver(const std::string& arguments)
{
    const testsupport::CommandResult run =
        testsupport::RunCapturingOutput(testsupport::ShellQuote(kDriver) + " " + arguments + " 2>&1");
    return {run.status, run.out};
}

/** The answer of `soxi -<flag>` (one of its fields) for a file, without its
    line end. */
inline std::string Soxi(const std::string& flag, const std::string& path)
{
    std::string answer = Capture("soxi -" + flag + " " + testsupport::ShellQuote(path) + " 2>/dev/null").output;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    return answer;
}

/** The lines of a text, without their line ends. */
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

/** The samples of the "data" chunk of a 32-bit float WAV file's bytes, read
    chunk by chunk; `found` tells whether there was a complete data chunk. */
inline std::vector<float> WavFloatSamples(const std::string& bytes, bool& found)
{
    found = false;
    std::vector<float> samples;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return samples;
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, sizeof(size));
        if (bytes.compare(at, 4, "data") == 0)
        {
            if (at + 8 + size > bytes.size() || size % sizeof(float) != 0)
                return samples;
            samples.resize(size / sizeof(float));
            std::memcpy(samples.data(), bytes.data() + at + 8, size);
            found = true;
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}
} // namespace drivertest
