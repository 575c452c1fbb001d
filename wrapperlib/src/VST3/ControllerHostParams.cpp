// The host's parameters and what reaches them: automation (`setParamNormalized`),
// the host's reads, the edit gestures of widgets and hardware, the road of one
// value on the message thread and the direct forwarding of a value to the
// engine; the parameter objects of a slot (built from the instrument's
// descriptor set, or removed for instrument 0) and the release of the host's
// parameters; the answers about units; and the listener registrations of
// widgets, actions and macros, each GUI controller drawing its own
// change-source number. ControllerHostParams owns the host parameter
// containers, the listener registry, the values other threads leave for the
// message thread and the ids of the edit gestures; it broadcasts a slot's
// values to their listeners and groups slot 0's host parameters. BaseController
// keeps its faces and forwards here (ControllerSlotServices.cpp).

#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerProcessorHosting.h"
#include "VST3/ControllerHardwareOutputs.h"

#include "Macros/MacroContentPanel.h"
#include "Macros/ParamMappingMgr.h"
#include "Midi/MidiConfigManager.h"
#include "Midi/OutputHWManager.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/GuiParamController.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"
#include "Processing/ScopedTiming.h"
#include "Undo/UndoSystem.h"
#include "VST3/ControllerMidiState.h"
#include "Params/HostDetection.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/IControllerFace.h"
#include "VST3/IReservedIds.h"
#include "VST3/IHostParamsHost.h"
#include "VST3/PendingParamValues.h"
#include "VST3/ReservedParameters.h"
#include "VST3/SlotData.h"
#include "VST3/Accessibility.h"
#include "Processing/MessageThreadCall.h"

#include "CLog.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerSlotPreferences.h"
#include "VST3/ControllerStateStore.h"
#include "Preset/PresetManager.h"

#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace
{
/** Whether an edit from this source may open or close an undo gesture. */
bool SourceAllowsUndoGesture(std::int32_t source, std::uint64_t flags)
{
    return (source == 3 && (flags & 0x4000) == 0) || source == 5 || source == 9 || source == 10 ||
           (source >= 11 && (flags & 0x2000) == 0);
}

// Change sources with a role on the road of a value.
constexpr std::int32_t kSourceHost = 0;
constexpr std::int32_t kSourceSilent = 1;
constexpr std::int32_t kSourceController = 2;
constexpr std::int32_t kSourceEngine = 3;
constexpr std::int32_t kSourceSilentRestore = 4;
constexpr std::int32_t kSourceMidi = 5;
constexpr std::int32_t kSourceHardwarePosition = 6;
constexpr std::int32_t kSourcePresetLoading = IHostParamsHost::kSourcePresetLoading;
constexpr std::int32_t kSourceMacroDriven = 9;
constexpr std::int32_t kSourceHostGesture = 10;
/** The general parameter of the macro the panel edits ("Macro Edited"). */
constexpr std::int32_t kGeneralMacroEdited = 14;
/** The general parameter "PresetLoading" that frames a part's broadcast. */
constexpr std::int32_t kGeneralPresetLoadingMark = 4;

/** Sources that neither notify nor record (1, 4) or only notify (8). */
bool IsQuietSource(std::int32_t source)
{
    return source == kSourceSilent || source == kSourceSilentRestore || source == kSourcePresetLoading;
}

// Behaviour flags read on the road.
constexpr std::uint64_t kFlagsCountingForModified = 0x7;
constexpr std::uint64_t kFlagNeverModifies = 0x8;
constexpr std::uint64_t kFlagKeptInPreferences = 0x4;
constexpr std::uint64_t kFlagAlwaysSent = 0x80;
// Program flags (the host's flag word).
constexpr std::int32_t kProgramKeepsHostRole = 0x1;
constexpr std::int32_t kProgramChangeParam = 0x8000;
// Macro-role flags.
constexpr std::uint64_t kMacroRoles = 0x3ff;
constexpr std::uint64_t kMacroTarget = 0x1;
constexpr std::uint64_t kMacroLinkRoles = 0x198;
constexpr std::uint64_t kMappedValueRoles = 0x20 | 0x40;
constexpr std::uint64_t kMacroNameRole = 0x200;

// Reserved ids the road reads.
constexpr std::int32_t kInternalMidiChannel = 5;
constexpr std::int32_t kInternalMidiControllerName = 8;
constexpr std::size_t kHelperPitchBend = 0;
constexpr std::size_t kHelperModWheel = 6;
constexpr std::int32_t kMidiHelperControllers = 130;
constexpr float kKeyboardVelocity = 100.0f / 127.0f;

/** A macro target bound to its own macro: the host hears of it through the macro. */
bool IsOwnMacroTarget(const ParameterDescriptor& descriptor)
{
    return (descriptor.mMappingFlags & kMacroTarget) != 0 && descriptor.mMappingCount == 1 &&
           descriptor.mMappedSlot == -1;
}
} // namespace

namespace
{
/** The item texts of a descriptor (null for none). */
const std::vector<std::string>* ItemsOf(const ParameterDescriptor& descriptor)
{
    return descriptor.mItemList != nullptr ? &descriptor.mItemList->mTexts : nullptr;
}
} // namespace

namespace
{
/** Logs the check failure of an id that names no parameter. */
void LogMissingParam(const char* idName, const char* indexName, std::uint32_t id, const char* function)
{
    CLog::LogParts("internal", CLog::kError, "[LOG] ## ", idName, " = ", id, "\n", "[LOG] ## ", indexName, " = ",
                   id & ~kInternalParamFlag, "\n", "wrapperlib/src/VST3/BaseController", ":", __LINE__, " [", function,
                   "] ");
}
} // namespace

static_assert(IHostParamsHost::kSlots == static_cast<std::size_t>(IControllerFace::kSlotCount));

struct ControllerHostParams::Records
{
    /** Slot 0's host parameters. */
    HostParameterContainer mVstParameters;
    /** Slot 0's alternate host parameters, filled while a preset loads into the alternates. */
    HostParameterContainer mAltVstParameters;
    ParamListenerRegistry mListenerRegistry;
    /** Host automation, MIDI controller values and note activity from other threads,
        taken by the message listener's passes. */
    PendingParamValues mPendingValues;
    /** Taken by host threads for the MIDI road of setParamNormalized (helper and
        program-change parameters), whose decoders and preset selections are one per controller. */
    std::mutex mHostMidiRoadMutex;
};

