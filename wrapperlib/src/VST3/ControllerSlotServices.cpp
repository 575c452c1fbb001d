// Small services on the parameters of the slots: value and data reads,
// attribute changes (name, default, mapping, units), by-name descriptor
// queries, the busy check, the parameter lookups that widgets and actions use,
// and the host's interface query.

#include "VST3/BaseController.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/NKSInterfaces.h"

#include "CLog.h"

#include "pluginterfaces/vst/ivstmessage.h"
#include "VST3/ControllerLifecycle.h"
#include "Preset/PresetManager.h"

#include <optional>
#include <stdexcept>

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
    return WrapperLib::FindParamInterface(id, GetSlotContextForParamId(id));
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

ParameterDescriptor& BaseController::DescriptorOfSlotParam(std::uint32_t id)
{
    static ParameterDescriptor fallback;
    const std::uint32_t slot = SlotOfParamId(id);
    if (slot >= static_cast<std::uint32_t>(kSlotCount))
    {
        CLog::LogParts("internal", CLog::kError, "out of range param id ", id, ". Deduced slot id :", slot);
        return fallback;
    }
    const auto instrument = static_cast<std::uint32_t>(SlotOf(static_cast<std::int32_t>(slot)).mInstrumentIndex);
    ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(instrument);
    if (set == nullptr)
        return fallback;
    return const_cast<ParameterDescriptor&>(set->GetDescriptor(SlotFreeParamId(id)));
}

void BaseController::SetParamName(std::uint32_t id, const std::string& name)
{
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr || parameter->GetName() == name)
        return;
    std::string newName = name;
    if (newName.empty())
    {
        const ParameterDescriptor& descriptor = DescriptorOfSlotParam(id);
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
    DescriptorOfSlotParam(id).mMapping = mapping;
}

void BaseController::SetParamUnits(std::uint32_t id, const std::string& unitText)
{
    if (BaseParameter* parameter = FindParameter(id))
        parameter->SetUnit(unitText);
    DescriptorOfSlotParam(id).mUnit = unitText;
}

// ---------------------------------------------------------------------------
// Controller state and by-name queries

bool BaseController::IsPresetLoading() const
{
    return mPresetManager != nullptr && mPresetManager->mLoading.load();
}

bool BaseController::IsLoading() const
{
    for (const SlotRecord& record : mSlot)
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
        return answer(static_cast<IEditorProbe*>(this));
    // The controller is its own component: no connection between two halves.
    if (FUnknownPrivate::iidEqual(iid, Vst::IConnectionPoint::iid))
    {
        *obj = nullptr;
        return kNoInterface;
    }
    return SingleComponentEffect::queryInterface(iid, obj);
}
} // namespace Quilvane::WrapperLib
