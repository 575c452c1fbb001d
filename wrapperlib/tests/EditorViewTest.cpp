// The editor the host embeds: what the view answers the host, its embedding
// as a child of a real X11 window driven by the host's run loop, the GUI the
// controller builds for it, the operations waiting for an editor, and the
// keyboard shortcuts.

// The toolkit's X11 window system (its display connection) is declared only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ControllerModelSupport.h"
#include "SlotRecordsTestAccess.h"
#include "VST3/ControllerHostParams.h"
#include "../../basictools/tests/BareXServer.h"

#include "GUI/DadarBaseView.h"
#include "GUI/DadarViewComp.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/ProductVersion.h"
#include "VST3/ControllerPerformanceManager.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/IEditorViewHost.h"
#include "VST3/SlotData.h"
#include "VST3/UnsupportedRateNotice.h"

#include "DeclarativeUI/UIBuilder.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "widgets/sliders/Slider.h"

#include "vst3platform/MessageLoop.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "VST3/ControllerSlotEngines.h"

#include <X11/Xlib.h>
// Xlib's event names are macros; the toolkit's key class has one of the names.
#undef KeyPress
#undef KeyRelease
#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <thread>
#include <set>
#include <stdexcept>
#include <vector>

// The toolkit keeps the X visual description of every OpenGL context it
// attaches; that record is not ours to free. It is named by the X library's
// function that allocates it (the frame next to the allocator), so the
// checker never has to read this program's debug information to match it;
// our own code never asks the X library for visual records.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:XGetVisualInfo\n";
}

// Present in sanitizer builds only.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

using namespace Quilvane::WrapperLib;
using namespace Steinberg;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

namespace
{
/** Change sources: the host, the controller itself, a hardware MIDI controller. */
constexpr std::int32_t kSourceHost = 0;
constexpr std::int32_t kSourceController = 2;
constexpr std::int32_t kSourceHardware = 5;
/** The controller with the few fields these tests set as a host or an installation would,
    and the calls they make through its faces. */
class EditorController
{
public:
    EditorController() : mModel("Editor Host") {}

    void SetResourcesVersion(const std::string& version) const
    {
        mModel.Lifecycle().Facts().mResourcesVersion = version;
    }
    void SetHostName(const std::string& name) const { mModel.Lifecycle().Facts().mHostName = name; }
    const std::string& GetResourcesVersion() const { return mModel.Lifecycle().Facts().mResourcesVersion; }
    IPlugView* createView(FIDString name) const { return mModel.Edit().createView(name); }
    tresult terminate() const { return mModel.Edit().terminate(); }
    tresult setParamNormalized(Vst::ParamID id, Vst::ParamValue value) const
    {
        return mModel.Edit().setParamNormalized(id, value);
    }
    tresult setupProcessing(Vst::ProcessSetup& setup) const { return mModel.Processor().setupProcessing(setup); }
    Vst::EditorView* GetPlugView() const { return mModel.Face().GetPlugView(); }
    PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    ControllerHostParams& HostParams() const { return mModel.Face().HostParams(); }
    float GetParamFloat(std::uint32_t id) const { return mModel.Face().GetParamFloat(id); }
    std::optional<std::uint32_t> GetGeneralParamId(std::int32_t index, std::int32_t slot) const
    {
        return mModel.Face().ReservedIds().GetGeneralParamId(index, slot);
    }
    SlotRecord& GetSlotRecord(std::int32_t slot) const
    {
        return Quilvane::WrapperLib::SlotRecordsTestAccess::Record(mModel.HostParamsHost().SlotEngines(), slot);
    }
    bool LoadGUI(bool light) const { return mModel.ViewHost().LoadGUI(light); }
    bool UnloadSlotGUI(std::int32_t slot, bool notify) const { return mModel.ViewHost().UnloadSlotGUI(slot, notify); }
    bool LoadSlotGUI(std::int32_t slot, const std::string& instrumentText, bool light, bool keepCheckedNames) const
    {
        return mModel.LoadSlotGUI(slot, instrumentText, light, keepCheckedNames);
    }
    void RefreshPartGUI(std::int32_t part) const { mModel.RefreshPartGUI(part); }
    bool IsGUIVisible() const { return mModel.SlotGUIVisible(0); }
    bool IsSlotGUIVisible(std::int32_t slot) const { return mModel.SlotGUIVisible(slot); }
    std::string GetGUIErrorText(std::int32_t slot) const { return mModel.GUIErrorText(slot); }
    void SetGUIDescriptionPath(const std::string& path) const { mModel.SetGUIDescriptionPath(path); }
    void AddEditorOperation(std::function<void()> operation) const { mModel.AddEditorOperation(std::move(operation)); }
    std::size_t GetPendingEditorOperationCount() const { return mModel.PendingEditorOperationCount(); }
    DadarViewComp* GetRootView() const { return mModel.RootView(); }
    ui::SmartComponent* GetRootViewComponent() const { return mModel.RootViewComponent(); }
    bool IsSampleRateSupported() const { return mModel.IsSampleRateSupported(); }
    const UnsupportedRateNotice& GetUnsupportedRateNotice() const { return mModel.UnsupportedRateNotice(); }
    ControllerPerformanceManager& GetPerformanceManager() const { return mModel.PerformanceManager(); }
    /** The controller as the editor's view calls it. */
    IEditorViewHost& ViewHost() const { return mModel.ViewHost(); }

private:
    controllertest::ModelController mModel;
};
using EditorControllerPtr = std::unique_ptr<EditorController>;

const std::string kEditorGui = std::string(ORVELLA_TEST_DATA_DIR) + "/editor/editor_gui.xml";

/** A host run loop that records its handlers and runs them when the test pumps it. */
class FakeRunLoop : public Linux::IRunLoop
{
public:
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        mHandlers[fd] = handler;
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        for (auto it = mHandlers.begin(); it != mHandlers.end();)
            it = it->second == handler ? mHandlers.erase(it) : std::next(it);
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval) override
    {
        mTimers.insert(handler);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        mTimers.erase(handler);
        return kResultOk;
    }
    /** One round of the host's loop: ready descriptors, then the timers. */
    void Pump()
    {
        for (const auto& [fd, handler] : std::map<int, Linux::IEventHandler*>(mHandlers))
        {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 0) > 0)
                handler->onFDIsSet(fd);
        }
        for (Linux::ITimerHandler* timer : std::set<Linux::ITimerHandler*>(mTimers))
            timer->onTimer();
    }
    tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(queried, Linux::IRunLoop::iid) ||
            FUnknownPrivate::iidEqual(queried, FUnknown::iid))
        {
            *obj = static_cast<Linux::IRunLoop*>(this);
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override { return --mRefs; }

    std::map<int, Linux::IEventHandler*> mHandlers;
    std::set<Linux::ITimerHandler*> mTimers;
    std::atomic<uint32> mRefs{1};
};

