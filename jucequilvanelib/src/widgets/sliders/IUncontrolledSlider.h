#pragma once
// A slider bound to no parameter: it keeps its value itself (the subclass
// decides where), edits it by vertical drags of one hundredth per pixel and
// paints it as a filled bar, growing from the middle when bipolar.

#include "DeclarativeUI/SmartComponent.h"
#include "graphics/ADrawable.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class IUncontrolledSlider : public DeclarativeUI::SmartComponent
{
public:
    explicit IUncontrolledSlider(const std::string& name) : SmartComponent(name) {}

    virtual float GetValue() const = 0;
    /** Stores the value and reacts to it. */
    virtual void SetValue(float value) = 0;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    /** The component's look and background image, the bar of the value,
        then the drawable face. */
    void PaintBackground(juce::Graphics& g) override;
    void resized() override;

protected:
    float mValue = 0.0f;
    bool mBipolar = false;
    bool mVertical = false;
    juce::Colour mColour{0xFF00FFFFu};
    bool mDragging = false;
    float mDragValue = -1.0f;
    int mLastScreenY = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
