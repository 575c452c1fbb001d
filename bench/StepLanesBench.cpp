// The arpeggiator page's six step lanes, built from GUI XML as the product
// declares them (sixteen bars over their backgrounds each), while the play
// position moves every 20 ms: a frame is each lane's play position changing
// (the lit background moving on) and the six lanes painted into an image.
// The counters give the frame's allocations, in the model update and in the
// painting, and beside them the toolkit's floor for such a frame
// ("toolkit_floor": the same root over six plain components at the lanes'
// places, each drawing one kept picture of its size, as a lane that paints
// nothing anew does; JUCE's software renderer allocates for the context and
// for every state it saves and clip it narrows around a child), so that
// "lane_allocs_per_frame" is what the lanes themselves allocate. Needs an X
// display (the toolkit's fonts): run it under `xvfb-run -a`.

#include "BenchScratch.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Utils/SShared.h"
#include "chromaly_shared/gui/ADNSequencer.h"

#include "CountingAllocator.h"
#include "ToolkitFloor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdlib>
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
namespace ql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

constexpr int kLanes = 6;
constexpr int kSteps = 16;

struct Param
{
    int mValues = 0;
    float mValue = 0.0f;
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

private:
    unsigned mId;
    Param& mParam;
};

/** Ids: lane k's length 100 + k, play position 200 + k, the selector 300,
    lane k's step n 1000 + 16 k + n. */
class Builder : public ui::UIBuilder
{
public:
    explicit Builder(ui::SmartComponent* root) : UIBuilder(nullptr, nullptr, root, 0)
    {
        for (int k = 0; k < kLanes; ++k)
        {
            mParams[100u + static_cast<unsigned>(k)] = {kSteps, 1.0f, {}};
            mParams[200u + static_cast<unsigned>(k)] = {kSteps, 0.0f, {}};
            for (int n = 0; n < kSteps; ++n)
                mParams[1000u + static_cast<unsigned>(kSteps * k + n)] = {0, static_cast<float>(n) / 16.0f, {}};
        }
        mParams[300] = {2, 0.0f, {}};
    }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int, void*) override
    {
        const auto found = mParams.find(id);
        return found == mParams.end() ? nullptr : std::make_unique<Controller>(id, found->second);
    }
    ui::SmartComponent* CreateProductWidget(const rapidxml::xml_node<>* element, const std::string& name,
                                            bool& buildChildren) override
    {
        buildChildren = true;
        return ql::ChromalyShared::ADNSequencer::Create(element, name, GetShared()).release();
    }
    void Play(int lane, int step)
    {
        Param& param = mParams[200u + static_cast<unsigned>(lane)];
        param.mValue = static_cast<float>(step) / static_cast<float>(kSteps - 1);
        if (param.mCallback)
            param.mCallback();
    }

    std::map<unsigned, Param> mParams;
};

/** A component drawn as one kept picture of its size, through the
    toolkit's hook for a component's own image, as a lane's is. */
class KeptPicture : public juce::Component
{
public:
    explicit KeptPicture(juce::Rectangle<int> bounds)
    {
        setBounds(bounds);
        setCachedComponentImage(new Picture(bounds.getWidth(), bounds.getHeight()));
    }

private:
    class Picture : public juce::CachedComponentImage
    {
    public:
        Picture(int width, int height) : mPicture(juce::Image::ARGB, width, height, true) {}
        void paint(juce::Graphics& g) override
        {
            g.setColour(juce::Colours::black);
            g.drawImageTransformed(mPicture, juce::AffineTransform(), false);
        }
        bool invalidateAll() override { return true; }
        bool invalidate(const juce::Rectangle<int>&) override { return true; }
        void releaseResources() override {}

    private:
        juce::Image mPicture;
    };
};

/** The allocations of a frame's paint of a root of the lanes' root's size
    over kept pictures at the places of its children. */
