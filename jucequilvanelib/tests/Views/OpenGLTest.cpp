// The root view's OpenGL context under a virtual X server with Mesa's
// software GL: the first frame, the window paint query, release, the version
// check's fallback, frame statistics, and the order in which the views and
// the context may be destroyed.

#include "ViewsTestSupport.h"

#include "../OpenGLLeakSuppressions.h"
#include "DeclarativeUI/IOpenGLBackground.h"
#include "debug/PerformanceManagerImpl.h"

#include <algorithm>
#include <atomic>

#include <mutex>

// Present in sanitizer builds only.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace viewstest
{
namespace
{
/** With the leak checker: nothing of the views is left unreachable. The GL
    driver's own state stays reachable while the display is open, which is
    why the check runs here rather than at exit. */
void ExpectNoLeaks()
{
    if (__lsan_do_recoverable_leak_check != nullptr)
    {
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    }
}

namespace perf = Quilvane::JuceQuilvaneLib::Performance;

/** The real manager, keeping a copy of every frame record pushed. */
class FakePerformanceManager : public perf::PerformanceManagerImpl
{
public:
    bool PushRenderStatistics(const perf::OpenGLStatistics& statistics) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStatistics.push_back(statistics);
        }
        return PerformanceManagerImpl::PushRenderStatistics(statistics);
    }
    std::vector<perf::OpenGLStatistics> Statistics()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mStatistics;
    }

private:
    std::mutex mMutex;
    std::vector<perf::OpenGLStatistics> mStatistics;
};

/** A root, a builder and a base view shown on the desktop. */
class OpenGLTest : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("plain.xml")) << mBuilder->GetBuildError();
        MakeBaseView();
        mView->addToDesktop(0);
        mView->setVisible(true);
        ASSERT_TRUE(RunMessageLoopUntil([this] { return mView->isShowing(); }, 5000));
    }

    /** Attaches the context and waits for its first frame. */
    bool StartAndWaitForFrame()
    {
        mRoot->AttachOpenGLContext();
        return RunMessageLoopUntil([this] {
            mView->repaint();
            return mRoot->HasRenderedFrame() && !mView->GetOpenGLVersion().empty();
        });
    }
};

TEST_F(OpenGLTest, FirstFrameEndsTheSoftwarePaintAndReleaseBringsItBack)
{
    FakePerformanceManager performance;
    mRoot->SetPerformanceManager(&performance);
    EXPECT_TRUE(mView->NeedsSoftwarePaint(1.0f));
    ASSERT_TRUE(StartAndWaitForFrame());
    EXPECT_TRUE(mRoot->HasOpenGLContext());
    EXPECT_EQ(mRoot->GetQuilvaneContext().mContext, mRoot->GetOpenGLContext());
    EXPECT_EQ(mRoot->GetQuilvaneContext().mOwner, mRoot.get());
    EXPECT_FALSE(mView->NeedsSoftwarePaint(1.0f));
    EXPECT_GE(mView->GetOpenGLVersion().front(), '2') << mView->GetOpenGLVersion();
    const auto versionLines = mLog.LinesWith("Found OpenGl version : ");
    ASSERT_EQ(versionLines.size(), 1u);
    EXPECT_NE(versionLines[0].find(std::string("Found OpenGl version : ") + mView->GetOpenGLVersion().front()),
              std::string::npos);
    EXPECT_EQ(mLog.LinesWith("[Images] Total Loading time : ").size(), 1u);

    // Each frame's record: the first has no interval; the view's own pass is
    // the frame's measured work; the GPU time of the drawing arrives frames
    // later from the driver's timer queries, and with it "First onscreen paint".
    ASSERT_TRUE(RunMessageLoopUntil([&] {
        mView->repaint();
        const auto frames = performance.Statistics();
        return std::any_of(frames.begin(), frames.end(), [](const auto& frame) { return frame.mGpu > 0.0f; });
    }));
    const auto statistics = performance.Statistics();
    ASSERT_GE(statistics.size(), 2u);
    EXPECT_EQ(statistics.front().mFrameInterval, 0.0f);
    EXPECT_GT(statistics[1].mFrameInterval, 0.0f);
    for (const auto& frame : statistics)
    {
        EXPECT_GE(frame.mRenderOpenGL, 0.0f);
        EXPECT_EQ(frame.mFrameTime, frame.mRenderOpenGL);
        EXPECT_EQ(frame.mMessageLockWait, 0.0f);
        EXPECT_EQ(frame.mRepaint, 0.0f);
        EXPECT_EQ(frame.mSwapBuffers, 0.0f);
        EXPECT_GE(frame.mGpu, 0.0f);
    }
    EXPECT_EQ(statistics.front().mGpu, 0.0f);
    EXPECT_TRUE(performance.FindValue("First onscreen paint").has_value());

    mRoot->ReleaseOpenGLContext();
    EXPECT_FALSE(mRoot->HasOpenGLContext());
    EXPECT_EQ(mRoot->GetQuilvaneContext().mContext, nullptr);
    EXPECT_TRUE(mView->NeedsSoftwarePaint(1.0f));
    mRoot->SetPerformanceManager(nullptr);
}

