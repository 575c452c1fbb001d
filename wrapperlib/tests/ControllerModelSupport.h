#pragma once
// A whole controller as the tests of its parts see it: the edit controller,
// component and audio processor the host calls, the face the editor's parts
// call, its MIDI, host-parameter, mapping, processing and editor-view faces, the
// collaborators that own the MIDI control and the saved state, the UI builder of
// slot 0 and the slots' alternate records (their reload and swap). Made in
// support/ControllerModelSupport.cpp, so these tests do not include the
// controller's class.

#include "ControllerHostSupport.h"

#include "VST3/ILifecycleHost.h"
#include "VST3/ControllerSlotEngines.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rapidxml
{
template <class Ch>
class xml_node;
}

namespace nks
{
class INKS1Plugin;
class INKSMetadataPlugin;
namespace metadata
{
inline namespace v1
{
struct Parameter;
}
} // namespace metadata
} // namespace nks

namespace Quilvane::WrapperLib
{
class BaseController;
class BaseControllerMessageListener;
class ControllerLifecycle;
class ControllerMidiControl;
class ControllerPerformanceManager;
class ControllerSlotActions;
class ControllerSlotEngines;
class ControllerSlotPreferences;
class EngineCacheSettings;
class RemoteController;
class ControllerStateStore;
class DadarUIBuilder;
class DadarViewComp;
class IEditorViewHost;
class IHostParamsHost;
class ILifecycleHost;
class IMappingParams;
class IMidiOutputPortFactory;
class IParamAction;
class IParamListener;
class BaseParameter;
class ParamValue;
class IPresetManagerHost;
class IProcessDataController;
class ParameterDescriptor;
class ParameterDescriptors;
struct ParameterGroup;
class SampleExportHelper;
class PolyLimiter;
struct ReservedParamTables;
struct SlotData;
struct OutputMidiServices;
struct SlotRecord;
struct UnsupportedRateNotice;
} // namespace Quilvane::WrapperLib

namespace Quilvane::JuceQuilvaneLib
{
class IMidiAssignmentManager;
class IMidiConfigAccess;
class IStandaloneHostListener;
class StandaloneHostNotifier;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
class SmartComponent;
class UIBuilder;
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI

namespace Steinberg::Vst
{
class EditController;
class EditorView;
class IAudioProcessor;
class IComponent;
class IEditController;
class IMidiMapping;
class IUnitInfo;
} // namespace Steinberg::Vst

namespace controllertest
{
class ModelController;

/** What a test runs inside the controller's own steps (an empty one runs nothing). */
struct ControllerHooks
{
    /** At the start of each GUI build, when slot 0's builder is made over the editor's new root
        view, before it builds (message thread). */
    std::function<void(ModelController&)> mBeforeLoadGUI;
    /** Makes the factory of the hardware controllers' output ports in place of the system's. */
    std::function<std::unique_ptr<Quilvane::WrapperLib::IMidiOutputPortFactory>()> mMidiOutputPortFactory;
    /** Makes the output MIDI manager's ports and fills its services in place of the
        controller's own choice of both (start-up). */
    std::function<std::unique_ptr<Quilvane::WrapperLib::IMidiOutputPortFactory>(
        Quilvane::WrapperLib::OutputMidiServices&)>
        mOutputMidiManager;
    /** After a slot's engine was set up (each slot the start-up visits). */
    std::function<void(std::int32_t slot)> mOnSlotEngineSetUp;
    /** Makes an action the actions builder does not know; null for unknown names. */
    std::function<std::unique_ptr<Quilvane::WrapperLib::IParamAction>(
        const rapidxml::xml_node<char>& node, const Quilvane::JuceQuilvaneLib::DeclarativeUI::SShared& shared,
        const Quilvane::WrapperLib::ParamNameToId& nameToId)>
        mCreateProductAction;
    /** The connected controller's model in place of the chosen one; an empty answer
        leaves the chosen one. */
    std::function<std::string()> mCurrentMidiControllerName;
    /** After the controller heard the preset manager tell of the current preset. */
    std::function<void(ModelController&)> mOnCurrentPresetChanged;
};

/** A parameter's data as bytes: a float's own four bytes, or the data and its size. */
struct ParamBytes
{
    const std::uint8_t* mBytes = nullptr;
    std::uint32_t mSize = 0;
    bool mIsData = false;
};

class ModelController
{
public:
    /** A controller initialised in a host of that name (InitialisedInHost). */
    explicit ModelController(const char* hostName);
    /** A controller not yet initialised: the test calls Edit().initialize itself. */
    ModelController();
    /** A controller not yet initialised, running the test's hooks. */
    explicit ModelController(ControllerHooks hooks);
    /** A controller initialised in a host of that name, running the test's hooks. */
    ModelController(const char* hostName, ControllerHooks hooks);
    /** Takes the caller's reference of a controller made elsewhere (a product's own, made
        by its entry point), not yet initialised; a controller of another kind throws. */
    explicit ModelController(Steinberg::Vst::IEditController* controller);
    /** Terminates the controller unless the test did, and releases it. */
    ~ModelController();
    ModelController(const ModelController&) = delete;
    ModelController& operator=(const ModelController&) = delete;

