// The registration of the local preset manager's browsers.

#include "DeclarativeUI/WidgetFactory.h"
#include "localpresets/LocalPresetComboboxBrowser.h"
#include "localpresets/MsegPresetBrowser.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterLocalPresetBrowserWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("localpresetcombobrowser",
                      {DeclarativeUI::WidgetRegistry::Adapt(&LocalPresetComboboxBrowser::Create)});
    registry.Register("localpresetcombobrowser_controlled",
                      {DeclarativeUI::WidgetRegistry::Adapt(&LocalPresetComboboxBrowserControlled::Create)});
    registry.Register("msegpresetbrowser", {DeclarativeUI::WidgetRegistry::Adapt(&MsegPresetBrowser::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
