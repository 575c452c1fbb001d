// OpenGL painting of the GUI's drawing helpers on the render thread of a
// window's context: even-odd polygon fills, stroke tessellation and the
// two-pass Gaussian blur with the installed shaders. The time of each
// iteration is measured on the render thread around the drawing and a
// glFinish (manual time); waiting for the frame is outside it. Needs an X
// display: run it under `xvfb-run -a`.

#include <initializer_list>

#include "BareXServer.h"
#include "DrawablePanel.h"
#include "graphics/QuilvaneContext.h"
#include "Resources.h"
#include "graphics/OpenGLGraphicalUtility.h"

#include <benchmark/benchmark.h>
#include <juce_opengl/juce_opengl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

namespace
{
namespace glu = Quilvane::JuceQuilvaneLib::OpenGLGraphicalUtility;
using namespace juce::gl;

/** A window whose context runs one timed job per frame. */
class BenchWindow : public juce::Component, private juce::OpenGLRenderer
{
public:
    BenchWindow()
    {
        setSize(kSize, kSize);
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
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kSize, 0, kSize, -1, 1);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        const auto start = std::chrono::steady_clock::now();
        job();
        glFinish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::lock_guard<std::mutex> lock(mMutex);
        mSeconds = seconds;
    }
    void openGLContextClosing() override { mRecord.ReleaseShaderCache(); }

    juce::OpenGLContext mContext;
    Quilvane::JuceQuilvaneLib::DeclarativeUI::QuilvaneContext mRecord;
    std::mutex mMutex;
    std::function<void()> mJob;
    double mSeconds = -1.0;
};

std::unique_ptr<BenchWindow> gWindow;

/** The window, made on first use (the toolkit lives in main). */
BenchWindow* Window(benchmark::State& state)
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

void RunTimed(benchmark::State& state, const std::function<void()>& job)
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

/** Runs a job once on the render thread, untimed (releasing GL objects). */
void RunTimedCleanup(BenchWindow* window, const std::function<void()>& job)
{
    window->Time(job);
}

/** 100 even-odd fills of a 16-point star each. */
void BM_EvenOddFills(benchmark::State& state)
{
    std::vector<float> star;
    for (int i = 0; i < 16; ++i)
    {
        const double angle = i * 2.0 * juce::MathConstants<double>::pi * 7.0 / 16.0;
        star.push_back(static_cast<float>(128.0 + 100.0 * std::cos(angle)));
        star.push_back(static_cast<float>(128.0 + 100.0 * std::sin(angle)));
    }
    RunTimed(state, [&] {
        for (int i = 0; i < 100; ++i)
            glu::FillPath(star, {0, 0, 256, 256}, juce::Colours::orange, GL_TRIANGLE_FAN);
    });
}
/** The panel of 200 drawables painted through the toolkit's OpenGL
    renderer into a frame buffer of the panel's size. */
void BM_DrawablePanel(benchmark::State& state)
{
    BenchWindow* window = Window(state);
    if (window == nullptr)
        return;
    benchpanel::Panel panel(static_cast<int>(state.range(0)));
    juce::OpenGLFrameBuffer target;
    RunTimed(state, [&] {
        juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
        if (target.getWidth() == 0)
            target.initialise(*context, benchpanel::kColumns * benchpanel::kCellWidth,
                              benchpanel::kRows * benchpanel::kCellHeight);
        target.clear(juce::Colours::transparentBlack);
        const std::unique_ptr<juce::LowLevelGraphicsContext> low(juce::createOpenGLGraphicsContext(*context, target));
        juce::Graphics g(*low);
        panel.Paint(g);
    });
    RunTimedCleanup(window, [&] { target.release(); });
    state.SetItemsProcessed(state.iterations() * benchpanel::kColumns * benchpanel::kRows);
}
// 0: plain colours, 1: linear gradients, 2: angular gradients.
BENCHMARK(BM_DrawablePanel)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_EvenOddFills)->UseManualTime()->Unit(benchmark::kMillisecond);

/** A 1000-point curve tessellated into a 3-pixel stroke and drawn, 20 times. */
void BM_StrokeCurves(benchmark::State& state)
{
    glu::Points curve;
    for (int i = 0; i < 1000; ++i)
        curve.emplace_back(static_cast<float>(i) * 0.25f, 128.0f + 100.0f * std::sin(static_cast<float>(i) * 0.02f));
    std::vector<float> vertices;
    RunTimed(state, [&] {
        glColor4f(1, 1, 1, 1);
        for (int i = 0; i < 20; ++i)
        {
            glu::PathToVertices(curve, vertices, 3.0f);
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(2, GL_FLOAT, 0, vertices.data());
            glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(vertices.size() / 2));
            glDisableClientState(GL_VERTEX_ARRAY);
        }
    });
}
BENCHMARK(BM_StrokeCurves)->UseManualTime()->Unit(benchmark::kMillisecond);

/** The two-pass blur of a 256 x 256 area with sigma 8. */
void BM_GaussianBlur(benchmark::State& state)
{
    BenchWindow* window = Window(state);
    if (window == nullptr)
        return;
    glu::GaussianBlur blur;
    RunTimed(state, [&] {
        blur.Apply(&window->Record(), {0, 0, 256, 256}, [] {
            glOrtho(0, 256, 0, 256, -1, 1);
            glu::FillEllipse(juce::Colours::white, {128, 128}, 60, 40);
        });
    });
    window->Time([&] { blur.ReleaseFrameBuffers(); });
}
BENCHMARK(BM_GaussianBlur)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

// The toolkit must outlive the window and go before the program's static
// objects: both live here rather than in function statics.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gWindow.reset();
    return 0;
}
