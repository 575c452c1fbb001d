// The ruler family's tags: the time rulers and the velocity scale.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/rulers/SyncedTimeRuler.h"
#include "widgets/rulers/TimeRuler.h"
#include "widgets/rulers/VelocityViewer.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterRulerWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    RegisterTimeRuler(registry);
    RegisterSyncedTimeRuler(registry);
    RegisterVelocityViewer(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
