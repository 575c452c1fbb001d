// One timer turn of a patch bay with 16 connected cables (each rope stepped
// twice, its path rebuilt when it moved enough), and one paint of the bay
// into an image, as the toolkit draws it. After the runs the allocations of
// one more turn and of one more paint are reported as counters. The bay
// sits in a window of its own, so that its cables show: run it under
// `xvfb-run -a`. The toolkit's own floor is reported beside them: its
// software renderer allocates for every filled shape and every image it
// draws (each makes a clip region of its own), so a paint of N strokes
// cannot allocate fewer than N times that figure.

#include "AllocationCounting.h"
#include "BareXServer.h"

#include "DeclarativeUI/IParameterController.h"
#include "widgets/cables/CableInput.h"
#include "widgets/cables/CableManager.h"
#include "widgets/cables/CableOutput.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace ql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

constexpr int kCables = 16;
constexpr int kValues = kCables + 1; // value 0 is no connection

/** A connection parameter: input i is plugged to output i + 1. */
class Connection : public ui::IParameterController
{
public:
    explicit Connection(unsigned id) : mId(id) {}
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return kValues; }
    float GetNormalizedValue() const override { return static_cast<float>(mId + 1) / static_cast<float>(kValues - 1); }
    std::vector<std::string> GetValueNames() const override
    {
        std::vector<std::string> names;
        for (int v = 0; v < kValues; ++v)
            names.push_back("V" + std::to_string(v));
        return names;
    }
    std::string GetName() const override { return "connection"; }
    std::string GetValueText() const override { return {}; }
    void SetNormalizedValue(float) override {}
    void BeginEdit() override {}
    void PerformEdit(float) override {}
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }

    unsigned mId;
    std::function<void()> mCallback;
};

class Connections : public ui::IParameterControllerGenerator
{
public:
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int, void*) override
    {
        return std::make_unique<Connection>(paramId);
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
};

struct Bay
{
    Bay()
    {
        testsupport::CreateWindowManagerAtoms();
        std::vector<unsigned> ids;
        for (unsigned i = 0; i < kCables; ++i)
            ids.push_back(i);
        manager = std::make_unique<ql::CableManager>("Bay", &connections, nullptr, ids, kCables, kValues, 0,
                                                     ql::CablePhysics{});
        manager->setSize(800, 600);
        manager->SetClock([this] { return clock; });
        for (int i = 0; i < kCables; ++i)
        {
            auto input = std::make_unique<ql::CableInput>("Bay In " + std::to_string(i + 1));
            input->mParamId = i;
            input->setBounds(20, 20 + i * 34, 12, 12);
            Adopt(std::move(input));
        }
        for (int v = 0; v < kValues; ++v)
        {
            auto output = std::make_unique<ql::CableOutput>("Bay Out " + std::to_string(v + 1));
            output->mTarget = "V" + std::to_string(v);
            output->mCableColour = 0xffe02020u;
            output->setBounds(700, 20 + ((v * 7) % kValues) * 32, 12, 12);
            Adopt(std::move(output));
        }
        manager->UpdateAfterChildrenLoading();
        manager->addToDesktop(0);
        manager->setVisible(true);
    }
    ~Bay() { manager->removeFromDesktop(); }
    void Adopt(std::unique_ptr<ui::SmartComponent> jack)
    {
        manager->addAndMakeVisible(jack.get());
        manager->AddChildEntry(jack.get());
        manager->AdoptChild(std::move(jack));
    }

    Connections connections;
    std::unique_ptr<ql::CableManager> manager;
    std::int32_t clock = 1000;
};

void CableManagerTick(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Bay bay;
    const auto tick = [&bay] {
        bay.clock += 25;
        bay.manager->Tick();
    };
    for (int warm = 0; warm < 8; ++warm)
        tick();
    for (auto _ : state)
        tick();
    state.counters["allocations"] = static_cast<double>(CountAllocations(tick));
}
BENCHMARK(CableManagerTick)->Unit(benchmark::kMicrosecond);

void CableManagerPaint(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Bay bay;
    for (int warm = 0; warm < 40; ++warm)
    {
        bay.clock += 25;
        bay.manager->Tick();
    }
    juce::Image image(juce::Image::ARGB, 800, 600, true);
    juce::Graphics g(image);
    const auto paint = [&] { bay.manager->paintEntireComponent(g, false); };
    paint();
    for (auto _ : state)
        paint();
    state.counters["allocations"] = static_cast<double>(CountAllocations(paint));
}
BENCHMARK(CableManagerPaint)->Unit(benchmark::kMicrosecond);

void ToolkitDrawingFloor(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::Image image(juce::Image::ARGB, 800, 600, true);
    juce::Image tile(juce::Image::ARGB, 40, 40, true);
    juce::Graphics g(image);
    juce::Path rope;
    rope.startNewSubPath(20.0f, 20.0f);
    for (int k = 1; k < 40; ++k)
        rope.lineTo(20.0f + 17.0f * static_cast<float>(k), 20.0f + static_cast<float>((k * k) % 300));
    juce::Path stroked;
    juce::PathStrokeType(3.0f).createStrokedPath(stroked, rope);
    const auto fill = [&] { g.fillPath(stroked); };
    const auto stroke = [&] { g.strokePath(rope, juce::PathStrokeType(3.0f)); };
    const auto blit = [&] { g.drawImageAt(tile, 100, 100); };
    for (auto _ : state)
        fill();
    state.counters["fill_allocations"] = static_cast<double>(CountAllocations(fill));
    state.counters["stroke_allocations"] = static_cast<double>(CountAllocations(stroke));
    state.counters["image_allocations"] = static_cast<double>(CountAllocations(blit));
}
BENCHMARK(ToolkitDrawingFloor)->Unit(benchmark::kMicrosecond);
} // namespace
