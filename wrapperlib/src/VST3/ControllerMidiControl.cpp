// MIDI input of the controller: which host parameter stands for each
// (channel, controller) pair, and what a change of one of those MIDI CC
// helper parameters does (bank select, program change, RPN/NRPN, MIDI learn,
// assigned controllers with scaling, relative encoders and takeover); MIDI
// learn and the assignment services of the controller; and the answers to the
// processing path. The controller's MIDI faces (BaseController.cpp) call here.

#include "VST3/ControllerMidiControl.h"

#include "VST3/ControllerHostFacts.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/IControllerFace.h"
#include "VST3/IReservedIds.h"
#include "VST3/ControllerLearnFeed.h"
#include "VST3/ControllerMidiConfigFeed.h"
#include "VST3/SlotData.h"
#include "VST3/HardwareServices.h"
#include "Midi/OutputMidiManager.h"
#include "VST3/ControllerMidiState.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/ParamIds.h"
#include "Params/HostDetection.h"
#include "Processing/MessageThreadCall.h"

#include "CLog.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/ControllerHostParams.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/BrowserMidiRequests.h"
#include "PresetBrowser/IBrowserCore.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kHelperControllers = 130;
constexpr std::int32_t kHelperCount = 16 * kHelperControllers;
constexpr float kRelativeCentre = 64.0f / 127.0f;
constexpr std::uint32_t kNoParam = 0xFFFFFFFFu;

// Kinds of the reserved parameters looked up here.
constexpr std::int32_t kVstProgramChange = 3;
constexpr std::int32_t kVstBrowsePreset = 5;
constexpr std::int32_t kVstBrowseFilter = 7;
constexpr std::int32_t kInternalMidiAssign = 2;
constexpr std::int32_t kInternalLearnSelection = 3;
constexpr std::int32_t kInternalAssignmentRecord = 4;

constexpr std::int32_t kSourceHardwarePosition = 6;
constexpr std::int32_t kSourceMidi = 5;
constexpr std::int32_t kSourceRpn = 12;
constexpr std::int32_t kSourceController = 2;

/** round(value x 127), halves away from zero. */
std::int32_t To7Bit(float value)
{
    return static_cast<std::int32_t>(std::lround(value * 127.0f));
}

/** A controller whose assignment was made or removed takes its parameter over afresh on
    both roads; each road's own thread forgets the controller before its next value. */
void RequestTakeoverReset(ControllerMidiState& midi, std::int32_t controller, std::int32_t channel)
{
    midi.mTakeover.RequestReset(controller, channel);
    midi.mHostTakeover.RequestReset(controller, channel);
}
// The 24-byte record the widgets and the hardware read.
struct AssignmentRecord
{
    std::int32_t mParam;
    std::int32_t mController;
    std::int32_t mChannel;
    float mMinimum;
    float mMaximum;
    std::uint8_t mFlag;
    std::uint8_t mConfiguration;
    std::uint8_t mPadding[2];
};
static_assert(sizeof(AssignmentRecord) == 24, "the assignment record is 24 bytes");

AssignmentRecord RecordOfCell(const MidiAssignmentCell* cell, std::int32_t controller, std::int32_t channel,
                              std::int32_t configuration)
{
    AssignmentRecord record{-1, controller, channel, 0.0f, 1.0f, 0, static_cast<std::uint8_t>(configuration), {0, 0}};
    if (cell != nullptr)
    {
        record.mParam = static_cast<std::int32_t>(cell->mParamId);
        record.mMinimum = static_cast<float>(cell->mMinimum) / 127.0f;
        record.mMaximum = static_cast<float>(cell->mMaximum) / 127.0f;
        record.mFlag = cell->mFlag == 1 ? 1 : 0;
    }
    return record;
}

void WriteAssignmentRecord(IControllerFace& face, const AssignmentRecord& record)
{
    std::uint32_t recordId = 0;
    if (face.ReservedIds().GetReservedInternalParamId(kInternalAssignmentRecord, 0, recordId))
        face.HostParams().SetParamDataNow(kSourceController, recordId, ParamValue(&record, sizeof record));
}
} // namespace

/** The learns heard on host threads, waiting for the message thread. The host thread only
    adds to it under `mMutex` and returns, taking no memory: the pairs sit in a fixed array.
    The message thread takes them out and carries them out, unless the
    controller's teardown has begun (`mWithdrawn`, set without a wait) or its destruction has
    (`mOwner`, cleared by StopLearnWork at the controller's last release, before any of its
    destructors, or at the top of its destruction). */
struct ControllerMidiControl::LearnQueue
{
    using Pair = std::pair<std::int32_t, std::int32_t>;
    /** The pairs one turn of the message thread takes at most; a learn beyond them is dropped. */
    static constexpr std::size_t kCapacity = 64;

    std::mutex mMutex;
    std::array<Pair, kCapacity> mPending{};
    std::size_t mCount = 0;
    bool mPosted = false;
    /** A learn found the queue full since the last turn (the message thread logs it). */
    bool mDropped = false;
    std::atomic<bool> mWithdrawn{false};
    // A restart put off while a thread of ours waits: one timer chain re-tries it.
    std::atomic<bool> mRestartOwed{false};
    std::atomic<std::size_t> mRetryChains{0};

    // The work run on the owner from the message thread. No lock is held while it runs:
    // the host or a listener it calls may let the controller go from inside the call, and
    // the work then touches the owner no more (Gone). The controller's destruction on another
    // thread waits for the work to end (StopLearnWork).
    std::mutex mOwnerMutex;
    std::condition_variable mOwnerIdle;
    std::atomic<ControllerMidiControl*> mOwner{nullptr};
    int mRunning = 0;
    std::thread::id mRunningThread;

    /** Whether the controller's destruction has begun (or the MIDI control's own). */
    bool Gone() const { return mOwner.load() == nullptr; }

    /** Empties the queue; no turn is posted any more. The caller holds `mMutex`. */
    void ClearLocked()
    {
        mCount = 0;
        mDropped = false;
        mPosted = false;
    }

