#pragma once
// The slider features' tests: a slider composed of a view and features in the
// test (every hook asked in feature order, as the composed sliders of the
// editor ask them), built from an XML element against the sliders' model
// parameters (tests/Widgets/SliderFixture.h) and placed in the fixture's root.

#include "../Widgets/SliderFixture.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/SliderFeature.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace featuretest
{
using namespace slidertest;
using lib::SliderFeature;
namespace hooks = lib::SliderFeatureHooks;

/** A view with features: the hooks of the features in their order after (or,
    for the mouse, before) the view's, with the combination rules of the
    composed sliders. */
template <class View, class... Features>
class Composed : public View, public Features...
{
public:
    using View::View;

    lib::ISlider& GetSlider() override { return *this; }
    const lib::ISlider& GetSlider() const override { return *this; }

    void UpdateViewFromModel(int index) override
    {
        View::UpdateViewFromModel(index);
        (CallUpdate<Features>(index), ...);
    }
    void PaintBackground(juce::Graphics& g) override
    {
        if (this->GetMainValueDisplayState() != 1)
            View::PaintBackground(g);
        (CallPaint<Features>(g), ...);
    }
    bool hitTest(int x, int y) override
    {
        bool hit = View::hitTest(x, y);
        ((hit = CallHitTest<Features>(x, y) && hit), ...);
        return hit;
    }
    void FillTooltipEntries(std::vector<lib::TooltipEntry>& entries) override
    {
        View::FillTooltipEntries(entries);
        (CallTooltip<Features>(entries), ...);
    }
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId) override
    {
        if ((CallMouse<Features>(kind, event, paramId) || ...))
            return true;
        View::HandleMouseEvent(kind, event, paramId);
        return false;
    }
    bool HandleMouseWheel(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel, int& paramId) override
    {
        return (CallWheel<Features>(event, wheel, paramId) || ...);
    }
    float GetDragSensitivity(const juce::MouseEvent& event, int paramId) override
    {
        float answer = SliderFeature::kNoSensitivity;
        ((answer = answer == SliderFeature::kNoSensitivity ? CallSensitivity<Features>(event, paramId) : answer), ...);
        return answer;
    }
    std::pair<float, bool> ComputeDraggedValue(int paramId, float start, float delta) override
    {
        lib::DraggedValue answer = SliderFeature::NoDraggedValue();
        ((answer =
              answer.first == SliderFeature::kNoDraggedValue ? CallDragged<Features>(paramId, start, delta) : answer),
         ...);
        if (answer.first == SliderFeature::kNoDraggedValue)
            return {start + delta, false};
        return answer;
    }
    juce::Point<int> FeaturesTooltipPosition() const
    {
        juce::Point<int> position = SliderFeature::NoTooltipPosition();
        ((position = static_cast<const Features&>(*this).GetTooltipPosition() != SliderFeature::NoTooltipPosition()
                         ? static_cast<const Features&>(*this).GetTooltipPosition()
                         : position),
         ...);
        return position;
    }
    void SetFeatureAttributes(const rapidxml::xml_node<>* node, const std::string& name, ui::SShared& shared,
                              const ui::ParametersAttributes& params)
    {
        (CallSetAttributes<Features>(node, name, shared, params), ...);
    }
    static lib::DeclarativeUI::AttributesMap FeaturesMap()
    {
        lib::DeclarativeUI::AttributesMap map("test");
        (CallAddAttributes<Features>(map), ...);
        return map;
    }

private:
    template <class F>
    void CallUpdate(int index)
    {
        if constexpr (hooks::HasUpdateViewFromModel<F>::value)
            static_cast<F&>(*this).UpdateViewFromModel(index);
    }
    template <class F>
    void CallPaint(juce::Graphics& g)
    {
        if constexpr (hooks::HasPaint<F>::value)
            static_cast<F&>(*this).Paint(g);
    }
    template <class F>
    bool CallHitTest(int x, int y)
    {
        if constexpr (hooks::HasHitTest<F>::value)
            return static_cast<F&>(*this).HitTest(x, y);
        return true;
    }
    template <class F>
    void CallTooltip(std::vector<lib::TooltipEntry>& entries)
    {
        if constexpr (hooks::HasFillTooltipEntries<F>::value)
            static_cast<F&>(*this).FillTooltipEntries(entries);
    }
    template <class F>
    bool CallMouse(int kind, const juce::MouseEvent& event, int& paramId)
    {
        if constexpr (hooks::HasHandleMouseEvent<F>::value)
            return static_cast<F&>(*this).HandleMouseEvent(kind, event, paramId);
        return false;
    }
    template <class F>
    bool CallWheel(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel, int& paramId)
    {
        if constexpr (hooks::HasHandleMouseWheel<F>::value)
            return static_cast<F&>(*this).HandleMouseWheel(event, wheel, paramId);
        return false;
    }
    template <class F>
    float CallSensitivity(const juce::MouseEvent& event, int paramId)
    {
        if constexpr (hooks::HasGetDragSensitivity<F>::value)
            return static_cast<F&>(*this).GetDragSensitivity(event, paramId);
        return SliderFeature::kNoSensitivity;
    }
    template <class F>
    lib::DraggedValue CallDragged(int paramId, float start, float delta)
    {
        if constexpr (hooks::HasComputeDraggedValue<F>::value)
            return static_cast<F&>(*this).ComputeDraggedValue(paramId, start, delta);
        return SliderFeature::NoDraggedValue();
    }
    template <class F>
    void CallSetAttributes(const rapidxml::xml_node<>* node, const std::string& name, ui::SShared& shared,
                           const ui::ParametersAttributes& params)
    {
        if constexpr (hooks::HasSetAttributes<F>::value)
            static_cast<F&>(*this).SetAttributes(node, name, shared, params);
    }
    template <class F>
    static void CallAddAttributes(lib::DeclarativeUI::AttributesMap& map)
    {
        if constexpr (hooks::HasAddAttributesToMap<F>::value)
            F::AddAttributesToMap(map);
    }
};

