// The dialogs' registration in the widget factory.

#include "DeclarativeUI/WidgetFactory.h"
#include "dialogs/BrowsableVelocityEditor.h"
#include "dialogs/BrowserComboboxMessagePopup.h"
#include "dialogs/OkCancelDialog.h"
#include "dialogs/ProgressBarPopup.h"
#include "dialogs/SampleMissingPopup.h"
#include "dialogs/TextInputPopup.h"

namespace Quilvane::JuceQuilvaneLib
{
const char* const kDialogNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

void RegisterDialogWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("progressbar-popup", {WidgetRegistry::Adapt(&CreateMessagePopup<ProgressBarPopup>)});
    registry.Register("text-input-popup", {WidgetRegistry::Adapt(&CreateMessagePopup<TextInputPopup>)});
    registry.Register("combobox-popup", {WidgetRegistry::Adapt(&CreateMessagePopup<BrowserComboboxMessagePopup>)});
    registry.Register("sample-missing-popup", {WidgetRegistry::Adapt(&SampleMissingPopup::Create)});
    registry.Register("dialog", {WidgetRegistry::Adapt(&QuilvaneDialog::CreateFromXML)});
    registry.Register("okcanceldialog", {WidgetRegistry::Adapt(&OkCancelDialog::CreateFromXML)});
    // The first-generation velocity curve browser asks its questions in dialogs.
    registry.Register("browsablevelocityeditor", {WidgetRegistry::Adapt(&BrowsableVelocityEditor::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
