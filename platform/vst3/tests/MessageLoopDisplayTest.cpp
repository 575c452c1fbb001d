// Our own message thread with a window on the X server: events the X library
// has already read into its queue make no descriptor readable, and the thread
// still takes them.

#include "vst3platform/MessageLoop.h"

#include "BareXServer.h"

// The toolkit's X11 window system and its symbols are declared only with the
// X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace Quilvane::Vst3Platform;
using namespace std::chrono_literals;

namespace {

// Runs `action` on the message thread and waits for it.
void OnMessageThread (const std::function<void ()>& action)
{
    juce::MessageManager::getInstance ()->callFunctionOnMessageThread (
        [] (void* a) -> void* {
            (*static_cast<const std::function<void ()>*> (a)) ();
            return nullptr;
        },
        const_cast<std::function<void ()>*> (&action));
}

class ClosableWindow final : public juce::Component
{
public:
    std::atomic<int> closeAsked{0};
    void userTriedToCloseWindow () override { ++closeAsked; }
};

} // namespace

TEST (MessageLoopDisplay, OwnThreadTakesXEventsTheXLibraryHasAlreadyQueued)
{
    ASSERT_TRUE (testsupport::kWindowManagerAtomsCreated);
    AcquireMessageLoop ();
    ASSERT_TRUE (IsOwnMessageThreadRunning ());

    std::unique_ptr<ClosableWindow> window;
    OnMessageThread ([&] {
        window = std::make_unique<ClosableWindow> ();
        window->setSize (80, 60);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setVisible (true);
    });
    // What the window's mapping and first paint bring is served meanwhile.
    std::this_thread::sleep_for (500ms);

    // A close request sent to ourselves, then a round trip: the event is read
    // into the X library's queue, and the connection's descriptor is left
    // with nothing to read.
    bool queued = false;
    OnMessageThread ([&] {
        auto* x = juce::X11Symbols::getInstance ();
        ::Display* display = juce::XWindowSystem::getInstance ()->getDisplay ();
        const auto handle = (::Window)window->getWindowHandle ();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = handle;
        event.xclient.message_type = x->xInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)x->xInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        x->xSendEvent (display, handle, False, NoEventMask, &event);
        x->xSync (display, False);
        queued = x->xEventsQueued (display, QueuedAlready) > 0;
    });
    EXPECT_TRUE (queued);

    // Nothing else arrives from the server: only the thread's own look at the
    // queue after its waits delivers the request (the window's own timers can
    // keep those waits shorter than their limit).
    const auto end = std::chrono::steady_clock::now () + 3s;
    while (window->closeAsked.load () == 0 && std::chrono::steady_clock::now () < end)
        std::this_thread::sleep_for (5ms);
    EXPECT_EQ (window->closeAsked.load (), 1);

    OnMessageThread ([&] { window.reset (); });
    ReleaseMessageLoop ();
}
