// The patch bay, rack, activity-row, pedalboard and stomp tags.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/cables/CableInput.h"
#include "widgets/cables/CableManager.h"
#include "widgets/cables/CableOutput.h"
#include "widgets/cables/EffectPedals.h"
#include "widgets/cables/ModuleManager.h"
#include "widgets/cables/StackableCableInput.h"
#include "widgets/cables/StackableCableOutput.h"
#include "widgets/cables/Stomps.h"
#include "widgets/cables/VoiceModulator.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterCableAndRackWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("cableinput", {WidgetRegistry::Adapt(&CableInput::CreateFromXML)});
    registry.Register("cableoutput", {WidgetRegistry::Adapt(&CableOutput::CreateFromXML)});
    registry.Register("stackable_cableinput", {WidgetRegistry::Adapt(&StackableCableInput::CreateFromXML)});
    registry.Register("stackable_cableoutput", {WidgetRegistry::Adapt(&StackableCableOutput::CreateFromXML)});
    registry.Register("cablemanager", {WidgetRegistry::Adapt(&CableManager::CreateFromXML)});
    registry.Register("modulemanager", {WidgetRegistry::Adapt(&ModuleManager::CreateFromXML)});
    registry.Register("voicemodulator", {WidgetRegistry::Adapt(&VoiceModulator::CreateFromXML)});
    registry.Register("effect-pedals", {WidgetRegistry::Adapt(&EffectPedals::CreateFromXML)});
    registry.Register("stomp-cable", {WidgetRegistry::Adapt(&StompCable::CreateFromXML)});
    registry.Register("stomps", {WidgetRegistry::Adapt(&Stomps::CreateFromXML)});
}
} // namespace Quilvane::JuceQuilvaneLib
