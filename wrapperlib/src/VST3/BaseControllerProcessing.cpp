// The controller's processing side: building the managers and the mixer,
// the host's set-up and activation calls, and the audio thread's `process`.

#include "VST3/BaseController.h"
#include "VST3/ControllerAliveToken.h"

#include "Processing/HostBlockLimit.h"
#include "Processing/MessageThreadCall.h"
#include "Processing/PlugInHandler.h"
#include "Processing/PlugInsManager.h"
#include "Params/HostDetection.h"
#include "Processing/ProcessDataManager.h"
#include "VST3/ControllerProcessing.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/PendingParamValues.h"
#include "VST3/ProcessorBuses.h"
#include "VST3/ControllerPerformanceManager.h"

#include "CLog.h"
#include "SimdMath.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerStateStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace
{
/** The general reserved parameter that the first note event of a block pulses. */
constexpr std::int32_t kReservedMidiEvent = 68;
constexpr std::int32_t kSourceController = 2;
constexpr std::int32_t kSourceMidi = 5;

/** Calls `fn(buffer)` for every non-null channel buffer of every output bus. */
template <class Fn>
void ForEachOutputChannel(Vst::ProcessData& data, Fn&& fn)
{
    if (data.outputs == nullptr)
        return;
    for (int32 bus = 0; bus < data.numOutputs; ++bus)
    {
        Vst::AudioBusBuffers& buffers = data.outputs[bus];
        if (buffers.numChannels < 1 || buffers.channelBuffers32 == nullptr)
            continue;
        for (int32 channel = 0; channel < buffers.numChannels; ++channel)
            if (float* samples = buffers.channelBuffers32[channel])
                fn(bus, channel, samples);
    }
}

} // namespace

void SoftClipBlock(float* samples, std::int32_t count)
{
    // Eight samples at a time: their magnitudes (sign bit cleared, as fabs)
    // against the knee in vectors, so a block below the knee costs a few
    // compares per eight samples and is never written. A NaN compares false
    // and is clipped, as the sample form does with fabs.
    namespace simd = dsp::simd;
    const __m128 knee = simd::Splat(kSoftClipKnee);
    const auto quietMask = [&](const float* x) { return _mm_cmple_ps(simd::Abs4(_mm_loadu_ps(x)), knee); };
    const auto clipFour = [&](std::int32_t from) {
        if (_mm_movemask_ps(quietMask(samples + from)) == 0xF)
            return;
        for (std::int32_t k = from; k < from + 4; ++k)
            samples[k] = SoftClipSample(samples[k]);
    };
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        if (_mm_movemask_ps(_mm_and_ps(quietMask(samples + i), quietMask(samples + i + 4))) == 0xF)
            continue;
        clipFour(i);
        clipFour(i + 4);
    }
    if (i + 4 <= count)
    {
        clipFour(i);
        i += 4;
    }
    for (; i < count; ++i)
        samples[i] = SoftClipSample(samples[i]);
}

// ---------------------------------------------------------------------------
// Set-up, activation and buses

