// The wavetable viewers' work per change on the message thread, which is
// what a frame after a parameter change costs (the render pass only draws
// the published vertex lists): the viewer with every modulation on (the
// played position and the phase modulation move each frame, so the
// modulation, the read positions, the curve and its vertices are all
// computed again), and the 3D viewer of a 256-frame table at 300 x 300
// following the played position, and its full layout. The counters give the
// allocations per frame. Needs an X display: run it under `xvfb-run -a`.

#include "BenchScratch.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Utils/SShared.h"
#include "chromaly_shared/gui/WaveTable3DViewer.h"
#include "chromaly_shared/gui/WaveTableViewer.h"

#include "CountingAllocator.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
namespace cs = Quilvane::JuceQuilvaneLib::ChromalyShared;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

struct Param
{
    int mValues = 0;
    float mValue = 0.0f;
    std::string mData;
    std::function<void()> mCallback;
};

class Controller : public ui::IParameterController
{
public:
    Controller(unsigned id, Param& param) : mId(id), mParam(param) {}
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return mParam.mValues; }
    float GetNormalizedValue() const override { return mParam.mValue; }
    std::vector<std::string> GetValueNames() const override { return {}; }
    std::string GetName() const override { return "p"; }
    std::string GetValueText() const override { return {}; }
    void SetNormalizedValue(float value) override { mParam.mValue = value; }
    void BeginEdit() override {}
    void PerformEdit(float value) override { mParam.mValue = value; }
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()> callback) override { mParam.mCallback = std::move(callback); }
    bool IsData() const override { return !mParam.mData.empty(); }
    int GetDataSize() const override { return 256; }
    std::string GetDataAsString() const override { return mParam.mData; }

private:
    unsigned mId;
    Param& mParam;
};

class Builder : public ui::UIBuilder
{
public:
    explicit Builder(ui::SmartComponent* root) : UIBuilder(nullptr, nullptr, root, 0) {}
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int, void*) override
    {
        const auto found = mParams.find(id);
        return found == mParams.end() ? nullptr : std::make_unique<Controller>(id, found->second);
    }
    void Set(unsigned id, float value)
    {
        Param& param = mParams[id];
        param.mValue = value;
        if (param.mCallback)
            param.mCallback();
    }
    std::map<unsigned, Param> mParams;
};

/** A 32-bit float mono WAV of `frames` frames of 2048 samples. */
std::string WriteTable(std::uint32_t frames)
{
    const std::filesystem::path path = BenchScratch() / "wavetable-views-bench.wav";
    std::vector<float> samples(std::size_t(frames) * 2048);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const double phase = double(i % 2048) / 2048.0;
        const double bright = 1.0 + double(i / 2048);
        samples[i] = float(std::tanh(bright * std::sin(6.283185307179586 * phase)) * 0.9);
    }
    const auto u32 = [](std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [](std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 4);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    u32(out, 4 + 26 + 8 + bytes);
    out.write("WAVEfmt ", 8);
    u32(out, 18);
    u16(out, 3);
    u16(out, 1);
    u32(out, 44100);
    u32(out, 44100 * 4);
    u16(out, 4);
    u16(out, 32);
    u16(out, 0);
    out.write("data", 4);
    u32(out, bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(bytes));
    return path.string();
}

void BM_WavetableViewerEveryModulation(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    auto root = std::make_unique<ui::SmartComponent>("root");
    Builder builder(root.get());
    const std::vector<std::pair<std::string, float>> slots = {
        {"wt-path", 0.0f},           {"wt-pos-mod", 0.3f}, {"morph", 1.0f},      {"freq-mod", 0.5f},
        {"fm-type", 0.0f},           {"phase-mod", 0.4f},  {"phase-dist", 0.5f}, {"phase-dist-mod", 0.5f},
        {"phase-dist-target", 0.5f}, {"fold", 0.6f},       {"fold-mod", 0.7f},   {"modosc-shape", 0.05f}};
    std::vector<unsigned> ids;
    std::vector<std::string> names;
    for (const auto& [name, value] : slots)
    {
        const auto id = static_cast<unsigned>(ids.size() + 1);
        builder.mParams[id] = {0, value, {}, {}};
        ids.push_back(id);
        names.push_back(name);
    }
    builder.mParams[1].mData = WriteTable(64);
    cs::WaveTableViewer viewer("viewer", &builder, ids, names);
    viewer.setSize(600, 200);
    viewer.UpdateAfterChildrenLoading();
    viewer.LayoutChildren();
    long allocations = 0;
    long frames = 0;
    float t = 0.0f;
    for (auto _ : state)
    {
        t = std::fmod(t + 0.01f, 1.0f);
        const long before = gAllocations.load();
        builder.Set(2, t);
        builder.Set(6, 0.2f + 0.2f * t);
        allocations += gAllocations.load() - before;
        ++frames;
        benchmark::DoNotOptimize(viewer.GetCurve().data());
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(frames > 0 ? frames : 1);
}
BENCHMARK(BM_WavetableViewerEveryModulation)->Unit(benchmark::kMicrosecond);

void BM_Wavetable3DViewer256Frames(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    auto root = std::make_unique<ui::SmartComponent>("root");
    Builder builder(root.get());
    for (unsigned id = 1; id <= 4; ++id)
        builder.mParams[id] = {0, 0.0f, {}, {}};
    builder.mParams[1].mData = WriteTable(256);
    builder.mParams[4].mValue = 1.0f;
    cs::WaveTable3DViewer viewer("viewer", &builder, {1, 2, 3, 4});
    viewer.setSize(300, 300);
    viewer.UpdateAfterChildrenLoading();
    viewer.LayoutChildren();
    const bool layout = state.range(0) != 0;
    long allocations = 0;
    long frames = 0;
    float t = 0.0f;
    for (auto _ : state)
    {
        t = std::fmod(t + 0.003f, 1.0f);
        const long before = gAllocations.load();
        if (layout)
            viewer.LayoutChildren();
        else
            builder.Set(3, t);
        allocations += gAllocations.load() - before;
        ++frames;
        benchmark::DoNotOptimize(viewer.GetHighlight().data());
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(frames > 0 ? frames : 1);
}
// 0: the played position moves; 1: a layout (the geometry of every frame).
BENCHMARK(BM_Wavetable3DViewer256Frames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
