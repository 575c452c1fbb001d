// The host's editor command against the test instrument's Xlib editor on a
// real X server (a fresh Xvfb per run, tools/on_display.sh): the editor shows
// its page in the PNG the host writes, reopens, reports the drag gestures
// the plug-in makes in order, shows host automation, and leaves no thread
// of the plug-in's behind.

#include "EditorRuns.h"
#include "ScratchFolder.h"
#include "TestSineLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::Hex;
using testsupport::HostFields;
using testsupport::HostRecords;
using testsupport::Num;
using testsupport::Png;
using testsupport::ReadPng;
using testsupport::ShellQuote;
using testsupport::Succeeded;
using testsupport::ThreadsAt;

const std::string kHost = ORVELLA_VST3HOST;
const std::string kBundle = ORVELLA_TESTSINE_BUNDLE;
const std::string kNoEditorBundle = ORVELLA_TESTSINE_NOEDITOR_BUNDLE;

// A run of the editor command on the test instrument that writes a PNG file
// in a fresh scratch folder `name`.
struct PngRun
{
    testsupport::HostRun run;
    std::string png;
};

PngRun RunEditorWithPng (const std::string& name, const std::string& options)
{
    PngRun r;
    r.png = testsupport::FreshScratchFolder (name) + "/editor.png";
    r.run = testsupport::RunEditor (kHost, kBundle, "--png " + ShellQuote (r.png) + " " + options, name + "-home");
    return r;
}

// The host's exit code for a run that gave up on a step that did not end.
constexpr int kHungExitCode = 5;

// The middle of the control, and a point of the background.
constexpr int kControlX = TestSine::kControlLeft + TestSine::kControlWidth / 2;
constexpr int kControlY = TestSine::kControlTop + TestSine::kControlHeight / 2;

} // namespace

TEST (Vst3HostEditor, OpensAndShowsThePageInThePng)
{
    SKIP_WITHOUT_X_SERVER ();
    const auto [run, png] = RunEditorWithPng ("editor-open", "--wait 0.2");
    ASSERT_TRUE (Succeeded (run));

    const auto editors = HostRecords (run.result.out, "editor");
    ASSERT_EQ (editors.size (), 1u) << run.result.out;
    EXPECT_EQ (Num (editors[0], "width"), TestSine::kWidth);
    EXPECT_EQ (Num (editors[0], "height"), TestSine::kHeight);
    EXPECT_GE (Num (editors[0], "firstFrameMs"), 0.0);
    const auto written = HostRecords (run.result.out, "png");
    ASSERT_EQ (written.size (), 1u) << run.result.out;
    EXPECT_EQ (written[0].at ("nonblank"), "1");

    const Png image = ReadPng (png);
    ASSERT_EQ (image.width, TestSine::kWidth);
    ASSERT_EQ (image.height, TestSine::kHeight);
    // The authored page: the control at the default gain on the background,
    // to the pixel at the control's edges.
    EXPECT_EQ (Hex (image.At (kControlX, kControlY)), Hex (TestSine::ControlColour (0.5)));
    EXPECT_EQ (Hex (image.At (TestSine::kControlLeft, TestSine::kControlTop)), Hex (TestSine::ControlColour (0.5)));
    EXPECT_EQ (Hex (image.At (TestSine::kControlLeft - 1, kControlY)), Hex (TestSine::kBackground));
    EXPECT_EQ (Hex (image.At (kControlX, TestSine::kControlTop + TestSine::kControlHeight)), Hex (TestSine::kBackground));
    EXPECT_EQ (Hex (image.At (0, 0)), Hex (TestSine::kBackground));
    EXPECT_EQ (Hex (image.At (TestSine::kWidth - 1, TestSine::kHeight - 1)), Hex (TestSine::kBackground));
}

