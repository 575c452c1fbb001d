#include "X11Desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <utility>

namespace Quilvane {
namespace Vst3Host {
namespace {
// Reads through shared memory that fail in a row before the reads go
// through the connection for the rest of the run.
constexpr int kSharedFailuresToGiveUp = 3;

Display* DisplayOf (void* display)
{
    return static_cast<Display*> (display);
}

// The shift that brings a colour mask's lowest bit to bit 0, and its width.
void MaskShape (unsigned long mask, int& shift, int& bits)
{
    shift = 0;
    bits = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    while ((mask & 1) != 0)
    {
        mask >>= 1;
        ++bits;
    }
}

// One channel of a pixel, scaled to 8 bits.
uint32_t Channel (unsigned long pixel, int shift, int bits)
{
    if (bits == 0)
        return 0;
    const unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
    return static_cast<uint32_t> (value * 255ul / ((1ul << bits) - 1));
}

// Xlib's default answer to a protocol error ends the process. The toolkit
// (outside an application of its own) installs no handler, and on a bare
// server without a window manager its windows' hints name atoms that do not
// exist; like the toolkit's applications, the host reports such errors and
// goes on. The handler is the process's, for every connection, and stays
// installed: the toolkit's connection outlives this one.
int ReportError (Display* display, XErrorEvent* event)
{
    // Each kind once: the same hint fails for every window.
    static std::set<std::pair<int, int>> reported;
    if (reported.size () < 64 && reported.insert ({event->error_code, event->request_code}).second)
    {
        char text[256] = {};
        XGetErrorText (display, event->error_code, text, sizeof (text));
        std::fprintf (stderr, "X error (ignored from now on): %s, request %d\n", text, static_cast<int> (event->request_code));
    }
    return 0;
}

} // namespace

// An image whose pixels lie in a memory segment the server writes into
// (MIT-SHM): a look at the screen copies no pixels through the connection and
// allocates none.
struct X11Desktop::SharedImage
{
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    Display* display = nullptr;

    ~SharedImage ()
    {
        if (image == nullptr)
            return;
        XShmDetach (display, &segment);
        XSync (display, False);
        XDestroyImage (image);
        shmdt (segment.shmaddr);
    }
};

X11Desktop::X11Desktop ()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        throw std::runtime_error ("cannot open the X display (is DISPLAY set?)");
    mDisplay = display;
    XSetErrorHandler (ReportError);
    // A desktop's window manager has made its atoms long before any plug-in
    // loads; a bare server (the virtual one of the display tests and the
    // benchmarks) has not, and the toolkit, which only looks them up, would
    // then name atom 0 in its windows' hints (BadAtom). This connection stays
    // open while the host runs, so the server keeps them.
    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                             "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                             "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                             "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS"})
        XInternAtom (display, name, False);
    XSync (display, False);
    int event = 0, error = 0, major = 0, minor = 0;
    mXTest = XTestQueryExtension (display, &event, &error, &major, &minor) == True;
    mShareMemory = XShmQueryExtension (display) == True;
    // Both extensions must be told the version this side speaks before
    // their first request.
    int fixesMajor = 5, fixesMinor = 0, damageMajor = 1, damageMinor = 1;
    mDamage = XFixesQueryExtension (display, &event, &error) == True && XFixesQueryVersion (display, &fixesMajor, &fixesMinor) != 0 && fixesMajor >= 2 && XDamageQueryExtension (display, &mDamageEvent, &error) == True && XDamageQueryVersion (display, &damageMajor, &damageMinor) != 0;
}

X11Desktop::~X11Desktop ()
{
    StopWatchingDrawing ();
    mShared.reset ();
    XCloseDisplay (DisplayOf (mDisplay));
}

void* X11Desktop::Read (unsigned long window, int x, int y, int width, int height, int depth, void* visual, bool& owned) const
{
    Display* display = DisplayOf (mDisplay);
    owned = false;
    if (mShareMemory && (mShared == nullptr || mShared->image->width != width || mShared->image->height != height || mShared->image->depth != depth))
    {
        mShared.reset ();
        auto shared = std::make_unique<SharedImage> ();
        shared->display = display;
        XImage* image = XShmCreateImage (display, static_cast<Visual*> (visual), static_cast<unsigned> (depth), ZPixmap, nullptr, &shared->segment, static_cast<unsigned> (width), static_cast<unsigned> (height));
        const int id = image != nullptr ? shmget (IPC_PRIVATE, static_cast<size_t> (image->bytes_per_line) * static_cast<size_t> (height), IPC_CREAT | 0600) : -1;
        void* memory = id >= 0 ? shmat (id, nullptr, 0) : reinterpret_cast<void*> (-1);
        if (memory != reinterpret_cast<void*> (-1))
        {
            shared->segment.shmid = id;
            shared->segment.shmaddr = image->data = static_cast<char*> (memory);
            shared->segment.readOnly = False;
            if (XShmAttach (display, &shared->segment) == True)
            {
                XSync (display, False);
                shared->image = image;
                image = nullptr;
            }
            else
                shmdt (memory);
        }
        // The segment goes once both sides let it go.
        if (id >= 0)
            shmctl (id, IPC_RMID, nullptr);
        if (image != nullptr)
            XDestroyImage (image);
        if (shared->image != nullptr)
            mShared = std::move (shared);
        else
            mShareMemory = false;
    }
    if (mShareMemory && mShared != nullptr)
    {
        if (XShmGetImage (display, window, mShared->image, x, y, AllPlanes) == True)
        {
            mSharedFailures = 0;
            return mShared->image;
        }
        // This read comes through the connection, the next one through a new
        // segment; a server that cannot write the segment (another machine's,
        // or one that keeps its memory apart) fails every time and sends the
        // pixels from then on.
        mShared.reset ();
        if (++mSharedFailures >= kSharedFailuresToGiveUp)
            mShareMemory = false;
    }
    owned = true;
    return XGetImage (display, window, x, y, static_cast<unsigned> (width), static_cast<unsigned> (height), AllPlanes, ZPixmap);
}

