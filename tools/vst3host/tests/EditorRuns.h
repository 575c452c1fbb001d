#pragma once

// Runs of the host's editor command on an X server of their own, the PNG
// files it writes, and the fields of its output lines, for the tests that
// open plug-in editors.

#include "ExternalTool.h"
#include "HostOutput.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

inline bool HaveDisplay ()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

inline bool HaveXvfb ()
{
    return testsupport::HaveTool ("Xvfb");
}

// The virtual screen of this program's editor runs (width x height x depth):
// 1280x1024 unless a test that opens larger editors asks for more
// (LargeEditorScreen).
inline std::string& EditorScreen ()
{
    static std::string screen = "1280x1024x24";
    return screen;
}

// A screen that holds an editor of 2400 x 1560 (twice the size of one of 1200 x 780) with its
// window's frame: for this program's later editor runs.
inline void LargeEditorScreen ()
{
    EditorScreen () = "2560x1664x24";
}

// The shell words that run `command` (shell words) on a virtual X server of
// its own, on the screen EditorScreen names (tools/on_display.sh: on a display no
// other server holds or is taking; a server that fails to start is tried again on
// another display, and the last failure says why).
inline std::string OnOwnDisplay (const std::string& command)
{
    return "ORVELLA_DISPLAY_SCREEN=" + EditorScreen () + " bash " + ShellQuote (ORVELLA_ON_DISPLAY) + " " + command;
}

// Mesa's software renderer keeps worker threads (named after the thread that
// made them) and a shader cache thread until the driver unloads: without
// them, the threads left after an editor closes are the plug-in's. The leak
// check runs after the last closing, while the display and the driver are
// still there; at exit the driver's state is gone. Called before the first
// editor run of a test program.
inline void UseOneThreadSoftwareRendering ()
{
    setenv ("LP_NUM_THREADS", "0", 1);
    setenv ("MESA_SHADER_CACHE_DISABLE", "true", 1);
    const char* options = std::getenv ("ASAN_OPTIONS");
    const std::string asan = options != nullptr ? options : "";
    setenv ("ASAN_OPTIONS", (asan + (asan.empty () ? "" : ":") + "leak_check_at_exit=0").c_str (), 1);
}

// The data folder an environment text ("NAME=value ...") gives as
// XDG_DATA_HOME (its value unquoted); empty when it gives none.
inline std::string DataFolderOf (const std::string& environment)
{
    const std::string key = "XDG_DATA_HOME=";
    const size_t at = environment.find (key);
    if (at == std::string::npos)
        return {};
    std::string value;
    bool quoted = false;
    for (size_t i = at + key.size (); i < environment.size (); ++i)
    {
        const char c = environment[i];
        if (c == '\'')
            quoted = !quoted;
        else if (c == ' ' && !quoted)
            break;
        else
            value += c;
    }
    return value;
}

// Has the bundle's first slot remember, in the data folder, that the welcome
// prompt of the first start was shown (a file already there stays).
inline void MarkStartedBefore (const std::string& dataFolder, const std::string& bundle)
{
    const std::string file = dataFolder + "/Quilvane/" + std::filesystem::path (bundle).stem ().string () + "/tmp/plugin.pref.xml";
    if (std::filesystem::exists (file))
        return;
    std::filesystem::create_directories (std::filesystem::path (file).parent_path ());
    WriteFileBytes (file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rootnode>\n"
                          "  <guiStr name=\"StartTutoOnLaunch\" value=\"0\"/>\n</rootnode>\n");
}

// A fresh home of a musician who has started the plug-in before (in the
// home's data folder and in the one the environment gives).
inline std::function<void (const std::string&)> StartedBefore (const std::string& bundle, const std::string& environment)
{
    return [bundle, environment] (const std::string& home) {
        MarkStartedBefore (home + "/data", bundle);
        if (const std::string data = DataFolderOf (environment); !data.empty ())
            MarkStartedBefore (data, bundle);
    };
}