/** A parameter that holds a block of bytes. */
class DataController : public FakeController
{
public:
    DataController(unsigned id, std::vector<Call>& calls, std::string block)
        : FakeController(id, calls), mBlock(std::move(block))
    {
    }
    bool IsData() const override { return true; }
    int GetDataSize() const override { return static_cast<int>(mBlock.size()); }
    std::string GetDataAsString() const override { return mBlock; }
    void SetData(const std::string& bytes, bool /*notify*/) override { mBlock = bytes; }
    /** A new block from the host. */
    void ChangeBlock(const std::string& bytes)
    {
        mBlock = bytes;
        if (mCallback)
            mCallback();
    }

    std::string mBlock;
};

/** The sliders' model parameters, and data parameters under the ids given
    blocks (ids of 20 and above, named by number in the XML). */
class FeatureParams : public ui::IParameterControllerGenerator
{
public:
    FeatureParams(ui::IParameterControllerGenerator& model, std::vector<Call>& calls) : mModel(model), mCalls(calls) {}
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        const auto block = mBlocks.find(paramId);
        if (block == mBlocks.end())
            return mModel.CreateParameterController(paramId, flags, context);
        auto controller = std::make_unique<DataController>(paramId, mCalls, block->second);
        mData.push_back(controller.get());
        return controller;
    }
    void RebindParameterController(ui::IParameterController& controller, unsigned paramId, int flags,
                                   void* context) override
    {
        mModel.RebindParameterController(controller, paramId, flags, context);
    }

    ui::IParameterControllerGenerator& mModel;
    std::vector<Call>& mCalls;
    std::map<unsigned, std::string> mBlocks;
    std::vector<DataController*> mData;
};

/** A mouse event at (x, y) of the slider that remembers where the press was. */
inline juce::MouseEvent DragEvent(juce::Component& slider, juce::Point<float> at, juce::Point<float> down,
                                  juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            at,
            mods,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &slider,
            &slider,
            now,
            down,
            now,
            1,
            at != down};
}

class FeatureFixture : public SliderFixture
{
protected:
    /** Blocks of the data parameters the next sliders bind, by id. */
    std::map<unsigned, std::string> mBlocks;

    FeatureFixture() { EXPECT_TRUE(BuildText("")) << mModel->GetBuildError(); }
    ~FeatureFixture() override
    {
        for (auto& slider : mSliders)
            mRoot->removeChildComponent(slider.get());
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }

