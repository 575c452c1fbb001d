// The file family's tags: the drop target, the small file browser and the file
// navigator.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/files/FileDropTarget.h"
#include "widgets/files/FileNavigator.h"
#include "widgets/files/MiniFileBrowser.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterFileWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    RegisterFileDropTarget(registry);
    RegisterMiniFileBrowser(registry);
    RegisterFileNavigator(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
