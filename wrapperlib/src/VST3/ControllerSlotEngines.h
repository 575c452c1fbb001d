#pragma once
// The controller's slot engines: the start-up of each occupied slot's engine,
// the exchange of a slot's engine while audio runs (requested on the message
// thread, performed and faded on the audio thread, completed by the message
// listener's timer) and the slots' processing locks. It owns the slots' records
// (main and alternate: the set a preset loads into while the main set plays)
// and the audio side (ControllerProcessing.h): the mixer, the per-block swap
// record, the scratch copies of the inputs and the flags the two threads share.
// Readers see the records as a const array; an edit takes one slot's record.
// It owns the reserved tables of both sets too (the ids each slot's reserved
// names resolve to), which change sides with the records, and answers the
// look-ups of those ids by kind (IReservedIds).
// BaseController keeps the methods the host and the product call by name; its
// other callers use this class (BaseController::SlotEngines()).

#include "VST3/IReservedIds.h"
#include "VST3/ReservedParameters.h"
#include "VST3/SlotData.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace Quilvane::WrapperLib
{
class BaseControllerMessageListener;
class ControllerHostParams;
struct ControllerHostFacts;
struct ControllerProcessing;
class IControllerFace;
class ParameterDescriptor;
class PlugInsManager;
class PolyLimiter;
class PresetManager;
class ProcessDataManager;
struct SlotEntry;

/** What the slot start-up passes on to the plug-ins manager with each slot: the
    notification it runs between the steps of a processor's set-up. */
struct SlotSetUpOptions
{
    void (*mNotification)(void*) = nullptr;
    void* mNotificationContext = nullptr;
};

/** The product's part in its slots' engines: the hooks around a slot's engine
    set-up and swap. */
class ISlotEngineHooks
{
public:
    /** Called for each slot the set-up visits. */
    virtual void OnSlotEngineSetUp(std::int32_t slot) = 0;
    /** Before a swap's request (message thread) and once the old engine moved to the
        outgoing handle (audio thread). */
    virtual void BeforeEngineSwap(std::int32_t slot) = 0;
    virtual void AfterEngineSwap(std::int32_t slot) = 0;

protected:
    ~ISlotEngineHooks() = default;
};

class ControllerSlotEngines final : public IReservedIds
{
public:
    /** The controller's slots (IControllerFace::kSlotCount). */
    static constexpr std::size_t kSlots = 3;

    /** The managers the controller builds at initialisation (empty before) and takes down
        again; the host's facts and the state-restore flag. */
    struct Records
    {
        const std::unique_ptr<PresetManager>& mPresetManager;
        const std::unique_ptr<PlugInsManager>& mPlugInsManager;
        const std::unique_ptr<ProcessDataManager>& mProcessDataManager;
        const std::unique_ptr<BaseControllerMessageListener>& mMessageListener;
        /** The host parameters of the main and the alternate set (the slot contexts hold them). */
        const std::unique_ptr<ControllerHostParams>& mHostParams;
        const ControllerHostFacts& mHostFacts;
        const std::atomic<bool>& mApplyingPresetData;
    };

    ControllerSlotEngines(IControllerFace& face, ISlotEngineHooks& hooks, const Records& records);
    ~ControllerSlotEngines();
    ControllerSlotEngines(const ControllerSlotEngines&) = delete;
    ControllerSlotEngines& operator=(const ControllerSlotEngines&) = delete;

    // The slots' records
    const std::array<SlotRecord, kSlots>& Slots() const { return mSlots; }
    const std::array<SlotRecord, kSlots>& AlternateSlots() const { return mAlternateSlots; }
    /** The record of slot 0 to 2 an edit works on, of the main or the alternate set. */
    SlotRecord& Record(std::int32_t slot) { return mSlots[static_cast<std::size_t>(slot)]; }
    SlotRecord& AlternateRecord(std::int32_t slot) { return mAlternateSlots[static_cast<std::size_t>(slot)]; }
    /** The parameter set this thread works on: 1 (the alternate) on the preset loader's
        thread while it loads into the alternate set, else 0. */
    std::int32_t ParameterSetInUse() const;
    /** The record of slot 0 to 2 in the set this thread works on. */
    SlotRecord& RecordInUse(std::int32_t slot);
    const SlotRecord& RecordInUse(std::int32_t slot) const;
    /** The context in which a slot's ids resolve: slot 0 to 2 in the set this thread works on
        (empty past the slots), an id's slot (empty for -1), or one set's record whatever the
        set in use. */
    SlotData Context(std::int32_t slot);
    SlotData ContextForParamId(std::uint32_t id);
    SlotData RecordContext(std::int32_t slot, bool alternate);
    /** The descriptor of an id in the instrument its slot holds (in the set in use); the
        default descriptor when there is none (logged when the slot is out of range). */
    ParameterDescriptor& DescriptorOf(std::uint32_t id);
    /** Clears the second flag of the look-up tables the contexts share (initialisation). */
    void ClearSharedLookupFlag() { mLookup.mFlags[1] = false; }
    /** Puts a slot's new editor builder in place and hands back the one it replaces (let go
        by the caller, after the new one is in place). */
    std::unique_ptr<ISlotUIBuilder> ReplaceBuilder(std::int32_t slot, std::unique_ptr<ISlotUIBuilder> builder);
    /** Slot 0's instrument in the main and the alternate set: the one the main record names,
        else `fallback`. */
    void SetMainInstrumentInBothSets(std::int32_t fallback);
    /** Takes the slots' editor builders, parameters and actions down (alternate set first). */
    void ReleaseSlotObjects();
    /** Destroys the main set's actions (they listen to the parameters), last first. */
    void ReleaseSlotActions();
    /** Destroys the main set's parameters, last first, and empties the slots (no
        instrument, limiter cleared). */
    void ReleaseSlotParameters();

    /** The reserved tables of the main or the alternate set, and of the set this thread works on. */
    const ReservedParamTables& ReservedTables(bool alternate) const { return mReserved[alternate ? 1 : 0]; }
    ReservedParamTables& ReservedTablesForUpdate(bool alternate) { return mReserved[alternate ? 1 : 0]; }
    const ReservedParamTables& ReservedTablesInUse() const { return ReservedTables(ParameterSetInUse() != 0); }
    bool GetInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const override;
    bool GetReservedVstParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const override;

    /** Whether the values of slot 0 to 2 (in the set in use) still wait for their broadcast to
        the listeners; marked when one is asked for, cleared when it starts. */
    bool ValuesBroadcastPending(std::int32_t slot) const { return RecordInUse(slot).mValuesBroadcastPending; }
    void MarkValuesBroadcastPending(std::int32_t slot) { RecordInUse(slot).mValuesBroadcastPending = true; }
    void ClearValuesBroadcastPending(std::int32_t slot) { RecordInUse(slot).mValuesBroadcastPending = false; }

    // The exchange of a slot's main and alternate records (message thread)
    /** Whether the alternate record of slot 0 to 2 holds another instrument than the main one. */
    bool InstrumentChangesAtSwap(std::int32_t slot) const;
    /** Readies a slot's main record for the exchange: with the same instrument coming in, a
        part runs its pending sample work; with another, the leaving instrument is unloaded
        (PrepareSwap). A part's pending and owned jobs go in either case. */
    void SettleBeforeExchange(std::int32_t slot, bool instrumentChanges);
    /** Saves the preferences of the instrument that leaves slot 0 to 2 (if any), drops the
        slot's views and hands its action lists past the first to the alternate record (the main
        record's own are destroyed, last first). */
    void PrepareSwap(std::int32_t slot);
    /** Exchanges the reserved rows, the parameters, the instruments and the swap requests of a
        slot's main and alternate records; for a part also its first action list, owned actions
        and preferences. */
    void ExchangeRecords(std::int32_t slot);
    /** Takes the engine exchange the main record of a slot asks for (false when none). */
    bool TakeProcessorSwapRequest(std::int32_t slot);
    /** Asks again for an engine exchange that could not be done (it is still owed). */
    void RequestProcessorSwap(std::int32_t slot);
    /** Exchanges the transfer values of a slot's records when the main record asks for it. */
    void ExchangeTransferValuesOnRequest(std::int32_t slot);
    /** After a load into the alternate records of a slot holding the same instrument:
        brings the alternate host-side values into line. */
    void SyncAlternateChangedFlags(std::int32_t slot);

    /** Binds the host parameter that carries the bypass flag (none when the
        contents declare none) to the audio side's bypass fade, at its current value. */
    void BindHostBypass();
    ControllerProcessing& GetProcessing() { return *mProcessing; }
    const ControllerProcessing& GetProcessing() const { return *mProcessing; }

    // Slot start-up
    PolyLimiter* GetPolyLimiter(std::int32_t slot);
    /** Selects the slots' instruments in their polyphony limiters and sets up the engine of
        each occupied slot (slot 0's context: slots 0, 1 and 2; a part's context: that
        part), with all-notes-off and the per-slot hook for each slot visited. False when a
        set-up failed (the others still run); true when nothing was set up. */
    bool SetUpSlotEngines(const SlotData& context, const SlotSetUpOptions& options);

    // Message thread. The requested ids are three, one per slot.
    void RequestEngineSwaps(const std::int32_t* requestedIds, bool alternate);
    void RequestEngineSwap(std::int32_t slot, std::int32_t requestedId, bool alternate);
    void DiscardIncomingEngines();
    bool LockSlotProcessing(bool lock, std::int32_t slot);
    bool CompleteSlotSwaps();
    /** Runs `step` with the plug-ins manager's swap lock of slot 0 held (directly without a
        manager or slots); false (step not run, error logged) when the audio thread keeps that
        word past the lock wait limit. */
    bool WithSwapLock(const std::function<void()>& step);

    // Audio thread
    void RunSwapStep();
    void RunFadeStep(std::int32_t frames);

private:
    bool SetUpSlotEngine(const SlotData& context, const SlotSetUpOptions& options);
    /** The flags and ids are three, one per slot. */
    void RequestSwapsForSlots(const bool* flagged, const std::int32_t* ids);
    void HandleSwapRequests(std::int32_t managerMode, std::uint32_t slotCount);
    void StartRequestedFades(std::uint32_t slotCount);

    PlugInsManager* Manager() const { return mRecords.mPlugInsManager.get(); }
    ProcessDataManager* ProcessData() const { return mRecords.mProcessDataManager.get(); }

    IControllerFace& mFace;
    ISlotEngineHooks& mHooks;
    Records mRecords;
    std::array<SlotRecord, kSlots> mSlots;
    std::array<SlotRecord, kSlots> mAlternateSlots;
    /** The reserved tables of the main (0) and the alternate (1) set. */
    std::array<ReservedParamTables, 2> mReserved;
    /** The look-up tables and flags the slot contexts share. */
    ParamLookupRecord mLookup;
    /** Owned. A plain pointer keeps this header free of the processing side's headers. */
    ControllerProcessing* mProcessing;
};
} // namespace Quilvane::WrapperLib