    /** A slider of type T built from one element (its "w" and "h" size it,
        at "x" and "y" in the root): settings, parameters, the view's and the
        features' attributes, then the first model update. Throws what the
        attribute readers throw. */
    template <class T>
    T& Make(const std::string& xml)
    {
        mTexts.push_back(std::make_unique<std::string>(xml));
        mDocuments.push_back(std::make_unique<rapidxml::xml_document<>>());
        mDocuments.back()->parse<0>(mTexts.back()->data());
        const rapidxml::xml_node<>* node = mDocuments.back()->first_node();
        ui::SShared& shared = mModel->GetShared();
        const std::string name = "slider";
        lib::ISliderAttribute settings;
        lib::ISliderAttribute::SetAttributes(node, shared, settings);
        mParams = std::make_unique<FeatureParams>(*mModel, mCalls);
        mParams->mBlocks = mBlocks;
        auto slider =
            std::make_unique<T>(name, settings, mParams.get(), lib::ISlider::ReadParamIds(node, name, shared));
        T& made = *slider;
        mRoot->addAndMakeVisible(made);
        made.setBounds(Number(node, "x", 0), Number(node, "y", 0), Number(node, "w", 100), Number(node, "h", 100));
        made.SetSpecificAttributes(node, shared);
        made.SetFeatureAttributes(node, name, shared, ui::AddMultipleParameterNodes(node, name, shared, "param"));
        made.UpdateViewFromModel(0);
        made.UpdateAfterChildrenLoading();
        mSliders.push_back(std::move(slider));
        mAllParams.push_back(std::move(mParams));
        return made;
    }

    /** The newest data parameter of an id. */
    DataController& Data(unsigned id)
    {
        for (auto params = mAllParams.rbegin(); params != mAllParams.rend(); ++params)
            for (DataController* made : (*params)->mData)
                if (made->mId == id)
                    return *made;
        throw std::runtime_error("no data controller");
    }

    /** The newest controller of a parameter id. */
    ModelController& Param(unsigned id)
    {
        for (auto made = mModel->mMade.rbegin(); made != mModel->mMade.rend(); ++made)
            if ((*made)->mId == id)
                return **made;
        throw std::runtime_error("no controller");
    }

    /** A mouse event at a point of the slider, with modifiers. */
    static juce::MouseEvent EventAt(juce::Component& slider, juce::Point<float> at,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return DragEvent(slider, at, at, mods);
    }

    /** The pointer at a point of the window with modifier keys (buttons included). */
    void PointerWith(juce::ComponentPeer& peer, juce::Point<float> position, juce::ModifierKeys mods)
    {
        mTime += 20;
        // The toolkit takes the keys from its current modifiers.
        juce::ModifierKeys::currentModifiers = mods;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, mods,
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              mTime);
    }
    /** Presses at `from`, drags `up` pixels upwards in five steps and releases, with modifiers held. */
    void DragUpWith(juce::ComponentPeer& peer, juce::Point<float> from, float up, juce::ModifierKeys mods)
    {
        const juce::ModifierKeys pressed = mods.withFlags(juce::ModifierKeys::leftButtonModifier);
        PointerWith(peer, from, pressed);
        for (int step = 1; step <= 5; ++step)
            PointerWith(peer, from.translated(0.0f, -up * static_cast<float>(step) / 5.0f), pressed);
        PointerWith(peer, from.translated(0.0f, -up), mods);
    }

    /** The pixel of the slider's software painting. */
    static juce::Colour Painted(juce::Component& slider, int x, int y)
    {
        const juce::Image image = slider.createComponentSnapshot(slider.getLocalBounds(), true, 1.0f);
        return image.getPixelAt(x, y);
    }

private:
    static int Number(const rapidxml::xml_node<>* node, const char* name, int fallback)
    {
        const auto* attribute = node->first_attribute(name);
        return attribute != nullptr ? std::stoi(attribute->value()) : fallback;
    }

    std::unique_ptr<FeatureParams> mParams;
    std::vector<std::unique_ptr<FeatureParams>> mAllParams;
    std::vector<std::unique_ptr<std::string>> mTexts;
    std::vector<std::unique_ptr<rapidxml::xml_document<>>> mDocuments;
    std::vector<std::unique_ptr<juce::Component>> mSliders;
};
} // namespace featuretest
