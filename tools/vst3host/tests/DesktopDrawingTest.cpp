// The host's watch of what the X server draws into a window (X11Desktop's
// WatchDrawing and TakeDrawn), against windows of the test's own on a display
// of its own: what is drawn into the window and into its child windows is
// told in the window's coordinates, drawing elsewhere or before the watch
// is not, what was told once is not told again, and what was drawn outside
// the area asked for is told once a later area holds it.

#include "X11Desktop.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

namespace {

using Quilvane::Vst3Host::Area;
using Quilvane::Vst3Host::X11Desktop;

std::string Text (const Area& a)
{
    return std::to_string (a.x) + "," + std::to_string (a.y) + " " + std::to_string (a.width) + "x" + std::to_string (a.height);
}

// A window of 300 x 200 with a child at (40, 30) in it and a grandchild at
// (20, 10) in that, and another top-level window lying over the first one's
// lower right part: the windows a host's window, a plug-in's embedded
// view in it and a window of someone else's make.
struct Windows
{
    Display* display = nullptr;
    ::Window top = 0, child = 0, grandchild = 0, other = 0;
    GC gc = nullptr;

    Windows ()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        const ::Window root = DefaultRootWindow (display);
        top = XCreateSimpleWindow (display, root, 0, 0, 300, 200, 0, 0, 0xFF00FF);
        child = XCreateSimpleWindow (display, top, 40, 30, 120, 100, 0, 0, 0x000000);
        grandchild = XCreateSimpleWindow (display, child, 20, 10, 50, 40, 0, 0, 0x000000);
        other = XCreateSimpleWindow (display, root, 250, 150, 100, 100, 0, 0, 0x00FF00);
        for (const ::Window w : {top, child, grandchild, other})
            XMapWindow (display, w);
        gc = XCreateGC (display, top, 0, nullptr);
        XSetForeground (display, gc, 0x123456);
        XSync (display, False);
    }

    ~Windows ()
    {
        if (display == nullptr)
            return;
        XFreeGC (display, gc);
        XDestroyWindow (display, other);
        XDestroyWindow (display, top);
        XCloseDisplay (display);
    }

    void Fill (::Window w, int x, int y, int width, int height)
    {
        XFillRectangle (display, w, gc, x, y, static_cast<unsigned> (width), static_cast<unsigned> (height));
    }
};

// What the desktop tells of the watched window's drawing within `within`.
// The server sends its event to the desktop's connection while it answers
// the test's, so the answer may come first: a take that finds nothing waits
// once for the event.
bool Take (X11Desktop& desktop, const Area& within, Area& drawn)
{
    if (desktop.TakeDrawn (within, drawn))
        return true;
    pollfd watched{desktop.Descriptor (), POLLIN, 0};
    if (!desktop.EventsQueued ())
        ::poll (&watched, 1, 1000);
    return desktop.TakeDrawn (within, drawn);
}

constexpr Area kTop{0, 0, 300, 200};
constexpr Area kChild{40, 30, 120, 100}; // in the top window

// Whether there is a display. The connection opened to tell stays open for
// the whole run: a server resets itself once its last client has gone, and
// refuses new clients meanwhile, which would fail the next test's windows.
bool HaveDisplay ()
{
    static Display* const held = XOpenDisplay (nullptr);
    return held != nullptr;
}

} // namespace

TEST (Vst3HostDesktop, WhatIsDrawnIntoTheWindowOrItsChildrenIsToldInTheWindowsCoordinates)
{
    if (!HaveDisplay ())
        GTEST_SKIP () << "no X display";
    Windows windows;
    ASSERT_NE (windows.display, nullptr);
    X11Desktop desktop;
    ASSERT_TRUE (desktop.WatchDrawing (windows.top)) << "the server has no DAMAGE extension";

    // What the window showed before the watch is not told.
    Area drawn;
    EXPECT_FALSE (Take (desktop, kTop, drawn)) << Text (drawn);

    struct Fill
    {
        ::Window Windows::*window;
        Area area; // in that window's coordinates
    };
    struct Case
    {
        const char* what;
        std::vector<Fill> fills; // drawn before one take
        Area within;             // the area asked for
        bool told;
        Area drawn; // in the top window's coordinates
        Area rest;  // what the next take of the whole window tells: what lay outside `within`
    };
    const Case cases[] = {
        {"the window itself", {{&Windows::top, {0, 0, 8, 8}}}, kTop, true, {0, 0, 8, 8}, {}},
        {"a grandchild", {{&Windows::grandchild, {5, 5, 10, 10}}}, kTop, true, {65, 45, 10, 10}, {}},
        {"a child and a grandchild, one take", {{&Windows::child, {0, 0, 4, 4}}, {&Windows::grandchild, {30, 20, 10, 10}}}, kTop, true, {40, 30, 60, 40}, {}},
        // Clipped to the grandchild's 50 x 40.
        {"beyond the grandchild's bounds", {{&Windows::grandchild, {40, 30, 100, 100}}}, kTop, true, {100, 70, 10, 10}, {}},
        // Only what lies within the area asked for; the rest later.
        {"a child, asked for its left half", {{&Windows::child, {0, 0, 120, 100}}}, {0, 0, 100, 200}, true, {40, 30, 60, 100}, {100, 30, 60, 100}},
        // The whole window drawn around its child (the host's window repainted
        // around an embedded view) has not drawn within the child.
        {"the window all over, asked for its child", {{&Windows::top, {0, 0, 300, 200}}}, kChild, false, {}, kTop},
        // An editor that grows between its first paint and the paint of its
        // content: the content, drawn beyond its first area, is told when
        // the grown area is asked for.
        {"a first paint, then content beyond it", {{&Windows::top, {0, 0, 100, 80}}, {&Windows::child, {100, 70, 10, 10}}}, {0, 0, 100, 80}, true, {0, 0, 100, 80}, {140, 100, 10, 10}},
        // The other window's drawing, over the watched one's corner, is not
        // the watched window's: only the mark drawn after it is told.
        {"another window over it, then a mark", {{&Windows::other, {0, 0, 50, 50}}, {&Windows::top, {10, 190, 2, 2}}}, kTop, true, {10, 190, 2, 2}, {}},
    };
    for (const Case& c : cases)
    {
        for (const Fill& fill : c.fills)
            windows.Fill (windows.*fill.window, fill.area.x, fill.area.y, fill.area.width, fill.area.height);
        XSync (windows.display, False);
        Area told;
        ASSERT_EQ (Take (desktop, c.within, told), c.told) << c.what << ": " << Text (told);
        EXPECT_EQ (told, c.drawn) << c.what << ": " << Text (told);
        if (!c.rest.Empty ())
        {
            // Told at once: nothing new has to come from the server.
            EXPECT_TRUE (desktop.TakeDrawn (kTop, told)) << c.what << ": the rest not told";
            EXPECT_EQ (told, c.rest) << c.what << ": " << Text (told);
        }
        EXPECT_FALSE (desktop.TakeDrawn (kTop, told)) << c.what << ": told again " << Text (told);
    }
}

