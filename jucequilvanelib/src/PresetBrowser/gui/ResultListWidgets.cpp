#include "DeclarativeUI/WidgetFactory.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterBrowserListWidgets(DeclarativeUI::WidgetRegistry& /*registry*/)
{
}
} // namespace Quilvane::JuceQuilvaneLib
