#include "EditorSession.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <png.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

namespace Quilvane {
namespace Vst3Host {
namespace {

bool IsPluginPixel (uint32_t rgb)
{
    return rgb != kSentinelColour && rgb != 0x000000;
}

double Now ()
{
    return juce::Time::getMillisecondCounterHiRes ();
}

// The longest the loop waits for an event before it looks at the clock again.
constexpr double kLongestWaitMs = 100.0;

// Waits until a descriptor of the message loop, or `other` when it is not
// -1, has something to read, or `timeoutMs` pass; true when one of the
// loop's has (or, with no loop to watch yet, when the time was waited).
bool WaitForEvents (int timeoutMs, int other = -1)
{
    std::vector<pollfd> watched;
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds ())
        watched.push_back ({fd, POLLIN, 0});
    const size_t loops = watched.size ();
    if (other >= 0)
        watched.push_back ({other, POLLIN, 0});
    if (watched.empty ())
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (timeoutMs));
        return true;
    }
    if (::poll (watched.data (), static_cast<nfds_t> (watched.size ()), timeoutMs) <= 0)
        return false;
    return loops == 0 || std::any_of (watched.begin (), watched.begin () + static_cast<std::ptrdiff_t> (loops), [] (const pollfd& p) { return p.revents != 0; });
}

} // namespace

FrameStats Examine (const Pixels& pixels)
{
    FrameStats stats;
    if (pixels.Empty ())
        return stats;
    size_t own = 0;
    std::unordered_set<uint32_t> colours;
    // A run of one colour is looked up once: most of a frame is runs.
    uint32_t last = 0;
    bool any = false;
    for (const uint32_t rgb : pixels.rgb)
    {
        own += IsPluginPixel (rgb) ? 1 : 0;
        if ((!any || rgb != last) && colours.size () < 4096)
            colours.insert (rgb);
        last = rgb;
        any = true;
    }
    stats.painted = static_cast<double> (own) / static_cast<double> (pixels.rgb.size ());
    stats.colours = static_cast<int> (colours.size ());
    stats.nonblank = stats.painted >= 0.01 && stats.colours >= 2;
    return stats;
}

void WritePng (const Pixels& pixels, const std::string& file)
{
    if (pixels.Empty ())
        throw std::runtime_error ("nothing was captured to write to " + file);
    std::vector<uint8_t> rows (3 * pixels.rgb.size ());
    for (size_t k = 0; k < pixels.rgb.size (); ++k)
    {
        const uint32_t rgb = pixels.rgb[k];
        rows[3 * k] = static_cast<uint8_t> (rgb >> 16);
        rows[3 * k + 1] = static_cast<uint8_t> (rgb >> 8);
        rows[3 * k + 2] = static_cast<uint8_t> (rgb);
    }
    const juce::File target = juce::File::getCurrentWorkingDirectory ().getChildFile (file);
    target.deleteFile ();
    // The tests write many large frames: speed over size.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32> (pixels.width);
    image.height = static_cast<png_uint_32> (pixels.height);
    image.format = PNG_FORMAT_RGB;
    image.flags = PNG_IMAGE_FLAG_FAST;
    const bool written = png_image_write_to_file (&image, target.getFullPathName ().toRawUTF8 (), 0, rows.data (), 0, nullptr) != 0;
    png_image_free (&image);
    if (!written)
        throw std::runtime_error ("cannot write " + file);
}

void RunMessageLoop (double seconds)
{
    const double end = Now () + seconds * 1000.0;
    for (double now = Now (); now < end; now = Now ())
    {
        HangGuard::Beat ();
        const int wait = std::max (1, static_cast<int> (std::ceil (std::min (end - now, kLongestWaitMs))));
        if (WaitForEvents (wait))
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (0);
    }
}

