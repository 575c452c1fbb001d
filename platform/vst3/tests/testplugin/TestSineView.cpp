#include "TestSineView.h"

#include "pluginterfaces/gui/iplugview.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace TestSine {

using namespace Steinberg;

namespace {

// Forwards the run loop's calls to a function of the surface. The surface
// owns it; the run loop holds no reference of its own.
template <class Interface, class Call>
struct Handler : Interface
{
    explicit Handler (Call c)
        : call (c) {}
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, Interface::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }
    Call call;
};

} // namespace

// The X side of an attached view: its own display connection, the child
// window and the handlers registered with the host's run loop.
struct View::Surface
{
    struct OnFd
    {
        Surface* surface;
        void operator() (int) const { surface->DrainEvents (); }
    };
    struct OnTimer
    {
        Surface* surface;
        void operator() () const { surface->Tick (); }
    };
    struct FdHandler final : Handler<Linux::IEventHandler, OnFd>
    {
        using Handler::Handler;
        void PLUGIN_API onFDIsSet (Linux::FileDescriptor fd) override { call (fd); }
    };
    struct TimerHandler final : Handler<Linux::ITimerHandler, OnTimer>
    {
        using Handler::Handler;
        void PLUGIN_API onTimer () override { call (); }
    };

    Vst::EditController& controller;
    Vst::ParamID param;
    Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    Linux::IRunLoop* runLoop = nullptr;
    FdHandler fdHandler{OnFd{this}};
    TimerHandler timerHandler{OnTimer{this}};
    bool fdRegistered = false;
    bool timerRegistered = false;
    bool dragging = false;
    bool exposed = false;
    double paintedGain = -1.0;

    Surface (Vst::EditController& c, Vst::ParamID p)
        : controller (c), param (p) {}

    ~Surface ()
    {
        if (runLoop != nullptr)
        {
            if (timerRegistered)
                runLoop->unregisterTimer (&timerHandler);
            if (fdRegistered)
                runLoop->unregisterEventHandler (&fdHandler);
            runLoop->release ();
        }
        if (display != nullptr)
        {
            if (gc != nullptr)
                XFreeGC (display, gc);
            if (window != 0)
                XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    bool Open (::Window parent, IPlugFrame* frame)
    {
        if (frame == nullptr || frame->queryInterface (Linux::IRunLoop::iid, reinterpret_cast<void**> (&runLoop)) != kResultOk || runLoop == nullptr)
        {
            runLoop = nullptr;
            return false;
        }
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;
        // No background of the server's own: every pixel shown is painted here.
        XSetWindowAttributes attributes{};
        attributes.background_pixmap = None;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask | StructureNotifyMask;
        window = XCreateWindow (display, parent, 0, 0, static_cast<unsigned> (kWidth), static_cast<unsigned> (kHeight), 0,
                                CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
        if (window == 0)
            return false;
        gc = XCreateGC (display, window, 0, nullptr);
        XMapWindow (display, window);
        XFlush (display);
        fdRegistered = runLoop->registerEventHandler (&fdHandler, ConnectionNumber (display)) == kResultTrue;
        timerRegistered = runLoop->registerTimer (&timerHandler, 30) == kResultTrue;
        return fdRegistered && timerRegistered;
    }

    unsigned long Pixel (uint32_t rgb)
    {
        XColor colour{};
        colour.red = static_cast<unsigned short> (((rgb >> 16) & 0xFF) * 257);
        colour.green = static_cast<unsigned short> (((rgb >> 8) & 0xFF) * 257);
        colour.blue = static_cast<unsigned short> ((rgb & 0xFF) * 257);
        colour.flags = DoRed | DoGreen | DoBlue;
        XAllocColor (display, DefaultColormap (display, DefaultScreen (display)), &colour);
        return colour.pixel;
    }

    void Paint ()
    {
        paintedGain = controller.getParamNormalized (param);
        XSetForeground (display, gc, Pixel (kBackground));
        XFillRectangle (display, window, gc, 0, 0, static_cast<unsigned> (kWidth), static_cast<unsigned> (kHeight));
        XSetForeground (display, gc, Pixel (ControlColour (paintedGain)));
        XFillRectangle (display, window, gc, kControlLeft, kControlTop, kControlWidth, kControlHeight);
        XFlush (display);
    }

    static bool OverControl (int x, int y)
    {
        return x >= kControlLeft && x < kControlLeft + kControlWidth && y >= kControlTop && y < kControlTop + kControlHeight;
    }

    void Edit (int x)
    {
        const double gain = GainAt (x);
        controller.setParamNormalized (param, gain);
        controller.performEdit (param, gain);
    }

    void Handle (const XEvent& event)
    {
        switch (event.type)
        {
        case Expose:
            exposed = true;
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1 && OverControl (event.xbutton.x, event.xbutton.y))
            {
                dragging = true;
                controller.beginEdit (param);
                Edit (event.xbutton.x);
            }
            break;
        case MotionNotify:
            if (dragging)
                Edit (event.xmotion.x);
            break;
        case ButtonRelease:
            if (dragging && event.xbutton.button == Button1)
            {
                Edit (event.xbutton.x);
                dragging = false;
                controller.endEdit (param);
            }
            break;
        default:
            break;
        }
    }

    void DrainEvents ()
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            Handle (event);
        }
        if (exposed || paintedGain != controller.getParamNormalized (param))
        {
            exposed = false;
            Paint ();
        }
    }

    // Events Xlib already read from the connection do not wake the run
    // loop's descriptor; the timer picks them up, and changes of the gain.
    void Tick () { DrainEvents (); }
};

View::View (Vst::EditController* controller, Vst::ParamID param)
    : mController (controller), mParam (param)
{
    rect = ViewRect (0, 0, kWidth, kHeight);
}

View::~View ()
{
    Detach ();
}

tresult PLUGIN_API View::isPlatformTypeSupported (FIDString type)
{
    return type != nullptr && std::strcmp (type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API View::attached (void* parent, FIDString type)
{
    if (parent == nullptr || isPlatformTypeSupported (type) != kResultTrue || mSurface != nullptr)
        return kResultFalse;
    auto surface = std::make_unique<Surface> (*mController, mParam);
    if (!surface->Open (static_cast<::Window> (reinterpret_cast<uintptr_t> (parent)), plugFrame))
        return kResultFalse;
    mSurface = std::move (surface);
    return CPluginView::attached (parent, type);
}

tresult PLUGIN_API View::removed ()
{
    Detach ();
    return CPluginView::removed ();
}

void View::Detach ()
{
    if (mSurface != nullptr && mSurface->dragging)
        mController->endEdit (mParam);
    mSurface.reset ();
}

} // namespace TestSine
