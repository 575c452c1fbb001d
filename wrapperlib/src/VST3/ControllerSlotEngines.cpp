// The controller's slot engines. Bringing the slots' engines to life once
// their parameters exist: the polyphony limiters learn the slots' instruments,
// the plug-ins manager binds each occupied slot's parameters to its engine and
// sends their values, and every slot visited gets all-notes-off on the MIDI
// output.
//
// Exchanging a slot's engine while audio runs. The message thread prepares
// the new engine in the slot's incoming handle and asks for the swap; the audio
// thread performs it at the start of a block, moving the old engine to the
// outgoing handle where it fades out; once faded, the message thread returns
// it to the engine cache. The swap words are the only state both threads write.

#include "VST3/ControllerSlotEngines.h"

#include "Processing/IParametersModifier.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"
#include "Preset/PresetManager.h"
#include "VST3/BaseControllerMessageListener.h"
#include "VST3/ControllerHostFacts.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/HostParameterContainer.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "VST3/IControllerFace.h"
#include "VST3/SlotData.h"
#include "VST3/ControllerProcessing.h"

#include "CLog.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "stlutils.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <thread>
#include <utility>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kSwapIdle = 0;
constexpr std::int32_t kSwapRequested = 1;
constexpr std::int32_t kSwapFading = 2;
constexpr std::int32_t kSwapFinished = 3;

constexpr std::int32_t kFadeNone = 0;
constexpr std::int32_t kFadeFast = 1;
constexpr std::int32_t kFadeSlow = 2;

constexpr std::int32_t kFadeRequested = 1;
constexpr std::int32_t kFadingOut = 2;
constexpr std::int32_t kFadedOut = 3;

/** The general reserved "MultiCore". */
constexpr std::int32_t kGeneralMultiCore = 18;
/** The longest wait of a swap request. */
constexpr auto kSwapTimeout = std::chrono::microseconds(500000);
/** Timer 0 of the message listener releases finished swaps. */
constexpr int kSwapTimerId = 0;
constexpr int kSwapTimerMs = 10;

/** Exchanges one slot's row of every reserved table between the main and alternate records. */
void SwapReservedRows(ReservedParamTables& main, ReservedParamTables& alternate, std::size_t slot)
{
    std::swap(main.mTableA[slot], alternate.mTableA[slot]);
    std::swap(main.mTableB[slot], alternate.mTableB[slot]);
    std::swap(main.mTableC[slot], alternate.mTableC[slot]);
    std::swap(main.mValues[slot], alternate.mValues[slot]);
    std::swap(main.MidiHelpersOf(slot), alternate.MidiHelpersOf(slot));
}
/** The slots a swap request names. */
constexpr std::uint32_t kSwapSlots = 3;

void ExchangeHandles(std::vector<SlotEntry>& a, std::vector<SlotEntry>& b, std::uint32_t slot)
{
    if (slot < a.size() && slot < b.size())
        std::swap(a[slot], b[slot]);
}
} // namespace

static_assert(ControllerSlotEngines::kSlots == static_cast<std::size_t>(IControllerFace::kSlotCount));

ControllerSlotEngines::ControllerSlotEngines(IControllerFace& face, ISlotEngineHooks& hooks, const Records& records)
    : mFace(face), mHooks(hooks), mRecords(records), mSampleExports(records.mPresetConverter),
      mProcessing(new ControllerProcessing)
{
}

ControllerSlotEngines::~ControllerSlotEngines()
{
    delete mProcessing;
}

std::int32_t ControllerSlotEngines::ParameterSetInUse() const
{
    // The thread mark first: other threads never read the loader's mode.
    if (!PresetManager::IsLoadingThread() || mRecords.mPresetManager == nullptr)
        return 0;
    return mRecords.mPresetManager->LoadsIntoAlternate() ? 1 : 0;
}

SlotRecord& ControllerSlotEngines::RecordInUse(std::int32_t slot)
{
    return WritableRecord(slot, ParameterSetInUse() == 1);
}

const SlotRecord& ControllerSlotEngines::RecordInUse(std::int32_t slot) const
{
    const auto index = static_cast<std::size_t>(slot);
    return ParameterSetInUse() == 1 ? mAlternateSlots[index] : mSlots[index];
}

SlotData ControllerSlotEngines::Context(std::int32_t slot)
{
    return RecordContext(slot, ParameterSetInUse() == 1);
}

SlotData ControllerSlotEngines::ContextForParamId(std::uint32_t id)
{
    if (id == 0xFFFFFFFFu)
        return {};
    return Context(static_cast<std::int32_t>(SlotOfParamId(id)));
}

SlotData ControllerSlotEngines::RecordContext(std::int32_t slot, bool alternate)
{
    SlotData context;
    if (slot < 0 || slot >= IControllerFace::kSlotCount)
        return context;
    ControllerHostParams& parameters = *mRecords.mHostParams;
    context.mSlot = &WritableRecord(slot, alternate);
    context.mVstParameters = alternate ? &parameters.GetAlternateHostParameters() : &parameters.GetHostParameters();
    context.mLookup = &mLookup;
    context.mSlotId = slot;
    context.mAlternate = alternate;
    return context;
}

