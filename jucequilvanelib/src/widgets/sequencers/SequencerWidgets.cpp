// The step and pattern widgets' tags: the scale picker.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/sequencers/Scales.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterStepAndPatternWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("scales", {WidgetRegistry::Adapt(&Scales::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
