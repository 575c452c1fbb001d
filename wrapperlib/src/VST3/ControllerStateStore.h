#pragma once
// What the controller keeps of its edit history: the undo system, the switch
// that turns recording on and off, and the glue that decides which parameter
// changes become steps (with the one step a preset load makes); and the binding
// of the processors' audio streams to the slots' stream buffers; the host's
// state chunk, the default preset and the controller's preset records.
// It reads and writes the parameter values as preset records for the preset
// manager (IPresetRecordHost). It works through the collaborators it is handed
// (Collaborators) and asks the controller itself only what IStateStoreHost names.
// BaseController keeps the methods the host and the product call by name; its
// other callers use this class (BaseController::StateStore()).

#include "Preset/PresetManagerHost.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Steinberg
{
class IBStream;
}

namespace Quilvane::JuceQuilvaneLib
{
class MidiConfigManager;
struct PresetData;
class SampleFifo;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class BaseControllerMessageListener;
class ControllerHostParams;
class ControllerLifecycle;
class ControllerMidiControl;
class IStateStoreHost;
class OutputHWManager;
class ParamMappingMgr;
class ParamValue;
class PlugInsManager;
class PresetManager;
class ProcessDataManager;
class ControllerSlotEngines;
class UndoSystem;

class ControllerStateStore : public IPresetRecordHost, public IPresetLoadHistory
{
public:
    /** The controller's slots (IControllerFace::kSlotCount). */
    static constexpr std::size_t kSlots = 3;

    /** What the store works with besides its host. The managers are made at initialisation,
        after the store: it holds their owners and finds each as it stands (none before). */
    struct Collaborators
    {
        const std::unique_ptr<PresetManager>& mPresetManager;
        const std::unique_ptr<ProcessDataManager>& mProcessDataManager;
        const std::unique_ptr<PlugInsManager>& mPlugInsManager;
        const std::unique_ptr<OutputHWManager>& mOutputHWManager;
        const std::unique_ptr<BaseControllerMessageListener>& mMessageListener;
        /** The slots' records and contexts: the main set's (the streams are bound for them) and
            the set in use (the parameters the state's values belong to). */
        ControllerSlotEngines& mSlotEngines;
        /** Set while a state record is applied. */
        std::atomic<bool>& mApplyingPresetData;
        ControllerHostParams& mHostParams;
        /** Whether the controller is initialised; its host's name, kind and temporary folder. */
        const ControllerLifecycle& mLifecycle;
        /** The MIDI configurations (the state saves the current one and restores it). */
        ControllerMidiControl& mMidi;
        /** The macro mappings, applied again once a state's MIDI configuration is restored. */
        const std::unique_ptr<ParamMappingMgr>& mParamMappingMgr;
    };

    ControllerStateStore(IStateStoreHost& host, const Collaborators& collaborators);
    ~ControllerStateStore() override;
    ControllerStateStore(const ControllerStateStore&) = delete;
    ControllerStateStore& operator=(const ControllerStateStore&) = delete;

    /** Offers a parameter change to the undo history before it is applied. */
    void RecordUndoableChange(std::int32_t source, std::uint32_t id, const ParamValue& value, bool skipEligibility);
    void SetUndoEnabled(bool enabled, bool clearWhenDisabling);
    bool IsUndoEnabled() const { return mUndoEnabled; }
    /** Opens the one undo step of a preset load (called by the preset manager). */
    void BeginPresetLoadUndo(std::int32_t kind) override;
    /** Closes the preset load's undo step. */
    void EndPresetLoadUndo() override;
    UndoSystem* GetUndoSystem();
    /** The edit history as the preset manager sees it. */
    JuceQuilvaneLib::IUndoSystem* GetEditHistory() override;
    /** A listener of the history's steps (none before initialisation: nothing happens). */
    void AddUndoListener(JuceQuilvaneLib::IUndoSystem::Listener* listener);
    void RemoveUndoListener(JuceQuilvaneLib::IUndoSystem::Listener* listener);

    /** Binds each stream parameter of an instrument in a slot to the slot's stream buffer of
        its stream id. Throws CException when two of them name the same id. */
    void BindSlotStreams(std::int32_t instrumentId, std::int32_t slot);
    /** Sends an empty binding (8 zero bytes) for each stream parameter of an instrument in a slot. */
    void UnbindSlotStreams(std::int32_t instrumentId, std::int32_t slot);
    /** Sizes every stream buffer for a rate, then binds the streams of slot 0 and of each
        further slot that holds an instrument. */
    void PrepareStreamsForRate(float rate);
    /** Unbinds the streams of slot 0 and of each further slot that holds an instrument. */
    void UnbindAllSlotStreams();
    /** The ring of a stream parameter (an id with its slot) while its slot's streams are
        bound; null for a parameter that is no stream, a stream the slot has no ring for,
        or a slot whose streams are not bound. Message thread. */
    JuceQuilvaneLib::SampleFifo* FindBoundStream(std::uint32_t streamParamId) const;