Pixels X11Desktop::Capture (unsigned long window, int x, int y, int width, int height) const
{
    Pixels pixels;
    Capture (window, x, y, width, height, pixels);
    return pixels;
}

void X11Desktop::Capture (unsigned long window, int x, int y, int width, int height, Pixels& pixels) const
{
    Display* display = DisplayOf (mDisplay);
    pixels.width = pixels.height = 0;
    pixels.rgb.clear ();
    XWindowAttributes attributes{};
    if (width <= 0 || height <= 0 || XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return;
    // The server gives no image of an area that is not wholly on the screen.
    int left = 0, top = 0;
    if (!ToScreen (window, x, y, left, top) || left < 0 || top < 0 || left + width > WidthOfScreen (attributes.screen) || top + height > HeightOfScreen (attributes.screen))
        return;
    bool owned = false;
    XImage* image = static_cast<XImage*> (Read (window, x, y, width, height, attributes.depth, attributes.visual, owned));
    if (image == nullptr)
        return;
    int redShift = 0, redBits = 0, greenShift = 0, greenBits = 0, blueShift = 0, blueBits = 0;
    MaskShape (image->red_mask, redShift, redBits);
    MaskShape (image->green_mask, greenShift, greenBits);
    MaskShape (image->blue_mask, blueShift, blueBits);
    pixels.width = width;
    pixels.height = height;
    pixels.rgb.resize (static_cast<size_t> (width) * static_cast<size_t> (height));
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    size_t at = 0;
    for (int row = 0; row < height; ++row)
    {
        if (direct)
        {
            const auto* line = reinterpret_cast<const uint32_t*> (image->data + static_cast<ptrdiff_t> (row) * image->bytes_per_line);
            for (int column = 0; column < width; ++column)
                pixels.rgb[at++] = line[column] & 0xFFFFFFu;
            continue;
        }
        for (int column = 0; column < width; ++column)
        {
            const unsigned long pixel = XGetPixel (image, column, row);
            pixels.rgb[at++] = (Channel (pixel, redShift, redBits) << 16) | (Channel (pixel, greenShift, greenBits) << 8) | Channel (pixel, blueShift, blueBits);
        }
    }
    if (owned)
        XDestroyImage (image);
}

Pixels X11Desktop::CaptureScreen () const
{
    Display* display = DisplayOf (mDisplay);
    Screen* screen = DefaultScreenOfDisplay (display);
    return Capture (DefaultRootWindow (display), 0, 0, WidthOfScreen (screen), HeightOfScreen (screen));
}

bool X11Desktop::WatchDrawing (unsigned long window)
{
    StopWatchingDrawing ();
    if (!mDamage)
        return false;
    Display* display = DisplayOf (mDisplay);
    // One event each time the drawn area stops being empty: the area is
    // taken (and emptied) by TakeDrawn, so nothing drawn in between is lost.
    mWatch = XDamageCreate (display, window, XDamageReportNonEmpty);
    mDrawn = XFixesCreateRegion (display, nullptr, 0);
    mOutside = XFixesCreateRegion (display, nullptr, 0);
    mKeptOutside = false;
    // A new watch starts with the whole window drawn, and tells so: that
    // first area and its event are dropped.
    XDamageSubtract (display, mWatch, None, None);
    XSync (display, False);
    DropEvents ();
    return true;
}

bool X11Desktop::TakeDrawn (const Area& within, Area& drawn)
{
    drawn = {};
    if (mWatch == 0)
        return false;
    Display* display = DisplayOf (mDisplay);
    const bool reported = DropEvents ();
    if (!reported && !mKeptOutside)
        return false;
    // What was drawn since the last take, and what earlier takes found
    // outside the area they were asked for: the area may have grown over it.
    if (!reported)
        XFixesCopyRegion (display, mDrawn, mOutside);
    else
    {
        XDamageSubtract (display, mWatch, None, mDrawn);
        if (mKeptOutside)
            XFixesUnionRegion (display, mDrawn, mDrawn, mOutside);
    }
    int count = 0;
    XRectangle bounds{};
    XRectangle* parts = XFixesFetchRegionAndBounds (display, mDrawn, &count, &bounds);
    // The parts, not their bounds: what a window draws around a child (a
    // host's window around an embedded view) has bounds over the child too.
    int left = within.x + within.width, top = within.y + within.height, right = within.x, bottom = within.y;
    bool outside = false;
    for (int i = 0; i < count && parts != nullptr; ++i)
    {
        const int x0 = std::max (within.x, static_cast<int> (parts[i].x));
        const int y0 = std::max (within.y, static_cast<int> (parts[i].y));
        const int x1 = std::min (within.x + within.width, parts[i].x + static_cast<int> (parts[i].width));
        const int y1 = std::min (within.y + within.height, parts[i].y + static_cast<int> (parts[i].height));
        outside = outside || x0 != parts[i].x || y0 != parts[i].y || x1 != parts[i].x + static_cast<int> (parts[i].width) ||
                  y1 != parts[i].y + static_cast<int> (parts[i].height);
        if (x0 >= x1 || y0 >= y1)
            continue;
        left = std::min (left, x0);
        top = std::min (top, y0);
        right = std::max (right, x1);
        bottom = std::max (bottom, y1);
    }
    if (parts != nullptr)
        XFree (parts);
    // Kept for a later take: what lies outside the area is not told now.
    mKeptOutside = outside;
    if (outside)
    {
        XRectangle box{static_cast<short> (within.x), static_cast<short> (within.y), static_cast<unsigned short> (std::max (0, within.width)),
                       static_cast<unsigned short> (std::max (0, within.height))};
        const XserverRegion asked = XFixesCreateRegion (display, &box, 1);
        XFixesSubtractRegion (display, mOutside, mDrawn, asked);
        XFixesDestroyRegion (display, asked);
    }
    if (left >= right || top >= bottom)
        return false;
    drawn = {left, top, right - left, bottom - top};
    return true;
}

void X11Desktop::StopWatchingDrawing ()
{
    if (mWatch == 0)
        return;
    Display* display = DisplayOf (mDisplay);
    XDamageDestroy (display, mWatch);
    XFixesDestroyRegion (display, mDrawn);
    XFixesDestroyRegion (display, mOutside);
    XSync (display, False);
    // The watch's events still queued are of no use to the next one.
    DropEvents ();
    mWatch = mDrawn = mOutside = 0;
    mKeptOutside = false;
}

bool X11Desktop::DropEvents ()
{
    Display* display = DisplayOf (mDisplay);
    bool reported = false;
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
        if (mWatch != 0 && event.type == mDamageEvent + XDamageNotify &&
            reinterpret_cast<const XDamageNotifyEvent&> (event).damage == mWatch)
            reported = true;
    }
    return reported;
}

