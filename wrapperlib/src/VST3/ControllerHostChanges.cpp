// The host's road into the parameters: automation (`setParamNormalized`), the
// host's reads, the edit gestures of widgets and hardware, and the direct
// forwarding of a value to the engine.

#include "VST3/BaseController.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Processing/PlugInsManager.h"
#include "Undo/UndoSystem.h"

#include "CLog.h"

#include <cmath>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace
{
/** Whether an edit from this source may open or close an undo gesture. */
bool SourceAllowsUndoGesture(std::int32_t source, std::uint64_t flags)
{
    return (source == 3 && (flags & 0x4000) == 0) || source == 5 || source == 9 || source == 10 ||
           (source >= 11 && (flags & 0x2000) == 0);
}
} // namespace

VstParam* BaseController::GetParameter(std::uint32_t id)
{
    if (id == kInvalidParamId || IsInternalParamId(id))
        return nullptr;
    const std::uint32_t slot = SlotOfParamId(id);
    if (slot >= static_cast<std::uint32_t>(kSlotCount))
        return nullptr;
    if (slot == 0)
        return mVstParameters.getParameterByIndex(static_cast<std::int32_t>(id));
    const SlotRecord& record = SlotOf(static_cast<std::int32_t>(slot));
    const std::uint32_t index = IndexOfParamId(id);
    return index < record.mParameters.size() ? record.mParameters[index].get() : nullptr;
}

Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Vst::ParamID tag)
{
    VstParam* parameter = GetParameter(tag);
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return 0.0;
    return parameter->GetValue().GetFloat();
}

tresult PLUGIN_API BaseController::setParamNormalized(Vst::ParamID tag, Vst::ParamValue value)
{
    if (IsPresetLoading())
    {
        CLog::LogParts("parameters", CLog::kInfo, "Preset is loading : do not process host event.");
        return kResultFalse;
    }
    CLog::LogParts("parameters", CLog::kInfo, "Controller::setParamNormalized(cc:", tag, ") ", value);
    if (std::isnan(value) || value < 0.0 || value > 1.0)
        return std::isnan(value) || value == -1.0 ? kResultOk : kResultFalse;
    try
    {
        // The MIDI road: controllers the host maps to the helper and program-change parameters.
        if (IsMidiHelperId(tag))
            return HandleMidiHelperParam(tag, value);
        if (HandleProgramChange(tag, mMidi->mMidiInputChannel, static_cast<float>(value)))
            return kResultOk;

        if (static_cast<double>(GetParamFloat(tag)) == value)
        {
            CLog::LogParts("parameters", CLog::kInfo, " setParamNormalized ", tag, "] IGNORED (equal value) ", value);
            return kResultOk;
        }
        if (static_cast<std::int32_t>(tag) == mParamIdUnderEdition)
        {
            CLog::LogParts("parameters", CLog::kInfo, " setParamNormalized ", tag, "] IGNORED (param under edition) ",
                           value);
            return kResultOk;
        }
        VstParam* parameter = GetParameter(tag);
        if (parameter == nullptr)
            return kResultFalse;
        // The host reads its value back at once: both sides hold it before the listeners
        // hear of it (on the message thread).
        parameter->SetNormalizedAndMirror(value);
        SetParamData(0, tag, ParamValue(static_cast<float>(value)));
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("internal", CLog::kError, "assert fail  => ", error.what(), "\n", "at file : ",
                       "BaseController", ":", 2676);
    }
    catch (...)
    {
        CLog::LogParts("internal", CLog::kError, "assert fail  => ", "\n", "at file : ", "BaseController", ":", 2680);
    }
    return kResultFalse;
}

// ---------------------------------------------------------------------------
// Edit gestures

std::int32_t BaseController::ResolveHostEditParamId(std::uint32_t id)
{
    // Without macro roles a parameter stands for itself in the host's gestures.
    return static_cast<std::int32_t>(id);
}

bool BaseController::MayRecordUndoGesture(std::int32_t source, std::uint32_t id)
{
    if (!mUndoEnabled || mUndoSystem == nullptr || mUndoSystem->IsBusy() || !mUndoSystem->IsEnabled() ||
        mApplyingPresetData)
        return false;
    const std::uint64_t flags = DescriptorOfSlotParam(id).mFlags;
    return (flags & 0x20) == 0 && (flags & 0x82) != 0 && SourceAllowsUndoGesture(source, flags);
}

void BaseController::BeginEdit(std::int32_t source, std::int32_t id)
{
    const std::int32_t hostId = ResolveHostEditParamId(static_cast<std::uint32_t>(id));
    if (hostId >= 0 && SlotOfParamId(static_cast<std::uint32_t>(hostId)) == 0 && hostId != mParamIdUnderEdition)
    {
        if (mParamIdUnderEdition != -1)
            CLog::LogParts("parameters", CLog::kError, "[BeginEdit] Currently editing param ", mParamIdUnderEdition,
                           " while receiving another param ", hostId);
        mParamIdUnderEdition = hostId;
        CLog::LogParts("parameters", CLog::kNotice, "[BeginEdit] ", id);
        beginEdit(static_cast<Vst::ParamID>(hostId));
    }
    if (MayRecordUndoGesture(source, static_cast<std::uint32_t>(id)))
        mUndoSystem->BeginEdit(id);
}