ParameterDescriptor& ControllerSlotEngines::DescriptorOf(std::uint32_t id)
{
    static ParameterDescriptor fallback;
    const std::uint32_t slot = SlotOfParamId(id);
    if (slot >= static_cast<std::uint32_t>(IControllerFace::kSlotCount))
    {
        CLog::LogParts("internal", CLog::kError, "out of range param id ", id, ". Deduced slot id :", slot);
        return fallback;
    }
    const auto instrument = static_cast<std::uint32_t>(RecordInUse(static_cast<std::int32_t>(slot)).mInstrumentIndex);
    ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(instrument);
    if (set == nullptr)
        return fallback;
    return const_cast<ParameterDescriptor&>(set->GetDescriptor(SlotFreeParamId(id)));
}

Preferences& ControllerSlotEngines::PreferencesOf(std::int32_t slot, bool alternate)
{
    return WritableRecord(slot, alternate).mPreferences;
}

void ControllerSlotEngines::MarkResetPending(std::int32_t slot, bool alternate)
{
    if (slot >= 0 && slot < static_cast<std::int32_t>(kSlots))
        WritableRecord(slot, alternate).mResetPending = true;
}

void ControllerSlotEngines::SettleSwaps()
{
    ControllerProcessing& processing = GetProcessing();
    for (std::size_t slot = 0; slot < processing.mSwap.mSlotState.size(); ++slot)
    {
        processing.mSwap.mSlotState[slot] = SlotSwapState::kNormal;
        processing.mSwap.mFadeState[slot] = 0;
        SlotRecord& record = WritableRecord(static_cast<std::int32_t>(slot));
        record.mFadeRequest.store(0);
        record.mSwapState.store(3);
    }
    processing.mSwap.mFadeStartRequest = 0;
    processing.mSwapBusy.store(false, std::memory_order_release);
}

std::unique_ptr<ISlotUIBuilder> ControllerSlotEngines::ReplaceBuilder(std::int32_t slot,
                                                                      std::unique_ptr<ISlotUIBuilder> builder)
{
    std::unique_ptr<ISlotUIBuilder> previous = std::move(WritableRecord(slot).mInstrumentUI);
    WritableRecord(slot).mInstrumentUI = std::move(builder);
    return previous;
}

void ControllerSlotEngines::SetMainInstrumentInBothSets(std::int32_t fallback)
{
    if (mSlots[0].mInstrumentIndex == 0)
        mSlots[0].mInstrumentIndex = fallback;
    mAlternateSlots[0].mInstrumentIndex = mSlots[0].mInstrumentIndex;
}

void ControllerSlotEngines::ReleaseSlotObjects()
{
    for (auto* slots : {&mAlternateSlots, &mSlots})
        for (SlotRecord& slot : *slots)
        {
            slot.mInstrumentUI.reset();
            for (auto& actions : slot.mActionLists)
                actions.clear();
            for (auto& action : slot.mOwnedActions)
                action.reset();
            slot.mParameters.clear();
            DestroyLastFirst(slot.mInternalParameters);
        }
}

void ControllerSlotEngines::ReleaseSlotActions()
{
    for (SlotRecord& record : mSlots)
    {
        for (std::unique_ptr<IParamListener>& action : record.mOwnedActions)
            action.reset();
        for (std::vector<std::unique_ptr<IParamListener>>& actions : record.mActionLists)
            DestroyLastFirst(actions);
    }
}

void ControllerSlotEngines::ReleaseSlotParameters()
{
    for (SlotRecord& record : mSlots)
    {
        DestroyLastFirst(record.mParameters);
        DestroyLastFirst(record.mInternalParameters);
        if (record.mPolyLimiter != nullptr)
            record.mPolyLimiter->SetInstrument(0, 0);
        record.mInstrumentIndex = 0;
    }
}

bool ControllerSlotEngines::GetInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
{
    return LookupReserved(ReservedTablesInUse().mTableA, kind, slot, id);
}

bool ControllerSlotEngines::GetReservedVstParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
{
    return LookupReserved(ReservedTablesInUse().mTableB, kind, slot, id);
}

bool ControllerSlotEngines::GetReservedInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
{
    return LookupReserved(ReservedTablesInUse().mTableC, kind, slot, id);
}

namespace
{
template <std::size_t N>
std::optional<std::uint32_t> ReservedIdOf(const std::array<std::array<std::int32_t, N>, kReservedSlotCount>& table,
                                          std::int32_t kind, std::int32_t slot)
{
    std::uint32_t id = 0;
    if (!LookupReserved(table, kind, slot, id))
        return std::nullopt;
    return id;
}
} // namespace

std::optional<std::uint32_t> ControllerSlotEngines::GetGeneralParamId(std::int32_t kind, std::int32_t slot) const
{
    return ReservedIdOf(ReservedTablesInUse().mTableA, kind, slot);
}

std::optional<std::uint32_t> ControllerSlotEngines::GetReservedVstParamId(std::int32_t kind, std::int32_t slot) const
{
    return ReservedIdOf(ReservedTablesInUse().mTableB, kind, slot);
}

std::optional<std::uint32_t> ControllerSlotEngines::GetReservedInternalParamId(std::int32_t kind,
                                                                               std::int32_t slot) const
{
    return ReservedIdOf(ReservedTablesInUse().mTableC, kind, slot);
}

