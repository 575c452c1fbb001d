#include "DeclarativeUI/WidgetFactory.h"
#include "PresetBrowser/gui/DropPresetComponent.h"
#include "PresetBrowser/gui/PresetMultiLoaderComponent.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterMultiLoaderWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("presetmultiloader", {WidgetRegistry::Adapt(&PresetMultiLoaderComponent::Create)});
    registry.Register("droppresetcomponent", {WidgetRegistry::Adapt(&DropPresetComponent::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
