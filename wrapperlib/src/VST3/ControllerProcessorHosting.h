#pragma once
// The controller's processor hosting: the plug-ins manager (the processor
// libraries and the slots' engines) and the process-data manager (the queues
// between the message thread and the audio thread), with the mixer that renders
// through both. Initialisation makes them and the buses the processor brings;
// termination takes them down again, the mixer first.

#include "Memory/FreshPages.h"

#include <memory>

namespace Steinberg::Vst
{
class SingleComponentEffect;
}

namespace Quilvane::WrapperLib
{
class ControllerPerformanceManager;
class ControllerSlotEngines;
class IProcessDataController;
class OutputMidiManager;
class PlugInsManager;
class ProcessDataManager;
class SampleRateSupport;
class StandaloneHostExchange;
struct ControllerHostFacts;

class ControllerProcessorHosting
{
public:
    /** What the hosting builds on: the component whose buses it sets, the slots' engines
        (the mixer's record, the reserved ids, the engine cache's settings), the process-data
        face of the controller the queues deliver to, the output MIDI manager, the timings,
        the standalone host told of the rate range, the host's facts and the accepted rate
        range, which the processor may narrow. Those the controller makes later are reached
        through where it holds them. */
    struct Parts
    {
        Steinberg::Vst::SingleComponentEffect& mComponent;
        const std::unique_ptr<ControllerSlotEngines>& mSlotEngines;
        IProcessDataController& mProcessData;
        const std::unique_ptr<OutputMidiManager>& mOutputMidi;
        const FreshObject<ControllerPerformanceManager>& mPerformance;
        StandaloneHostExchange& mStandaloneHost;
        const ControllerHostFacts& mFacts;
        SampleRateSupport& mSampleRates;
    };

    explicit ControllerProcessorHosting(const Parts& parts);
    ~ControllerProcessorHosting();
    ControllerProcessorHosting(const ControllerProcessorHosting&) = delete;
    ControllerProcessorHosting& operator=(const ControllerProcessorHosting&) = delete;

    /** Starts processor hosting; false when processing cannot start. */
    bool InitProcessing();
    /** Takes the processing side down: the mixer, then the process-data manager,
        then the plug-ins manager (which unloads the processor libraries). */
    void ReleaseProcessing();

    /** Null before initialisation and after termination. */
    PlugInsManager* GetPlugInsManager() const { return mPlugInsManager.get(); }
    ProcessDataManager* GetProcessDataManager() const { return mProcessDataManager.get(); }
    /** Where the managers are held, for the collaborators that read them as they are remade. */
    const std::unique_ptr<PlugInsManager>& PlugInsManagerHeld() const { return mPlugInsManager; }
    const std::unique_ptr<ProcessDataManager>& ProcessDataManagerHeld() const { return mProcessDataManager; }

private:
    Parts mParts;
    std::unique_ptr<PlugInsManager> mPlugInsManager;
    std::unique_ptr<ProcessDataManager> mProcessDataManager;
};
} // namespace Quilvane::WrapperLib
