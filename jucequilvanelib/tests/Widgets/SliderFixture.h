#pragma once
// The sliders' tests' model: parameters with a default, a number of steps and
// a unit, a builder that knows them by name, and a root that can be shown in
// a window where pointer events reach it.

#include "ParamFixture.h"

#include "widgets/sliders/common/ISlider.h"

#include "ScratchFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace slidertest
{
using namespace widgetstest;
namespace lib = Quilvane::JuceQuilvaneLib;

constexpr unsigned kSteps = 5;
constexpr unsigned kGain = 6;
constexpr unsigned kFive = 8;
constexpr unsigned kOne = 9;

/** A parameter with a default, a number of steps, a mapping and a unit. */
class ModelController : public FakeController
{
public:
    ModelController(unsigned id, std::vector<Call>& calls, float defaultValue, int steps)
        : FakeController(id, calls), mDefault(defaultValue), mSteps(steps)
    {
        mValue = defaultValue;
    }
    int GetNbDiscreteValues() const override { return mSteps; }
    std::vector<std::string> GetValueNames() const override
    {
        std::vector<std::string> names;
        for (int index = 0; index < mSteps; ++index)
            names.push_back("v" + std::to_string(index));
        return names;
    }
    float GetDefaultNormalizedValue() const override { return mDefault; }
    std::string GetUnitText() const override { return "u"; }

    float mDefault;
    int mSteps;
};

class ModelBuilder : public ui::UIBuilder
{
public:
    ModelBuilder(ui::IUIPresetManager* presets, ui::IMidiAssignmentLayout* midi, ui::SmartComponent* root,
                 std::vector<Call>& calls)
        : UIBuilder(presets, midi, root, 0), mCalls(calls)
    {
    }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int, void*) override
    {
        const auto found = kParams.find(paramId);
        if (found == kParams.end())
            return nullptr;
        auto controller = std::make_unique<ModelController>(paramId, mCalls, found->second.first, found->second.second);
        mMade.push_back(controller.get());
        return controller;
    }
    unsigned GetParamIdFromName(const std::string&, const std::string& name, bool& found) override
    {
        for (const auto& [id, text] : kNames)
            if (text == name)
            {
                found = true;
                return id;
            }
        found = false;
        return ~0u;
    }
    ModelController& Controller(unsigned id)
    {
        for (ModelController* made : mMade)
            if (made->mId == id)
                return *made;
        throw std::runtime_error("no controller");
    }

    inline static const std::map<unsigned, std::pair<float, int>> kParams = {{kVolume, {0.25f, 0}}, {kPan, {0.5f, 0}},
                                                                             {kSteps, {0.0f, 9}},   {kGain, {0.5f, 0}},
                                                                             {kFive, {0.0f, 5}},    {kOne, {0.0f, 1}}};
    inline static const std::map<unsigned, std::string> kNames = {
        {kVolume, "Volume"}, {kPan, "Pan"}, {kSteps, "Steps"}, {kGain, "Gain"}, {kFive, "Five"}, {kOne, "One"}};
    std::vector<Call>& mCalls;
    std::vector<ModelController*> mMade;
};

/** The widgets' fixture with the model's builder in place of the plain one. */
class SliderFixture : public WidgetFixture
{
protected:
    SliderFixture() { MakeModel(); }
    ~SliderFixture() override
    {
        if (mRoot->isOnDesktop())
            mRoot->removeFromDesktop();
        mModel.reset();
    }

    bool BuildFile(const std::string& path) { return mModel->BuildUI(path, "", "", true, nullptr); }
    /** Builds the components of a GUI XML text (with an optional styles
        block) written into a folder (a fresh one when none is given, where
        its images are found); false with the builder's error when it fails. */
    bool BuildText(const std::string& components, const std::string& styles = "", std::string folder = "")
    {
        if (folder.empty())
            folder = testsupport::FreshScratchFolder("slider-xml");
        const std::string path = folder + "/gui.xml";
        std::ofstream(path) << "<rootnode>" << styles << "<components w=\"400\" h=\"300\">" << components
                            << "</components></rootnode>";
        MakeModel();
        return BuildFile(path);
    }
    void MakeModel()
    {
        mModel.reset();
        mModel = std::make_unique<ModelBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
    }
    void BuildViews() { ASSERT_TRUE(BuildFile(DataFolder() + "slider-views.xml")) << mModel->GetBuildError(); }

    template <class T>
    T& Built(const std::string& name)
    {
        auto* widget = dynamic_cast<T*>(mModel->FindComponent(name));
        if (widget == nullptr)
            throw std::runtime_error("no widget " + name);
        return *widget;
    }

    static void Pump(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    void Wheel(juce::ComponentPeer& peer, juce::Point<float> position, float deltaY, bool sameTime = false)
    {
        if (!sameTime)
            mTime += 30;
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = deltaY;
        peer.handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, position, mTime, wheel);
    }
    /** Presses in the middle of the widget, drags `up` pixels in steps and releases. */
    void DragUp(juce::ComponentPeer& peer, juce::Component& widget, float up)
    {
        const juce::Point<float> start = widget.getBounds().getCentre().toFloat();
        Pointer(peer, start, true);
        for (int step = 1; step <= 5; ++step)
            Pointer(peer, start.translated(0.0f, -up * static_cast<float>(step) / 5.0f), true);
        Pointer(peer, start.translated(0.0f, -up), false);
    }
    long Count(unsigned id, const std::string& what) const
    {
        const std::vector<std::string> kinds = Kinds(id);
        return std::count(kinds.begin(), kinds.end(), what);
    }

    static juce::Colour PixelOf(juce::Component& widget, juce::Point<float> at)
    {
        const juce::Image snapshot = widget.createComponentSnapshot(widget.getLocalBounds(), true, 1.0f);
        return snapshot.getPixelAt(juce::roundToInt(at.x), juce::roundToInt(at.y));
    }

    std::unique_ptr<ModelBuilder> mModel;
};

} // namespace slidertest