TEST (Vst3HostEditor, TwentyReopeningsShowTheEditorAndLeaveNoThreadBehind)
{
    SKIP_WITHOUT_X_SERVER ();
    const auto [run, png] = RunEditorWithPng ("editor-reopen", "--wait 0.05 --reopen 20");
    ASSERT_TRUE (Succeeded (run));

    const auto editors = HostRecords (run.result.out, "editor");
    const auto frames = HostRecords (run.result.out, "frame");
    ASSERT_EQ (editors.size (), 21u) << run.result.out;
    ASSERT_EQ (frames.size (), 21u) << run.result.out;
    for (size_t i = 0; i < frames.size (); ++i)
    {
        EXPECT_GE (Num (editors[i], "firstFrameMs"), 0.0) << "opening " << i;
        EXPECT_EQ (frames[i].at ("nonblank"), "1") << "opening " << i;
        EXPECT_EQ (Num (frames[i], "painted"), 1.0) << "opening " << i;
    }
    const Png image = ReadPng (png);
    ASSERT_EQ (image.width, TestSine::kWidth);
    EXPECT_EQ (Hex (image.At (kControlX, kControlY)), Hex (TestSine::ControlColour (0.5)));

    // After the last closing the process runs the threads it ran before the
    // first opening; once the instance is gone, none of the plug-in's.
    const HostFields before = ThreadsAt (run.result.out, "before");
    const HostFields closed = ThreadsAt (run.result.out, "closed");
    const HostFields unloaded = ThreadsAt (run.result.out, "unloaded");
    ASSERT_FALSE (before.empty () || closed.empty () || unloaded.empty ()) << run.result.out;
    EXPECT_EQ (closed.at ("count"), before.at ("count")) << run.result.out;
    EXPECT_EQ (closed.at ("names"), before.at ("names"));
    EXPECT_EQ (unloaded.at ("plugin"), "0");
    EXPECT_EQ (unloaded.at ("names").find ("QlvnMessageLoop"), std::string::npos) << unloaded.at ("names");
}

TEST (Vst3HostEditor, ADragOverTheControlEditsTheParameterBetweenBeginAndEnd)
{
    SKIP_WITHOUT_X_SERVER ();
    struct Case
    {
        int x0, x1;   // along the control's middle row
        int y;        // the row pressed in
        bool edits;   // whether the press lands on the control
        double final; // the gain after the drag
    };
    const int right = TestSine::kControlLeft + TestSine::kControlWidth - 20;
    const int left = TestSine::kControlLeft + 20;
    const Case cases[] = {
        {left, right, kControlY, true, TestSine::GainAt (right)},
        {right, left, kControlY, true, TestSine::GainAt (left)},
        // Dragged beyond the control's end, the gain stops at the top.
        {kControlX, TestSine::kWidth - 5, kControlY, true, 1.0},
        // Pressed on the background: no edit at all.
        {left, right, TestSine::kControlTop - 30, false, 0.5},
    };
    for (const Case& c : cases)
    {
        const std::string drag = std::to_string (c.x0) + "," + std::to_string (c.y) + "," + std::to_string (c.x1) + "," + std::to_string (c.y);
        SCOPED_TRACE ("--drag " + drag);
        const auto [run, png] = RunEditorWithPng ("editor-drag", "--wait 0.1 --drag " + drag + " --probe 5,5");
        ASSERT_TRUE (Succeeded (run));
        // The test plug-in has no editor probe.
        const auto probes = HostRecords (run.result.out, "probe");
        ASSERT_EQ (probes.size (), 1u) << run.result.out;
        EXPECT_EQ (probes[0].at ("found"), "0");
        EXPECT_EQ (probes[0].at ("after"), "1");

        const auto gestures = HostRecords (run.result.out, "gesture");
        // The counts of the gesture's calls, after the last closing.
        const auto counts = HostRecords (run.result.out, "gestures");
        ASSERT_EQ (counts.size (), c.edits ? 1u : 0u) << run.result.out;
        if (c.edits)
        {
            EXPECT_EQ (counts[0].at ("begin"), "1");
            EXPECT_EQ (counts[0].at ("end"), "1");
            EXPECT_EQ (counts[0].at ("perform"), std::to_string (gestures.size () - 2));
        }
        const auto params = HostRecords (run.result.out, "param");
        ASSERT_EQ (params.size (), 1u) << run.result.out;
        EXPECT_NEAR (Num (params[0], "value"), c.final, 1e-6);
        const Png image = ReadPng (png);
        ASSERT_EQ (image.width, TestSine::kWidth);
        EXPECT_EQ (Hex (image.At (kControlX, kControlY)), Hex (TestSine::ControlColour (c.final)));
        if (!c.edits)
        {
            EXPECT_TRUE (gestures.empty ()) << run.result.out;
            continue;
        }
        // begin, then performs only, then end; the values follow the pointer.
        ASSERT_GE (gestures.size (), 4u) << run.result.out;
        EXPECT_EQ (gestures.front ().at ("kind"), "begin");
        EXPECT_EQ (gestures.back ().at ("kind"), "end");
        double last = Num (gestures[1], "value");
        EXPECT_NEAR (last, TestSine::GainAt (c.x0), 1e-6);
        for (size_t i = 1; i + 1 < gestures.size (); ++i)
        {
            EXPECT_EQ (gestures[i].at ("kind"), "perform") << i;
            EXPECT_EQ (gestures[i].at ("param"), "0");
            const double value = Num (gestures[i], "value");
            EXPECT_TRUE (c.x1 > c.x0 ? value >= last : value <= last) << i << ": " << value << " after " << last;
            last = value;
        }
        EXPECT_NEAR (last, c.final, 1e-6);
    }
}

