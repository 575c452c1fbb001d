// Both scopes on one stream, frame by frame at a 60 fps pacing: a frame's
// samples written into the stream's ring, each scope's step on the message
// thread (reading, triggering, resampling), the plain scope painted into an
// image and the OpenGL scope's pass on a window's render thread with a
// glFinish. The time of a frame is that work (manual time); the wait for the
// next 1/60 s is outside it. A counting allocator reports the allocations of
// the scopes' steps and OpenGL pass in every frame after the first, and those
// of the plain scope's painting (the toolkit's path and text drawing) apart.
// Needs an X display: run it under `xvfb-run -a`.

#include <initializer_list>

#include "GuiBenchMain.h"
#include "BareXServer.h"
#include "DeclarativeUI/IParameterController.h"
#include "Utils/SampleFifo.h"
#include "widgets/meters/Oscilloscope.h"

#include "CountingAllocator.h"

#include <benchmark/benchmark.h>
#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
namespace ql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using namespace juce::gl;

constexpr unsigned kStream = 1;
constexpr unsigned kFrequencies = 2;
constexpr float kRate = 48000.0f;
constexpr int kWidth = 600;
constexpr int kHeight = 120;

/** A parameter as the scopes read it: the stream, or the data block of two frequencies. */
class Parameter : public ui::IParameterController
{
public:
    explicit Parameter(unsigned id) : mId(id)
    {
        const float frequencies[2] = {220.0f, 330.0f};
        mData.assign(reinterpret_cast<const char*>(frequencies), sizeof(frequencies));
    }
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return 0; }
    float GetNormalizedValue() const override { return 0.0f; }
    std::vector<std::string> GetValueNames() const override { return {}; }
    std::string GetName() const override { return "p"; }
    std::string GetValueText() const override { return {}; }
    void SetNormalizedValue(float) override {}
    void BeginEdit() override {}
    void PerformEdit(float) override {}
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }
    bool IsData() const override { return mId == kFrequencies; }
    int GetDataSize() const override { return IsData() ? static_cast<int>(mData.size()) : 0; }
    std::string GetDataAsString() const override { return IsData() ? mData : std::string(); }

    unsigned mId;
    std::string mData;
    std::function<void()> mCallback;
};

/** The controller's side: parameters and the stream's ring. */
class Controller : public ui::IParameterControllerGenerator
{
public:
    Controller() { mFifo.SetSampleRate(kRate); }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int, void*) override
    {
        return std::make_unique<Parameter>(paramId);
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
    ql::SampleFifo* GetStreamFifo(unsigned streamParamId) override
    {
        return streamParamId == kStream ? &mFifo : nullptr;
    }
    ql::SampleFifo mFifo;
};

/** A window with both scopes whose context runs one timed job per frame. */
class ScopeWindow : public juce::Component, private juce::OpenGLRenderer
{
public:
    ScopeWindow()
        : mPlain("plain", &mController, {kStream, kFrequencies}), mGlow("glow", &mController, {kStream, kFrequencies})
    {
        setSize(kWidth, 2 * kHeight);
        for (ql::Oscilloscope* scope :
             {static_cast<ql::Oscilloscope*>(&mPlain), static_cast<ql::Oscilloscope*>(&mGlow)})
        {
            scope->CheckFrequencyParameter();
            addAndMakeVisible(*scope);
        }
        mPlain.setBounds(0, 0, kWidth, kHeight);
        mGlow.setBounds(0, kHeight, kWidth, kHeight);
        mContext.setPixelFormat(juce::OpenGLPixelFormat(8, 8, 16, 8));
        mContext.setRenderer(this);
        mContext.setComponentPaintingEnabled(false);
        addToDesktop(0);
        setVisible(true);
        mContext.attachTo(*this);
        for (ql::Oscilloscope* scope :
             {static_cast<ql::Oscilloscope*>(&mPlain), static_cast<ql::Oscilloscope*>(&mGlow)})
        {
            scope->UpdateAfterChildrenLoading();
            scope->UpdateViewFromModel(1);
        }
        mBlock.resize(static_cast<std::size_t>(kRate / 60.0f));
    }
    ~ScopeWindow() override
    {
        mContext.detach();
        removeFromDesktop();
    }

