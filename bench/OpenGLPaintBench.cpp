// OpenGL painting of the GUI's drawing helpers on the render thread of a
// window's context: even-odd polygon fills, stroke tessellation and the
// two-pass Gaussian blur with the installed shaders. The time of each
// iteration is measured on the render thread around the drawing and a
// glFinish (manual time); waiting for the frame is outside it. Needs an X
// display: run it under `xvfb-run -a`.

#include <initializer_list>

#include "GuiBenchMain.h"
#include "GLBenchWindow.h"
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

using namespace glbench;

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
    return benchsupport::RunWithToolkit(argc, argv, [] { gWindow.reset(); });
}
