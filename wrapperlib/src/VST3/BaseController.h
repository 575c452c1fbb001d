#pragma once
// The wrapper's single object that the host sees as VST3 component, audio
// processor and edit controller at once. Products derive from it (their UI
// builder) and hand their other decisions to its constructor as product hooks
// (IProductHooks.h: preset browser controller, product actions, preset
// converter, the hardware's output ports).
//
// The constructor builds the members and finds the product's description
// files; `initialize` creates the services, reads the contents into
// parameters and units, starts processing and applies the initial state;
// `terminate` and the destructor take it apart again.
//
// The editor's parts and the hosting layer include its face instead
// (IControllerFace.h): what they call of it, without the controller's insides.

#include "Midi/MidiRPN.h"
#include "Params/IParamListener.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/ParamValue.h"
#include "Memory/FreshPages.h"
#include "Processing/EngineCacheSettings.h"
#include "Processing/IParametersModifier.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "VST3/BaseControllerInitFirst.h"
#include "VST3/ControllerConsole.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerProcessDataFace.h"
#include "VST3/ControllerProcessorHosting.h"
#include "VST3/ControllerHardwareOutputs.h"
#include "VST3/ControllerSlotActions.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerSlotPreferences.h"
#include "VST3/IControllerFace.h"
#include "VST3/IControllerMessages.h"
#include "VST3/ControllerEditor.h"
#include "VST3/IHostParamsHost.h"
#include "VST3/ILifecycleHost.h"
#include "VST3/IStateStoreHost.h"
#include "VST3/IParamAction.h"
#include "VST3/IProductHooks.h"
#include "VST3/NKSHostNotifier.h"
#include "VST3/NKSInterfaces.h"
#include "VST3/NKSKeyColours.h"
#include "VST3/SampleRateSupport.h"
#include "VST3/ReservedParameters.h"
#include "VST3/ReservedParamInterfaces.h"
#include "VST3/SlotData.h"
#include "VST3/StandaloneHostExchange.h"
#include "VST3/HardwareServices.h"
#include "VST3/HardwareControllerLink.h"
#include "VST3/IHardwareLinkHost.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetManagerHost.h"

#include "vst3platform/SingleComponentEffect.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <unordered_set>
#include <vector>

namespace rapidxml
{
template <class Ch>
class xml_node;
}

namespace nks::metadata
{
inline namespace v1
{
struct Parameter;
}
} // namespace nks::metadata

