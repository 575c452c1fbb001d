// The parameter objects of a slot: built from the instrument's descriptor set
// (or removed, for instrument 0), the slot's reserved ids resolved by name, and
// the release of the host's parameters when the controller terminates.

#include "VST3/BaseController.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Processing/ScopedTiming.h"

#include "CLog.h"

namespace Quilvane::WrapperLib
{
namespace
{
/** The item texts of a descriptor (null for none). */
const std::vector<std::string>* ItemsOf(const ParameterDescriptor& descriptor)
{
    return descriptor.mItemList != nullptr ? &descriptor.mItemList->mTexts : nullptr;
}
} // namespace

void BaseController::CreateParameters(const SlotData& context, std::int32_t instrumentIndex)
{
    CreateParameters(context, mReserved[context.mAlternate ? 1 : 0], static_cast<std::uint32_t>(instrumentIndex));
}

bool BaseController::CreateParameters(const SlotData& context, ReservedParamTables& reserved,
                                      std::uint32_t instrumentId)
{
    SlotRecord& record = *context.mSlot;
    const std::uint32_t slot = static_cast<std::uint32_t>(context.mSlotId);
    // The slot already holds this instrument's parameters: nothing to redo.
    if (instrumentId != 0 && static_cast<std::uint32_t>(record.mInstrumentIndex) == instrumentId &&
        !record.mInternalParameters.empty())
        return true;

    // Listeners of another slot's old parameters must not outlive them. The registry is
    // shared by the current and the alternate records: an alternate build leaves the
    // registrations of the current parameters alone.
    if (slot != 0 && !context.mAlternate)
        mListenerRegistry.ClearSlot(slot);
    DestroyLastFirst(record.mInternalParameters);

    // An unknown instrument throws the map's out-of-range error here, before
    // anything of the host side is touched.
    const ParameterDescriptors* set =
        instrumentId != 0 ? &InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(instrumentId) : nullptr;
    if (set != nullptr)
    {
        ScopedTiming timing("Add internal params", CLog::kNotice);
        record.mInternalParameters.reserve(set->mInternalParamDescriptors.size());
        for (std::size_t index = 0; index < set->mInternalParamDescriptors.size(); ++index)
        {
            const ParameterDescriptor& d = set->mInternalParamDescriptors[index];
            record.mInternalParameters.push_back(std::make_unique<InternalParam>(
                MakeInternalParamId(slot, static_cast<std::uint32_t>(index)), d.mName, d.IsList(), ItemsOf(d),
                d.mUnit, d.mDefaultValue, &mListenerRegistry));
        }
    }

    if (slot == 0)
        context.mVstParameters->removeAll();
    else
        DestroyLastFirst(record.mParameters);

    if (set != nullptr)
    {
        ScopedTiming timing("Add vst params", CLog::kNotice);
        if (slot != 0)
            record.mParameters.reserve(set->mVstParamDescriptors.size());
        for (std::size_t index = 0; index < set->mVstParamDescriptors.size(); ++index)
        {
            const ParameterDescriptor& d = set->mVstParamDescriptors[index];
            // A data default cannot be a host default: it reads as 0 with the data log.
            const float defaultValue = d.mDefaultValue.GetFloat();
            auto parameter = std::make_unique<VstParam>(
                MakeVstParamId(slot, static_cast<std::uint32_t>(index)), d.IsList(),
                d.mDisplayName.empty() ? d.mName : d.mDisplayName, d.mUnit, d.mVstFlags, defaultValue, ItemsOf(d),
                0, d.mMapping, &mListenerRegistry);
            // Only slot 0's parameters are the host's.
            if (slot == 0)
                context.mVstParameters->addParameter(std::move(parameter));
            else
                record.mParameters.push_back(std::move(parameter));
        }
        reserved.Fill(slot, *set);
    }
    else
        reserved.ClearSlot(slot);

    record.mInstrumentIndex = static_cast<std::int32_t>(instrumentId);
    return true;
}

bool BaseController::IsMidiHelperParam(std::uint32_t id) const
{
    if (id == kInvalidParamId || SlotOfParamId(id) >= kReservedSlotCount)
        return false;
    const ReservedParamTables& tables = mReserved[static_cast<std::size_t>(GetParameterSetSelector())];
    for (const auto& kind : tables.MidiHelpersOf(SlotOfParamId(id)))
        for (const MidiHelperEntry& entry : kind)
            if (entry.mPresent && entry.mIndex == id)
                return true;
    return false;
}

void BaseController::ReleaseHostParameters()
{
    mVstParameters.removeAll();
    removeAllBusses();
    SingleComponentEffect::terminate();
    ReleaseGUIToolkit(this);
}
} // namespace Quilvane::WrapperLib
