#pragma once
// Text drawables whose every member is defined from the start. The toolkit's
// constructor of a text drawable lays the text out from its font height and
// horizontal scale before it has set them (it sets its bounding box first,
// which lays the text out, and its font after); built in zeroed memory, the
// first layout reads zeros, and the font it sets next makes the layout it keeps.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
/** A new text drawable, as the toolkit's constructor makes it, in zeroed memory. */
std::unique_ptr<juce::DrawableText> MakeDrawableText();
} // namespace Quilvane::JuceQuilvaneLib