tresult PLUGIN_API BaseController::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == Vst::kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API BaseController::setupProcessing(Vst::ProcessSetup& setup)
{
    CLog::LogParts("init", CLog::kNotice, "BaseController", ":", __LINE__, " [", "setupProcessing", "] ");
    // The buffers that hold a whole block hold the longest host block: a host that would
    // send longer ones is refused, nothing of its set-up applied, rather than played silence.
    if (setup.maxSamplesPerBlock > static_cast<int32>(kLargestHostBlock))
    {
        CLog::LogParts("init", CLog::kError, "BaseController", ":", __LINE__, " [", "setupProcessing", "] ",
                       "blocks of ", setup.maxSamplesPerBlock, " frames refused, the longest is ", kLargestHostBlock);
        return kResultFalse;
    }
    tresult result = kResultOk;
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
    {
        CLog::LogParts("init", CLog::kError, "BaseController", ":", __LINE__, " [", "setupProcessing", "] ",
                       "AudioEffect::setupProcessing failed ");
        result = kResultFalse;
    }
    else
        processSetup = setup;

    const auto rate = static_cast<float>(setup.sampleRate);
    // A rate that is not a number compares false both ways: unsupported.
    if (rate >= mSampleRates.Minimum() && rate <= mSampleRates.Maximum())
    {
        mSampleRates.SetSupported(true);
        // The notice belongs to the message thread (a request posted before
        // this call may still be on its way there); when that thread is busy,
        // the notice is hidden after it, as long as the controller lives.
        std::shared_ptr<OwnerAliveToken> alive = mAlive;
        SampleRateSupport* const rates = &mSampleRates;
        CallOnMessageThreadWithin(
            [alive, rates] {
                std::lock_guard<std::mutex> lock(alive->mMutex);
                if (alive->mAlive)
                    rates->HideNotice();
            },
            "setupProcessing (rate notice)", LateCall::kRunLater);
    }
    else if (mSampleRates.IsSupported())
    {
        mSampleRates.SetSupported(false);
        PostControllerMessage(eNotifySamplerateUnsupported, 3, 0.0f);
    }
    const float clamped = mSampleRates.Clamp(rate);

    if (mSlotEngines->GetProcessing().mMixer)
    {
        // A fixed block size is passed on only when the host promises one. A VST3
        // host's maximum block size is a limit, not a promise: hosts send shorter
        // blocks (loop points, automation splits), and those play through the
        // rebufferizer's constant one-slice delay rather than a delay that
        // switches on at the first short block.
        mSlotEngines->GetProcessing().mMixer->SetSampleRate(std::nullopt, clamped);
    }
    else
        CLog::LogParts("init", CLog::kError, "BaseController", ":", __LINE__, " [", "setupProcessing", "] ",
                       "No plugin mixer at this stage ");

    // The stream buffers and the parameters that hold their addresses belong to the
    // message thread. Two streams with one id make the set-up fail: the host is told
    // so rather than handed the exception. When the message thread is busy past the
    // wait limit, the streams keep their sizes and bindings (logged).
    try
    {
        CallOnMessageThreadWithin([this, clamped] { StateStore().PrepareStreamsForRate(clamped); },
                                  "setupProcessing (streams)", LateCall::kWithdraw);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("init", CLog::kError, "BaseController", ":", __LINE__, " [", "setupProcessing", "] ",
                       error.what());
        return kResultFalse;
    }

    // The scratch copies hold a whole block: sized here, never on the audio thread.
    const std::size_t frames = static_cast<std::size_t>(std::max<int32>(setup.maxSamplesPerBlock, 0));
    for (std::vector<float>& scratch : mSlotEngines->GetProcessing().mInputScratch)
        scratch.resize(frames, 0.0f);
    mSlotEngines->GetProcessing().mBypass.SetSampleRate(clamped);
    mSlotEngines->BindHostBypass();
    mSlotEngines->GetProcessing().mSwap.mFadeStepA = 200.00000447f / clamped;
    mSlotEngines->GetProcessing().mSwap.mFadeStepB = 0.5f / clamped;
    return result;
}

tresult PLUGIN_API BaseController::setActive(TBool state)
{
    if (state == 0)
        mSlotEngines->GetProcessing().mHostProcessing.store(false, std::memory_order_release);
    if (mSlotEngines->GetProcessing().mMixer)
    {
        mSlotEngines->GetProcessing().mMixer->SetActive(state != 0);
        if (state == 0)
            mSlotEngines->SettleSwaps();
    }
    if (state != 0 && IsAAXHost() && mLifecycle->Facts().mPanicParamId != kInvalidPanicId)
    {
        SetParamData(kSourceController, mLifecycle->Facts().mPanicParamId, ParamValue(1.0f));
        SetParamData(kSourceController, mLifecycle->Facts().mPanicParamId, ParamValue(0.0f));
    }
    return kResultOk;
}

tresult PLUGIN_API BaseController::setProcessing(TBool state)
{
    mSlotEngines->GetProcessing().mHostProcessing.store(state != 0, std::memory_order_release);
    return kResultOk;
}

bool BaseController::IsProcessing() const
{
    return mSlotEngines->GetProcessing().mHostProcessing.load(std::memory_order_acquire);
}

