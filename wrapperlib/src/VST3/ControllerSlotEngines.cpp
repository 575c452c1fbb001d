// Bringing the slots' engines to life once their parameters exist: the
// polyphony limiters learn the slots' instruments, the plug-ins manager binds
// each occupied slot's parameters to its engine and sends their values, and
// every slot visited gets all-notes-off on the MIDI output.

#include "VST3/BaseController.h"

#include "Processing/IParametersModifier.h"
#include "Processing/PlugInsManager.h"

#include "CLog.h"

namespace Quilvane::WrapperLib
{
PolyLimiter* BaseController::GetPolyLimiter(std::int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    return mSlot[static_cast<std::size_t>(slot)].mPolyLimiter.get();
}

bool BaseController::SetUpSlotEngines(const SlotData& context, const SlotSetUpOptions& options)
{
    if (mPlugInsManager == nullptr)
        return true;
    if (context.mSlotId < 0 || context.mSlotId >= kSlotCount)
    {
        CLog::LogParts("internal", CLog::kError, "SetUpSlotEngines: no slot ", context.mSlotId);
        return false;
    }
    // The limits of the parts differ when both parts play.
    const bool bothParts = mSlot[1].mInstrumentIndex != 0 && mSlot[2].mInstrumentIndex != 0;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
        if (PolyLimiter* limiter = GetPolyLimiter(slot))
            limiter->SetInstrument(mSlot[static_cast<std::size_t>(slot)].mInstrumentIndex, bothParts ? 1 : 0);

    const auto finishSlot = [this](std::int32_t slot) {
        if (mProcessDataManager != nullptr)
            mProcessDataManager->SendAllNotesOffOnAudioMidiOutputQueue(static_cast<std::uint32_t>(slot));
        OnSlotEngineSetUp(slot);
    };
    if (context.mSlotId != 0)
    {
        bool ok = true;
        if (context.mSlot != nullptr && context.mSlot->mInstrumentIndex != 0)
            ok = SetUpSlotEngine(context, options);
        finishSlot(context.mSlotId);
        return ok;
    }
    bool ok = true;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        const SlotData slotContext = GetSlotContext(slot);
        if (slotContext.mSlot != nullptr && slotContext.mSlot->mInstrumentIndex != 0)
            ok = SetUpSlotEngine(slotContext, options) && ok;
        finishSlot(slot);
    }
    return ok;
}

bool BaseController::SetUpSlotEngine(const SlotData& context, const SlotSetUpOptions& options)
{
    const auto slot = static_cast<std::uint32_t>(context.mSlotId);
    // An alternate record's engine waits in the incoming entry until the records are swapped.
    std::vector<SlotEntry>& entries =
        context.mAlternate ? mPlugInsManager->GetIncomingSlots() : mPlugInsManager->GetMainSlots();
    if (slot >= entries.size())
    {
        CLog::LogParts("internal", CLog::kError, "SetUpSlotEngines: the processors have no slot ", slot);
        return false;
    }
    SlotParameterRecord record;
    record.mInstrumentId = static_cast<std::uint32_t>(context.mSlot->mInstrumentIndex);
    record.mSlot = slot;
    // Restoring a state sends the values saved in states, anything else those saved in presets.
    const bool ok = mPlugInsManager->InitSlotEngine(entries[slot], !mApplyingPresetData, record, options.mNotification,
                                                    options.mNotificationContext);
    if (!context.mAlternate && mProcessDataManager != nullptr)
        mProcessDataManager->InitSlotValues(slot);
    return ok;
}
} // namespace Quilvane::WrapperLib