namespace Quilvane
{
class DynamicLibrary;
}

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserController;
namespace DeclarativeUI
{
class SShared;
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class BaseControllerMessageListener;
class ContentLoader;
class DadarBaseView;
class DadarUIBuilder;
class DadarViewComp;
class ControllerHostParams;
class ControllerMidiControl;
class ControllerSlotEngines;
class ControllerPerformanceManager;
class RemoteController;
struct ControllerMidiState;
class ControllerStateStore;
class IMidiLearnListener;
class IMidiOutputPortFactory;
class OutputMidiManager;
struct OutputMidiServices;
class IMidiOutputPortFactory;
class PlugInsManager;
class PlugInsMixer;
class ProcessDataManager;
struct ControllerProcessing;
struct ProcessorBus;
struct SlotEntry;
class GuiParamController;
class HostParameterContainer;
class ParamListenerRegistry;
class PendingParamValues;
class UndoSystem;
class ParameterDescriptors;
class PresetManager;
struct OwnerAliveToken;
struct ParameterGroup;
class VersionnedPresetConverter;

class IBaseController
{
public:
    virtual ~IBaseController() = default;
    /** Finds the product's description files by module name. */
    virtual void SetResourceFiles(const std::string& moduleName) = 0;
    /** Sets the mono reserved parameters ("Mono" when both); false when none exists. */
    virtual bool SetMonoInOut(bool monoInput, bool monoOutput) = 0;
};

// The controller's SetParamData (by value) hides the process-data face's
// (ControllerProcessDataFace, by rvalue reference) on purpose: the
// controller's callers reach its own only, and the two side by side would be
// ambiguous. Clang warns of a hidden overload (-Woverloaded-virtual); here
// the hiding is meant.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
class BaseController : public BaseControllerInitFirst,
                       public Steinberg::Vst::SingleComponentEffect,
                       public Steinberg::Vst::IMidiMapping,
                       public IBaseController,
                       public IControllerFace,
                       public IMappingParams,
                       public IParamListener,
                       public IStandaloneHostRequests,
                       public JuceQuilvaneLib::IPresetManager::IListener,
                       public IPresetManagerHost,
                       public ControllerProcessDataFace,
                       public ISlotEngineHooks,
                       public IStateStoreHost,
                       public IHostParamsHost,
                       public IEditorHost,
                       public ILifecycleHost,
                       public IKeyColourParams,
                       public nks::INKS1Plugin,
                       public nks::INKSMetadataPlugin,
                       public IParamInterfaceSource,
                       public IHardwareLinkHost,
                       public IControllerMessages
{
public:
    /** Message kinds of PostControllerMessage. */
    enum MessageKind : std::int32_t
    {
        eSetParamData = 0,
        eSetParamDataIfChanged = 1,
        eRestoreMidiConfig = 2,
        eResetSlots = 3,
        eNotifySamplerateUnsupported = 4,
        eLoadMonoStereoDefaultPreset = 5,
        eNotifyParamValuesChanged = 6
    };

    /** A controller with the product's hooks (null: the wrapper's own, BaseProductHooks). */
    explicit BaseController(std::unique_ptr<IProductHooks> productHooks = nullptr);
    /** Waits first for the MIDI learn work running on another thread. The last release
        (lastReleased) has waited already, before a derived controller's destructor; a
        controller deleted without a release waits only here, after it. */
    ~BaseController() override;

    // ---- Plug-in base, component and processor faces
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API terminate() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE;

    // ---- Edit controller: the parameters of slot 0 as the host sees them
    Steinberg::int32 PLUGIN_API getParameterCount() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                   Steinberg::Vst::ParameterInfo& info) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID tag,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID tag, Steinberg::Vst::TChar* string,
                                                        Steinberg::Vst::ParamValue& valueNormalized) SMTG_OVERRIDE;
    Steinberg::Vst::ParamValue PLUGIN_API
    normalizedParamToPlain(Steinberg::Vst::ParamID tag, Steinberg::Vst::ParamValue valueNormalized) SMTG_OVERRIDE;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID tag,
                                                                 Steinberg::Vst::ParamValue plainValue) SMTG_OVERRIDE;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID tag) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID tag,
                                                     Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;

    // ---- MIDI mapping
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) SMTG_OVERRIDE;

    // ---- NKS (VST3/ControllerNKS.cpp)
    /** The host's NKS vendor requests: answered by the controller's notifier. */
    Steinberg::int32 PLUGIN_API HandleVendorRequest(Steinberg::int32 index, Steinberg::int64 value,
                                                    void* ptr) SMTG_OVERRIDE;
    /** Writes the NKS parameter metadata (MessagePack) to the stream; kResultFalse when the
        document could not be made or is not valid. */
    Steinberg::tresult PLUGIN_API getNKSMetadata(Steinberg::IBStream* stream) SMTG_OVERRIDE;
    /** The parameters of the NKS performance page: those the "Pocora 3" configuration assigns
        to its eight knobs (controllers 74, 71, 76, 77, 93, 18, 19, 16), in knob order. */
    std::vector<nks::metadata::Parameter> GetNKSPerformanceParameters();
    /** The NKS keyboard's key colours. */
    NKSKeyColours& KeyColours() { return mKeyColours; }
    /** Writes the NKS layout to "<instrument>_NKS2.txt" on the user's desktop and shows it as
        a pop-up menu (message thread; the menu is empty when the file cannot be written). */
    void WriteNKSLayoutFile() override;
    /** The preset manager's yes/no query: no (the characteristics sets are shown). */
    virtual int SkipPresetCharacteristicSets();
    /** Sets "Mono" (both on), "MonoInput" and "MonoOutput" with change source 3; false when
        none of the three exists. */
    bool SetMonoInOut(bool monoInput, bool monoOutput) override;
    /** The messages to and from an NKS host. */
    NKSHostNotifier& GetNKSHostNotifier() override { return mNKSNotifier; }

    // ---- FUnknown: one reference count for every face
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return SingleComponentEffect::addRef(); }
    Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE { return SingleComponentEffect::release(); }

    // ---- Host parameter changes (ControllerSlotServices.cpp and ControllerHostParams.cpp)
    /** Opens a widget's or hardware's edit gesture: the host hears `beginEdit` for slot 0's
        parameters, and the undo history opens a gesture where the source allows it. */
    void BeginEdit(std::int32_t source, std::int32_t id) override;
    /** Closes the gesture that BeginEdit opened. */
    void EndEdit(std::int32_t source, std::int32_t id) override;

    // ---- Slot parameter services (ControllerSlotServices.cpp)
    /** The parameter of an id in its slot's context, or null for -1 and unknown ids (logged). */
    BaseParameter* FindParameter(std::uint32_t id) override;
    /** The float value; -1 for -1 and missing parameters, 0 (logged) for data. */
    float GetParamFloat(std::uint32_t id) override;
    /** True while a slot, a preset or a state is loading. */
    bool IsLoading() const override;
    /** The preset manager's integer setting; 0 without a preset manager. */
    virtual std::int32_t GetPresetManagerSetting() const;
    /** Logs a failed check and raises the logger's assertion for category "internal". */
    void CheckFailed(const std::string& expression, std::int32_t line, const std::string& file);
    /** True while the preset manager loads a preset. */
    bool IsPresetLoading() const override;

    // ---- Engine swap and slot fades (ControllerSlotEngines.cpp)
    /** Message thread: swaps in the prepared engines of the slots whose swap-needed flag (of the
        current or alternate records) is set, and waits up to 500 ms for the audio thread. */
    void RequestEngineSwaps(const std::array<std::int32_t, 3>& requestedIds, bool alternate);
    /** The same for one slot. */
    void RequestEngineSwap(std::int32_t slot, std::int32_t requestedId, bool alternate);
    /** Message thread: returns every prepared engine still waiting in an incoming handle. */
    void DiscardIncomingEngines();
    /** Message thread: takes or releases a slot's processing lock (slot 0: every slot). Taking
        is all or nothing: false when a lock could not be taken in time (none is then held). */
    bool LockSlotProcessing(bool lock, std::int32_t slot);
    /** Product hooks around a swap: before the request (message thread) and once the old engine
        moved to the outgoing handle (audio thread). */
    void BeforeEngineSwap(std::int32_t /*slot*/) override {}
    void AfterEngineSwap(std::int32_t /*slot*/) override {}

    // ---- Parameter interfaces and GUI registrations (ControllerSlotServices.cpp and ControllerHostParams.cpp)

    // ---- Parameter groups and units (ControllerSlotServices.cpp and ControllerHostParams.cpp)
    /** Channel c (0 to 15) of the MIDI input belongs to unit c + 1; nothing else has a unit. */
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 busIndex, Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) SMTG_OVERRIDE;
    /** Releases every unit and program list, the last first. */
    virtual void ClearUnitsAndProgramLists();

    // ---- Preferences (ControllerSlotPreferences.cpp), the hardware display (ControllerHardwareModified.cpp)
    // and the terminating flag (ControllerLifecycle.cpp)
    /** The slots' preferences (ControllerSlotPreferences.h). */
    ControllerSlotPreferences& SlotPreferences() { return *mSlotPreferences; }
    /** The engine's sample-rate range, whether the host's rate lies in it and the notice
        shown while it does not. */
    const SampleRateSupport& SampleRates() const { return mSampleRates; }

    // ---- Slot engines start-up (ControllerSlotEngines.cpp)
    /** Called by ControllerSlotEngines::SetUpSlotEngines for each slot it visits; nothing here. */
    void OnSlotEngineSetUp(std::int32_t /*slot*/) override {}

    // ---- Own operations
    void SetResourceFiles(const std::string& moduleName) override;
    /** True inside the maker's AAX wrapper. */
    bool IsAAXHost() const { return mLifecycle->Facts().IsAAXHost(); }
    /** Sets a parameter's value or data: at once on the message thread, else posted. */
    bool SetParamData(std::int32_t changeKind, std::uint32_t id, ParamValue value) override;
    /** Like SetParamData, only when the value differs; true when set, equal or posted. */
    bool SetParamValueIfChanged(std::int32_t changeKind, std::uint32_t id, ParamValue value) override;
    /** The parameter of an id in its slot's context; registers the listener when given. Throws
        std::out_of_range "ParamInterface <id> not found" for an unknown id. */
    BaseParameter* GetParamInterfaceForSlot(std::uint32_t id, IParamListener* listener) override;
    /** Marks the slot reset-pending and resets it. */
    virtual void ResetAllSlots(std::int32_t slot, std::int32_t reason, std::function<void()> callback);
    /** Runs an operation on the message thread (posted when called elsewhere). */
    void PostControllerMessage(std::int32_t kind, std::int32_t value, float floatValue) override;
    virtual void OnMissingInstrument(std::int32_t slot) {}
    virtual void OnMidiAssignmentsReset() {}
    /** Creation hook of the editor builder of a slot: a builder over the given root
        component, installed as the slot's builder (the previous one is deleted); the
        base's is the editor's MakeUIBuilder. */
    void CreateUIBuilder(std::int32_t slot, const std::string& name,
                         JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) override;
    /** The installed builder of slot 0 (the editor's); null while none is built. */
    JuceQuilvaneLib::DeclarativeUI::UIBuilder* GetEditorUIBuilder() override;
    /** A builder of the product as CreateUIBuilder makes it, handed to the caller (the
        base: MakeUIBuilder's). */
    std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::UIBuilder>
    NewEditorUIBuilder(std::int32_t slot, JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) override;

    // ---- The editor (VST3/ControllerEditor.h): the host's request for a view
    /** The host's request for the editor: every name gives the editor view. */
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) SMTG_OVERRIDE;
    /** The ring bound to a stream parameter of one of this controller's slots
        (ControllerStateStore::FindBoundStream). */
    JuceQuilvaneLib::SampleFifo* FindBoundStream(std::uint32_t streamParamId) const override;

    // ---- Parameter model services
    // ---- Reserved-parameter access: the ids are the slot engines' (IReservedIds), the
    // parameters behind them ReservedParamInterfaces'; tables general (A, 69 names),
    // vst (B, 34) and internal (C, 25); slot 0-2.
    const IReservedIds& ReservedIds() const override { return *mSlotEngines; }
    ReservedParamInterfaces& ReservedParams() override { return mReservedParams; }
    void ResetSlots(std::int32_t slot, std::int32_t reason, const std::function<void()>& callback) override;
    void NotifySamplerateUnsupported() override;

    // ---- Listener and notification faces
    void ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t changeSource) override;
    void OnPresetManagerChanged() override {}
    void OnCurrentPresetChanged() override { mHardware->RefreshHardwareModifiedState(); }
    void OnPresetPartModified(const JuceQuilvaneLib::PresetDataId& /*id*/, std::int32_t /*slot*/,
                              std::int32_t /*voice*/) override
    {
        mHardware->MarkHardwareModified();
    }
    // ---- Editor notifications of the SDK's edit controller
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    void editorDestroyed(Steinberg::Vst::EditorView* view) override;
    /** The editor view the controller created and has not yet seen destroyed. */
    Steinberg::Vst::EditorView* GetPlugView() const override;
    Steinberg::Vst::IComponentHandler* GetComponentHandler() const override { return getComponentHandler(); }

    // ---- Preset loads by name
    /** Loads a featured default preset by name; true when found. */
    bool LoadDefaultPreset(const std::string& name) override;

    // ---- IProcessDataController
    std::int32_t GetSlotInstrumentId(std::uint32_t slot) const override;
    float GetParamNormalized(std::uint32_t paramId) const override;
    /** The first of slot 0's note parameters ("KeyboardNote1"), and that of a slot: the
        keys the host plays in a slot are shown through them. */
    std::optional<std::uint32_t> GetCommonNoteParamBase() const override;
    /** Slot 0's reserved parameter of that kind name, from whichever of the three
        reserved tables names it ("MIDI Channel" is a reserved internal one). */
    std::optional<std::uint32_t> GetReservedParamId(const std::string& name) const override;
    /** The same by a name whose place was found once: the look-up of the rules that see
        every changed value. */
    std::optional<std::uint32_t> GetReservedParamId(const ReservedName& name) const override;
    std::optional<std::uint32_t> GetSlotNoteParamBase(std::uint32_t slot) const override;
    // MIDI assignments on the processing thread (ControllerMidiControl.cpp)
    IMidiAssignmentQueries& MidiAssignmentQueries() override;

    // ---- State read by the product, the message listener and tests
    const std::string& GetParamXML() const override { return mParamXML; }
    const std::string& GetParamActionsXML() const { return mParamActionsXML; }
    const std::string& GetControllersXML() const override { return mControllersXML; }
    const std::string& GetGUIXML() const override { return mGUIXML; }
    const std::string& GetAccessibilityStatePath() const override { return mAccessibilityStatePath; }
    const ControllerHostFacts& HostFacts() const override { return mLifecycle->Facts(); }
    bool IsApplyingPresetData() const override { return mApplyingPresetData; }
    void SetFilterModeValue(float value) override
    {
        mReservedParams.SetReservedInternalFloat(kTableCHardwareFilterMode, value);
    }
    void SetPresetLoadingValue(bool loading) override;
    PresetManager* GetPresetManager() const override { return mPresetManager.get(); }
    bool GetParamBytes(std::uint32_t id, const std::uint8_t*& bytes, std::uint32_t& size) override;
    void RefreshHardwarePart() override;
    // The process-data manager's questions about the macro mappings (processing thread): the
    // published rows of the mapping manager answer them.
    IMappingQueries& MappingQueries() override;

    // ---- State chunk of the host (ControllerStateStore.cpp holds it)
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* stream) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* stream) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* stream) SMTG_OVERRIDE;
    /** Selects the "MIDI Controller" entry matching a hardware controller's name and shows the name. */
    void ForwardBrowserText(const std::string& text) override;
    /** Slot 0's saved parameters as preset records (the state store reads and writes them). */
    IPresetRecordHost& PresetRecords() override;
    std::int32_t GetPresetInstrumentIndex() const override;

    // ---- Undo (ControllerStateStore.cpp holds the history)
    /** The state store: it keeps the history a preset load is a step of. */
    IPresetLoadHistory& PresetLoadHistory() override;
    UndoSystem* GetUndoSystem() override;

    // ---- Processing (BaseControllerProcessing.cpp)
    /** True when the outputs of a block that renders nothing carry the inputs
        (the maker's standalone application). */
    virtual bool IsAudioPassThrough() const;
    /** True from the host's setProcessing(true) (or a block that renders) until its
        setProcessing(false) or setActive(false): the audio thread may render, so the engine's
        values go through the queues and reach it between blocks. */
    bool IsProcessing() const override;

