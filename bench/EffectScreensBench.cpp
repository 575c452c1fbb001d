// The effect screens at 400 x 200 pixels with mid-range values: the geometry
// rebuild, as the render thread runs it after a value or size change, and a
// clean frame (as the views' pass draws it in a window: the screen's opaque
// background filled, unless the screen fills it itself, then the screen,
// with a glFinish; directly, and from the kept picture), and the same frames
// of the wavetable frame view over a table of 64 frames. A frame's time is
// the screen's own work: the window's clear before it is finished first
// (Mesa would run it at the frame's glFinish); `with_window_clear_us` adds
// that clear back. The floors beside them: an empty frame, a clear of the
// window, the background fill, the copy of a kept 400 x 200 picture. The
// counters give the rebuild's allocations (the vectors keep their room from
// one rebuild to the next) and a clean frame's, counted on the thread that
// runs it after the first frames. Needs an X display: run it under
// `xvfb-run -a`.

#include "BenchParameter.h"
#include "GuiBenchMain.h"
#include "qzcommon/src/gui/effects/BitCrusherScreen.h"
#include "qzcommon/src/gui/effects/CompressorScreen.h"
#include "qzcommon/src/gui/effects/DelayScreen.h"
#include "qzcommon/src/gui/effects/DriveScreen.h"
#include "qzcommon/src/gui/effects/FlangerScreen.h"
#include "qzcommon/src/gui/effects/Jun6ChorusScreen.h"
#include "qzcommon/src/gui/effects/MultiDistScreen.h"
#include "qzcommon/src/gui/effects/PitchShiftDelayScreen.h"
#include "qzcommon/src/gui/effects/ReverbScreen.h"
#include "qzcommon/src/gui/effects/StereoPanScreen.h"
#include "qzcommon/src/gui/effects/UnisonScreen.h"
#include "qzcommon/src/gui/effects/WaveFolderScreen.h"
#include "qzcommon/src/gui/wavetable/WTFrameVisualizer.h"

#include "CountingAllocator.h"
#include "GLBenchWindow.h"