ControllerHostParams::ControllerHostParams(IControllerFace& face, IHostParamsHost& host, ControllerMidiControl& midi,
                                           const ControllerLifecycle& lifecycle,
                                           JuceQuilvaneLib::MidiConfigManager& configs,
                                           Steinberg::Vst::EditController& hostEdits,
                                           ControllerSlotPreferences& preferences)
    : mFace(face), mHost(host), mMidi(midi), mLifecycle(lifecycle), mConfigs(configs), mHostEdits(hostEdits),
      mPreferences(preferences), mRecords(new Records)
{
}

ControllerHostParams::~ControllerHostParams()
{
    delete mRecords;
}

void ControllerHostParams::SetSlotActive(std::int32_t slotNumber, std::int32_t instrumentIndex)
{
    std::uint32_t first = 0;
    if (slotNumber < 1 || slotNumber > IControllerFace::kSlotCount ||
        !mHost.SlotEngines().GetInternalParamId(2, 0, first))
        return;
    const float value = instrumentIndex != 0 ? 1.0f : 0.0f;
    CLog::LogParts("audio_engine", CLog::kNotice, "[Controller] set param SlotActive to ", value, " on slot ",
                   slotNumber);
    // The table holds two consecutive "SlotActive" parameters: slot numbers beyond them have none.
    if (slotNumber - 1 < kReservedTableA[2].mCount)
        SetParamDataNow(kSourceController, first + static_cast<std::uint32_t>(slotNumber - 1), ParamValue(value));
}

std::vector<ParameterGroup> ControllerHostParams::ParameterGroups()
{
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
        static_cast<std::uint32_t>(mHost.SlotEngines().RecordInUse(0).mInstrumentIndex));
    if (set == nullptr)
        return {};
    return GetParameterGroups(*set, static_cast<std::size_t>(GetHostParameters().getParameterCount()));
}

HostParameterContainer& ControllerHostParams::GetHostParameters()
{
    return mRecords->mVstParameters;
}

HostParameterContainer& ControllerHostParams::GetAlternateHostParameters()
{
    return mRecords->mAltVstParameters;
}

ParamListenerRegistry& ControllerHostParams::GetListenerRegistry()
{
    return mRecords->mListenerRegistry;
}

PendingParamValues& ControllerHostParams::GetPendingParamValues()
{
    return mRecords->mPendingValues;
}

const PendingParamValues& ControllerHostParams::GetPendingParamValues() const
{
    return mRecords->mPendingValues;
}

VstParam* ControllerHostParams::GetParameter(std::uint32_t id)
{
    if (id == kInvalidParamId || IsInternalParamId(id))
        return nullptr;
    const std::uint32_t slot = SlotOfParamId(id);
    if (slot >= static_cast<std::uint32_t>(IControllerFace::kSlotCount))
        return nullptr;
    if (slot == 0)
        return mRecords->mVstParameters.getParameterByIndex(static_cast<std::int32_t>(id));
    const SlotRecord& record = mHost.SlotEngines().RecordInUse(static_cast<std::int32_t>(slot));
    const std::uint32_t index = IndexOfParamId(id);
    return index < record.mParameters.size() ? record.mParameters[index].get() : nullptr;
}

double ControllerHostParams::GetParamNormalized(std::uint32_t tag)
{
    // The host asks from its own threads: it reads the parameter's host copy,
    // never the value the message thread is changing.
    const VstParam* parameter = GetParameter(tag);
    return parameter != nullptr ? parameter->GetHostValue() : 0.0;
}

std::int32_t ControllerHostParams::SetParamNormalized(std::uint32_t tag, double value)
{
    if (mHost.IsPresetLoading())
    {
        CLog::LogParts("parameters", CLog::kInfo, "Preset is loading : do not process host event.");
        return kResultFalse;
    }
    CLog::LogParts("parameters", CLog::kInfo, "Controller::setParamNormalized(cc:", tag, ") ", value);
    if (std::isnan(value) || value < 0.0 || value > 1.0)
        return std::isnan(value) || value == -1.0 ? kResultOk : kResultFalse;
    try
    {
        // The MIDI road: controllers the host maps to the helper and program-change parameters.
        // Its state (the controller decoders, the takeover, the browser's selections) is one per
        // controller: host threads take the road in turn. The message thread never takes it. A
        // MIDI learn heard on the road is queued for the message thread and the road goes on
        // without waiting for it (ControllerMidiControl::OnMidiControllerReceived).
        std::unique_lock<std::mutex> midiRoad(mRecords->mHostMidiRoadMutex, std::defer_lock);
        if ((mMidi.IsMidiHelperId(tag) || mMidi.ProgramChangeChannel(tag)) && !IsMessageThread())
            midiRoad.lock();
        if (mMidi.IsMidiHelperId(tag))
            return mMidi.HandleMidiHelperParam(tag, value);
        if (mMidi.HandleProgramChange(tag, mMidi.GetState().mMidiInputChannel, static_cast<float>(value)))
            return kResultOk;
        // The host now drives the parameter itself: the helpers of its controllers start over.
        // The host's thread reads the published cells: the message thread may be replacing
        // the configuration meanwhile (a restored state, another configuration chosen).
        for (const auto& [controller, channel] : mConfigs.GetConfig(0).PublishedPairsOf(tag))
        {
            CLog::LogParts("midi", CLog::kInfo, "setParamNormalized", "[", 2653, "] Unassigned param id ", tag, " cc ",
                           controller, " chan ", channel);
            const std::uint32_t helper = mMidi.GetFirstMidiHelperId() +
                                         static_cast<std::uint32_t>(channel * kMidiHelperControllers + controller);
            mFace.SetParamData(kSourceHost, helper, ParamValue(-1.0f));
        }

        // Off the message thread only the host's copy of the value may be read or written:
        // the value itself belongs to the message thread, which applies the change.
        const bool onMessageThread = IsMessageThread();
        VstParam* parameter = GetParameter(tag);
        const double current = onMessageThread || parameter == nullptr ? static_cast<double>(mFace.GetParamFloat(tag))
                                                                       : parameter->GetHostValue();
        if (current == value)
        {
            CLog::LogParts("parameters", CLog::kInfo, " setParamNormalized ", tag, "] IGNORED (equal value) ", value);
            return kResultOk;
        }
        if (IsUnderEdition(static_cast<std::int32_t>(tag)))
        {
            CLog::LogParts("parameters", CLog::kInfo, " setParamNormalized ", tag, "] IGNORED (param under edition) ",
                           value);
            return kResultOk;
        }
        if (parameter == nullptr)
            return kResultFalse;
        // The host reads its value back at once: its copy holds it before the listeners
        // hear of it (on the message thread).
        if (onMessageThread)
            parameter->SetNormalizedAndMirror(value);
        else
            parameter->SetHostValue(value);
        mFace.SetParamData(kSourceHost, tag, ParamValue(static_cast<float>(value)));
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("internal", CLog::kError, "assert fail  => ", error.what(), "\n", "at file : ", "BaseController",
                       ":", 2676);
    }
    catch (...)
    {
        CLog::LogParts("internal", CLog::kError, "assert fail  => ", "\n", "at file : ", "BaseController", ":", 2680);
    }
    return kResultFalse;
}

