#include "widgets/samples/BrindloWaveDrawer.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
std::vector<unsigned> DrawerBindingIds(const std::vector<int>& ids)
{
    std::vector<unsigned> bound;
    for (const int id : ids)
        bound.push_back(static_cast<unsigned>(id));
    return bound;
}
} // namespace

BrindloWaveDrawer::BrindloWaveDrawer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     std::vector<int> paramIds, std::string imageName, int sliderCount)
    : SmartComponent(name), IViewControlled(generator, DrawerBindingIds(paramIds), this, 0),
      mParamIds(std::move(paramIds)), mSliderCount(std::max(sliderCount, 0)), mImageName(std::move(imageName)),
      mGesture(*this)
{
    mStatic = mParamIds.size() != static_cast<std::size_t>(mSliderCount);
    if (mStatic)
    {
        // Placeholders: the still picture edits nothing.
        mParamIds.resize(static_cast<std::size_t>(mSliderCount));
        for (int i = 0; i < mSliderCount; ++i)
            mParamIds[static_cast<std::size_t>(i)] = i;
    }
}

std::unique_ptr<DeclarativeUI::SmartComponent> BrindloWaveDrawer::Create(const rapidxml::xml_node<>* element,
                                                                         const std::string& name,
                                                                         DeclarativeUI::SShared& shared,
                                                                         DeclarativeUI::IUIPresetManager* presets)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    std::vector<int> ids = declared.mParamIds;
    if (ids.empty())
        ids.push_back(declared.mMainParamId);
    const auto* image = element->first_attribute("image");
    XMLUtils::RequireAttribute(image, __FILE__, __LINE__, "image");
    const auto* count = element->first_attribute("nb-sliders");
    XMLUtils::RequireAttribute(count, __FILE__, __LINE__, "nb-sliders");
    auto drawer = std::make_unique<BrindloWaveDrawer>(name, shared.mParamGenerator, std::move(ids), image->value(),
                                                      std::atoi(count->value()));
    drawer->SetPresetManager(presets);
    return drawer;
}

void BrindloWaveDrawer::UpdateAfterChildrenLoading()
{
    // Built once: a second pass would stack a second row.
    if (mLoaded)
        return;
    mLoadWidth = getWidth();
    for (int i = 0; i < mSliderCount; ++i)
    {
        const std::string frame = mImageName + "[" + std::to_string(i + 1) + "]";
        auto slider = std::make_unique<DeclarativeUI::SmartComponent>(GetName() + "Slider" + std::to_string(i + 1));
        juce::Image image;
        if (slider->GetImages().SetImageAttribute("bg-image", frame))
            image = slider->GetImages().GetKeyImage("bg-image");
        if (!image.isValid())
            throw CException("Can't find image " + frame + " for brindlo-wavedrawer " + GetName(),
                             "UpdateAfterChildrenLoading", __LINE__);
        slider->setSize(image.getWidth(), image.getHeight());
        slider->setInterceptsMouseClicks(false, false);
        slider->setVisible(true);
        addChildComponent(slider.get());
        AddChildEntry(slider.get());
        mSliders.push_back(slider.get());
        mBaseX.push_back(static_cast<int>(std::roundf(static_cast<float>(i) * 0.98f * static_cast<float>(mLoadWidth) /
                                                      static_cast<float>(mSliderCount))));
        AdoptChild(std::move(slider));
    }
    mLoaded = true;
    LayoutChildren();
}

void BrindloWaveDrawer::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void BrindloWaveDrawer::LayoutChildren()
{
    if (!mLoaded || mSliders.empty())
        return;
    const float scale =
        mLoadWidth > 0 && getWidth() > 0 ? static_cast<float>(getWidth()) / static_cast<float>(mLoadWidth) : 1.0f;
    for (std::size_t i = 0; i < mSliders.size(); ++i)
    {
        mSliders[i]->setTransform(juce::AffineTransform::scale(scale));
        Reposition(i);
    }
}

void BrindloWaveDrawer::UpdateViewFromModel(int index)
{
    if (mStatic || index < 0 || static_cast<std::size_t>(index) >= mSliders.size())
        return;
    Reposition(static_cast<std::size_t>(index));
}