    /** Runs `work` on the MIDI control on the message thread while neither is so. */
    template <typename Work>
    static void RunForOwner(const std::shared_ptr<LearnQueue>& queue, Work work)
    {
        ControllerMidiControl* owner = nullptr;
        {
            std::lock_guard<std::mutex> lock(queue->mOwnerMutex);
            owner = queue->mOwner.load();
            if (owner == nullptr || queue->mWithdrawn.load())
                return;
            ++queue->mRunning;
            queue->mRunningThread = std::this_thread::get_id();
        }
        struct Ended
        {
            LearnQueue& mQueue;
            ~Ended()
            {
                {
                    std::lock_guard<std::mutex> lock(mQueue.mOwnerMutex);
                    --mQueue.mRunning;
                }
                mQueue.mOwnerIdle.notify_all();
            }
        } ended{*queue};
        work(*owner);
    }
};

ControllerMidiControl::ControllerMidiControl(IControllerFace& face, const Records& records)
    : mFace(face), mRecords(records), mState(new ControllerMidiState), mLearnQueue(std::make_shared<LearnQueue>())
{
    mLearnQueue->mOwner.store(this);
}

ControllerMidiControl::~ControllerMidiControl()
{
    StopLearnWork();
    ReleaseFeeds();
    delete mState;
}

void ControllerMidiControl::ReleaseFeeds()
{
    // The page's feed first, as it was made after the learn feed.
    mMidiConfigFeed.reset();
    mLearnFeed.reset();
}

void ControllerMidiControl::StopLearnWork()
{
    WithdrawQueuedLearns();
    // Work running on another thread ends first. Work running on this one is what lets the
    // controller go: it and its callers check Gone (or read what they need before the call)
    // and touch nothing of it after that.
    LearnQueue& queue = *mLearnQueue;
    std::unique_lock<std::mutex> lock(queue.mOwnerMutex);
    queue.mOwner.store(nullptr);
    queue.mOwnerIdle.wait(
        lock, [&queue] { return queue.mRunning == 0 || queue.mRunningThread == std::this_thread::get_id(); });
}

// ---------------------------------------------------------------------------
// The host's MIDI mapping

std::uint32_t ControllerMidiControl::GetFirstMidiHelperId() const
{
    return ParameterDescriptors::GetFirstMIDICCHelperVstIndex(
        static_cast<std::uint32_t>(mRecords.mSlotEngines.Slots()[0].mInstrumentIndex));
}

tresult ControllerMidiControl::GetMidiControllerAssignment(int32 busIndex, int16 channel,
                                                           Vst::CtrlNumber midiControllerNumber, Vst::ParamID& id)
{
    // The settings as they stand now, read once: the message thread may change them meanwhile.
    const ControllerMidiState& midi = *mState;
    const bool mpeOn = midi.mMpeOn;
    const std::int32_t inputChannel = midi.mMidiInputChannel;
    const std::int32_t globalChannel = midi.mMpeGlobalChannel;
    const std::int32_t noteChannels = midi.mMpeNoteChannels;
    const std::int32_t slideController = midi.mMpeSlideController;
    const std::int32_t controller = midiControllerNumber;
    if (channel < 0 || channel > 15)
        return kResultFalse;
    if (!mpeOn && inputChannel != 0 && channel != inputChannel - 1)
        return kResultFalse;
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
        static_cast<std::uint32_t>(mRecords.mSlotEngines.Slots()[0].mInstrumentIndex));
    if (busIndex == 0 && set != nullptr)
    {
        // The contents give one table: the MPE parameters ("MPE_...", per channel or -1 for
        // the global channel) and the instrument's fixed routes of other controllers.
        const auto route = [&](std::int32_t keyChannel, std::int32_t keyController) -> std::optional<std::uint32_t> {
            const auto found = set->mMidiControllerParams.find({keyChannel, keyController});
            if (found == set->mMidiControllerParams.end())
                return std::nullopt;
            return static_cast<std::uint32_t>(found->second);
        };
        const auto isMpe = [&](std::uint32_t param) {
            return !IsInternalParamId(param) && param < set->GetVstParamCount() &&
                   set->GetDescriptor(param).mName.str().rfind("MPE_", 0) == 0;
        };
        if (mpeOn)
        {
            if (globalChannel == 15 && channel < 15 - noteChannels)
                return kResultFalse;
            if (globalChannel == 0 && channel > noteChannels)
                return kResultFalse;
            if (controller == 128 || controller == 129 || controller == slideController)
            {
                const std::int32_t keyChannel = channel == globalChannel ? -1 : channel;
                const std::int32_t keyController = controller == slideController ? 74 : controller;
                if (const std::optional<std::uint32_t> param = route(keyChannel, keyController); param && isMpe(*param))
                {
                    id = *param;
                    return kResultOk;
                }
            }
        }
        for (const std::int32_t keyChannel : {static_cast<std::int32_t>(channel), -1})
            if (const std::optional<std::uint32_t> param = route(keyChannel, controller); param && !isMpe(*param))
            {
                id = *param;
                return kResultOk;
            }
        // The host parameters that stand for standard controllers (mod wheel, sustain,
        // all notes off, all sounds off...), the channel's own one where it has one.
        const InstrumentParamDescArray::Lookup standard =
            InstrumentParamDescArray::GetInstance()->GetMidiCCHelperParamId(
                static_cast<std::uint32_t>(mRecords.mSlotEngines.Slots()[0].mInstrumentIndex), controller, channel);
        if (standard.second)
        {
            id = standard.first;
            return kResultOk;
        }
    }
    if (controller < 0 || controller > 129)
        return kResultFalse;
    id = GetFirstMidiHelperId() + static_cast<std::uint32_t>(channel) * kHelperControllers +
         static_cast<std::uint32_t>(controller);
    CLog::LogParts("midi", CLog::kDebug, "BaseController", " [", "getMidiControllerAssignment", "] ", 2332,
                   " get midi assignment : cc ", controller, ", chan ", channel, ", tag ", id);

    // Multi instruments keep the controllers they assign to their own parameters.
    const std::int32_t instrument = mRecords.mSlotEngines.Slots()[0].mInstrumentIndex;
    if ((instrument == 1 || instrument == 50 || instrument == 60) && mFace.GetPresetManager() != nullptr &&
        mFace.GetPresetManager()->GetBrowsingMode() == 0 && !mState->mLearnOn)
    {
        const std::optional<MidiAssignmentLookup> assigned = GetConfig(0).Lookup(controller, channel);
        if (assigned && SlotOfParamId(assigned->mParamId) == 0 && set != nullptr)
        {
            const ParameterDescriptor& descriptor = set->GetDescriptor(SlotFreeParamId(assigned->mParamId));
            if ((descriptor.mMappingFlags & 0x1) == 0 && (descriptor.mFlags & 0x2) != 0)
                return kResultFalse;
        }
    }
    return kResultOk;
}

