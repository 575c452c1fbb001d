#pragma once
// Runs one of the command-line hosts (VST3 or VST2) on the bundle, with its own
// user-data folders inside the scratch folder, its standard output kept and its
// standard error passed on.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"

#include <filesystem>
#include <string>

namespace orvellatests
{
inline const std::string kVst3Host = ORVELLA_VST3HOST;
inline const std::string kVst2Host = ORVELLA_VST2HOST;
inline const std::string kBundle = ORVELLA_BUNDLE;
/** The bundle's module, which VST2 hosts load. */
inline const std::string kModule = kBundle + "/Contents/x86_64-linux/Orvella.so";

struct ToolRun
{
    int mStatus = -1;
    std::string mOut;
};

/** `tool arguments`, with HOME and XDG_DATA_HOME in the scratch folder `home`. Leaks are
    the load-and-unload test's subject; the status still reports any other memory fault. The
    host's standard error goes to the test's own: a sanitizer's report is read there. */
inline ToolRun RunTool(const std::string& tool, const std::string& arguments, const std::string& home)
{
    const std::string folder = testsupport::ScratchRoot() + "/" + home;
    std::filesystem::create_directories(folder);
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 HOME=" + testsupport::ShellQuote(folder) +
                                " XDG_DATA_HOME=" + testsupport::ShellQuote(folder + "/data") + " " +
                                testsupport::ShellQuote(tool) + " " + arguments;
    const testsupport::CommandResult run = testsupport::RunCapturingOutput(command);
    return {run.status, run.out};
}

/** The MIDI configuration text a raw state carries ("__STATE__RESERVED__MIDICONFIG", its
    length, the text); empty when there is none. */
inline std::string MidiConfigOfState(const std::string& chunk)
{
    const std::string entry = "__STATE__RESERVED__MIDICONFIG ";
    const std::size_t named = chunk.find(entry);
    if (named == std::string::npos)
        return {};
    std::size_t digits = 0;
    const std::size_t length = std::stoul(chunk.substr(named + entry.size(), 16), &digits);
    return chunk.substr(named + entry.size() + digits + 1, length);
}
} // namespace orvellatests
