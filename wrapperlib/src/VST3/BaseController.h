#pragma once
// The wrapper's single object that the host sees as VST3 component, audio
// processor and edit controller at once. Products derive from it and plug
// their decisions into the creation hooks (UI builder, preset browser
// controller, product actions, preset converter).
//
// The constructor builds the members and finds the product's description
// files; `initialize` creates the services, reads the contents into
// parameters and units, starts processing and applies the initial state;
// `terminate` and the destructor take it apart again.

#include "Params/IParamListener.h"
#include "Params/IParamManager.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/ParamListenerRegistry.h"
#include "Params/ParamValue.h"
#include "Processing/IParametersModifier.h"
#include "Processing/ProcessDataManager.h"
#include "VST3/ControllerLifetime.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/ReservedParameters.h"
#include "VST3/SlotData.h"
#include "VST3/StandaloneHostNotifier.h"
#include "VST3/VersionnedPresetConverter.h"
#include "VST3/standins/HardwareServices.h"
#include "VST3/standins/PresetServices.h"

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
#include <vector>

namespace rapidxml
{
template <class Ch>
class xml_node;
}

namespace Quilvane
{
class DynamicLibrary;
}

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserController;
namespace Performance
{
class PerformanceManagerImpl;
}
namespace DeclarativeUI
{
/** The builder's shared XML context: string constants, macros and the GUI file's syntax version. */
struct SShared
{
    std::map<std::string, std::string> mConstants;
    std::map<std::string, std::string> mMacros;
    std::int32_t mSyntaxVersion = 1;

    /** The text with macros expanded (syntax above 1) or string constants replaced. */
    std::string Substitute(const std::string& text) const;
};
} // namespace DeclarativeUI
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class BaseControllerMessageListener;
class ContentLoader;
class OutputMidiManager;
class PlugInsManager;
class UndoSystem;

/** A parameter action declared in the actions XML; it listens to parameters. */
class IParamAction : public IParamListener
{
};

/** The controller's face for the GUI and wrapper parts. */
class IBaseController
{
public:
    virtual ~IBaseController() = default;
    /** Finds the product's description files by module name. */
    virtual void SetResourceFiles(const std::string& moduleName) = 0;
};

