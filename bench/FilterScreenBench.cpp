// The filter-response screens at 400 pixels: the geometry rebuild of each
// model after a cutoff change (the response at two samples per pixel, the
// axis, the stroke's strip and the fill), and a clean frame of the
// multi-mode screen drawn in a window's OpenGL pass with a glFinish (the
// stencil fill and the cached vertices), with a counting allocator over the
// screens' own work after the first frames. The five-band multiband EQ at
// 400 pixels: the curve rebuilt after a band's gain changes, and its paint
// (grid, gradient fill and stroke) into an image; the same for the fixed
// five-band parametric EQ. Needs an X display for the
// frame: run it under `xvfb-run -a`.

#include <initializer_list>

#include "GuiBenchMain.h"
#include "BareXServer.h"
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/Signals.h"
#include "Utils/SShared.h"
#include "graphics/QuilvaneContext.h"
#include "widgets/filterscreens/FilterModelScreens.h"
#include "widgets/filterscreens/MultiBandEQ.h"
#include "widgets/filterscreens/MultiModeBiquadScreen.h"
#include "widgets/filterscreens/ParamEQ.h"

#include "CountingAllocator.h"

#include <benchmark/benchmark.h>
#include <juce_opengl/juce_opengl.h>
#include <rapidxml/rapidxml.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

namespace
{
// Only the frames' own work, on the thread that marks it, is counted (not
// what the program's start-up allocated before this point).
[[maybe_unused]] const bool kCountsMarkedFramesOnly = [] {
    gCounting = false;
    gOnlyMarkedThreads = true;
    gAllocations = 0;
    return true;
}();
} // namespace

namespace
{
namespace ql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using namespace juce::gl;

constexpr int kWidth = 400;
constexpr int kHeight = 100;

/** Id 1 the cutoff (20 Hz to 20 kHz), 2 the resonance, 3 and up the models' own values. */
class Parameter : public ui::IParameterController
{
public:
    explicit Parameter(unsigned id) : mId(id)
    {
        if (id == 1)
        {
            mMapping.SetMapping(Quilvane::MappingTools::ExponentialPotardMapping(7.1f));
            mMapping.SetRange(20.0f, 20000.0f);
        }
        mValue = 0.5f;
    }
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return mId == 3 ? 17 : 0; }
    float GetNormalizedValue() const override { return mValue; }
    std::vector<std::string> GetValueNames() const override { return {}; }
    std::string GetName() const override { return "p"; }
    std::string GetValueText() const override { return {}; }
    Quilvane::MappingTools::PotardMapping GetMapping() const override { return mMapping; }
    void SetNormalizedValue(float value) override { mValue = value; }
    void BeginEdit() override {}
    void PerformEdit(float value) override { mValue = value; }
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }

    unsigned mId;
    float mValue = 0.0f;
    Quilvane::MappingTools::PotardMapping mMapping;
    std::function<void()> mCallback;
};

class Generator : public ui::IParameterControllerGenerator
{
public:
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int, void*) override
    {
        auto parameter = std::make_unique<Parameter>(paramId);
        mMade.push_back(parameter.get());
        return parameter;
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
    /** A change of the cutoff and of the formant's vowel, as the host reports them. */
    void MoveCutoff(float value)
    {
        Move(1, value);
        Move(5, value);
    }
    void Move(unsigned id, float value)
    {
        for (Parameter* parameter : mMade)
            if (parameter->mId == id)
            {
                parameter->mValue = value;
                if (parameter->mCallback)
                    parameter->mCallback();
            }
    }
    std::vector<Parameter*> mMade;
};

template <class Create>
std::unique_ptr<ql::IFilterScreen> Make(Create create, const std::string& text, ui::SShared& shared)
{
    std::string xml = text;
    rapidxml::xml_document<> document;
    document.parse<0>(xml.data());
    auto made = create(document.first_node(), "screen", nullptr, shared);
    auto* screen = dynamic_cast<ql::IFilterScreen*>(made.release());
    screen->setBounds(0, 0, kWidth, kHeight);
    screen->UpdateAfterChildrenLoading();
    return std::unique_ptr<ql::IFilterScreen>(screen);
}

const char* const kCutoff = "<multiple_params param=\"1\" title=\"Cutoff\"/>"
                            "<multiple_params param=\"2\" title=\"Resonance\"/>";

struct Model
{
    const char* mName;
    std::function<std::unique_ptr<ql::IFilterScreen>(ui::SShared&)> mMake;
};