bool ControllerMidiControl::IsMidiHelperId(std::uint32_t id) const
{
    const std::uint32_t first = GetFirstMidiHelperId();
    return id >= first && id < first + kHelperCount;
}

// ---------------------------------------------------------------------------
// A change of a MIDI CC helper parameter

tresult ControllerMidiControl::HandleMidiHelperParam(std::uint32_t id, double value)
{
    if (mFace.GetPresetManager() != nullptr)
        JuceQuilvaneLib::RequireBrowserCore(*mFace.GetPresetManager()).MidiRequests().NotifyControllerActivity();
    // The helper's value belongs to the message thread, which also writes it (a host that
    // drives a parameter itself starts its controllers' helpers over): a host thread on the
    // MIDI road sets the host's copy alone, which is what the host reads back.
    if (VstParam* helper = mFace.HostParams().GetHostParameters().getParameter(id))
    {
        if (IsMessageThread())
            helper->SetNormalizedAndMirror(value);
        else
            helper->SetHostValue(value);
    }
    return HandleMidiHelperChange(id, static_cast<float>(value));
}

tresult ControllerMidiControl::HandleMidiHelperChange(std::uint32_t id, float value)
{
    const std::int32_t offset = static_cast<std::int32_t>(id - GetFirstMidiHelperId());
    const std::int32_t channel = offset / kHelperControllers;
    const std::int32_t controller = offset % kHelperControllers;
    ControllerMidiState& midi = *mState;
    const bool rpnController = MidiRPN::IsRpnController(controller);
    CLog::LogParts("midi", rpnController ? CLog::kDebug : CLog::kInfo, "setParamNormalized: midi cc ", controller,
                   " chan ", channel, " val ", value);
    if (rpnController)
    {
        MidiRPN::Message message;
        if (midi.mRpnDecoder.Feed(controller, static_cast<std::uint8_t>(To7Bit(value)), channel, message))
        {
            std::uint32_t target = kNoParam;
            float targetValue = 0.0f;
            if (!HandleRpnNrpn(target, targetValue, message))
                return kResultFalse;
            SetParamValueFromMidi(kSourceRpn, target, targetValue);
            return kResultOk;
        }
    }
    const std::int32_t inputChannel = midi.mMidiInputChannel;
    const bool channelAccepted = inputChannel == 0 || inputChannel == channel + 1;
    if (controller == 32 || controller == 0)
    {
        CLog::LogParts("midi", CLog::kNotice,
                       controller == 32 ? "Midi message catch to select a song "
                                        : "Midi message catch to select a playlist ",
                       controller, " chan ", channel, " val ", value);
        if (!channelAccepted || mFace.GetPresetManager() == nullptr)
            return kResultOk;
        mFace.GetPresetManager()->RecordUsageEvent("Preset", controller == 32 ? "CC LSB" : "CC MSB", 1);
        JuceQuilvaneLib::IBrowserMidiRequests& requests =
            JuceQuilvaneLib::RequireBrowserCore(*mFace.GetPresetManager()).MidiRequests();
        if (controller == 32)
            requests.SelectSongByIndex(To7Bit(value));
        else
            requests.SelectPlaylistByIndex(To7Bit(value));
        return kResultOk;
    }
    // Nothing of the controller is read after a learn: on the message thread the host may let
    // the controller go from inside the restart the learn asks for.
    if (OnMidiControllerReceived(controller, channel))
        return kResultOk;

    // The current configuration and the hardware controller's own, in their order of priority.
    MidiAssignmentEntry published;
    const std::optional<MidiAssignmentLookup> assigned =
        LookupPublished(controller, channel, true, published)
            ? std::optional<MidiAssignmentLookup>(MidiAssignments::LookupOf(published))
            : std::nullopt;
    if (!assigned)
    {
        if (!rpnController)
            CLog::LogParts("midi", CLog::kInfo, " Param midi ", id, " not assigned");
        return kResultOk;
    }
    std::uint32_t browse = kNoParam;
    std::uint32_t filter = kNoParam;
    mRecords.mSlotEngines.GetReservedVstParamId(kVstBrowsePreset, 0, browse);
    mRecords.mSlotEngines.GetReservedVstParamId(kVstBrowseFilter, 0, filter);
    if (assigned->mParamId == browse || assigned->mParamId == filter)
        if (VstParam* helper = mFace.HostParams().GetHostParameters().getParameter(id))
            helper->SetNormalizedAndMirror(0.5); // an encoder's next step changes it again

    const float range = assigned->mMaximum - assigned->mMinimum;
    float scaled = value * range + assigned->mMinimum;
    const std::int32_t mode = assigned->mTakeoverMode == MidiTakeoverMemory::kGlobal ? midi.mGlobalTakeoverMode.load()
                                                                                     : assigned->mTakeoverMode;
    // A legacy relative encoder sends sign-magnitude steps: the parameter takes the step
    // as a value around the centre.
    if (mode == MidiTakeoverMemory::kLegacyRelative)
        scaled = MidiTakeoverMemory::LegacyRelativeValue(scaled);
    BaseParameter* target =
        SlotOfParamId(assigned->mParamId) < static_cast<std::uint32_t>(IControllerFace::kSlotCount)
            ? FindParamInterface(assigned->mParamId, mRecords.mSlotEngines.ContextForParamId(assigned->mParamId))
            : nullptr;
    if (target == nullptr)
        return kResultFalse;
    // Off the message thread only the host's copy of a host parameter's value may be read:
    // the value itself belongs to the message thread, which applies the changes.
    const auto* hostSide = IsMessageThread() ? nullptr : dynamic_cast<const VstParam*>(target);
    if (hostSide == nullptr && !target->GetValue().IsFloat())
        return kResultFalse;
    const float current =
        hostSide != nullptr ? static_cast<float>(hostSide->GetHostValue()) : target->GetValue().GetFloat();
    float next = scaled;
    bool taken = true;
    if (assigned->mRelative)
        next = std::clamp((value - kRelativeCentre) * range + current, assigned->mMinimum, assigned->mMaximum);
    else if (mode != MidiTakeoverMemory::kLegacyRelative)
    {
        if (mode != 0 || scaled != current)
            SetParamValueFromMidi(kSourceHardwarePosition, assigned->mParamId, scaled);
        // Hook: the parameter follows once the controller reaches or passes its value;
        // scale: it moves towards the controller until they meet.
        taken = midi.mHostTakeover.Apply(0, controller, channel, mode, scaled, current, assigned->mMinimum,
                                         assigned->mMaximum, next);
    }
    if (taken && !(assigned->mSkipEqual && next == current))
        SetParamValueFromMidi(kSourceMidi, assigned->mParamId, next);
    if (mRecords.mOutputMidiManager != nullptr && mRecords.mOutputMidiManager->mReportMidiChanges)
    {
        for (const SlotRecord& slot : mRecords.mSlotEngines.Slots())
            if (slot.mInstrumentUI != nullptr)
                slot.mInstrumentUI->ResetTooltipAndMessage();
        if (mRecords.mOutputHWManager != nullptr)
            mRecords.mOutputHWManager->DisplayParameterChange(assigned->mParamId, controller,
                                                              mode == MidiTakeoverMemory::kKnob, taken, next);
    }
    return kResultOk;
}

