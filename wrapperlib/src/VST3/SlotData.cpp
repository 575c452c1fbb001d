#include "VST3/SlotData.h"

#include "Params/ParamIds.h"
#include "VST3/HostParameterContainer.h"

#include "CLog.h"

namespace Quilvane::WrapperLib
{
BaseParameter* FindParamInterface(std::uint32_t id, const SlotData& context)
{
    const std::uint32_t slotBase = static_cast<std::uint32_t>(context.mSlotId) * kSlotIdStride;
    if (IsInternalParamId(id))
    {
        const std::uint32_t index = (id & ~kInternalParamFlag) - slotBase;
        if (context.mSlot != nullptr && index < context.mSlot->mInternalParameters.size())
            return context.mSlot->mInternalParameters[index];
    }
    else if (context.mSlotId != 0)
    {
        const std::uint32_t index = id - slotBase;
        if (context.mSlot != nullptr && index < context.mSlot->mParameters.size())
            return context.mSlot->mParameters[index].get();
    }
    else if (context.mVstParameters != nullptr &&
             id < static_cast<std::uint32_t>(context.mVstParameters->getParameterCount()))
    {
        return context.mVstParameters->getParameterByIndex(static_cast<std::int32_t>(id));
    }

    const std::size_t internalCount = context.mSlot != nullptr ? context.mSlot->mInternalParameters.size() : 0;
    const std::int32_t hostCount = context.mVstParameters != nullptr ? context.mVstParameters->getParameterCount() : 0;
    const void* ui = context.mSlot != nullptr ? static_cast<const void*>(context.mSlot->mInstrumentUI.get()) : nullptr;
    CLog::LogParts("internal", CLog::kError, "Param not found (wrong id) ", "\n", "[LOG] ## ", "inParamId", " = ", id,
                   "\n", "[LOG] ## ", "InternalParamIds::GetParamIndex(inParamId)", " = ", id & ~kInternalParamFlag,
                   "\n", "[LOG] ## ", "inSlotData.mSlot->mInternalParameters.size()", " = ", internalCount, "\n",
                   "[LOG] ## ", "inSlotData.mVstParameters->getParameterCount()", " = ", hostCount, "\n", "[LOG] ## ",
                   "inSlotData.mSlot->mInstrumentUI", " = ", ui, "\n", "[LOG] ## ", "inSlotData.mSlotId", " = ",
                   context.mSlotId);
    return nullptr;
}

std::optional<float> GetParamFloatInContext(std::uint32_t id, const SlotData& context)
{
    BaseParameter* parameter = FindParamInterface(id, context);
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return std::nullopt;
    return parameter->GetValue().GetFloat();
}
} // namespace Quilvane::WrapperLib
