// The drawn keyboard of 128 keys (75 white, 53 black) at the editor's strip
// size: building and placing its keys from the two templates, laying it out
// again after a resize, and painting the whole keyboard into an image. After
// the benchmark's runs, the allocations (operator new and the C allocation
// functions) of one paint that follows others are reported as counters:
// "allocations" for the keyboard painted as its parent paints it, beside the
// toolkit's floor ("toolkit_floor": one component that fills one rectangle,
// for which the software renderer allocates the state it saves around the
// component's paint), and "drawing_allocations" for the keyboard's own paint,
// every key included, without that saved state. Needs an X display for the
// toolkit's fonts: run it under `xvfb-run -a`.

#define ORVELLA_COUNT_C_ALLOCATIONS
#include "AllocationCounting.h"

#include "DeclarativeUI/IParameterController.h"
#include "widgets/buttons/common/IButton.h"
#include "widgets/keyboards/SoftKeyboard.h"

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

constexpr int kKeys = 128;
constexpr int kWidth = 1200;
constexpr int kHeight = 40;

/** A note parameter: half of them held, so both looks are painted. */
class Note : public ui::IParameterController
{
public:
    explicit Note(unsigned id) : mId(id) {}
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return 0; }
    float GetNormalizedValue() const override { return mId % 2 == 0 ? 0.8f : 0.0f; }
    std::vector<std::string> GetValueNames() const override { return {}; }
    std::string GetName() const override { return "note"; }
    std::string GetValueText() const override { return {}; }
    void SetNormalizedValue(float) override {}
    void BeginEdit() override {}
    void PerformEdit(float) override {}
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }

    unsigned mId;
    std::function<void()> mCallback;
};

class Notes : public ui::IParameterControllerGenerator
{
public:
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int, void*) override
    {
        return std::make_unique<Note>(paramId);
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
};

/** The keyboard with its templates, as the builder leaves it before its keys exist. */
struct Strip
{
    Strip()
    {
        std::vector<unsigned> ids(kKeys);
        for (unsigned i = 0; i < kKeys; ++i)
            ids[i] = i;
        keyboard = std::make_unique<ql::SoftKeyboard>("Keys", &notes, ids, kKeys);
        keyboard->setSize(kWidth, kHeight);
        for (const auto& [suffix, width, height, colour] :
             {std::tuple<const char*, int, int, juce::uint32>{" White Key Template", 16, kHeight, 0xFFE4E7EBu},
              std::tuple<const char*, int, int, juce::uint32>{" Black Key Template", 9, kHeight * 3 / 5, 0xFF1E2227u}})
        {
            auto key = std::make_unique<ql::IButton>(std::string("Keys") + suffix, nullptr, std::vector<unsigned>{});
            key->setSize(width, height);
            key->GetBackground().SetColour(juce::Colour(colour));
            key->GetActiveDrawable().GetBackground().SetColour(juce::Colour(0xFF5C7FA3u));
            keyboard->addChildComponent(key.get());
            keyboard->AddChildEntry(key.get());
            keyboard->AdoptChild(std::move(key));
        }
    }

    Notes notes;
    std::unique_ptr<ql::SoftKeyboard> keyboard;
};

void BuildKeys(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Strip strip;
    for (auto _ : state)
    {
        strip.keyboard->UpdateAfterChildrenLoading();
        strip.keyboard->LayoutChildren();
        benchmark::DoNotOptimize(strip.keyboard->GetKey(kKeys - 1));
    }
}
BENCHMARK(BuildKeys)->Unit(benchmark::kMicrosecond);

/** A resize: the keys stay, the row is scaled. */
void LayoutKeys(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Strip strip;
    strip.keyboard->UpdateAfterChildrenLoading();
    int width = kWidth;
    for (auto _ : state)
    {
        width = width == kWidth ? kWidth * 3 / 4 : kWidth;
        strip.keyboard->setSize(width, kHeight);
        strip.keyboard->LayoutChildren();
    }
}
BENCHMARK(LayoutKeys)->Unit(benchmark::kMicrosecond);

/** A plain component that fills itself with one colour. */
class FloorComponent : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colour(0xFFE4E7EBu));
        g.fillRect(getLocalBounds());
    }
};

/** The toolkit's own allocations for painting one component. */
int ToolkitFloor(juce::Graphics& g)
{
    FloorComponent component;
    component.setSize(kWidth, kHeight);
    const auto paint = [&] { component.paintEntireComponent(g, false); };
    paint();
    return CountAllocations(paint);
}

void PaintKeys(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Strip strip;
    strip.keyboard->UpdateAfterChildrenLoading();
    strip.keyboard->LayoutChildren();
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    const auto paint = [&] { strip.keyboard->paintEntireComponent(g, false); };
    paint();
    for (auto _ : state)
        paint();
    state.counters["allocations"] = static_cast<double>(CountAllocations(paint));
    state.counters["toolkit_floor"] = static_cast<double>(ToolkitFloor(g));
    {
        // The keyboard's paint alone, in a state of its own already saved.
        const juce::Graphics::ScopedSaveState saved(g);
        g.setColour(juce::Colours::black);
        state.counters["drawing_allocations"] =
            static_cast<double>(CountAllocations([&] { strip.keyboard->paint(g); }));
    }
}
BENCHMARK(PaintKeys)->Unit(benchmark::kMicrosecond);
} // namespace