/** The host's frame: offers the run loop and records resize requests. */
class FakeFrame : public IPlugFrame
{
public:
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect* newSize) override
    {
        mResizes.push_back(*newSize);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(queried, Linux::IRunLoop::iid))
            return mLoop.queryInterface(queried, obj);
        if (FUnknownPrivate::iidEqual(queried, IPlugFrame::iid) || FUnknownPrivate::iidEqual(queried, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    FakeRunLoop mLoop;
    std::vector<ViewRect> mResizes;
};

/** A top-level X11 window standing for the host's editor window. */
class HostWindow
{
public:
    HostWindow()
    {
        mDisplay = XOpenDisplay(nullptr);
        if (mDisplay == nullptr)
            return;
        // The toolkit's windows need the window-manager atoms of a desktop.
        if (!testsupport::kWindowManagerAtomsCreated)
            ADD_FAILURE() << "no window-manager atoms";
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 800, 600, 0, 0, 0);
        XMapWindow(mDisplay, mWindow);
        XSync(mDisplay, False);
    }
    ~HostWindow()
    {
        if (mDisplay == nullptr)
            return;
        XDestroyWindow(mDisplay, mWindow);
        XCloseDisplay(mDisplay);
    }
    void* Handle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(mWindow)); }
    /** The X11 parent of a window, as the server sees it. */
    ::Window ParentOf(::Window child) const
    {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        XSync(mDisplay, False);
        if (XQueryTree(mDisplay, child, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree(children);
        return parent;
    }
    ::Window Id() const { return mWindow; }
    bool IsOpen() const { return mDisplay != nullptr; }

private:
    Display* mDisplay = nullptr;
    ::Window mWindow = 0;
};

class EditorView : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "editor-view", "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"GUI Size\" transmittedtoprocessor=\"0\"/>\n",
            " instrument_version_generated=\"2.0.2.6369\"");
        // The product's GUI description, found under the module's name.
        std::string path;
        ASSERT_TRUE(Quilvane::Resources::GetInstance()->FindFile(
            Quilvane::stlutils::RemoveExtension(CurrentModuleName()) + "_gui.xml", path, false, true));
        std::ofstream(path) << Quilvane::stlutils::ReadFile(kEditorGui);
        // Two instruments' descriptions for the part slots.
        const std::string folder = Quilvane::Resources::GetInstance()->GetResourcesFolder();
        for (const char* part : {"PartInstrument_gui.xml", "WidePart_gui.xml"})
            std::ofstream(folder + part) << Quilvane::stlutils::ReadFile(std::string(ORVELLA_TEST_DATA_DIR) +
                                                                         "/editor/" + part);
    }

protected:
    void SetUp() override { mController = std::make_unique<EditorController>(); }
    void TearDown() override { mController.reset(); }

    /** createView as the host calls it (from the test's thread). */
    DadarBaseView* Create()
    {
        IPlugView* view = mController->createView("editor");
        return dynamic_cast<DadarBaseView*>(view);
    }
    /** A new editor attached to the host's window, with the host's frame; null (after a
        failure) when that did not work. */
    DadarBaseView* Embedded(const HostWindow& window, FakeFrame& frame)
    {
        EXPECT_TRUE(window.IsOpen()) << "no X display";
        DadarBaseView* view = window.IsOpen() ? Create() : nullptr;
        if (view == nullptr)
            return nullptr;
        view->setFrame(&frame);
        if (view->attached(window.Handle(), kPlatformTypeX11EmbedWindowID) == kResultOk)
            return view;
        ADD_FAILURE() << "not attached";
        view->release();
        return nullptr;
    }
    /** Releases the host's reference and waits until the view is gone. */
    void Release(IPlugView* view)
    {
        view->release();
        EXPECT_TRUE(controllertest::WaitFor([&] { return mController->GetPlugView() == nullptr; }));
    }

    EditorControllerPtr mController;
};