tresult PLUGIN_API BaseController::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                      Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    const auto isStereo = [](const Vst::SpeakerArrangement* arrangements) {
        return arrangements != nullptr && arrangements[0] != 0 &&
               Vst::SpeakerArr::getChannelCount(arrangements[0]) == 2;
    };
    if (numIns > 0 && !isStereo(inputs))
        return kResultFalse;
    if (numOuts > 0 && !isStereo(outputs))
        return kResultFalse;
    // The buses keep the arrangements they were created with.
    return kResultOk;
}

uint32 PLUGIN_API BaseController::getLatencySamples()
{
    if (mProcessorHosting->GetPlugInsManager() == nullptr ||
        mProcessorHosting->GetPlugInsManager()->GetSlotCount() == 0)
        return 0;
    PlugInHandler* handler = mProcessorHosting->GetPlugInsManager()->GetMainSlots()[0].mHandler.get();
    if (handler == nullptr)
        return 0;
    Processor::IProcessor* processor = handler->GetProcessor();
    // The latency query arrived with generation 5 of the processor interface.
    if (handler->GetInterfaceLevel() >= 5 && processor != nullptr)
        return static_cast<Processor::IProcessor_V5*>(processor)->GetLatency();
    return 0;
}

bool BaseController::ReceiveEngineValue(std::int32_t origin, std::uint32_t id, ParamValue&& value)
{
    return SetParamData(origin, id, std::move(value));
}

bool BaseController::IsAudioPassThrough() const
{
    return mLifecycle->Facts().mHostCode == HostDetection::kStandaloneQuilvane;
}

// ---------------------------------------------------------------------------
// The audio thread

