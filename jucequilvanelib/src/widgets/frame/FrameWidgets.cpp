// The frame family's tags: the top-level components and windows, the about
// panel, the corner grips, the window resizer buttons and the tooltip panel.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/frame/ATopLevelComponent.h"
#include "widgets/frame/AboutPanel.h"
#include "widgets/frame/AWindow.h"
#include "widgets/frame/CornerResizers.h"
#include "widgets/frame/TooltipComponent.h"
#include "widgets/frame/WindowResizerButtons.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
std::unique_ptr<DeclarativeUI::SmartComponent> CreateTopLevel(const rapidxml::xml_node<>* element,
                                                              const std::string& name, DeclarativeUI::SShared& shared)
{
    auto topLevel = std::make_unique<ATopLevelComponent>(name, ATopLevelComponent::kCenterOnOpening);
    topLevel->SetSpecificAttributes(element, name, shared);
    return topLevel;
}
} // namespace

void RegisterFrameWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("toplevel", {DeclarativeUI::WidgetRegistry::Adapt(&CreateTopLevel)});
    registry.Register("aboutpanel", {DeclarativeUI::WidgetRegistry::Adapt(&AboutPanel::Create)});
    registry.Register("window", {DeclarativeUI::WidgetRegistry::Adapt(&AWindow::Create)});
    RegisterCornerResizers(registry);
    RegisterWindowResizerButtons(registry);
    TooltipComponent::RegisterAsTooltipPanel();
}
} // namespace Quilvane::JuceQuilvaneLib
