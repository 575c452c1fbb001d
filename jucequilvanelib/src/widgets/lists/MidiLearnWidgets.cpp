// The MIDI learn family's tags: the assignment list, its header, the
// configuration toolbar and the scrolling label of the MIDI page.

#include "DeclarativeUI/AutoScrollLabel.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/lists/QuilvaneToolbarMidiConfig.h"
#include "widgets/lists/MidiAssignmentResultList.h"
#include "widgets/lists/MidiAssignmentResultListHeader.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterMidiLearnWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("autoscroll-label", {WidgetRegistry::Adapt(&AutoScrollLabel::Create)});
    registry.Register("midiassignmentresultlist", {WidgetRegistry::Adapt(&MidiAssignmentResultList::Create)});
    registry.Register("midiassignmentresultlistheader",
                      {WidgetRegistry::Adapt(&MidiAssignmentResultListHeader::Create)});
    registry.Register("toolbar_midiconfig", {WidgetRegistry::Adapt(&QuilvaneToolbarMidiConfig::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
