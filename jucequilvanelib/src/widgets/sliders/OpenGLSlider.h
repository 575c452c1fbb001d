#pragma once
// A rotary knob drawn with OpenGL bands instead of images ("opengl_knob"):
// a ring with a gap at the top, two end dots, the value arc (from the start
// or, bipolar, from the middle of the range) and a pointer, all sized from
// the component's width. Binding, interaction and value text are the
// first-generation slider's.

#include "widgets/sliders/Slider.h"

#include <atomic>

namespace Quilvane
{
/** The knob's own settings, read from "disc_color" and "bipolar". */
struct SOpenGLSliderAttribute
{
    juce::Colour mDiscColour{0x00000000u};
    bool mBipolar = false;
};

class OpenGLSlider : public JuceQuilvaneLib::Slider, public SOpenGLSliderAttribute
{
public:
    /** The ring and gap colours. */
    static constexpr juce::uint32 kRingColour = 0xFF252525u;
    static constexpr juce::uint32 kGapColour = 0xFF373737u;

    OpenGLSlider(const std::string& name, const SSliderAttribute& settings,
                 JuceQuilvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<unsigned>& paramIds, const SOpenGLSliderAttribute& look);

    /** The widget factory's creator for "opengl_knob". */
    static std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name,
           JuceQuilvaneLib::DeclarativeUI::IMidiAssignmentLayout* midi,
           JuceQuilvaneLib::DeclarativeUI::SShared& shared);

    /** Render thread: the knob at the value last taken from the parameter. */
    void RenderOpenGLWithinParentContext() override;
    /** Takes the displayed value for the render thread and repaints. */
    void UpdateViewFromModel(int index) override;

    /** The value the render thread draws (direction and steps applied). */
    float GetRenderedValue() const { return mRenderedValue.load(std::memory_order_relaxed); }

    /** The angles of the value arc for a displayed value; start >= end draws nothing. */
    static std::pair<float, float> ValueArc(float value, bool bipolar);
    /** The pointer's start and end angles for a displayed value. */
    static std::pair<float, float> Pointer(float value);
    /** The learn tint and outline the render thread draws (ARGB; alpha 0: none). */
    juce::uint32 GetRenderedLearnColour() const { return mLearnColour.load(std::memory_order_relaxed); }
    bool GetRenderedLearnOutline() const { return mLearnOutline.load(std::memory_order_relaxed); }
    void enablementChanged() override;

private:
    /** The displayed value, written on the message thread, read on the render thread. */
    std::atomic<float> mRenderedValue{0.0f};
    /** Takes the learn state of the first parameter for the render thread (message thread). */
    void PublishLearnState();
    std::atomic<juce::uint32> mLearnColour{0};
    std::atomic<bool> mLearnOutline{false};
};
} // namespace Quilvane
