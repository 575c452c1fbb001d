#pragma once

// The sub-commands of the command-line VST3 host. Each prints
// machine-readable lines (a record kind, then tab-separated key=value
// fields) on standard output and returns the process exit code.

#include <cstdint>
#include <string>
#include <vector>

namespace juce {
class AudioPluginInstance;
}

namespace Steinberg {
namespace Vst {
class IComponent;
}
} // namespace Steinberg

namespace Quilvane {
namespace Vst3Host {

// Loads the bundle's module with dlopen and lists its factory and classes.
int ListClasses (const std::string& bundle);

// Instantiates the bundle's first class and lists its parameters.
int ListParameters (const std::string& bundle);

// One note of a render: start and length in seconds, MIDI key, velocity 1-127.
struct NoteSpec
{
    double start = 0.0;
    int key = 60;
    int velocity = 100;
    double duration = 1.0;
};

// One parameter change of a render: host parameter id, normalised value, time.
struct ParamSpec
{
    std::string id;
    double value = 0.0;
    double time = 0.0;
};

// One raw MIDI message of a render (controller, program change...): time in
// seconds and its bytes.
struct MidiSpec
{
    double time = 0.0;
    std::vector<int> bytes;
};

struct RenderOptions
{
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool varyingBlocks = false; // block sizes drawn from 1..blockSize (fixed seed)
    bool offline = false;       // processed as a host's export: non-realtime mode, as fast as it goes
    double seconds = 1.0;
    std::vector<NoteSpec> notes;
    std::vector<ParamSpec> params;
    std::vector<MidiSpec> midi;
    bool listParams = false; // print the parameters after the render
    struct StateIn
    {
        std::string file;
        bool raw = false; // the plug-in's own chunk, as "state-save --raw" writes it
    };
    std::vector<StateIn> statesIn; // loaded in order before the render
    struct StateAt
    {
        double time = 0.0;
        StateIn state;
    };
    std::vector<StateAt> statesAt; // loaded during the render, before the block that starts at or after `time`
    // Saved during the render, before the block that starts at or after `time` (after the
    // restores due then), or after the last block when none does; `raw` as for stateOutRaw.
    std::vector<StateAt> statesOutAt;
    std::string stateOut;
    bool stateOutRaw = false;    // stateOut gets the plug-in's own chunk, as "state-save --raw" writes it
    double prerollSeconds = 0.0; // silent blocks in real time before the render, not recorded
    // The plug-in deactivated and activated again (its resources released, then prepared at
    // the render's rate and block) before the block that starts at or after each time, as a
    // host does when its audio device restarts or an export begins.
    std::vector<double> reactivations;
    std::string outFile;
    bool float32 = true; // else 24-bit PCM
};

// Renders notes and parameter changes into a stereo WAV file and prints
// the peak and RMS levels.
int Render (const std::string& bundle, const RenderOptions& options);

// Saves the state of a fresh instance (after the given parameter changes,
// applied at once) into `file`. With `raw`, the file holds the plug-in's own
// component chunk instead of the host's wrapped state.
int SaveState (const std::string& bundle, const std::string& file, const std::vector<ParamSpec>& params,
               bool raw = false);

// Loads `file` into a fresh instance and lists its parameters afterwards.
// With `raw`, the file's bytes are handed to the plug-in as its chunk.
int LoadState (const std::string& bundle, const std::string& file, bool raw = false);

// One stretch of an automation run: the host's sample rate and largest
// block, with block sizes drawn from 1 to that size when `varying`.
struct AutomateSegment
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool varyingBlocks = false;
};

struct AutomateOptions
{
    std::vector<AutomateSegment> segments; // played in order on one instance
    double seconds = 1.0;                  // per segment
    uint32_t seed = 1;
    int changesPerBlock = 8;
};

// Plays random notes on one instance while it sets random values, the
// extremes 0 and 1 and rapid toggles on every automatable parameter, block
// after block, for each segment in turn (the instance is prepared again for
// each). Everything random comes from the seed, which it prints first, so
// that a run can be replayed. Prints the count of non-finite output samples
// (and the changes made just before the first one) and returns 3 when there
// was any.
int Automate (const std::string& bundle, const AutomateOptions& options);

struct StressOptions
{
    std::vector<AutomateSegment> segments; // played in order on one instance
    double seconds = 1.0;                  // of audio per segment
    uint32_t seed = 1;
    int threads = 4;   // threads calling the edit controller
    int calls = 20000; // controller calls per thread and segment
    int stateOps = 12; // state saves and restores per segment
    int toggles = 3;   // activation cycles at random settings after each segment
    double watchdogSeconds = 60.0;
};

// Works one instance as a strict validator does. For each segment, an audio
// thread processes blocks with random notes as fast as it can (now and then
// switching processing off and on), while `threads` threads call the edit
// controller's setParamNormalized and getParamNormalized on random
// parameters (every one is read, all but the read-only ones set), and this
// thread, the host's message thread, dispatches its messages and saves and
// restores the state of the component and the controller (restoring earlier
// states, alone and several in a row). Between
// segments the instance is deactivated and activated again at random sample
// rates and block sizes. Everything random comes from the seed, printed
// first. Returns 3 when an output sample was not finite or the controller
// gave a value outside 0..1; a call that does not return within
// `watchdogSeconds` makes it print what hung and abort.
int Stress (const std::string& bundle, const StressOptions& options);

// Saves the state of a fresh instance, sets every automatable parameter but
// the bypass switch to another value (as a host does), restores the state and
// reads each back from the edit controller: prints one "notrestored" line per
// value that did not come back, then the counts (how many moved when set), and
// returns 3 when any did not.
int Restore (const std::string& bundle);

// Loads, initialises and terminates an instance `count` times, printing the
// process's thread and file-descriptor counts around the cycles. With
// `hold`, the `count` instances live at once: each is made while the ones
// before it are held, the process's resident memory is printed after each,
// and all are terminated together. With `sessionState` (a component chunk),
// each instance restores it and then stays active, playing, as in a session
// (PlaySession), until it is terminated.
int Cycle (const std::string& bundle, int count, bool hold = false, const std::string& sessionState = {});

struct DragSpec
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // editor coordinates
    double holdSeconds = 0.0;           // pressed at (x0, y0) before moving
    int button = 1;                     // the pointer's button (3: the right one)
    std::string key;                    // when set, no drag: a key (an X key name) pressed and released
    int keyHeld = 0;                    // with a key: 1 pressed only (it stays down), -1 released only
    // A drag, or only its press at (x0, y0) (the button stays down), or only
    // the release where the pointer is.
    enum class Pointer
    {
        kDrag,
        kPress,
        kLift,
        kMove,     // the pointer moved from (x0, y0) to (x1, y1), its buttons as they are, then `hold` seconds of rest
        kSet,      // no pointer: the parameter `set` takes its value as host automation
        kRelease,  // no pointer: the held notes are released (once) before the inputs after it
        kUndo,     // no pointer: the plug-in's edit history takes back its last step
        kUndoReady // no pointer: waits until the plug-in's edit history records an edit made now
    };
    Pointer pointer = Pointer::kDrag;
    ParamSpec set;
};