std::function<std::uint32_t(const std::string&)> ControllerSlotEngines::ParamNameToIdOf(std::int32_t slot) const
{
    return [this, slot](const std::string& name) -> std::uint32_t {
        const std::int32_t instrument =
            slot >= 0 && slot < static_cast<std::int32_t>(kSlots) ? RecordInUse(slot).mInstrumentIndex : 0;
        const InstrumentParamDescArray::Lookup found =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(static_cast<std::uint32_t>(instrument), name);
        if (!found.second)
            return kInvalidParamId;
        return ParamIdInSlot(found.first, static_cast<std::uint32_t>(slot));
    };
}

bool ControllerSlotEngines::GetSlotPreferenceValue(std::int32_t slot, const std::string& key, std::string& value)
{
    return slot >= 0 && slot < static_cast<std::int32_t>(kSlots) &&
           mSlots[static_cast<std::size_t>(slot)].mPreferences.GetValue(key, value);
}

bool ControllerSlotEngines::SaveSlotPreferenceValue(std::int32_t slot, const std::string& key, const std::string& value)
{
    if (slot < 0 || slot >= static_cast<std::int32_t>(kSlots))
        return false;
    Preferences& preferences = mSlots[static_cast<std::size_t>(slot)].mPreferences;
    preferences.SetValue(key, value);
    return preferences.Save();
}

// ---------------------------------------------------------------------------
// What the slots' parameters tell of themselves

bool ControllerSlotEngines::GetParamInfo(std::uint32_t id, bool& option, std::size_t& valueNameCount, std::string& name)
{
    if (SlotOfParamId(id) >= static_cast<std::uint32_t>(kSlots))
        return false;
    BaseParameter* parameter = FindParamInterface(id, ContextForParamId(id));
    if (parameter == nullptr)
        return false;
    // The parameter's face keeps the boolean option it was built with (its IsList answer).
    option = parameter->IsList();
    valueNameCount = parameter->GetItems().size();
    name = parameter->GetName();
    return true;
}

bool ControllerSlotEngines::DumpParamNames(std::string path, std::int32_t slot)
{
    if (slot < 0 || slot >= static_cast<std::int32_t>(kSlots))
        return false;
    const std::int32_t instrument = RecordInUse(slot).mInstrumentIndex;
    if (path.empty())
    {
        std::string desktop;
        stlutils::GetKnownFolder(3, desktop);
        if (!desktop.empty() && desktop.back() == '/')
            desktop.pop_back();
        path = desktop + "/" + JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(instrument, true) + "_ParamNames.xml";
    }
    std::ofstream out(path, std::ios::trunc);
    if (!out.is_open())
        return false;
    const auto line = [&out](const ParameterDescriptor& descriptor) {
        out << "<param name=\"" << descriptor.mName << "\" display_name=\"" << descriptor.mDisplayName << "\"/>\n";
    };
    out << "<rootnode>\n<vst>\n";
    const ParameterDescriptors* set =
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(instrument));
    if (set != nullptr)
        for (const ParameterDescriptor& descriptor : set->mVstParamDescriptors)
            if (descriptor.mVstFlags != ParameterDescriptor::kVstMidiCCHelper)
                line(descriptor);
    out << "</vst>\n<internal>\n";
    if (set != nullptr)
        for (const ParameterDescriptor& descriptor : set->mInternalParamDescriptors)
            line(descriptor);
    out << "</internal>\n</rootnode>\n";
    return static_cast<bool>(out.flush());
}

// ---------------------------------------------------------------------------
// The exchange of a slot's main and alternate records

bool ControllerSlotEngines::InstrumentChangesAtSwap(std::int32_t slot) const
{
    const auto s = static_cast<std::size_t>(slot);
    return mSlots[s].mInstrumentIndex != mAlternateSlots[s].mInstrumentIndex;
}

void ControllerSlotEngines::SettleBeforeExchange(std::int32_t slot, bool instrumentChanges)
{
    SlotRecord& main = WritableRecord(slot);
    if (!instrumentChanges)
    {
        if (slot != 0)
        {
            for (const std::unique_ptr<ISlotJob>& job : main.mPendingSampleJobs)
                if (job != nullptr)
                    job->Run();
            main.mPendingSampleJobs.clear();
        }
    }
    else
        PrepareSwap(slot);
    if (slot != 0)
    {
        DestroyLastFirst(main.mPendingJobs);
        for (std::unique_ptr<ISlotJob>& job : main.mOwnedJobs)
            job.reset();
    }
}

void ControllerSlotEngines::PrepareSwap(std::int32_t slot)
{
    if (slot < 0 || slot >= IControllerFace::kSlotCount)
        return;
    SlotRecord& main = WritableRecord(slot);
    if (main.mInstrumentIndex != 0)
        main.mPreferences.Save();
    // The slot's views belong to the instrument that leaves.
    main.mInstrumentUI.reset();
    for (std::size_t list = 1; list < main.mActionLists.size(); ++list)
    {
        DestroyLastFirst(main.mActionLists[list]);
        std::swap(main.mActionLists[list], WritableRecord(slot, true).mActionLists[list]);
    }
}

