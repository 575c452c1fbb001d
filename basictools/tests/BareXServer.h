#pragma once
// A bare X server (the virtual server of the display tests, without a window
// manager) lacks the window-manager atoms that the GUI toolkit only looks up
// and never creates; the toolkit then sets window properties named by atom 0
// and the server ends the program. Creating those atoms before the toolkit
// connects lets such a server show windows like a desktop does. libX11 is
// loaded at run time, as the toolkit itself loads it.

#include <dlfcn.h>

namespace testsupport
{
/** Creates the atoms on the server of $DISPLAY; false when there is none.
    The connection stays open: the server forgets its atoms when its last
    client leaves. */
inline bool CreateWindowManagerAtoms()
{
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;
    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using Flush = int (*)(void*);
    const auto open = reinterpret_cast<OpenDisplay>(::dlsym(x11, "XOpenDisplay"));
    const auto intern = reinterpret_cast<InternAtom>(::dlsym(x11, "XInternAtom"));
    const auto flush = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
    if (open == nullptr || intern == nullptr || flush == nullptr)
        return false;
    static void* const display = open(nullptr);
    if (display == nullptr)
        return false;
    for (const char* name :
         {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
          "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
          "_NET_WM_STATE_HIDDEN", "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS"})
        intern(display, name, 0);
    flush(display);
    return true;
}

/** Done once per program, before the toolkit's set-up. */
inline const bool kWindowManagerAtomsCreated = CreateWindowManagerAtoms();
} // namespace testsupport
