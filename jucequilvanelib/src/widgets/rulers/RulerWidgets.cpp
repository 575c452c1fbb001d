// The ruler family's tags: the time rulers, the zoom ruler and the velocity scale.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/rulers/SyncedTimeRuler.h"
#include "widgets/rulers/TimeRuler.h"
#include "widgets/rulers/VelocityViewer.h"
#include "widgets/rulers/ZoomRuler.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterRulerWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    RegisterTimeRuler(registry);
    RegisterSyncedTimeRuler(registry);
    RegisterVelocityViewer(registry);
    RegisterZoomRuler(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