void RunMessageLoopMeasuringStalls (double seconds)
{
    struct Pings
    {
        std::vector<double> ran; // message thread only
        std::atomic<bool> stop{false};
    };
    auto pings = std::make_shared<Pings> ();
    std::thread poster ([pings] {
        while (!pings->stop.load ())
        {
            juce::MessageManager::callAsync ([pings] { pings->ran.push_back (Now ()); });
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    const double start = Now ();
    RunMessageLoop (seconds);
    const double took = Now () - start;
    pings->stop.store (true);
    poster.join ();
    std::vector<double> stalls;
    for (size_t i = 1; i < pings->ran.size (); ++i)
        if (const double gap = pings->ran[i] - pings->ran[i - 1]; gap > 2.0)
            stalls.push_back (gap);
    std::sort (stalls.begin (), stalls.end ());
    double held = 0.0;
    for (const double stall : stalls)
        held += stall;
    const auto at = [&stalls] (double share) {
        return stalls.empty () ? 0.0 : stalls[std::min (stalls.size () - 1, static_cast<size_t> (share * static_cast<double> (stalls.size ())))];
    };
    std::printf ("stalls\tseconds=%.3f\tcount=%zu\theld=%.3f\tmedian=%.1f\tp90=%.1f\tlongest=%.1f\n", took / 1000.0,
                 stalls.size (), took > 0.0 ? held / took : 0.0, at (0.5), at (0.9), stalls.empty () ? 0.0 : stalls.back ());
    std::fflush (stdout);
}

// The host's top-level window, filled with the sentinel colour.
struct EditorSession::Window final : juce::Component
{
    Window () { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF000000u | kSentinelColour)); }
};

EditorSession::EditorSession (juce::AudioPluginInstance& plugin, X11Desktop& desktop)
    : mPlugin (plugin), mDesktop (desktop)
{
}

EditorSession::~EditorSession ()
{
    Close ();
}

unsigned long EditorSession::WindowId () const
{
    auto* peer = mWindow != nullptr ? mWindow->getPeer () : nullptr;
    return peer != nullptr ? reinterpret_cast<unsigned long> (peer->getNativeHandle ()) : 0ul;
}

bool EditorSession::Open (double timeoutSeconds)
{
    Close ();
    // The whole screen, at its top-left: every editor fits, and editor
    // coordinates are the window's.
    const auto* display = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay ();
    const juce::Rectangle<int> area = display != nullptr ? display->totalArea : juce::Rectangle<int> (0, 0, 1280, 1024);
    mWindow = std::make_unique<Window> ();
    mWindow->setBounds (area.withZeroOrigin ());
    mWindow->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    mWindow->setVisible (true);

    HangGuard::Step ("showing the host's window");
    Patience waited;
    Pixels shown;
    for (;;)
    {
        RunMessageLoop (0.005);
        mDesktop.Capture (WindowId (), 0, 0, mWindow->getWidth (), mWindow->getHeight (), shown);
        if (!shown.Empty () && std::all_of (shown.rgb.begin (), shown.rgb.end (), [] (uint32_t rgb) { return rgb == kSentinelColour; }))
            break;
        if (waited.Passed (timeoutSeconds))
            throw std::runtime_error ("the host's window did not show on the screen");
    }

    // From here on the server tells what it draws into the window: the
    // wait for the first frame reads back only what was drawn.
    mWatchingDrawing = mDesktop.WatchDrawing (WindowId ());

    HangGuard::Step ("creating the editor");
    mCreatedAt = Now ();
    mSinceCreated = std::make_unique<Patience> ();
    mEditor.reset (mPlugin.createEditorIfNeeded ());
    if (mEditor == nullptr)
        return false;
    mWindow->addAndMakeVisible (*mEditor);
    mEditor->setTopLeftPosition (0, 0);
    return true;
}

int EditorSession::Width () const
{
    return mEditor != nullptr ? mEditor->getWidth () : 0;
}

int EditorSession::Height () const
{
    return mEditor != nullptr ? mEditor->getHeight () : 0;
}

Pixels EditorSession::Capture () const
{
    Pixels pixels;
    Capture (pixels);
    return pixels;
}

void EditorSession::Capture (Pixels& pixels) const
{
    if (mEditor == nullptr)
    {
        pixels = {};
        return;
    }
    mDesktop.Capture (WindowId (), mEditor->getX (), mEditor->getY (), mEditor->getWidth (), mEditor->getHeight (), pixels);
}

Pixels EditorSession::CaptureScreen (int& editorX, int& editorY) const
{
    editorX = editorY = 0;
    if (mEditor == nullptr || !mDesktop.ToScreen (WindowId (), mEditor->getX (), mEditor->getY (), editorX, editorY))
        return {};
    return mDesktop.CaptureScreen ();
}

double EditorSession::WaitForFirstFrame (double timeoutSeconds)
{
    if (mEditor == nullptr || mSinceCreated == nullptr)
        return -1.0;
    HangGuard::Step ("waiting for the editor's first frame");
    const double ms = mWatchingDrawing ? WaitForDrawnFrame (timeoutSeconds) : PollForFrame (timeoutSeconds);
    StopWatchingDrawing ();
    return ms;
}

double EditorSession::WaitForDrawnFrame (double timeoutSeconds)
{
    // Open saw the sentinel all over the window before the watch began, so
    // only what the server drew since can have changed: each look reads
    // back the part of the editor's area that was drawn (drawing an earlier
    // look found beyond the editor's area then, once the editor has grown
    // over it), and the loop sleeps until the server or the message loop
    // has something. The wait takes nothing of the processor the plug-in
    // draws with but for the reads of the drawing the server reports (one
    // an opening of the product's editor: its frame).
    Pixels shown;
    for (;;)
    {
        HangGuard::Beat ();
        const Area editor{mEditor->getX (), mEditor->getY (), mEditor->getWidth (), mEditor->getHeight ()};
        if (Area drawn; mDesktop.TakeDrawn (editor, drawn))
        {
            mDesktop.Capture (WindowId (), drawn.x, drawn.y, drawn.width, drawn.height, shown);
            const double at = Now ();
            if (std::any_of (shown.rgb.begin (), shown.rgb.end (), IsPluginPixel))
                return at - mCreatedAt;
        }
        if (mSinceCreated->Passed (timeoutSeconds))
            return -1.0;
        if (mDesktop.EventsQueued ())
            continue;
        if (WaitForEvents (static_cast<int> (kLongestWaitMs), mDesktop.Descriptor ()))
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (0);
    }
}

double EditorSession::PollForFrame (double timeoutSeconds)
{
    // A server that cannot tell what it drew: the whole area is read back
    // after each turn of the message loop.
    Pixels shown;
    for (;;)
    {
        HangGuard::Beat ();
        Capture (shown);
        const double at = Now ();
        if (std::any_of (shown.rgb.begin (), shown.rgb.end (), IsPluginPixel))
            return at - mCreatedAt;
        if (mSinceCreated->Passed (timeoutSeconds))
            return -1.0;
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (1);
    }
}

void EditorSession::StopWatchingDrawing ()
{
    if (mWatchingDrawing)
        mDesktop.StopWatchingDrawing ();
    mWatchingDrawing = false;
}

void EditorSession::SetButtonReader (std::function<int ()> reader)
{
    mButtonReader = std::move (reader);
}

void EditorSession::WaitForButton (bool down)
{
    if (!mButtonReader)
        return;
    Patience waited;
    int seen = mButtonReader ();
    if (seen < 0)
        return;
    ++mButtonsTold;
    for (; seen >= 0 && (seen == 1) != down && !waited.Passed (5.0); seen = mButtonReader ())
    {
        HangGuard::Beat ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    }
    mButtonsTaken += (seen == 1) == down ? 1 : 0;
}

void EditorSession::MoveTo (int x, int y)
{
    int screenX = 0, screenY = 0;
    if (!mDesktop.ToScreen (WindowId (), mEditor->getX () + x, mEditor->getY () + y, screenX, screenY))
        throw std::runtime_error ("the editor's window is gone");
    mDesktop.MovePointer (screenX, screenY);
    RunMessageLoop (0.02);
}

void EditorSession::Press (int x, int y)
{
    if (mEditor == nullptr)
        throw std::runtime_error ("no editor to press in");
    MoveTo (x, y);
    mDesktop.PressButton (true, 1);
    WaitForButton (true);
    RunMessageLoop (0.05);
}

void EditorSession::Lift ()
{
    mDesktop.PressButton (false, 1);
    WaitForButton (false);
    RunMessageLoop (0.05);
}

void EditorSession::Move (int x0, int y0, int x1, int y1, double restSeconds, int steps)
{
    if (mEditor == nullptr)
        throw std::runtime_error ("no editor to move in");
    steps = std::max (1, steps);
    for (int i = 0; i <= steps; ++i)
        MoveTo (x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    RunMessageLoop (restSeconds);
}

void EditorSession::Drag (int x0, int y0, int x1, int y1, double holdSeconds, int steps, int button)
{
    if (mEditor == nullptr)
        throw std::runtime_error ("no editor to drag in");
    const auto moveTo = [this] (int x, int y) { MoveTo (x, y); };
    steps = std::max (1, steps);
    moveTo (x0, y0);
    mDesktop.PressButton (true, button);
    WaitForButton (true);
    RunMessageLoop (0.03 + holdSeconds);
    for (int i = 1; i <= steps; ++i)
        moveTo (x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    mDesktop.PressButton (false, button);
    WaitForButton (false);
    RunMessageLoop (0.05);
}

void EditorSession::Key (const std::string& name, int held)
{
    if (mEditor == nullptr)
        throw std::runtime_error ("no editor to type in");
    if (held >= 0)
    {
        mDesktop.PressKey (name, true);
        RunMessageLoop (0.03);
    }
    if (held <= 0)
    {
        mDesktop.PressKey (name, false);
        RunMessageLoop (0.05);
    }
}

void EditorSession::Close ()
{
    // As a host closes its window: the editor goes first (the plug-in's
    // view is removed and released), then the window.
    if (mEditor != nullptr)
        HangGuard::Step ("closing the editor");
    StopWatchingDrawing ();
    mEditor.reset ();
    if (mWindow != nullptr)
    {
        mWindow->removeFromDesktop ();
        mWindow.reset ();
        RunMessageLoop (0.02);
    }
}

} // namespace Vst3Host
} // namespace Quilvane
