#include "DeclarativeUI/WidgetFactory.h"
#include "PresetBrowser/gui/PresetInfoViewer.h"
#include "PresetBrowser/gui/PresetSavePopup.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterBrowserInfoWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("preset-viewer", {WidgetRegistry::Adapt(&PresetInfoViewer::Create)});
    registry.Register("preset-save-popup", {WidgetRegistry::Adapt(&PresetSavePopup::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
