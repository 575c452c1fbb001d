#pragma once
// A first-generation knob ("hoverable_knob") drawn from two image strips of
// the same frame count: under the mouse the larger "hover" strip fills the
// component, otherwise the normal strip is drawn smaller and centred at the
// same pixel scale, so that the knob seems to grow. Presses count only
// inside a disc.

#include "widgets/sliders/Slider.h"

namespace Quilvane::JuceQuilvaneLib
{
class HoverableSlider : public Slider
{
public:
    using Slider::Slider;

    /** The widget factory's creator for "hoverable_knob". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                 DeclarativeUI::SShared& shared);

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    /** The frame, its learn overlay, then the foreground tint, all in the
        frame's rectangle. */
    void PaintBackground(juce::Graphics& g) override;
    /** Nothing: the learn overlay is part of the frame's drawing. */
    void PaintLearnTint(juce::Graphics& /*g*/) override {}

    const std::string& GetCurrentImageKey() const { return mCurrentImageKey; }
    /** Where the current strip's frame is drawn. */
    juce::Rectangle<int> GetFrameArea();

private:
    std::string mCurrentImageKey = "image";
    float mHitRadius = 1.0f;
};
} // namespace Quilvane::JuceQuilvaneLib