std::optional<std::int32_t> ControllerMidiControl::ProgramChangeChannel(std::uint32_t id) const
{
    std::uint32_t first = 0;
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
        static_cast<std::uint32_t>(mRecords.mSlotEngines.Slots()[0].mInstrumentIndex));
    if (set == nullptr || SlotOfParamId(id) != 0 || IsInternalParamId(id) || id >= set->GetVstParamCount() ||
        (set->GetDescriptor(id).mVstFlags & ParameterDescriptor::kVstIsProgramChange) == 0 ||
        !mRecords.mSlotEngines.GetReservedVstParamId(kVstProgramChange, 0, first) || id < first)
        return std::nullopt;
    return static_cast<std::int32_t>(id - first);
}

bool ControllerMidiControl::HandleProgramChange(std::uint32_t id, std::int32_t midiChannelSetting, float value)
{
    const std::optional<std::int32_t> programChannel = ProgramChangeChannel(id);
    if (!programChannel)
        return false;
    const std::int32_t channel = *programChannel;
    CLog::LogParts("midi", CLog::kNotice, "Program Change message catch to select a preset chan ", channel, " val ",
                   value);
    if (midiChannelSetting != 0 && midiChannelSetting != channel + 1)
        return false;
    if (mFace.GetPresetManager() != nullptr)
    {
        mFace.GetPresetManager()->RecordUsageEvent("Preset", "CC Program Change", 1);
        JuceQuilvaneLib::RequireBrowserCore(*mFace.GetPresetManager())
            .MidiRequests()
            .SelectPresetByNumber(To7Bit(value));
    }
    return true;
}

bool ControllerMidiControl::HandleRpnNrpn(std::uint32_t& id, float& value, const MidiRPN::Message& message)
{
    MidiAssignments& configuration = GetConfig(1);
    if (!configuration.mLoaded)
        return false;
    // Read from the published table: the message thread may be replacing the assignments.
    if (!configuration.ReadPublishedRpn(message.mParameter, message.mChannel, message.mNrpn, id))
        return false;
    const std::uint16_t v = message.mValue;
    float result = 0.0f;
    if (mState->mRpnFormat == MidiRPN::kUnsigned14Bit)
        result = std::min(static_cast<float>(v) * (16385.0f / 268435456.0f), 1.0f);
    else if (mState->mRpnFormat == MidiRPN::kSigned14Bit)
    {
        if (v > 16383)
            return false;
        // A signed 14-bit value in [-1, 1), in the parameter's displayed units once divided
        // by its RPN scale; the parameter's mapping turns it into a position. The mapping
        // holds a value beyond the displayed range at the nearer end, whichever way the
        // range runs, and a raw mapping takes the value as it is.
        const float s = v < 8192 ? static_cast<float>(v) / 8192.0f : static_cast<float>(v) / 8192.0f - 2.0f;
        const ParameterDescriptor& descriptor = mRecords.mSlotEngines.DescriptorOf(id);
        const float scale = descriptor.mRpnScaleFactor != 0.0f ? descriptor.mRpnScaleFactor : 1.0f;
        result = descriptor.mMapping.GetPosition(s / scale);
    }
    else
        return false;
    CLog::LogParts("midi", CLog::kNotice, "midi ", message.mNrpn ? "NRPN " : "RPN ", message.mParameter, " val ",
                   result);
    value = result;
    return true;
}

void ControllerMidiControl::SetParamValueFromMidi(std::int32_t source, std::uint32_t id, float value)
{
    // The road offers the change to the undo history itself.
    mFace.SetParamData(source, id, ParamValue(value));
}

// ---------------------------------------------------------------------------
// MIDI learn and assignments

