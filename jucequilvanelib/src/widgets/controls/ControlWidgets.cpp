// The small controls' tags: the parameter label, the lamp, the busy indicator,
// the clock and the copy marker.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/controls/CopyIcon.h"
#include "widgets/controls/Led.h"
#include "widgets/controls/LiveClock.h"
#include "widgets/controls/ParamLabel.h"
#include "widgets/controls/Spinner.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterControlWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("param-label", {WidgetRegistry::Adapt(&ParamLabel::CreateFromXML)});
    registry.Register("led", {WidgetRegistry::Adapt(&Led::CreateFromXML)});
    registry.Register("spinner", {WidgetRegistry::Adapt(&Spinner::CreateFromXML)});
    registry.Register("liveclock", {WidgetRegistry::Adapt(&LiveClock::CreateFromXML)});
    registry.Register("copyicon", {WidgetRegistry::Adapt(&CopyIcon::CreateFromXML)});
}
} // namespace Quilvane::JuceQuilvaneLib
