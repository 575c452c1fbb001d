#pragma once

// The host's own connection to the X server, beside the toolkit's: reads
// the pixels of a window, its child windows' (a plug-in's editor) included,
// tells where the server has drawn into such a window (the DAMAGE
// extension), and moves and presses the real pointer through the XTest
// extension, as a user's hand would. Xlib's headers stay in the .cpp (their
// macros collide with the toolkit's names).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane {
namespace Vst3Host {

// An area's pixels as 0xRRGGBB, row after row.
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;

    bool Empty () const { return rgb.empty (); }
    uint32_t At (int x, int y) const { return rgb[static_cast<std::size_t> (y) * static_cast<std::size_t> (width) + static_cast<std::size_t> (x)]; }
};

// A rectangle of pixels.
struct Area
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Empty () const { return width <= 0 || height <= 0; }
    bool operator== (const Area& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

class X11Desktop
{
public:
    // Opens the display named by $DISPLAY; throws when there is none. From
    // then on, X protocol errors of the process are reported on standard
    // error instead of ending it.
    X11Desktop ();
    ~X11Desktop ();
    X11Desktop (const X11Desktop&) = delete;
    X11Desktop& operator= (const X11Desktop&) = delete;

    // The area (window coordinates) of the window as it shows on the screen;
    // empty while the window is not viewable or the area not on the screen.
    Pixels Capture (unsigned long window, int x, int y, int width, int height) const;
    // The same into `pixels`, whose memory serves again: a loop that looks
    // at the screen until it changes allocates nothing for each look.
    void Capture (unsigned long window, int x, int y, int width, int height, Pixels& pixels) const;

    // The whole screen as it shows.
    Pixels CaptureScreen () const;

    // Where the window's point (x, y) lies on the screen; false when the
    // window is gone.
    bool ToScreen (unsigned long window, int x, int y, int& screenX, int& screenY) const;

    // Watches what the server draws into the window from now on, its child
    // windows' drawing included (what the window shows already is not told:
    // the caller has looked at it). False when the server has no DAMAGE
    // extension. A watch that was running ends first: one window is watched
    // at a time.
    bool WatchDrawing (unsigned long window);
    // The bounding box of what was drawn into the watched window within
    // the area `within` since the watch began or since the last call
    // (window coordinates); false when nothing was, or nothing is watched.
    // What was drawn outside the area is kept, and told by a later call
    // whose area holds it (an area that has grown since). Reads the events
    // that came, and asks the server only when one did or something is kept.
    bool TakeDrawn (const Area& within, Area& drawn);
    // Ends the watch. Call it before the window goes: the server ends a
    // watch with its window, and ending it again is an error it reports.
    void StopWatchingDrawing ();
    // The connection's descriptor, readable once the server has sent an
    // event (a watch's), and whether events already wait in the
    // connection's queue, read with the answers to other requests: the
    // descriptor does not show those.
    int Descriptor () const;
    bool EventsQueued () const;

    // Whether the server offers XTest, without which the pointer cannot move.
    bool CanMovePointer () const { return mXTest; }

    // Moves the pointer to a screen point, and presses or releases a
    // button (1 the first, 3 the right one), then waits until the server
    // has done it.
    void MovePointer (int screenX, int screenY);
    void PressButton (bool down, int button = 1);
    // Presses or releases the key of an X key name ("Return", "Escape",
    // "a"); throws for a name the server's keyboard has no key for.
    void PressKey (const std::string& name, bool down);

private:
    struct SharedImage;
    // The server's pixels of an area of the window, in the shared image when
    // the server shares memory with this process (the same server on this
    // machine), else in an image of their own (sent through the connection);
    // null when the server gives none. `owned` tells which.
    void* Read (unsigned long window, int x, int y, int width, int height, int depth, void* visual, bool& owned) const;
    // Drops the events the server has sent; whether the drawing watch reported among them.
    bool DropEvents ();

    void* mDisplay = nullptr;
    bool mXTest = false;
    bool mDamage = false;     // the server offers DAMAGE (and XFixes, its regions)
    int mDamageEvent = 0;     // the extension's first event code
    unsigned long mWatch = 0; // the damage object of the watched window, 0 for none
    unsigned long mDrawn = 0; // the region the drawn parts are taken into
    // The region of what was taken outside the area asked for, not told
    // yet, and whether it holds anything.
    unsigned long mOutside = 0;
    bool mKeptOutside = false;
    // One image in memory shared with the server, made again when a look
    // needs another size: the looks of a run are of a few sizes.
    mutable std::unique_ptr<SharedImage> mShared;
    mutable bool mShareMemory = false;
    /** Reads through shared memory that failed in a row since the last that did not. */
    mutable int mSharedFailures = 0;
};

} // namespace Vst3Host
} // namespace Quilvane
