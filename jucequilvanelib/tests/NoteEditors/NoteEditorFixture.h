#pragma once
// What the note editors' tests share: a GUI XML file of components written to
// the process's scratch folder, and pointer events made for a component
// without a window (positions in the component's own coordinates).

#include "ScratchFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <string>

namespace noteeditorfixture
{
/** Writes `components` as the children of a 400 x 300 components element, the
    root element given `rootAttributes` (" name=..."); the file's path. */
inline std::string WriteComponentsFile(const std::string& stem, int build, const std::string& components,
                                       const std::string& rootAttributes = "")
{
    const std::string file = testsupport::ScratchRoot() + "/" + stem + "-" + std::to_string(build) + ".xml";
    std::ofstream out(file);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode" << rootAttributes
        << ">\n  <components w=\"400\" h=\"300\">\n"
        << components << "\n  </components>\n</rootnode>\n";
    return file;
}

/** A pointer event at `at` of the component, pressed at `down`. */
inline juce::MouseEvent MouseAt(juce::Component& component, juce::Point<float> at, juce::Point<float> down,
                                juce::ModifierKeys mods)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, juce::Time(), down,
                            juce::Time(), 1, at != down);
}
} // namespace noteeditorfixture