// ---------------------------------------------------------------------------
// The road of one value (on the message thread)

bool ControllerHostParams::SetParamDataNow(std::int32_t source, std::uint32_t id, ParamValue&& value)
{
    const std::uint32_t slot = SlotOfParamId(id);
    if (slot >= static_cast<std::uint32_t>(IControllerFace::kSlotCount))
    {
        CLog::LogParts("internal", CLog::kError, "GetSlotIdFromParamId", " out of range slot id ", "\n", "[LOG] ## ",
                       "outSlotId", " = ", slot, "\n", "[LOG] ## ", "mSlotNb", " = ", IControllerFace::kSlotCount);
        return false;
    }
    // Always the current records: a preset loading into the alternates does not see this change.
    const SlotData context = mHost.SlotEngines().RecordContext(static_cast<std::int32_t>(slot), false);
    SlotRecord& record = *context.mSlot;
    BaseParameter* parameter = WrapperLib::FindParamInterface(id, context);
    if (parameter == nullptr)
        return false;
    const ParameterDescriptor& descriptor = mHost.GetDescriptorProxy().GetDescriptor(
        static_cast<std::uint32_t>(record.mInstrumentIndex), SlotFreeParamId(id));
    const std::uint64_t flags = descriptor.mFlags;
    const auto signedId = static_cast<std::int32_t>(id);

    // The host's gesture around a change of source 10, closed on every way out.
    struct HostGesture
    {
        Steinberg::Vst::EditController& mEdits;
        std::uint32_t mId;
        bool mOpen;
        ~HostGesture()
        {
            if (mOpen)
                mEdits.endEdit(static_cast<Steinberg::Vst::ParamID>(mId));
        }
    } gesture{mHostEdits, id, source == kSourceHostGesture};
    if (gesture.mOpen)
        mHostEdits.beginEdit(static_cast<Steinberg::Vst::ParamID>(id));

    // The value must be of the parameter's kind and fit its size. A refused value leaves no
    // trace, not even an undo step that would apply it again.
    const bool tooLarge = value.GetSize() > descriptor.GetDataSize() && !descriptor.IsVariableSize();
    if (tooLarge)
        CLog::LogParts("parameters", CLog::kError, "parameter value size set (", value.GetSize(),
                       ") is bigger than the param data descriptor size (", descriptor.GetDataSize(), ") ",
                       descriptor.mName);
    if (value.IsData() != descriptor.IsData())
        CLog::LogParts("parameters", CLog::kError, "Invalid parameter type ", descriptor.mName);
    if (tooLarge || value.IsData() != descriptor.IsData())
        return false;
    if (!IsQuietSource(source))
        mHost.StateStore().RecordUndoableChange(source, id, value, false);

    // Pro Tools reports program changes as engine values.
    if (mLifecycle.Facts().mHostKind == HostDetection::kKindProTools && source == kSourceEngine &&
        (descriptor.mVstFlags & kProgramChangeParam) != 0)
    {
        mMidi.HandleProgramChange(id, mMidi.GetState().mMidiInputChannel, value.GetFloat());
        return true;
    }

    // The parameter the host automates, for the changes this one causes.
    if (source == kSourceHost && signedId >= 0 && mParamIdAutomation == -1)
    {
        CLog::LogParts("parameters", CLog::kInfo, "Set mParamIdAutomation to ", signedId);
        mParamIdAutomation = signedId;
    }
    struct AutomationMarker
    {
        std::int32_t& mParamIdAutomation;
        std::int32_t mId;
        bool mHostSource;
        ~AutomationMarker()
        {
            if (mHostSource && mParamIdAutomation == mId)
            {
                CLog::LogParts("parameters", CLog::kInfo, "Reset mParamIdAutomation to -1");
                mParamIdAutomation = -1;
            }
        }
    } automation{mParamIdAutomation, signedId, source == kSourceHost};

    // The preset-modified mark (a position report changes nothing).
    if (mFace.GetPresetManager() != nullptr && !IsQuietSource(source) && source != kSourceHardwarePosition &&
        (source != kSourceEngine || descriptor.mUpdatePresetChangeFromEngine) && (flags & kFlagNeverModifies) == 0 &&
        (flags & kFlagsCountingForModified) != 0 && !mHost.IsPresetLoading() &&
        !mFace.GetPresetManager()->mLoadingPart.load() && !mLifecycle.IsInitialising() &&
        !mHost.IsApplyingPresetData() && (source == kSourceHost || !(parameter->GetValue() == value)))
    {
        bool slotLoading = false;
        for (const SlotRecord& each : mHost.SlotEngines().Slots())
            slotLoading = slotLoading || each.mLoading;
        if (!slotLoading)
            mFace.GetPresetManager()->SetPresetModified(static_cast<std::int32_t>(slot), -1);
    }

    // Apply: a hardware position report only tells the listeners.
    if (source == kSourceHardwarePosition)
    {
        mRecords->mListenerRegistry.Notify(id, value, source);
        return false;
    }
    const ParamValue applied = value;
    const float number = applied.IsFloat() ? applied.GetFloat() : 0.0f;
    parameter->UpdateValue(std::move(value), source,
                           source == kSourceSilent || source == kSourceSilentRestore ? BaseParameter::kNotifyNever
                                                                                     : BaseParameter::kNotifyAlways);

    // Linked parts take the edit over as their transfer parameter.
    if (!mHost.SlotEngines().Slots()[0].mTransferMode)
    {
        bool transferred[2] = {false, false};
        float transferValue = 0.0f;
        for (std::int32_t part = 1; part <= 2; ++part)
            if (mHost.SlotEngines().Slots()[static_cast<std::size_t>(part)].mTransferMode)
                transferred[part - 1] = TransferToLinkedPart(part, descriptor.mName, transferValue);
        if (transferred[0] || transferred[1])
        {
            const std::string text = descriptor.mName + ":\n" +
                                     (transferred[0] && transferred[1] ? "Part 1 & 2 : "
                                      : transferred[0]                 ? "Part 1 "
                                                                       : "Part 2 ") +
                                     (transferValue == 1.0f ? "On" : "Off");
            if (mHost.HardwareOutputs().GetOutputHWManager() != nullptr)
                mHost.HardwareOutputs().GetOutputHWManager()->SendDisplayText(text, false);
            WrapperLib::Accessibility::Announce(text);
        }
    }

    // A new MIDI input channel: what sounds on the old one stops.
    std::uint32_t midiChannel = 0;
    if (source > kSourceHostGesture &&
        mFace.ReservedIds().GetReservedInternalParamId(kInternalMidiChannel, 0, midiChannel) && id == midiChannel)
    {
        const InstrumentParamDescArray::Lookup soundsOff = InstrumentParamDescArray::GetInstance()->FindParamIdByName(
            static_cast<std::uint32_t>(mHost.SlotEngines().Slots()[0].mInstrumentIndex), "VST3_CtrlAllSoundsOff");
        if (soundsOff.second)
        {
            SetParamDataNow(kSourceController, ParamIdInSlot(soundsOff.first, 0), ParamValue(1.0f));
            SetParamDataNow(kSourceController, ParamIdInSlot(soundsOff.first, 0), ParamValue(0.0f));
        }
        for (std::int32_t note = 0; note < 128; ++note)
            SetNoteParameter(note, false, false);
    }

    // Another macro chosen by the musician or the host: none of its rows is the assignment's
    // target, and the open panel shows its rows.
    if (source > kSourceHostGesture)
        if (ParamMappingMgr* mapper = mHost.FindParamMappingMgr();
            mapper != nullptr &&
            mFace.ReservedIds().GetGeneralParamId(kGeneralMacroEdited, 0) == std::optional<std::uint32_t>(id))
        {
            mapper->Assignment().PublishAssignTarget(-1);
            if (mapper->mMacroContentPanel != nullptr)
                mapper->mMacroContentPanel->UpdateDestinationRows();
        }

    // Another hardware controller: the hardware rows follow its layout.
    if (std::uint32_t controllerName = 0;
        mFace.ReservedIds().GetReservedInternalParamId(kInternalMidiControllerName, 0, controllerName) &&
        id == controllerName)
        if (ParamMappingMgr* mapper = mHost.FindParamMappingMgr())
            mapper->OnHardwareControllerChanged(source);

    // The edited part's tab and the hardware part buttons.
    if (applied.IsFloat())
        if (ParamMappingMgr* mapper = mHost.FindParamMappingMgr())
            mapper->SlotButtons().OnSlotParamChanged(id, number, source);

    // Macro roles.
    const std::uint64_t roles = descriptor.mMappingFlags;
    if ((roles & kMacroRoles) != 0 && !IsQuietSource(source) && source != kSourceMacroDriven)
    {
        using Role = ParamMappingMgr::ChangeRole;
        ParamMappingMgr& mapper = *mHost.FindParamMappingMgr();
        if ((roles & kMacroTarget) != 0)
            mapper.OnParamChange(descriptor.mMappingCount == 1 ? Role::kMacro : Role::kMacroTarget, id, number, source);
        if ((roles & kMacroLinkRoles) != 0)
            mapper.OnParamChange(Role::kMacroLink, id, number, source);
        if ((roles & kMappedValueRoles) != 0)
        {
            // A row's base or current value set by a hand moves the row's destination (not
            // the source the row belongs to); a parameter of that role outside every row
            // stands for the parameter it names.
            mapper.OnParamChange(Role::kMappedValue, id, number, source);
            if (!applied.IsFloat() || !mapper.ApplyRowValueEdit(source, id, number))
            {
                const InstrumentParamDescArray::Lookup mapped =
                    InstrumentParamDescArray::GetInstance()->FindParamIdByName(
                        static_cast<std::uint32_t>(record.mInstrumentIndex), descriptor.mMappableParam);
                const std::uint32_t mappedId = mapped.second ? ParamIdInSlot(mapped.first, slot) : kInvalidParamId;
                if (mappedId != kInvalidParamId && mappedId != id)
                    SetParamDataNow(source, mappedId, ParamValue(applied));
            }
        }
        if ((roles & kMacroNameRole) != 0)
            mapper.OnParamChange(Role::kMacroName, id, number, source);
    }

    // A hardware control (a source of one row), moved here by whatever hand: the processing
    // side's copy, which its takeover reads, takes the value too. The processor never
    // receives the control, so nothing else would tell it.
    if (applied.IsFloat() && (roles & ParameterDescriptor::kMappable) != 0 && descriptor.mMappingCount == 1)
        if (ProcessDataManager* processing = mHost.ProcessorHosting().GetProcessDataManager())
            processing->StoreSlotValue(id, number);

    // A destination moved by another hand, in any part: its base follows, so that the rows on it
    // give it back from there, and so do the hardware controls that drive it.
    if (applied.IsFloat())
        if (ParamMappingMgr* mapper = mHost.FindParamMappingMgr())
            mapper->OnParamValueChanged(id, number, source);

    // Sending: to the host for slot 0, straight to the engine otherwise.
    bool engineClass = source == kSourceController || source == kSourceMacroDriven || source >= kSourceHostGesture;
    if (mLifecycle.Facts().mHostKind == HostDetection::kKindFruityLoops)
    {
        const auto isHelperOf = [&](std::size_t kind) {
            for (const MidiHelperEntry& entry : mHost.SlotEngines().ReservedTables(false).mMidiHelpers[kind])
                if (entry.mPresent && entry.mIndex == id)
                    return true;
            return false;
        };
        engineClass = engineClass || source == kSourceMidi ||
                      (source == kSourceHost && (descriptor.mVstFlags & kProgramKeepsHostRole) == 0 &&
                       (isHelperOf(kHelperPitchBend) || isHelperOf(kHelperModWheel)));
    }
    const bool sent = (flags & kFlagAlwaysSent) != 0 || (mLifecycle.IsInitialized() && engineClass);
    if ((sent || source == kSourceEngine) && mLifecycle.IsInitialized() && (flags & kFlagKeptInPreferences) != 0)
        mPreferences.SaveSlotPreferences(static_cast<std::int32_t>(slot), id);
    if (!sent)
        return true;
    if (slot == 0 && signedId >= 0)
    {
        SendToHost(id, descriptor, applied);
        return true;
    }
    if (source > kSourceHostGesture && slot != 0 && mHost.FindParamMappingMgr()->HasMappedTargets(id))
        return true;
    if (mHost.ProcessorHosting().GetPlugInsManager() != nullptr)
    {
        std::vector<SlotEntry>& entries = mHost.ProcessorHosting().GetPlugInsManager()->GetMainSlots();
        if (slot >= entries.size() || entries[slot].mBindingPending)
            return true;
    }
    if (const std::optional<float> substitute = record.mEngineCache.FindSubstitute(id))
        SendParamToEngine(id, ParamValue(*substitute));
    else
        SendParamToEngine(id, applied);
    return true;
}

