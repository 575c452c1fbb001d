// The column browsers' widget tags.

#include "DeclarativeUI/WidgetFactory.h"
#include "MultiColumnBrowser/MCBBrowserItem.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "MultiColumnBrowser/MCBDispatcher.h"
#include "MultiColumnBrowser/MCBFileBrowser.h"
#include "MultiColumnBrowser/MCBSeparator.h"
#include "MultiColumnBrowser/MCBToolbarBrowser.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterMultiColumnBrowserWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("MCBBrowserlistcontainer", {WidgetRegistry::Adapt(&MCBBrowserListContainer::CreateFromXML)});
    registry.Register("MCBBrowsertextitem", {WidgetRegistry::Adapt(&MCBBrowserItem::CreateFromXML)});
    registry.Register("MCBItemseparator", {WidgetRegistry::Adapt(&MCBSeparator::CreateFromXML)});
    registry.Register("MCBDispatcher", {WidgetRegistry::Adapt(&MCBDispatcher::CreateFromXML)});
    registry.Register("MCBFileBrowser", {WidgetRegistry::Adapt(&MCBFileBrowser::CreateFromXML)});
    registry.Register("MCBToolbarPresetBrowser", {WidgetRegistry::Adapt(&MCBToolbarBrowser::CreateFromXML)});
}
} // namespace Quilvane::JuceQuilvaneLib
