// The OpenGL frame of the harmonic oscillator's partial viewer (600 x 200)
// with 512 partials, every one a bar above and one below the centre line,
// and the effect's window over a part of them: a clean frame draws the
// published quads, a dirty one first takes a new spectrum from the engine's
// data parameter and publishes its quads (message thread), then draws. The
// time is measured up to a glFinish (manual time) on Mesa's software GL; a
// counting allocator reports the allocations of a frame's drawing
// ("allocations") and of taking a spectrum ("spectrum_allocations"). Needs an
// X display: run it under `xvfb-run -a`.

#include "GuiBenchMain.h"
#include "GLBenchWindow.h"

#include "BenchParameter.h"
#include "DeclarativeUI/IParameterController.h"
#include "chromaly_shared/gui/HarmonicOscViewer.h"

#include "CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace cs = Quilvane::JuceQuilvaneLib::ChromalyShared;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using namespace glbench;

using benchparams::Parameter;

/** The viewer's parameters: the partials' block (id 0), the effect mode of 3
    states, the window's place and size, the partial count and the limit of 7
    states (512 partials). */
class Model : public ui::IParameterControllerGenerator
{
public:
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int, void*) override
    {
        static const std::map<unsigned, std::pair<float, int>> kValues = {
            {1, {0.0f, 3}}, {2, {0.3f, 0}}, {3, {0.2f, 0}}, {4, {1.0f, 0}}, {5, {1.0f, 7}}};
        const auto found = kValues.find(id);
        if (id != 0 && found == kValues.end())
            return nullptr;
        auto parameter = id == 0 ? std::make_unique<Parameter>(id, 0.0f, 0, true)
                                 : std::make_unique<Parameter>(id, found->second.first, found->second.second, false);
        mMade[id] = parameter.get();
        return parameter;
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
    std::map<unsigned, Parameter*> mMade;
};

/** 512 partials on 40 Hz steps whose levels move with `t`. */
std::string Spectrum(float t)
{
    std::vector<cs::HarmonicOscViewer::Partial> partials(cs::HarmonicOscViewer::kPartials);
    for (std::size_t i = 0; i < partials.size(); ++i)
    {
        const float k = float(i + 1);
        const float level = (0.6f + 0.4f * std::sin(0.05f * k + t)) / std::sqrt(k);
        partials[i] = {40.0f * k, level, 0.5f * level};
    }
    std::string block(cs::HarmonicOscViewer::kBlockSize, '\0');
    std::memcpy(block.data(), partials.data(), block.size());
    return block;
}

void BM_HarmonicViewer512Partials(benchmark::State& state)
{
    BenchWindow* window = Window(state);
    if (window == nullptr)
        return;
    Model model;
    cs::HarmonicOscViewer viewer(
        "Partials", &model, {0, 1, 2, 3, 4, 5},
        {"feedback_data", "effect_mode", "window_winpos", "window_winsize", "nb_partials", "limit"});
    viewer.setSize(600, 200);
    viewer.SetRenderingContext(&window->Record());
    // The viewer takes spectra while it shows.
    window->addAndMakeVisible(viewer);
    viewer.UpdateAfterChildrenLoading();
    viewer.LayoutChildren();
    // Two spectra in turn, made before the timing.
    const std::string spectra[2] = {Spectrum(0.0f), Spectrum(0.5f)};
    long taken = 0;
    long spectrumAllocations = 0;
    model.mMade[0]->ChangeData(spectra[0]);
    RunFrames(
        state, *window, gAllocations,
        [&] {
            // A block the engine sent: taking it is the frame's work.
            const long before = gAllocations.load();
            model.mMade[0]->ChangeData(spectra[++taken % 2]);
            spectrumAllocations += gAllocations.load() - before;
            benchmark::DoNotOptimize(viewer.GetPartialCount());
        },
        [&] {
            glViewport(0, 0, 600, 200);
            viewer.RenderOpenGLWithinParentContext();
        });
    window->removeChildComponent(&viewer);
    if (taken > 0)
        state.counters["spectrum_allocations"] = double(spectrumAllocations) / double(taken);
}
BENCHMARK(BM_HarmonicViewer512Partials)
    ->ArgName("dirty")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunWithToolkit(argc, argv, [] { gWindow.reset(); });
}
