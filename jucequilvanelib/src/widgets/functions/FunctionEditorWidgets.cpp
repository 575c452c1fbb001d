// The function editor family's tags: the ADSR envelope editor, the LFO
// shape screen and the function editor stored in a data parameter.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/functions/ADSREnvelope.h"
#include "widgets/functions/LfoShapeScreen.h"
#include "widgets/functions/ParamDataFunctionEditor.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterFunctionEditorWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("adsrenvelope", {WidgetRegistry::Adapt(&ADSREnvelope::Create)});
    registry.Register("lfoscreen", {WidgetRegistry::Adapt(&LfoShapeScreen::Create)});
    registry.Register("paramdata-functioneditor", {WidgetRegistry::Adapt(&ParamDataFunctionEditor::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
