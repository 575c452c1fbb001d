#pragma once
// The controller's slot engines: the start-up of each occupied slot's engine,
// the exchange of a slot's engine while audio runs (requested on the message
// thread, performed and faded on the audio thread, completed by the message
// listener's timer) and the slots' processing locks. It owns the audio side
// (ControllerProcessing.h): the mixer, the per-block swap record, the scratch
// copies of the inputs and the flags the two threads share. BaseController
// keeps the methods the host and the product call by name; its other callers
// use this class (BaseController::SlotEngines()).

#include <cstdint>

namespace Quilvane::WrapperLib
{
class BaseController;
struct ControllerProcessing;
class PolyLimiter;
struct SlotData;
struct SlotEntry;
struct SlotSetUpOptions;

class ControllerSlotEngines
{
public:
    explicit ControllerSlotEngines(BaseController& controller);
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

    BaseController& mController;
    /** Owned. A plain pointer keeps this header free of the processing side's headers. */
    ControllerProcessing* mProcessing;
};
} // namespace Quilvane::WrapperLib
