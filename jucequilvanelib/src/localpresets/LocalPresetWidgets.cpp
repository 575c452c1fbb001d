// The registration of the local preset manager's browsers.

#include "DeclarativeUI/WidgetFactory.h"
#include "localpresets/MsegPresetBrowser.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterLocalPresetBrowserWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("msegpresetbrowser", {DeclarativeUI::WidgetRegistry::Adapt(&MsegPresetBrowser::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
