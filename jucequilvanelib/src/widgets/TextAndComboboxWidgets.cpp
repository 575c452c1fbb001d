// The text boxes' and comboboxes' registration in the widget factory.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/CodeBox.h"
#include "widgets/Combobox.h"
#include "widgets/ComboboxCustom.h"
#include "widgets/TextBox.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterTextAndComboboxWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    const auto textBox = WidgetRegistry::Adapt(&TextBox::CreateFromXML);
    for (const char* tag : {"textbox", "data_message_textbox"})
        registry.Register(tag, {textBox});
    registry.Register("codebox", {WidgetRegistry::Adapt(&CodeBox::CreateFromXML)});
    registry.Register("combobox", {WidgetRegistry::Adapt(&Combobox::CreateFromXML)});
    registry.Register("combobox-custom", {WidgetRegistry::Adapt(&ComboboxCustom::CreateFromXML)});
}
} // namespace Quilvane::JuceQuilvaneLib
