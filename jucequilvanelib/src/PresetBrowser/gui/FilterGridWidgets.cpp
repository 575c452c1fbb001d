#include "DeclarativeUI/WidgetFactory.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterFilterGridWidgets(DeclarativeUI::WidgetRegistry& /*registry*/)
{
}
} // namespace Quilvane::JuceQuilvaneLib
