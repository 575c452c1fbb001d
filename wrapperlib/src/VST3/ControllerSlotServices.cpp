// Small services on the parameters of the slots: value and data reads,
// attribute changes (name, default, mapping, units), by-name descriptor
// queries, the busy check, the parameter lookups that widgets and actions use,
// the broadcasts of a slot's values, the controller's host-parameter faces
// (they forward to ControllerHostParams) and the host's interface query.

#include "VST3/BaseController.h"
#include "VST3/EditorLayoutProbe.h"
#include "VST3/EditorProbe.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifetime.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/NKSInterfaces.h"
#include "VST3/StandaloneHostPort.h"
#include "VST3/ParameterGroups.h"
#include "Params/ParamListenerRegistry.h"

#include "CLog.h"

#include "pluginterfaces/vst/ivstmessage.h"
#include "VST3/ControllerLifecycle.h"
#include "Preset/PresetManager.h"

#include <algorithm>
#include <utility>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace
{
/** The default float of a descriptor, written only when the default is a float. */
void WriteFloatDefault(const ParameterDescriptor& descriptor, float* out)
{
    if (out != nullptr && descriptor.mDefaultValue.IsFloat())
        *out = descriptor.mDefaultValue.GetFloat();
}

/** The data view of a parameter's value: a float is seen as its own four bytes. */
ParamDataView ViewOf(BaseParameter& parameter)
{
    const ParamValue& value = parameter.GetValue();
    return {value.GetData(), static_cast<std::uint32_t>(value.GetSize()), value.IsData()};
}
} // namespace

// ---------------------------------------------------------------------------
// Lookups

BaseParameter* BaseController::FindParameter(std::uint32_t id)
{
    if (id == kInvalidParamId || SlotOfParamId(id) >= static_cast<std::uint32_t>(kSlotCount))
        return nullptr;
    return WrapperLib::FindParamInterface(id, mSlotEngines->ContextForParamId(id));
}

BaseParameter& BaseController::GetParamInterface(std::uint32_t id)
{
    if (BaseParameter* parameter = FindParameter(id))
        return *parameter;
    CLog::LogParts("internal", CLog::kError, "paraminterface is null ", "\n", "[LOG] ## ", "inParamId", " = ", id, "\n",
                   "[LOG] ## ", "InternalParamIds::IsInternalParam(inParamId)", " = ", IsInternalParamId(id) ? 1 : 0);
    throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
}

std::optional<float> BaseController::FindParamFloat(std::uint32_t id, const SlotData& context)
{
    if (id == kInvalidParamId || context.mSlot == nullptr)
        return std::nullopt;
    // A silent lookup: callers ask for ids that may not exist.
    const std::uint32_t index = IndexOfParamId(id);
    BaseParameter* parameter = nullptr;
    if (IsInternalParamId(id))
    {
        if (index < context.mSlot->mInternalParameters.size())
            parameter = context.mSlot->mInternalParameters[index].get();
    }
    else if (context.mSlotId != 0)
    {
        if (index < context.mSlot->mParameters.size())
            parameter = context.mSlot->mParameters[index].get();
    }
    else if (context.mVstParameters != nullptr)
        parameter = context.mVstParameters->getParameterByIndex(static_cast<std::int32_t>(id));
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return std::nullopt;
    return parameter->GetValue().GetFloat();
}

ParamDataView BaseController::GetParamData(std::uint32_t id)
{
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr || !parameter->GetValue().IsData())
        return {};
    return ViewOf(*parameter);
}

// ---------------------------------------------------------------------------
// Value reads

float BaseController::GetParamFloat(std::uint32_t id)
{
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr)
        return -1.0f;
    return parameter->GetValue().GetFloat();
}

float BaseController::GetParamFloatAndTouched(std::uint32_t id, bool& touched)
{
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr)
        return -1.0f;
    touched = parameter->IsTouched();
    return parameter->GetValue().GetFloat();
}

void BaseController::GetInternalParamDataNoFlag(std::uint32_t id, std::uint32_t& size, const std::uint8_t*& data)
{
    bool touched = false;
    GetInternalParamData(id, size, data, touched);
}