void ControllerHostParams::SendToHost(std::uint32_t id, const ParameterDescriptor& descriptor,
                                      const ParamValue& applied)
{
    const auto signedId = static_cast<std::int32_t>(id);
    const float number = applied.IsFloat() ? applied.GetFloat() : 0.0f;
    if (mLifecycle.Facts().mHostKind == HostDetection::kKindProTools && mParamIdAutomation != -1 &&
        mParamIdAutomation != signedId)
    {
        CLog::LogParts("parameters", CLog::kWarning, "dont performEdit ", id, " (", descriptor.mName,
                       ") during parameter ", mParamIdAutomation, " automation. Send directly to the processor.");
        SendParamToEngine(id, applied);
    }
    else if (!IsOwnMacroTarget(descriptor))
    {
        mParamIdSentToHost = signedId;
        CLog::LogParts("parameters", CLog::kNotice, "[performEdit] ", id, " ", descriptor.mName);
        const Steinberg::tresult result = mHostEdits.performEdit(id, number);
        mParamIdSentToHost = -1;
        if (result != Steinberg::kResultOk && !mLifecycle.IsInitialising())
            CLog::LogParts("message", CLog::kWarning, "could not send vst param perform edit : id ", id, " name ",
                           descriptor.mName, " value ", number);
    }
}