void BrindloWaveDrawer::Reposition(std::size_t index)
{
    if (index >= mSliders.size())
        return;
    float v = 0.5f;
    if (!mStatic)
    {
        const DeclarativeUI::IParameterController* controller = GetParamController(index);
        if (controller == nullptr)
            return;
        v = std::clamp(controller->GetNormalizedValue(), 0.0f, 1.0f);
    }
    // The height in the sliders' own (unscaled) units.
    const float height = getWidth() > 0 ? static_cast<float>(getHeight()) * static_cast<float>(mLoadWidth) /
                                              static_cast<float>(getWidth())
                                        : static_cast<float>(getHeight());
    DeclarativeUI::SmartComponent& slider = *mSliders[index];
    const int x = static_cast<int>((0.015f * (1.0f - v) + 1.0f) * static_cast<float>(mBaseX[index]));
    const int y = static_cast<int>((height - static_cast<float>(slider.getHeight())) * (1.0f - v));
    slider.setBounds(x, y, slider.getWidth(), slider.getHeight());
}

int BrindloWaveDrawer::SliderAt(juce::Point<float> position) const
{
    if (mSliders.empty())
        return 0;
    const float height = static_cast<float>(std::max(getHeight(), 1));
    const float target =
        getWidth() > 0 ? static_cast<float>(mLoadWidth) * position.x / static_cast<float>(getWidth()) : 0.0f;
    int best = 0;
    float bestDistance = 0.0f;
    for (std::size_t i = 0; i < mBaseX.size(); ++i)
    {
        const float pos = std::trunc(static_cast<float>(mBaseX[i]) * (position.y * 0.015f / height + 1.0f));
        const float distance = std::fabs(target - pos);
        if (i == 0 || distance < bestDistance)
        {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return std::clamp(best, 0, mSliderCount - 1);
}

float BrindloWaveDrawer::ValueAt(float y) const
{
    const float t = std::min(y / static_cast<float>(std::max(getHeight(), 1)), 1.0f);
    return t < 0.0f ? 1.0f : 1.0f - t;
}

int BrindloWaveDrawer::ChooseSlider(const juce::MouseEvent& event)
{
    const bool command = event.mods.isCommandDown();
    if (mLockedSlider < 0 || mLockedSlider >= mSliderCount)
    {
        const int slider = SliderAt(event.position);
        mLockedSlider = command ? slider : -1;
        return slider;
    }
    if (command)
        return mLockedSlider;
    mLockedSlider = -1;
    return SliderAt(event.position);
}

void BrindloWaveDrawer::Write(std::size_t index, float value)
{
    mGesture.Write(index, value);
    // The model does not report the widget's own edit back.
    Reposition(index);
}

void BrindloWaveDrawer::WriteAt(const juce::MouseEvent& event)
{
    if (mSliders.empty())
        return;
    Write(static_cast<std::size_t>(ChooseSlider(event)), ValueAt(event.position.y));
}

void BrindloWaveDrawer::mouseDown(const juce::MouseEvent& event)
{
    if (mStatic)
        return;
    mGesture.Begin();
    WriteAt(event);
}

void BrindloWaveDrawer::mouseDrag(const juce::MouseEvent& event)
{
    if (mStatic || !mGesture.IsOpen())
        return;
    WriteAt(event);
}

void BrindloWaveDrawer::mouseUp(const juce::MouseEvent& /*event*/)
{
    if (mStatic)
        return;
    mGesture.End();
}

void BrindloWaveDrawer::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (mStatic || mSliders.empty())
        return;
    // The reset is one step of the edit history of its own.
    const auto reset = [this](std::size_t index) {
        if (const DeclarativeUI::IParameterController* controller = GetParamController(index))
            Write(index, controller->GetDefaultNormalizedValue());
    };
    mGesture.Begin();
    if (event.mods.isShiftDown())
        for (std::size_t index = 0; index < mSliders.size(); ++index)
            reset(index);
    else
        reset(static_cast<std::size_t>(SliderAt(event.position)));
    mGesture.End();
}

void RegisterBrindloWaveDrawer(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("brindlo-wavedrawer", {DeclarativeUI::WidgetRegistry::Adapt(&BrindloWaveDrawer::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