#include "DeclarativeUI/IParameterController.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace
{
// Only the marked threads' work is counted (not what the program's start-up
// or the toolkit's own threads allocate).
[[maybe_unused]] const bool kCountsMarkedThreadsOnly = [] {
    gOnlyMarkedThreads = true;
    return true;
}();

namespace qz = Quilvane::JuceQuilvaneLib::QzCommon;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

class MidGenerator : public ui::IParameterControllerGenerator
{
public:
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int, void*) override
    {
        // Every role's parameter at the middle of its range.
        return std::make_unique<benchparams::Parameter>(paramId, 0.5f, 0);
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
};

/** A screen with each of its roles bound to a mid-range parameter. */
template <class Screen>
std::unique_ptr<Screen> MidScreen(MidGenerator& generator)
{
    ui::ParametersAttributes declared;
    for (const std::string& role : Screen::Roles())
    {
        declared.mParamIds.push_back(static_cast<int>(declared.mParamIds.size()) + 1);
        declared.mParamTitles.push_back(role);
    }
    auto screen = std::make_unique<Screen>("Bench", &generator, declared);
    screen->UpdateAfterChildrenLoading();
    return screen;
}

/** The calling thread's processor time in seconds. */
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

/** The window of the clean frames, 400 x 200, made on first use (the toolkit lives in main). */
std::unique_ptr<glbench::BenchWindow> gFrameWindow;

glbench::BenchWindow* FrameWindow(benchmark::State& state)
{
    std::unique_ptr<glbench::BenchWindow>& window = gFrameWindow;
    if (std::getenv("DISPLAY") == nullptr || !testsupport::CreateWindowManagerAtoms())
    {
        state.SkipWithError("no X display: run the benchmark under xvfb-run -a");
        return nullptr;
    }
    if (window == nullptr)
    {
        window = std::make_unique<glbench::BenchWindow>(400, 200);
        window->SetSettlesBeforeTiming(true);
    }
    return window.get();
}

/** A memory whose first slot holds a table of 64 frames of a sine. */
class TableMemory : public ui::MultiSampleMemory
{
public:
    TableMemory() : MultiSampleMemory("Tables", nullptr, {}, {1}, 0, 60000, nullptr)
    {
        SampleData table;
        table.channels = 1;
        table.frames = 64 * static_cast<std::int64_t>(qz::WTFrameVisualizer::kFrameSize);
        for (std::int64_t i = 0; i < table.frames; ++i)
            table.left.push_back(std::sin(static_cast<float>(i % 2048) * 0.0030679616f) *
                                 (0.5f + static_cast<float>(i / 2048) / 128.0f));
        TakeSample(0, std::move(table));
    }
    ~TableMemory() override { StopDecoding(); }
};

/** The frame view of the table, the position and morph mid-range. */
template <>
std::unique_ptr<qz::WTFrameVisualizer> MidScreen<qz::WTFrameVisualizer>(MidGenerator& generator)
{
    static TableMemory memory;
    ui::ParametersAttributes declared;
    declared.mParamIds = {1, 2, 3};
    declared.mParamTitles = qz::WTFrameVisualizer::Roles();
    auto view = std::make_unique<qz::WTFrameVisualizer>("Bench", &generator, declared, &memory, 0);
    view->UpdateAfterChildrenLoading();
    return view;
}

/** The viewport filled with the colour as the views' pass fills a component's
    background before the component draws. */
void FillBackground(juce::Colour background)
{
    namespace gl = juce::gl;
    gl::glEnable(gl::GL_BLEND);
    gl::glBlendFuncSeparate(gl::GL_SRC_ALPHA, gl::GL_ONE_MINUS_SRC_ALPHA, gl::GL_ONE_MINUS_DST_ALPHA, gl::GL_ONE);
    qz::IFXScreen::FillViewport(background);
}

/** Times frames of `draw` after `untimed` first ones, with the render
    thread's own processor time per timed frame (Mesa rasterises on it; less
    swayed by the machine's load than the wall time). */
void TimeFrames(benchmark::State& state, glbench::BenchWindow& window, int untimed, const std::function<void()>& draw)
{
    double cpu = 0.0;
    double withClear = 0.0;
    const auto frame = [&cpu, &draw] {
        const double before = ThreadSeconds();
        draw();
        juce::gl::glFinish();
        cpu += ThreadSeconds() - before;
    };
    for (int first = 0; first < untimed; ++first)
        if (window.Time(frame) < 0.0)
        {
            state.SkipWithError("no frame rendered");
            return;
        }
    cpu = 0.0;
    withClear = 0.0;
    long frames = 0;
    for (auto _ : state)
    {
        const double seconds = window.Time(frame);
        if (seconds < 0.0)
        {
            state.SkipWithError("no frame rendered");
            break;
        }
        ++frames;
        withClear += seconds + window.LastClearSeconds();
        state.SetIterationTime(seconds);
    }
    state.counters["render_thread_cpu_us"] = 1e6 * cpu / static_cast<double>(std::max(frames, 1L));
    state.counters["with_window_clear_us"] = 1e6 * withClear / static_cast<double>(std::max(frames, 1L));
}

/** The floors under every screen's frame: nothing drawn (the glFinish
    alone), a clear of the whole window, the background fill. */
void EmptyFrame(benchmark::State& state)
{
    if (glbench::BenchWindow* window = FrameWindow(state))
        TimeFrames(state, *window, 1, [] {});
}

void WindowClearOnly(benchmark::State& state)
{
    if (glbench::BenchWindow* window = FrameWindow(state))
        TimeFrames(state, *window, 1, [] {
            juce::gl::glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
            juce::gl::glClear(juce::gl::GL_COLOR_BUFFER_BIT | juce::gl::GL_STENCIL_BUFFER_BIT);
        });
}

void BackgroundFillOnly(benchmark::State& state)
{
    if (glbench::BenchWindow* window = FrameWindow(state))
        TimeFrames(state, *window, 1, [] { FillBackground(juce::Colour(0xFF202428u)); });
}

/** The copy of a kept picture alone: a 400 x 200 frame buffer drawn once,
    then copied to the window each frame, turned over as a picture kept for
    the window is. Argument 0: its texture's bytes in the window's order
    (blue, green, red, alpha), as the kept pictures hold them, so that the
    copy is one of rows of memory; 1: in red, green, blue, alpha order, which
    Mesa copies by drawing a textured quad. */
void PictureCopyOnly(benchmark::State& state)
{
    namespace gl = juce::gl;
    glbench::BenchWindow* window = FrameWindow(state);
    if (window == nullptr)
        return;
    GLuint frameBuffer = 0, texture = 0;
    const bool windowOrder = state.range(0) == 0;
    bool made = false;
    TimeFrames(state, *window, 1, [&] {
        if (!made)
        {
            made = true;
            gl::glGenTextures(1, &texture);
            gl::glBindTexture(gl::GL_TEXTURE_2D, texture);
            if (windowOrder)
                gl::glTexImage2D(gl::GL_TEXTURE_2D, 0, gl::GL_RGBA, 400, 200, 0, gl::GL_BGRA, gl::GL_UNSIGNED_BYTE,
                                 nullptr);
            else
                gl::glTexImage2D(gl::GL_TEXTURE_2D, 0, gl::GL_RGBA8, 400, 200, 0, gl::GL_RGBA, gl::GL_UNSIGNED_BYTE,
                                 nullptr);
            gl::glBindTexture(gl::GL_TEXTURE_2D, 0);
            gl::glGenFramebuffers(1, &frameBuffer);
            gl::glBindFramebuffer(gl::GL_FRAMEBUFFER, frameBuffer);
            gl::glFramebufferTexture2D(gl::GL_FRAMEBUFFER, gl::GL_COLOR_ATTACHMENT0, gl::GL_TEXTURE_2D, texture, 0);
            gl::glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
            gl::glClear(gl::GL_COLOR_BUFFER_BIT);
            gl::glBindFramebuffer(gl::GL_FRAMEBUFFER, 0);
            return;
        }
        gl::glBindFramebuffer(gl::GL_READ_FRAMEBUFFER, frameBuffer);
        gl::glBlitFramebuffer(0, 200, 400, 0, 0, 0, 400, 200, gl::GL_COLOR_BUFFER_BIT, gl::GL_NEAREST);
        gl::glBindFramebuffer(gl::GL_READ_FRAMEBUFFER, 0);
    });
    window->Time([&] {
        gl::glDeleteFramebuffers(1, &frameBuffer);
        gl::glDeleteTextures(1, &texture);
    });
}

template <class Screen>
void CleanFrame(benchmark::State& state)
{
    glbench::BenchWindow* window = FrameWindow(state);
    if (window == nullptr)
        return;
    MidGenerator generator;
    std::unique_ptr<Screen> screen = MidScreen<Screen>(generator);
    // The product's screens have an opaque background.
    const juce::Colour background(0xFF202428u);
    screen->GetDrawable().SetBackgroundColour(background);
    screen->setSize(400, 200);
    screen->LayoutChildren();
    // Argument 0: every frame drawn directly (as before the screens kept
    // their picture); 1: the kept picture copied.
    screen->SetKeepsPicture(state.range(0) != 0);
    screen->SetRenderingContext(&window->Record());
    long start = 0;
    // The first frames build the geometry (and the kept picture, and Mesa's
    // code for what they draw), untimed; the timed ones are clean frames.
    int untimed = 4;
    TimeFrames(state, *window, untimed, [&] {
        if (untimed-- == 0)
            start = gAllocations.load();
        tCountedThread = true;
        // As the views' pass: no fill under a screen that fills its own.
        if (!screen->DrawsWithBackgroundColour())
            FillBackground(background);
        screen->RenderOpenGLWithinParentContext();
        tCountedThread = false;
    });
    screen->SetRenderingContext(nullptr);
    state.counters["allocations_after_first_frames"] = static_cast<double>(gAllocations.load() - start);
}

template <class Screen>
void Rebuild(benchmark::State& state)
{
    const Quilvane::JuceQuilvaneLib::DeclarativeUI::ParametersAttributes none;
    auto screen = std::make_unique<Screen>("Bench", nullptr, none);
    screen->setSize(400, 200);
    screen->LayoutChildren();
    // Mid-range values: a curve with every part of its shape.
    qz::ScreenState values = screen->GetState();
    for (float& value : values.mValues)
        value = value == 0.0f ? 0.5f : value;
    screen->RebuildGeometry(values);
    long allocations = 0;
    for (auto _ : state)
    {
        const long before = gAllocations.load();
        tCountedThread = true;
        screen->RebuildGeometry(values);
        tCountedThread = false;
        allocations += gAllocations.load() - before;
        benchmark::DoNotOptimize(screen->GetOutlineStrip().data());
    }
    state.counters["allocations per rebuild"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    screen.reset();
}

BENCHMARK_TEMPLATE(Rebuild, qz::CompressorScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::DelayScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::PitchShiftDelayScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::DriveScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::BitCrusherScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::MultiDistScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::WaveFolderScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::ReverbScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::FlangerScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::Jun6ChorusScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::StereoPanScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::UnisonScreen)->Unit(benchmark::kMicrosecond);

BENCHMARK(EmptyFrame)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowClearOnly)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BackgroundFillOnly)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PictureCopyOnly)->Arg(0)->Arg(1)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::CompressorScreen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::DelayScreen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::PitchShiftDelayScreen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::DriveScreen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::BitCrusherScreen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::MultiDistScreen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::WaveFolderScreen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::ReverbScreen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::FlangerScreen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::Jun6ChorusScreen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::StereoPanScreen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::UnisonScreen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(CleanFrame, qz::WTFrameVisualizer)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunWithToolkit(argc, argv, [] { gFrameWindow.reset(); });
}