template <class Action>
void OnMessageThread(Action&& action)
{
    CallOnMessageThread(std::forward<Action>(action));
}
} // namespace

TEST_F(EditorView, HostFacingOperations)
{
    DadarBaseView* view = Create();
    ASSERT_NE(view, nullptr);
    // How long the editor took to make is kept for the performance report.
    const auto made = mController->GetPerformanceManager().FindValue("BaseController::createView");
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->first, "ms");
    EXPECT_GE(made->second, 0.0f);
    struct TypeCase
    {
        const char* mType;
        tresult mAnswer;
    };
    for (const TypeCase& c :
         {TypeCase{kPlatformTypeX11EmbedWindowID, kResultOk}, TypeCase{"NSView", kResultFalse},
          TypeCase{"HWND", kResultFalse}, TypeCase{"HIView", kResultFalse}, TypeCase{nullptr, kResultFalse}})
        EXPECT_EQ(view->isPlatformTypeSupported(c.mType), c.mAnswer) << (c.mType != nullptr ? c.mType : "null");

    testsupport::LogLinesCapture capture({"gui"});
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{42}), "HWND"), kResultFalse);
    EXPECT_EQ(view->GetParentWindow(), 0u);
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith("DadarBaseView::attached called with a null parent.").size(), 1u);
        EXPECT_EQ(capture.LinesWith("DadarBaseView::attached called with unsupported type HWND").size(), 1u);
    }

    EXPECT_EQ(view->canResize(), kResultFalse);
    ViewRect size;
    EXPECT_EQ(view->getSize(nullptr), kResultFalse);
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    EXPECT_EQ(size.getWidth(), 400);
    EXPECT_EQ(size.getHeight(), 300);
    // Any proposal becomes the content's own size.
    ViewRect proposal(10, 20, 1000, 1000);
    ASSERT_EQ(view->checkSizeConstraint(&proposal), kResultOk);
    EXPECT_EQ(proposal.left, 10);
    EXPECT_EQ(proposal.top, 20);
    EXPECT_EQ(proposal.getWidth(), 400);
    EXPECT_EQ(proposal.getHeight(), 300);
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kResultFalse);
    Release(view);
}

TEST_F(EditorView, SizeQueriesWithoutContent)
{
    // A view made before any GUI: nothing to measure.
    IPlugView* bare = nullptr;
    OnMessageThread([&] { bare = new DadarBaseView(&mController->ViewHost(), nullptr, nullptr, nullptr, false); });
    ViewRect size;
    EXPECT_EQ(bare->getSize(&size), kResultFalse);
    EXPECT_EQ(bare->checkSizeConstraint(&size), kResultFalse);
    EXPECT_EQ(bare->canResize(), kResultFalse);
    bare->release();
}

// Before any test that renders with OpenGL: the software GL driver leaves state
// of its own unreachable once its contexts are gone, which the check below
// would count.
TEST_F(EditorView, DestroyedWithoutRemovedLeaksNothing)
{
    // In a test program run whole, other files' tests rendered with OpenGL before this one; run a
    // file a process (as CTest runs it), a leak found here is this test's to report.
    if (controllertest::FreshProcessPerFile::EarlierFileRan() && __lsan_do_recoverable_leak_check != nullptr &&
        __lsan_do_recoverable_leak_check() != 0)
        GTEST_SKIP() << "earlier tests of this process left leaks (a software GL driver's once it rendered)";
    HostWindow window;
    ASSERT_TRUE(window.IsOpen()) << "no X display";
    FakeFrame frame;
    IPlugView* view = nullptr;
    OnMessageThread([&] { view = new DadarBaseView(&mController->ViewHost(), nullptr, nullptr, nullptr, false); });
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(window.Handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.mLoop.Pump();
    view->release();
    EXPECT_FALSE(Quilvane::Vst3Platform::IsHostRunLoopAttached());
    EXPECT_TRUE(frame.mLoop.mHandlers.empty());
    if (__lsan_do_recoverable_leak_check != nullptr)
    {
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    }
}

TEST_F(EditorView, EmbedsInTheHostWindowThroughItsRunLoop)
{
    HostWindow window;
    ASSERT_TRUE(window.IsOpen()) << "no X display";
    FakeFrame frame;
    DadarBaseView* view = Create();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);

    for (int cycle = 0; cycle < 20; ++cycle)
    {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(view->attached(window.Handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
        // The host's thread now drives the toolkit through the run loop it offered.
        EXPECT_TRUE(Quilvane::Vst3Platform::IsHostRunLoopAttached());
        EXPECT_FALSE(Quilvane::Vst3Platform::IsOwnMessageThreadRunning());
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        EXPECT_FALSE(frame.mLoop.mTimers.empty());
        frame.mLoop.Pump();
        ASSERT_TRUE(view->isOnDesktop());
        ASSERT_NE(view->getPeer(), nullptr);
        const auto own = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(view->getPeer()->getNativeHandle()));
        EXPECT_EQ(window.ParentOf(own), window.Id());
        EXPECT_EQ(view->GetParentWindow(), window.Id());
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(mController->IsGUIVisible());

        ASSERT_EQ(view->removed(), kResultOk);
        EXPECT_FALSE(view->isOnDesktop());
        EXPECT_EQ(view->GetParentWindow(), 0u);
        EXPECT_FALSE(Quilvane::Vst3Platform::IsHostRunLoopAttached());
        EXPECT_TRUE(frame.mLoop.mHandlers.empty());
        EXPECT_TRUE(frame.mLoop.mTimers.empty());
        EXPECT_FALSE(mController->IsGUIVisible());
        // Our own message thread runs the toolkit again.
        EXPECT_TRUE(Quilvane::Vst3Platform::IsOwnMessageThreadRunning());
    }
    Release(view);
}

// Whether the editor shows is looked at on its window's frames, with no timer of its own; once
// the view leaves the host's window no frame comes any more, so the removal tells it at once.
TEST_F(EditorView, ItsFramesTellWhetherTheEditorShowsAndTheRemovalTellsItAtOnce)
{
    HostWindow window;
    FakeFrame frame;
    DadarBaseView* view = Embedded(window, frame);
    ASSERT_NE(view, nullptr);
    const auto framesUntil = [&](bool shown) {
        return controllertest::WaitFor([&] {
            frame.mLoop.Pump();
            return view->IsEditorVisible() == shown && mController->IsGUIVisible() == shown;
        });
    };
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        SCOPED_TRACE(cycle);
        EXPECT_TRUE(framesUntil(true));
        view->setVisible(false);
        EXPECT_TRUE(framesUntil(false)) << "hidden";
        view->setVisible(true);
        EXPECT_TRUE(framesUntil(true)) << "shown again";
    }
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(view->IsEditorVisible()) << "no frame comes after the removal";
    Release(view);
}