tresult PLUGIN_API BaseController::process(Vst::ProcessData& data)
{
    ControllerProcessing& processing = mSlotEngines->GetProcessing();
    processing.mHasRun.store(true, std::memory_order_release);
    // A host that renders without calling setProcessing(true) is processing all the same
    // (a parameter flush, which may come while processing is off, is no block).
    if (data.numSamples > 0 && !processing.mHostProcessing.load(std::memory_order_relaxed))
        processing.mHostProcessing.store(true, std::memory_order_release);
    processing.mBypass.ReadChanges(data.inputParameterChanges);

    // Inputs that alias outputs are copied first: the mixer writes the outputs.
    float** hostInputTable = nullptr;
    if (data.numInputs > 0 && data.numOutputs > 0 && data.inputs != nullptr && data.outputs != nullptr &&
        data.inputs[0].channelBuffers32 != nullptr && data.outputs[0].channelBuffers32 != nullptr &&
        data.inputs[0].numChannels <= 2 && data.numSamples > 0)
    {
        const int32 shared = std::min(data.inputs[0].numChannels, data.outputs[0].numChannels);
        bool copied = false;
        for (int32 channel = 0; channel < shared; ++channel)
        {
            float* input = data.inputs[0].channelBuffers32[channel];
            std::vector<float>& scratch = processing.mInputScratch[channel];
            if (input != nullptr && input == data.outputs[0].channelBuffers32[channel] &&
                scratch.size() >= static_cast<std::size_t>(data.numSamples))
            {
                std::memcpy(scratch.data(), input, sizeof(float) * static_cast<std::size_t>(data.numSamples));
                processing.mInputScratchTable[channel] = scratch.data();
                copied = true;
            }
            else
                processing.mInputScratchTable[channel] = input;
        }
        if (copied)
        {
            hostInputTable = data.inputs[0].channelBuffers32;
            data.inputs[0].channelBuffers32 = processing.mInputScratchTable;
        }
    }

    bool rendered = false;
    bool failed = false;
    // Every output sample is +0 (left so by the mixer, or by the bypass) and nothing after wrote them.
    bool silentOutputs = false;
    if (data.numSamples < 1 || data.numOutputs < 1)
    {
        // A parameter flush: the changes still reach the engines.
        if (data.inputParameterChanges != nullptr && processing.mMixer)
            processing.mMixer->FlushParameters(data.inputParameterChanges);
    }
    else if (processing.mMixer && mProcessorHosting->GetPlugInsManager() &&
             !mApplyingPresetData.load(std::memory_order_acquire))
    {
        try
        {
            SlotSwapState& swap = processing.mSwap;
            SlotEngines().RunSwapStep();
            rendered = processing.mMixer->Process(data, swap);
            silentOutputs = rendered && processing.mMixer->HandedOutSilence();
            SlotEngines().RunFadeStep(data.numSamples);
            processing.mSwapBusy.store(swap.mBusy[0] || swap.mBusy[1] || swap.mBusy[2], std::memory_order_release);
        }
        catch (const std::exception& error)
        {
            failed = true;
            CLog::LogParts("internal", CLog::kError, "assert fail  => ", "false", "\n", "at file : ", "BaseController",
                           ":", __LINE__, "\n", "Error in BaseController process : ", error.what());
        }
        catch (...)
        {
            failed = true;
            CLog::LogParts("internal", CLog::kError, "assert fail  => ", "false", "\n", "at file : ", "BaseController",
                           ":", __LINE__, "\n", "Unknown error in BaseController process");
        }
    }

    if (!failed && data.numSamples > 0)
    {
        // Nothing may be heard: silence, or the inputs where the host passes audio through.
        if (!rendered || !Lifecycle().IsInitialized() || !mSampleRates.IsSupported())
        {
            silentOutputs = false;
            const bool passThrough = IsAudioPassThrough();
            const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(data.numSamples);
            ForEachOutputChannel(data, [&](int32 bus, int32 channel, float* samples) {
                const float* input = nullptr;
                if (bus == 0 && passThrough && data.numInputs > 0 && data.inputs != nullptr &&
                    channel < data.inputs[0].numChannels && data.inputs[0].channelBuffers32 != nullptr)
                    input = data.inputs[0].channelBuffers32[channel];
                if (input != nullptr)
                    std::memmove(samples, input, bytes);
                else
                    std::memset(samples, 0, bytes);
            });
        }
    }
    // The host's bypass fades the outputs out and keeps them silent: once the
    // fade is over it leaves +0 in every output sample, which the clip would keep.
    if (!failed && data.numSamples > 0)
    {
        const HostBypass::Written written = processing.mBypass.Apply(data);
        if (written != HostBypass::Written::kNothing)
            silentOutputs = written == HostBypass::Written::kSilenced;
    }
    if (!failed && data.inputEvents != nullptr)
    {
        // The first note event of the block pulses the note-activity parameter: the value
        // waits for the process-data drain's next tick (nothing is posted here); the next
        // store from another thread asks for the pass this one did not.
        const int32 count = data.inputEvents->getEventCount();
        for (int32 index = 0; index < count; ++index)
        {
            Vst::Event event{};
            if (data.inputEvents->getEvent(index, event) != kResultOk)
                continue;
            if (event.type != Vst::Event::kNoteOnEvent && event.type != Vst::Event::kNoteOffEvent)
                continue;
            std::uint32_t midiEvent = 0;
            if (mSlotEngines->GetInternalParamId(kReservedMidiEvent, 0, midiEvent))
                HostParams().GetPendingParamValues().Store(midiEvent, 1.0f, kSourceMidi, false);
            break;
        }
    }
    // No sample leaves above +12 dB. +0 is below the knee: the clip would leave every
    // sample of silent outputs as it is.
    if (data.numSamples > 0 && !silentOutputs)
        ForEachOutputChannel(data, [&](int32, int32, float* samples) { SoftClipBlock(samples, data.numSamples); });

    if (hostInputTable != nullptr)
        data.inputs[0].channelBuffers32 = hostInputTable;
    processing.mInputScratchTable[0] = processing.mInputScratchTable[1] = nullptr;
    if (failed)
        processing.mFailedBlocks.fetch_add(1, std::memory_order_relaxed);
    // What the block left for the message thread wakes its drain if it sleeps.
    if (mProcessorHosting->GetProcessDataManager())
        mProcessorHosting->GetProcessDataManager()->WakeIfAsleep();
    // A block longer than any set-up allows is not played: it is silent, and the host hears so.
    const bool refused = data.numSamples > static_cast<int32>(kLargestHostBlock);
    return failed || refused ? kResultFalse : kResultOk;
}
} // namespace Quilvane::WrapperLib
