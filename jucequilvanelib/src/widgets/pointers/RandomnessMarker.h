#pragma once
// A passive overlay around an envelope point: soft wedges above and below
// the point show how far its level may be randomised, wedges to its left and
// right how far its time may. The owning editor creates, sizes and places
// it and sets its fields; it takes no clicks.

#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class RandomnessMarker : public DeclarativeUI::SmartComponent
{
public:
    explicit RandomnessMarker(const std::string& name);

    void paint(juce::Graphics& g) override;

    /** The point it belongs to. */
    std::int32_t mIndex = 0;
    bool mHighlighted = false;
    juce::Colour mColour;
    /** The diameter of the point it surrounds. */
    std::int32_t mPointSize = 0;
    /** The horizontal extent as a fraction of the marker's width. */
    float mTimeRandomness = 0.0f;
    /** The vertical extent as a fraction of the marker's height. */
    float mLevelRandomness = 0.0f;
};
} // namespace Quilvane::JuceQuilvaneLib
