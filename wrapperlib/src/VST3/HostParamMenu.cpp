#include "VST3/HostParamMenu.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "VST3/IControllerFace.h"
#include "VST3/HostParameterContainer.h"

#include "CLog.h"

#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerMidiControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quilvane::WrapperLib
{
bool OpenHostParamMenu(IControllerFace& controller, std::uint32_t paramId)
{
    // The editor view is both the host's plug-in view and the toolkit's component.
    Steinberg::Vst::EditorView* view = controller.GetPlugView();
    const auto* component = dynamic_cast<const juce::Component*>(view);
    Steinberg::Vst::IComponentHandler* host = controller.GetComponentHandler();
    if (component == nullptr || host == nullptr ||
        controller.HostParams().GetHostParameters().getParameter(paramId) == nullptr)
        return false;
    Steinberg::FUnknownPtr<Steinberg::Vst::IComponentHandler3> handler(host);
    if (!handler)
        return false;
    const Steinberg::Vst::ParamID id = paramId;
    Steinberg::Vst::IContextMenu* menu = handler->createContextMenu(view, &id);
    if (menu == nullptr)
        return false;
    // The host places the menu in the view's own coordinates.
    const juce::Point<int> at = component->getMouseXYRelative();
    CLog::LogParts("gui", CLog::kInfo, "Host context menu for parameter id:", paramId, " at ", at.x, ",", at.y);
    menu->popup(at.x, at.y);
    menu->release();
    return true;
}

namespace
{
/** The description of the parameter an id names in its slot's instrument; null
    when the id names no parameter or the instrument has no descriptions. */
const ParameterDescriptor* FindParamDescriptor(IControllerFace& controller, std::uint32_t paramId)
{
    const std::uint32_t slot = SlotOfParamId(paramId);
    if (slot >= static_cast<std::uint32_t>(IControllerFace::kSlotCount) || controller.FindParameter(paramId) == nullptr)
        return nullptr;
    const auto instrument = static_cast<std::uint32_t>(controller.GetSlotInstrumentId(slot));
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(instrument);
    return set != nullptr ? &set->GetDescriptor(SlotFreeParamId(paramId)) : nullptr;
}
} // namespace

bool IsParamMidiAssignable(IControllerFace& controller, std::uint32_t paramId)
{
    const ParameterDescriptor* descriptor = FindParamDescriptor(controller, paramId);
    return descriptor != nullptr && descriptor->HasFlag(ParameterDescriptor::kMidiAssignable);
}

bool IsParamMappingSource(IControllerFace& controller, std::uint32_t paramId)
{
    const ParameterDescriptor* descriptor = FindParamDescriptor(controller, paramId);
    return descriptor != nullptr && (descriptor->mMappingFlags & ParameterDescriptor::kMappable) != 0;
}

bool IsParamMappingDestination(IControllerFace& controller, std::uint32_t paramId)
{
    // A host parameter the host may automate; internal parameters never are.
    if (IsInternalParamId(paramId))
        return false;
    const ParameterDescriptor* descriptor = FindParamDescriptor(controller, paramId);
    return descriptor != nullptr && (descriptor->mVstFlags & ParameterDescriptor::kVstCanAutomate) != 0 &&
           (descriptor->mMappingFlags & ParameterDescriptor::kMappable) == 0;
}

bool IsParamTransferTarget(IControllerFace& controller, std::uint32_t paramId)
{
    const ParameterDescriptor* descriptor = FindParamDescriptor(controller, paramId);
    return descriptor != nullptr && descriptor->HasFlag(ParameterDescriptor::kParamTransferTarget);
}

bool IsParamStored(IControllerFace& controller, std::uint32_t paramId)
{
    const ParameterDescriptor* descriptor = FindParamDescriptor(controller, paramId);
    if (descriptor == nullptr)
        return true;
    // A parameter whose changes leave the preset unmodified (preference-file values and
    // meters included) is stored only where its description says so explicitly.
    const bool leavesPresetUnmodified = descriptor->HasFlag(ParameterDescriptor::kNotSetModified) ||
                                        descriptor->HasFlag(ParameterDescriptor::kSavedInPrefFile) ||
                                        descriptor->mVstFlags == ParameterDescriptor::kVstMeterValue;
    return !leavesPresetUnmodified || descriptor->HasFlag(ParameterDescriptor::kSavedInState) ||
           descriptor->HasFlag(ParameterDescriptor::kSavedInPreset);
}

bool IsParamAudioSamplePath(IControllerFace& controller, std::uint32_t paramId)
{
    const ParameterDescriptor* descriptor = FindParamDescriptor(controller, paramId);
    return descriptor != nullptr && descriptor->HasFlag(ParameterDescriptor::kAudioSamplePath);
}
} // namespace Quilvane::WrapperLib