void BaseController::EndEdit(std::int32_t source, std::int32_t id)
{
    const std::int32_t hostId = ResolveHostEditParamId(static_cast<std::uint32_t>(id));
    if (hostId >= 0 && SlotOfParamId(static_cast<std::uint32_t>(hostId)) == 0 && mParamIdUnderEdition != -1)
    {
        if (hostId != mParamIdUnderEdition)
            CLog::LogParts("parameters", CLog::kError, "[EndEdit] Trying to end parameter ", hostId,
                           " while the edited parameter is ", mParamIdUnderEdition);
        CLog::LogParts("parameters", CLog::kNotice, "[EndEdit] ", hostId);
        endEdit(static_cast<Vst::ParamID>(hostId));
        mParamIdUnderEdition = -1;
    }
    if (MayRecordUndoGesture(source, static_cast<std::uint32_t>(id)))
        mUndoSystem->EndEdit(id);
}

// ---------------------------------------------------------------------------
// Broadcasts of a slot's values

void BaseController::NotifyAllParamValues(std::int32_t slot, std::int32_t mode, const std::function<void()>& callback)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    constexpr std::int32_t kGeneralPresetLoading = 4;
    constexpr std::int32_t kSourcePresetLoading = 8;
    std::optional<std::uint32_t> presetLoading;
    if (slot != 0 && !mApplyingPresetData)
        presetLoading = GetGeneralParamId(kGeneralPresetLoading, slot);
    if (presetLoading)
    {
        CLog::LogParts("gui", CLog::kNotice, "[Controller] set param PresetLoading to 1");
        SetParamDataNow(kSourcePresetLoading, *presetLoading, ParamValue(1.0f));
    }
    const SlotData context = GetSlotContext(slot);
    SlotRecord& record = *context.mSlot;
    record.mValuesBroadcastPending = false;
    const ParameterDescriptors* set =
        record.mInstrumentIndex != 0
            ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(record.mInstrumentIndex))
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
            if (!counted(descriptor, parameter))
                continue;
            if (mode == 4)
            {
                const bool restoring = mInitialized && mApplyingPresetData &&
                                       descriptor.HasFlag(ParameterDescriptor::kSavedInState);
                if (!descriptor.HasFlag(ParameterDescriptor::kSavedInPreset) && !restoring)
                    continue;
            }
            mListenerRegistry.Notify(parameter->GetId(), parameter->GetValue(), mode);
        }
    }
    if (callback)
        callback();
    if (set != nullptr)
    {
        for (std::size_t index = 0; index < set->mVstParamDescriptors.size(); ++index)
        {
            const ParameterDescriptor& descriptor = set->mVstParamDescriptors[index];
            BaseParameter* parameter = GetParameter(MakeVstParamId(static_cast<std::uint32_t>(slot),
                                                                   static_cast<std::uint32_t>(index)));
            if (parameter == nullptr || descriptor.HasFlag(ParameterDescriptor::kIgnoreOnLoad))
                continue;
            const bool changedOnly = descriptor.HasFlag(ParameterDescriptor::kOptimizeLoad);
            if ((mode == 1 || mode == 4) && changedOnly && !parameter->IsTouched())
                continue;
            if (mode == 4 && !descriptor.HasFlag(ParameterDescriptor::kSavedInPreset))
                continue;
            mListenerRegistry.Notify(parameter->GetId(), parameter->GetValue(), mode);
        }
    }
    if (presetLoading && !mApplyingPresetData)
    {
        SetParamDataNow(kSourcePresetLoading, *presetLoading, ParamValue(0.0f));
        CLog::LogParts("gui", CLog::kNotice, "[Controller] set param PresetLoading to 0");
    }
}

void BaseController::RequestParamBroadcast(std::int32_t slot, std::int32_t mode, const std::function<void()>& callback)
{
    for (std::int32_t s = 0; s < kSlotCount; ++s)
        if (slot == 0 || s == slot)
            SlotOf(s).mValuesBroadcastPending = true;
    for (std::int32_t s = 0; s < kSlotCount; ++s)
    {
        SlotRecord& record = SlotOf(s);
        if (record.mValuesBroadcastPending && record.mInstrumentIndex != 0)
            NotifyAllParamValues(s, mode, callback);
    }
}

// ---------------------------------------------------------------------------
// Engine forwarding

bool BaseController::SendParamToEngine(std::uint32_t id, const ParamValue& value)
{
    const auto name = [&] {
        BaseParameter* parameter = FindParameter(id);
        return parameter != nullptr ? parameter->GetName() : std::string();
    };
    if (mPlugInsManager == nullptr || mProcessDataManager == nullptr || !mProcessDataManager->IsSetUp())
    {
        CLog::LogParts("parameters", CLog::kError, "Processor: could not process internal paramdata (id:", id,
                       ", name:", name(), ") PluginManager or ProcessDataMgr not initialized");
        return false;
    }
    const std::uint32_t slot = SlotOfParamId(id);
    // The engine's input queue carries floats; data reaches it with the process call's records.
    const bool pushed =
        slot < static_cast<std::uint32_t>(kSlotCount) && value.IsFloat() &&
        mProcessDataManager->GetSlotQueues(slot).mParamInputQueue.Push(
            ParameterInputEntry{SlotOf(static_cast<std::int32_t>(slot)).mInstrumentIndex,
                                static_cast<std::int32_t>(id), value.GetFloat()});
    if (!pushed)
        CLog::LogParts("parameters", CLog::kError, "Processor: could not process internal paramdata (id:", id,
                       ", name:", name(), ")");
    return pushed;
}
} // namespace Quilvane::WrapperLib