// Runs the host's editor command on an X server of its own (OnOwnDisplay), so
// that no window or pointer of another test run on a shared display gets in
// the way; on the display of the run when there is no Xvfb.
// `environment` ("NAME=value ...", quoted as needed) is set for the host over
// its fresh home's variables. `prepareHome` fills the fresh home; without it
// the home is one where the plug-in has started before.
inline testsupport::HostRun RunEditor (const std::string& host, const std::string& bundle, const std::string& options,
                                       const std::string& name, const std::string& environment = "",
                                       std::function<void (const std::string&)> prepareHome = {})
{
    const std::string arguments = "editor " + ShellQuote (bundle) + " " + options;
    const std::string hostCommand = environment.empty () ? ShellQuote (host) : "env " + environment + " " + ShellQuote (host);
    const std::function<void (const std::string&)> prepare = prepareHome ? prepareHome : StartedBefore (bundle, environment);
    if (!HaveXvfb ())
        return environment.empty () ? testsupport::RunHostInFreshHome (host, arguments, name, prepare)
                                    : testsupport::RunHostInFreshHome ("env", environment + " " + ShellQuote (host) + " " + arguments,
                                                                       name, prepare);
    // A run whose server ended under it is tried again, in a fresh home. A run
    // whose leak checker crashed is tried again by RunHostInFreshHome.
    testsupport::HostRun run;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        run = testsupport::RunHostInFreshHome ("env", OnOwnDisplay (hostCommand + " " + arguments), name, prepare);
        if (run.errors.find ("on_display.sh: the virtual X server of display") == std::string::npos)
            return run;
    }
    return run;
}

#define SKIP_WITHOUT_X_SERVER()                                                                           \
    do                                                                                                    \
    {                                                                                                     \
        SKIP_WITHOUT (testsupport::HaveXvfb () || testsupport::HaveDisplay (), "Xvfb (or an X display)"); \
    } while (false)

struct Png
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    uint32_t At (int x, int y) const
    {
        const size_t at = 3 * (static_cast<size_t> (y) * static_cast<size_t> (width) + static_cast<size_t> (x));
        return (static_cast<uint32_t> (rgb[at]) << 16) | (static_cast<uint32_t> (rgb[at + 1]) << 8) | rgb[at + 2];
    }
};

// The file decoded by libpng; empty when it is not a PNG file.
inline Png ReadPng (const std::string& file)
{
    Png png;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file (&image, file.c_str ()) == 0)
        return png;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels (PNG_IMAGE_SIZE (image));
    if (png_image_finish_read (&image, nullptr, pixels.data (), 0, nullptr) == 0)
        return png;
    png.width = static_cast<int> (image.width);
    png.height = static_cast<int> (image.height);
    png.rgb = std::move (pixels);
    return png;
}

inline std::string Hex (uint32_t rgb)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%06X", rgb);
    return text;
}

inline double Num (const HostFields& fields, const std::string& key)
{
    const auto it = fields.find (key);
    return it == fields.end () ? std::nan ("") : std::stod (it->second);
}

// The fields of the "threads" line of a stage.
inline HostFields ThreadsAt (const std::string& out, const std::string& stage)
{
    for (const HostFields& fields : HostRecords (out, "threads"))
        if (fields.at ("stage") == stage)
            return fields;
    return {};
}

// Exit code 0 and no sanitizer report.
inline ::testing::AssertionResult Succeeded (const testsupport::HostRun& run)
{
    for (const char* mark : testsupport::kSanitizerMarks)
        if (run.errors.find (mark) != std::string::npos)
            return ::testing::AssertionFailure () << "sanitizer report:\n"
                                                  << run.errors << "\nreplay: " << run.replay;
    if (run.result.status != 0)
        return ::testing::AssertionFailure () << "exit code " << run.result.status << "\n"
                                              << run.result.out << run.errors
                                              << "\nreplay: " << run.replay;
    return ::testing::AssertionSuccess ();
}

} // namespace testsupport
