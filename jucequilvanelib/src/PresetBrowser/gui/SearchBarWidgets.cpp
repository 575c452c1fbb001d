#include "DeclarativeUI/WidgetFactory.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterSearchBarWidgets(DeclarativeUI::WidgetRegistry& /*registry*/)
{
}
} // namespace Quilvane::JuceQuilvaneLib
