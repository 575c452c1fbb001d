// The free piano roll's family: the roll, its velocity lane and its range
// strip, each made with the editor's one note capacity.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/pianoroll/FreePianoRoll.h"
#include "widgets/pianoroll/FreePianoRollRangeDisplay.h"
#include "widgets/pianoroll/FreeVelocityRoll.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterFreePianoRollWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("freepianoroll", {WidgetRegistry::Adapt(&FreePianoRoll<kFreePianoRollNotes>::Create)});
    registry.Register("freevelocityroll", {WidgetRegistry::Adapt(&FreeVelocityRoll<kFreePianoRollNotes>::Create)});
    registry.Register("freepianoroll-rangedisplay",
                      {WidgetRegistry::Adapt(&FreePianoRollRangeDisplay<kFreePianoRollNotes>::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