    /** The parts of a frame's work, in seconds, and their allocations. */
    struct Parts
    {
        double mSteps = 0.0;
        double mPaint = 0.0;
        double mRender = 0.0;
        long mScopeAllocations = 0;
        long mPaintAllocations = 0;
    };

    /** One frame's work in seconds (negative when no frame ran the pass). */
    double Frame(Parts& parts)
    {
        for (float& sample : mBlock)
            sample = 0.7f * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(mWritten++) / kRate);
        mController.mFifo.Write(mBlock.data(), static_cast<std::uint32_t>(mBlock.size()));
        const long beforeSteps = gAllocations.load();
        const auto start = std::chrono::steady_clock::now();
        mPlain.Tick();
        mGlow.Tick();
        const auto stepped = std::chrono::steady_clock::now();
        const long afterSteps = gAllocations.load();
        {
            juce::Graphics g(mImage);
            mPlain.paintEntireComponent(g, false);
        }
        const auto painted = std::chrono::steady_clock::now();
        parts.mScopeAllocations += afterSteps - beforeSteps;
        parts.mPaintAllocations += gAllocations.load() - afterSteps;
        parts.mSteps += std::chrono::duration<double>(stepped - start).count();
        parts.mPaint += std::chrono::duration<double>(painted - stepped).count();
        const double message = std::chrono::duration<double>(painted - start).count();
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
                parts.mRender += mRenderSeconds;
                parts.mScopeAllocations += mRenderAllocations;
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
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The counter counts every thread's allocations: the message thread
        // waits for this pass, so the difference is the pass's own.
        const long before = gAllocations.load();
        const auto start = std::chrono::steady_clock::now();
        mGlow.RenderOpenGLWithinParentContext();
        const long allocations = gAllocations.load() - before;
        glFinish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::lock_guard<std::mutex> lock(mMutex);
        mRenderSeconds = seconds;
        mRenderAllocations = allocations;
    }
    void openGLContextClosing() override {}

    Controller mController;
    ql::Oscilloscope mPlain;
    ql::OpenGLOscilloscope mGlow;
    juce::OpenGLContext mContext;
    juce::Image mImage{juce::Image::ARGB, kWidth, kHeight, true};
    std::vector<float> mBlock;
    std::size_t mWritten = 0;
    std::mutex mMutex;
    bool mPending = false;
    double mRenderSeconds = -1.0;
    long mRenderAllocations = 0;
};

std::unique_ptr<ScopeWindow> gWindow;

void BM_ScopesAtSixtyFramesASecond(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr || !testsupport::CreateWindowManagerAtoms())
    {
        state.SkipWithError("no X display: run the benchmark under xvfb-run -a");
        return;
    }
    if (gWindow == nullptr)
        gWindow = std::make_unique<ScopeWindow>();
    auto next = std::chrono::steady_clock::now();
    ScopeWindow::Parts parts;
    // The first frame fills the scopes' buffers: its allocations are not counted.
    ScopeWindow::Parts first;
    bool counting = false;
    for (auto _ : state)
    {
        const double seconds = gWindow->Frame(counting ? parts : first);
        if (!counting)
        {
            parts.mSteps += first.mSteps;
            parts.mPaint += first.mPaint;
            parts.mRender += first.mRender;
            counting = true;
        }
        if (seconds < 0.0)
        {
            state.SkipWithError("no frame rendered");
            return;
        }
        state.SetIterationTime(seconds);
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    // Milliseconds a frame: both scopes' steps, the plain scope's painting, the OpenGL pass.
    const auto perFrame = [&](double total) { return total * 1e3 / static_cast<double>(state.iterations()); };
    state.counters["steps_ms"] = perFrame(parts.mSteps);
    state.counters["paint_ms"] = perFrame(parts.mPaint);
    state.counters["gl_ms"] = perFrame(parts.mRender);
    // Allocations in the frames after the first: the scopes' (steps and pass), the painting's.
    const auto later = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations() - 1));
    state.counters["scope_allocations"] = static_cast<double>(parts.mScopeAllocations) / later;
    state.counters["paint_allocations"] = static_cast<double>(parts.mPaintAllocations) / later;
}
BENCHMARK(BM_ScopesAtSixtyFramesASecond)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

// The toolkit must outlive the window and go before the program's static
// objects: both live here rather than in function statics.
int main(int argc, char** argv)
{
    return benchsupport::RunWithToolkit(argc, argv, [] { gWindow.reset(); });
}
