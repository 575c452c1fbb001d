// orvella-vst3host: loads VST3 bundles as a host does and drives them from
// the command line (class listing, parameters, offline rendering, state,
// load/unload cycles, random automation, a multi-threaded stress run and the
// plug-in's editor on the X display).

#include "HostCommands.h"

#include "DynamicLibrary.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Quilvane::Vst3Host;

void PrintUsage ()
{
    std::fprintf (stderr,
                  "usage: orvella-vst3host <command> <bundle> [options]\n"
                  "  classes <bundle>\n"
                  "  params <bundle>\n"
                  "  render <bundle> --rate R --block N [--varying] [--offline] --seconds S\n"
                  "         [--note t:key:vel:dur ...] [--param id=value@t ...]\n"
                  "         [--midi t:byte:byte[:byte] ...] [--list-params]\n"
                  "         [--state-in f | --state-in-raw f ...] [--state-out f | --state-out-raw f]\n"
                  "         [--state-at t:f | --state-at-raw t:f ...] [--state-out-at t:f | --state-out-at-raw t:f ...]\n"
                  "         [--preroll S] [--reactivate t ...] [--format float|24] --out file.wav\n"
                  "         (--reactivate: the plug-in deactivated and activated again before the block\n"
                  "         that starts at or after t)\n"
                  "         [--then <the options of another render, of a fresh instance> ...]\n"
                  "  automate <bundle> --run rate:block[:varying] ... [--seconds S] [--seed K]\n"
                  "         [--changes N]\n"
                  "  stress <bundle> --run rate:block[:varying] ... [--seconds S] [--seed K]\n"
                  "         [--threads N] [--calls N] [--states N] [--toggles N] [--watchdog S]\n"
                  "  state-save <bundle> <file> [--param id=value ...] [--raw]\n"
                  "  state-load <bundle> <file> [--raw]\n"
                  "  restore <bundle>\n"
                  "  console <bundle> [--seconds S] [--rate R] [--block N] [--out file.wav]\n"
                  "         (attaches as the standalone host, asks for the plug-in's text console and plays\n"
                  "         in real time what the console's MIDI commands send, until SIGTERM or SIGINT, or S s)\n"
                  "  cycle <bundle> N [--hold] [--state-in-raw f]\n"
                  "         (--hold: keeps the N instances alive at once and prints every thread of\n"
                  "         the process with its scheduling policy; --state-in-raw: each instance\n"
                  "         restores the component chunk f and stays active, playing, as in a session)\n"
                  "  editor <bundle> [--png file.png] [--wait S] [--reopen N] [--drag x0,y0,x1,y1[,hold] ...]\n"
                  "         [--right-click x,y ...] [--key Return|Escape|a ...] (in order with the drags)\n"
                  "         [--key-down Shift_L ...] [--key-up Shift_L ...] (a key pressed and left down, let go:\n"
                  "         the drags between them are made with it held)\n"
                  "         [--press x,y ...] [--lift ...] (the left button pressed there and left down; let go,\n"
                  "         in order with the drags; a button still down is let go before the editor closes,\n"
                  "         unless --close-held)\n"
                  "         [--move x0,y0,x1,y1[,rest] ...] (the pointer moved in steps, its buttons as they are,\n"
                  "         then resting `rest` seconds; in order with the drags)\n"
                  "         [--record file.wav] (with --play: the plug-in's output, 32-bit float, to the end\n"
                  "         of the run, which plays on for --wait S after the last closing)\n"
                  "         [--capture file.png ...] (after the drags, clicks and keys before it)\n"
                  "         [--capture-screen file.png ...] (the same, of the whole screen)\n"
                  "         [--probe x,y ...] (the same: the text the editor's component there draws, and\n"
                  "         the plug-in's undo steps)\n"
                  "         [--layout file.txt ...] (the same: the editor's shown components, their bounds and\n"
                  "         texts, as the plug-in's layout probe lists them)\n"
                  "         [--restore-raw f ...] (the plug-in's own chunk restored with the editor open, after\n"
                  "         the drags before it and before the captures there)\n"
                  "         [--set-now id=value ...] (host automation of one parameter, in order with the drags)\n"
                  "         [--undo ...] (the plug-in's edit history takes back its last step, as the standalone's\n"
                  "         Ctrl+Z does; in order with the drags)\n"
                  "         [--undo-ready ...] (waits until the plug-in's edit history records an edit made\n"
                  "         now, as it does not for a while after a restored state; in order with the drags)\n"
                  "         [--set id=value ...] [--size] [--state-in f | --state-in-raw f] [--play] [--hold-note N ...]\n"
                  "         [--release-note] (the held notes released after the captures)\n"
                  "         [--release-now] (the held notes released, in order with the drags)\n"
                  "         [--state-out-raw f]\n"
                  "         [--choose-file path[;path...] ...] (what the editor's file choosers answer, one per\n"
                  "         opening, in order; \"\" cancels: the plug-in's editor probe takes them)\n"
                  "         [--wait-change x,y,w,h ...] [--change-within S] (until each box changed, at most S s)\n"
                  "         [--stalls] (the first opening's last wait reports the message thread's stalls)\n"
                  "         [--hang-limit S] (120: the run gives up with exit code 5 and a \"hung\" line naming the\n"
                  "         step when one call of the host's message thread lasts S s, as a round trip to an X\n"
                  "         server that no longer answers does)\n"
                  "         (exit code 4: the plug-in has no editor; 3: an opening showed no frame, or none\n"
                  "         within 60 s of its creation)\n"
                  "         The editor's waits (its window 60 s, its first frame 60 s, a press taken 5 s, a release\n"
                  "         played 60 s, --change-within, --hang-limit) leave out the time the machine kept the\n"
                  "         host or its X server waiting for a processor: under load they last longer, an answer\n"
                  "         ends them.\n");
}

