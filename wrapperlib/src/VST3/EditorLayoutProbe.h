#pragma once
// The test hosts' probe of the open editor's layout (IEditorLayoutProbe): a
// face of the controller of its own, made for each query, that lists the shown
// components of the controller's editor with their bounds and texts (read
// through IEditorProbeHost, EditorProbeHost.h).

#include "pluginterfaces/base/funknown.h"

#include <string>

namespace juce
{
class Component;
}

namespace Quilvane::WrapperLib
{
class IEditorProbeHost;

/** Answers a query for the layout probe of the controller's editor (a new face that holds a
    reference to its owner while the host holds it). */
Steinberg::tresult QueryEditorLayoutProbe(Steinberg::FUnknown& owner, IEditorProbeHost& host, void** obj);

/** The listing IEditorLayoutProbe describes of the shown components from `root` down, their
    bounds in the pixels of `root`'s window. */
std::string ListShownComponents(const juce::Component& root);
} // namespace Quilvane::WrapperLib
