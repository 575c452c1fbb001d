// The layout family's tags: the flex rows and columns, the draggable slots and
// the zoomable views.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/layout/DraggableSlotContainer.h"
#include "widgets/layout/Flex.h"
#include "widgets/layout/ZoomableComponent.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterLayoutWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    DeclarativeUI::RegisterFlexWidgets(registry);
    RegisterDraggableSlotWidgets(registry);
    RegisterZoomableWidgets(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