// While the editor rests, its frames look every 100 ms whether it shows and has the focus: for
// a view embedded in a host's window that asks the display server nothing (no window manager
// marks a child window minimised, and no window of the toolkit's has had the focus), yet a
// hidden view is still seen at once.
TEST_F(EditorView, LookingWhetherTheEmbeddedEditorShowsAsksTheDisplayServerNothing)
{
    HostWindow window;
    FakeFrame frame;
    DadarBaseView* view = Embedded(window, frame);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(controllertest::WaitFor([&] {
        frame.mLoop.Pump();
        return view->IsEditorVisible();
    }));
    ASSERT_FALSE(juce::Process::isForegroundProcess()) << "no window of the toolkit's has the focus here";
    unsigned long asked = 0;
    OnMessageThread([&] {
        ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
        const unsigned long before = XNextRequest(display);
        for (int look = 0; look < 20; ++look)
            view->CheckShownAndFocused();
        asked = XNextRequest(display) - before;
    });
    EXPECT_EQ(asked, 0u) << "requests to the display server";
    EXPECT_TRUE(view->IsEditorVisible());
    EXPECT_FALSE(view->IsKeyWindow());
    OnMessageThread([&] {
        view->setVisible(false);
        view->CheckShownAndFocused();
    });
    EXPECT_FALSE(view->IsEditorVisible()) << "hidden";
    EXPECT_FALSE(mController->IsGUIVisible());
    OnMessageThread([&] {
        view->setVisible(true);
        view->CheckShownAndFocused();
    });
    EXPECT_TRUE(view->IsEditorVisible()) << "shown again";
    Release(view);
}

// The root's size check runs on the window's frames, with no timer of its
// own: a height asked for (on arrival, or again later) is applied by the
// frames that follow.
TEST_F(EditorView, ItsFramesRunTheRootsSizeCheckWithNoTimerOfItsOwn)
{
    HostWindow window;
    FakeFrame frame;
    DadarBaseView* view = Embedded(window, frame);
    ASSERT_NE(view, nullptr);
    auto* root = dynamic_cast<DadarViewComp*>(view->GetRoot());
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->GetSizeUpdater(), nullptr);
    // The height the check applies: the design's, or the room on the display when that is less.
    const auto fitting = [&] { return std::min(root->GetDesignHeight(), root->GetAvailableHeight()); };
    const auto framesApply = [&] {
        return controllertest::WaitFor([&] {
            frame.mLoop.Pump();
            return !root->IsSizeApplyRequested();
        });
    };
    const auto rootHeight = [&] {
        int height = 0;
        int expected = 0;
        OnMessageThread([&] {
            height = root->getHeight();
            expected = fitting();
        });
        return std::make_pair(height, expected);
    };
    EXPECT_TRUE(framesApply()) << "the height asked for on arrival";
    {
        const auto [height, expected] = rootHeight();
        EXPECT_EQ(height, expected) << "after the arrival";
    }
    for (int again = 0; again < 2; ++again)
    {
        SCOPED_TRACE(again);
        // Off its height first, so that only an applied size brings it back.
        OnMessageThread([&] {
            root->setSize(root->getWidth(), fitting() - 40 - 20 * again);
            root->RequestSizeApply();
        });
        EXPECT_TRUE(framesApply());
        const auto [height, expected] = rootHeight();
        EXPECT_EQ(height, expected);
    }
    EXPECT_FALSE(root->GetSizeUpdater()->isTimerRunning(0));
    EXPECT_FALSE(root->GetSizeUpdater()->isTimerRunning(1));
    ASSERT_EQ(view->removed(), kResultOk);
    Release(view);
}