bool ControllerMidiControl::IsMidiLearnOn() const
{
    return mState->mLearnOn;
}

void ControllerMidiControl::SetMidiLearn(bool on)
{
    mState->mLearnOn = on;
    std::uint32_t id = 0;
    if (mRecords.mSlotEngines.GetReservedInternalParamId(kInternalMidiAssign, 0, id))
        mFace.HostParams().SetParamDataNow(kSourceController, id, ParamValue(on ? 1.0f : 0.0f));
}

std::int32_t ControllerMidiControl::MIDICCAssignmentParamChanged()
{
    std::uint32_t id = 0;
    if (!mRecords.mSlotEngines.GetReservedInternalParamId(kInternalLearnSelection, 0, id))
        return -1;
    BaseParameter* parameter = FindParamInterface(id, mRecords.mSlotEngines.Context(0));
    if (parameter == nullptr)
        return -1;
    const ParamValue& value = parameter->GetValue();
    if (!value.IsFloat() && value.GetSize() != sizeof(float))
    {
        CLog::LogParts("midi", CLog::kDebug,
                       "MIDICCAssignmentParamChanged - current id selected has a size which is different of 4");
        return -1;
    }
    // Four bytes of data are read as a float all the same: each read logs and gives 0.
    if (value.GetFloat() == -1.0f)
        return -1;
    const float selected = value.GetFloat();
    // Anything that is no parameter id (not finite, beyond the 32-bit range) selects nothing.
    if (!(selected > -2147483648.0f && selected < 2147483648.0f))
        return -1;
    return static_cast<std::int32_t>(selected);
}

void ControllerMidiControl::SelectParamForLearn(std::int32_t paramId, bool flag)
{
    std::uint32_t id = 0;
    if (mRecords.mSlotEngines.GetReservedInternalParamId(kInternalLearnSelection, 0, id))
        mFace.HostParams().SetParamDataNow(kSourceController, id,
                                           ParamValue(paramId == -1 ? -1.0f : static_cast<float>(paramId)));
    for (IMidiLearnListener* listener : mState->mLearnListeners)
        listener->OnSelectionChanged(paramId, flag);
}

std::int32_t ControllerMidiControl::GetAssignedParam(std::int32_t controller, std::int32_t channel,
                                                     std::int32_t configuration)
{
    const MidiAssignmentCell* cell = GetConfig(configuration).Find(controller, channel);
    return cell != nullptr ? static_cast<std::int32_t>(cell->mParamId) : -1;
}

bool ControllerMidiControl::SetMidiAssignment(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                              std::int32_t configuration, bool notifyHost)
{
    MarkConfigChanged(configuration != 0);
    MidiAssignments& config = GetConfig(configuration);
    // A removal forgets every controller the parameter loses; an assignment only the one made.
    const std::vector<std::pair<std::int32_t, std::int32_t>> forgotten =
        controller == -1 ? config.PairsOf(static_cast<std::uint32_t>(paramId))
                         : std::vector<std::pair<std::int32_t, std::int32_t>>{{controller, channel}};
    if (!config.Assign(static_cast<std::uint32_t>(paramId), controller, channel))
        return false;
    for (const auto& [resetController, resetChannel] : forgotten)
        RequestTakeoverReset(*mState, resetController, resetChannel);
    AssignmentRecord record{paramId, -1, -1, 0.0f, 1.0f, 0, static_cast<std::uint8_t>(configuration), {0, 0}};
    if (controller != -1)
        record = RecordOfCell(config.Find(controller, channel), controller, channel, configuration);
    WriteAssignmentRecord(mFace, record);
    // The host or a listener may let the controller go from inside its call: nothing of it is
    // touched after that.
    const std::shared_ptr<LearnQueue> queue = mLearnQueue;
    if (notifyHost)
        AskHostToReadAssignments();
    for (std::size_t index = 0; !queue->Gone() && index < mState->mLearnListeners.size(); ++index)
        mState->mLearnListeners[index]->OnAssignmentChanged(paramId, record.mController, record.mChannel, configuration,
                                                            record.mMinimum, record.mMaximum);
    return true;
}

void ControllerMidiControl::AskHostToReadAssignments()
{
    const bool makersWrapper = mFace.HostFacts().mHostName == "VST2 Wrapper" ||
                               mFace.HostFacts().mHostName == "VST3-AU Wrapper" ||
                               mFace.HostFacts().mHostName == "Standalone Quilvane" || mRecords.mHostFacts.IsAAXHost();
    if (mFace.GetComponentHandler() != nullptr &&
        (mRecords.mHostFacts.mHostKind != HostDetection::kKindLive || makersWrapper))
        mFace.GetComponentHandler()->restartComponent(Vst::kMidiCCAssignmentChanged);
}

void ControllerMidiControl::PublishAssignments(bool cleared)
{
    const MidiAssignments& config = GetConfig(0);
    for (std::int32_t controller = 0; controller < MidiAssignments::kControllersPerChannel; ++controller)
        for (std::int32_t channel = 0; channel < MidiAssignments::kChannels; ++channel)
        {
            const MidiAssignmentCell* cell = config.Find(controller, channel);
            if (cell == nullptr || cell->mParamId == 0xFFFFFFFFu)
                continue;
            AssignmentRecord record = RecordOfCell(cell, controller, channel, 0);
            if (cleared)
                record = {record.mParam, -1, -1, 0.0f, 1.0f, 0, 0, {0, 0}};
            WriteAssignmentRecord(mFace, record);
        }
    if (cleared)
        WriteAssignmentRecord(mFace, {-1, -1, -1, 0.0f, 1.0f, 0, 0, {0, 0}});
}