// A box of the editor (editor coordinates) whose picture is awaited to change.
struct BoxSpec
{
    int x = 0, y = 0, w = 0, h = 0;
};

// A point of the editor (editor coordinates) whose drawn text is read, after
// the first `after` drags, clicks and keys.
struct ProbeSpec
{
    size_t after = 0;
    int x = 0, y = 0;
};

struct EditorOptions
{
    std::string pngFile;         // the last opening's capture, when set
    double waitSeconds = 0.5;    // of the message loop before each capture
    int reopen = 0;              // closings and openings after the first
    std::vector<DragSpec> drags; // with the real pointer and keyboard, in the first opening
    // Captures in the first opening, each after the drags before it: the
    // number of drags made, and the PNG file.
    std::vector<std::pair<size_t, std::string>> captures;
    // The same for the whole screen (menus and windows the editor opened
    // beside it included).
    std::vector<std::pair<size_t, std::string>> screenCaptures;
    // The points whose text the plug-in reports (its editor probe), each
    // after the drags before it and after the captures made there.
    std::vector<ProbeSpec> probes;
    // Listings of the editor's shown components (its layout probe), each after the drags
    // before it and after the captures made there: the number of drags made, and the file.
    std::vector<std::pair<size_t, std::string>> layouts;
    // Raw states the plug-in restores while the first opening's editor is shown, each after
    // the drags before it and before the captures made there.
    std::vector<std::pair<size_t, std::string>> restores;
    std::vector<ParamSpec> sets; // host automation in the first opening, after the drags
    bool sizeOnly = false;       // prints the editor's size and closes it at once
    std::string stateIn;         // a state the plug-in restores before the first opening
    bool stateRaw = false;       // that state is the plug-in's own chunk
    std::string stateOut;        // where the plug-in's own chunk is saved after the last closing, when set
    bool play = false;           // the plug-in processes silent blocks, at their own pace, while the host runs
    std::vector<int> heldNotes;  // notes (velocity 100) held from the first of those blocks on (a chord)
    bool releaseNote = false;    // the held notes are released in the first opening, after its captures
    // In the first opening, after the drags and the automation: the message
    // loop runs until each box differs from what it showed before the last
    // drag, click or key (before the automation when there is none), for at
    // most `changeSeconds`; then the wait and the capture as always.
    std::vector<BoxSpec> changeBoxes;
    double changeSeconds = 60.0;
    // With `play`: the plug-in's output is written there (32-bit float WAV)
    // when the run ends, which comes `waitSeconds` after the last closing.
    std::string recordFile;
    // A button that --press left down stays down while the editor closes.
    bool closeHeld = false;
    // The answers of the editor's file choosers, in the order they open
    // (each the files chosen, ";" between them; empty: cancelled), handed to
    // the plug-in's editor probe before the first opening.
    std::vector<std::string> chooserAnswers;
    // The longest a step of the run (one call of the host's message thread)
    // may take on the Patience clock before the run gives up (exit code
    // kHungExitCode).
    double hangSeconds = 120.0;
    // The first opening's last wait measures the message thread's stalls.
    bool stalls = false;
};

