#include "DeclarativeUI/WidgetFactory.h"

#include "PresetBrowser/gui/SmartFilledActiveFilters.h"
#include "PresetBrowser/gui/SmartFilledBank.h"
#include "PresetBrowser/gui/SmartFilledComponent.h"
#include "PresetBrowser/gui/SmartFilledTypes.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterFilterGridWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("simplefilledcomponent",
                      {WidgetRegistry::Adapt(&SimpleFilledComponent::CreateSimpleFilledComponent)});
    registry.Register("smartfilledcomponent",
                      {WidgetRegistry::Adapt(&SmartFilledComponent::CreateSmartFilledComponent)});
    registry.Register("editablesmartfilledcomponent",
                      {WidgetRegistry::Adapt(&EditableSmartFilledComponent::CreateEditableSmartFilledComponent)});
    registry.Register("smartfilledicon", {WidgetRegistry::Adapt(&SmartFilledIcon::CreateSmartFilledIcon)});
    registry.Register("smartfilledwithimage",
                      {WidgetRegistry::Adapt(&SmartFilledWithImage::CreateSmartFilledWithImage)});
    registry.Register("smartfilledbanklist", {WidgetRegistry::Adapt(&SmartFilledBankList::CreateSmartFilledBankList)});
    registry.Register("smartfilledbankimage",
                      {WidgetRegistry::Adapt(&SmartFilledBankImage::CreateSmartFilledBankImage)});
    registry.Register("smartfilledtypes", {WidgetRegistry::Adapt(&SmartFilledTypes::CreateSmartFilledTypes)});
    registry.Register("activefilterscomponent",
                      {WidgetRegistry::Adapt(&ActiveFiltersComponent::CreateActiveFiltersComponent)});
}
} // namespace Quilvane::JuceQuilvaneLib