TEST (Vst3HostEditor, HostAutomationMovesTheControl)
{
    SKIP_WITHOUT_X_SERVER ();
    for (const double value : {1.0, 0.0, 0.25})
    {
        SCOPED_TRACE (value);
        const auto [run, png] = RunEditorWithPng ("editor-set", "--wait 1 --set 0=" + std::to_string (value));
        ASSERT_TRUE (Succeeded (run));
        // Automation is the host's own doing: the plug-in reports no gesture.
        EXPECT_TRUE (HostRecords (run.result.out, "gesture").empty ()) << run.result.out;
        const Png image = ReadPng (png);
        ASSERT_EQ (image.width, TestSine::kWidth);
        EXPECT_EQ (Hex (image.At (kControlX, kControlY)), Hex (TestSine::ControlColour (value)));
        EXPECT_EQ (Hex (image.At (0, 0)), Hex (TestSine::kBackground));
    }
}

// An editor left open: the host's message loop sleeps until something
// arrives for it (the toolkit's timers, the display's events) instead of
// waking every millisecond, and what arrives is still dispatched: the
// automation set before the wait shows in the capture after it.
TEST (Vst3HostEditor, AnIdleEditorsLoopWakesOnlyForWhatArrivesAndStillDispatchesIt)
{
    SKIP_WITHOUT_X_SERVER ();
    const auto [run, png] = RunEditorWithPng ("editor-idle", "--wait 1.5 --set 0=1");
    ASSERT_TRUE (Succeeded (run));
    const auto loops = HostRecords (run.result.out, "loop");
    ASSERT_EQ (loops.size (), 1u) << run.result.out;
    const double seconds = Num (loops[0], "seconds");
    EXPECT_GE (seconds, 1.5);
    // A loop that polls every millisecond wakes about a thousand times a
    // second; the host's own timers (its window's frames, its parameter
    // dispatch) come about 160 times.
    EXPECT_LT (Num (loops[0], "wakes") / seconds, 500.0) << run.result.out;
    const Png image = ReadPng (png);
    ASSERT_EQ (image.width, TestSine::kWidth);
    EXPECT_EQ (Hex (image.At (kControlX, kControlY)), Hex (TestSine::ControlColour (1.0)));
}

// Automation in order with the drags: each capture shows the value set before it, and each
// change is reported after the inputs that came before it.
TEST (Vst3HostEditor, AutomationBetweenTheInputsComesInTheirOrder)
{
    SKIP_WITHOUT_X_SERVER ();
    const std::string folder = testsupport::FreshScratchFolder ("editor-set-now");
    const std::string first = folder + "/first.png", second = folder + "/second.png";
    const auto [run, png] = RunEditorWithPng ("editor-set-now-run", "--wait 1 --set-now 0=1 --capture " + ShellQuote (first) +
                                                                        " --drag 1,1,1,1 --set-now 0=0.25 --capture " + ShellQuote (second));
    ASSERT_TRUE (Succeeded (run));
    const auto automation = HostRecords (run.result.out, "automation");
    ASSERT_EQ (automation.size (), 2u) << run.result.out;
    EXPECT_EQ (automation[0].at ("after"), "0");
    EXPECT_EQ (automation[1].at ("after"), "2");
    EXPECT_EQ (Hex (ReadPng (first).At (kControlX, kControlY)), Hex (TestSine::ControlColour (1.0)));
    EXPECT_EQ (Hex (ReadPng (second).At (kControlX, kControlY)), Hex (TestSine::ControlColour (0.25)));
}

