// The actions of the GUI library, registered with the action factory when
// it is first used. Each action library adds its registration here.

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ParamChangedNotifier.h"
#include "actions/ClickAndDragSelector.h"
#include "actions/DataDispatcher.h"
#include "actions/DiscreteConverters.h"
#include "actions/ExclusiveComboboxValue.h"
#include "actions/Expression.h"
#include "actions/FilePathFormatter.h"
#include "actions/GroupVoiceManager.h"
#include "actions/LinkedComponentParamDispatcher.h"
#include "actions/LocalPresetManager.h"
#include "actions/ModulationManager.h"
#include "actions/MouseDispatcher.h"
#include "actions/ParamBlockSelector.h"
#include "actions/ParamCopier.h"
#include "actions/Positionner.h"
#include "actions/RelativePositionner.h"
#include "actions/SignalDispatcher.h"
#include "actions/ViewLinked.h"
#include "actions/TabbedGroup.h"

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
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
