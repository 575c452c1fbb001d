// The note editors' tags: the step piano roll, the velocity roll and the note ruler.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/rulers/PianoRuler.h"
#include "widgets/sequencers/PianoRoll.h"
#include "widgets/sequencers/VelocityRollWithFloatParams.h"
#include "widgets/vestrel1/BrowsableVelocityEditor.h"
#include "widgets/vestrel1/DeprecatedVelocityCurveEditor.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterNoteEditorWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("pianoroll", {WidgetRegistry::Adapt(&PianoRoll::Create)});
    registry.Register("velocityroll", {WidgetRegistry::Adapt(&VelocityRollWithFloatParams::Create)});
    registry.Register("pianoruler", {WidgetRegistry::Adapt(&PianoRuler::Create)});
    registry.Register("browsablevelocityeditor", {WidgetRegistry::Adapt(&BrowsableVelocityEditor::Create)});
    registry.Register("velocitycurveeditor", {WidgetRegistry::Adapt(&DeprecatedVelocityCurveEditor::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