bool ControllerMidiControl::OnMidiControllerReceived(std::int32_t controller, std::int32_t channel)
{
    if (!mState->mLearnOn)
        return false;
    if (IsMessageThread())
    {
        // Those heard before on a host thread go first; the host hears of all at once.
        const std::shared_ptr<LearnQueue> queue = mLearnQueue;
        bool learned = RunQueuedLearns();
        if (queue->Gone())
            return true;
        learned = LearnFromController(controller, channel) || learned;
        if (learned && !queue->Gone())
            TellHostOfLearns();
        return true;
    }
    // A learn moves the current configuration's cells and writes the editor's record, which
    // belong to the message thread, the one writer of both: one heard on a host thread is
    // queued for it and the host's call returns at once, without waiting for the message
    // thread (the host may send from its audio or MIDI thread). The one queue keeps the order
    // of learns and takes no memory here. A repeat of the pair queued last (a moved control's
    // stream) adds nothing: there it would find the pair learned already. Any other pair
    // waits again, as an earlier learn of it need not end as a later one does (a takeover
    // mode it carried, a no-op it made). Only once the queue is full does a pair already
    // waiting move to the end rather than be dropped, so that the control heard last is
    // learned (two faders, or a 14-bit pair, moved at length). Beyond the room, the moved
    // pair's earlier learn is not carried out: a takeover mode it would have reset, or a
    // no-op it would have made, can then differ from running every learn (the pair's cell,
    // the editor's last record). A new pair is then dropped (the message thread logs it
    // once). The host hears of what was learned from the message thread (RunQueuedLearns:
    // restartComponent, on the thread a host expects it), never while a thread of ours waits
    // for that thread. A learn still queued when the controller goes does nothing.
    const std::shared_ptr<LearnQueue> queue = mLearnQueue;
    {
        std::lock_guard<std::mutex> lock(queue->mMutex);
        if (queue->mWithdrawn.load())
            return true;
        const LearnQueue::Pair pair(controller, channel);
        LearnQueue::Pair* const begin = queue->mPending.data();
        LearnQueue::Pair* const end = begin + queue->mCount;
        if (queue->mCount != 0 && end[-1] == pair)
            return true;
        if (queue->mCount == LearnQueue::kCapacity)
        {
            if (LearnQueue::Pair* const waiting = std::find(begin, end, pair); waiting != end)
                std::rotate(waiting, waiting + 1, end);
            else
                queue->mDropped = true;
            return true;
        }
        queue->mPending[queue->mCount++] = pair;
        if (queue->mPosted)
            return true;
        queue->mPosted = true;
    }
    const auto run = [queue] {
        LearnQueue::RunForOwner(queue, [](ControllerMidiControl& owner) {
            if (owner.RunQueuedLearns())
                owner.TellHostOfLearns();
        });
    };
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || !juce::MessageManager::callAsync(run))
    {
        std::lock_guard<std::mutex> lock(queue->mMutex);
        queue->ClearLocked();
        CLog::LogParts("internal", CLog::kError, "MIDI learn: the message thread takes no work");
    }
    return true;
}

bool ControllerMidiControl::RunQueuedLearns()
{
    const std::shared_ptr<LearnQueue> queue = mLearnQueue;
    std::array<LearnQueue::Pair, LearnQueue::kCapacity> pending;
    std::size_t count = 0;
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(queue->mMutex);
        count = queue->mCount;
        std::copy_n(queue->mPending.begin(), count, pending.begin());
        dropped = queue->mDropped;
        queue->ClearLocked();
    }
    if (dropped)
        CLog::LogParts("midi", CLog::kWarning, "MIDI learn: more than ", LearnQueue::kCapacity,
                       " controls heard at once, the later ones are not learned");
    bool learned = false;
    for (std::size_t index = 0; index < count && !queue->Gone(); ++index)
        learned = LearnFromController(pending[index].first, pending[index].second) || learned;
    return learned && !queue->Gone();
}

void ControllerMidiControl::TellHostOfLearns()
{
    // A thread of ours that waits for the message thread (setState, a view's hop) may hold a
    // lock of the host's that restartComponent takes: the host hears once no thread waits.
    // Meanwhile one timer re-tries, so the message thread keeps turning (a nested loop of the
    // work waited for included) and restarts put off together are told once.
    if (!AThreadWaitsForTheMessageThread())
    {
        mLearnQueue->mRestartOwed.store(false);
        AskHostToReadAssignments();
        return;
    }
    if (mLearnQueue->mRestartOwed.exchange(true))
        return;
    mLearnQueue->mRetryChains.fetch_add(1);
    RetryTellingHostLater(mLearnQueue);
}

void ControllerMidiControl::RetryTellingHostLater(const std::shared_ptr<LearnQueue>& queue)
{
    juce::Timer::callAfterDelay(kRestartRetryMs, [queue] {
        LearnQueue::RunForOwner(queue, [&queue](ControllerMidiControl& owner) {
            if (!queue->mRestartOwed.load())
                return;
            if (AThreadWaitsForTheMessageThread())
            {
                RetryTellingHostLater(queue);
                return;
            }
            queue->mRestartOwed.store(false);
            if (queue->Gone())
                return; // the controller's destruction began meanwhile: the host is asked no more
            owner.AskHostToReadAssignments();
        });
    });
}

bool ControllerMidiControl::LearnWorkStopped() const
{
    return mLearnQueue->Gone();
}

std::size_t ControllerMidiControl::RestartRetryChains() const
{
    return mLearnQueue->mRetryChains.load();
}

void ControllerMidiControl::AdmitLearns()
{
    mLearnQueue->mRestartOwed.store(false);
    mLearnQueue->mWithdrawn.store(false);
}

void ControllerMidiControl::WithdrawQueuedLearns()
{
    // No wait for the message thread: a learn it runs meanwhile ends before the teardown,
    // which is queued behind it. A turn posted already is refused when it comes, so the next
    // learn after AdmitLearns posts one of its own.
    mLearnQueue->mWithdrawn.store(true);
    std::lock_guard<std::mutex> lock(mLearnQueue->mMutex);
    mLearnQueue->ClearLocked();
}