void ControllerSlotEngines::ExchangeRecords(std::int32_t slot)
{
    // Listeners are registered by id in one registry that both parameter sets share:
    // the registrations made on the alternate set already belong to the main ids.
    SwapReservedRows(mReserved[0], mReserved[1], static_cast<std::size_t>(slot));
    SlotRecord& main = WritableRecord(slot);
    SlotRecord& alternate = WritableRecord(slot, true);
    std::swap(main.mInternalParameters, alternate.mInternalParameters);
    std::swap(main.mParameters, alternate.mParameters);
    if (slot != 0)
    {
        std::swap(main.mActionLists[0], alternate.mActionLists[0]);
        std::swap(main.mOwnedActions, alternate.mOwnedActions);
        std::swap(main.mPreferences, alternate.mPreferences);
    }
    std::swap(main.mInstrumentIndex, alternate.mInstrumentIndex);
    std::swap(main.mProcessorSwapPending, alternate.mProcessorSwapPending);
    std::swap(main.mTransferSwapPending, alternate.mTransferSwapPending);
}

bool ControllerSlotEngines::TakeProcessorSwapRequest(std::int32_t slot)
{
    SlotRecord& main = WritableRecord(slot);
    const bool requested = main.mProcessorSwapPending;
    main.mProcessorSwapPending = false;
    return requested;
}

void ControllerSlotEngines::RequestProcessorSwap(std::int32_t slot)
{
    WritableRecord(slot).mProcessorSwapPending = true;
}

void ControllerSlotEngines::ExchangeTransferValuesOnRequest(std::int32_t slot)
{
    SlotRecord& main = WritableRecord(slot);
    if (!main.mTransferSwapPending)
        return;
    main.mTransferSwapPending = false;
    std::swap(main.mTransferValues, WritableRecord(slot, true).mTransferValues);
}

void ControllerSlotEngines::SyncAlternateChangedFlags(std::int32_t slot)
{
    if (slot < 0 || slot >= IControllerFace::kSlotCount)
        return;
    const auto s = static_cast<std::size_t>(slot);
    const std::int32_t instrument = mAlternateSlots[s].mInstrumentIndex;
    if (instrument == 0 || instrument != mSlots[s].mInstrumentIndex)
        return;
    const ParameterDescriptors* set =
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(instrument));
    if (set == nullptr)
        return;
    const SlotData mainContext = RecordContext(slot, false);
    const SlotData alternateContext = RecordContext(slot, true);
    const auto find = [slot](std::uint32_t slotFreeId, const SlotData& context) {
        return WrapperLib::FindParamInterface(ParamIdInSlot(slotFreeId, static_cast<std::uint32_t>(slot)), context);
    };
    // Parameters loaded only when changed: an alternate value that the main record already
    // holds, unchanged since its own load, is no change. Its mark is cleared so that the
    // broadcast after the swap leaves the parameter out.
    for (const std::uint32_t slotFreeId : set->mOptimizeLoadParams)
    {
        BaseParameter* main = find(slotFreeId, mainContext);
        BaseParameter* alternate = find(slotFreeId, alternateContext);
        if (main != nullptr && alternate != nullptr && !main->IsTouched() && main->GetValue() == alternate->GetValue())
            alternate->SetTouched(false);
    }
    // A preset does not carry the parameters saved nowhere or only in the state: the store hook
    // runs again with each one's own value, which refreshes what the host side shows of the
    // alternate set. The state-only ones are left to a state being restored, which sets them.
    const auto reapply = [&](const std::vector<std::uint32_t>& list) {
        for (const std::uint32_t slotFreeId : list)
            if (BaseParameter* parameter = find(slotFreeId, alternateContext))
                parameter->SetValue(parameter->GetValue(), 0);
    };
    reapply(set->mUnsavedParams);
    if (!mRecords.mApplyingPresetData)
        reapply(set->mStateOnlyParams);
}

PolyLimiter* ControllerSlotEngines::GetPolyLimiter(std::int32_t slot)
{
    if (slot < 0 || slot >= IControllerFace::kSlotCount)
        return nullptr;
    return mSlots[static_cast<std::size_t>(slot)].mPolyLimiter.get();
}

