// The spectrum of four streams (1000 pixels, a 16384-point window) and an EQ
// spectrum over it (its three-band equaliser's curve and points), frame by
// frame at a 60 fps pacing: a frame's samples written into each stream's
// ring, both widgets' pulls on the message thread (each transform of a full
// window, the levels, the equaliser's response after its gain moved), then
// both OpenGL passes on a window's render thread with a glFinish. The time of
// a frame is that work (manual time); the window's clear before the passes is
// finished first (Mesa would run it at the passes' glFinish), and
// `gl_with_window_clear_ms` adds it back. Argument 0: both widgets drawn
// directly every frame, over no background; 1: each over an opaque
// background, keeping its picture between the frames that change it, the
// equaliser's gain moving every frame; 2: the same with the equaliser still
// (as between the musician's edits). `drawing_frames` counts the frames in
// which a widget drew its picture again (every frame with argument 0), `drawing_frame_gl_ms` and
// `clean_frame_gl_ms` give the GL time of those and of the others. A
// counting allocator counts every allocation the widgets make after the
// first frames. Needs an X display: run it under `xvfb-run -a`.

#include <initializer_list>

#include "GuiBenchMain.h"
#include "BareXServer.h"
#include "DeclarativeUI/IParameterController.h"
#include "Utils/SShared.h"
#include "graphics/QuilvaneContext.h"
#include "Utils/SampleFifo.h"
#include "widgets/analysis/EQSpectrum.h"
#include "widgets/analysis/Spectrum.h"

#include "CountingAllocator.h"

#include <benchmark/benchmark.h>
#include <juce_opengl/juce_opengl.h>
#include <rapidxml/rapidxml.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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

constexpr float kRate = 48000.0f;
constexpr int kWidth = 1000;
constexpr int kHeight = 200;
constexpr unsigned kStreams = 4;
/** Ids 1 to 4 are the streams; 11 to 19 the equaliser's values. */
constexpr unsigned kFirstEq = 11;

class Parameter : public ui::IParameterController
{
public:
    explicit Parameter(unsigned id) : mId(id)
    {
        // The frequencies in Hz over 20 .. 20000, the gains in dB over -24 .. 24.
        const bool frequency = id == kFirstEq || id == kFirstEq + 3 || id == kFirstEq + 6;
        const bool gain = id == kFirstEq + 1 || id == kFirstEq + 4 || id == kFirstEq + 7;
        if (frequency)
            mMapping.SetRange(20.0f, 20000.0f);
        if (gain)
            mMapping.SetRange(-24.0f, 24.0f);
        mValue = frequency ? static_cast<float>(id - kFirstEq) * 0.1f + 0.05f : 0.5f;
    }
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return 0; }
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

class Controller : public ui::IParameterControllerGenerator
{
public:
    Controller()
    {
        for (ql::SampleFifo& fifo : mFifos)
            fifo.SetSampleRate(kRate);
    }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int, void*) override
    {
        auto parameter = std::make_unique<Parameter>(paramId);
        mMade.push_back(parameter.get());
        return parameter;
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
    ql::SampleFifo* GetStreamFifo(unsigned id) override
    {
        return id >= 1 && id <= kStreams ? &mFifos[id - 1] : nullptr;
    }
    ql::SampleFifo mFifos[kStreams];
    std::vector<Parameter*> mMade;
};

template <class Widget>
std::unique_ptr<Widget> Make(const std::string& text, ui::SShared& shared)
{
    std::string xml = text;
    rapidxml::xml_document<> document;
    document.parse<0>(xml.data());
    auto made = Widget::Create(document.first_node(), "w", shared);
    return std::unique_ptr<Widget>(dynamic_cast<Widget*>(made.release()));
}