class BaseController : public BaseControllerInitFirst,
                       public Steinberg::Vst::SingleComponentEffect,
                       public Steinberg::Vst::IMidiMapping,
                       public IBaseController,
                       public IParamManager,
                       public JuceQuilvaneLib::IMidiAssignmentManager,
                       public IParamListener,
                       public IParametersModifier,
                       public JuceQuilvaneLib::StandaloneHostNotifier,
                       public JuceQuilvaneLib::IPresetManager::IListener,
                       public IProcessDataController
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
        eLoadMonoStereoDefaultPreset = 5
    };

    /** Table C kinds the controller reads. */
    enum TableCKind : std::int32_t
    {
        kTableCMidiController = 7,
        kTableCHardwareFilterDisplay = 12,
        kTableCEnableAccessibility = 20,
        kTableCSendSoftConnect = 22
    };

    static constexpr std::int32_t kSlotCount = 3;
    static constexpr std::int32_t kProductIndex = 101;
    /** Engine sample-rate range the controller accepts. */
    static constexpr float kDefaultMinSampleRate = 44100.0f;
    static constexpr float kDefaultMaxSampleRate = 384000.0f;

    BaseController();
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

    // ---- Edit controller: the parameters of slot 0 as the host sees them
    Steinberg::int32 PLUGIN_API getParameterCount() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                   Steinberg::Vst::ParameterInfo& info) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID tag,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID tag, Steinberg::Vst::TChar* string,
                                                        Steinberg::Vst::ParamValue& valueNormalized) SMTG_OVERRIDE;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID tag,
                                                                 Steinberg::Vst::ParamValue valueNormalized) SMTG_OVERRIDE;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID tag,
                                                                 Steinberg::Vst::ParamValue plainValue) SMTG_OVERRIDE;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID tag) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID tag,
                                                     Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;

    // ---- MIDI mapping
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) SMTG_OVERRIDE;

    // ---- FUnknown: one reference count for every face
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return SingleComponentEffect::addRef(); }
    Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE { return SingleComponentEffect::release(); }

    // ---- Own operations
    void SetResourceFiles(const std::string& moduleName) override;
    /** Applies a preset's values to the slots' parameters (flag: 1 after a state or at set-up). */
    virtual bool setStateFromPresetData(const JuceQuilvaneLib::PresetData& preset, std::uint32_t flag);
    /** True inside the maker's AAX wrapper. */
    bool IsAAXHost() const { return mHostName == "Quilvane AAX Wrapper"; }
    /** Sets a parameter's value or data: at once on the message thread, else posted. */
    virtual bool SetParamData(std::int32_t changeKind, std::uint32_t id, ParamValue value);
    /** Like SetParamData, only when the value differs; true when set, equal or posted. */
    virtual bool SetParamValueIfChanged(std::int32_t changeKind, std::uint32_t id, ParamValue value);
    /** The parameter of an id in its slot's context; registers the listener when given. Throws
        std::out_of_range "ParamInterface <id> not found" for an unknown id. */
    virtual BaseParameter* GetParamInterfaceForSlot(std::uint32_t id, IParamListener* listener);
    /** Marks the slot reset-pending and resets it. */
    virtual void ResetAllSlots(std::int32_t slot, std::int32_t reason, std::function<void()> callback);
    /** Runs an operation on the message thread (posted when called elsewhere). */
    virtual void PostControllerMessage(std::int32_t kind, std::int32_t value, float floatValue);
    virtual void OnMissingInstrument(std::int32_t slot) {}
    virtual void OnMidiAssignmentsReset() {}
    /** Creation hook of the editor builder of a slot. */
    virtual void CreateUIBuilder(std::int32_t slot);
    /** Creation hook of the preset browser controller. */
    virtual void CreatePresetBrowserController(const std::string& databasePath,
                                               const std::vector<std::string>& instruments);
    virtual void CreateOutputMidiManager();
    virtual void CreateOutputHWManager();
    virtual std::unique_ptr<ContentLoader> CreateContentLoader(std::uint32_t instrumentIndex, std::int32_t mode,
                                                               const std::vector<std::string>& controllerNames);
    /** The slot context of slot 0 to 2. */
    virtual SlotData GetSlotContext(std::int32_t slot);
    /** The slot context of an id's slot (empty for -1). */
    SlotData GetSlotContextForParamId(std::uint32_t id);
    /** Creation hook of an action the actions builder does not know; null for unknown names. */
    virtual std::unique_ptr<IParamAction> CreateProductAction(BaseController* controller, const SlotData& slotData,
                                                              const rapidxml::xml_node<char>& node,
                                                              const JuceQuilvaneLib::DeclarativeUI::SShared& shared,
                                                              const ParamNameToId& nameToId);
    /** Starts processor hosting; false when processing cannot start. */
    virtual bool InitProcessing();
    virtual std::unique_ptr<ProcessDataManager> CreateProcessDataManager();
    /** The converter that brings older presets up to date. */
    virtual VersionnedPresetConverter& GetPresetConverter();

    // ---- Parameter model services
    BaseParameter* FindParamInterface(std::uint32_t id, const SlotData& context) const;
    std::optional<float> GetParamFloatInContext(std::uint32_t id, const SlotData& context) const;
    bool GetInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const;
    bool GetReservedVstParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const;
    bool GetReservedInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const;
    /** Sets a table C parameter of slot 0 (origin 2) when it exists. */
    void SetReservedInternalFloat(std::int32_t kind, float value);
    /** A parameter name of a slot to its id (0xFFFFFFFF when unknown). */
    ParamNameToId GetFunParamNameToId(std::int32_t slot);
    void ResetSlots(std::int32_t slot, std::int32_t reason, const std::function<void()>& callback);
    void NotifySamplerateUnsupported();
    void ValidateBrowsedPreset(bool stop);
    void SetSlotActive(std::int32_t slotNumber, std::int32_t instrumentIndex);

    // ---- Listener and notification faces
    void ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t changeSource) override;
    void RemoveParamListener(std::uint32_t id, IParamListener* listener) override;
    void OnPresetChanged() override {}
    void OnPresetNotification() override {}

    // ---- IParametersModifier
    std::optional<float> GetCurrentFloatValue(std::uint32_t paramId, const SlotParameterRecord& record) override;
    bool GetCurrentData(std::uint32_t paramId, std::uint32_t& size, const std::uint8_t*& bytes) override;
    bool IsSlotEditorOpen(std::uint32_t slot) override;
    std::int32_t GetPresetLoadingParamId(std::uint32_t slot) override;
    const std::vector<std::uint32_t>* GetParamsToSendOnSetUp(std::uint32_t slot) override;
    /** Loads a featured default preset by name; true when found. */
    virtual bool LoadDefaultPreset(const std::string& name);
    /** Chooses and loads the default preset of a variant. */
    virtual void InitDefaultPreset(const std::string& variant);

    // ---- IProcessDataController
    std::int32_t GetSlotInstrumentId(std::uint32_t slot) const override;
    float GetParamNormalized(std::uint32_t paramId) const override;

    // ---- State read by the product, the message listener and tests
    const std::string& GetParamXML() const { return mParamXML; }
    const std::string& GetParamActionsXML() const { return mParamActionsXML; }
    const std::string& GetControllersXML() const { return mControllersXML; }
    const std::string& GetGUIXML() const { return mGUIXML; }
    const std::string& GetAccessibilityStatePath() const { return mAccessibilityStatePath; }
    const std::string& GetHostName() const { return mHostName; }
    std::int32_t GetHostKind() const { return mHostKind; }
    std::int32_t GetHostCode() const { return mHostCode; }
    std::int32_t GetProductIndex() const { return mProductIndex; }
    bool IsInitialized() const { return mInitialized; }
    bool IsInitialising() const { return mInitialising; }
    bool IsApplyingPresetData() const { return mApplyingPresetData; }
    bool IsSampleRateSupported() const { return mSampleRateSupported; }
    float GetMinSampleRate() const { return mMinSampleRate; }
    float GetMaxSampleRate() const { return mMaxSampleRate; }
    std::int32_t GetFirstCtorId() const { return mFirstCtorId; }
    const std::string& GetContentVersion() const { return mContentVersion; }
    const std::vector<std::string>& GetControllerNames() const { return mControllerNames; }
    const std::string& GetTemporaryFolder() const { return mTemporaryFolder; }
    PresetManager* GetPresetManager() const { return mPresetManager.get(); }
    ParamMappingMgr& GetParamMappingMgr() { return *mParamMappingMgr; }
    OutputHWManager* GetOutputHWManager() const { return mOutputHWManager.get(); }
    OutputMidiManager* GetOutputMidiManager() const { return mOutputMidiManager.get(); }
    PlugInsManager* GetPlugInsManager() const { return mPlugInsManager.get(); }
    ProcessDataManager* GetProcessDataManager() const { return mProcessDataManager.get(); }
    BaseControllerMessageListener* GetMessageListener() const { return mMessageListener.get(); }
    JuceQuilvaneLib::Performance::PerformanceManagerImpl& GetPerformanceManager() { return *mPerformanceManager; }
    HostParameterContainer& GetHostParameters() { return mVstParameters; }
    ParamListenerRegistry& GetListenerRegistry() { return mListenerRegistry; }
    SlotRecord& GetSlotRecord(std::int32_t slot) { return mSlot[static_cast<std::size_t>(slot)]; }
    SlotRecord& GetAlternateSlotRecord(std::int32_t slot) { return mAltSlot[static_cast<std::size_t>(slot)]; }
    const ReservedParamTables& GetReservedTables() const { return mReserved[0]; }
    JuceQuilvaneLib::PresetData& GetStatePresetData() { return mPresetRecords[1]; }
    JuceQuilvaneLib::PresetData& GetDefaultPresetData() { return mPresetRecords[0]; }
    std::uint32_t GetPanicParamId() const { return mPanicParamId; }
    const std::string& GetChosenControllerName() const { return mChosenControllerName; }
    bool IsStateRestored() const { return mStateRestored; }
    std::int32_t GetStateRestoreCount() const { return mStateRestoreCount; }
    std::int32_t GetRestartRequestCount() const { return mRestartRequests; }
    /** The actions of slot 0 built from the actions XML. */
    const std::vector<std::unique_ptr<IParamAction>>& GetSlotActions() const { return mSlotActions; }

    // ---- Message-thread operations of the message listener
    void HandleRestoreMidiConfig();
    void HandleLoadMonoStereoDefaultPreset(const ParamValue& value);
    /** Timer 0: completes the slot swaps whose state reached 3; true while swaps are pending. */
    bool CompleteSlotSwaps();

