// The step piano roll of 128 rows by 32 steps with a note in every cell,
// painted whole into an image at 1280 x 1024. After the runs the number of
// allocations of one paint that follows others is reported as a counter
// ("allocations"), beside those of the same paint of a plain component
// ("toolkit-allocations"). Then the layout of a velocity roll of 64 steps of
// 6 slots with its 384 fader sliders, every slot holding a note. Needs an X
// display for the toolkit: run it under `xvfb-run -a`.

#include "AllocationCounting.h"

#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/sequencers/PianoRoll.h"
#include "widgets/sequencers/VelocityRollWithFloatParams.h"
#include "widgets/sliders/Sliders.h"
#include "widgets/sliders/common/ISlider.h"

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

constexpr unsigned kRows = 128;
constexpr unsigned kSteps = 32;
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

/** One of the roll's parameters: the grids full of notes, the per-row blocks at their sizes. */
class Slot : public ui::IParameterController
{
public:
    explicit Slot(unsigned id) : mId(id)
    {
        const bool grid =
            id == ql::PianoRoll::kState || id == ql::PianoRoll::kParam1State || id == ql::PianoRoll::kParam2State;
        const bool perRow =
            id == ql::PianoRoll::kCurrentStep || id == ql::PianoRoll::kInStep || id == ql::PianoRoll::kTrackLength;
        if (grid || perRow)
        {
            const std::vector<float> values(grid ? kRows * kSteps : kRows, id == ql::PianoRoll::kState ? 1.0f : 0.5f);
            mBytes.assign(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
        }
    }
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return 0; }
    float GetNormalizedValue() const override { return 1.0f; }
    std::vector<std::string> GetValueNames() const override { return {}; }
    std::string GetName() const override { return "slot"; }
    std::string GetValueText() const override { return {}; }
    void SetNormalizedValue(float) override {}
    void BeginEdit() override {}
    void PerformEdit(float) override {}
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }
    bool IsData() const override { return !mBytes.empty(); }
    int GetDataSize() const override { return static_cast<int>(mBytes.size()); }
    std::string GetDataAsString() const override { return mBytes; }

    unsigned mId;
    std::string mBytes;
    std::function<void()> mCallback;
};

class Slots : public ui::IParameterControllerGenerator
{
public:
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int, void*) override
    {
        return std::make_unique<Slot>(paramId);
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
};

void PaintFullRoll(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Slots slots;
    ui::ParametersAttributes declared;
    for (unsigned i = 0; i < ql::PianoRoll::kSlotCount; ++i)
    {
        declared.mParamIds.push_back(static_cast<int>(i));
        declared.mParamTitles.push_back(ql::PianoRoll::ExpectedNames()[i]);
    }
    ql::PianoRoll roll("Roll", &slots, declared, kRows, kSteps, {});
    roll.setSize(kWidth, kHeight);
    for (int slot = 0; slot < static_cast<int>(ql::PianoRoll::kSlotCount); ++slot)
        roll.UpdateViewFromModel(slot);
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    const auto paint = [&] { roll.paintEntireComponent(g, false); };
    paint();
    for (auto _ : state)
        paint();
    state.counters["notes"] = static_cast<double>(kRows * kSteps);
    state.counters["allocations"] = static_cast<double>(CountAllocations(paint));
    // The same paint of a plain component: what the toolkit's painting itself allocates.
    ui::SmartComponent plain("Plain");
    plain.setSize(kWidth, kHeight);
    const auto paintPlain = [&] { plain.paintEntireComponent(g, false); };
    paintPlain();
    state.counters["toolkit-allocations"] = static_cast<double>(CountAllocations(paintPlain));
}
BENCHMARK(PaintFullRoll)->Unit(benchmark::kMicrosecond);

void LayOutVelocityRoll(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    constexpr unsigned steps = 64;
    constexpr unsigned slots = 6;
    Slots parameters;
    const std::vector<std::string> names = ql::PianoRollWithFloatParams::ExpectedNames(steps, slots);
    ui::ParametersAttributes declared;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        declared.mParamIds.push_back(static_cast<int>(i));
        declared.mParamTitles.push_back(names[i]);
    }
    const auto positions = ql::PianoRollWithFloatParams::Positions(steps, slots);
    ql::VelocityRollWithFloatParams roll("VelRoll", &parameters, declared, names, 128, steps, slots, {}, positions);
    roll.setSize(kWidth, 200);
    const ql::ISliderAttribute settings;
    for (unsigned s = 0; s < steps; ++s)
        for (unsigned i = 0; i < slots; ++i)
        {
            std::unique_ptr<ql::ISlider> slider = ql::CreateSliderFromNames(
                "slider", "fader", settings, "VelRoll_Slider_S" + std::to_string(s) + "_I" + std::to_string(i),
                &parameters, {positions.firstVelocity + s * slots + i});
            slider->setBounds(static_cast<int>(s) * (kWidth / static_cast<int>(steps)), 0, 10, 200);
            roll.addAndMakeVisible(slider.get());
            roll.AddChildEntry(slider.get());
            roll.AdoptChild(std::move(slider));
        }
    roll.UpdateAfterChildrenLoading();
    const auto layout = [&] { roll.LayoutChildren(); };
    layout();
    for (auto _ : state)
        layout();
    state.counters["sliders"] = static_cast<double>(steps * slots);
}
BENCHMARK(LayOutVelocityRoll)->Unit(benchmark::kMicrosecond);
} // namespace