// A release in order with the inputs: the held notes end in a block after
// the inputs before it and before those after it, and the input printed
// right after it counts that block. A release at the end of the run as well
// sends and reports nothing more: the notes ended once.
TEST (Vst3HostEditor, AReleaseAmongTheInputsEndsTheHeldNotesThere)
{
    SKIP_WITHOUT_X_SERVER ();
    for (const std::string end : {"", " --release-note"})
    {
        SCOPED_TRACE (end);
        const auto [run, png] = RunEditorWithPng ("editor-release-now",
                                                  "--wait 0.1 --play --hold-note 60 --drag 1,1,1,1 --release-now --drag 1,1,1,1" + end);
        ASSERT_TRUE (Succeeded (run));
        const auto releases = HostRecords (run.result.out, "release");
        ASSERT_EQ (releases.size (), 1u) << run.result.out;
        EXPECT_EQ (releases[0].at ("after"), "1");
        EXPECT_EQ (releases[0].at ("note"), "60");
        const auto actions = HostRecords (run.result.out, "action");
        ASSERT_EQ (actions.size (), 3u) << run.result.out;
        EXPECT_LE (Num (actions[0], "block"), Num (releases[0], "block"));
        EXPECT_GT (Num (actions[1], "block"), Num (releases[0], "block"));
        EXPECT_GT (Num (actions[2], "block"), Num (releases[0], "block"));
    }
}

// The wait for a change ends once every awaited box shows other pixels than
// before the host's last input (here its automation, which moves the
// control), and at its deadline when a box never changes.
TEST (Vst3HostEditor, TheWaitForAChangeEndsOnceEveryBoxChangedOrAtItsDeadline)
{
    SKIP_WITHOUT_X_SERVER ();
    const std::string control = std::to_string (kControlX - 2) + "," + std::to_string (kControlY - 2) + ",4,4";
    const std::string corner = "0,0,4,4";
    struct Case
    {
        std::string boxes;
        double within;
        bool changed;
    };
    const Case cases[] = {
        {" --wait-change " + control, 60.0, true},
        {" --wait-change " + corner, 0.4, false},
        {" --wait-change " + control + " --wait-change " + corner, 0.4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.boxes);
        const auto [run, png] = RunEditorWithPng ("editor-change", "--wait 0 --set 0=1 --change-within " + std::to_string (c.within) + c.boxes);
        ASSERT_TRUE (Succeeded (run));
        const auto changes = HostRecords (run.result.out, "change");
        ASSERT_EQ (changes.size (), 1u) << run.result.out;
        EXPECT_EQ (changes[0].at ("changed"), c.changed ? "1" : "0");
        if (c.changed)
            EXPECT_LT (Num (changes[0], "ms"), c.within * 1000.0);
        else
            EXPECT_GE (Num (changes[0], "ms"), c.within * 1000.0);
        // The capture after the wait shows the automation's value.
        const Png image = ReadPng (png);
        ASSERT_EQ (image.width, TestSine::kWidth);
        EXPECT_EQ (Hex (image.At (kControlX, kControlY)), Hex (TestSine::ControlColour (1.0)));
    }
}

TEST (Vst3HostEditor, ARunWhoseXServerStopsAnsweringGivesUpNamingItsStep)
{
    SKIP_WITHOUT (testsupport::HaveXvfb (), "Xvfb (a server of the test's own to stop)");
    // Once the editor shows its first frame, the display's server is
    // stopped (SIGSTOP): the host's next round trip to it never returns. The
    // server goes on once the host has ended; a host that would wait without
    // end is killed after two minutes.
    const std::string folder = testsupport::FreshScratchFolder ("editor-hung");
    const std::string out = ShellQuote (folder + "/out.txt");
    const std::string script =
        "lock=/tmp/.X${DISPLAY#:}-lock; server=$(tr -dc 0-9 <\"$lock\"); "
        "[ -n \"$server\" ] && [ -d /proc/$server ] || { echo \"no server named in $lock\" >&2; exit 90; }; "
        "trap 'kill -CONT \"$server\" 2>/dev/null' EXIT; " +
        ShellQuote (kHost) + " editor " + ShellQuote (kBundle) + " --wait 8 --hang-limit 3 >" + out + " & host=$!; "
                                                                                                      "( sleep 120; kill -KILL \"$host\" ) >/dev/null 2>&1 & killer=$!; "
                                                                                                      "until grep -q '^editor' " +
        out + "; do kill -0 \"$host\" 2>/dev/null || break; sleep 0.05; done; "
              "kill -STOP \"$server\"; wait \"$host\"; rc=$?; kill -CONT \"$server\"; kill \"$killer\" 2>/dev/null; "
              "cat " +
        out + "; exit $rc";
    const auto run = testsupport::RunHostInFreshHome ("env", testsupport::OnOwnDisplay ("bash -c " + ShellQuote (script)),
                                                      "editor-hung-home");
    EXPECT_EQ (run.result.status, kHungExitCode) << run.result.out << run.errors;
    ASSERT_EQ (HostRecords (run.result.out, "editor").size (), 1u) << run.result.out << run.errors;
    const auto hung = HostRecords (run.result.out, "hung");
    ASSERT_EQ (hung.size (), 1u) << run.result.out << run.errors;
    EXPECT_EQ (hung[0].at ("seconds"), "3");
    EXPECT_FALSE (hung[0].at ("step").empty ());
    EXPECT_NE (run.errors.find ("has not ended in 3 s"), std::string::npos) << run.errors;
    EXPECT_NE (run.errors.find (hung[0].at ("step")), std::string::npos) << run.errors;
    EXPECT_TRUE (HostRecords (run.result.out, "frame").empty ()) << run.result.out;
}