// The program's relocation table, read once by the loader before main, goes
// back to the system (half a megabyte, most of it the toolkit's tables).
const Quilvane::DynamicLibrary::PageRange gReleasedRelocations =
    Quilvane::DynamicLibrary::ReleaseRelocationTable (reinterpret_cast<const void*> (&PrintUsage));

std::vector<std::string> Split (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;)
    {
        const size_t end = text.find (separator, begin);
        parts.push_back (text.substr (begin, end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

double ParseNumber (const std::string& text, const char* what)
{
    size_t used = 0;
    double value = 0.0;
    try
    {
        value = std::stod (text, &used);
    }
    catch (const std::exception&)
    {
        used = 0;
    }
    if (used == 0 || used != text.size ())
        throw std::invalid_argument (std::string ("bad ") + what + ": '" + text + "'");
    return value;
}

NoteSpec ParseNote (const std::string& text)
{
    const auto parts = Split (text, ':');
    if (parts.size () != 4)
        throw std::invalid_argument ("bad --note (expected t:key:vel:dur): '" + text + "'");
    NoteSpec note;
    note.start = ParseNumber (parts[0], "note time");
    note.key = static_cast<int> (ParseNumber (parts[1], "note key"));
    note.velocity = static_cast<int> (ParseNumber (parts[2], "note velocity"));
    note.duration = ParseNumber (parts[3], "note duration");
    if (note.key < 0 || note.key > 127 || note.velocity < 1 || note.velocity > 127 || note.start < 0.0 || note.duration < 0.0)
        throw std::invalid_argument ("note out of range: '" + text + "'");
    return note;
}

// "t:status:data1[:data2]", bytes in decimal (a controller: "0.1:176:7:100").
MidiSpec ParseMidi (const std::string& text)
{
    const auto parts = Split (text, ':');
    if (parts.size () < 3 || parts.size () > 4)
        throw std::invalid_argument ("bad --midi (expected t:status:data1[:data2]): '" + text + "'");
    MidiSpec entry;
    entry.time = ParseNumber (parts[0], "MIDI time");
    for (size_t i = 1; i < parts.size (); ++i)
    {
        const double byte = ParseNumber (parts[i], "MIDI byte");
        if (byte < 0 || byte > (i == 1 ? 255 : 127) || byte != static_cast<int> (byte))
            throw std::invalid_argument ("MIDI byte out of range: '" + text + "'");
        entry.bytes.push_back (static_cast<int> (byte));
    }
    if (entry.time < 0.0 || entry.bytes[0] < 0x80)
        throw std::invalid_argument ("bad MIDI message: '" + text + "'");
    return entry;
}

// "id=value" or "id=value@t".
ParamSpec ParseParam (const std::string& text)
{
    const size_t eq = text.find ('=');
    if (eq == std::string::npos || eq == 0)
        throw std::invalid_argument ("bad --param (expected id=value@t): '" + text + "'");
    ParamSpec entry;
    entry.id = text.substr (0, eq);
    std::string rest = text.substr (eq + 1);
    const size_t at = rest.find ('@');
    if (at != std::string::npos)
    {
        entry.time = ParseNumber (rest.substr (at + 1), "parameter time");
        rest = rest.substr (0, at);
    }
    entry.value = ParseNumber (rest, "parameter value");
    if (entry.value < 0.0 || entry.value > 1.0 || entry.time < 0.0)
        throw std::invalid_argument ("parameter change out of range: '" + text + "'");
    return entry;
}

// "rate:block[:varying]", one stretch of an automation or stress run.
AutomateSegment ParseSegment (const std::string& value)
{
    const std::vector<std::string> parts = Split (value, ':');
    if (parts.size () < 2 || parts.size () > 3 || (parts.size () == 3 && parts[2] != "varying"))
        throw std::invalid_argument ("bad --run (expected rate:block[:varying]): '" + value + "'");
    AutomateSegment segment;
    segment.sampleRate = ParseNumber (parts[0], "rate");
    segment.blockSize = static_cast<int> (ParseNumber (parts[1], "block"));
    segment.varyingBlocks = parts.size () == 3;
    if (segment.sampleRate < 8000.0 || segment.sampleRate > 768000.0 || segment.blockSize < 1 || segment.blockSize > 65536)
        throw std::invalid_argument ("--run settings out of range: '" + value + "'");
    return segment;
}

// "x0,y0,x1,y1", editor coordinates of a drag, and optionally ",hold": the
// seconds the button stays pressed at (x0, y0) before the pointer moves.
// The first four comma-separated parts of `text`: whole numbers from 0 to 16384.
std::array<int, 4> ParseCoordinates (const std::vector<std::string>& parts, const std::string& text)
{
    std::array<int, 4> values{};
    for (size_t i = 0; i < 4; ++i)
    {
        const double value = ParseNumber (parts[i], "coordinate");
        if (value < 0.0 || value > 16384.0 || value != std::floor (value))
            throw std::invalid_argument ("coordinates are whole numbers from 0 to 16384: '" + text + "'");
        values[i] = static_cast<int> (value);
    }
    return values;
}

BoxSpec ParseBox (const std::string& text)
{
    const auto parts = Split (text, ',');
    if (parts.size () != 4)
        throw std::invalid_argument ("bad --wait-change (expected x,y,w,h): '" + text + "'");
    const std::array<int, 4> values = ParseCoordinates (parts, text);
    return {values[0], values[1], values[2], values[3]};
}

DragSpec ParseDrag (const std::string& text)
{
    const auto parts = Split (text, ',');
    if (parts.size () != 4 && parts.size () != 5)
        throw std::invalid_argument ("bad --drag (expected x0,y0,x1,y1[,hold]): '" + text + "'");
    const std::array<int, 4> values = ParseCoordinates (parts, text);
    DragSpec drag;
    drag.x0 = values[0];
    drag.y0 = values[1];
    drag.x1 = values[2];
    drag.y1 = values[3];
    if (parts.size () == 5)
    {
        drag.holdSeconds = ParseNumber (parts[4], "drag hold");
        if (drag.holdSeconds < 0.0 || drag.holdSeconds > 60.0)
            throw std::invalid_argument ("a drag's hold is from 0 to 60 seconds: '" + text + "'");
    }
    return drag;
}

uint32_t ParseSeed (const std::string& value)
{
    const double seed = ParseNumber (value, "seed");
    if (seed < 0.0 || seed > 4294967295.0 || seed != std::floor (seed))
        throw std::invalid_argument ("--seed is a whole number from 0 to 4294967295");
    return static_cast<uint32_t> (seed);
}

// The options of a run through segments that automate and stress share;
// false when `opt` is none of them.
bool ParseRunOption (const std::string& opt, const std::string& value, std::vector<AutomateSegment>& segments,
                     double& seconds, uint32_t& seed)
{
    if (opt == "--run")
        segments.push_back (ParseSegment (value));
    else if (opt == "--seconds")
        seconds = ParseNumber (value, "seconds");
    else if (opt == "--seed")
        seed = ParseSeed (value);
    else
        return false;
    return true;
}

// A whole number option within [low, high].
int ParseCount (const std::string& value, const char* what, int low, int high)
{
    const double count = ParseNumber (value, what);
    if (count < low || count > high || count != std::floor (count))
        throw std::invalid_argument (std::string (what) + " is a whole number from " + std::to_string (low) + " to " + std::to_string (high));
    return static_cast<int> (count);
}

// Reads options from args[first] on: a switch, for which `flag` answers
// true (having taken it), or a "--name value" pair, for which `take` answers
// whether it knew the name.
template <class Flag, class Take>
void ReadOptions (const std::vector<std::string>& args, size_t first, Flag&& flag, Take&& take)
{
    for (size_t i = first; i < args.size (); ++i)
    {
        const std::string& opt = args[i];
        if (flag (opt))
            continue;
        if (i + 1 >= args.size ())
            throw std::invalid_argument ("missing value after " + opt);
        if (!take (opt, args[++i]))
            throw std::invalid_argument ("unknown option: " + opt);
    }
}

// Options that are all "--name value" pairs.
template <class Take>
void ReadOptionPairs (const std::vector<std::string>& args, size_t first, Take&& take)
{
    ReadOptions (
        args, first, [] (const std::string&) { return false; }, take);
}

// A state file with its time in a render: "t:file".
RenderOptions::StateAt ParseStateAt (const std::string& value, bool raw)
{
    const size_t colon = value.find (':');
    if (colon == std::string::npos || colon + 1 == value.size ())
        throw std::invalid_argument ("bad state time: '" + value + "' (t:file)");
    const double time = ParseNumber (value.substr (0, colon), "state time");
    if (!std::isfinite (time) || time < 0.0)
        throw std::invalid_argument ("bad state time: '" + value + "' (a time of 0 s or more)");
    return {time, {value.substr (colon + 1), raw}};
}

// The options of one render, from args[0] on.
RenderOptions ReadRenderOptions (const std::vector<std::string>& args)
{
    RenderOptions options;
    const auto flag = [&options] (const std::string& opt) {
        if (opt == "--varying")
            options.varyingBlocks = true;
        else if (opt == "--offline")
            options.offline = true;
        else if (opt == "--list-params")
            options.listParams = true;
        else
            return false;
        return true;
    };
    ReadOptions (args, 0, flag, [&options] (const std::string& opt, const std::string& value) {
        if (opt == "--rate")
            options.sampleRate = ParseNumber (value, "rate");
        else if (opt == "--block")
            options.blockSize = static_cast<int> (ParseNumber (value, "block"));
        else if (opt == "--seconds")
            options.seconds = ParseNumber (value, "seconds");
        else if (opt == "--note")
            options.notes.push_back (ParseNote (value));
        else if (opt == "--param")
            options.params.push_back (ParseParam (value));
        else if (opt == "--midi")
            options.midi.push_back (ParseMidi (value));
        else if (opt == "--state-in" || opt == "--state-in-raw")
            options.statesIn.push_back ({value, opt == "--state-in-raw"});
        else if (opt == "--state-at" || opt == "--state-at-raw")
            options.statesAt.push_back (ParseStateAt (value, opt == "--state-at-raw"));
        else if (opt == "--state-out-at" || opt == "--state-out-at-raw")
            options.statesOutAt.push_back (ParseStateAt (value, opt == "--state-out-at-raw"));
        else if (opt == "--state-out" || opt == "--state-out-raw")
        {
            options.stateOut = value;
            options.stateOutRaw = opt == "--state-out-raw";
        }
        else if (opt == "--preroll")
            options.prerollSeconds = ParseNumber (value, "preroll");
        else if (opt == "--reactivate")
        {
            const double time = ParseNumber (value, "reactivation time");
            if (!std::isfinite (time) || time < 0.0)
                throw std::invalid_argument ("bad --reactivate: '" + value + "' (a time of 0 s or more)");
            options.reactivations.push_back (time);
        }
        else if (opt == "--out")
            options.outFile = value;
        else if (opt == "--format")
        {
            if (value != "float" && value != "24")
                throw std::invalid_argument ("--format is float or 24");
            options.float32 = value == "float";
        }
        else
            return false;
        return true;
    });
    if (options.outFile.empty ())
        throw std::invalid_argument ("render needs --out");
    if (options.sampleRate < 8000.0 || options.sampleRate > 768000.0 || options.blockSize < 1 || options.blockSize > 65536 || options.seconds <= 0.0 || options.seconds > 3600.0 || options.prerollSeconds < 0.0 || options.prerollSeconds > 60.0)
        throw std::invalid_argument ("render settings out of range");
    return options;
}

int Run (const std::vector<std::string>& args)
{
    if (args.size () < 2)
    {
        PrintUsage ();
        return 2;
    }
    const std::string& command = args[0];
    const std::string& bundle = args[1];

    if (command == "classes" && args.size () == 2)
        return ListClasses (bundle);
    if (command == "params" && args.size () == 2)
        return ListParameters (bundle);
    if (command == "restore" && args.size () == 2)
        return Restore (bundle);
    if (command == "console")
    {
        ConsoleOptions options;
        for (size_t i = 2; i < args.size (); ++i)
        {
            if (i + 1 >= args.size ())
                throw std::invalid_argument ("incomplete console option: '" + args[i] + "'");
            const std::string& value = args[++i];
            if (args[i - 1] == "--seconds")
                options.seconds = ParseNumber (value, "seconds");
            else if (args[i - 1] == "--rate")
                options.sampleRate = ParseNumber (value, "rate");
            else if (args[i - 1] == "--block")
                options.blockSize = static_cast<int> (ParseNumber (value, "block"));
            else if (args[i - 1] == "--out" && !value.empty ())
                options.outFile = value;
            else
                throw std::invalid_argument ("unknown console option: '" + args[i - 1] + "'");
        }
        if (options.sampleRate < 8000.0 || options.sampleRate > 768000.0 || options.blockSize < 1 || options.blockSize > 65536 || options.seconds < 0.0 || options.seconds > 3600.0)
            throw std::invalid_argument ("console settings out of range");
        return Console (bundle, options);
    }
    if (command == "state-load" && (args.size () == 3 || (args.size () == 4 && args[3] == "--raw")))
        return LoadState (bundle, args[2], args.size () == 4);
    if (command == "cycle" && args.size () >= 3)
    {
        const double count = ParseNumber (args[2], "cycle count");
        bool hold = false;
        std::string sessionState;
        for (size_t i = 3; i < args.size (); ++i)
        {
            if (args[i] == "--hold" && !hold)
                hold = true;
            else if (args[i] == "--state-in-raw" && sessionState.empty () && i + 1 < args.size () && !args[i + 1].empty ())
                sessionState = args[++i];
            else
                throw std::invalid_argument ("unknown, repeated or incomplete cycle option: '" + args[i] + "'");
        }
        // Held instances all live at once: fewer of them.
        if (count < 1 || count > (hold ? 64 : 100000))
            throw std::invalid_argument ("cycle count out of range");
        return Cycle (bundle, static_cast<int> (count), hold, sessionState);
    }
    if (command == "state-save" && args.size () >= 3)
    {
        std::vector<ParamSpec> params;
        bool raw = false;
        for (size_t i = 3; i < args.size (); ++i)
        {
            if (args[i] == "--raw")
            {
                raw = true;
                continue;
            }
            if (args[i] != "--param" || i + 1 >= args.size ())
                throw std::invalid_argument ("unexpected argument: " + args[i]);
            params.push_back (ParseParam (args[++i]));
        }
        return SaveState (bundle, args[2], params, raw);
    }
    if (command == "editor")
    {
        EditorOptions options;
        const auto flag = [&options] (const std::string& opt) {
            if (opt == "--size")
                options.sizeOnly = true;
            else if (opt == "--play")
                options.play = true;
            else if (opt == "--release-note")
                options.releaseNote = true;
            else if (opt == "--release-now")
            {
                DragSpec release;
                release.pointer = DragSpec::Pointer::kRelease;
                options.drags.push_back (release);
            }
            else if (opt == "--lift")
            {
                DragSpec lift;
                lift.pointer = DragSpec::Pointer::kLift;
                options.drags.push_back (lift);
            }
            else if (opt == "--undo")
            {
                DragSpec undo;
                undo.pointer = DragSpec::Pointer::kUndo;
                options.drags.push_back (undo);
            }
            else if (opt == "--undo-ready")
            {
                DragSpec ready;
                ready.pointer = DragSpec::Pointer::kUndoReady;
                options.drags.push_back (ready);
            }
            else if (opt == "--close-held")
                options.closeHeld = true;
            else if (opt == "--stalls")
                options.stalls = true;
            else
                return false;
            return true;
        };
        ReadOptions (args, 2, flag, [&options] (const std::string& opt, const std::string& value) {
            if (opt == "--png")
                options.pngFile = value;
            else if (opt == "--wait")
                options.waitSeconds = ParseNumber (value, "wait");
            else if (opt == "--reopen")
                options.reopen = ParseCount (value, "--reopen", 0, 10000);
            else if (opt == "--hold-note")
            {
                options.heldNotes.push_back (ParseCount (value, "--hold-note", 0, 127));
                options.play = true;
            }
            else if (opt == "--drag")
                options.drags.push_back (ParseDrag (value));
            else if (opt == "--right-click")
            {
                DragSpec click = ParseDrag (value + "," + value);
                click.button = 3;
                options.drags.push_back (click);
            }
            else if (opt == "--move")
            {
                DragSpec move = ParseDrag (value);
                move.pointer = DragSpec::Pointer::kMove;
                options.drags.push_back (move);
            }
            else if (opt == "--press")
            {
                DragSpec press = ParseDrag (value + "," + value);
                press.pointer = DragSpec::Pointer::kPress;
                options.drags.push_back (press);
            }
            else if (opt == "--record")
                options.recordFile = value;
            else if (opt == "--key" || opt == "--key-down" || opt == "--key-up")
            {
                DragSpec key;
                key.key = value;
                if (opt != "--key")
                    key.keyHeld = opt == "--key-down" ? 1 : -1;
                options.drags.push_back (key);
            }
            else if (opt == "--wait-change")
                options.changeBoxes.push_back (ParseBox (value));
            else if (opt == "--change-within")
                options.changeSeconds = ParseNumber (value, "change-within");
            else if (opt == "--hang-limit")
                options.hangSeconds = ParseNumber (value, "hang-limit");
            else if (opt == "--capture")
                options.captures.emplace_back (options.drags.size (), value);
            else if (opt == "--capture-screen")
                options.screenCaptures.emplace_back (options.drags.size (), value);
            else if (opt == "--probe")
            {
                const DragSpec point = ParseDrag (value + "," + value);
                options.probes.push_back ({options.drags.size (), point.x0, point.y0});
            }
            else if (opt == "--layout")
                options.layouts.emplace_back (options.drags.size (), value);
            else if (opt == "--choose-file")
                options.chooserAnswers.push_back (value);
            else if (opt == "--restore-raw")
                options.restores.emplace_back (options.drags.size (), value);
            else if (opt == "--state-out-raw")
                options.stateOut = value;
            else if (opt == "--state-in" || opt == "--state-in-raw")
            {
                options.stateIn = value;
                options.stateRaw = opt == "--state-in-raw";
            }
            else if (opt == "--set-now")
            {
                DragSpec set;
                set.pointer = DragSpec::Pointer::kSet;
                set.set = ParseParam (value);
                if (set.set.time != 0.0)
                    throw std::invalid_argument ("--set-now takes no time: '" + value + "'");
                options.drags.push_back (set);
            }
            else if (opt == "--set")
            {
                options.sets.push_back (ParseParam (value));
                if (options.sets.back ().time != 0.0)
                    throw std::invalid_argument ("--set takes no time: '" + value + "'");
            }
            else
                return false;
            return true;
        });
        if (!(options.waitSeconds >= 0.0 && options.waitSeconds <= 3600.0))
            throw std::invalid_argument ("--wait is from 0 to 3600 seconds");
        if (!(options.changeSeconds >= 0.0 && options.changeSeconds <= 3600.0))
            throw std::invalid_argument ("--change-within is from 0 to 3600 seconds");
        if (!(options.hangSeconds > 0.0 && options.hangSeconds <= 3600.0))
            throw std::invalid_argument ("--hang-limit is over 0 and at most 3600 seconds");
        const bool releases = std::any_of (options.drags.begin (), options.drags.end (), [] (const DragSpec& d) {
            return d.pointer == DragSpec::Pointer::kRelease;
        });
        if (releases && (!options.play || options.heldNotes.empty ()))
            throw std::invalid_argument ("--release-now needs --play and --hold-note");
        return OpenEditor (bundle, options);
    }
    if (command == "automate")
    {
        AutomateOptions options;
        ReadOptionPairs (args, 2, [&options] (const std::string& opt, const std::string& value) {
            if (ParseRunOption (opt, value, options.segments, options.seconds, options.seed))
                return true;
            if (opt != "--changes")
                return false;
            options.changesPerBlock = static_cast<int> (ParseNumber (value, "changes"));
            return true;
        });
        if (options.segments.empty ())
            throw std::invalid_argument ("automate needs --run");
        if (options.seconds <= 0.0 || options.seconds > 3600.0 || options.changesPerBlock < 0 || options.changesPerBlock > 100000)
            throw std::invalid_argument ("automate settings out of range");
        return Automate (bundle, options);
    }
    if (command == "stress")
    {
        StressOptions options;
        ReadOptionPairs (args, 2, [&options] (const std::string& opt, const std::string& value) {
            if (ParseRunOption (opt, value, options.segments, options.seconds, options.seed))
                return true;
            if (opt == "--threads")
                options.threads = ParseCount (value, "--threads", 0, 64);
            else if (opt == "--calls")
                options.calls = ParseCount (value, "--calls", 0, 100000000);
            else if (opt == "--states")
                options.stateOps = ParseCount (value, "--states", 0, 100000);
            else if (opt == "--toggles")
                options.toggles = ParseCount (value, "--toggles", 0, 10000);
            else if (opt == "--watchdog")
                options.watchdogSeconds = ParseNumber (value, "watchdog");
            else
                return false;
            return true;
        });
        if (options.segments.empty ())
            throw std::invalid_argument ("stress needs --run");
        if (options.seconds <= 0.0 || options.seconds > 3600.0 || options.watchdogSeconds < 1.0 || options.watchdogSeconds > 3600.0)
            throw std::invalid_argument ("stress settings out of range");
        return Stress (bundle, options);
    }
    if (command == "render")
    {
        // Several renders, each of a fresh instance, between "--then"s: one
        // process loads the toolkit and the module once for them all. Every
        // render's options are read before the first render starts.
        std::vector<RenderOptions> renders;
        std::vector<std::string> group;
        for (size_t i = 2; i <= args.size (); ++i)
        {
            if (i < args.size () && args[i] != "--then")
            {
                group.push_back (args[i]);
                continue;
            }
            renders.push_back (ReadRenderOptions (group));
            group.clear ();
        }
        for (const RenderOptions& options : renders)
            if (const int rc = Render (bundle, options); rc != 0)
                return rc;
        return 0;
    }
    PrintUsage ();
    return 2;
}

} // namespace

int main (int argc, char** argv)
{
    std::vector<std::string> args (argv + 1, argv + argc);
    int rc = 1;
    {
        // The toolkit's hosting runs on this thread, its message thread.
        juce::ScopedJuceInitialiser_GUI toolkit;
        try
        {
            rc = Run (args);
            // A refused state was reported where it came; the run did not do what it was asked.
            if (rc == 0 && StatesRefused () > 0)
            {
                std::fprintf (stderr, "error: %d state(s) refused by the plug-in\n", StatesRefused ());
                rc = 1;
            }
        }
        catch (const std::invalid_argument& e)
        {
            std::fprintf (stderr, "error: %s\n", e.what ());
            PrintUsage ();
            rc = 2;
        }
        catch (const std::exception& e)
        {
            std::fprintf (stderr, "error: %s\n", e.what ());
            rc = 1;
        }
    }
    std::fflush (stdout);
    return rc;
}
