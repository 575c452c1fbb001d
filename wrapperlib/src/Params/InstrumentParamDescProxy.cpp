#include "Params/InstrumentParamDescProxy.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamLog.h"

namespace Quilvane::WrapperLib
{
InstrumentParamDescProxy::InstrumentParamDescProxy(std::int32_t slotCount, std::uint32_t instrumentIndex)
    : mSlotNb(slotCount)
{
    InstrumentParamDescArray::GetInstance()->EnsureDescriptorSet(instrumentIndex);
}

const ParameterDescriptor& InstrumentParamDescProxy::GetDescriptor(std::uint32_t instrument,
                                                                   std::uint32_t slotFreeId) const
{
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(instrument);
    return set ? set->GetDescriptor(slotFreeId) : mDefaultDescriptor;
}

bool InstrumentParamDescProxy::GetSlotIdFromParamId(std::uint32_t id, std::uint32_t& outSlot) const
{
    outSlot = SlotOfParamId(id);
    if (mSlotNb > 0 && outSlot < static_cast<std::uint32_t>(mSlotNb))
        return true;
    QUILVANE_LOG_LOCATED("internal", CLog::kError, "GetSlotIdFromParamId", "out of range slot id ",
                         LogValue("outSlotId", outSlot), LogValue("mSlotNb", mSlotNb));
    return false;
}

bool InstrumentParamDescProxy::IsParamIndexOutOfRange(std::uint32_t instrument, std::uint32_t index, bool isVst)
{
    const ParameterDescriptors& set = InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(instrument);
    const std::size_t count = isVst ? set.GetVstParamCount() : set.GetInternalParamCount();
    if (index < count)
        return false;
    CLog::LogParts("parameters", CLog::kError,
                   isVst ? "InstrumentParamDescProxy: out of range vst param index "
                         : "InstrumentParamDescProxy: out of range internal param index ",
                   LogValue("inSlotParamIdx", index), LogValue("inInstrumentId", instrument));
    return true;
}
} // namespace Quilvane::WrapperLib
