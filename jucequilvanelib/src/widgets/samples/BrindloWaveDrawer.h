#pragma once
// "brindlo-wavedrawer": an organ's harmonic profile drawn across a row of
// image sliders, one per bound parameter. A press and a drag over the row set
// each slider under the pointer to the pointer's height; with the command key
// the drag stays on the first slider it touched; a double-click resets the
// slider under the pointer (with shift: every slider) to its default. Slider i
// (from 1) shows the image "image[i]"; a low value sits lower and up to 1.5 %
// further right, a small perspective shift. A row whose parameter count
// differs from "nb-sliders" is a still picture with every slider at mid height.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/curves/EditGesture.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
class IUIPresetManager;
} // namespace DeclarativeUI

class BrindloWaveDrawer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** `paramIds` in slider order (an entry of -1 binds nothing). */
    BrindloWaveDrawer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      std::vector<int> paramIds, std::string imageName, int sliderCount);

    /** The "param" declarations (none listed: the element's single
        parameter, -1 without one), then the required "image" and
        "nb-sliders" (a missing one throws the required-attribute error). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::IUIPresetManager* presets);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    /** Makes the sliders at the current width (throws CException naming a
        missing image frame). */
    void UpdateAfterChildrenLoading() override;
    /** Scales every slider by the width against the width at load and
        places it again. */
    void LayoutChildren() override;
    void UpdateViewFromModel(int index) override;
    void resized() override;

    /** The slider under a point of the component (0 without sliders). */
    int SliderAt(juce::Point<float> position) const;
    /** The value the pointer's height stands for (1 at the top, 0 at and
        below the bottom). */
    float ValueAt(float y) const;

    bool IsStatic() const { return mStatic; }
    bool IsLoaded() const { return mLoaded; }
    int GetSliderCount() const { return mSliderCount; }
    int GetLockedSlider() const { return mLockedSlider; }
    int GetLoadWidth() const { return mLoadWidth; }
    const std::vector<int>& GetParamIds() const { return mParamIds; }
    /** The slider components, in order (empty before loading). */
    const std::vector<DeclarativeUI::SmartComponent*>& GetSliders() const { return mSliders; }
    /** Each slider's x at the load width. */
    const std::vector<int>& GetBaseX() const { return mBaseX; }

    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }

private:
    /** Places slider `index` for its parameter's value (mid height when static). */
    void Reposition(std::size_t index);
    /** The slider a press or drag edits, locking or unlocking with the command key. */
    int ChooseSlider(const juce::MouseEvent& event);
    /** Sets the chosen slider's parameter to the pointer's height. */
    void WriteAt(const juce::MouseEvent& event);
    /** One host edit of the slider's parameter, the slider placed after it. */
    void Write(std::size_t index, float value);

    std::vector<int> mParamIds;
    int mSliderCount = 0;
    bool mLoaded = false;
    bool mStatic = false;
    int mLoadWidth = 0;
    std::string mImageName;
    // Per slider index: a list keyed by the parameter id would lose a
    // slider to a repeated id.
    std::vector<DeclarativeUI::SmartComponent*> mSliders;
    std::vector<int> mBaseX;
    int mLockedSlider = -1;
    EditGesture mGesture;
};

void RegisterBrindloWaveDrawer(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