protected:
    /** The last release stops the MIDI learn work here, before the controller's destructors
        run: a derived controller's destructor, which runs first, never meets learn work on
        another thread. Final, so that no derived controller drops the stop. */
    void lastReleased() noexcept final;
    /** Values the engines report (source 3) take the general road of SetParamData. */
    bool ReceiveEngineValue(std::int32_t origin, std::uint32_t id, ParamValue&& value) override;
    /** The parameter values the audio thread stored (the note-activity pulse) are applied by the
        process-data drain's ticks. */
    void ApplyPendingEngineValues() override;
    /** The message listener's gate, which the state's save takes on a host thread. */
    std::unique_lock<std::mutex> HoldParameterWrites() override;
    bool HasPendingEngineValues() const override;

public:
    // ---- Small services (ControllerServices.cpp)
    bool IsEffect() const override;

    // ---- Alternate records and slot reloads (ControllerSlotSwap.cpp)
    /** Exchanges a slot's main and alternate records (with swapRecords) and performs the
        processor and transfer swaps the main record requests. Message thread. */
    void SwapAlternateSlot(std::int32_t slot, bool swapRecords);
    /** Replaces what depends on a slot's instrument (parameters, reserved ids, preferences
        folder, actions, mappings, engine) for instrument `instrumentIndex`; the preset
        loader's thread. Only slot 0 (with an engine cache) and parts 1 and 2 are reloaded. */
    void ReloadSlotParameters(std::int32_t slot, std::int32_t instrumentIndex);
    struct ParameterFileResult
    {
        bool mParsed = false;
        std::string mPath;
    };
    /** Reads an instrument's parameter description once per process. */
    ParameterFileResult ReadParameterFile(std::int32_t instrumentIndex);

    // ---- The collaborators: the editor, the hosting layer and the tests talk to them
    ControllerHostParams& HostParams() override { return *mHostParams; }
    const ControllerHostParams& HostParams() const { return *mHostParams; }
    ControllerLifecycle& Lifecycle() { return *mLifecycle; }
    const ControllerLifecycle& Lifecycle() const { return *mLifecycle; }
    /** MIDI input, learn, the assignments and the MIDI configurations. */
    ControllerMidiControl& MidiControl() override { return *mMidiControl; }
    ControllerProcessorHosting& ProcessorHosting() override { return *mProcessorHosting; }
    ControllerHardwareOutputs& HardwareOutputs() override { return *mHardwareOutputs; }
    ControllerSlotActions& SlotActions() { return *mSlotActions; }
    const ControllerMidiControl& MidiControl() const { return *mMidiControl; }
    ControllerSlotEngines& SlotEngines() override { return *mSlotEngines; }
    const ControllerSlotEngines& SlotEngines() const { return *mSlotEngines; }
    ControllerStateStore& StateStore() override { return *mStateStore; }
    const ControllerStateStore& StateStore() const { return *mStateStore; }
    ControllerEditor& Editor() override { return *mEditor; }

    InstrumentParamDescProxy& GetDescriptorProxy() override { return mDescriptorProxy; }
    const InstrumentParamDescProxy& GetDescriptorProxy() const { return mDescriptorProxy; }
    /** The macro mapping manager; null before initialisation. */
    ParamMappingMgr* FindParamMappingMgr() const override { return mParamMappingMgr.get(); }

