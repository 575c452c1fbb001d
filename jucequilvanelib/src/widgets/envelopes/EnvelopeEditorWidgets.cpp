// The envelope editor family's tags: the parameter-bound multi-point
// editors, with and without loop pins, and the same two with the drawing,
// erasing and regeneration tools.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "widgets/envelopes/LoopableMultipointEnvelopEditor.h"
#include "widgets/envelopes/MsegRegenDrawingFeature.h"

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
}
} // namespace Quilvane::JuceQuilvaneLib
