#pragma once
// The learn overlay of an image-drawn control in the shape of its picture:
// the picture's opaque pixels take the overlay colour, or the whole area does
// when the picture has none.

#include <juce_graphics/juce_graphics.h>

namespace Quilvane::JuceQuilvaneLib
{
class MidiLearnBinding;

/** Paints the learn overlay of the record of `paramId` (-1: the first) over
    `area`, in the shape of `image` stretched over it; false, drawing nothing,
    when no overlay is due. */
bool PaintLearnOverlayInShape(juce::Graphics& g, const MidiLearnBinding& learn, int paramId, const juce::Image& image,
                              juce::Rectangle<int> area);
} // namespace Quilvane::JuceQuilvaneLib