bool ControllerSlotEngines::SetUpSlotEngines(const SlotData& context, const SlotSetUpOptions& options)
{
    if (Manager() == nullptr)
        return true;
    if (context.mSlotId < 0 || context.mSlotId >= IControllerFace::kSlotCount)
    {
        CLog::LogParts("internal", CLog::kError, "SetUpSlotEngines: no slot ", context.mSlotId);
        return false;
    }
    // The limits of the parts differ when both parts play.
    const bool bothParts = mSlots[1].mInstrumentIndex != 0 && mSlots[2].mInstrumentIndex != 0;
    for (std::int32_t slot = 0; slot < IControllerFace::kSlotCount; ++slot)
        if (PolyLimiter* limiter = GetPolyLimiter(slot))
            limiter->SetInstrument(mSlots[static_cast<std::size_t>(slot)].mInstrumentIndex, bothParts ? 1 : 0);

    const auto finishSlot = [this](std::int32_t slot) {
        if (ProcessData() != nullptr)
            ProcessData()->SendAllNotesOffOnAudioMidiOutputQueue(static_cast<std::uint32_t>(slot));
        mHooks.OnSlotEngineSetUp(slot);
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
    for (std::int32_t slot = 0; slot < IControllerFace::kSlotCount; ++slot)
    {
        const SlotData slotContext = Context(slot);
        if (slotContext.mSlot != nullptr && slotContext.mSlot->mInstrumentIndex != 0)
            ok = SetUpSlotEngine(slotContext, options) && ok;
        finishSlot(slot);
    }
    return ok;
}

bool ControllerSlotEngines::SetUpSlotEngine(const SlotData& context, const SlotSetUpOptions& options)
{
    const auto slot = static_cast<std::uint32_t>(context.mSlotId);
    // An alternate record's engine waits in the incoming entry until the records are swapped.
    std::vector<SlotEntry>& entries = context.mAlternate ? Manager()->GetIncomingSlots() : Manager()->GetMainSlots();
    if (slot >= entries.size())
    {
        CLog::LogParts("internal", CLog::kError, "SetUpSlotEngines: the processors have no slot ", slot);
        return false;
    }
    SlotParameterRecord record;
    record.mInstrumentId = static_cast<std::uint32_t>(context.mSlot->mInstrumentIndex);
    record.mSlot = slot;
    // Restoring a state sends the values saved in states, anything else those saved in presets.
    const bool ok = Manager()->InitSlotEngine(entries[slot], !mRecords.mApplyingPresetData.load(), record,
                                              options.mNotification, options.mNotificationContext);
    if (!context.mAlternate && ProcessData() != nullptr)
        ProcessData()->InitSlotValues(slot);
    return ok;
}

// ---------------------------------------------------------------------------
// Message thread

void ControllerSlotEngines::RequestEngineSwaps(const std::int32_t* requestedIds, bool alternate)
{
    std::array<bool, 3> flagged{};
    for (std::size_t slot = 0; slot < flagged.size(); ++slot)
        flagged[slot] = (alternate ? mAlternateSlots : mSlots)[slot].mSwapNeeded;
    RequestSwapsForSlots(flagged.data(), requestedIds);
}

void ControllerSlotEngines::RequestEngineSwap(std::int32_t slot, std::int32_t requestedId, bool alternate)
{
    if (slot < 0 || slot >= IControllerFace::kSlotCount)
        return;
    std::array<bool, 3> flagged{};
    std::array<std::int32_t, 3> ids{};
    flagged[static_cast<std::size_t>(slot)] =
        (alternate ? mAlternateSlots : mSlots)[static_cast<std::size_t>(slot)].mSwapNeeded;
    ids[static_cast<std::size_t>(slot)] = requestedId;
    RequestSwapsForSlots(flagged.data(), ids.data());
}

void ControllerSlotEngines::RequestSwapsForSlots(const bool* flagged, const std::int32_t* ids)
{
    if (Manager() == nullptr)
        return;
    PlugInsManager& manager = *Manager();
    if (!mProcessing->mHasRun.load())
    {
        // No audio thread yet: the exchange is made here, at once.
        for (std::uint32_t slot = 0; slot < kSwapSlots; ++slot)
        {
            if (!flagged[slot])
                continue;
            ExchangeHandles(manager.GetMainSlots(), manager.GetOutgoingSlots(), slot);
            manager.SuspendRequest(slot).store(true);
            ExchangeHandles(manager.GetMainSlots(), manager.GetIncomingSlots(), slot);
            SlotRecord& record = mSlots[slot];
            record.mPreviousId = record.mCurrentId;
            record.mCurrentId = ids[slot];
        }
        return;
    }
    bool any = false;
    for (std::uint32_t slot = 0; slot < kSwapSlots; ++slot)
        if (flagged[slot])
        {
            mHooks.BeforeEngineSwap(static_cast<std::int32_t>(slot));
            any = true;
        }
    if (!any)
        return;
    for (std::uint32_t slot = 0; slot < kSwapSlots; ++slot)
        if (flagged[slot])
        {
            mSlots[slot].mRequestedId = ids[slot];
            mSlots[slot].mSwapState.store(kSwapRequested);
        }
    if (mRecords.mMessageListener != nullptr)
        mRecords.mMessageListener->startTimer(kSwapTimerId, kSwapTimerMs);

    const auto pending = [&] {
        for (std::uint32_t slot = 0; slot < kSwapSlots; ++slot)
            if (flagged[slot] && mSlots[slot].mSwapState.load() == kSwapRequested)
                return true;
        return false;
    };
    const auto start = std::chrono::steady_clock::now();
    while (pending() && std::chrono::steady_clock::now() - start < kSwapTimeout)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The request stays: the audio thread may still perform it later.
    if (pending())
        CLog::LogParts("internal", CLog::kError, "Timeout before end of engine swap");
    if (!CompleteSlotSwaps() && mRecords.mMessageListener != nullptr)
        mRecords.mMessageListener->stopTimer(kSwapTimerId);
}

void ControllerSlotEngines::DiscardIncomingEngines()
{
    if (Manager() == nullptr)
        return;
    for (SlotEntry& entry : Manager()->GetIncomingSlots())
        if (entry.HasHandler())
        {
            SlotEntry discarded(std::move(entry));
            entry = SlotEntry();
            Manager()->AddToCacheOrDestroy(std::move(discarded));
        }
}

bool ControllerSlotEngines::LockSlotProcessing(bool lock, std::int32_t slot)
{
    if (slot == 0 && !lock)
    {
        bool multiCore = false;
        if (const std::optional<std::uint32_t> id = GetGeneralParamId(kGeneralMultiCore, 0))
            if (BaseParameter* parameter = mFace.FindParameter(*id))
                multiCore = parameter->GetValue().GetFloat() > 0.5f;
        mProcessing->mMultiCore.store(multiCore);
    }
    if (!mProcessing->mMixer || Manager() == nullptr || slot < 0)
        return true; // no audio path to keep away
    PlugInsManager& manager = *Manager();
    const std::uint32_t count = manager.GetSlotCount();
    std::vector<std::uint32_t> slots;
    if (static_cast<std::uint32_t>(slot) < count)
        slots.push_back(static_cast<std::uint32_t>(slot));
    if (slot == 0)
        for (std::uint32_t other = 1; other < count; ++other)
            slots.push_back(other);
    if (!lock)
    {
        for (const std::uint32_t s : slots)
            manager.UnlockSlotProcessing(s);
        return true;
    }
    for (std::size_t taken = 0; taken < slots.size(); ++taken)
        if (!manager.LockSlotProcessing(slots[taken]))
        {
            // All or nothing: the locks already taken are given back.
            for (std::size_t s = 0; s < taken; ++s)
                manager.UnlockSlotProcessing(slots[s]);
            CLog::LogParts("internal", CLog::kError, "LockSlotProcessing: slot ", slot, " not locked");
            return false;
        }
    return true;
}

// ---------------------------------------------------------------------------
// Audio thread

void ControllerSlotEngines::RunSwapStep()
{
    ControllerProcessing& processing = *mProcessing;
    SlotSwapState& swap = processing.mSwap;
    PlugInsManager& manager = *Manager();
    swap.mHostKind = mRecords.mHostFacts.mHostKind;
    swap.mParallelRendering = processing.mMultiCore.load();

    const std::int32_t managerMode = manager.GetEngineCacheMode();
    const std::uint32_t slotCount = std::min<std::uint32_t>(manager.GetSlotCount(), IControllerFace::kSlotCount);
    if (managerMode == 0)
        swap.mSwapMode = 0;
    else
    {
        if (managerMode != 3)
            swap.mSwapMode = managerMode;
        processing.mSwappedThisBlock.fill(false);
        HandleSwapRequests(managerMode, slotCount);
    }
    StartRequestedFades(slotCount);
}

void ControllerSlotEngines::HandleSwapRequests(std::int32_t managerMode, std::uint32_t slotCount)
{
    ControllerProcessing& processing = *mProcessing;
    SlotSwapState& swap = processing.mSwap;
    PlugInsManager& manager = *Manager();
    for (std::uint32_t p = 0; p < slotCount; ++p)
    {
        if (mSlots[p].mSwapState.load() != kSwapRequested)
            continue;
        swap.mFadeStartRequest = 0;
        processing.mSwapBusy.store(true);

        // A slot still fading from an earlier swap holds every request back; its fade is hurried.
        for (std::uint32_t k = 0; k < slotCount; ++k)
        {
            if (swap.mSlotState[k] != SlotSwapState::kSwapping)
                continue;
            if (swap.mFadeState[k] != kFadeFast)
            {
                mSlots[k].mFadeRequest.store(kFadingOut);
                swap.mFadeStartRequest = 0;
                if (swap.mFadeState[k] == kFadeNone)
                    swap.mFadeGain[k] = 1.0f;
                swap.mFadeState[k] = kFadeFast;
            }
            return;
        }

        for (std::uint32_t s = 0; s < slotCount; ++s)
        {
            if (s != p && (p != 0 || mSlots[s].mSwapState.load() != kSwapRequested))
                continue;
            SlotRecord& record = mSlots[s];
            if (swap.mSlotState[s] == SlotSwapState::kNormal)
            {
                // One attempt at the outgoing handle: the audio thread never waits.
                std::atomic<std::int32_t>& lock = manager.SwapLock(s);
                bool took = false;
                bool held = lock.load() == PlugInsManager::kLockAudio;
                if (!held && !manager.IsSwapRequested(s))
                {
                    std::int32_t expected = PlugInsManager::kLockFree;
                    took = lock.compare_exchange_strong(expected, PlugInsManager::kLockAudio);
                    held = took;
                }
                if (held)
                {
                    ExchangeHandles(manager.GetMainSlots(), manager.GetOutgoingSlots(), s);
                    manager.SuspendRequest(s).store(true);
                    record.mPreviousId = record.mCurrentId;
                    if (took)
                        lock.store(PlugInsManager::kLockFree);
                    processing.mSwappedThisBlock[s] = true;
                    mHooks.AfterEngineSwap(static_cast<std::int32_t>(s));
                }
            }
            ExchangeHandles(manager.GetMainSlots(), manager.GetIncomingSlots(), s);
            record.mCurrentId = record.mRequestedId;
        }

        if (managerMode == 3)
        {
            std::int32_t previous = 0;
            std::int32_t current = 0;
            for (std::uint32_t s = 0; s < slotCount; ++s)
            {
                previous += mSlots[s].mPreviousId != 0 ? 1 : 0;
                current += mSlots[s].mCurrentId != 0 ? 1 : 0;
            }
            swap.mSwapMode = previous < 3 && current < 3 ? 2 : 1;
        }
        for (std::uint32_t s = 0; s < slotCount; ++s)
            if (p == 0 || s == p)
            {
                mSlots[s].mSwapState.store(kSwapFading);
                swap.mSlotState[s] = SlotSwapState::kPreparing;
            }
        if (swap.mSwapMode == 2 && ProcessData() != nullptr)
        {
            swap.mOutgoingHeldNotes = ProcessData()->GetHeldNotes(0);
            swap.mOutgoingHeldNoteCount = ProcessData()->GetHeldNoteCount(0);
        }
    }
}

void ControllerSlotEngines::StartRequestedFades(std::uint32_t slotCount)
{
    SlotSwapState& swap = mProcessing->mSwap;
    PlugInsManager& manager = *Manager();
    for (std::uint32_t q = 0; q < slotCount; ++q)
    {
        std::atomic<std::int32_t>& request = mSlots[q].mFadeRequest;
        if (request.load() == kFadeRequested)
        {
            if (swap.mSwapMode != 0 && swap.mSlotState[q] == SlotSwapState::kPreparing)
            {
                // The engine just swapped in is faded by cancelling the swap instead.
                for (std::uint32_t s = 0; s < slotCount; ++s)
                    if (s == q || q == 0)
                    {
                        mSlots[s].mFadeRequest.store(kFadeNone);
                        ExchangeHandles(manager.GetMainSlots(), manager.GetIncomingSlots(), s);
                    }
            }
            else
                request.store(kFadingOut);
        }
        if (request.load() == kFadingOut && swap.mFadeState[q] == kFadeNone)
        {
            swap.mFadeStartRequest = 0;
            swap.mFadeGain[q] = 1.0f;
            swap.mFadeState[q] = kFadeFast;
        }
        else if (request.load() == kFadeNone)
            swap.mFadeState[q] = kFadeNone;
    }
}

void ControllerSlotEngines::RunFadeStep(std::int32_t frames)
{
    ControllerProcessing& processing = *mProcessing;
    SlotSwapState& swap = processing.mSwap;
    processing.mFadeFinished = false;
    const std::uint32_t slotCount =
        Manager() != nullptr ? std::min<std::uint32_t>(Manager()->GetSlotCount(), IControllerFace::kSlotCount) : 0;
    for (std::uint32_t q = 0; q < slotCount; ++q)
    {
        std::atomic<std::int32_t>& request = mSlots[q].mFadeRequest;
        if (request.load() != kFadingOut && swap.mFadeState[q] != kFadeNone)
            request.store(kFadingOut);
        if (request.load() != kFadingOut)
            continue;
        const float step = swap.mFadeState[q] == kFadeFast ? swap.mFadeStepA : swap.mFadeStepB;
        swap.mFadeGain[q] = std::max(0.0f, swap.mFadeGain[q] - step * static_cast<float>(frames));
        if (swap.mFadeGain[q] != 0.0f)
            continue;
        request.store(kFadedOut);
        if (swap.mSwapMode == 0)
            continue;
        if (q != 0)
        {
            swap.mSlotState[q] = SlotSwapState::kNormal;
            swap.mFadeState[q] = kFadeNone;
            if (mSlots[q].mSwapState.load() != kSwapRequested && mSlots[0].mSwapState.load() != kSwapRequested)
                mSlots[q].mSwapState.store(kSwapFinished);
            continue;
        }
        // Both engines of slot 0 learn that the fade is over: the one that stays and the one that faded.
        const auto tell = [](std::vector<SlotEntry>& entries, std::int32_t active) {
            if (!entries.empty() && entries[0].mHandler)
                entries[0].mHandler->OnFadeCompleted(active);
        };
        tell(Manager()->GetMainSlots(), 1);
        tell(Manager()->GetOutgoingSlots(), 0);
        processing.mFadeFinished = true;
        const bool slot0Requested = mSlots[0].mSwapState.load() == kSwapRequested;
        for (std::uint32_t s = 0; s < slotCount; ++s)
        {
            swap.mSlotState[s] = SlotSwapState::kNormal;
            swap.mFadeState[s] = kFadeNone;
            if (!slot0Requested)
                mSlots[s].mSwapState.store(kSwapFinished);
        }
    }
}

// ---------------------------------------------------------------------------
// Message thread: the timer of the message listener

bool ControllerSlotEngines::WithSwapLock(const std::function<void()>& step)
{
    PlugInsManager* const manager = Manager();
    if (manager == nullptr || manager->GetSlotCount() == 0)
    {
        step();
        return true;
    }
    // The audio thread never waits for the word; a stalled one makes the step
    // fail (logged by the manager) rather than freeze the host's thread.
    if (!manager->LockSwapWord(0))
        return false;
    try
    {
        step();
    }
    catch (...)
    {
        manager->UnlockSwapWord(0);
        throw;
    }
    manager->UnlockSwapWord(0);
    return true;
}

bool ControllerSlotEngines::CompleteSlotSwaps()
{
    if (Manager() == nullptr)
        return false;
    bool pending = false;
    const std::uint32_t slots = std::min<std::uint32_t>(Manager()->GetSlotCount(), IControllerFace::kSlotCount);
    for (std::uint32_t slot = 0; slot < slots; ++slot)
    {
        std::atomic<std::int32_t>& state = mSlots[slot].mSwapState;
        const std::int32_t value = state.load();
        if (value == 3)
        {
            // When the audio thread keeps the swap word, the outgoing engine stays
            // and the next timer tick tries again.
            if (Manager()->LockSlotForSwap(slot))
                state.store(0);
            else
                pending = true;
        }
        else if (value != 0)
            pending = true;
    }
    return pending;
}

// ---------------------------------------------------------------------------
// The parameters of the slots

namespace
{
/** The data view of a parameter's value: a float is seen as its own four bytes. */
ParamDataView BytesViewOf(BaseParameter& parameter)
{
    const ParamValue& value = parameter.GetValue();
    return {value.GetData(), static_cast<std::uint32_t>(value.GetSize()), value.IsData()};
}
} // namespace

BaseParameter* ControllerSlotEngines::FindParameter(std::uint32_t id)
{
    if (id == kInvalidParamId || SlotOfParamId(id) >= static_cast<std::uint32_t>(kSlots))
        return nullptr;
    return WrapperLib::FindParamInterface(id, ContextForParamId(id));
}

std::optional<float> ControllerSlotEngines::FindParamFloat(std::uint32_t id, const SlotData& context) const
{
    if (id == kInvalidParamId || context.mSlot == nullptr)
        return std::nullopt;
    // A silent lookup: callers ask for ids that may not exist.
    const std::uint32_t index = IndexOfParamId(id);
    BaseParameter* parameter = nullptr;
    if (IsInternalParamId(id))
    {
        if (index < context.mSlot->mInternalParameters.size())
            parameter = context.mSlot->mInternalParameters[index];
    }
    else if (context.mSlotId != 0)
    {
        if (index < context.mSlot->mParameters.size())
            parameter = context.mSlot->mParameters[index].get();
    }
    else if (context.mVstParameters != nullptr)
        parameter = context.mVstParameters->getParameterByIndex(static_cast<std::int32_t>(id));
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return std::nullopt;
    return parameter->GetValue().GetFloat();
}

ParamDataView ControllerSlotEngines::GetParamData(std::uint32_t id)
{
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr || !parameter->GetValue().IsData())
        return {};
    return BytesViewOf(*parameter);
}