    // The host's state chunk; the answers are the host's result codes (0: done, 1: false).
    std::int32_t GetState(Steinberg::IBStream* stream);
    std::int32_t SetState(Steinberg::IBStream* stream);
    std::int32_t SetComponentState(Steinberg::IBStream* stream);
    /** Reads a chunk into `target`: 0 read, 1 failed, 2 nothing to read. */
    std::int32_t ReadState(Steinberg::IBStream* stream, JuceQuilvaneLib::PresetData& target);
    /** The live values of slot 0's saved parameters as a preset record, with those of each
        part that holds an instrument under the part's prefix ("_Slot1_" ...). */
    JuceQuilvaneLib::PresetData BuildPresetDataFromParameters() override;
    /** The current preset record: the live values under the preset manager's current preset
        and parts (a blank one without a preset manager). */
    JuceQuilvaneLib::PresetData GetCurrentPresetData();
    /** BuildPresetDataFromParameters' values under the names, each parameter looked up by its
        name. */
    JuceQuilvaneLib::PresetData ReadPresetValues(const std::vector<std::string>& names) override;
    /** Sets slot 0's parameters from a record's values and text values; 0 on success. */
    std::int32_t ApplyPresetRecord(const JuceQuilvaneLib::PresetData& record) override;
    /** Slot 0's parameters saved in presets: ids and names, in the instrument's order. */
    std::vector<std::pair<std::uint32_t, std::string>> GetPresetParameters() override;
    /** Sets the named parameters of slot 0 from the record, the default where it has none. */
    std::int32_t ApplyPresetParameters(const JuceQuilvaneLib::PresetData& record,
                                       const std::vector<std::string>& names) override;
    /** Applies a preset record through the preset manager's synchronous load; the browser's
        state entries it applies are taken out of it. */
    std::int32_t SetStateFromPresetData(JuceQuilvaneLib::PresetData& data, bool restoreModified);
    /** SetStateFromPresetData of the default-preset record. */
    std::int32_t ApplyDefaultPresetData(bool restoreModified);
    /** Reads the default ("init") preset of a bank into the default-preset record. */
    bool InitDefaultPreset(const std::string& bank);

    // The preset records: the default preset, the state and the component state. The
    // default-preset record read from a file is shared by the instances that read the same
    // file; EditDefaultPresetData makes it this instance's own.
    const JuceQuilvaneLib::PresetData& GetDefaultPresetData() const;
    JuceQuilvaneLib::PresetData& EditDefaultPresetData();
    /** Leaves an empty default-preset record. */
    void ClearDefaultPresetData();
    JuceQuilvaneLib::PresetData& GetStatePresetData();
    JuceQuilvaneLib::PresetData& GetComponentStatePresetData();
    bool IsStateRestored() const;
    std::int32_t GetStateRestoreCount() const;
    std::uint32_t GetSetStateCount() const;
    /** Whether the default preset applied at start-up loaded. */
    void SetInitialStateResult(bool applied);

    // What the mailbox asks of the store on the message thread (StateStoreMessages.cpp).
    /** Applies the state record read by setState, then the hardware controller, the MIDI
        configuration and the macro mappings it was saved with. */
    void RestoreMidiConfig();
    /** Loads the default preset that suits the bus layout the value names (1 mono, 0.5 mono
        to stereo, 0 stereo, in Reaper only), unless a state was restored. */
    void LoadMonoStereoDefaultPreset(const ParamValue& value);

private:
    /** The saved parameters' values (the parts' under their prefix): texts into the record,
        floats into `floats` in name order when it is given and the names can be walked in
        order, with no part holding an instrument (true), into the record's map otherwise. */
    bool CollectStateValues(JuceQuilvaneLib::PresetData& record,
                            std::vector<std::pair<const std::string*, float>>* floats);

    /** Sets slot 0's parameters from the record: all it holds, or only the named ones. */
    std::int32_t ApplyValues(const JuceQuilvaneLib::PresetData& record, const std::vector<std::string>* names);
    /** SetStateFromPresetData of a record that is only read (`taken` null) or of `taken` itself. */
    std::int32_t ApplyStateRecord(const JuceQuilvaneLib::PresetData& data, JuceQuilvaneLib::PresetData* taken,
                                  bool restoreModified);

    struct Records;

    IStateStoreHost& mHost;
    Collaborators mWith;
    bool mUndoEnabled = true;
    /** By slot: the instrument whose streams are bound there, 0 for none. */
    std::vector<std::int32_t> mBoundStreams;
    /** Owned. A plain pointer keeps this header free of the standard library's large headers. */
    Records* mRecords;
};
} // namespace Quilvane::WrapperLib
