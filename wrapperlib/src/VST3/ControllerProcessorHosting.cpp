// The controller's processor hosting: the managers and the mixer made at
// initialisation, the buses the processor brings, and their release.

#include "VST3/ControllerProcessorHosting.h"

#include "Processing/PlugInHandler.h"
#include "Processing/PlugInsManager.h"
#include "Processing/PlugInsMixer.h"
#include "Processing/ProcessDataManager.h"
#include "VST3/ControllerHostFacts.h"
#include "VST3/ControllerPerformanceManager.h"
#include "VST3/ControllerProcessing.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/SampleRateSupport.h"
#include "VST3/IControllerFace.h"
#include "VST3/ProcessorBuses.h"
#include "VST3/StandaloneHostExchange.h"
#include "Midi/OutputMidiManager.h"

#include "vst3platform/SingleComponentEffect.h"

#include "CLog.h"

#include <algorithm>
#include <chrono>
#include <vector>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace
{
/** The reserved internal parameter that receives the mixer's load. */
constexpr std::int32_t kReservedCpu = 6;

/** Adds the buses a processor brings (ProcessorBuses.h). */
void AddBusesOfProcessor(Vst::SingleComponentEffect& component, const std::vector<ProcessorBus>& buses)
{
    for (const ProcessorBus& bus : buses)
    {
        if (bus.mMediaType == Vst::kAudio && bus.mDirection == Vst::kInput)
            component.addAudioInput(bus.mName, bus.mArrangement, bus.mBusType);
        else if (bus.mMediaType == Vst::kEvent && bus.mDirection == Vst::kOutput)
            component.addEventOutput(bus.mName, bus.mChannelCount, bus.mBusType);
    }
}
} // namespace

ControllerProcessorHosting::ControllerProcessorHosting(const Parts& parts) : mParts(parts)
{
}

ControllerProcessorHosting::~ControllerProcessorHosting() = default;

void ControllerProcessorHosting::ReleaseProcessing()
{
    if (mParts.mSlotEngines->GetProcessing().mMixer)
        mParts.mSlotEngines->GetProcessing().mMixer->SetActive(false);
    mParts.mSlotEngines->GetProcessing().mMixer.reset();
    mProcessDataManager.reset();
    mPlugInsManager.reset();
}

bool ControllerProcessorHosting::InitProcessing()
{
    Vst::SingleComponentEffect& component = mParts.mComponent;
    component.removeAllBusses();
    component.addAudioOutput(STR16("Stereo Out"), Vst::SpeakerArr::kStereo);
    component.addEventInput(STR16("Midi In"), 16);

    ReleaseProcessing();
    mPlugInsManager = std::make_unique<PlugInsManager>();
    mProcessDataManager = std::make_unique<ProcessDataManager>();
    // Its ticks deliver into the parameters and listeners the rest of initialize builds.
    mProcessDataManager->HoldTicks(true);
    mParts.mSlotEngines->GetProcessing().mMixer =
        std::make_unique<PlugInsMixer>(*mPlugInsManager, *mProcessDataManager);
    mParts.mSlotEngines->GetProcessing().mMixer->SetPerformanceManager(mParts.mPerformance.get());
    if (PolyLimiter* limiter = mParts.mSlotEngines->GetPolyLimiter(0))
        limiter->SetInstrument(IControllerFace::kProductIndex, 0);

    bool succeeded = true;
    if (!mPlugInsManager->Init(mParts.mSlotEngines.get(), mParts.mPerformance.get()))
    {
        CLog::LogParts("init", CLog::kError, "mPlugInsManager->Init(this) failed: ", "BaseController", ":", __LINE__,
                       " [ ", "virtual bool Quilvane::WrapperLib::BaseController::InitProcessing()", " ] ");
        succeeded = false;
    }
    const auto started = std::chrono::steady_clock::now();
    if (mPlugInsManager->LoadPlugInsFactories())
    {
        if (mParts.mPerformance)
        {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            mParts.mPerformance->RecordValue("Audio Engine Creation", "ms", static_cast<float>(elapsed.count()));
        }
    }
    else
    {
        CLog::LogParts("init", CLog::kError, "mPlugInsManager->LoadPlugInsFactories() failed: ", "BaseController", ":",
                       __LINE__, " [ ", "virtual bool Quilvane::WrapperLib::BaseController::InitProcessing()", " ] ");
        succeeded = false;
    }

    // The configured preset transition, until the console switches it.
    if (const std::optional<EngineCacheSettings>& engineCache = mParts.mSlotEngines->GetEngineCacheSettings())
    {
        mPlugInsManager->SetEngineCacheMode(engineCache->GetTransitionKind());
        mPlugInsManager->SetEngineCacheFlag(engineCache->WaitsForAsyncLoad());
    }
    mProcessDataManager->SetUp(&mParts.mProcessData, mPlugInsManager.get(), mParts.mOutputMidi.get());
    std::uint32_t cpu = 0;
    if (mParts.mSlotEngines->GetReservedInternalParamId(kReservedCpu, 0, cpu))
        mParts.mSlotEngines->GetProcessing().mMixer->SetCpuLoadParamId(static_cast<std::int32_t>(cpu));

    if (mPlugInsManager->GetSlotCount() == 0)
        return succeeded;
    // The mixer must not render slot 0 while its processor is being read.
    if (!mPlugInsManager->LockSlotProcessing(0))
    {
        CLog::LogParts("init", CLog::kError, "InitProcessing: slot 0 engine not read, its processing lock is busy");
        return false;
    }
    if (PlugInHandler* handler = mPlugInsManager->GetMainSlots()[0].mHandler.get())
    {
        // One stream buffer per audio stream of the processor (its auxiliary outputs, then
        // its outputs), sized by setupProcessing.
        std::vector<FeedbackQueueEntry>& streams = mProcessDataManager->GetSlotQueues(0).mFeedbackQueues;
        const std::int32_t outputs = std::max(handler->GetInfo().outputCount, 0);
        ProcessDataManager::ResizeOutputQueues(streams,
                                               handler->GetFeedbackCount() + static_cast<std::uint32_t>(outputs));
        for (FeedbackQueueEntry& stream : streams)
            stream.mRing->SetSampleRate(0.0f);
        const Processor::Info_V6& info = handler->GetInfo();
        // Processors that report no range keep the defaults.
        mParts.mSampleRates.Adopt(info.minSampleRate, info.maxSampleRate);
        const auto minimum = static_cast<std::int32_t>(mParts.mSampleRates.Minimum());
        const auto maximum = static_cast<std::int32_t>(mParts.mSampleRates.Maximum());
        mParts.mStandaloneHost.Post(StandaloneHostExchange::kMinSampleRate, &minimum, sizeof minimum);
        mParts.mStandaloneHost.Post(StandaloneHostExchange::kMaxSampleRate, &maximum, sizeof maximum);
        AddBusesOfProcessor(component, PlanProcessorBuses(CapabilitiesOf(info), mParts.mFacts.mHostName));
    }
    mPlugInsManager->UnlockSlotProcessing(0);
    return succeeded;
}

} // namespace Quilvane::WrapperLib
