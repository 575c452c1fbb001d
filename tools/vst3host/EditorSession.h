#pragma once

// One editor of a hosted plug-in, shown as a host shows it: a top-level
// window of the host's own on the desktop, the plug-in's view (createView)
// embedded in it through the toolkit's VST3 hosting, the toolkit's message
// loop running it. The session watches for the editor's first frame,
// captures the window's pixels from the X server, drags with the real
// pointer and closes the editor again.
//
// The host's window is filled with kSentinelColour and shown before the
// view is created, so that the screen's earlier contents (an editor closed
// just before, the root window) never pass for the plug-in's drawing. A
// pixel of the editor's area is the plug-in's own when it is neither the
// sentinel colour nor the toolkit's black fill behind an embedded view; the
// first frame is on the screen once the area holds such a pixel. The server
// tells what it draws into the window from the view's creation until that
// frame (the DAMAGE extension), and only what it drew is read back; a server
// without the extension has the whole area read after each turn of the
// message loop.

#include "Patience.h"
#include "X11Desktop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace juce {
class AudioPluginInstance;
class AudioProcessorEditor;
} // namespace juce

namespace Quilvane {
namespace Vst3Host {

constexpr uint32_t kSentinelColour = 0xFF00FF;

// What a capture of an editor's area shows.
struct FrameStats
{
    double painted = 0.0;  // the share of the plug-in's own pixels, 0..1
    int colours = 0;       // distinct colours, counted up to 4096
    bool nonblank = false; // 1% or more of the plug-in's own pixels, in two colours or more
};

FrameStats Examine (const Pixels& pixels);

// Writes the pixels as an RGB PNG file; throws when it cannot.
void WritePng (const Pixels& pixels, const std::string& file);

// Runs the toolkit's message loop on this thread for `seconds`. Between
// events the thread sleeps (for at most 100 ms at a time) until a descriptor
// of the loop has something to read: the toolkit's message queue, where every
// timer's callback and every posted message arrive, or the connection of a
// window on the X display, the plug-in's included. So an idle loop wakes for
// what the toolkit and the plug-in post and for the display's events, not
// every millisecond.
void RunMessageLoop (double seconds);

// The same, measuring how long the message thread was held meanwhile (an
// OpenGL frame that paints the components holds it, and so does a long
// message): a helper thread posts a message every millisecond, and a gap of
// more than 2 ms between two of them running is a stall. Prints
// "stalls\tseconds=..\tcount=..\theld=..\tmedian=..\tp90=..\tlongest=.."
// (held: the stalls' share of the time; the lengths in ms).
void RunMessageLoopMeasuringStalls (double seconds);

class EditorSession
{
public:
    EditorSession (juce::AudioPluginInstance& plugin, X11Desktop& desktop);
    ~EditorSession ();
    EditorSession (const EditorSession&) = delete;
    EditorSession& operator= (const EditorSession&) = delete;

    // Shows the host's window, waits until it is on the screen, then has
    // the plug-in create its editor in it. False when the plug-in has no
    // editor; throws when the window does not show within `timeoutSeconds`.
    // The waits here count their seconds on the Patience clock: a loaded
    // machine lengthens them, an answer ends them.
    bool Open (double timeoutSeconds = 60.0);

    // The editor's size in pixels.
    int Width () const;
    int Height () const;

    // Runs the message loop until the plug-in's first frame is on the
    // screen; the milliseconds (wall time) from createView to that capture,
    // or a negative value when none came within `timeoutSeconds` (Patience).
    double WaitForFirstFrame (double timeoutSeconds);

    // The editor's area as the screen shows it.
    Pixels Capture () const;
    // The same into `pixels`, whose memory serves again (X11Desktop::Capture).
    void Capture (Pixels& pixels) const;
    // The whole screen, and where the editor's top left corner lies on it.
    Pixels CaptureScreen (int& editorX, int& editorY) const;

    // Drags with the real pointer's first button from (x0, y0) to (x1, y1),
    // editor coordinates, in `steps` moves, running the message loop after
    // each event as a user's hand would leave time between them; the button
    // stays pressed at (x0, y0) for `holdSeconds` more before the moves.
    void Drag (int x0, int y0, int x1, int y1, double holdSeconds = 0.0, int steps = 12, int button = 1);
    // The left button pressed at (x, y) and left down; let go where the
    // pointer is.
    void Press (int x, int y);
    void Lift ();
    /** The pointer moved in `steps` steps from (x0, y0) to (x1, y1), its
        buttons as they are (a press held from before drags), then the
        message loop runs `restSeconds`. */
    void Move (int x0, int y0, int x1, int y1, double restSeconds, int steps = 12);

    // How the plug-in's editor sees the pointer's buttons: 1 one is down, 0
    // none, -1 it cannot tell. With a reader, a press or a release waits
    // (5 s at most, on the Patience clock) until the editor has taken it: a message
    // thread held by the editor's drawing can take it far later than any
    // fixed pause. Without one, or while it cannot tell, they only pause.
    void SetButtonReader (std::function<int ()> reader);
    // The presses and releases the reader could tell of, and how many of
    // them the editor took within the wait.
    int ButtonsTold () const { return mButtonsTold; }
    int ButtonsTaken () const { return mButtonsTaken; }

    // Presses and releases a key (an X key name: "Return", "Escape", "a")
    // on the real keyboard; the window with the keyboard focus takes it.
    // Held 1 presses it only (it stays down), -1 releases it only.
    void Key (const std::string& name, int held = 0);

    // Deletes the editor and then the host's window.
    void Close ();

private:
    struct Window;
    unsigned long WindowId () const;
    double WaitForDrawnFrame (double timeoutSeconds);
    double PollForFrame (double timeoutSeconds);
    void StopWatchingDrawing ();
    void MoveTo (int x, int y);
    void WaitForButton (bool down);

    juce::AudioPluginInstance& mPlugin;
    X11Desktop& mDesktop;
    std::unique_ptr<Window> mWindow;
    std::unique_ptr<juce::AudioProcessorEditor> mEditor;
    double mCreatedAt = 0.0; // ms, the toolkit's high-resolution counter
    std::unique_ptr<Patience> mSinceCreated;
    bool mWatchingDrawing = false; // the desktop watches the window's drawing
    std::function<int ()> mButtonReader;
    int mButtonsTold = 0;
    int mButtonsTaken = 0;
};

} // namespace Vst3Host
} // namespace Quilvane