std::vector<Model> Models()
{
    const std::string c = kCutoff;
    return {
        {"multimode",
         [c](ui::SShared& s) {
             return Make(&ql::MultiModeBiquadScreen::Create,
                         "<s>" + c + "<multiple_params param=\"3\" title=\"Type\"/></s>", s);
         }},
        {"sem",
         [c](ui::SShared& s) {
             return Make(&ql::SemFilterScreen::Create, "<s>" + c + "<multiple_params param=\"3\" title=\"Mode\"/></s>",
                         s);
         }},
        {"surgeon", [c](ui::SShared& s) { return Make(&ql::SurgeonFilterScreen::Create, "<s>" + c + "</s>", s); }},
        {"comb",
         [c](ui::SShared& s) {
             return Make(&ql::CombFilterScreen::Create, "<s>" + c + "<multiple_params param=\"4\" title=\"Gain\"/></s>",
                         s);
         }},
        {"phaser",
         [c](ui::SShared& s) {
             return Make(&ql::PhaserFilterScreen::Create,
                         "<s>" + c + "<multiple_params param=\"3\" title=\"Order\"/></s>", s);
         }},
        {"formant",
         [](ui::SShared& s) {
             return Make(
                 &ql::FormantFilterScreen::Create,
                 "<s><multiple_params param=\"4\" title=\"Q\"/><multiple_params param=\"5\" title=\"Vowel\"/></s>", s);
         }},
        {"ms20", [c](ui::SShared& s) { return Make(&ql::MS20FilterScreen::Create, "<s>" + c + "</s>", s); }},
        {"cluster",
         [c](ui::SShared& s) {
             // Five peaks spread round the cutoff.
             auto screen = Make(&ql::ClusterFilterScreen::Create,
                                "<s>" + c + "<multiple_params param=\"3\" title=\"NbFilters\"/></s>", s);
             ui::SignalInfo slot;
             if (screen->GetSlot("SetMode", slot))
                 boost::any_cast<ui::SlotFunction<void(const std::string&)>>(slot.mObject)("ePeak18");
             return screen;
         }},
    };
}

