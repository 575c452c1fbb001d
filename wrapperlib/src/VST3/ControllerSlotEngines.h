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

#include "Processing/EngineCacheSettings.h"
#include "Preset/ISlotPreferenceValues.h"
#include "Processing/IParametersModifier.h"
#include "VST3/IReservedIds.h"
#include "VST3/ReservedParameters.h"
#include "VST3/SampleExportDescriptions.h"
#include "VST3/SlotData.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class UIBuilder;
}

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
class SamplesManager;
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

/** A parameter's data as bytes: a float's own four bytes, or the data and its size. */
struct ParamDataView
{
    const std::uint8_t* mBytes = nullptr;
    std::uint32_t mSize = 0;
    bool mIsData = false;
};

class ControllerSlotEngines final : public IReservedIds, public ISlotPreferenceValues, public IParametersModifier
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
        /** Per slot: whether its editor is on screen. */
        const std::array<std::atomic<bool>, kSlots>& mSlotGuiVisible;
        /** The converter that brings older presets up to date (the product's). */
        SampleExportDescriptions::PresetConverterSource mPresetConverter;
    };

    ControllerSlotEngines(IControllerFace& face, ISlotEngineHooks& hooks, const Records& records);
    ~ControllerSlotEngines();
    ControllerSlotEngines(const ControllerSlotEngines&) = delete;
    ControllerSlotEngines& operator=(const ControllerSlotEngines&) = delete;

    // The slots' records
    const std::array<SlotRecord, kSlots>& Slots() const { return mSlots; }
    const std::array<SlotRecord, kSlots>& AlternateSlots() const { return mAlternateSlots; }
    /** The record of slot 0 to 2, of the main or the alternate set. */
    const SlotRecord& Record(std::int32_t slot) const { return mSlots[static_cast<std::size_t>(slot)]; }
    const SlotRecord& AlternateRecord(std::int32_t slot) const
    {
        return mAlternateSlots[static_cast<std::size_t>(slot)];
    }
    /** The preferences file of slot 0 to 2 of the main or the alternate set: its folder, values,
        loads and saves. */
    Preferences& PreferencesOf(std::int32_t slot, bool alternate = false);
    /** Marks slot 0 to 2 of the main or the alternate set to be reset. */
    void MarkResetPending(std::int32_t slot, bool alternate = false);
    /** Processing stops: every slot's swap and fade state back to rest, and no swap runs until
        processing starts again. */
    void SettleSwaps();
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

    // The parameters of the slots: look-ups, value reads and attribute changes
    /** The parameter of an id in its slot's context, or null for -1 and unknown ids (logged). */
    BaseParameter* FindParameter(std::uint32_t id);
    /** The float of a parameter in a context; none, silently, for a missing or data parameter. */
    std::optional<float> FindParamFloat(std::uint32_t id, const SlotData& context) const;
    /** A data parameter's bytes; `mIsData` false for floats, -1 and missing parameters. */
    ParamDataView GetParamData(std::uint32_t id);
    /** The float value, with the touched flag of an existing parameter; -1 for -1 and missing
        parameters, 0 (logged) for data. */
    float GetParamFloatAndTouched(std::uint32_t id, bool& touched);
    /** An internal parameter's bytes (a float as its four bytes); size 0 and null when missing.
        Answers the touched flag. */
    bool GetInternalParamData(std::uint32_t id, std::uint32_t& size, const std::uint8_t*& data, bool& touched);
    void SetParamDefault(std::uint32_t id, float value);
    /** Replaces the value mapping of a host parameter and of its descriptor. */
    void SetParamMapping(std::uint32_t id, const MappingTools::PotardMapping& mapping);
    /** Replaces the units text of a parameter and of its descriptor. */
    void SetParamUnits(std::uint32_t id, const std::string& units);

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
    bool GetReservedInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const override;
    std::optional<std::uint32_t> GetGeneralParamId(std::int32_t kind, std::int32_t slot) const override;
    std::optional<std::uint32_t> GetReservedVstParamId(std::int32_t kind, std::int32_t slot) const override;
    std::optional<std::uint32_t> GetReservedInternalParamId(std::int32_t kind, std::int32_t slot) const override;
    /** A parameter name of a slot's instrument to its id (0xFFFFFFFF when unknown); the
        instrument is read at each call, in the records the calling thread sees. */
    std::function<std::uint32_t(const std::string&)> ParamNameToIdOf(std::int32_t slot) const;

    /** Option flag (the boolean option the parameter object was built with), value-name
        count and name of a parameter in its slot's context; false, with nothing written, for
        an unknown id. */
    bool GetParamInfo(std::uint32_t id, bool& option, std::size_t& valueNameCount, std::string& name);
    /** Writes the names of the parameters of the instrument slot 0 to 2 holds (in the set in
        use; empty path: the desktop); false when not written. */
    bool DumpParamNames(std::string path, std::int32_t slot);

    /** The texts of the main records' preference files (the preset manager's slot preferences). */
    bool GetSlotPreferenceValue(std::int32_t slot, const std::string& key, std::string& value) override;
    bool SaveSlotPreferenceValue(std::int32_t slot, const std::string& key, const std::string& value) override;

    // The slots' samples managers (ControllerSamples.cpp)
    /** The samples manager of slot 0 to 2's current record; null when it has none. */
    SamplesManager* GetSamplesManager(std::int32_t slot) const;
    /** Gives the slot's record its samples manager (made once) and binds it to the record's
        sample parameters; slot 0's is the preset manager's, and a part's alternate record
        being loaded gets its own (slot 0's alternate shares the current one's). */
    void AttachSamplesManager(const SlotData& context);
    /** After a swap of a slot's records: the slot's manager listens to the parameters now
        current and tells their statuses; the outgoing record's manager hands its listeners over. */
    void HandOverSamplesManager(std::int32_t slot);
    /** Hands each slot's samples manager to the editor's missing-sample popup, which hears
        the statuses of its samples at once. */
    void AttachSampleMissingPopup(JuceQuilvaneLib::DeclarativeUI::UIBuilder& builder);
    /** The sample-export descriptions of the slots' and the other instruments, with the preset
        work that needs one (the slots' are recorded as their actions files are read). */
    SampleExportDescriptions& SampleExports() { return mSampleExports; }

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

    /** The engine cache's configured preset transition (absent when nothing configured one);
        the processing's set-up hands it to the plug-ins manager. */
    const std::optional<EngineCacheSettings>& GetEngineCacheSettings() const { return mEngineCacheSettings; }
    void SetEngineCacheSettings(std::optional<EngineCacheSettings> settings) { mEngineCacheSettings = settings; }
    // What the processing side reads of the slots' parameters (its plug-ins manager holds
    // this face): the current values of a record's holders, else of the parameters; the
    // editor flags and the loading flag's id.
    std::optional<float> GetCurrentFloatValue(std::uint32_t paramId, const SlotParameterRecord& record) override;
    bool GetCurrentData(std::uint32_t paramId, std::uint32_t& size, const std::uint8_t*& bytes) override;
    bool IsSlotEditorOpen(std::uint32_t slot) override;
    std::int32_t GetPresetLoadingParamId(std::uint32_t slot) override;
    const std::vector<std::uint32_t>* GetParamsToSendOnSetUp(std::uint32_t slot) override;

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
    /** Tests set up the records' states through their own door (tests/SlotRecordsTestAccess.h). */
    friend struct SlotRecordsTestAccess;

    SlotRecord& WritableRecord(std::int32_t slot, bool alternate = false)
    {
        return (alternate ? mAlternateSlots : mSlots)[static_cast<std::size_t>(slot)];
    }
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
    std::optional<EngineCacheSettings> mEngineCacheSettings;
    /** The look-up tables and flags the slot contexts share. */
    ParamLookupRecord mLookup;
    SampleExportDescriptions mSampleExports;
    /** Owned. A plain pointer keeps this header free of the processing side's headers. */
    ControllerProcessing* mProcessing;
};
} // namespace Quilvane::WrapperLib