TEST_F(OpenGLTest, TheVersionAppliedAgainAsksForNoFrame)
{
    FakePerformanceManager performance;
    mRoot->SetPerformanceManager(&performance);
    ASSERT_TRUE(StartAndWaitForFrame());
    // The frames asked for so far have come once none came for 300 ms.
    std::size_t frames = 0;
    ASSERT_TRUE(RunMessageLoopUntil([&] {
        const std::size_t before = performance.Statistics().size();
        RunMessageLoop(300);
        frames = performance.Statistics().size();
        return frames == before;
    }));
    ASSERT_GE(frames, 1u);
    // Nothing it applies changes: no frame follows (each is a whole window
    // drawn and copied).
    mRoot->ApplyOpenGLVersion(mView->GetOpenGLVersion());
    EXPECT_FALSE(RunMessageLoopUntil([&] { return performance.Statistics().size() > frames; }, 1000));
    // A repaint still brings one.
    mView->repaint();
    EXPECT_TRUE(RunMessageLoopUntil([&] { return performance.Statistics().size() > frames; }, 5000));
    mRoot->ReleaseOpenGLContext();
    mRoot->SetPerformanceManager(nullptr);
}

class CountingBackground : public Quilvane::JuceQuilvaneLib::IOpenGLBackground
{
public:
    void RenderBackground() override
    {
        // The fixed-function pass: the projection was reset and blending is on.
        GLint depth = 0;
        juce::gl::glGetIntegerv(juce::gl::GL_PROJECTION_STACK_DEPTH, &depth);
        mPushed = depth >= 2;
        mBlending = juce::gl::glIsEnabled(juce::gl::GL_BLEND) == juce::gl::GL_TRUE;
        ++mCalls;
    }
    std::atomic<int> mCalls{0};
    std::atomic<bool> mPushed{false};
    std::atomic<bool> mBlending{false};
};

TEST_F(OpenGLTest, BackgroundRendersContinuouslyAtMostAtTheFrameRate)
{
    CountingBackground background;
    FakePerformanceManager performance;
    mRoot->SetOpenGLBackground(&background);
    mRoot->SetPerformanceManager(&performance);
    mRoot->SetFrameRate(20);
    ASSERT_TRUE(StartAndWaitForFrame());
    // Without any repaint, frames go on while a background is set.
    const int before = background.mCalls.load();
    EXPECT_TRUE(RunMessageLoopUntil([&] { return background.mCalls.load() >= before + 5; }));
    EXPECT_TRUE(background.mPushed.load());
    EXPECT_TRUE(background.mBlending.load());
    mRoot->ReleaseOpenGLContext();
    // Frame starts are at least one interval (50 ms) apart; only frames that
    // carry a component repaint are not held back.
    int early = 0;
    const auto frames = performance.Statistics();
    for (std::size_t frame = 1; frame < frames.size(); ++frame)
        early += frames[frame].mFrameInterval < 49.0f ? 1 : 0;
    EXPECT_LE(early, 2);
    mRoot->SetOpenGLBackground(nullptr);
    mRoot->SetPerformanceManager(nullptr);
}