// In NKS hosts the frames' size checks wait about a second after the view's
// arrival and after each layout before they run again.
TEST_F(EditorView, InNksHostsTheFramesSizeChecksWaitForTheLayoutToSettle)
{
    // The GUI is built once, then the host is an NKS one for the view that follows.
    Release(Create());
    OnMessageThread([&] {
        auto* builder = dynamic_cast<ui::UIBuilder*>(mController->GetSlotRecord(0).mInstrumentUI.get());
        ASSERT_NE(builder, nullptr);
        builder->SetNksHost(true);
    });
    HostWindow window;
    FakeFrame frame;
    using Clock = std::chrono::steady_clock;
    struct Start
    {
        const char* mWhat;
        bool mLayout;
    };
    DadarBaseView* view = nullptr;
    DadarViewComp* root = nullptr;
    for (const Start& start : {Start{"the arrival", false}, Start{"a layout", true}, Start{"a second layout", true}})
    {
        SCOPED_TRACE(start.mWhat);
        Clock::time_point from;
        OnMessageThread([&] {
            if (start.mLayout)
                root->LayoutChildren();
            from = Clock::now();
        });
        if (!start.mLayout)
        {
            from = Clock::now();
            view = Embedded(window, frame);
            ASSERT_NE(view, nullptr);
            root = dynamic_cast<DadarViewComp*>(view->GetRoot());
            ASSERT_NE(root, nullptr);
        }
        OnMessageThread([&] { root->RequestSizeApply(); });
        // Frames for half the wait: no check runs.
        const auto half = from + std::chrono::milliseconds(500);
        while (Clock::now() < half)
        {
            frame.mLoop.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        bool requested = false;
        OnMessageThread([&] { requested = root->IsSizeApplyRequested(); });
        EXPECT_TRUE(requested) << "a check ran before the layout settled";
        // Then the checks run again.
        EXPECT_TRUE(controllertest::WaitFor([&] {
            frame.mLoop.Pump();
            return !root->IsSizeApplyRequested();
        })) << "no check after the layout settled";
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count(), 900);
    }
    ASSERT_EQ(view->removed(), kResultOk);
    Release(view);
}

TEST_F(EditorView, DestroyedWithoutRemovedLeavesTheWindowAndTheRunLoop)
{
    HostWindow window;
    FakeFrame frame;
    DadarBaseView* view = Embedded(window, frame);
    ASSERT_NE(view, nullptr);
    frame.mLoop.Pump();
    // The host drops the view while it is still embedded.
    view->release();
    EXPECT_EQ(mController->GetPlugView(), nullptr);
    EXPECT_FALSE(Quilvane::Vst3Platform::IsHostRunLoopAttached());
    EXPECT_TRUE(frame.mLoop.mHandlers.empty());
    EXPECT_TRUE(frame.mLoop.mTimers.empty());
    EXPECT_EQ(frame.mLoop.mRefs.load(), 1u);
    // The GUI stays the controller's, ready for the next editor.
    EXPECT_NE(mController->GetRootView(), nullptr);
    bool rootFree = false;
    OnMessageThread([&] {
        rootFree = mController->GetRootView()->GetBaseView() == nullptr &&
                   mController->GetRootView()->getParentComponent() == nullptr;
    });
    EXPECT_TRUE(rootFree);
}

TEST_F(EditorView, TerminateWithAnOpenEditorLeavesTheViewSafe)
{
    HostWindow window;
    FakeFrame frame;
    DadarBaseView* view = Embedded(window, frame);
    ASSERT_NE(view, nullptr);
    // The host terminates before it closes the editor: the view lets go of the GUI...
    EXPECT_EQ(mController->terminate(), kResultOk);
    EXPECT_EQ(mController->GetRootView(), nullptr);
    EXPECT_EQ(view->GetRoot(), nullptr);
    ViewRect size;
    EXPECT_EQ(view->getSize(&size), kResultFalse);
    // ... and is removed and released afterwards without touching what went.
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();
    EXPECT_FALSE(Quilvane::Vst3Platform::IsHostRunLoopAttached());
}

TEST_F(EditorView, SecondEditorReusesTheBuiltGui)
{
    DadarBaseView* first = Create();
    ASSERT_NE(first, nullptr);
    DadarViewComp* root = mController->GetRootView();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(first->IsGuiLoaded());
    EXPECT_EQ(first->GetRoot(), root);
    Release(first);

    DadarBaseView* second = Create();
    ASSERT_NE(second, nullptr);
    // No new build: the same root, handed over as built.
    EXPECT_EQ(mController->GetRootView(), root);
    EXPECT_TRUE(second->IsGuiLoaded());
    EXPECT_EQ(second->GetRoot(), root);
    Release(second);
}

TEST_F(EditorView, TwoViewsAtOnceShareNothingFreed)
{
    DadarBaseView* first = Create();
    DadarBaseView* second = Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The newer view has the GUI; the older one let go of it.
    EXPECT_EQ(second->GetRoot(), mController->GetRootView());
    EXPECT_EQ(first->GetRoot(), nullptr);
    EXPECT_EQ(first->removed(), kResultOk);
    first->release();
    // The older view's end does not make the controller forget the newer one.
    EXPECT_TRUE(controllertest::WaitFor([&] { return mController->GetPlugView() == second; }));
    Release(second);
}

