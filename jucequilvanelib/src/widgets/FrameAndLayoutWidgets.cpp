// The registration of the window frame's overlays and of the layout
// containers and lists.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/FileDropTarget.h"
#include "widgets/Flex.h"
#include "widgets/LoggerOutputView.h"
#include "widgets/MiniFileBrowser.h"
#include "widgets/UndoDisplay.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterFrameAndLayoutWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    DeclarativeUI::RegisterFlexWidgets(registry);
    RegisterLoggerOutputView(registry);
    RegisterFileDropTarget(registry);
    RegisterUndoDisplayWidgets(registry);
    RegisterMiniFileBrowser(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
