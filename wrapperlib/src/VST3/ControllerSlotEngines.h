#pragma once
// The controller's slot engines: the start-up of each occupied slot's engine,
// the exchange of a slot's engine while audio runs (requested on the message
// thread, performed and faded on the audio thread, completed by the message
// listener's timer) and the slots' processing locks. It owns the audio side
// (ControllerProcessing.h): the mixer, the per-block swap record, the scratch
// copies of the inputs and the flags the two threads share. BaseController
// keeps the methods the host and the product call by name; its other callers
// use this class (BaseController::SlotEngines()).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Quilvane::WrapperLib
{
class BaseControllerMessageListener;
struct ControllerHostFacts;
struct ControllerProcessing;
class IControllerFace;
class PlugInsManager;
class PolyLimiter;
class ProcessDataManager;
struct SlotData;
struct SlotEntry;
struct SlotRecord;

/** What the slot start-up passes on to the plug-ins manager with each slot: the
    notification it runs between the steps of a processor's set-up. */
struct SlotSetUpOptions
{
    void (*mNotification)(void*) = nullptr;
    void* mNotificationContext = nullptr;
};

/** The product's part in its slots' engines: a slot's context, and the hooks
    around a slot's engine set-up and swap. */
class ISlotEngineHooks
{
public:
    /** The slot context of slot 0 to 2. */
    virtual SlotData GetSlotContext(std::int32_t slot) = 0;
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
    /** The slots' records and the managers the controller builds at initialisation (empty
        before) and takes down again; the host's facts and the state-restore flag. */
    /** The controller's slots (IControllerFace::kSlotCount). */
    static constexpr std::size_t kSlots = 3;

    struct Records
    {
        std::array<SlotRecord, kSlots>& mSlots;
        std::array<SlotRecord, kSlots>& mAlternateSlots;
        const std::unique_ptr<PlugInsManager>& mPlugInsManager;
        const std::unique_ptr<ProcessDataManager>& mProcessDataManager;
        const std::unique_ptr<BaseControllerMessageListener>& mMessageListener;
        const ControllerHostFacts& mHostFacts;
        const std::atomic<bool>& mApplyingPresetData;
    };

    ControllerSlotEngines(IControllerFace& face, ISlotEngineHooks& hooks, const Records& records);
    ~ControllerSlotEngines();
    ControllerSlotEngines(const ControllerSlotEngines&) = delete;
    ControllerSlotEngines& operator=(const ControllerSlotEngines&) = delete;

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
    /** Owned. A plain pointer keeps this header free of the processing side's headers. */
    ControllerProcessing* mProcessing;
};
} // namespace Quilvane::WrapperLib