// An editor that grows keeps drawing: what a take kept from beyond its area
// is told with what the window drew before the next take.
TEST (Vst3HostDesktop, DrawingKeptBeyondTheAreaIsToldWithWhatIsDrawnBeforeTheNextTake)
{
    if (!HaveDisplay ())
        GTEST_SKIP () << "no X display";
    Windows windows;
    ASSERT_NE (windows.display, nullptr);
    X11Desktop desktop;
    ASSERT_TRUE (desktop.WatchDrawing (windows.top));
    Area drawn;
    EXPECT_FALSE (Take (desktop, kTop, drawn)) << Text (drawn);

    windows.Fill (windows.top, 0, 0, 100, 80);
    windows.Fill (windows.child, 100, 70, 10, 10); // at 140, 100 in the top window: beyond the first area
    XSync (windows.display, False);
    ASSERT_TRUE (Take (desktop, {0, 0, 100, 80}, drawn));
    EXPECT_EQ (drawn, (Area{0, 0, 100, 80})) << Text (drawn);

    // New drawing reaches the desktop's connection before the grown area is
    // asked for (a poll on it: a queue check does not read the connection).
    windows.Fill (windows.top, 10, 190, 2, 2);
    XSync (windows.display, False);
    pollfd watched{desktop.Descriptor (), POLLIN, 0};
    ASSERT_EQ (::poll (&watched, 1, 2000), 1) << "the server told nothing of the new drawing";
    ASSERT_TRUE (desktop.TakeDrawn (kTop, drawn));
    EXPECT_EQ (drawn, (Area{10, 100, 140, 92})) << "the kept drawing and the new one: " << Text (drawn);
    EXPECT_FALSE (desktop.TakeDrawn (kTop, drawn)) << "told again " << Text (drawn);
}

TEST (Vst3HostDesktop, AnEndedWatchTellsNothingAndANewOneOnlyWhatIsDrawnOnceItRuns)
{
    if (!HaveDisplay ())
        GTEST_SKIP () << "no X display";
    Windows windows;
    ASSERT_NE (windows.display, nullptr);
    X11Desktop desktop;
    ASSERT_TRUE (desktop.WatchDrawing (windows.top));
    Area drawn;
    windows.Fill (windows.top, 0, 0, 5, 5);
    XSync (windows.display, False);
    ASSERT_TRUE (Take (desktop, kTop, drawn));

    desktop.StopWatchingDrawing ();
    windows.Fill (windows.grandchild, 0, 0, 10, 10);
    XSync (windows.display, False);
    EXPECT_FALSE (Take (desktop, kTop, drawn)) << Text (drawn);

    // Watching the child alone, in its own coordinates: neither what it
    // showed before nor what was drawn while nothing was watched is told.
    const Area child{0, 0, kChild.width, kChild.height};
    ASSERT_TRUE (desktop.WatchDrawing (windows.child));
    EXPECT_FALSE (Take (desktop, child, drawn)) << Text (drawn);
    windows.Fill (windows.grandchild, 1, 2, 3, 4);
    windows.Fill (windows.top, 0, 0, 20, 20); // the parent's own drawing lies outside the child
    XSync (windows.display, False);
    ASSERT_TRUE (Take (desktop, child, drawn));
    EXPECT_EQ (drawn, (Area{21, 12, 3, 4})) << Text (drawn);
}