void ControllerHostParams::SendHostEdit(std::uint32_t id)
{
    // Slot 0's host parameters only: a part's values reach its engine from the controller.
    if (SlotOfParamId(id) != 0 || !mLifecycle.IsInitialized() || mHost.IsApplyingPresetData())
        return;
    BaseParameter* parameter = mFace.FindParameter(id);
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return;
    const ParameterDescriptor& descriptor = mHost.GetDescriptorProxy().GetDescriptor(
        static_cast<std::uint32_t>(mHost.SlotEngines().Slots()[0].mInstrumentIndex), SlotFreeParamId(id));
    // A gesture of its own, unless the host already hears one on this parameter.
    const bool open = !IsUnderEdition(static_cast<std::int32_t>(id));
    if (open)
        mHostEdits.beginEdit(static_cast<Steinberg::Vst::ParamID>(id));
    SendToHost(id, descriptor, parameter->GetValue());
    if (open)
        mHostEdits.endEdit(static_cast<Steinberg::Vst::ParamID>(id));
}

namespace
{
/** Whether the controller's one gesture is open on a parameter other than `id`: the host then
    hears a gesture of `id` beside it (the host keeps its gestures per parameter), and the
    controller's stays with the one open, ended by that one's own end. */
bool IsAnotherGestureOpen(std::int32_t underEdition, std::uint32_t id)
{
    return underEdition != -1 && underEdition != static_cast<std::int32_t>(id);
}
} // namespace

void ControllerHostParams::BeginMappingEdit(std::int32_t source, std::uint32_t id)
{
    if (!IsAnotherGestureOpen(mParamIdUnderEdition, id))
        mFace.BeginEdit(source, static_cast<std::int32_t>(id));
    else if (static_cast<std::int32_t>(id) >= 0 && SlotOfParamId(id) == 0)
        mHostEdits.beginEdit(static_cast<Steinberg::Vst::ParamID>(id));
}

void ControllerHostParams::EndMappingEdit(std::int32_t source, std::uint32_t id)
{
    if (!IsAnotherGestureOpen(mParamIdUnderEdition, id))
        mFace.EndEdit(source, static_cast<std::int32_t>(id));
    else if (static_cast<std::int32_t>(id) >= 0 && SlotOfParamId(id) == 0)
        mHostEdits.endEdit(static_cast<Steinberg::Vst::ParamID>(id));
}

bool ControllerHostParams::IsEditGestureOpen(std::uint32_t id)
{
    return mParamIdUnderEdition == static_cast<std::int32_t>(id);
}

bool ControllerHostParams::TransferToLinkedPart(std::int32_t part, const std::string& name, float& transferred)
{
    const InstrumentParamDescArray::Lookup found = InstrumentParamDescArray::GetInstance()->FindParamIdByName(
        static_cast<std::uint32_t>(mHost.SlotEngines().Slots()[0].mInstrumentIndex),
        "SlotTransfer" + std::to_string(part) + "_" + name);
    if (!found.second)
        return false;
    const std::uint32_t id = ParamIdInSlot(found.first, 0);
    BaseParameter* parameter = mFace.FindParameter(id);
    if (parameter == nullptr)
        return false;
    transferred = 1.0f - parameter->GetValue().GetFloat();
    SetParamDataNow(kSourceController, id, ParamValue(transferred));
    return true;
}

void ControllerHostParams::SetNoteParameter(std::int32_t note, bool on, bool force)
{
    const std::optional<std::uint32_t> first = mFace.ReservedIds().GetGeneralParamId(kGeneralKeyboardNote1, 0);
    if (!first || note < 0 || note > 127)
        return;
    const std::uint32_t id = *first + static_cast<std::uint32_t>(note);
    BaseParameter* parameter = mFace.FindParameter(id);
    if (parameter == nullptr)
        return;
    if (parameter->GetValue().GetFloat() == 0.0f && !on && !force)
        return;
    mFace.BeginEdit(kSourceController, static_cast<std::int32_t>(id));
    SetParamDataNow(kSourceController, id, ParamValue(on ? kKeyboardVelocity : 0.0f));
    mFace.EndEdit(kSourceController, static_cast<std::int32_t>(id));
}

// ---------------------------------------------------------------------------
// Edit gestures

std::int32_t ControllerHostParams::ResolveHostEditParamId(std::uint32_t id)
{
    // Without macro roles a parameter stands for itself in the host's gestures.
    return static_cast<std::int32_t>(id);
}