float ControllerSlotEngines::GetParamFloatAndTouched(std::uint32_t id, bool& touched)
{
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr)
        return -1.0f;
    touched = parameter->IsTouched();
    return parameter->GetValue().GetFloat();
}

bool ControllerSlotEngines::GetInternalParamData(std::uint32_t id, std::uint32_t& size, const std::uint8_t*& data,
                                                 bool& touched)
{
    size = 0;
    data = nullptr;
    touched = false;
    BaseParameter* parameter = IsInternalParamId(id) ? FindParameter(id) : nullptr;
    if (parameter == nullptr)
        return false;
    const ParamDataView view = BytesViewOf(*parameter);
    size = view.mSize;
    data = view.mBytes;
    touched = parameter->IsTouched();
    return touched;
}

void ControllerSlotEngines::SetParamDefault(std::uint32_t id, float value)
{
    if (BaseParameter* parameter = FindParameter(id))
        parameter->SetDefault(value);
}

void ControllerSlotEngines::SetParamMapping(std::uint32_t id, const MappingTools::PotardMapping& mapping)
{
    if (auto* parameter = dynamic_cast<VstParam*>(FindParameter(id)))
        parameter->SetMapping(mapping);
    DescriptorOf(id).mMapping = mapping;
}

void ControllerSlotEngines::SetParamUnits(std::uint32_t id, const std::string& unitText)
{
    if (BaseParameter* parameter = FindParameter(id))
        parameter->SetUnit(unitText);
    DescriptorOf(id).mUnit = unitText;
}

