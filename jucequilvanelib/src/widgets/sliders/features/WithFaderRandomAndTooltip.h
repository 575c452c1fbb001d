#pragma once
// A random fader that draws its handle at the generated position, with a
// shadow at the value (swapped while the randomisation is locked), and tells
// the generated value in the slider's tooltip.

#include "widgets/sliders/features/WithFaderRandom.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class WithFaderRandomAndTooltip : public WithFaderRandom
{
public:
    /** "is-octave" (element only), the random fader's attributes,
        "discrete-colors" and "off-color" (element only); registers
        "ResetDeviation" with a deviation parameter and "SetOff" with an off
        colour. */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);

    /** Resets the deviation on a press, drag or release of the painted
        parameter and puts the generated value in the tooltip text; then the
        fader's answer. */
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId);
    /** The handle at the generated position and a shadow at the value
        (swapped while locked), without the fader's own painting. */
    void Paint(juce::Graphics& g);

    /** The tooltip text for the present state ("" leaves the ordinary one). */
    std::string GeneratedText() const;
    /** Sets the deviation parameter to 0.5. */
    void ResetDeviation();

    bool mIsOctave = false;
    bool mOff = false;
    std::vector<juce::Colour> mDiscreteColors;
    juce::Colour mOffColor{0x00FFFFFFu};

private:
    /** The generated position, always scaled by the amount. */
    float Generated(float value) const;
    juce::Colour ColourAt(float position) const;
};
} // namespace Quilvane::JuceQuilvaneLib