    Steinberg::Vst::IEditController& Edit() const;
    Steinberg::Vst::IComponent& Component() const;
    Steinberg::Vst::IAudioProcessor& Processor() const;
    /** The controller as the host asks it which parameter a MIDI controller moves. */
    Steinberg::Vst::IMidiMapping& MidiMapping() const;
    /** The controller as the standalone host links to it and sends it messages. */
    Quilvane::JuceQuilvaneLib::StandaloneHostNotifier& StandaloneNotifier() const;
    Quilvane::JuceQuilvaneLib::IStandaloneHostListener& StandaloneListener() const;
    Quilvane::WrapperLib::IControllerFace& Face() const;
    Quilvane::WrapperLib::IHostParamsHost& HostParamsHost() const;
    /** The parameters as the macro mappings read and set them. */
    Quilvane::WrapperLib::IMappingParams& MappingParams() const;
    /** The controller as the processing side's data manager asks it. */
    Quilvane::WrapperLib::IProcessDataController& ProcessData() const;
    Quilvane::JuceQuilvaneLib::IMidiAssignmentManager& MidiAssignments() const;
    Quilvane::WrapperLib::ControllerMidiControl& MidiControl() const;
    Quilvane::WrapperLib::ControllerStateStore& StateStore() const;
    /** The start-up and tear-down, with the host facts they keep (tests set them directly). */
    Quilvane::WrapperLib::ControllerLifecycle& Lifecycle() const;
    /** The controller as its start-up and tear-down call it (the managers it made among them). */
    Quilvane::WrapperLib::ILifecycleHost& LifecycleHost() const;
    /** The controller as the editor's host view it creates calls it. */
    Quilvane::WrapperLib::IEditorViewHost& ViewHost() const;
    /** The controller by pointer, for the parts built over it that name its class by a
        forward declaration only (the text console). */
    Quilvane::WrapperLib::BaseController* Owner() const;
    /** The product's contents file the controller found when it was made. */
    const std::string& ContentsFile() const;
    /** The open editor's root view; null without an editor. */
    Quilvane::WrapperLib::DadarViewComp* RootView() const;
    /** Sends every parameter value of a slot to the GUI handles in a refresh mode, as the
        controller does after a state or a rebuilt editor (message thread). */
    void NotifyAllParamValues(std::int32_t slot, std::int32_t mode) const;
    /** Builds slot 0's UI builder as the editor does (message thread); the builder. */
    Quilvane::WrapperLib::DadarUIBuilder* CreateUIBuilder();
    /** The same over a root component of the caller's (message thread); the builder. */
    Quilvane::WrapperLib::DadarUIBuilder*
    CreateUIBuilder(Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent* root);
    /** Builds a slot's UI builder of that name over a root (null: slot 0's over the editor's
        root view, a part's over the part's own view), as the controller does (message thread). */
    void CreateSlotUIBuilder(std::int32_t slot, const std::string& name,
                             Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) const;
    /** Slot 0's UI builder (the editor view builds one too); null while none is built. */
    Quilvane::WrapperLib::DadarUIBuilder* UIBuilder() const;
    /** A builder of slot 0 or a part on that root, handed to the caller instead of being
        installed (message thread). */
    std::unique_ptr<Quilvane::WrapperLib::DadarUIBuilder>
    MakeUIBuilder(std::int32_t slot, Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) const;
    /** Whether a slot's GUI is marked as being built (message thread). */
    bool IsGUIBusy(std::int32_t slot) const;
    /** Deletes slot 0's UI builder (message thread). */
    void ReleaseUIBuilder();
    /** Attaches slot 0's samples manager to the missing-sample popup a builder built. */
    void AttachSampleMissingPopup(Quilvane::JuceQuilvaneLib::DeclarativeUI::UIBuilder& builder) const;
    /** The record a slot's next preset is loaded into while the slot plays on. */
    Quilvane::WrapperLib::SlotRecord& AlternateSlotRecord(std::int32_t slot) const;
    /** Replaces what depends on a slot's instrument, as the preset loader does. */
    void ReloadSlotParameters(std::int32_t slot, std::int32_t instrumentIndex) const;
    /** Makes a slot's alternate record its playing one (message thread). */
    void SwapAlternateSlot(std::int32_t slot, bool swapRecords) const;
    /** The controller as an NKS host asks it for the parameter metadata document. */
    nks::INKSMetadataPlugin& NKSMetadata() const;
    /** The performance page: the knobs of the current MIDI configuration's parameters. */
    std::vector<nks::metadata::Parameter> NKSPerformanceParameters() const;
    /** Sends an NKS host the key colours that follow from a change of that parameter (-1:
        all of them; message thread). */
    void UpdateKeyColours(std::int32_t id) const;
    /** Sets the mono reserved parameters ("Mono" when both); false when none exists. */
    bool SetMonoInOut(bool monoInput, bool monoOutput) const;
    /** The preset manager's yes/no query whether to skip the characteristic sets (0: no). */
    int SkipPresetCharacteristicSets() const;
    /** Applies a preset's data as the preset loader does; the host's result code. */
    std::int32_t SetStateFromPresetData(Quilvane::JuceQuilvaneLib::PresetData& data, bool restoreModified) const;
    /** The polyphony limiter of a slot; null for a slot that has none. */
    Quilvane::WrapperLib::PolyLimiter* SlotPolyLimiter(std::int32_t slot) const;
    /** The actions of the slots, in the order they were made. */
    /** The builder of the slots' actions from their actions XML. */
    Quilvane::WrapperLib::ControllerSlotActions& SlotActionBuilder() const;
    const std::vector<std::unique_ptr<Quilvane::WrapperLib::IParamAction>>& SlotActions() const;
    /** Builds a slot's parameters from an instrument's descriptors into these reserved
        tables, as a preset load does; true (an unknown instrument throws). */
    bool CreateSlotParameters(const Quilvane::WrapperLib::SlotData& context,
                              Quilvane::WrapperLib::ReservedParamTables& reserved, std::uint32_t instrumentId) const;
    /** The product's parameter descriptors (an unknown product throws). */
    Quilvane::WrapperLib::ParameterDescriptors& ProductParamDescriptors() const;
    /** The context of a slot's main or alternate record, whatever the parameter-set
        selector says. */
    Quilvane::WrapperLib::SlotData RecordContext(std::int32_t slot, bool alternate) const;
    /** An internal parameter's data as the editor reads it, leaving its changed mark alone. */
    void InternalParamData(std::uint32_t id, std::uint32_t& size, const std::uint8_t*& data) const;
    /** The lowest sample rate the stream buffers are sized for. */
    float MinSampleRate() const;
    /** The preset record of the current values, as a saved state holds them. */
    Quilvane::JuceQuilvaneLib::PresetData CurrentPresetData() const;
    /** Hands a hardware controller's name to the preset browser, as a chosen device does. */
    void ForwardBrowserText(const std::string& text) const;
    /** A parameter's name as the learn messages show it. */
    std::string ParamName(std::int32_t paramId) const;
    /** Whether a MIDI controller number stands for channel aftertouch, pitch bend, or a
        program change heard on every channel, as the controller reads them. */
    static bool IsAftertouchController(std::int32_t controller);
    static bool IsPitchBendController(std::int32_t controller);
    static bool IsAllChannelsProgramChange(std::int32_t first, std::int32_t second);
    /** Loads a part's GUI from an instrument's description (message thread); false when
        the part's view could not be built. */
    bool LoadSlotGUI(std::int32_t slot, const std::string& instrumentText, bool light, bool keepCheckedNames) const;
    /** Builds a part's view again where it is shown (message thread). */
    void RefreshPartGUI(std::int32_t part) const;
    /** Whether a slot's view is shown; false for a slot out of range. */
    bool SlotGUIVisible(std::int32_t slot) const;
    /** The text the editor shows when a slot's GUI could not be built (message thread). */
    std::string GUIErrorText(std::int32_t slot) const;
    /** Where the next GUI build reads the main GUI description. */
    void SetGUIDescriptionPath(const std::string& path) const;
    /** Queues work that waits for an editor; it runs when the next editor opens. */
    void AddEditorOperation(std::function<void()> operation) const;
    std::size_t PendingEditorOperationCount() const;
    /** The open editor's root component; null without an editor. */
    Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent* RootViewComponent() const;
    /** Whether the host's sample rate is one the instrument plays at, and the notice the
        editor shows when it is not. */
    bool IsSampleRateSupported() const;
    const Quilvane::WrapperLib::UnsupportedRateNotice& UnsupportedRateNotice() const;
    /** The timings of the controller's own steps (the GUI build among them). */
    Quilvane::WrapperLib::ControllerPerformanceManager& PerformanceManager() const;
    /** Finds the product's description files by module name. */
    void SetResourceFiles(const std::string& moduleName) const;
    /** The actions file of the product it found. */
    const std::string& ParamActionsXML() const;
    /** The sample-export description of an instrument a slot holds; false when none. */
    bool FindSampleExportHelper(std::int32_t catalogIndex, Quilvane::WrapperLib::SampleExportHelper& out) const;
    /** Records the description a slot's actions declared for its instrument (none: nullopt). */
    void SetSlotSampleExportHelper(std::int32_t slot, std::int32_t instrumentIndex,
                                   std::optional<Quilvane::WrapperLib::SampleExportHelper> helper) const;
    /** The description a slot keeps; null when none. */
    Quilvane::WrapperLib::SampleExportHelper* SlotSampleExportHelper(std::int32_t slot) const;
    /** A preset's samples exported, imported or sent to a hardware device as its
        instrument's description says. */
    void ExportPresetSamples(Quilvane::JuceQuilvaneLib::PresetData& preset, const std::string& target, bool flag) const;
    void ImportPresetSamples(Quilvane::JuceQuilvaneLib::PresetData& preset, const std::string& target, bool flag) const;
    void PrepareToSendToHardware(Quilvane::JuceQuilvaneLib::PresetData& preset, const std::string& target,
                                 bool needsConversion) const;
    /** The description in an actions file's "rootnode"; false when the file has none. */
    static bool ReadSampleExportHelperFile(const std::string& path, std::int32_t catalogIndex,
                                           Quilvane::WrapperLib::SampleExportHelper& out);
    /** Opens the text console as the standalone host's message does (message thread). */
    void OpenRemoteConsole(const void* data) const;
    /** The open text console; null while none is open. */
    Quilvane::WrapperLib::RemoteController* RemoteConsole() const;
    /** The engine-cache settings the console reports and changes (none: the defaults). */
    void SetEngineCacheSettings(std::optional<Quilvane::WrapperLib::EngineCacheSettings> settings) const;
    /** The collaborator that owns the slots' engines. */
    Quilvane::WrapperLib::ControllerSlotPreferences& SlotPreferences() const;
    Quilvane::WrapperLib::ControllerSlotEngines& SlotEngines() const;
    /** The controller as the editor's host views are made over it and tell it of their
        attachment and end. */
    Steinberg::Vst::EditController& ViewsController() const;
    /** Takes the view as the one the controller created for the host (a controller made
        with hooks). */
    void AdoptPlugView(Steinberg::Vst::EditorView* view) const;
    /** Whether the editor of slot 0 is shown. */
    bool GUIVisible() const;
    /** The listener that takes the work other threads post to the message thread. */
    Quilvane::WrapperLib::BaseControllerMessageListener* MessageListener() const;
    /** The controller as its preset manager asks it (the slots' preferences among them). */
    Quilvane::WrapperLib::IPresetManagerHost& PresetManagerHost() const;
    /** The MIDI page's access to the configurations. */
    Quilvane::JuceQuilvaneLib::IMidiConfigAccess* MidiConfigAccess() const;
    /** Runs the controller's delayed calls through the test's hand in place of a timer. */
    void SetDelayedCall(std::function<void(int milliseconds, std::function<void()> call)> call) const;
    /** Hands the hardware controller's lock state to the switch and the browser (message thread). */
    void SetControllerLockState(std::int32_t state) const;
    /** Queues the notice of a controller's port that could not be opened for the editor. */
    void ShowPortNotice(const std::string& name) const;
    /** The highest sample rate the stream buffers are sized for. */
    float MaxSampleRate() const;
    /** A parameter's bytes: a float's own four bytes, or its data. */
    ParamBytes ParamData(std::uint32_t id) const;
    /** The controller's units and program lists as the host reads them. */
    Steinberg::Vst::IUnitInfo& Units() const;
    /** The controller as the listener of the parameters it registers for itself. */
    Quilvane::WrapperLib::IParamListener* SelfListener() const;
    /** The number of controllers made before this one in the process, counting from 0. */
    /** How often the controller asked the host to restart it for its sample rate. */
    std::int32_t RestartRequestCount() const;
    /** Sets a value only when it differs (message thread); false for a refused kind. */
    bool SetParamValueIfChanged(std::int32_t changeKind, std::uint32_t id,
                                Quilvane::WrapperLib::ParamValue value) const;
    /** The parameter of an id in its slot, registering the listener when given. */
    Quilvane::WrapperLib::BaseParameter* ParamInterfaceForSlot(std::uint32_t id,
                                                               Quilvane::WrapperLib::IParamListener* listener) const;
    /** The hardware's commands: the tab it controls, its long presses, the part shifts and the
        browser's filters it moves (message thread). */
    std::int32_t ControlledTab() const;
    std::uint64_t SelectedControllerFlags() const;
    bool TabLongPressFired() const;
    void TabLongPress() const;
    bool ValidateLongPressFired() const;
    void ValidateLongPress() const;
    std::int32_t ShiftPartMidiChannel(std::int32_t part, std::int32_t delta) const;
    void ShiftPartRangeBound(std::int32_t delta) const;
    void SignalBrowserPanel() const;
    bool ActiveFilterCategory() const;
    bool ActiveFilterPreset() const;
    /** The controller as an NKS host finds it. */
    nks::INKS1Plugin& NKSPlugin() const;
    /** The slot parameter services: value reads (a float and its touched flag, an internal
        parameter's bytes and touched flag, a float in a slot's context), renames, defaults
        and units (of the parameter and its descriptor), the by-name descriptor queries. */
    float ParamFloatAndTouched(std::uint32_t id, bool& touched) const;
    bool InternalParamDataAndTouched(std::uint32_t id, std::uint32_t& size, const std::uint8_t*& data,
                                     bool& touched) const;
    std::optional<float> FindParamFloat(std::uint32_t id, const Quilvane::WrapperLib::SlotData& context) const;
    void SetParamName(std::uint32_t id, const std::string& name) const;
    void SetParamUnits(std::uint32_t id, const std::string& units) const;
    void SetParamDefault(std::uint32_t id, float value) const;
    bool HasNamedParam(const std::string& reference, std::uint32_t instrumentId) const;
    bool NamedParamFlag1(const std::string& reference, std::uint32_t instrumentId, float* defaultValue) const;
    bool NamedParamFlag2(const std::string& reference, std::uint32_t instrumentId, float* defaultValue) const;
    bool NamedParamFlag100(const std::string& reference, std::uint32_t instrumentId) const;
    bool NamedParamFlag400(const std::string& reference, std::uint32_t instrumentId, float* defaultValue) const;
    /** The parameter of an id with the listener registered; whether the registration is new. */
    std::pair<Quilvane::WrapperLib::BaseParameter*, bool>
    ParamInterfaceFor(std::uint32_t id, Quilvane::WrapperLib::IParamListener* listener) const;
    /** Slot 0's host parameters grouped for the units and the NKS pages. */
    std::vector<Quilvane::WrapperLib::ParameterGroup> ParameterGroups() const;
    /** Releases every unit and program list. */
    void ClearUnitsAndProgramLists() const;
    /** Applies one stored value when its kind and size fit the descriptor. */
    bool ApplyStoredValue(const Quilvane::WrapperLib::SlotData& context,
                          const Quilvane::WrapperLib::ParameterDescriptor& descriptor, std::int32_t source,
                          std::uint32_t id, Quilvane::WrapperLib::ParamValue&& value) const;
    /** Follows an MPE setting parameter of slot 0; true when the setting changed. */
    bool UpdateMpeState(std::uint32_t id) const;
    /** The broadcast of a slot's values with a callback between the internal and the host
        parameters, and the request that runs the pending broadcasts. */
    void NotifyAllParamValues(std::int32_t slot, std::int32_t mode, const std::function<void()>& callback) const;
    void RequestParamBroadcast(std::int32_t slot, std::int32_t mode, const std::function<void()>& callback) const;

private:
    Quilvane::WrapperLib::BaseController* mController;
};

/** A controller made and released, never initialised: it keeps what the first live
    controller sets up (the logger) while the test's controllers come and go. */
class ControllerKeeper
{
public:
    ControllerKeeper();
    ~ControllerKeeper();
    ControllerKeeper(const ControllerKeeper&) = delete;
    ControllerKeeper& operator=(const ControllerKeeper&) = delete;

private:
    Quilvane::WrapperLib::BaseController* mController;
};

/** The reserved parameter `name` of the first slot (0, and a failure, when none). */
std::uint32_t ReservedId(const ModelController& model, const char* name);
/** The "MIDI Controller" value that chooses the controller of this name. */
float MidiControllerChoice(const ModelController& model, const std::string& name);
} // namespace controllertest