bool BaseController::GetInternalParamData(std::uint32_t id, std::uint32_t& size, const std::uint8_t*& data,
                                          bool& touched)
{
    size = 0;
    data = nullptr;
    touched = false;
    BaseParameter* parameter = IsInternalParamId(id) ? FindParameter(id) : nullptr;
    if (parameter == nullptr)
        return false;
    const ParamDataView view = ViewOf(*parameter);
    size = view.mSize;
    data = view.mBytes;
    touched = parameter->IsTouched();
    return touched;
}

// ---------------------------------------------------------------------------
// Attribute changes

void BaseController::SetParamName(std::uint32_t id, const std::string& name)
{
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr || parameter->GetName() == name)
        return;
    std::string newName = name;
    if (newName.empty())
    {
        const ParameterDescriptor& descriptor = mSlotEngines->DescriptorOf(id);
        newName = IsInternalParamId(id) || descriptor.mDisplayName.empty() ? descriptor.mName.str()
                                                                           : descriptor.mDisplayName.str();
    }
    parameter->SetName(newName);
    if (componentHandler != nullptr && !IsInternalParamId(id) && Lifecycle().IsInitialized() && !IsPresetLoading() &&
        !mApplyingPresetData)
        componentHandler->restartComponent(Vst::kParamTitlesChanged);
}

void BaseController::SetParamDefault(std::uint32_t id, float value)
{
    if (BaseParameter* parameter = FindParameter(id))
        parameter->SetDefault(value);
}

void BaseController::SetParamMapping(std::uint32_t id, const MappingTools::PotardMapping& mapping)
{
    if (auto* parameter = dynamic_cast<VstParam*>(FindParameter(id)))
        parameter->SetMapping(mapping);
    mSlotEngines->DescriptorOf(id).mMapping = mapping;
}

void BaseController::SetParamUnits(std::uint32_t id, const std::string& unitText)
{
    if (BaseParameter* parameter = FindParameter(id))
        parameter->SetUnit(unitText);
    mSlotEngines->DescriptorOf(id).mUnit = unitText;
}

// ---------------------------------------------------------------------------
// Controller state and by-name queries

bool BaseController::IsPresetLoading() const
{
    return mPresetManager != nullptr && mPresetManager->mLoading.load();
}

bool BaseController::IsLoading() const
{
    for (const SlotRecord& record : mSlotEngines->Slots())
        if (record.mLoading)
            return true;
    return IsPresetLoading() || mApplyingPresetData;
}

std::int32_t BaseController::GetPresetManagerSetting() const
{
    return mPresetManager != nullptr ? mPresetManager->GetBrowsingMode() : 0;
}

const ParameterDescriptor* BaseController::FindNamedDescriptor(const std::string& reference, std::uint32_t instrumentId)
{
    InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
    const auto [id, found] = registry.GetParamIdFromString(instrumentId, reference);
    if (!found)
        return nullptr;
    const ParameterDescriptors* set = registry.FindDescriptorSet(instrumentId);
    return set != nullptr ? &set->GetDescriptor(SlotFreeParamId(id)) : nullptr;
}

bool BaseController::HasNamedParam(const std::string& reference, std::uint32_t instrumentId)
{
    return FindNamedDescriptor(reference, instrumentId) != nullptr;
}

namespace
{
/** The named parameter's flags, its float default written out; none when the name is unknown. */
std::optional<std::uint64_t> FlagsWithDefault(const ParameterDescriptor* descriptor, float* defaultValue)
{
    if (descriptor == nullptr)
        return std::nullopt;
    WriteFloatDefault(*descriptor, defaultValue);
    return descriptor->mFlags;
}
} // namespace

bool BaseController::GetNamedParamFlag400(const std::string& reference, std::uint32_t instrumentId, float* defaultValue)
{
    const auto flags = FlagsWithDefault(FindNamedDescriptor(reference, instrumentId), defaultValue);
    return flags && (*flags & 0x400) != 0;
}

bool BaseController::GetNamedParamFlag1(const std::string& reference, std::uint32_t instrumentId, float* defaultValue)
{
    const auto flags = FlagsWithDefault(FindNamedDescriptor(reference, instrumentId), defaultValue);
    return flags && (*flags & 0x1) != 0;
}

bool BaseController::GetNamedParamFlag2(const std::string& reference, std::uint32_t instrumentId, float* defaultValue)
{
    const auto flags = FlagsWithDefault(FindNamedDescriptor(reference, instrumentId), defaultValue);
    return flags && (*flags & 0x8000) == 0 && (*flags & 0x2) != 0;
}

