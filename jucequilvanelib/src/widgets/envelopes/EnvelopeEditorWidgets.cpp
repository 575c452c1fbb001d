// The envelope editor family's tags: the parameter-bound multi-point
// editors, with and without loop pins, the same two with the drawing,
// erasing and regeneration tools, and the note curve editor.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "widgets/envelopes/LoopableMultipointEnvelopEditor.h"
#include "widgets/envelopes/MsegRegenDrawingFeature.h"
#include "widgets/envelopes/NoteCurveEditor.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterEnvelopeEditorWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("multisegment", {WidgetRegistry::Adapt(&BasicMultiPointEnvelopEditor::Create)});
    registry.Register("loopablemultisegment", {WidgetRegistry::Adapt(&LoopableMultipointEnvelopEditor::Create)});
    registry.Register("regen-drawing_multisegment",
                      {WidgetRegistry::Adapt(&MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>::Create)});
    registry.Register("regen-drawing_loopablemultisegment",
                      {WidgetRegistry::Adapt(&MsegRegenDrawingFeature<LoopableMultipointEnvelopEditor>::Create)});
    registry.Register("notecurveeditor", {WidgetRegistry::Adapt(&NoteCurveEditor::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