TEST (Vst3HostEditor, APluginWithoutEditorIsReportedAsSuch)
{
    SKIP_WITHOUT_X_SERVER ();
    const std::string png = testsupport::FreshScratchFolder ("editor-none") + "/none.png";
    const auto run = testsupport::RunEditor (kHost, kNoEditorBundle, "--png " + ShellQuote (png), "editor-none-home");
    EXPECT_EQ (run.result.status, 4) << run.result.out << run.errors;
    for (const char* mark : testsupport::kSanitizerMarks)
        EXPECT_EQ (run.errors.find (mark), std::string::npos) << run.errors;
    ASSERT_EQ (HostRecords (run.result.out, "noeditor").size (), 1u) << run.result.out;
    EXPECT_TRUE (HostRecords (run.result.out, "editor").empty ());
    EXPECT_TRUE (HostRecords (run.result.out, "png").empty ());
    EXPECT_FALSE (std::filesystem::exists (png));
    EXPECT_NE (run.errors.find ("no editor"), std::string::npos) << run.errors;
}

TEST (Vst3HostEditor, SizeIsReportedAlone)
{
    SKIP_WITHOUT_X_SERVER ();
    const auto run = testsupport::RunEditor (kHost, kBundle, "--size", "editor-size-home");
    ASSERT_TRUE (Succeeded (run));
    const auto sizes = HostRecords (run.result.out, "size");
    ASSERT_EQ (sizes.size (), 1u) << run.result.out;
    EXPECT_EQ (Num (sizes[0], "width"), TestSine::kWidth);
    EXPECT_EQ (Num (sizes[0], "height"), TestSine::kHeight);
    EXPECT_TRUE (HostRecords (run.result.out, "frame").empty ());
}

TEST (Vst3HostEditor, BadEditorCommandLinesAreRefused)
{
    // Refused before the display is opened: these run without one.
    for (const std::string options : {"--drag 1,2,3", "--drag 1,2,3,x", "--drag -1,0,5,5", "--drag 1,2,3,4,-1", "--drag 1,2,3,4,5,6", "--reopen -1", "--set 0=2",
                                      "--set 0=0.5@1", "--set-now 0=2", "--set-now 0=0.5@1", "--release-now",
                                      "--play --release-now", "--wait -1", "--hang-limit 0", "--hang-limit 4000", "--png", "--frobnicate 1"})
    {
        const testsupport::CommandResult r = testsupport::RunCapturingOutput ("env -u DISPLAY " + ShellQuote (kHost) + " editor " + ShellQuote (kBundle) + " " + options + " 2>&1");
        EXPECT_EQ (r.status, 2) << options << "\n"
                                << r.out;
        EXPECT_EQ (r.out.find ("X display"), std::string::npos) << options << "\n"
                                                                << r.out;
    }
    SKIP_WITHOUT_X_SERVER ();
    const auto run = testsupport::RunEditor (kHost, kBundle, "--set 77=0.5", "editor-bad-home");
    EXPECT_EQ (run.result.status, 1) << run.result.out << run.errors;
    EXPECT_NE (run.errors.find ("no parameter with id 77"), std::string::npos) << run.errors;
    EXPECT_TRUE (HostRecords (run.result.out, "editor").empty ());
}

TEST (Vst3HostEditor, WithoutADisplayTheCommandFailsPlainly)
{
    const testsupport::CommandResult r = testsupport::RunCapturingOutput ("env -u DISPLAY " + ShellQuote (kHost) + " editor " + ShellQuote (kBundle) + " 2>&1");
    EXPECT_EQ (r.status, 1) << r.out;
    EXPECT_NE (r.out.find ("cannot open the X display"), std::string::npos) << r.out;
}