void BM_FilterScreenRebuild(benchmark::State& state)
{
    const Model model = Models()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(model.mName);
    Generator generator;
    ui::SShared shared;
    shared.mParamGenerator = &generator;
    std::unique_ptr<ql::IFilterScreen> screen = model.mMake(shared);
    screen->RebuildGeometry(kWidth, kHeight, 1.0f);
    float cutoff = 0.3f;
    long allocations = 0;
    for (auto _ : state)
    {
        cutoff = cutoff > 0.7f ? 0.3f : cutoff + 0.001f;
        generator.MoveCutoff(cutoff);
        const long before = gAllocations.load();
        gCounting = true;
        tCountedThread = true;
        screen->RebuildGeometry(kWidth, kHeight, 1.0f);
        tCountedThread = false;
        gCounting = false;
        allocations += gAllocations.load() - before;
        benchmark::DoNotOptimize(screen->GetStrip().data());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_FilterScreenRebuild)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

/** The five-band EQ at 400 x 100: band N on the ids 100 N + 1 (frequency) to 100 N + 3 (Q). */
std::unique_ptr<ql::MultiBandEQ> MakeEq(ui::SShared& shared)
{
    std::string xml = "<eq>";
    const char* const types[] = {"LowShelf", "Peak", "Peak", "Peak", "HiShelf"};
    for (int band = 1; band <= 5; ++band)
    {
        const std::string id = std::to_string(10 * band);
        xml += std::string("<band type=\"") + types[band - 1] +
               "\" default-freq-mapping=\"1\" default-gain-mapping=\"1\" default-q-mapping=\"1\">"
               "<multiple_params param=\"" +
               id + "1\" title=\"Freq\"/><multiple_params param=\"" + id +
               "2\" title=\"Gain\"/><multiple_params param=\"" + id + "3\" title=\"Q\"/></band>";
    }
    xml += "</eq>";
    rapidxml::xml_document<> document;
    document.parse<0>(xml.data());
    auto made = ql::MultiBandEQ::Create(document.first_node(), "eq", nullptr, shared);
    auto* eq = dynamic_cast<ql::MultiBandEQ*>(made.release());
    eq->setBounds(0, 0, kWidth, kHeight);
    return std::unique_ptr<ql::MultiBandEQ>(eq);
}

/** The fixed five-band EQ at 400 x 100 on the ids 601 to 618 (band 2's gain is 608). */
std::unique_ptr<ql::ParamEQ> MakeParamEq(ui::SShared& shared)
{
    std::string xml = "<eq color=\"FF00FF00\">";
    for (int id = 601; id <= 618; ++id)
        xml += "<multiple_params param=\"" + std::to_string(id) + "\"/>";
    xml += "</eq>";
    rapidxml::xml_document<> document;
    document.parse<0>(xml.data());
    auto made = ql::ParamEQ::Create(document.first_node(), "peq", shared);
    auto* eq = dynamic_cast<ql::ParamEQ*>(made.release());
    eq->setBounds(0, 0, kWidth, kHeight);
    eq->UpdateAfterChildrenLoading();
    return std::unique_ptr<ql::ParamEQ>(eq);
}

/** The EQ's curve rebuilt after a change of the band gain `gainId` from the host. */
template <class Make>
void BM_EqRebuild(benchmark::State& state, Make make, unsigned gainId)
{
    Generator generator;
    ui::SShared shared;
    shared.mParamGenerator = &generator;
    const auto eq = make(shared);
    float gain = 0.3f;
    long allocations = 0;
    for (auto _ : state)
    {
        gain = gain > 0.7f ? 0.3f : gain + 0.001f;
        const long before = gAllocations.load();
        gCounting = true;
        tCountedThread = true;
        generator.Move(gainId, gain);
        tCountedThread = false;
        gCounting = false;
        allocations += gAllocations.load() - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocations_per_rebuild"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

/** The EQ's paint into an image, its band `gainId` boosted. */
template <class Make>
void BM_EqPaint(benchmark::State& state, Make make, unsigned gainId)
{
    Generator generator;
    ui::SShared shared;
    shared.mParamGenerator = &generator;
    const auto eq = make(shared);
    generator.Move(gainId, 0.9f);
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    long allocations = 0;
    for (auto _ : state)
    {
        juce::Graphics g(image);
        const long before = gAllocations.load();
        gCounting = true;
        tCountedThread = true;
        eq->paint(g);
        tCountedThread = false;
        gCounting = false;
        allocations += gAllocations.load() - before;
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_EqRebuild, multibandeq, &MakeEq, 302u)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EqPaint, multibandeq, &MakeEq, 302u)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EqRebuild, param_eq, &MakeParamEq, 608u)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EqPaint, param_eq, &MakeParamEq, 608u)->Unit(benchmark::kMicrosecond);

class ScreenWindow : public juce::Component, private juce::OpenGLRenderer
{
public:
    ScreenWindow()
    {
        mShared.mParamGenerator = &mGenerator;
        mScreen = Models()[0].mMake(mShared);
        setSize(kWidth, kHeight);
        addAndMakeVisible(*mScreen);
        mContext.setPixelFormat(juce::OpenGLPixelFormat(8, 8, 16, 8));
        mContext.setRenderer(this);
        mContext.setComponentPaintingEnabled(false);
        addToDesktop(0);
        setVisible(true);
        mContext.attachTo(*this);
        mRecord.mContext = &mContext;
        mScreen->SetRenderingContext(&mRecord);
    }
    ~ScreenWindow() override
    {
        mContext.detach();
        removeFromDesktop();
    }
    /** One clean frame's render time; negative when none ran in time. */
    double Frame()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mSeconds = -1.0;
            mPending = true;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            mContext.triggerRepaint();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            std::lock_guard<std::mutex> lock(mMutex);
            if (mSeconds >= 0.0)
                return mSeconds;
            if (std::chrono::steady_clock::now() > end)
                return -1.0;
        }
    }

private:
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mPending)
                return;
            mPending = false;
        }
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        const auto start = std::chrono::steady_clock::now();
        tCountedThread = true;
        mScreen->RenderOpenGLWithinParentContext();
        tCountedThread = false;
        glFinish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::lock_guard<std::mutex> lock(mMutex);
        mSeconds = seconds;
    }
    void openGLContextClosing() override {}

    Generator mGenerator;
    ui::SShared mShared;
    std::unique_ptr<ql::IFilterScreen> mScreen;
    juce::OpenGLContext mContext;
    ui::QuilvaneContext mRecord;
    std::mutex mMutex;
    bool mPending = false;
    double mSeconds = -1.0;
};

std::unique_ptr<ScreenWindow> gWindow;

void BM_FilterScreenCleanFrame(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr || !testsupport::CreateWindowManagerAtoms())
    {
        state.SkipWithError("no X display: run the benchmark under xvfb-run -a");
        return;
    }
    if (gWindow == nullptr)
        gWindow = std::make_unique<ScreenWindow>();
    long frames = 0;
    long start = 0;
    for (auto _ : state)
    {
        const double seconds = gWindow->Frame();
        if (seconds < 0.0)
        {
            state.SkipWithError("no frame rendered");
            return;
        }
        // The first frames build the curve; the later ones only draw it.
        if (++frames == 5)
        {
            start = gAllocations.load();
            gCounting = true;
        }
        state.SetIterationTime(seconds);
    }
    gCounting = false;
    state.counters["allocations_after_first_frames"] = static_cast<double>(gAllocations.load() - start);
}
BENCHMARK(BM_FilterScreenCleanFrame)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunWithToolkit(argc, argv, [] { gWindow.reset(); });
}
