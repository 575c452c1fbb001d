// The text family's tags: the text boxes, the comboboxes, the parameter's text,
// the log panel and the popups' combobox.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/text/CodeBox.h"
#include "widgets/text/Combobox.h"
#include "widgets/text/ComboboxCustom.h"
#include "widgets/text/LoggerOutputView.h"
#include "widgets/text/ParamTextDisplay.h"
#include "widgets/text/PopupControls.h"
#include "widgets/text/TextBox.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterTextWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    const auto textBox = WidgetRegistry::Adapt(&TextBox::CreateFromXML);
    for (const char* tag : {"textbox", "data_message_textbox"})
        registry.Register(tag, {textBox});
    registry.Register("codebox", {WidgetRegistry::Adapt(&CodeBox::CreateFromXML)});
    registry.Register("combobox", {WidgetRegistry::Adapt(&Combobox::CreateFromXML)});
    registry.Register("combobox-custom", {WidgetRegistry::Adapt(&ComboboxCustom::CreateFromXML)});
    RegisterParamTextDisplay(registry);
    RegisterLoggerOutputView(registry);
    RegisterPopupControls(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
