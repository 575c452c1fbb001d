// The list family's tags: the selection list, the partial selector, the
// template list and the undo history.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/lists/DynaList.h"
#include "widgets/lists/PartialSelector.h"
#include "widgets/lists/SCList.h"
#include "widgets/lists/UndoDisplay.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterListWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    RegisterUndoDisplayWidgets(registry);
    RegisterSCList(registry);
    RegisterPartialSelector(registry);
    RegisterDynaList(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