// ---------------------------------------------------------------------------
// What the processing side reads of the slots' parameters

std::optional<float> ControllerSlotEngines::GetCurrentFloatValue(std::uint32_t paramId,
                                                                 const SlotParameterRecord& record)
{
    const ParamValueHolder* holder = record.FindHolder(paramId);
    if (holder != nullptr)
    {
        if (!holder->mValue.IsFloat())
            return std::nullopt;
        return holder->mValue.GetFloat();
    }
    if (SlotOfParamId(paramId) >= static_cast<std::uint32_t>(kSlots))
        return std::nullopt;
    BaseParameter* parameter = WrapperLib::FindParamInterface(paramId, ContextForParamId(paramId));
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return std::nullopt;
    return parameter->GetValue().GetFloat();
}

bool ControllerSlotEngines::GetCurrentData(std::uint32_t paramId, std::uint32_t& size, const std::uint8_t*& bytes)
{
    if (SlotOfParamId(paramId) >= static_cast<std::uint32_t>(kSlots))
        return false;
    BaseParameter* parameter = WrapperLib::FindParamInterface(paramId, ContextForParamId(paramId));
    if (parameter == nullptr || !parameter->GetValue().IsData())
        return false;
    size = static_cast<std::uint32_t>(parameter->GetValue().GetSize());
    bytes = parameter->GetValue().GetData();
    return true;
}

bool ControllerSlotEngines::IsSlotEditorOpen(std::uint32_t slot)
{
    return slot < static_cast<std::uint32_t>(kSlots) && mRecords.mSlotGuiVisible[slot].load();
}

std::int32_t ControllerSlotEngines::GetPresetLoadingParamId(std::uint32_t slot)
{
    std::uint32_t id = 0;
    if (!GetInternalParamId(4, static_cast<std::int32_t>(slot), id))
        return -1;
    return static_cast<std::int32_t>(id);
}

const std::vector<std::uint32_t>* ControllerSlotEngines::GetParamsToSendOnSetUp(std::uint32_t slot)
{
    static const std::vector<std::uint32_t> none;
    return slot > 2 ? nullptr : &none;
}
} // namespace Quilvane::WrapperLib
