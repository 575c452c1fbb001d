#pragma once
// A window of the benchmarks with an OpenGL context of its own (Mesa's
// software GL under xvfb-run): it runs one job per frame on the render
// thread and measures it up to a glFinish; the installed shaders are the
// resources' (ORVELLA_RESOURCES_DIR).

#include <initializer_list>

#include "BareXServer.h"
#include "Resources.h"
#include "graphics/QuilvaneContext.h"

#include <benchmark/benchmark.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

namespace glbench
{
using namespace juce::gl;

/** A window whose context runs one timed job per frame (kSize square unless given). */
class BenchWindow : public juce::Component, private juce::OpenGLRenderer
{
public:
    explicit BenchWindow(int width = kSize, int height = kSize) : mWidth(width), mHeight(height)
    {
        setSize(width, height);
        mContext.setPixelFormat(juce::OpenGLPixelFormat(8, 8, 16, 8));
        mContext.setRenderer(this);
        mContext.setComponentPaintingEnabled(false);
        addToDesktop(0);
        setVisible(true);
        mContext.attachTo(*this);
        mRecord.mContext = &mContext;
    }
    ~BenchWindow() override
    {
        mContext.detach();
        removeFromDesktop();
    }

    /** The job's time on the render thread in seconds; negative when no frame ran it. */
    double Time(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mJob = std::move(job);
            mSeconds = -1.0;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            mContext.triggerRepaint();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            std::lock_guard<std::mutex> lock(mMutex);
            if (mSeconds >= 0.0 || std::chrono::steady_clock::now() > end)
                return mSeconds;
        }
    }

    Quilvane::JuceQuilvaneLib::DeclarativeUI::QuilvaneContext& Record() { return mRecord; }
    static constexpr int kSize = 256;

    /** With `settles`, the window's own clear before each job is finished
        before the job's clock starts (Mesa runs a frame's commands at the
        job's glFinish, so otherwise the clear counts in the job's time). */
    void SetSettlesBeforeTiming(bool settles) { mSettles.store(settles); }
    /** The last frame's time from the window's clear to the job's start. */
    double LastClearSeconds()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mClearSeconds;
    }

private:
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override
    {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mJob)
                return;
            job = std::move(mJob);
            mJob = nullptr;
        }
        glViewport(0, 0, mWidth, mHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, mWidth, 0, mHeight, -1, 1);
        const auto cleared = std::chrono::steady_clock::now();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (mSettles.load())
            glFinish();
        const auto start = std::chrono::steady_clock::now();
        job();
        glFinish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::lock_guard<std::mutex> lock(mMutex);
        mSeconds = seconds;
        mClearSeconds = std::chrono::duration<double>(start - cleared).count();
    }
    void openGLContextClosing() override { mRecord.ReleaseShaderCache(); }

    int mWidth, mHeight;
    juce::OpenGLContext mContext;
    Quilvane::JuceQuilvaneLib::DeclarativeUI::QuilvaneContext mRecord;
    std::mutex mMutex;
    std::function<void()> mJob;
    double mSeconds = -1.0;
    double mClearSeconds = 0.0;
    std::atomic<bool> mSettles{false};
};

inline std::unique_ptr<BenchWindow> gWindow;

/** The window, made on first use (the toolkit lives in main). */
inline BenchWindow* Window(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr || !testsupport::CreateWindowManagerAtoms())
    {
        state.SkipWithError("no X display: run the benchmark under xvfb-run -a");
        return nullptr;
    }
    if (gWindow == nullptr)
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(ORVELLA_RESOURCES_DIR);
        gWindow = std::make_unique<BenchWindow>();
    }
    return gWindow.get();
}

inline void RunTimed(benchmark::State& state, const std::function<void()>& job)
{
    BenchWindow* window = Window(state);
    if (window == nullptr)
        return;
    for (auto _ : state)
    {
        const double seconds = window->Time(job);
        if (seconds < 0.0)
        {
            state.SkipWithError("no frame rendered");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

/** Times frames of `draw`; before each, when the benchmark's argument asks
    for dirty frames, `change` runs on this thread and its time is added. A
    frame's allocations (the program's counter `allocations`) are counted
    while `draw` runs. */
template <class Change, class Draw>
void RunFrames(benchmark::State& state, BenchWindow& window, const std::atomic<long>& allocations, Change change,
               Draw draw)
{
    const bool dirty = state.range(0) != 0;
    long frames = 0;
    long counted = 0;
    // The first frame makes what the widgets keep between frames (their
    // textures, their kept pictures): no clean frame, and not timed.
    if (window.Time(draw) < 0.0)
    {
        state.SkipWithError("no frame rendered");
        return;
    }
    for (auto _ : state)
    {
        double publish = 0.0;
        if (dirty)
        {
            const auto start = std::chrono::steady_clock::now();
            change();
            publish = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        long before = 0;
        long after = 0;
        const double seconds = window.Time([&] {
            before = allocations.load();
            draw();
            after = allocations.load();
        });
        if (seconds < 0.0)
        {
            state.SkipWithError("no frame rendered");
            return;
        }
        counted += after - before;
        ++frames;
        state.SetIterationTime(seconds + publish);
    }
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(counted) / static_cast<double>(frames));
}

} // namespace glbench
