#pragma once
// The GUI toolkit's side of the preset browser's models: the keys held and an
// item's place for the filter lists, and a simulated click on a component.

#include "PresetBrowser/FilterControllers.h"

namespace juce
{
class Component;
}

namespace Quilvane::JuceQuilvaneLib
{
/** The toolkit's answers to the filter lists (one for the process, stateless). */
const IToolkitInput& GetToolkitInput();

/** A press and release of the main mouse at its current place, sent to the component;
    none for no component or a disabled one. */
void SimulateClick(juce::Component* component);
} // namespace Quilvane::JuceQuilvaneLib
