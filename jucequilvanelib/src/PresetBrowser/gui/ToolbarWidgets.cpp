#include "DeclarativeUI/WidgetFactory.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterPresetToolbarWidgets(DeclarativeUI::WidgetRegistry& /*registry*/)
{
}
} // namespace Quilvane::JuceQuilvaneLib