bool BaseController::GetNamedParamFlag100(const std::string& reference, std::uint32_t instrumentId)
{
    const ParameterDescriptor* descriptor = FindNamedDescriptor(reference, instrumentId);
    return descriptor != nullptr && (descriptor->mFlags & 0x100) != 0;
}

void BaseController::CheckFailed(const std::string& expression, std::int32_t line, const std::string& file)
{
    CLog::LogParts("internal", CLog::kError, "assert fail  => ", expression, "\n", "at file : ", file, ":", line, "\n");
    QUILVANE_ASSERT(false, "internal", expression);
}

// ---------------------------------------------------------------------------
// Broadcasts of a slot's values

namespace
{
/** The general reserved kind "PresetLoading". */
constexpr std::int32_t kGeneralPresetLoading = 4;
constexpr std::int32_t kSourcePresetLoading = IHostParamsHost::kSourcePresetLoading;
} // namespace

void BaseController::SetPresetLoadingValue(bool loading)
{
    // A restored state is framed by the processor itself.
    if (mApplyingPresetData)
        return;
    if (const std::optional<std::uint32_t> id = GetGeneralParamId(kGeneralPresetLoading, 0))
        mHostParams->SetParamDataNow(kSourcePresetLoading, *id, ParamValue(loading ? 1.0f : 0.0f));
}

void BaseController::NotifyAllParamValues(std::int32_t slot, std::int32_t mode, const std::function<void()>& callback)
{
    NotifyParamValues(slot, mode, callback, nullptr);
}

void BaseController::NotifyParamValues(std::int32_t slot, std::int32_t mode, const std::function<void()>& callback,
                                       const std::unordered_set<std::uint32_t>* only)
{
    const auto asked = [only](const BaseParameter* parameter) {
        return only == nullptr || only->count(parameter->GetId()) != 0;
    };
    if (slot < 0 || slot >= kSlotCount)
        return;
    std::optional<std::uint32_t> presetLoading;
    if (slot != 0 && !mApplyingPresetData)
        presetLoading = GetGeneralParamId(kGeneralPresetLoading, slot);
    if (presetLoading)
    {
        CLog::LogParts("gui", CLog::kNotice, "[Controller] set param PresetLoading to 1");
        mHostParams->SetParamDataNow(kSourcePresetLoading, *presetLoading, ParamValue(1.0f));
    }
    const SlotData context = mSlotEngines->Context(slot);
    const SlotRecord& record = *context.mSlot;
    mSlotEngines->ClearValuesBroadcastPending(slot);
    const ParameterDescriptors* set = record.mInstrumentIndex != 0
                                          ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
                                                static_cast<std::uint32_t>(record.mInstrumentIndex))
                                          : nullptr;
    // A parameter changed since load is one a stored or preset value touched.
    const auto counted = [](const ParameterDescriptor& descriptor, BaseParameter* parameter) {
        return parameter != nullptr && !descriptor.HasFlag(ParameterDescriptor::kIgnoreOnLoad) &&
               (!descriptor.HasFlag(ParameterDescriptor::kOptimizeLoad) || parameter->IsTouched());
    };
    if (set != nullptr)
    {
        const std::size_t count = std::min(set->mInternalParamDescriptors.size(), record.mInternalParameters.size());
        for (std::size_t index = 0; index < count; ++index)
        {
            const ParameterDescriptor& descriptor = set->mInternalParamDescriptors[index];
            BaseParameter* parameter = record.mInternalParameters[index].get();
            if (!counted(descriptor, parameter) || !asked(parameter))
                continue;
            if (mode == 4)
            {
                const bool restoring = Lifecycle().IsInitialized() && mApplyingPresetData &&
                                       descriptor.HasFlag(ParameterDescriptor::kSavedInState);
                if (!descriptor.HasFlag(ParameterDescriptor::kSavedInPreset) && !restoring)
                    continue;
            }
            mHostParams->GetListenerRegistry().Notify(parameter->GetId(), parameter->GetValue(), mode);
        }
    }
    if (callback)
        callback();
    if (set != nullptr)
    {
        for (std::size_t index = 0; index < set->mVstParamDescriptors.size(); ++index)
        {
            const ParameterDescriptor& descriptor = set->mVstParamDescriptors[index];
            BaseParameter* parameter = mHostParams->GetParameter(
                MakeVstParamId(static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(index)));
            if (parameter == nullptr || descriptor.HasFlag(ParameterDescriptor::kIgnoreOnLoad) || !asked(parameter))
                continue;
            const bool changedOnly = descriptor.HasFlag(ParameterDescriptor::kOptimizeLoad);
            if ((mode == 1 || mode == 4) && changedOnly && !parameter->IsTouched())
                continue;
            if (mode == 4 && !descriptor.HasFlag(ParameterDescriptor::kSavedInPreset))
                continue;
            mHostParams->GetListenerRegistry().Notify(parameter->GetId(), parameter->GetValue(), mode);
        }
    }
    if (presetLoading && !mApplyingPresetData)
    {
        mHostParams->SetParamDataNow(kSourcePresetLoading, *presetLoading, ParamValue(0.0f));
        CLog::LogParts("gui", CLog::kNotice, "[Controller] set param PresetLoading to 0");
    }
}