// The plug-in's component, which must also be its edit controller: the
// toolkit keeps a separate controller to itself. Throws for an instance
// that is not a VST3 plug-in.
Steinberg::Vst::IComponent* ComponentOf (juce::AudioPluginInstance& plugin);

// Restores the plug-in's state from a file (the host's saved form, or the
// plug-in's own chunk when `raw`) and prints a "state" line: "loaded", or
// "refused" with the plug-in's answer when its setState refuses the chunk (the
// instance then keeps its state, and the process ends with a failure status).
// Throws for a file not in the host's form where that form is asked for.
void LoadStateFrom (juce::AudioPluginInstance& instance, const std::string& file, bool raw = false);
// How many states the plug-in refused in this process.
int StatesRefused ();
// Saves the plug-in's state to a file (the host's form, or the plug-in's own
// chunk when `raw`) and prints a "state" line.
void SaveStateToFile (juce::AudioPluginInstance& instance, const std::string& file, bool raw = false);

// Opens the plug-in's editor in a window of the host's on the X display,
// waits for its first frame, drags and automates in the first opening,
// captures the editor after `waitSeconds` and closes it, `reopen` more
// times. Prints one "editor" line per opening (size, time to the first
// frame), a "frame" line per capture, the "gesture" lines the host's
// parameters saw (begin, perform, end) and, after the last closing, a
// "gestures" line per parameter with their counts, a "probe" line per probe
// (the name and text of the component there and the plug-in's undo steps:
// "found=0" when the plug-in has no probe or no text is there), an "undoready" line per
// --undo-ready (recording=0 when the history never recorded within the wait), "png" for the file written (and
// one for each capture between the drags, after `waitSeconds` too), with
// `changeBoxes` a "change" line (whether every box changed, and after how
// many milliseconds), the parameters, and "threads" before the first opening, after the last
// closing and after the instance is gone, and in a sanitizer build a
// "leaks" line after the last closing. Returns 4 when the plug-in has
// no editor ("noeditor" line), 3 when an opening showed no frame of the
// plug-in's, kHungExitCode ("hung" line) when one of its steps did not end
// within `hangSeconds` (HangGuard).
constexpr int kHungExitCode = 5;
int OpenEditor (const std::string& bundle, const EditorOptions& options);

struct ConsoleOptions
{
    double sampleRate = 48000.0;
    int blockSize = 256;
    double seconds = 0.0; // 0: until the process is stopped (SIGTERM or SIGINT)
    std::string outFile;  // when set, what the instrument played (32-bit float WAV, at most ten minutes)
};

// Attaches to the plug-in as the maker's standalone host (its link through the
// controller's queryInterface), asks for its text console and plays the
// instrument in real time with the MIDI messages the console's commands send,
// until stopped or `seconds` have passed. Prints "console state=open" once the
// console was asked for, a "consolemidi" line per message played (the block it
// starts), and "console state=closed" with the blocks, the levels and the file.
// Returns 4 ("console state=nolink") for a plug-in without the link.
int Console (const std::string& bundle, const ConsoleOptions& options);

} // namespace Vst3Host
} // namespace Quilvane