bool ControllerHostParams::MayRecordUndoGesture(std::int32_t source, std::uint32_t id)
{
    const UndoSystem* undo = mFace.GetUndoSystem();
    if (!mHost.StateStore().IsUndoEnabled() || undo == nullptr || undo->IsBusy() || !undo->IsEnabled() ||
        mHost.IsApplyingPresetData())
        return false;
    const std::uint64_t flags = mHost.SlotEngines().DescriptorOf(id).mFlags;
    return (flags & 0x20) == 0 && (flags & 0x82) != 0 && SourceAllowsUndoGesture(source, flags);
}

void ControllerHostParams::BeginEdit(std::int32_t source, std::int32_t id)
{
    const std::int32_t hostId = ResolveHostEditParamId(static_cast<std::uint32_t>(id));
    if (hostId >= 0 && SlotOfParamId(static_cast<std::uint32_t>(hostId)) == 0 && !IsUnderEdition(hostId))
    {
        if (mParamIdUnderEdition != -1)
            CLog::LogParts("parameters", CLog::kError, "[BeginEdit] Currently editing param ", mParamIdUnderEdition,
                           " while receiving another param ", hostId);
        mParamIdUnderEdition = hostId;
        CLog::LogParts("parameters", CLog::kNotice, "[BeginEdit] ", id);
        mHostEdits.beginEdit(static_cast<Vst::ParamID>(hostId));
    }
    if (MayRecordUndoGesture(source, static_cast<std::uint32_t>(id)))
        mFace.GetUndoSystem()->BeginEdit(id);
}

void ControllerHostParams::BeginJointEdit(std::int32_t source, std::int32_t id)
{
    const std::int32_t hostId = ResolveHostEditParamId(static_cast<std::uint32_t>(id));
    if (hostId >= 0 && SlotOfParamId(static_cast<std::uint32_t>(hostId)) == 0 && !IsUnderEdition(hostId))
    {
        mJointEdits.push_back(hostId);
        CLog::LogParts("parameters", CLog::kNotice, "[BeginEdit] ", id, " (joint)");
        mHostEdits.beginEdit(static_cast<Vst::ParamID>(hostId));
    }
    if (MayRecordUndoGesture(source, static_cast<std::uint32_t>(id)))
        mFace.GetUndoSystem()->BeginEdit(id);
}

bool ControllerHostParams::IsUnderEdition(std::int32_t id) const
{
    return id == mParamIdUnderEdition || std::find(mJointEdits.begin(), mJointEdits.end(), id) != mJointEdits.end();
}

void ControllerHostParams::EndEdit(std::int32_t source, std::int32_t id)
{
    const std::int32_t hostId = ResolveHostEditParamId(static_cast<std::uint32_t>(id));
    const auto joint = std::find(mJointEdits.begin(), mJointEdits.end(), hostId);
    if (hostId >= 0 && joint != mJointEdits.end())
    {
        mJointEdits.erase(joint);
        CLog::LogParts("parameters", CLog::kNotice, "[EndEdit] ", hostId, " (joint)");
        mHostEdits.endEdit(static_cast<Vst::ParamID>(hostId));
    }
    else if (hostId >= 0 && SlotOfParamId(static_cast<std::uint32_t>(hostId)) == 0 && mParamIdUnderEdition != -1)
    {
        if (hostId != mParamIdUnderEdition)
            CLog::LogParts("parameters", CLog::kError, "[EndEdit] Trying to end parameter ", hostId,
                           " while the edited parameter is ", mParamIdUnderEdition);
        CLog::LogParts("parameters", CLog::kNotice, "[EndEdit] ", hostId);
        mHostEdits.endEdit(static_cast<Vst::ParamID>(hostId));
        mParamIdUnderEdition = -1;
    }
    if (MayRecordUndoGesture(source, static_cast<std::uint32_t>(id)))
        mFace.GetUndoSystem()->EndEdit(id);
}

// ---------------------------------------------------------------------------
// Engine forwarding

bool ControllerHostParams::SendParamToEngine(std::uint32_t id, const ParamValue& value)
{
    const auto name = [&] {
        BaseParameter* parameter = mFace.FindParameter(id);
        return parameter != nullptr ? parameter->GetName() : std::string();
    };
    if (mHost.ProcessorHosting().GetPlugInsManager() == nullptr ||
        mHost.ProcessorHosting().GetProcessDataManager() == nullptr ||
        !mHost.ProcessorHosting().GetProcessDataManager()->IsSetUp())
    {
        CLog::LogParts("parameters", CLog::kError, "Processor: could not process internal paramdata (id:", id,
                       ", name:", name(), ") PluginManager or ProcessDataMgr not initialized");
        return false;
    }
    const std::uint32_t slot = SlotOfParamId(id);
    // Floats go through the slot's input queue; data through the engine's message queue. A
    // key of the note parameters is no engine value: the manager plays its note.
    bool pushed = false;
    if (slot < static_cast<std::uint32_t>(IControllerFace::kSlotCount) && value.IsFloat() &&
        mHost.ProcessorHosting().GetProcessDataManager()->IsNoteParam(slot, id))
    {
        const float number = value.GetFloat();
        pushed = mHost.ProcessorHosting().GetProcessDataManager()->PushParamDataToProcessorFromUIThread(id, &number,
                                                                                                        sizeof number);
    }
    else if (slot < static_cast<std::uint32_t>(IControllerFace::kSlotCount))
    {
        // A value or data the engine does not take (the contents say so, or the
        // engine lacks it: the hardware display's text) has nowhere to go: it
        // stays with the controller.
        if (!mHost.SlotEngines().DescriptorOf(id).IsTransmitted())
            return true;
        if (value.IsFloat())
            pushed = mHost.ProcessorHosting().GetProcessDataManager()->GetSlotQueues(slot).PushParamInput(
                ParameterInputEntry{mHost.SlotEngines().RecordInUse(static_cast<std::int32_t>(slot)).mInstrumentIndex,
                                    static_cast<std::int32_t>(id), value.GetFloat()});
        else
            pushed = mHost.ProcessorHosting().GetProcessDataManager()->PushParamDataToProcessorFromUIThread(
                id, value.GetData(), static_cast<std::uint32_t>(value.GetSize()));
    }
    if (!pushed)
        CLog::LogParts("parameters", CLog::kError, "Processor: could not process internal paramdata (id:", id,
                       ", name:", name(), ")");
    return pushed;
}

// ---------------------------------------------------------------------------
// The parameter objects of a slot, the units and the listener registrations