protected:
    /** The product's decisions (IProductHooks.h); made before the lifecycle, which calls them. */
    std::unique_ptr<IProductHooks> mProductHooks;
    /** The initialise and terminate steps and their flags; destroyed last, as the flags are
        read while the other members are taken down. */
    std::unique_ptr<ControllerLifecycle> mLifecycle;

    /** In fresh pages of its own: the render ring, written only while an editor draws,
        takes no memory before that, whatever the heap held (MakeFreshObject). */
    FreshObject<ControllerPerformanceManager> mPerformanceManager;
    /** The output MIDI manager and the hardware output manager; before the collaborators
        that read them. */
    std::unique_ptr<ControllerHardwareOutputs> mHardwareOutputs;
    /** The plug-ins and process-data managers; before the collaborators that read them. */
    std::unique_ptr<ControllerProcessorHosting> mProcessorHosting;
    std::string mParamXML;
    std::string mParamActionsXML;
    std::string mControllersXML;
    std::string mGUIXML;
    std::string mAccessibilityStatePath;
    /** Set while a state record is applied; the audio thread reads it. */
    std::atomic<bool> mApplyingPresetData{false};
    /** Per slot: whether its editor is on screen. The editor sets them; processing-side code
        reads them through the slot engines. */
    std::array<std::atomic<bool>, kSlotCount> mSlotGuiVisible{};
    /** The slots' records, slot engine start-up and swaps; the audio side: mixer, swap record,
        scratch buffers and flags. Made before the collaborators that read the records. */
    std::unique_ptr<ControllerSlotEngines> mSlotEngines;
    /** MIDI input, learn and assignments, the MIDI configurations and the learn records. */
    std::unique_ptr<ControllerMidiControl> mMidiControl;
    /** The slots' preferences applied and saved (the files are the slots' records'). */
    std::unique_ptr<ControllerSlotPreferences> mSlotPreferences;
    /** Host parameters, listener registry, pending values and edit-gesture ids. */
    std::unique_ptr<ControllerHostParams> mHostParams;
    std::unique_ptr<PresetManager> mPresetManager;
    std::unique_ptr<BaseControllerMessageListener> mMessageListener;
    /** The editor: its root view, the view handed to the host, its state and marks. */
    std::unique_ptr<ControllerEditor> mEditor;
    InstrumentParamDescProxy mDescriptorProxy;
    std::unique_ptr<ParamMappingMgr> mParamMappingMgr;
    NKSHostNotifier mNKSNotifier;
    /** The key colours sent to an NKS keyboard, with the timer of their first full set. */
    NKSKeyColours mKeyColours{mNKSNotifier, *this, *mSlotEngines};
    /** The parameters behind the reserved ids (made after the slot engines, which own the ids). */
    ReservedParamInterfaces mReservedParams{*mSlotEngines, *this};
    /** The undo history and what decides its steps; the state chunk and the preset records. */
    std::unique_ptr<ControllerStateStore> mStateStore;
    /** The actions of the slots' actions XML (slot 0's kept there). */
    std::unique_ptr<ControllerSlotActions> mSlotActions;
    bool mDefaultApplied = true;
    /** The engine's rate range; setupProcessing writes whether the host's rate lies in it. */
    SampleRateSupport mSampleRates;
    /** Shared with jobs posted to the message thread: they act only while the controller lives
        (VST3/ControllerAliveToken.h). */
    std::shared_ptr<OwnerAliveToken> mAlive;

    static constexpr std::uint32_t kInvalidPanicId = 0xFFFFFFFFu;

