// The registration of the window frame's overlays and of the layout
// containers and lists.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/ATopLevelComponent.h"
#include "widgets/AWindow.h"
#include "widgets/DraggableSlotContainer.h"
#include "widgets/DynaList.h"
#include "widgets/CornerResizers.h"
#include "widgets/FileDropTarget.h"
#include "widgets/FileNavigator.h"
#include "widgets/HighlightContainer.h"
#include "widgets/HighlightMenu.h"
#include "widgets/HighlightOverlay.h"
#include "widgets/Flex.h"
#include "widgets/LoggerOutputView.h"
#include "widgets/MiniFileBrowser.h"
#include "widgets/ParamTextDisplay.h"
#include "widgets/PartialSelector.h"
#include "widgets/SCList.h"
#include "widgets/StatusBars.h"
#include "widgets/SyncedTimeRuler.h"
#include "widgets/TimeRuler.h"
#include "widgets/TooltipComponent.h"
#include "widgets/UndoDisplay.h"
#include "widgets/VelocityViewer.h"
#include "widgets/VuMeterClip.h"
#include "widgets/VuMeterViews.h"
#include "widgets/WindowResizerButtons.h"
#include "widgets/ZoomableComponent.h"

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

void RegisterFrameAndLayoutWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("toplevel", {DeclarativeUI::WidgetRegistry::Adapt(&CreateTopLevel)});
    registry.Register("window", {DeclarativeUI::WidgetRegistry::Adapt(&AWindow::Create)});
    DeclarativeUI::RegisterFlexWidgets(registry);
    RegisterLoggerOutputView(registry);
    RegisterFileDropTarget(registry);
    RegisterUndoDisplayWidgets(registry);
    RegisterMiniFileBrowser(registry);
    RegisterStatusBars(registry);
    RegisterCornerResizers(registry);
    RegisterParamTextDisplay(registry);
    RegisterWindowResizerButtons(registry);
    RegisterHighlightMenu(registry);
    RegisterHighlightContainer(registry);
    RegisterHighlightOverlay(registry);
    RegisterFileNavigator(registry);
    RegisterSCList(registry);
    RegisterPartialSelector(registry);
    RegisterDynaList(registry);
    RegisterDraggableSlotWidgets(registry);
    RegisterZoomableWidgets(registry);
    RegisterTimeRuler(registry);
    RegisterSyncedTimeRuler(registry);
    RegisterVelocityViewer(registry);
    RegisterVuMeterClip(registry);
    RegisterVuMeterViews(registry);
    TooltipComponent::RegisterAsTooltipPanel();
}
} // namespace Quilvane::JuceQuilvaneLib
