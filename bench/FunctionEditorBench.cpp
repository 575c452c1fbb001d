// The OpenGL frame of the six ADSR envelope editors as the product shows them
// (120 x 56 each, with the voice's marker), and of a function editor of 64
// bent points (400 x 120, points of 40 pixels, with its playhead): a clean frame draws the
// published curves, a dirty one first rebuilds and publishes them after a
// change (message thread: a parameter, or a point moved), then draws; the first frame, which makes
// the editors' kept textures, is not timed. The time is measured up to
// a glFinish (manual time) on Mesa's software GL; a counting allocator
// reports the allocations of a clean frame ("allocations" per frame). Needs
// an X display: run it under `xvfb-run -a`.

#include "GuiBenchMain.h"
#include "GLBenchWindow.h"

#include "BenchParameter.h"
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "widgets/functions/ADSREnvelope.h"
#include "widgets/functions/ParamDataFunctionEditor.h"

#include "CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
namespace ql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using namespace glbench;

using benchparams::Parameter;

const std::vector<std::string> kTitles = {"delay",
                                          "attack",
                                          "decay",
                                          "sustain",
                                          "release",
                                          "att_curve",
                                          "dec_curve",
                                          "rel_curve",
                                          "feedback_current_phase",
                                          "feedback_phase_position"};

/** The parameters of the six envelopes: ten each, the stage stepped. */
class Model : public ui::IParameterControllerGenerator
{
public:
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int, void*) override
    {
        if (id >= 60)
            return nullptr;
        static constexpr std::array<float, 10> kValues = {0.1f, 0.3f, 0.4f, 0.6f, 0.5f, 0.3f, 0.7f, 0.6f, 0.75f, 0.0f};
        auto parameter = std::make_unique<Parameter>(id, kValues[id % 10], id % 10 == 8 ? 5 : 0);
        mMade[id] = parameter.get();
        return parameter;
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
    std::map<unsigned, Parameter*> mMade;
};

struct Editors
{
    Model mModel;
    std::vector<std::unique_ptr<ql::ADSREnvelope>> mEditors;
};

std::unique_ptr<Editors> MakeEditors(BenchWindow& window)
{
    auto editors = std::make_unique<Editors>();
    for (unsigned e = 0; e < 6; ++e)
    {
        ui::ParametersAttributes declared;
        declared.mGenerator = &editors->mModel;
        for (unsigned k = 0; k < kTitles.size(); ++k)
        {
            declared.mParamIds.push_back(static_cast<int>(10 * e + k));
            declared.mParamTitles.push_back(kTitles[k]);
        }
        auto editor = std::make_unique<ql::ADSREnvelope>("Envelope " + std::to_string(e), declared);
        editor->mFeedbackType = ql::ADSREnvelope::SmoothScanner;
        editor->mStagesWithoutDelay = true;
        editor->mSustainStyle = ql::ADSREnvelope::SustainStyle::Line;
        editor->mSustainSize = 0.5f;
        editor->mPointSize = 12.8f;
        editor->mLineThickness = 2.0f;
        editor->setSize(120, 56);
        editor->SetRenderingContext(&window.Record());
        editor->UpdateAfterChildrenLoading();
        editors->mEditors.push_back(std::move(editor));
    }
    return editors;
}

/** The six editors' frames, each in its own place of the window. */
void DrawAll(Editors& editors)
{
    int place = 0;
    for (auto& editor : editors.mEditors)
    {
        glViewport((place % 2) * 128, (place / 2) * 64, 120, 56);
        editor->RenderOpenGLWithinParentContext();
        ++place;
    }
}

void BM_AdsrEditorsFrame(benchmark::State& state)
{
    BenchWindow* window = Window(state);
    if (window == nullptr)
        return;
    auto editors = MakeEditors(*window);
    float phase = 0.0f;
    RunFrames(
        state, *window, gAllocations,
        [&] {
            // The voice moves on in every envelope: the message thread rebuilds and publishes.
            phase = phase >= 0.99f ? 0.0f : phase + 0.01f;
            for (unsigned e = 0; e < 6; ++e)
                editors->mModel.mMade[10 * e + 9]->Change(phase);
        },
        [&] { DrawAll(*editors); });
}
BENCHMARK(BM_AdsrEditorsFrame)->ArgName("dirty")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FunctionEditorFrame(benchmark::State& state)
{
    BenchWindow* window = Window(state);
    if (window == nullptr)
        return;
    Model model;
    ui::ParametersAttributes declared;
    declared.mGenerator = &model;
    ql::ParamDataFunctionEditor editor("Function", declared);
    editor.mPointsLimit = 72;
    editor.setSize(400, 120);
    editor.SetRenderingContext(&window->Record());
    editor.UpdateAfterChildrenLoading();
    for (int i = 0; i < 64; ++i)
        editor.InsertPoint(static_cast<float>(i) / 64.0f, i % 2 == 0 ? 0.2f : 0.8f, i % 3 == 0 ? 300.0f : -200.0f,
                           false);
    editor.mFeedbackSegment[0] = 10;
    editor.mFeedbackPhase[0] = 0.5f;
    editor.PublishFrame();
    float y = 20.0f;
    RunFrames(
        state, *window, gAllocations,
        [&] {
            // A point dragged: the curve is rebuilt and published on the message thread.
            y = y >= 100.0f ? 20.0f : y + 1.0f;
            editor.MovePoint(20, {20.0f + 360.0f * 20.0f / 64.0f, y}, true);
            editor.PublishFrame();
        },
        [&] {
            glViewport(0, 0, 400, 120);
            editor.RenderOpenGLWithinParentContext();
        });
    state.counters["vertices"] = static_cast<double>(editor.LatestFrame().mVertexCount);
}
BENCHMARK(BM_FunctionEditorFrame)->ArgName("dirty")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunWithToolkit(argc, argv, [] { gWindow.reset(); });
}
