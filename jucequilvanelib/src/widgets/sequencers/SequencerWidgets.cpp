// The step and pattern widgets' tags: the scale picker, the step sequencer,
// the rhythmic pattern editor, the trance gate's pattern editor and the
// cursor overlay.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/sequencers/Cursor.h"
#include "widgets/sequencers/RhythmicPatternEditor.h"
#include "widgets/sequencers/Scales.h"
#include "widgets/sequencers/StepSequencer.h"
#include "widgets/sequencers/TranceGateSequencerEditor.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterStepAndPatternWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("scales", {WidgetRegistry::Adapt(&Scales::Create)});
    registry.Register("step-sequencer", {WidgetRegistry::Adapt(&StepSequencer::Create)});
    registry.Register("rhythmic-pattern-editor", {WidgetRegistry::Adapt(&RhythmicPatternEditor::Create)});
    registry.Register("trance-gate-sequencer-editor", {WidgetRegistry::Adapt(&TranceGateSequencerEditor::Create)});
    registry.Register("cursor", {WidgetRegistry::Adapt(&Cursor::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
