#pragma once
// The controller's slot engines: the start-up of each occupied slot's engine,
// the exchange of a slot's engine while audio runs (requested on the message
// thread, performed and faded on the audio thread, completed by the message
// listener's timer) and the slots' processing locks. It owns the slots' records
// (main and alternate: the set a preset loads into while the main set plays)
// and the audio side (ControllerProcessing.h): the mixer, the per-block swap
// record, the scratch copies of the inputs and the flags the two threads share.
// Readers see the records as a const array; an edit takes one slot's record.
// BaseController keeps the methods the host and the product call by name; its
// other callers use this class (BaseController::SlotEngines()).

#include "VST3/SlotData.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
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

class ControllerSlotEngines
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

    ControllerProcessing& GetProcessing() { return *mProcessing; }
    const ControllerProcessing& GetProcessing() const { return *mProcessing; }

    // Slot start-up
    PolyLimiter* GetPolyLimiter(std::int32_t slot);
    bool SetUpSlotEngines(const SlotData& context, const SlotSetUpOptions& options);

    // Message thread. The requested ids are three, one per slot.
    void RequestEngineSwaps(const std::int32_t* requestedIds, bool alternate);
    void RequestEngineSwap(std::int32_t slot, std::int32_t requestedId, bool alternate);
    void DiscardIncomingEngines();
    bool LockSlotProcessing(bool lock, std::int32_t slot);
    bool CompleteSlotSwaps();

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
    /** The look-up tables and flags the slot contexts share. */
    ParamLookupRecord mLookup;
    /** Owned. A plain pointer keeps this header free of the processing side's headers. */
    ControllerProcessing* mProcessing;
};
} // namespace Quilvane::WrapperLib