class SpectrumWindow : public juce::Component, private juce::OpenGLRenderer
{
public:
    SpectrumWindow()
    {
        mShared.mParamGenerator = &mController;
        mSpectrum = Make<ql::Spectrum>("<spectrum param=\"1\" window-size-samples=\"16384\" overlap-factor=\"4\">"
                                       "<multiple_params param=\"2\"/><multiple_params param=\"3\"/>"
                                       "<multiple_params param=\"4\"/></spectrum>",
                                       mShared);
        std::string eq = "<eq_spectrum nb-spectrum-streams=\"1\" filter-curve-type=\"force-eq\" "
                         "window-size-samples=\"16384\" overlap-factor=\"4\">"
                         "<multiple_params param=\"1\" title=\"Spectrum Stream 1\"/>";
        const char* const names[] = {"Low Shelf Frequency",  "Low Shelf Gain",  "Low Shelf Curve",
                                     "Bell Frequency",       "Bell Gain",       "Bell Q",
                                     "High Shelf Frequency", "High Shelf Gain", "High Shelf Curve"};
        for (unsigned i = 0; i < 9; ++i)
            eq += "<multiple_params param=\"" + std::to_string(kFirstEq + i) + "\" title=\"" + names[i] + "\"/>";
        mEq = Make<ql::EQSpectrum>(eq + "</eq_spectrum>", mShared);
        setSize(kWidth, kHeight);
        for (ql::Spectrum* widget : {mSpectrum.get(), static_cast<ql::Spectrum*>(mEq.get())})
        {
            addAndMakeVisible(*widget);
            widget->setBounds(0, 0, kWidth, kHeight);
            widget->UpdateAfterChildrenLoading();
        }
        mContext.setPixelFormat(juce::OpenGLPixelFormat(8, 8, 16, 8));
        mContext.setRenderer(this);
        mContext.setComponentPaintingEnabled(false);
        addToDesktop(0);
        setVisible(true);
        mContext.attachTo(*this);
        mRecord.mContext = &mContext;
        mSpectrum->SetRenderingContext(&mRecord);
        mEq->SetRenderingContext(&mRecord);
        mBlock.resize(static_cast<std::size_t>(kRate / 60.0f));
    }
    ~SpectrumWindow() override
    {
        mContext.detach();
        removeFromDesktop();
    }

    struct FrameTimes
    {
        double mPulls = 0.0;
        double mRender = 0.0;
        double mDrawingRender = 0.0;
        long mDrawingFrames = 0;
        double mRenderWithClear = 0.0;
    };

    /** The benchmark's argument: 0 direct, 1 kept with the equaliser moving, 2 kept with it still. */
    void SetMode(int mode)
    {
        mMovesEq = mode != 2;
        mKeeps = mode != 0;
        // The pass fills an opaque background under a widget that does not fill its own.
        mBackground = mode == 0 ? juce::Colour(0x00000000u) : juce::Colour(0xFF202428u);
        for (ql::Spectrum* widget : {mSpectrum.get(), static_cast<ql::Spectrum*>(mEq.get())})
        {
            widget->GetDrawable().SetBackgroundColour(mBackground);
            widget->SetKeepsPicture(mode != 0);
        }
    }

