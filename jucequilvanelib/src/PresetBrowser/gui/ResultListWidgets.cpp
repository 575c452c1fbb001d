#include "DeclarativeUI/WidgetFactory.h"
#include "PresetBrowser/gui/PresetBrowser.h"
#include "PresetBrowser/gui/PresetBrowserResultList.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterBrowserListWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("presetbrowser", {WidgetRegistry::Adapt(&PresetBrowser::Create)});
    registry.Register("presetbrowserresultlist", {WidgetRegistry::Adapt(&PresetBrowserResultList::Create)});
    registry.Register("presetbrowserresultlistheader", {WidgetRegistry::Adapt(&PresetBrowserResultListHeader::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