protected:
    /** The steps of `initialize` after the re-entry guard (throw on failure). */
    Steinberg::tresult RunInitialize(Steinberg::FUnknown* context);
    void InitPresetServices();
    void InitHardwareAndContentLoader();
    bool InitContentAndParameters();
    bool InitProcessingAndState();
    void RegisterReservedListeners();
    void InitMidiConfiguration();
    void CompleteInitialisation();
    /** Creates the parameter objects of a slot and fills its reserved tables. */
    void CreateParameters(const SlotData& context, std::int32_t instrumentIndex);
    /** Publishes the unit tree and program lists of slot 0. */
    void PublishUnits();
    /** Builds the actions of a slot from the actions XML. */
    void CreateAndAddAllParamActions(const SlotData& context, bool flag);
    bool LoadSlotProcessors(const SlotData& context);
    void ApplySlotInitialValues(std::int32_t slot);
    /** Runs `step` with the plug-ins manager's swap lock of slot 0 held. */
    void WithSwapLock(const std::function<void()>& step);
    /** Sets a parameter from the message thread, informing host and listeners. */
    bool SetParamDataNow(std::int32_t changeKind, std::uint32_t id, ParamValue&& value);
    std::string ChooseControllerName(const std::vector<std::string>& devices, const std::string& preference);
    void WriteSessionData();
    void ApplyAccessibilityState();
    void ReportInstallStatistics();
    bool IsMessageThread() const;
    /** The slot record of the context (alternates while they are active). */
    SlotRecord& SlotOf(std::int32_t slot);

    std::int32_t mFirstCtorId = 0;

    std::unique_ptr<JuceQuilvaneLib::Performance::PerformanceManagerImpl> mPerformanceManager;
    std::unique_ptr<ParamLookupRecord> mParamLookup;
    bool mValidatedByTimeout = false;
    std::string mParamXML;
    std::string mParamActionsXML;
    std::string mControllersXML;
    std::string mGUIXML;
    std::string mAccessibilityStatePath;
    bool mApplyingPresetData = false;
    std::array<SlotRecord, kSlotCount> mSlot;
    std::array<SlotRecord, kSlotCount> mAltSlot;
    bool mAlternateActive = false;
    HostParameterContainer mVstParameters;
    ParamListenerRegistry mListenerRegistry;
    std::unique_ptr<PresetManager> mPresetManager;
    std::unique_ptr<BaseControllerMessageListener> mMessageListener;
    std::unique_ptr<OutputMidiManager> mOutputMidiManager;
    std::unique_ptr<OutputHWManager> mOutputHWManager;
    InstrumentParamDescProxy mDescriptorProxy;
    std::array<ReservedParamTables, 2> mReserved;
    std::array<JuceQuilvaneLib::PresetData, 3> mPresetRecords;
    std::unique_ptr<ParamMappingMgr> mParamMappingMgr;
    std::unique_ptr<ContentLoader> mContentLoader;
    std::string mContentVersion;
    std::vector<std::string> mControllerNames;
    std::string mTemporaryFolder;
    std::string mHostName;
    std::int32_t mHostCode = 0;
    std::int32_t mHostKind = 0;
    std::int32_t mProductIndex = kProductIndex;
    Steinberg::FUnknown* mNKSHost = nullptr;
    std::unique_ptr<UndoSystem> mUndoSystem;
    std::vector<std::unique_ptr<IParamAction>> mSlotActions;
    std::vector<std::unique_ptr<DynamicLibrary>> mBundleLibraries;
    std::unique_ptr<PlugInsManager> mPlugInsManager;
    std::unique_ptr<ProcessDataManager> mProcessDataManager;
    bool mDefaultApplied = true;
    bool mInitialising = false;
    std::int32_t mStateRestoreCount = 0;
    bool mSampleRateSupported = true;
    float mMinSampleRate = kDefaultMinSampleRate;
    float mMaxSampleRate = kDefaultMaxSampleRate;
    bool mInitialized = false;
    std::atomic<bool> mCompanionFlag{false};
    bool mStateRestored = false;
    bool mInitialStateResult = false;
    bool mMacroApplying = false;
    bool mMacroSkip = false;
    std::uint32_t mPanicParamId = kInvalidPanicId;
    std::string mChosenControllerName;
    std::int32_t mRestartRequests = 0;
    /** Shared with jobs posted to the message thread: they act only while the controller lives. */
    struct AliveToken
    {
        std::mutex mMutex;
        BaseController* mController = nullptr;
    };
    std::shared_ptr<AliveToken> mAlive = std::make_shared<AliveToken>();

    static constexpr std::uint32_t kInvalidPanicId = 0xFFFFFFFFu;
};
} // namespace Quilvane::WrapperLib
