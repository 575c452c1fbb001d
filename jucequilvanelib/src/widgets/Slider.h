#pragma once
// The parameter slider of the GUI ("fader" and "knob"), bound to the one
// parameter of its element's "param" attribute. A vertical drag edits the
// parameter as one host gesture (begin on press, a value per drag step, end
// on release): upwards raises the value, the full height of the widget spans
// the whole range. It paints its value as a light bar rising from the bottom
// of a dark track, and follows every change of the parameter from elsewhere.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IMidiAssignmentLayout;
class SShared;
} // namespace DeclarativeUI

class Slider : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** A slider of the parameter `paramId` (its controller comes from the generator). */
    Slider(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId);
    /** Ends a gesture still open, so that the host never keeps one. */
    ~Slider() override;

    /** The widget factory's creation function for "fader" and "knob". Throws
        CException when the element has no "param" attribute or its parameter
        is unknown. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                 DeclarativeUI::SShared& shared);

    /** The parameter changed: repaints when the painted value moved. */
    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;

    /** The normalised value the slider paints. */
    float GetPaintedValue() const { return mPaintedValue; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    /** The colours of the track and of the value bar. */
    static constexpr juce::uint32 kTrackColour = 0xFF202428;
    static constexpr juce::uint32 kFillColour = 0xFFD8DCE0;

private:
    /** Stores the value to paint and repaints when it changed. */
    void ShowValue(float value);

    float mPaintedValue = -1.0f;
    /** The parameter's value and the pointer's y when the gesture began. */
    float mDragStartValue = 0.0f;
    float mDragStartY = 0.0f;
    /** The value last sent in the gesture (-1 before the first). */
    float mLastSentValue = -1.0f;
    bool mGestureOpen = false;
};
} // namespace Quilvane::JuceQuilvaneLib
