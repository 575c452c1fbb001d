// The MIDI learn family's tags: the assignment list's header and the
// scrolling label of the MIDI page.

#include "DeclarativeUI/AutoScrollLabel.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/lists/MidiAssignmentResultListHeader.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterMidiLearnWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("autoscroll-label", {WidgetRegistry::Adapt(&AutoScrollLabel::Create)});
    registry.Register("midiassignmentresultlistheader",
                      {WidgetRegistry::Adapt(&MidiAssignmentResultListHeader::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