bool ControllerHostParams::IsMidiHelperParam(std::uint32_t id) const
{
    if (id == kInvalidParamId || SlotOfParamId(id) >= kReservedSlotCount)
        return false;
    const ReservedParamTables& tables = mHost.SlotEngines().ReservedTablesInUse();
    for (const auto& kind : tables.MidiHelpersOf(SlotOfParamId(id)))
        for (const MidiHelperEntry& entry : kind)
            if (entry.mPresent && entry.mIndex == id)
                return true;
    return false;
}

void ControllerHostParams::ReleaseHostParameters()
{
    mRecords->mVstParameters.removeAll();
}

bool ControllerHostParams::CreateParameters(const SlotData& context, ReservedParamTables& reserved,
                                            std::uint32_t instrumentId)
{
    SlotRecord& record = *context.mSlot;
    const std::uint32_t slot = static_cast<std::uint32_t>(context.mSlotId);
    // The slot already holds this instrument's parameters: nothing to redo.
    if (instrumentId != 0 && static_cast<std::uint32_t>(record.mInstrumentIndex) == instrumentId &&
        !record.mInternalParameters.empty())
        return true;

    // Listeners of another slot's old parameters must not outlive them. The registry is
    // shared by the current and the alternate records: an alternate build leaves the
    // registrations of the current parameters alone.
    if (slot != 0 && !context.mAlternate)
        mRecords->mListenerRegistry.ClearSlot(slot);
    DestroyLastFirst(record.mInternalParameters);

    // An unknown instrument throws the map's out-of-range error here, before
    // anything of the host side is touched.
    const ParameterDescriptors* set =
        instrumentId != 0 ? &InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(instrumentId) : nullptr;
    if (set != nullptr)
    {
        ScopedTiming timing("Add internal params", CLog::kNotice);
        record.mInternalParameters.reserve(set->mInternalParamDescriptors.size());
        for (std::size_t index = 0; index < set->mInternalParamDescriptors.size(); ++index)
        {
            const ParameterDescriptor& d = set->mInternalParamDescriptors[index];
            record.mInternalParameters.emplace_back(MakeInternalParamId(slot, static_cast<std::uint32_t>(index)),
                                                    d.mName, d.IsList(), ItemsOf(d), d.mUnit, d.mDefaultValue,
                                                    &mRecords->mListenerRegistry);
        }
    }

    if (slot == 0)
        context.mVstParameters->removeAll();
    else
        DestroyLastFirst(record.mParameters);

    if (set != nullptr)
    {
        ScopedTiming timing("Add vst params", CLog::kNotice);
        if (slot != 0)
            record.mParameters.reserve(set->mVstParamDescriptors.size());
        for (std::size_t index = 0; index < set->mVstParamDescriptors.size(); ++index)
        {
            const ParameterDescriptor& d = set->mVstParamDescriptors[index];
            // A data default cannot be a host default: it reads as 0 with the data log.
            const float defaultValue = d.mDefaultValue.GetFloat();
            auto parameter =
                std::make_unique<VstParam>(MakeVstParamId(slot, static_cast<std::uint32_t>(index)), d.IsList(),
                                           d.mDisplayName.empty() ? d.mName : d.mDisplayName, d.mUnit, d.mVstFlags,
                                           defaultValue, ItemsOf(d), 0, d.mMapping, &mRecords->mListenerRegistry);
            // Only slot 0's parameters are the host's.
            if (slot == 0)
                context.mVstParameters->addParameter(std::move(parameter));
            else
                record.mParameters.push_back(std::move(parameter));
        }
        if (slot == 0)
            context.mVstParameters->setHostOrder(set->mHostOrder);
        reserved.Fill(slot, *set);
    }
    else
        reserved.ClearSlot(slot);

    record.mInstrumentIndex = static_cast<std::int32_t>(instrumentId);
    return true;
}

std::int32_t ControllerHostParams::GetUnitByBus(std::int32_t type, std::int32_t dir, std::int32_t busIndex,
                                                std::int32_t channel, std::int32_t& unitId)
{
    // Units 1 to 16 are the program units of the MIDI input's channels.
    if (type != Vst::kEvent || dir != Vst::kInput || busIndex != 0 || channel < 0 || channel > 15)
        return kResultFalse;
    unitId = channel + 1;
    return kResultOk;
}

bool ControllerHostParams::AddRegistration(std::uint32_t id, IParamListener& listener)
{
    const bool added = listener.mRegistrations.find(id) == listener.mRegistrations.end();
    if (added)
        mRecords->mListenerRegistry.AddListener(id, &listener);
    return added;
}

void ControllerHostParams::RemoveRegistration(std::uint32_t id, IParamListener& listener)
{
    const auto found = listener.mRegistrations.find(id);
    if (found != listener.mRegistrations.end() && found->second != nullptr)
        found->second->RemoveListener(id, &listener);
}

std::int32_t ControllerHostParams::RegisterController(std::uint32_t id, GuiParamController* controller)
{
    if (id != kInvalidParamId && controller != nullptr)
        AddRegistration(id, *controller);
    return mChangeSourceCounter++;
}

void ControllerHostParams::UnregisterController(std::uint32_t id, GuiParamController* controller)
{
    if (id == kInvalidParamId || controller == nullptr)
        return;
    if (mFace.FindParameter(id) == nullptr)
    {
        LogMissingParam("inParamId", "InternalParamIds::GetParamIndex(inParamId)", id,
                        "virtual void Quilvane::WrapperLib::BaseController::UnregisterController(uint32_t, "
                        "GuiParamController *)");
        return;
    }
    RemoveRegistration(id, *controller);
}

void ControllerHostParams::ChangeRegisteredController(GuiParamController* controller, std::uint32_t oldId,
                                                      std::uint32_t newId)
{
    if (oldId != kInvalidParamId)
    {
        if (mFace.FindParameter(oldId) == nullptr)
            LogMissingParam("inOldParamId", "InternalParamIds::GetParamIndex(inOldParamId)", oldId,
                            "virtual void Quilvane::WrapperLib::BaseController::ChangeRegisteredController("
                            "GuiParamController *, uint32_t, uint32_t)");
        else if (controller != nullptr)
            RemoveRegistration(oldId, *controller);
    }
    if (newId != kInvalidParamId && controller != nullptr)
        AddRegistration(newId, *controller);
}

BaseParameter& ControllerHostParams::LookupParamInterface(std::uint32_t id)
{
    if (BaseParameter* parameter = mHost.SlotEngines().FindParameter(id))
        return *parameter;
    CLog::LogParts("internal", CLog::kError, "paraminterface is null ", "\n", "[LOG] ## ", "inParamId", " = ", id, "\n",
                   "[LOG] ## ", "InternalParamIds::IsInternalParam(inParamId)", " = ", IsInternalParamId(id) ? 1 : 0);
    throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
}

