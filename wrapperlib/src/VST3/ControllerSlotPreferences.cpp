// A slot's preferences: the stored values applied to its parameters (with the
// MPE and MIDI-channel settings the controller keeps), the values saved back,
// and the accessibility setting kept beside them.

#include "VST3/ControllerSlotPreferences.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerMidiState.h"
#include "VST3/Accessibility.h"

#include "CLog.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/EditorSizeSteps.h"
#include "VST3/IControllerFace.h"
#include "VST3/SlotData.h"

#include <cmath>
#include <fstream>

namespace Quilvane::WrapperLib
{
namespace
{
/** General reserved ids of the MPE settings. */
constexpr std::int32_t kGeneralMpeEnabled = 44;
constexpr std::int32_t kGeneralMpeGlobalChannel = 45;
constexpr std::int32_t kGeneralMpeNoteChannels = 46;
constexpr std::int32_t kGeneralMpeSlideCC = 47;
/** General reserved id of the editor's size. */
constexpr std::int32_t kGeneralEditorSize = 6;
/** Reserved internal "MIDI Channel". */
constexpr std::int32_t kInternalMidiChannel = 5;
/** Change source of stored values: listeners hear nothing, no undo step. */
constexpr std::int32_t kSourceStored = 4;
} // namespace

ControllerSlotPreferences::ControllerSlotPreferences(const Parts& parts) : mParts(parts)
{
}

void ControllerSlotPreferences::ApplySlotPreferences(std::int32_t slot)
{
    if (slot < 0 || slot >= IControllerFace::kSlotCount)
        return;
    ApplySlotPreferences(mParts.mSlotEngines.Context(slot));
}

void ControllerSlotPreferences::ApplySlotPreferences(const SlotData& context)
{
    if (context.mSlot == nullptr || context.mSlotId < 0 || context.mSlotId >= IControllerFace::kSlotCount)
        return;
    const std::int32_t slot = context.mSlotId;
    SlotRecord& record = *context.mSlot;
    if (slot != 0 && record.mInstrumentIndex == 0)
        return;
    const auto instrument = static_cast<std::uint32_t>(record.mInstrumentIndex);
    InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
    const ParameterDescriptors* set = registry.FindDescriptorSet(instrument);
    if (set == nullptr)
        return;
    // The record's own instrument describes its parameters: an alternate record may hold
    // another instrument than the main one.
    const auto descriptorOf = [&](std::uint32_t id) -> const ParameterDescriptor& {
        return set->GetDescriptor(SlotFreeParamId(id));
    };
    const auto preferenceId = [&](const std::string& name) -> std::optional<std::uint32_t> {
        const auto [index, found] = registry.FindParamIdByName(instrument, name);
        if (!found)
            return std::nullopt;
        const std::uint32_t id = ParamIdInSlot(index, static_cast<std::uint32_t>(slot));
        if ((descriptorOf(id).mFlags & ParameterDescriptor::kSavedInPrefFile) == 0)
            return std::nullopt;
        return id;
    };
    // An alternate record is prepared on the preset loader's thread. Its parameters share
    // their listeners with the main ones, and the controller's MIDI settings follow the
    // main record: it takes the values silently (touched), and the broadcast after the
    // swap tells the listeners.
    const bool alternate = context.mAlternate;
    const std::int32_t notifyMode = alternate ? BaseParameter::kNotifyNever : BaseParameter::kNotifyAlways;
    // Stored values take no road to the engine: while the controller starts, slot 0's
    // engine (already set up) is handed them directly.
    const auto toEngine = [&](std::uint32_t id, const ParamValue& value) {
        const ParameterDescriptor& descriptor = descriptorOf(id);
        if (slot == 0 && !alternate && !mParts.mLifecycle.IsInitialized() && descriptor.IsTransmitted() &&
            descriptor.mEngineParamId != kInvalidParamId)
            mParts.mFace.HostParams().SendParamToEngine(id, value);
    };
    // The editor's size counts among the sizes the file names (a file written before it
    // named them: among the three sizes of then).
    const std::optional<std::uint32_t> sizeId = mParts.mSlotEngines.GetGeneralParamId(kGeneralEditorSize, slot);
    // Copies: applying a value may save the preferences again.
    const std::vector<Preferences::FloatValue> floats = record.mPreferences.GetParamValues();
    for (const Preferences::FloatValue& stored : floats)
    {
        const std::optional<std::uint32_t> id = preferenceId(stored.mName);
        if (!id)
            continue;
        Preferences::FloatValue entry = stored;
        if (sizeId && *sizeId == *id)
            entry.mValue = EditorSizeSteps::FromPreferences(record.mPreferences, entry.mValue,
                                                            EditorSizeSteps::StepsOf(descriptorOf(*id)));
        if (ApplyStoredValue(context, descriptorOf(*id), kSourceStored, *id, ParamValue(entry.mValue), notifyMode))
            toEngine(*id, ParamValue(entry.mValue));
        if (alternate)
            continue;
        UpdateMpeState(*id);
        std::uint32_t channelId = 0;
        if (mParts.mSlotEngines.GetReservedInternalParamId(kInternalMidiChannel, 0, channelId) && channelId == *id)
        {
            const auto count = static_cast<std::int32_t>(descriptorOf(*id).GetItemCount());
            const std::int32_t channel =
                std::min(count - 1, static_cast<std::int32_t>(static_cast<float>(count) * entry.mValue));
            mParts.mMidiControl.GetState().mMidiInputChannel = count == 0 || channel < 1 ? 0 : channel;
        }
    }
    const std::vector<Preferences::DataValue> data = record.mPreferences.GetDataValues();
    for (const Preferences::DataValue& entry : data)
        if (const std::optional<std::uint32_t> id = preferenceId(entry.mName))
        {
            const ParamValue value(entry.mBytes.data(), entry.mBytes.size());
            if (ApplyStoredValue(context, descriptorOf(*id), kSourceStored, *id, ParamValue(value), notifyMode))
                toEngine(*id, value);
        }
}

bool ControllerSlotPreferences::ApplyStoredValue(const SlotData& context, const ParameterDescriptor& descriptor,
                                                 std::int32_t source, std::uint32_t id, ParamValue&& value,
                                                 std::int32_t notifyMode)
{
    if (value.IsData() != descriptor.mDefaultValue.IsData())
        return false;
    if (!descriptor.IsVariableSize() && value.GetSize() > descriptor.mDefaultValue.GetSize())
        return false;
    BaseParameter* parameter = WrapperLib::FindParamInterface(id, context);
    if (parameter == nullptr)
        return false;
    parameter->SetTouched(true);
    parameter->UpdateValue(std::move(value), source, notifyMode);
    return true;
}

bool ControllerSlotPreferences::UpdateMpeState(std::uint32_t id)
{
    ControllerMidiState& midi = mParts.mMidiControl.GetState();
    const auto matches = [&](std::int32_t index) {
        const std::optional<std::uint32_t> reserved = mParts.mSlotEngines.GetGeneralParamId(index, 0);
        return reserved && *reserved == id;
    };
    const auto value = [&] {
        BaseParameter* parameter = mParts.mFace.FindParameter(id);
        return parameter != nullptr ? parameter->GetValue().GetFloat() : 0.0f;
    };
    const auto update = [](auto& setting, auto newValue) { return setting.exchange(newValue) != newValue; };
    if (matches(kGeneralMpeEnabled))
        return update(midi.mMpeOn, value() >= 0.5f);
    if (matches(kGeneralMpeGlobalChannel))
        return update(midi.mMpeGlobalChannel, value() > 0.5f ? 15 : 0);
    if (matches(kGeneralMpeSlideCC))
        return update(midi.mMpeSlideController, std::clamp(static_cast<std::int32_t>(value() * 120.0f), 0, 119));
    if (matches(kGeneralMpeNoteChannels))
        return update(midi.mMpeNoteChannels, std::clamp(static_cast<std::int32_t>(value() * 15.0f) + 1, 1, 15));
    return false;
}

void ControllerSlotPreferences::SaveAccessibilityState(bool enabled)
{
    {
        std::ofstream out(mParts.mAccessibilityStatePath, std::ios::trunc);
        out << (enabled ? "1" : "0");
    }
    WrapperLib::Accessibility::SetEnabled(enabled);
}

bool ControllerSlotPreferences::SaveSlotPreferences(std::int32_t slot, std::optional<std::uint32_t> id)
{
    if (slot < 0 || slot >= IControllerFace::kSlotCount)
        return false;
    const SlotRecord& record = mParts.mSlotEngines.Record(slot);
    if (slot != 0 && record.mInstrumentIndex == 0)
        return false;
    Preferences& preferences = mParts.mSlotEngines.PreferencesOf(slot);
    const ParameterDescriptors* set =
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(record.mInstrumentIndex));
    const SlotData context = mParts.mSlotEngines.Context(slot);
    const std::optional<std::uint32_t> sizeId = mParts.mSlotEngines.GetGeneralParamId(kGeneralEditorSize, slot);
    const auto store = [&](std::uint32_t paramId, const ParameterDescriptor& descriptor, bool skipDefault) {
        // The editor's size is kept with the names of the sizes it counts among, even at
        // its default: a value read from an older file would otherwise stay under the mark.
        const bool size = sizeId && *sizeId == paramId;
        if (size)
            if (const std::vector<std::string> steps = EditorSizeSteps::StepsOf(descriptor); !steps.empty())
                EditorSizeSteps::Mark(preferences, steps);
        // A parameter that is gone (the host's were released by a teardown that
        // failed half-way) keeps the value saved before: -1 is no user's value.
        BaseParameter* parameter = WrapperLib::FindParamInterface(paramId, context);
        if (parameter == nullptr)
            return;
        if (descriptor.mDefaultValue.IsFloat())
        {
            const float value = parameter->GetValue().GetFloat();
            if (!skipDefault || size || value != descriptor.mDefaultValue.GetFloat())
                preferences.SetFloat(descriptor.mName, value);
            return;
        }
        preferences.SetData(descriptor.mName, parameter->GetValue().GetData(), parameter->GetValue().GetSize());
    };
    if (set != nullptr)
    {
        if (id)
            store(*id, set->GetDescriptor(SlotFreeParamId(*id)), false);
        else
            for (const auto& [slotFreeId, descriptor] : set->mPrefFileParams)
                store(ParamIdInSlot(slotFreeId, static_cast<std::uint32_t>(slot)), *descriptor,
                      (descriptor->mFlags & ParameterDescriptor::kOptimizeSave) != 0);
    }
    return preferences.Save();
}

} // namespace Quilvane::WrapperLib
