// The meter family's tags: the status and progress bars (the level meters
// are the visualisers').

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/meters/StatusBars.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterMeterWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    RegisterStatusBars(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