void ControllerHostParams::UnregisterFromParam(std::uint32_t id, IParamListener* listener)
{
    if (listener != nullptr)
        RemoveRegistration(id, *listener);
}

void ControllerHostParams::RemoveParamListener(std::uint32_t id, IParamListener* listener)
{
    UnregisterFromParam(id, listener);
}

// ---------------------------------------------------------------------------
// Broadcasts of a slot's values and the listeners' registrations

void ControllerHostParams::NotifyAllParamValues(std::int32_t slot, std::int32_t mode,
                                                const std::function<void()>& callback)
{
    NotifyParamValues(slot, mode, callback, nullptr);
}

void ControllerHostParams::NotifyParamValues(std::int32_t slot, std::int32_t mode,
                                             const std::function<void()>& callback,
                                             const std::unordered_set<std::uint32_t>* only)
{
    const auto asked = [only](const BaseParameter* parameter) {
        return only == nullptr || only->count(parameter->GetId()) != 0;
    };
    if (slot < 0 || slot >= IControllerFace::kSlotCount)
        return;
    std::optional<std::uint32_t> presetLoading;
    if (slot != 0 && !mHost.IsApplyingPresetData())
        presetLoading = mHost.SlotEngines().GetGeneralParamId(kGeneralPresetLoadingMark, slot);
    if (presetLoading)
    {
        CLog::LogParts("gui", CLog::kNotice, "[Controller] set param PresetLoading to 1");
        SetParamDataNow(kSourcePresetLoading, *presetLoading, ParamValue(1.0f));
    }
    const SlotData context = mHost.SlotEngines().Context(slot);
    const SlotRecord& record = *context.mSlot;
    mHost.SlotEngines().ClearValuesBroadcastPending(slot);
    const ParameterDescriptors* set = record.mInstrumentIndex != 0
                                          ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
                                                static_cast<std::uint32_t>(record.mInstrumentIndex))
                                          : nullptr;
    // A parameter changed since load is one a stored or preset value touched.
    const auto counted = [](const ParameterDescriptor& descriptor, BaseParameter* parameter) {
        return parameter != nullptr && !descriptor.HasFlag(ParameterDescriptor::kIgnoreOnLoad) &&
               (!descriptor.HasFlag(ParameterDescriptor::kOptimizeLoad) || parameter->IsTouched());
    };
    if (set != nullptr)
    {
        const std::size_t count = std::min(set->mInternalParamDescriptors.size(), record.mInternalParameters.size());
        for (std::size_t index = 0; index < count; ++index)
        {
            const ParameterDescriptor& descriptor = set->mInternalParamDescriptors[index];
            BaseParameter* parameter = record.mInternalParameters[index];
            if (!counted(descriptor, parameter) || !asked(parameter))
                continue;
            if (mode == 4)
            {
                const bool restoring = mLifecycle.IsInitialized() && mHost.IsApplyingPresetData() &&
                                       descriptor.HasFlag(ParameterDescriptor::kSavedInState);
                if (!descriptor.HasFlag(ParameterDescriptor::kSavedInPreset) && !restoring)
                    continue;
            }
            GetListenerRegistry().Notify(parameter->GetId(), parameter->GetValue(), mode);
        }
    }
    if (callback)
        callback();
    if (set != nullptr)
    {
        for (std::size_t index = 0; index < set->mVstParamDescriptors.size(); ++index)
        {
            const ParameterDescriptor& descriptor = set->mVstParamDescriptors[index];
            BaseParameter* parameter =
                GetParameter(MakeVstParamId(static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(index)));
            if (parameter == nullptr || descriptor.HasFlag(ParameterDescriptor::kIgnoreOnLoad) || !asked(parameter))
                continue;
            const bool changedOnly = descriptor.HasFlag(ParameterDescriptor::kOptimizeLoad);
            if ((mode == 1 || mode == 4) && changedOnly && !parameter->IsTouched())
                continue;
            if (mode == 4 && !descriptor.HasFlag(ParameterDescriptor::kSavedInPreset))
                continue;
            GetListenerRegistry().Notify(parameter->GetId(), parameter->GetValue(), mode);
        }
    }
    if (presetLoading && !mHost.IsApplyingPresetData())
    {
        SetParamDataNow(kSourcePresetLoading, *presetLoading, ParamValue(0.0f));
        CLog::LogParts("gui", CLog::kNotice, "[Controller] set param PresetLoading to 0");
    }
}

void ControllerHostParams::RequestParamBroadcast(std::int32_t slot, std::int32_t mode,
                                                 const std::function<void()>& callback)
{
    for (std::int32_t s = 0; s < IControllerFace::kSlotCount; ++s)
        if (slot == 0 || s == slot)
            mHost.SlotEngines().MarkValuesBroadcastPending(s);
    for (std::int32_t s = 0; s < IControllerFace::kSlotCount; ++s)
        if (mHost.SlotEngines().ValuesBroadcastPending(s) &&
            std::as_const(mHost.SlotEngines()).RecordInUse(s).mInstrumentIndex != 0)
            NotifyAllParamValues(s, mode, callback);
}

std::pair<BaseParameter*, bool> ControllerHostParams::GetParamInterfaceFor(std::uint32_t id, IParamListener* listener)
{
    BaseParameter& parameter = LookupParamInterface(id);
    const bool added = listener != nullptr && AddRegistration(id, *listener);
    return {&parameter, added};
}

void ControllerHostParams::SetParamName(std::uint32_t id, const std::string& name)
{
    BaseParameter* parameter = mHost.SlotEngines().FindParameter(id);
    if (parameter == nullptr || parameter->GetName() == name)
        return;
    std::string newName = name;
    if (newName.empty())
    {
        const ParameterDescriptor& descriptor = mHost.SlotEngines().DescriptorOf(id);
        newName = IsInternalParamId(id) || descriptor.mDisplayName.empty() ? descriptor.mName.str()
                                                                           : descriptor.mDisplayName.str();
    }
    parameter->SetName(newName);
    Vst::IComponentHandler* handler = mFace.GetComponentHandler();
    if (handler != nullptr && !IsInternalParamId(id) && mLifecycle.IsInitialized() && !mHost.IsPresetLoading() &&
        !mHost.IsApplyingPresetData())
        handler->restartComponent(Vst::kParamTitlesChanged);
}
} // namespace Quilvane::WrapperLib
