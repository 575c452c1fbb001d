// The modulation editing tags: the container that runs the modulation drags,
// the modulation sources and their dragged display, the drop destinations,
// the source and destination editors of the matrix and slots models, and
// the drag targets.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/modulation/DestinationEditor.h"
#include "widgets/modulation/ModulationDragDest.h"
#include "widgets/modulation/ModulationDragSource.h"
#include "widgets/modulation/ModulationDragTarget.h"
#include "widgets/modulation/ModulationEditor.h"
#include "widgets/modulation/SourceEditor.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterModulationEditingWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("draggable_modulation_container",
                      {WidgetRegistry::Adapt(&DraggableModulationContainer::CreateFromXML)});
    registry.Register("modulation_drag_source", {WidgetRegistry::Adapt(&ModulationDragSource::CreateFromXML)});
    registry.Register("modulation_drag_source_display",
                      {WidgetRegistry::Adapt(&ModulationDragSourceDisplay::CreateFromXML)});
    registry.Register("modulation_drag_dest", {WidgetRegistry::Adapt(&ModulationDragDestComponent::CreateFromXML)});
    registry.Register("source-editor-with-matrix", {WidgetRegistry::Adapt(&SourceEditorWithMatrix::CreateFromXML)});
    registry.Register("destination-editor-with-matrix",
                      {WidgetRegistry::Adapt(&DestinationEditorWithMatrix::CreateFromXML)});
    registry.Register("source-editor-with-slots", {WidgetRegistry::Adapt(&SourceEditorWithSlots::CreateFromXML)});
    registry.Register("destination-editor-with-slots",
                      {WidgetRegistry::Adapt(&DestinationEditorWithSlots::CreateFromXML)});
    registry.Register("modulation-drag-target", {WidgetRegistry::Adapt(&CreateModulationDragTarget)});
}
} // namespace Quilvane::JuceQuilvaneLib