bool ControllerMidiControl::LearnFromController(std::int32_t controller, std::int32_t channel)
{
    const std::int32_t selected = MIDICCAssignmentParamChanged();
    if (selected == -1 || !mState->mLearnOn)
        return false;
    const auto pairs = GetConfig(0).PairsOf(static_cast<std::uint32_t>(selected));
    if (pairs.size() == 1 && pairs[0] == std::make_pair(controller, channel))
        return false;
    const std::int32_t holder = GetAssignedParam(controller, channel, 0);
    if (holder != -1 && holder != selected)
    {
        const std::shared_ptr<LearnQueue> queue = mLearnQueue;
        SetMidiAssignment(holder, -1, -1, 0, false);
        if (queue->Gone())
            return false;
    }
    return SetMidiAssignment(selected, controller, channel, 0, false);
}
} // namespace Quilvane::WrapperLib

// ---------------------------------------------------------------------------
// Assignment settings and the queries of the configuration manager

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kGeneralMapAssignMode = 12;
} // namespace

void ControllerMidiControl::RemoveConfigEntry(std::int32_t controller, std::int32_t channel, std::int32_t configuration)
{
    SelectParamForLearn(-1, false);
    if (GetConfig(configuration).Remove(controller, channel))
        RequestTakeoverReset(*mState, controller, channel);
}

void ControllerMidiControl::SetAssignmentMode(std::int32_t mode, std::int32_t controller, std::int32_t channel,
                                              std::int32_t configuration)
{
    MarkConfigChanged(configuration != 0);
    MidiAssignments& config = GetConfig(configuration);
    config.Update(controller, channel, [mode](MidiAssignmentCell& cell) { cell.mTakeoverMode = mode; });
}

void ControllerMidiControl::SetAssignmentRange(std::int32_t controller, std::int32_t channel,
                                               std::int32_t configuration, float minimum, float maximum)
{
    MarkConfigChanged(configuration != 0);
    MidiAssignments& config = GetConfig(configuration);
    // A range outside 0..1 would wrap around in a byte: it is held at the ends.
    const auto toByte = [](float value) {
        return static_cast<std::uint8_t>(std::clamp(To7Bit(std::isfinite(value) ? value : 0.0f), 0, 127));
    };
    config.Update(controller, channel, [&](MidiAssignmentCell& cell) {
        cell.mMinimum = toByte(minimum);
        cell.mMaximum = toByte(maximum);
    });
    for (IMidiLearnListener* listener : mState->mLearnListeners)
        listener->OnRangeChanged(controller, channel, configuration, minimum, maximum);
}

bool ControllerMidiControl::SetAssignmentFlag(std::uint8_t flag, std::int32_t controller, std::int32_t channel,
                                              std::int32_t configuration)
{
    MarkConfigChanged(configuration != 0);
    MidiAssignments& config = GetConfig(configuration);
    return config.Update(controller, channel, [flag](MidiAssignmentCell& cell) { cell.mFlag = flag; });
}

void ControllerMidiControl::NotifyAssignmentsReset()
{
    for (IMidiLearnListener* listener : mState->mLearnListeners)
        listener->OnAssignmentsReset();
}

void ControllerMidiControl::NotifyAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                                    std::int32_t configuration, float minimum, float maximum)
{
    for (IMidiLearnListener* listener : mState->mLearnListeners)
        listener->OnAssignmentChanged(paramId, controller, channel, configuration, minimum, maximum);
}

std::int32_t ControllerMidiControl::GetMidiLearnParamId() const
{
    std::uint32_t id = 0;
    return mRecords.mSlotEngines.GetReservedInternalParamId(kInternalMidiAssign, 0, id) ? static_cast<std::int32_t>(id)
                                                                                        : -1;
}

std::int32_t ControllerMidiControl::GetAssignmentRecordParamId() const
{
    std::uint32_t id = 0;
    return mRecords.mSlotEngines.GetReservedInternalParamId(kInternalAssignmentRecord, 0, id)
               ? static_cast<std::int32_t>(id)
               : -1;
}

const ParameterDescriptor& ControllerMidiControl::DescriptorOf(std::uint32_t id) const
{
    const std::uint32_t slot = SlotOfParamId(id);
    return slot < static_cast<std::uint32_t>(IControllerFace::kSlotCount)
               ? mRecords.mDescriptors.GetDescriptor(static_cast<std::uint32_t>(mFace.GetSlotInstrumentId(slot)),
                                                     SlotFreeParamId(id))
               : mRecords.mDescriptors.mDefaultDescriptor;
}

void ControllerMidiControl::AddMidiLearnListener(IMidiLearnListener* listener)
{
    mState->mLearnListeners.push_back(listener);
}

bool ControllerMidiControl::IsParamMidiAssignable(std::int32_t paramId) const
{
    if (paramId < 0)
        return false;
    const auto id = static_cast<std::uint32_t>(paramId);
    return !IsInternalParamId(id) && (DescriptorOf(id).mFlags & ParameterDescriptor::kMidiAssignable) != 0;
}