TEST_F(EditorView, QueuedOperationsRunOnceInOrder)
{
    std::vector<int> order;
    CallOnMessageThread([&] {
        for (int i = 1; i <= 3; ++i)
            mController->AddEditorOperation([&order, i]() { order.push_back(i); });
    });
    DadarBaseView* view = Create();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(mController->GetPendingEditorOperationCount(), 0u);
    Release(view);
    view = Create();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    Release(view);
}

TEST_F(EditorView, FailingOperationStaysQueuedAndTheViewIsReturned)
{
    std::vector<int> order;
    CallOnMessageThread([&] {
        mController->AddEditorOperation([&order]() { order.push_back(1); });
        mController->AddEditorOperation([]() { throw std::runtime_error("not now"); });
        mController->AddEditorOperation([&order]() { order.push_back(3); });
    });
    testsupport::LogLinesCapture capture({"internal"});
    DadarBaseView* view = Create();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(order, (std::vector<int>{1}));
    EXPECT_EQ(mController->GetPendingEditorOperationCount(), 2u);
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith("exception caught when creating view :not now").size(), 1u);
    }
    Release(view);
}

TEST_F(EditorView, ResourcesVersionIsCheckedAgainstThePluginVersion)
{
    // The installed resources say "2.0.2.6369": no message.
    DadarBaseView* view = Create();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(mController->GetResourcesVersion(), kProductVersion);
    std::string text;
    CallOnMessageThread([&] { text = mController->GetGUIErrorText(0); });
    EXPECT_EQ(text, "");
    Release(view);

    // Any difference is reported with both versions.
    mController->SetResourcesVersion("2.0.2.6368");
    CallOnMessageThread([&] {
        mController->LoadGUI(false);
        text = mController->GetGUIErrorText(0);
    });
    EXPECT_EQ(text, "The instrument version (2.0.2.6369) does not match its resources version (2.0.2.6368).\n\n"
                    "To resolve this issue:\n"
                    "- Open the Quilvane Ludrin and go to 'My Preferences > 'Folders'\n"
                    "- Make sure the VST paths matches the plugin folder defined in your DAW.\n"
                    "- Reinstall the instrument from the Quilvane Ludrin with the 'Reinstall' button.");
    // A slot without builder has no text to give.
    CallOnMessageThread([&] { EXPECT_THROW(mController->GetGUIErrorText(2), std::runtime_error); });
}

TEST_F(EditorView, StoredGuiSizeIsApplied)
{
    const std::optional<std::uint32_t> size = mController->GetGeneralParamId(6, 0);
    ASSERT_TRUE(size.has_value());
    CallOnMessageThread([&] {
        Preferences& preferences = mController->GetSlotRecord(0).mPreferences;
        preferences.SetFloat("GUI Size", 0.75f);
        preferences.Save();
    });
    DadarBaseView* view = Create();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(controllertest::WaitFor([&] { return mController->GetParamFloat(*size) == 0.75f; }));
    Release(view);
}

TEST_F(EditorView, UnsupportedRateShowsItsNoticeWithTheEditor)
{
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 8000.0};
    mController->setupProcessing(setup);
    ASSERT_FALSE(mController->IsSampleRateSupported());
    DadarBaseView* view = Create();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(controllertest::WaitFor([&] { return mController->GetUnsupportedRateNotice().mVisible; }));
    Release(view);
}

TEST_F(EditorView, KeyboardShortcuts)
{
    DadarBaseView* view = Create();
    ASSERT_NE(view, nullptr);
    int escapes = 0;
    CallOnMessageThread([&] {
        ui::SignalInfo info;
        ASSERT_TRUE(view->GetRoot()->GetSignal("KeyPressedEchap", info));
        boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&escapes] { ++escapes; });
    });
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        juce::KeyPress mKey;
        bool mConsumed;
        int mEscapes;
        const char* mWhat;
    };
    const Case cases[] = {
        {juce::KeyPress(juce::KeyPress::escapeKey), true, 1, "escape"},
        {juce::KeyPress(juce::KeyPress::escapeKey, shift, 0), false, 1, "shift+escape"},
        {juce::KeyPress(juce::KeyPress::escapeKey, ctrl, 0), false, 1, "ctrl+escape"},
        {juce::KeyPress('+', ctrl, '+'), true, 1, "zoom in"},
        {juce::KeyPress(juce::KeyPress::numberPadAdd, ctrl, '+'), true, 1, "keypad zoom in"},
        {juce::KeyPress('+', ctrl | shift, '+'), true, 1, "shift zoom in"},
        {juce::KeyPress('-', ctrl, '-'), true, 1, "zoom out"},
        {juce::KeyPress('+', 0, '+'), false, 1, "plus alone"},
        {juce::KeyPress('z', ctrl, 'z'), false, 1, "undo in a plug-in host"},
        {juce::KeyPress('y', ctrl, 'y'), false, 1, "redo in a plug-in host"},
        {juce::KeyPress('F', ctrl, 'f'), true, 1, "search"},
        {juce::KeyPress('r', shift, 'R'), false, 1, "rebuild outside debug mode"},
    };
    for (const Case& c : cases)
    {
        bool consumed = false;
        CallOnMessageThread([&] { consumed = view->keyPressed(c.mKey); });
        EXPECT_EQ(consumed, c.mConsumed) << c.mWhat;
        EXPECT_EQ(escapes, c.mEscapes) << c.mWhat;
    }
    Release(view);
}