TEST_F(OpenGLTest, WhileTheBaseViewRefusesNoFrameIsRendered)
{
    class RefusingView : public ui::BaseView
    {
    public:
        using BaseView::BaseView;
        bool CanRenderOpenGL() override { return false; }
    };
    mView.reset();
    auto refusing = std::make_unique<RefusingView>(mBuilder.get(), mRoot.get(), true);
    refusing->setSize(400, 300);
    mRoot->SetBaseView(refusing.get());
    refusing->addToDesktop(0);
    refusing->setVisible(true);
    mView = std::move(refusing);
    mRoot->AttachOpenGLContext();
    ASSERT_TRUE(RunMessageLoopUntil([this] { return !mView->GetOpenGLVersion().empty(); }));
    RunMessageLoop(200);
    EXPECT_FALSE(mRoot->HasRenderedFrame());
    EXPECT_TRUE(mView->NeedsSoftwarePaint(1.0f));
}

TEST_F(OpenGLTest, VersionCheckKeepsGl2AndFallsBackOtherwise)
{
    struct Case
    {
        const char* mVersion;
        bool mKeeps;
        const char* mLine;
    };
    const Case cases[] = {
        {"1.4 Mesa", false, "Found OpenGl version : 1"},
        {"", false, "glGetString returned nullptr"},
        {"2.1 Mesa", true, "Found OpenGl version : 2"},
        {"4.5 (Compatibility Profile) Mesa", true, "Found OpenGl version : 4"},
    };
    for (const Case& c : cases)
    {
        mRoot->AttachOpenGLContext();
        ASSERT_TRUE(mRoot->HasOpenGLContext());
        mLog.Clear();
        mRoot->ApplyOpenGLVersion(c.mVersion);
        EXPECT_EQ(mRoot->HasOpenGLContext(), c.mKeeps) << c.mVersion;
        EXPECT_EQ(mRoot->GetQuilvaneContext().mContext == nullptr, !c.mKeeps);
        EXPECT_EQ(mLog.LinesWith(c.mLine).size(), 1u) << c.mVersion;
        if (c.mVersion[0] != '\0')
        {
            EXPECT_EQ(mView->GetOpenGLVersion(), c.mVersion);
        }
        // The render thread's own, later report of a context given up changes nothing.
        RunMessageLoop(50);
        mRoot->ReleaseOpenGLContext();
    }
}

TEST_F(OpenGLTest, BaseViewNotOnTheDesktopFallsBackAtOnce)
{
    mView->removeFromDesktop();
    mRoot->AttachOpenGLContext();
    EXPECT_FALSE(mRoot->HasOpenGLContext());
    EXPECT_EQ(mLog.LinesWith("glGetString returned nullptr").size(), 1u);
}

TEST_F(OpenGLTest, AttachWithoutBaseViewDoesNothing)
{
    ui::ViewComp root("View Component");
    root.AttachOpenGLContext();
    EXPECT_FALSE(root.HasOpenGLContext());
    EXPECT_TRUE(root.canRenderFrame());
}

TEST_F(OpenGLTest, FrameRateAndPixelFormatApplyToARunningContext)
{
    ASSERT_TRUE(StartAndWaitForFrame());
    mRoot->SetFrameRate(0);
    EXPECT_EQ(mRoot->GetFrameIntervalMilliseconds(), 0);
    mRoot->SetFrameRate(30);
    EXPECT_EQ(mRoot->GetFrameIntervalMilliseconds(), 33);
    mRoot->SetMultisampling(true);
    mRoot->ApplyPixelFormat();
    ASSERT_TRUE(mRoot->HasOpenGLContext());
    EXPECT_TRUE(mRoot->GetOpenGLContext()->isAttached());
    EXPECT_EQ(mRoot->GetOpenGLContext()->getTargetComponent(), mView.get());
    EXPECT_TRUE(RunMessageLoopUntil([this] {
        mView->repaint();
        return mRoot->HasRenderedFrame();
    }));
}

TEST_F(OpenGLTest, BaseViewDestroyedFirstReleasesTheContext)
{
    ASSERT_TRUE(StartAndWaitForFrame());
    mView.reset();
    EXPECT_FALSE(mRoot->HasOpenGLContext());
    EXPECT_EQ(mRoot->GetBaseView(), nullptr);
    EXPECT_EQ(mRoot->getParentComponent(), nullptr);
    EXPECT_TRUE(mRoot->canRenderFrame());
    // The root survives and goes into the next base view.
    MakeBaseView();
    EXPECT_EQ(mRoot->getParentComponent(), mView.get());
    mView->addToDesktop(0);
    mView->setVisible(true);
    ASSERT_TRUE(StartAndWaitForFrame());
    mView.reset();
    mBuilder.reset();
    mRoot.reset();
    ExpectNoLeaks();
}