    double Frame(FrameTimes& times)
    {
        for (unsigned k = 0; k < kStreams; ++k)
        {
            for (std::size_t n = 0; n < mBlock.size(); ++n)
                mBlock[n] = 0.5f * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(k + 1) *
                                            static_cast<float>(mWritten + n) / kRate);
            mController.mFifos[k].Write(mBlock.data(), static_cast<std::uint32_t>(mBlock.size()));
        }
        mWritten += mBlock.size();
        // The bell's gain moves: the response is rebuilt every frame.
        if (mMovesEq)
            for (Parameter* parameter : mController.mMade)
                if (parameter->mId == kFirstEq + 4)
                    parameter->mValue = 0.5f + 0.4f * std::sin(static_cast<float>(mWritten) * 1e-4f);
        const unsigned pictures = mSpectrum->GetPictureCount() + mEq->GetPictureCount();
        const auto start = std::chrono::steady_clock::now();
        tCountedThread = true;
        mSpectrum->PullStreams();
        mEq->PullStreams();
        // As the widget's timer: the response is rebuilt when a value moved.
        if (mMovesEq || !mEqBuilt)
            mEq->RefreshResponse();
        mEqBuilt = true;
        tCountedThread = false;
        const double message = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        times.mPulls += message;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mRenderSeconds = -1.0;
            mPending = true;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            mContext.triggerRepaint();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            std::lock_guard<std::mutex> lock(mMutex);
            if (mRenderSeconds >= 0.0)
            {
                times.mRender += mRenderSeconds;
                times.mRenderWithClear += mRenderSeconds + mClearSeconds;
                if (!mKeeps || mSpectrum->GetPictureCount() + mEq->GetPictureCount() != pictures)
                {
                    times.mDrawingRender += mRenderSeconds;
                    ++times.mDrawingFrames;
                }
                return message + mRenderSeconds;
            }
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
        const auto cleared = std::chrono::steady_clock::now();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glFinish();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const auto start = std::chrono::steady_clock::now();
        tCountedThread = true;
        for (ql::Spectrum* widget : {mSpectrum.get(), static_cast<ql::Spectrum*>(mEq.get())})
        {
            if (mBackground.isOpaque() && !widget->DrawsWithBackgroundColour())
                ql::KeptPicture::FillViewport(mBackground);
            widget->RenderOpenGLWithinParentContext();
        }
        tCountedThread = false;
        glFinish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::lock_guard<std::mutex> lock(mMutex);
        mRenderSeconds = seconds;
        mClearSeconds = std::chrono::duration<double>(start - cleared).count();
    }
    void openGLContextClosing() override {}

    Controller mController;
    ui::SShared mShared;
    std::unique_ptr<ql::Spectrum> mSpectrum;
    std::unique_ptr<ql::EQSpectrum> mEq;
    juce::OpenGLContext mContext;
    ui::QuilvaneContext mRecord;
    std::vector<float> mBlock;
    std::size_t mWritten = 0;
    std::mutex mMutex;
    bool mPending = false;
    double mRenderSeconds = -1.0;
    double mClearSeconds = 0.0;
    bool mMovesEq = true;
    bool mKeeps = false;
    bool mEqBuilt = false;
    juce::Colour mBackground{0x00000000u};
};

std::unique_ptr<SpectrumWindow> gWindow;

void BM_SpectraAtSixtyFramesASecond(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr || !testsupport::CreateWindowManagerAtoms())
    {
        state.SkipWithError("no X display: run the benchmark under xvfb-run -a");
        return;
    }
    if (gWindow == nullptr)
        gWindow = std::make_unique<SpectrumWindow>();
    gWindow->SetMode(static_cast<int>(state.range(0)));
    gAllocations = 0;
    auto next = std::chrono::steady_clock::now();
    SpectrumWindow::FrameTimes times;
    long frames = 0;
    for (auto _ : state)
    {
        const double seconds = gWindow->Frame(times);
        if (seconds < 0.0)
        {
            state.SkipWithError("no frame rendered");
            return;
        }
        // Every allocation after the first frames: the three frames each
        // widget publishes get their room as they are first filled (the
        // spectrum publishes once a hop, about every fifth frame here).
        if (++frames == 30)
            gCounting = true;
        state.SetIterationTime(seconds);
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    gCounting = false;
    const auto perFrame = [&](double total) { return total * 1e3 / static_cast<double>(state.iterations()); };
    state.counters["pulls_ms"] = perFrame(times.mPulls);
    state.counters["gl_ms"] = perFrame(times.mRender);
    state.counters["gl_with_window_clear_ms"] = perFrame(times.mRenderWithClear);
    const long clean = static_cast<long>(state.iterations()) - times.mDrawingFrames;
    state.counters["drawing_frames"] = static_cast<double>(times.mDrawingFrames);
    state.counters["drawing_frame_gl_ms"] =
        times.mDrawingFrames > 0 ? times.mDrawingRender * 1e3 / static_cast<double>(times.mDrawingFrames) : 0.0;
    state.counters["clean_frame_gl_ms"] =
        clean > 0 ? (times.mRender - times.mDrawingRender) * 1e3 / static_cast<double>(clean) : 0.0;
    state.counters["allocations_after_first_frames"] = static_cast<double>(gAllocations.load());
}
BENCHMARK(BM_SpectraAtSixtyFramesASecond)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunWithToolkit(argc, argv, [] { gWindow.reset(); });
}