void BaseController::RequestParamBroadcast(std::int32_t slot, std::int32_t mode, const std::function<void()>& callback)
{
    for (std::int32_t s = 0; s < kSlotCount; ++s)
        if (slot == 0 || s == slot)
            mSlotEngines->MarkValuesBroadcastPending(s);
    for (std::int32_t s = 0; s < kSlotCount; ++s)
        if (mSlotEngines->ValuesBroadcastPending(s) &&
            std::as_const(*mSlotEngines).RecordInUse(s).mInstrumentIndex != 0)
            NotifyAllParamValues(s, mode, callback);
}

// ---------------------------------------------------------------------------
// The controller's operations whose signatures carry the standard library's
// large types stay here, on the collaborator's records

void BaseController::CreateParameters(const SlotData& context, std::int32_t instrumentIndex)
{
    CreateParameters(context, mSlotEngines->ReservedTablesForUpdate(context.mAlternate),
                     static_cast<std::uint32_t>(instrumentIndex));
}

std::pair<BaseParameter*, bool> BaseController::GetParamInterfaceFor(std::uint32_t id, IParamListener* listener)
{
    BaseParameter& parameter = GetParamInterface(id);
    const bool added = listener != nullptr && mHostParams->AddRegistration(id, *listener);
    return {&parameter, added};
}

// ---------------------------------------------------------------------------
// The controller's host-parameter faces

Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Vst::ParamID tag)
{
    return mHostParams->GetParamNormalized(tag);
}

tresult PLUGIN_API BaseController::setParamNormalized(Vst::ParamID tag, Vst::ParamValue value)
{
    return mHostParams->SetParamNormalized(tag, value);
}

bool BaseController::TransferToLinkedPart(std::int32_t part, const std::string& name, float& transferred)
{
    return mHostParams->TransferToLinkedPart(part, name, transferred);
}

void BaseController::SetNoteParameter(std::int32_t note, bool on, bool force)
{
    mHostParams->SetNoteParameter(note, on, force);
}

std::int32_t BaseController::ResolveHostEditParamId(std::uint32_t id)
{
    return mHostParams->ResolveHostEditParamId(id);
}

void BaseController::BeginEdit(std::int32_t source, std::int32_t id)
{
    mHostParams->BeginEdit(source, id);
}

void BaseController::EndEdit(std::int32_t source, std::int32_t id)
{
    mHostParams->EndEdit(source, id);
}

void BaseController::SendHostEdit(std::uint32_t id)
{
    HostParams().SendHostEdit(id);
}

namespace
{
/** Whether the controller's one gesture is open on a parameter other than `id`: the host then
    hears a gesture of `id` beside it (the host keeps its gestures per parameter), and the
    controller's stays with the one open, ended by that one's own end. */
bool IsAnotherGestureOpen(std::int32_t underEdition, std::uint32_t id)
{
    return underEdition != -1 && underEdition != static_cast<std::int32_t>(id);
}
} // namespace

void BaseController::BeginMappingEdit(std::int32_t source, std::uint32_t id)
{
    if (!IsAnotherGestureOpen(HostParams().GetParamIdUnderEdition(), id))
        BeginEdit(source, static_cast<std::int32_t>(id));
    else if (static_cast<std::int32_t>(id) >= 0 && SlotOfParamId(id) == 0)
        beginEdit(static_cast<Vst::ParamID>(id));
}