long KeptPicturesFloor(const juce::Component& lanesRoot, juce::Image& image)
{
    ui::SmartComponent root("floor");
    root.setSize(lanesRoot.getWidth(), lanesRoot.getHeight());
    std::vector<std::unique_ptr<KeptPicture>> pictures;
    for (const juce::Component* lane : lanesRoot.getChildren())
    {
        pictures.push_back(std::make_unique<KeptPicture>(lane->getBounds()));
        root.addAndMakeVisible(*pictures.back());
    }
    return toolkitfloor::SecondCallAllocations(gAllocations, [&] {
        juce::Graphics g(image);
        root.paintEntireComponent(g, false);
    });
}

std::string LanesXml()
{
    std::string text = R"(<rootnode><components w="888" h="232">)";
    for (int k = 0; k < kLanes; ++k)
    {
        const std::string title = "Lane" + std::to_string(k);
        text += R"(<adn_seq title=")" + title + R"(" x=")" + std::to_string((k / 3) * 448) + R"(" y=")" +
                std::to_string((k % 3) * 80) + R"(" w="432" h="60" max-steps="16" bar-handle="1">)";
        for (const unsigned id :
             {100u + static_cast<unsigned>(k), 100u + static_cast<unsigned>(k), 300u, 200u + static_cast<unsigned>(k)})
            text += R"(<multiple_params param=")" + std::to_string(id) + R"("/>)";
        for (int n = 0; n < kSteps; ++n)
        {
            const std::string step = title + "_Step" + std::to_string(n + 1);
            const std::string x = std::to_string(n * 27);
            text += R"(<button title=")" + step + R"(_Bg" x=")" + x +
                    R"(" y="0" w="26" h="60" bg-color="FF202428" border-color="FF353B43" border-thickness="1" )"
                    R"(border-active-color="FFE4E7EB"/>)";
            text += R"(<softbar title=")" + step + R"(" x=")" + std::to_string(n * 27 + 2) +
                    R"(" y="2" w="22" h="56" param=")" + std::to_string(1000 + kSteps * k + n) +
                    R"(" horizontal="0" bg-color="00000000" fg-color="FF5C7FA3"/>)";
        }
        text += "</adn_seq>";
    }
    return text + "</components></rootnode>";
}

void BM_StepLanesFrame(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    auto root = std::make_unique<ui::SmartComponent>("root");
    root->setSize(888, 232);
    const std::filesystem::path file = BenchScratch() / "step-lanes-bench.xml";
    std::ofstream(file) << LanesXml();
    Builder builder(root.get());
    if (!builder.BuildUI(file.string(), "", "", true, nullptr))
    {
        state.SkipWithError(builder.GetBuildError().c_str());
        return;
    }
    juce::Image image(juce::Image::ARGB, 888, 232, true);
    int step = 0;
    long updateAllocations = 0;
    long paintAllocations = 0;
    // One frame: the play position moves on (a 20 ms step), then the lanes paint.
    const auto frame = [&] {
        step = (step + 1) % kSteps;
        const long before = gAllocations.load();
        for (int k = 0; k < kLanes; ++k)
            builder.Play(k, step);
        const long updated = gAllocations.load();
        {
            juce::Graphics g(image);
            root->paintEntireComponent(g, false);
        }
        paintAllocations += gAllocations.load() - updated;
        updateAllocations += updated - before;
    };
    // The first pass of the play position over the lanes paints each step's
    // lit and unlit look once, as an editor does once in its life; the frames
    // measured are those of a playing editor after it.
    for (int i = 0; i < 2 * kSteps; ++i)
        frame();
    updateAllocations = paintAllocations = 0;
    long frames = 0;
    for (auto _ : state)
    {
        frame();
        ++frames;
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
    state.counters["update_allocs_per_frame"] =
        static_cast<double>(updateAllocations) / static_cast<double>(frames > 0 ? frames : 1);
    const double paintPerFrame = static_cast<double>(paintAllocations) / static_cast<double>(frames > 0 ? frames : 1);
    const auto floor = static_cast<double>(KeptPicturesFloor(*root, image));
    state.counters["paint_allocs_per_frame"] = paintPerFrame;
    state.counters["toolkit_floor"] = floor;
    state.counters["lane_allocs_per_frame"] = paintPerFrame - floor;
    std::filesystem::remove(file);
}
BENCHMARK(BM_StepLanesFrame)->Unit(benchmark::kMicrosecond);
} // namespace
