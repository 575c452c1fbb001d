// The function editor family's tags: the ADSR envelope editor and the LFO
// shape screen.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/functions/ADSREnvelope.h"
#include "widgets/functions/LfoShapeScreen.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterFunctionEditorWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("adsrenvelope", {WidgetRegistry::Adapt(&ADSREnvelope::Create)});
    registry.Register("lfoscreen", {WidgetRegistry::Adapt(&LfoShapeScreen::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