TEST_F(EditorView, UndoMessageCutsLongNames)
{
    EXPECT_EQ(DadarBaseView::MakeUndoRedoMessage("Cutoff", true), "\"Cutoff\" Undone !");
    EXPECT_EQ(DadarBaseView::MakeUndoRedoMessage("Cutoff", false), "\"Cutoff\" Redone !");
    const std::string message = DadarBaseView::MakeUndoRedoMessage(std::string(200, 'n'), true);
    EXPECT_EQ(message, "\"" + std::string(146, 'n') + "...\" Undone !");
}

TEST_F(EditorView, ARebuildRequestRebuildsAfterItsDelayAndKeepsTheParameterBindings)
{
    DadarBaseView* view = Create();
    ASSERT_NE(view, nullptr);
    CallOnMessageThread([&] {
        mController->GetRootViewComponent()->getProperties().set("first build", true);
        ui::UIBuilder::RequestRebuild(view);
    });
    const auto rebuilt = [this] {
        bool result = false;
        CallOnMessageThread(
            [&] { result = !mController->GetRootViewComponent()->getProperties().contains("first build"); });
        return result;
    };
    const auto requested = std::chrono::steady_clock::now();
    while (!rebuilt() && std::chrono::steady_clock::now() - requested < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(rebuilt());
    EXPECT_GE(std::chrono::steady_clock::now() - requested, std::chrono::milliseconds(200));

    // The new page's fader follows its parameter as the first one did.
    CallOnMessageThread([&] {
        EXPECT_EQ(view->GetRoot(), mController->GetRootView());
        mController->setParamNormalized(1, 0.75);
    });
    float shown = -1.0f;
    const auto changed = std::chrono::steady_clock::now();
    while (std::abs(shown - 0.75f) > 0.01f && std::chrono::steady_clock::now() - changed < std::chrono::seconds(10))
    {
        CallOnMessageThread([&] {
            auto* fader = dynamic_cast<Quilvane::JuceQuilvaneLib::Slider*>(
                mController->GetRootViewComponent()->FindChild("Notes Fader", true));
            shown = fader != nullptr ? fader->GetDisplayedValue() : -2.0f;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NEAR(shown, 0.75f, 0.01f);
    Release(view);
}

TEST_F(EditorView, TheGuiSizeParameterSwitchesTheRootBetweenItsResolutions)
{
    // The build adds the description's folder to the resource folders; the next tests
    // find their product where it was.
    Quilvane::Resources& resources = *Quilvane::Resources::GetInstance();
    const std::string folder = resources.GetResourcesFolder();
    mController->SetGUIDescriptionPath(std::string(ORVELLA_TEST_DATA_DIR) + "/editor/resolutions_gui.xml");
    const std::optional<std::uint32_t> size = mController->GetGeneralParamId(6, 0);
    ASSERT_TRUE(size.has_value());
    CallOnMessageThread([&] {
        ASSERT_TRUE(mController->LoadGUI(false));
        // The build's timings reach the controller's performance manager.
        EXPECT_TRUE(mController->GetPerformanceManager().FindValue("UIBuilder::BuildUI").has_value());
        ui::SmartComponent* root = mController->GetRootViewComponent();
        const auto set = [&](std::int32_t source, float value) {
            mController->HostParams().SetParamDataNow(source, *size, ParamValue(value));
        };
        // At 50 % the root keeps the layout of the reference (last) size and is
        // shown scaled: the whole GUI at half its size.
        set(kSourceController, 0.0f);
        EXPECT_EQ(root->getBoundsInParent().getWidth(), 200);
        EXPECT_EQ(root->getBoundsInParent().getHeight(), 150);
        EXPECT_EQ(root->getWidth(), 400);
        EXPECT_EQ(root->getHeight(), 300);
        // Only the controller's own changes resize: the host's and the hardware's do not.
        for (const std::int32_t source : {kSourceHost, kSourceHardware})
        {
            set(source, 1.0f);
            EXPECT_EQ(root->getBoundsInParent().getWidth(), 200) << "source " << source;
        }
        set(kSourceController, 0.9f);
        EXPECT_EQ(root->getBoundsInParent().getWidth(), 400);
        EXPECT_EQ(root->getBoundsInParent().getHeight(), 300);
        EXPECT_EQ(root->getWidth(), 400);
        EXPECT_EQ(root->getHeight(), 300);
    });
    resources.SetResourcesFolder(folder);
}

TEST_F(EditorView, PartViewLendsItsToolbarToTheMainEditor)
{
    DadarBaseView* view = Create();
    ASSERT_NE(view, nullptr);
    CallOnMessageThread([&] {
        auto* main = dynamic_cast<ui::UIBuilder*>(mController->GetSlotRecord(0).mInstrumentUI.get());
        ASSERT_NE(main, nullptr);
        ui::SmartComponent* holder = main->FindComponent("Slot 1 Toolbar_Specific");
        ui::SmartComponent* container = main->FindComponent("Slot 1 View");
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(container, nullptr);

        ASSERT_TRUE(mController->LoadSlotGUI(1, "PartInstrument", false, false));
        auto* part = dynamic_cast<ui::UIBuilder*>(mController->GetSlotRecord(1).mInstrumentUI.get());
        ASSERT_NE(part, nullptr);
        // The part's builder reaches the main editor under "View Component".
        EXPECT_EQ(part->GetShared().mComponents["View Component"], mController->GetRootView());
        ui::SmartComponent* toolbar = part->FindComponent("Toolbar_Specific");
        ASSERT_NE(toolbar, nullptr);
        EXPECT_EQ(toolbar->getParentComponent(), holder);
        // No child entries: no width, a quarter of its height from the right edge.
        EXPECT_EQ(toolbar->getBounds(), juce::Rectangle<int>(390, 0, 0, 40));
        EXPECT_FALSE(part->FindComponent("toolbarfile")->isVisible());
        EXPECT_EQ(container->GetChildEntries().size(), 1u);
        EXPECT_TRUE(mController->IsSlotGUIVisible(1));

        // Unloading gives the toolbar back before the part's builder goes.
        EXPECT_TRUE(mController->UnloadSlotGUI(1, true));
        EXPECT_EQ(mController->GetSlotRecord(1).mInstrumentUI, nullptr);
        EXPECT_EQ(holder->getNumChildComponents(), 0);
        EXPECT_TRUE(holder->GetChildEntries().empty());
        EXPECT_TRUE(container->GetChildEntries().empty());
        EXPECT_FALSE(mController->IsSlotGUIVisible(1));
        // A slot without builder: nothing but the flags.
        EXPECT_FALSE(mController->UnloadSlotGUI(2, true));

        // A toolbar wider than its place is still placed, and reported.
        EXPECT_FALSE(mController->LoadSlotGUI(1, "WidePart", false, false));
        auto* wide = dynamic_cast<ui::UIBuilder*>(mController->GetSlotRecord(1).mInstrumentUI.get());
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(wide->FindComponent("Toolbar_Specific")->getParentComponent(), holder);
        // An instrument without a description builds nothing.
        EXPECT_FALSE(mController->LoadSlotGUI(2, "Absent", false, false));
    });
    Release(view);
}

namespace
{
template <class Signature, class Recorder>
void ListenTo(ui::SmartComponent& component, const std::string& name, Recorder recorder)
{
    ui::SignalInfo info;
    ASSERT_TRUE(component.GetSignal(name, info)) << name;
    boost::any_cast<ui::SignalOf<Signature>*>(info.mObject)->connect(recorder);
}
} // namespace

TEST_F(EditorView, RefreshingAPartShowsItsSplashUntilItsNewViewIsBuilt)
{
    // A preset put an instrument into part 1; its description is installed under its display name.
    const std::uint32_t instrument = Quilvane::JuceQuilvaneLib::InstrumentCatalog::IndexFromName("Orvella");
    ASSERT_NE(instrument, 0u);
    const std::string text = Quilvane::JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(instrument, true);
    std::ofstream(Quilvane::Resources::GetInstance()->GetResourcesFolder() + text + "_gui.xml")
        << Quilvane::stlutils::ReadFile(std::string(ORVELLA_TEST_DATA_DIR) + "/editor/PartInstrument_gui.xml");
    mController->GetPresetManager()->mCurrentParts.assign(2, Quilvane::JuceQuilvaneLib::PresetDataId());
    mController->GetPresetManager()->mCurrentParts[0].instrumentIndex = static_cast<std::int32_t>(instrument);

    DadarBaseView* view = Create();
    ASSERT_NE(view, nullptr);
    std::vector<std::string> events;
    const ui::UIBuilder* firstBuild = nullptr;
    CallOnMessageThread([&] {
        DadarViewComp& root = *mController->GetRootView();
        ListenTo<void(int)>(root, "CurrentSlotEdited",
                            [&events](int slot) { events.push_back("edited " + std::to_string(slot)); });
        ListenTo<void(const std::string&)>(root, "CurrentGuiVariation", [&events](const std::string& splash) {
            events.push_back("splash " + splash);
        });
        ListenTo<void()>(root, "SlotLoaded", [&events] { events.push_back("loaded"); });

        // A message posted before the refresh runs while the splash is up, before the build.
        juce::MessageManager::callAsync([&events, this] {
            events.push_back(std::string("posted, part view ") +
                             (mController->GetSlotRecord(1).mInstrumentUI != nullptr ? "built" : "absent"));
        });
        mController->RefreshPartGUI(1);
        firstBuild = dynamic_cast<ui::UIBuilder*>(mController->GetSlotRecord(1).mInstrumentUI.get());
        EXPECT_NE(firstBuild, nullptr);
        EXPECT_TRUE(mController->IsSlotGUIVisible(1));

        // The same instrument again: nothing is rebuilt, the signals still go out.
        mController->RefreshPartGUI(1);
        EXPECT_EQ(dynamic_cast<ui::UIBuilder*>(mController->GetSlotRecord(1).mInstrumentUI.get()), firstBuild);
        // Only parts 1 and 2 have views of their own; an empty part has none to refresh.
        mController->RefreshPartGUI(0);
        mController->RefreshPartGUI(2);
        mController->RefreshPartGUI(3);
    });
    const std::string splash = "splash images/instrument_splash/Orvella.jpg";
    EXPECT_EQ(events, (std::vector<std::string>{"edited 1", splash, "posted, part view absent", "loaded", "splash ",
                                                "edited 1", "loaded", "splash "}));
    Release(view);
}