int X11Desktop::Descriptor () const
{
    return ConnectionNumber (DisplayOf (mDisplay));
}

bool X11Desktop::EventsQueued () const
{
    return XEventsQueued (DisplayOf (mDisplay), QueuedAlready) > 0;
}

bool X11Desktop::ToScreen (unsigned long window, int x, int y, int& screenX, int& screenY) const
{
    Display* display = DisplayOf (mDisplay);
    ::Window child = 0;
    return XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &screenX, &screenY, &child) == True;
}

void X11Desktop::MovePointer (int screenX, int screenY)
{
    if (!mXTest)
        throw std::runtime_error ("the X server has no XTest extension: the pointer cannot be moved");
    Display* display = DisplayOf (mDisplay);
    XTestFakeMotionEvent (display, DefaultScreen (display), screenX, screenY, CurrentTime);
    XSync (display, False);
}

void X11Desktop::PressButton (bool down, int button)
{
    if (!mXTest)
        throw std::runtime_error ("the X server has no XTest extension: the pointer cannot be moved");
    Display* display = DisplayOf (mDisplay);
    XTestFakeButtonEvent (display, static_cast<unsigned> (button), down ? True : False, CurrentTime);
    XSync (display, False);
}

void X11Desktop::PressKey (const std::string& name, bool down)
{
    if (!mXTest)
        throw std::runtime_error ("the X server has no XTest extension: no key can be pressed");
    Display* display = DisplayOf (mDisplay);
    const KeySym symbol = XStringToKeysym (name.c_str ());
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode (display, symbol);
    if (code == 0)
        throw std::runtime_error ("no key for the key name '" + name + "'");
    XTestFakeKeyEvent (display, code, down ? True : False, CurrentTime);
    XSync (display, False);
}

} // namespace Vst3Host
} // namespace Quilvane
