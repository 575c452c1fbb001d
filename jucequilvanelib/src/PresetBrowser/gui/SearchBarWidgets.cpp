#include "DeclarativeUI/WidgetFactory.h"
#include "PresetBrowser/gui/EditableButton.h"
#include "PresetBrowser/gui/SearchResultDialog.h"
#include "PresetBrowser/gui/SmartSearchBar.h"
#include "PresetBrowser/gui/SmartSearchBarPresetBrowser.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterSearchBarWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("smartsearchbar", {WidgetRegistry::Adapt(&SmartSearchBar::CreateFromXML)});
    registry.Register("smartsearchbarpresetbrowser",
                      {WidgetRegistry::Adapt(&SmartSearchBarPresetBrowser::CreateFromXML)});
    registry.Register("search-result-dialog", {WidgetRegistry::Adapt(&SearchResultDialog::CreateFromXML)});
    registry.Register("editablebutton", {WidgetRegistry::Adapt(&EditableButton::CreateFromXML)});
}
} // namespace Quilvane::JuceQuilvaneLib