void BaseController::EndMappingEdit(std::int32_t source, std::uint32_t id)
{
    if (!IsAnotherGestureOpen(HostParams().GetParamIdUnderEdition(), id))
        EndEdit(source, static_cast<std::int32_t>(id));
    else if (static_cast<std::int32_t>(id) >= 0 && SlotOfParamId(id) == 0)
        endEdit(static_cast<Vst::ParamID>(id));
}

bool BaseController::IsEditGestureOpen(std::uint32_t id)
{
    return HostParams().GetParamIdUnderEdition() == static_cast<std::int32_t>(id);
}

bool BaseController::SendParamToEngine(std::uint32_t id, const ParamValue& value)
{
    return mHostParams->SendParamToEngine(id, value);
}

bool BaseController::CreateParameters(const SlotData& context, ReservedParamTables& reserved,
                                      std::uint32_t instrumentId)
{
    return mHostParams->CreateParameters(context, reserved, instrumentId);
}

bool BaseController::IsMidiHelperParam(std::uint32_t id) const
{
    return mHostParams->IsMidiHelperParam(id);
}

tresult PLUGIN_API BaseController::getUnitByBus(Vst::MediaType type, Vst::BusDirection dir, int32 busIndex,
                                                int32 channel, Vst::UnitID& unitId)
{
    return mHostParams->GetUnitByBus(type, dir, busIndex, channel, unitId);
}

void BaseController::ClearUnitsAndProgramLists()
{
    while (!units.empty())
        units.pop_back();
    while (!programLists.empty())
        programLists.pop_back();
    programIndexMap.clear();
}

std::int32_t BaseController::RegisterController(std::uint32_t id, GuiParamController* controller)
{
    return mHostParams->RegisterController(id, controller);
}

void BaseController::UnregisterController(std::uint32_t id, GuiParamController* controller)
{
    mHostParams->UnregisterController(id, controller);
}

void BaseController::ChangeRegisteredController(GuiParamController* controller, std::uint32_t oldId,
                                                std::uint32_t newId)
{
    mHostParams->ChangeRegisteredController(controller, oldId, newId);
}

BaseParameter& BaseController::LookupParamInterface(std::uint32_t id)
{
    return mHostParams->LookupParamInterface(id);
}

void BaseController::UnregisterFromParam(std::uint32_t id, IParamListener* listener)
{
    mHostParams->UnregisterFromParam(id, listener);
}
// ---------------------------------------------------------------------------
// The host's interface query

tresult PLUGIN_API BaseController::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    const auto answer = [&](auto* face) {
        addRef();
        *obj = face;
        return kResultOk;
    };
    if (FUnknownPrivate::iidEqual(iid, Vst::IMidiMapping::iid))
        return answer(static_cast<Vst::IMidiMapping*>(this));
    if (FUnknownPrivate::iidEqual(iid, nks::INKS1Plugin::iid))
        return answer(static_cast<nks::INKS1Plugin*>(this));
    if (FUnknownPrivate::iidEqual(iid, nks::INKSMetadataPlugin::iid))
        return answer(static_cast<nks::INKSMetadataPlugin*>(this));
    if (FUnknownPrivate::iidEqual(iid, kEditorProbeIid.toTUID()))
        return QueryEditorProbe(*static_cast<Vst::IEditController*>(this), *mEditor, obj);
    if (FUnknownPrivate::iidEqual(iid, kEditorLayoutProbeIid.toTUID()))
        return QueryEditorLayoutProbe(*static_cast<Vst::IEditController*>(this), *mEditor, obj);
    if (FUnknownPrivate::iidEqual(iid, kStandaloneHostPortIid.toTUID()))
        return mStandaloneHost.QueryPort(*static_cast<Vst::IEditController*>(this), obj);
    // The controller is its own component: no connection between two halves.
    if (FUnknownPrivate::iidEqual(iid, Vst::IConnectionPoint::iid))
    {
        *obj = nullptr;
        return kNoInterface;
    }
    return SingleComponentEffect::queryInterface(iid, obj);
}
} // namespace Quilvane::WrapperLib
