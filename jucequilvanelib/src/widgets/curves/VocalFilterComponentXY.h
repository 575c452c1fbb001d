#pragma once
// The round pad of the vocal filter: a handle dragged inside a disk centred
// in the component, a ring around the centre through the handle and a faint
// fill inside it. The handle's horizontal position is the first parameter,
// its vertical position the second (1 at the top). A drag is one step of the
// edit history.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/curves/EditGesture.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI

class VocalFilterComponentXY : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** The handle's diameter at the reference height. */
    static constexpr float kHandleSize = 24.0f;

    VocalFilterComponentXY(std::string name, const std::vector<unsigned>& paramIds,
                           DeclarativeUI::IParameterControllerGenerator* generator);
    ~VocalFilterComponentXY() override;

    /** The widget factory's creator for "vocalfilter": throws CException
        with fewer than two parameters. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    /** The pad point a pointer position gives: the position itself inside
        the disk of radius sqrt(W/2 * H/2) around the centre, else its
        projection onto that circle. */
    juce::Point<float> ConstrainToDisk(juce::Point<float> pointer) const;
    /** The handle's rectangle at the current size (empty before the
        reference height is known). */
    juce::Rectangle<float> HandleBounds() const;

    void UpdateViewFromModel(int index) override;
    /** The preset manager whose edit history takes each drag as one step. */
    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }
    /** Every bound parameter to its default, then the bound children. */
    void ResetToDefault(bool notify);
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;
    void visibilityChanged() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    /** The handle position in 0..1, mY from the top. */
    float mX = 0.5f;
    float mY = 0.5f;
    bool mDragging = false;
    /** The height when the children were loaded: the drawing scales with
        the current height over it. */
    int mReferenceHeight = 0;

private:
    std::vector<unsigned> mParamIds;
    EditGesture mGesture;
};
} // namespace Quilvane::JuceQuilvaneLib