void ControllerMidiControl::SetLastSelectedParameterId(std::int32_t paramId, bool remove, bool toggleLearn)
{
    if (paramId == GetMidiLearnParamId() && paramId != -1 && IsMidiLearnOn())
    {
        SelectParamForLearn(-1, false);
        if (mRecords.mOutputHWManager != nullptr)
            mRecords.mOutputHWManager->ResendBoundValues();
        return;
    }

    const auto id = static_cast<std::uint32_t>(paramId);
    std::uint32_t assignMode = kNoParam;
    const bool hasAssignMode = mRecords.mSlotEngines.GetInternalParamId(kGeneralMapAssignMode, 0, assignMode);
    if (hasAssignMode && assignMode == id)
        return;
    // While the macro assignment is on, the selected control fills the edited macro's next
    // row, or the single row of the assignment's target.
    if (ParamMappingMgr* mappings = mRecords.mParamMappingMgr.get();
        paramId >= 0 && hasAssignMode && mappings != nullptr && mappings->Assignment().CanBeDestination(id))
    {
        const std::optional<float> mode = GetParamFloatInContext(assignMode, mRecords.mSlotEngines.Context(0));
        const std::int32_t target = mappings->Assignment().GetAssignTarget();
        if (mode && *mode >= 0.5f)
        {
            if (target == -1 || DescriptorOf(static_cast<std::uint32_t>(target)).mMappingCount > 1 ||
                mappings->Assignment().MapsToMacro(target))
                mappings->Assignment().AssignToSelectedMacro(paramId);
            else
            {
                mappings->Assignment().AssignToTarget(paramId);
                mappings->Assignment().SetMappingFlagParam(false);
            }
        }
    }

    const ParameterDescriptor& descriptor = DescriptorOf(id);
    if ((descriptor.mFlags & ParameterDescriptor::kMidiAssignable) == 0)
        return;
    if (paramId < 0)
    {
        CLog::LogParts("midi", CLog::kError,
                       "SetLastSelectedParameterId::Framework does not allow to perform MIDI assignment on a internal "
                       "parameter ",
                       descriptor.mName);
        return;
    }
    if (toggleLearn && remove == IsMidiLearnOn())
        SetMidiLearn(!remove);
    if (!IsMidiLearnOn())
        return;
    if (remove)
        SetMidiAssignment(paramId, -1, -1, 0, true);
    else
        SelectParamForLearn(paramId, false);
}
} // namespace Quilvane::WrapperLib

// ---------------------------------------------------------------------------
// The controller's answers to the processing path about MIDI controllers: the
// current configuration's assignment of a controller, the takeover decision
// of each value, the learn mode, and the takeover memory's reset when the
// transport starts. These run on the thread that processes a slot: they read
// the controller's state and write only the takeover memory, which no other
// thread touches; nothing here allocates, locks or logs. Assignments are read
// from the configuration's published table, never from the cells the message
// thread edits. The host's helper-parameter road keeps a takeover memory of its
// own on the thread that handles those changes. The transport start asks that
// one to start over; a change of the current configuration asks both.

namespace Quilvane::WrapperLib
{
bool ControllerMidiControl::LookupMidiAssignment(std::int32_t controller, std::int32_t channel,
                                                 MidiAssignment& out) const
{
    if (!mLookupEnabled.load(std::memory_order_acquire))
        return false;
    MidiAssignmentEntry entry;
    // The current configuration and the hardware controller's fallback, in their order of priority.
    if (!LookupPublished(controller, channel, true, entry))
        return false;
    out.mParamId = static_cast<std::int32_t>(entry.mParamId);
    out.mEnabled = entry.mEnabled;
    out.mMinimum = static_cast<float>(entry.mMinimum) / 127.0f;
    out.mMaximum = static_cast<float>(entry.mMaximum) / 127.0f;
    out.mRelative = entry.mRelative;
    out.mTakeoverMode = entry.mTakeoverMode == MidiTakeoverMemory::kGlobal
                            ? mState->mGlobalTakeoverMode.load(std::memory_order_relaxed)
                            : entry.mTakeoverMode;
    out.mController = controller;
    out.mChannel = channel;
    return true;
}

bool ControllerMidiControl::ApplyMidiTakeover(const MidiAssignment& assignment, std::int32_t mode, float incoming,
                                              float current, float& out)
{
    return mState->mTakeover.Apply(0, assignment.mController, assignment.mChannel, mode, incoming, current,
                                   assignment.mMinimum, assignment.mMaximum, out);
}

bool ControllerMidiControl::IsMidiAssignMode() const
{
    // "MIDI Assign" at 0.5 or more: its value is mirrored in the learn flag.
    return mState->mLearnOn.load(std::memory_order_relaxed);
}

void ControllerMidiControl::ResetMidiTakeoverMemory()
{
    mState->mTakeover.Reset();
    mState->mHostTakeover.RequestReset();
}

void ControllerMidiControl::OnCurrentConfigReplaced()
{
    mState->mTakeover.RequestReset();
    mState->mHostTakeover.RequestReset();
}

void ControllerMidiControl::SetTransportRunning(bool running)
{
    mState->mTakeover.SetTransportRunning(running);
}

std::string ControllerMidiControl::GetParamName(std::int32_t paramId) const
{
    return DescriptorOf(static_cast<std::uint32_t>(paramId)).mName;
}

void ControllerMidiControl::ResetMidiControllerParam()
{
    std::uint32_t id = 0;
    if (mRecords.mSlotEngines.GetReservedInternalParamId(IControllerFace::kTableCMidiController, 0, id))
        mFace.SetParamData(2, id, ParamValue(0.0f));
}

void ControllerMidiControl::StartLearnFeed()
{
    if (mLearnFeed == nullptr)
        mLearnFeed =
            std::make_unique<ControllerLearnFeed>(mFace, *this, GetLearnRecords(), mRecords.mParamMappingMgr.get());
}

JuceQuilvaneLib::IMidiConfigAccess* ControllerMidiControl::GetMidiConfigAccess()
{
    if (mMidiConfigFeed == nullptr)
        mMidiConfigFeed = std::make_unique<ControllerMidiConfigFeed>(
            mFace, *this, *this, [this](std::int32_t paramId) { return GetParamName(paramId); },
            [this] {
                std::vector<std::int32_t> ids;
                const auto& hostParameters = mFace.HostParams().GetHostParameters();
                for (std::int32_t index = 0; index < hostParameters.getParameterCount(); ++index)
                    if (const VstParam* parameter = hostParameters.getParameterByIndex(index))
                        ids.push_back(static_cast<std::int32_t>(parameter->getId()));
                return ids;
            });
    return &mMidiConfigFeed->Access();
}

bool ControllerMidiControl::RestoreConfigFromText(const std::string& text)
{
    if (!SetCurrentConfigFromXml(text))
        return false;
    // An open MIDI page shows the restored configuration at once.
    if (mMidiConfigFeed != nullptr)
        mMidiConfigFeed->Access().SyncCells();
    return true;
}
} // namespace Quilvane::WrapperLib
