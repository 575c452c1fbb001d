#pragma once

// The host's own connection to the X server, beside the toolkit's: reads
// the pixels of a window, its child windows' (a plug-in's editor) included,
// and moves and presses the real pointer through the XTest extension, as a
// user's hand would. Xlib's headers stay in the .cpp (their macros collide
// with the toolkit's names).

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

    void* mDisplay = nullptr;
    bool mXTest = false;
    // One image in memory shared with the server, made again when a look
    // needs another size: the looks of a run are of a few sizes.
    mutable std::unique_ptr<SharedImage> mShared;
    mutable bool mShareMemory = false;
    /** Reads through shared memory that failed in a row since the last that did not. */
    mutable int mSharedFailures = 0;
};

} // namespace Vst3Host
} // namespace Quilvane