TEST_F(OpenGLTest, RootDestroyedFirstStopsRenderingBeforeItGoes)
{
    ASSERT_TRUE(StartAndWaitForFrame());
    mBuilder.reset();
    mRoot.reset();
    EXPECT_EQ(mView->GetRoot(), nullptr);
    EXPECT_TRUE(mView->NeedsSoftwarePaint(1.0f));
    EXPECT_EQ(mView->getNumChildComponents(), 0);
    RunMessageLoop(50);
    mView.reset();
    ExpectNoLeaks();
}

TEST_F(OpenGLTest, ABaseViewTheRootLeftKeepsItsHandsOffTheNewContext)
{
    ASSERT_TRUE(StartAndWaitForFrame());
    auto next = std::make_unique<ui::BaseView>(mBuilder.get(), mRoot.get(), true);
    next->setSize(400, 300);
    mRoot->SetBaseView(next.get());
    next->addToDesktop(0);
    next->setVisible(true);
    mRoot->AttachOpenGLContext();
    ASSERT_TRUE(mRoot->HasOpenGLContext());
    mView.reset();
    EXPECT_TRUE(mRoot->HasOpenGLContext());
    EXPECT_EQ(mRoot->GetBaseView(), next.get());
    EXPECT_EQ(mRoot->GetOpenGLContext()->getTargetComponent(), next.get());
    next.reset();
    EXPECT_FALSE(mRoot->HasOpenGLContext());
    EXPECT_EQ(mRoot->GetBaseView(), nullptr);
}

/** Counts the context-made calls it hears and those that came while the
    message thread could change the tree (its lock not held). */
class ContextMadeCounter : public ui::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void OnOpenGLContextCreated() override
    {
        SmartComponent::OnOpenGLContextCreated();
        mUnlocked += juce::MessageManager::existsAndIsLockedByCurrentThread() ? 0 : 1;
        ++mCalls;
    }
    std::atomic<int> mCalls{0};
    std::atomic<int> mUnlocked{0};
};

TEST_F(OpenGLTest, APageAddedWhileTheContextIsMadeOrAfterHearsOfItOnceUnderTheMessageLock)
{
    // Added while the render thread makes the context (the message thread
    // busy meanwhile, its version not applied yet).
    mRoot->AttachOpenGLContext();
    ASSERT_TRUE(mRoot->HasOpenGLContext());
    juce::Thread::sleep(500);
    auto made = std::make_unique<ContextMadeCounter>("during");
    ContextMadeCounter& during = *made;
    mRoot->addAndMakeVisible(during);
    mRoot->AdoptChild(std::move(made));
    mRoot->AdoptOpenGLDrawing(during);
    ASSERT_TRUE(RunMessageLoopUntil([this] {
        mView->repaint();
        return mRoot->HasRenderedFrame() && !mView->GetOpenGLVersion().empty();
    }));
    // Added once the context runs.
    made = std::make_unique<ContextMadeCounter>("after");
    ContextMadeCounter& after = *made;
    mRoot->addAndMakeVisible(after);
    mRoot->AdoptChild(std::move(made));
    mRoot->AdoptOpenGLDrawing(after);
    for (ContextMadeCounter* page : {&during, &after})
    {
        ASSERT_TRUE(RunMessageLoopUntil([&] { return page->mCalls.load() > 0; })) << page->GetName();
        RunMessageLoop(100);
        EXPECT_EQ(page->mCalls.load(), 1) << page->GetName();
        EXPECT_EQ(page->mUnlocked.load(), 0) << page->GetName();
    }
}

TEST_F(OpenGLTest, BaseViewDestroyedWithoutReleaseLeavesNothing)
{
    ASSERT_TRUE(StartAndWaitForFrame());
    mView.reset();
    ExpectNoLeaks();
    EXPECT_FALSE(mRoot->HasOpenGLContext());
}
} // namespace
} // namespace viewstest
