// The actions of the GUI library, registered with the action factory when
// it is first used. Each action library adds its registration here.

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ParamChangedNotifier.h"
#include "actions/AccessibilityLayers.h"
#include "actions/Animations.h"
#include "actions/ClickAndDragSelector.h"
#include "actions/ComponentFlasher.h"
#include "actions/CopySelector.h"
#include "actions/DataDispatcher.h"
#include "actions/DiscreteConverters.h"
#include "actions/ExclusiveComboboxValue.h"
#include "actions/Expression.h"
#include "actions/FilePathFormatter.h"
#include "actions/GroupActions.h"
#include "actions/GroupVoiceManager.h"
#include "actions/Layouts.h"
#include "actions/LinkedComponentParamDispatcher.h"
#include "actions/LocalPresetManager.h"
#include "actions/ModulationManager.h"
#include "actions/MouseBoundsScroll.h"
#include "actions/MouseDispatcher.h"
#include "actions/PanelActions.h"
#include "actions/ParamBlockActions.h"
#include "actions/ParamBlockSelector.h"
#include "actions/ParamCopier.h"
#include "actions/Positionner.h"
#include "actions/RelativePositionner.h"
#include "actions/SignalDispatcher.h"
#include "actions/ViewLinked.h"
#include "actions/TabbedGroup.h"

namespace Quilvane::JuceQuilvaneLib
{
// The guided tours' registration (Tutorials/TutorialAction.cpp), declared
// here: the tours' folder includes the browser's, which includes this one.
void RegisterTutorialActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void RegisterLibraryActions(ActionFactory& factory)
{
    RegisterTabbedGroupActions(factory);
    RegisterSignalDispatcherActions(factory);
    RegisterDataDispatcherActions(factory);
    RegisterExpressionActions(factory);
    RegisterFilePathFormatterActions(factory);
    RegisterDiscreteConverterActions(factory);
    RegisterLinkedComponentParamDispatcherActions(factory);
    RegisterModulationManagerActions(factory);
    RegisterLocalPresetManagerActions(factory);
    RegisterPositionnerActions(factory);
    RegisterRelativePositionnerActions(factory);
    RegisterMouseDispatcherActions(factory);
    RegisterExclusiveComboboxActions(factory);
    RegisterParamCopierActions(factory);
    RegisterViewLinkedActions(factory);
    RegisterParamBlockSelectorActions(factory);
    RegisterGroupVoiceManagerActions(factory);
    RegisterClickAndDragSelectorActions(factory);
    factory.RegisterShared("param_changed_notifier", &CreateParamChangedNotifier);
    RegisterAccessibilityLayerActions(factory);
    RegisterComponentFlasherActions(factory);
    RegisterCopySelectorActions(factory);
    RegisterParamBlockActions(factory);
    RegisterPanelActions(factory);
    RegisterAnimationActions(factory);
    RegisterLayoutActions(factory);
    RegisterGroupActions(factory);
    RegisterMouseBoundsScrollActions(factory);
    RegisterTutorialActions(factory);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
