// The keyboard family's tags.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/keyboards/EightPositionsKeyboard.h"
#include "widgets/keyboards/Keyboard.h"
#include "widgets/keyboards/KeyboardSelector.h"
#include "widgets/keyboards/RangeSelector.h"
#include "widgets/keyboards/SoftKeyboard.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterKeyboardWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("eight-positions-keyboard",
                      {DeclarativeUI::WidgetRegistry::Adapt(&EightPositionsKeyboard::CreateFromXML)});
    registry.Register("keyboard", {DeclarativeUI::WidgetRegistry::Adapt(&Keyboard::CreateFromXML)});
    registry.Register("keyboardselector", {DeclarativeUI::WidgetRegistry::Adapt(&KeyboardSelector::CreateFromXML)});
    registry.Register("rangeselector", {DeclarativeUI::WidgetRegistry::Adapt(&RangeSelector::CreateFromXML)});
    registry.Register("soft-keyboard", {DeclarativeUI::WidgetRegistry::Adapt(&SoftKeyboard::CreateFromXML)});
}
} // namespace Quilvane::JuceQuilvaneLib