private:
    const ParameterDescriptor* FindNamedDescriptor(const std::string& reference, std::uint32_t instrumentId);

public:
    // ---- The hardware controller's link (HardwareControllerLink.cpp) and the standalone host's exchange
    /** The port, the lock, the commands and the browsing of the hardware controller. */
    HardwareControllerLink& Hardware() override { return *mHardware; }
    const HardwareControllerLink& Hardware() const { return *mHardware; }
    /** The exchange with the maker's standalone host: its mailbox and its messages. */
    StandaloneHostExchange& StandaloneHost() { return mStandaloneHost; }
    /** An open editor's first-start notice takes the keyboard focus when it shows (ControllerEditor.cpp). */
    void FocusFirstStartNotice() override;

public:
    // ---- The text console (ControllerConsole.h; made by RemoteConsole.cpp)
    ControllerConsole& Console() { return mConsole; }

private:
    /** What the standalone host and the controller tell each other, and the host's link
        through the controller's queryInterface; before the console, which sends through it. */
    StandaloneHostExchange mStandaloneHost{*this, mConsole, mHardwareOutputs->OutputMidiManagerHeld(), mSampleRates};
    /** The hardware controller's link; after the exchange it posts to. */
    std::unique_ptr<HardwareControllerLink> mHardware;
    /** Declared last: it stops serving before any part it drives goes. */
    ControllerConsole mConsole;
};
#pragma GCC diagnostic pop
} // namespace Quilvane::WrapperLib
