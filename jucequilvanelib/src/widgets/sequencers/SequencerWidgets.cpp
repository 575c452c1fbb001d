// The step and pattern widgets' tags: the scale picker, the step sequencer,
// the rhythmic pattern editor, the trance gate's pattern editor, the cursor
// overlay, and beside them the rich text block and the animated image.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/painting/GLAnimatedImage.h"
#include "widgets/sequencers/Cursor.h"
#include "widgets/sequencers/RhythmicPatternEditor.h"
#include "widgets/sequencers/Scales.h"
#include "widgets/sequencers/StepSequencer.h"
#include "widgets/sequencers/TranceGateSequencerEditor.h"
#include "widgets/text/TextLayout.h"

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
    // The rich text is the element's own reading, no child components.
    registry.Register("text-layout", {WidgetRegistry::Adapt(&TextLayout::Create), true});
    registry.Register("glanimatedimage", {WidgetRegistry::Adapt(&GLAnimatedImage::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
