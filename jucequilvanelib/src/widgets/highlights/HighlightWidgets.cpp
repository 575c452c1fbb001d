// The highlight family's tags: the sound-design tips' menu, container and
// overlay.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/highlights/HighlightContainer.h"
#include "widgets/highlights/HighlightMenu.h"
#include "widgets/highlights/HighlightOverlay.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterHighlightWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    RegisterHighlightMenu(registry);
    RegisterHighlightContainer(registry);
    RegisterHighlightOverlay(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
