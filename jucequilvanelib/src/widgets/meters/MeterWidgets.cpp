// The meter family's tags: the status and progress bars, the level meter and
// its clip light.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/meters/StatusBars.h"
#include "widgets/meters/VuMeterClip.h"
#include "widgets/meters/VuMeterViews.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterMeterWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    RegisterStatusBars(registry);
    RegisterVuMeterClip(registry);
    RegisterVuMeterViews(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
