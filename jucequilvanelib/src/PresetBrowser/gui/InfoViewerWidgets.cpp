#include "DeclarativeUI/WidgetFactory.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterBrowserInfoWidgets(DeclarativeUI::WidgetRegistry& /*registry*/)
{
}
} // namespace Quilvane::JuceQuilvaneLib
