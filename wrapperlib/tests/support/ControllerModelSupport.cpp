#include "../ControllerModelSupport.h"
#include "../SlotRecordsTestAccess.h"
#include "../ControllerTestSupport.h"

#include "Midi/OutputMidiManager.h"
#include "VST3/BaseProductHooks.h"
#include "Params/InstrumentParamDescArray.h"
#include "NKS/NKSMetadata.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/ControllerStateStore.h"
#include "VST3/DadarUIBuilder.h"
#include "VST3/ParameterGroups.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerSlotActions.h"
#include "VST3/ControllerSlotPreferences.h"

#include <stdexcept>
#include <utility>

namespace controllertest
{
namespace
{
/** The wrapper's product hooks, with the test's actions and output ports in place of them. */
class HookedProductHooks final : public Quilvane::WrapperLib::BaseProductHooks
{
public:
    explicit HookedProductHooks(const ControllerHooks& hooks)
        : mCreateProductAction(hooks.mCreateProductAction), mMidiOutputPortFactory(hooks.mMidiOutputPortFactory),
          mOutputMidiManager(hooks.mOutputMidiManager)
    {
    }

    std::unique_ptr<Quilvane::WrapperLib::IParamAction>
    CreateProductAction(const Quilvane::WrapperLib::ProductActionParts& parts,
                        const Quilvane::WrapperLib::SlotData& slotData, const rapidxml::xml_node<char>& node,
                        const Quilvane::JuceQuilvaneLib::DeclarativeUI::SShared& shared,
                        const Quilvane::WrapperLib::ParamNameToId& nameToId) override
    {
        return mCreateProductAction ? mCreateProductAction(node, shared, nameToId)
                                    : BaseProductHooks::CreateProductAction(parts, slotData, node, shared, nameToId);
    }

    std::unique_ptr<Quilvane::WrapperLib::IMidiOutputPortFactory>
    CreateMidiOutputPortFactory(Quilvane::WrapperLib::OutputMidiServices& services) override
    {
        // The test's choice of both starts from no services at all.
        if (mOutputMidiManager)
        {
            services = {};
            return mOutputMidiManager(services);
        }
        return mMidiOutputPortFactory ? mMidiOutputPortFactory()
                                      : BaseProductHooks::CreateMidiOutputPortFactory(services);
    }

private:
    decltype(ControllerHooks::mCreateProductAction) mCreateProductAction;
    decltype(ControllerHooks::mMidiOutputPortFactory) mMidiOutputPortFactory;
    decltype(ControllerHooks::mOutputMidiManager) mOutputMidiManager;
};

/** The controller with the test's hooks run inside its own steps. */
class HookedController final : public Quilvane::WrapperLib::BaseController
{
public:
    HookedController(ControllerHooks hooks, ModelController& model)
        : BaseController(std::make_unique<HookedProductHooks>(hooks)), mHooks(std::move(hooks)), mModel(model)
    {
        // The hooks may name the hardware controller the commands are shaped for.
        if (mHooks.mCurrentMidiControllerName)
            Hardware().SetControllerNameSource([this] {
                std::string name = mHooks.mCurrentMidiControllerName();
                return name.empty() ? Lifecycle().Facts().mChosenControllerName : name;
            });
    }

    void CreateUIBuilder(std::int32_t slot, const std::string& name,
                         Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) override
    {
        // A GUI build makes slot 0's builder over the editor's root first.
        if (slot == 0 && root != nullptr && root == mModel.RootViewComponent() && mHooks.mBeforeLoadGUI)
            mHooks.mBeforeLoadGUI(mModel);
        BaseController::CreateUIBuilder(slot, name, root);
    }

    void OnSlotEngineSetUp(std::int32_t slot) override
    {
        if (mHooks.mOnSlotEngineSetUp)
            mHooks.mOnSlotEngineSetUp(slot);
        BaseController::OnSlotEngineSetUp(slot);
    }

    void OnCurrentPresetChanged() override
    {
        BaseController::OnCurrentPresetChanged();
        if (mHooks.mOnCurrentPresetChanged)
            mHooks.mOnCurrentPresetChanged(mModel);
    }

private:
    ControllerHooks mHooks;
    ModelController& mModel;
};
} // namespace

ModelController::ModelController(const char* hostName) : mController(InitialisedInHost(hostName).release())
{
}

ModelController::ModelController(const char* hostName, ControllerHooks hooks)
    : mController(new HookedController(std::move(hooks), *this))
{
    InitialiseInHost(*mController, hostName);
}

ModelController::ModelController(ControllerHooks hooks) : mController(new HookedController(std::move(hooks), *this))
{
}

ModelController::ModelController() : mController(new Quilvane::WrapperLib::BaseController())
{
}

namespace
{
Quilvane::WrapperLib::BaseController* AsBaseController(Steinberg::Vst::IEditController* controller)
{
    auto* base = dynamic_cast<Quilvane::WrapperLib::BaseController*>(controller);
    if (base == nullptr)
    {
        if (controller != nullptr)
            controller->release();
        throw std::invalid_argument("not a controller of the wrapper");
    }
    return base;
}
} // namespace

ModelController::ModelController(Steinberg::Vst::IEditController* controller)
    : mController(AsBaseController(controller))
{
}

ModelController::~ModelController()
{
    // A controller the test terminated (or never initialised) is only released: a second
    // teardown would save its preferences again.
    if (mController->Lifecycle().IsInitialized())
        mController->terminate();
    mController->release();
}

Steinberg::Vst::IEditController& ModelController::Edit() const
{
    return *mController;
}

Steinberg::Vst::IComponent& ModelController::Component() const
{
    return *mController;
}

Steinberg::Vst::IAudioProcessor& ModelController::Processor() const
{
    return *mController;
}

Steinberg::Vst::IMidiMapping& ModelController::MidiMapping() const
{
    return *mController;
}

Quilvane::JuceQuilvaneLib::StandaloneHostNotifier& ModelController::StandaloneNotifier() const
{
    return mController->StandaloneHost();
}

Quilvane::JuceQuilvaneLib::IStandaloneHostListener& ModelController::StandaloneListener() const
{
    return mController->StandaloneHost();
}

Quilvane::WrapperLib::IControllerFace& ModelController::Face() const
{
    return *mController;
}

Quilvane::WrapperLib::IHostParamsHost& ModelController::HostParamsHost() const
{
    return *mController;
}

Quilvane::WrapperLib::IMappingParams& ModelController::MappingParams() const
{
    return *mController;
}

Quilvane::WrapperLib::IProcessDataController& ModelController::ProcessData() const
{
    return *mController;
}

Quilvane::JuceQuilvaneLib::IMidiAssignmentManager& ModelController::MidiAssignments() const
{
    return mController->MidiControl();
}

Quilvane::WrapperLib::ControllerMidiControl& ModelController::MidiControl() const
{
    return mController->MidiControl();
}

Quilvane::WrapperLib::ControllerStateStore& ModelController::StateStore() const
{
    return mController->StateStore();
}

Quilvane::WrapperLib::ControllerLifecycle& ModelController::Lifecycle() const
{
    return mController->Lifecycle();
}

Quilvane::WrapperLib::ILifecycleHost& ModelController::LifecycleHost() const
{
    return *mController;
}

Quilvane::WrapperLib::IEditorViewHost& ModelController::ViewHost() const
{
    return mController->Editor();
}

Quilvane::WrapperLib::BaseController* ModelController::Owner() const
{
    return mController;
}

const std::string& ModelController::ContentsFile() const
{
    return mController->GetParamXML();
}

Quilvane::WrapperLib::DadarViewComp* ModelController::RootView() const
{
    return mController->Editor().GetRootView();
}

void ModelController::NotifyAllParamValues(std::int32_t slot, std::int32_t mode) const
{
    mController->HostParams().NotifyAllParamValues(slot, mode, {});
}

Quilvane::WrapperLib::DadarUIBuilder* ModelController::CreateUIBuilder()
{
    mController->CreateUIBuilder(0, "", nullptr);
    return UIBuilder();
}

Quilvane::WrapperLib::DadarUIBuilder*
ModelController::CreateUIBuilder(Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent* root)
{
    mController->CreateUIBuilder(0, "", root);
    return UIBuilder();
}

void ModelController::CreateSlotUIBuilder(std::int32_t slot, const std::string& name,
                                          Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) const
{
    mController->CreateUIBuilder(slot, name, root);
}

Quilvane::WrapperLib::DadarUIBuilder* ModelController::UIBuilder() const
{
    return dynamic_cast<Quilvane::WrapperLib::DadarUIBuilder*>(
        mController->SlotEngines().Slots()[0].mInstrumentUI.get());
}

std::unique_ptr<Quilvane::WrapperLib::DadarUIBuilder>
ModelController::MakeUIBuilder(std::int32_t slot, Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) const
{
    return mController->Editor().MakeUIBuilder(slot, root);
}

bool ModelController::IsGUIBusy(std::int32_t slot) const
{
    return mController->Editor().IsGUIBusy(slot);
}

void ModelController::ReleaseUIBuilder()
{
    Quilvane::WrapperLib::SlotRecordsTestAccess::Record(mController->SlotEngines(), 0).mInstrumentUI.reset();
}

void ModelController::AttachSampleMissingPopup(Quilvane::JuceQuilvaneLib::DeclarativeUI::UIBuilder& builder) const
{
    mController->SlotEngines().AttachSampleMissingPopup(builder);
}

Quilvane::WrapperLib::SlotRecord& ModelController::AlternateSlotRecord(std::int32_t slot) const
{
    return Quilvane::WrapperLib::SlotRecordsTestAccess::AlternateRecord(mController->SlotEngines(), slot);
}

void ModelController::ReloadSlotParameters(std::int32_t slot, std::int32_t instrumentIndex) const
{
    mController->ReloadSlotParameters(slot, instrumentIndex);
}

void ModelController::SwapAlternateSlot(std::int32_t slot, bool swapRecords) const
{
    mController->SwapAlternateSlot(slot, swapRecords);
}

nks::INKSMetadataPlugin& ModelController::NKSMetadata() const
{
    return *mController;
}

std::vector<nks::metadata::Parameter> ModelController::NKSPerformanceParameters() const
{
    return mController->GetNKSPerformanceParameters();
}

void ModelController::UpdateKeyColours(std::int32_t id) const
{
    mController->KeyColours().Update(id);
}

bool ModelController::SetMonoInOut(bool monoInput, bool monoOutput) const
{
    return mController->SetMonoInOut(monoInput, monoOutput);
}

int ModelController::SkipPresetCharacteristicSets() const
{
    return mController->SkipPresetCharacteristicSets();
}

std::int32_t ModelController::SetStateFromPresetData(Quilvane::JuceQuilvaneLib::PresetData& data,
                                                     bool restoreModified) const
{
    return mController->StateStore().SetStateFromPresetData(data, restoreModified);
}

Quilvane::WrapperLib::PolyLimiter* ModelController::SlotPolyLimiter(std::int32_t slot) const
{
    return mController->SlotEngines().GetPolyLimiter(slot);
}

Quilvane::WrapperLib::ControllerSlotActions& ModelController::SlotActionBuilder() const
{
    return mController->SlotActions();
}

const std::vector<std::unique_ptr<Quilvane::WrapperLib::IParamAction>>& ModelController::SlotActions() const
{
    return mController->SlotActions().Actions();
}

bool ModelController::CreateSlotParameters(const Quilvane::WrapperLib::SlotData& context,
                                           Quilvane::WrapperLib::ReservedParamTables& reserved,
                                           std::uint32_t instrumentId) const
{
    return mController->HostParams().CreateParameters(context, reserved, instrumentId);
}

Quilvane::WrapperLib::ParameterDescriptors& ModelController::ProductParamDescriptors() const
{
    return Quilvane::WrapperLib::InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(
        static_cast<std::uint32_t>(Quilvane::WrapperLib::IControllerFace::kProductIndex));
}

Quilvane::WrapperLib::SlotData ModelController::RecordContext(std::int32_t slot, bool alternate) const
{
    return mController->SlotEngines().RecordContext(slot, alternate);
}

void ModelController::InternalParamData(std::uint32_t id, std::uint32_t& size, const std::uint8_t*& data) const
{
    bool touched = false;
    mController->SlotEngines().GetInternalParamData(id, size, data, touched);
}

float ModelController::MinSampleRate() const
{
    return mController->SampleRates().Minimum();
}

Quilvane::JuceQuilvaneLib::PresetData ModelController::CurrentPresetData() const
{
    return mController->StateStore().GetCurrentPresetData();
}

void ModelController::ForwardBrowserText(const std::string& text) const
{
    mController->ForwardBrowserText(text);
}

std::string ModelController::ParamName(std::int32_t paramId) const
{
    return mController->MidiControl().GetParamName(paramId);
}

bool ModelController::IsAftertouchController(std::int32_t controller)
{
    return Quilvane::WrapperLib::ControllerMidiControl::IsAftertouchController(controller);
}

bool ModelController::IsPitchBendController(std::int32_t controller)
{
    return Quilvane::WrapperLib::ControllerMidiControl::IsPitchBendController(controller);
}

bool ModelController::IsAllChannelsProgramChange(std::int32_t first, std::int32_t second)
{
    return Quilvane::WrapperLib::ControllerMidiControl::IsAllChannelsProgramChange(first, second);
}

bool ModelController::LoadSlotGUI(std::int32_t slot, const std::string& instrumentText, bool light,
                                  bool keepCheckedNames) const
{
    return mController->Editor().LoadSlotGUI(slot, instrumentText, light, keepCheckedNames);
}

void ModelController::RefreshPartGUI(std::int32_t part) const
{
    mController->Editor().RefreshPartGUI(part);
}

bool ModelController::SlotGUIVisible(std::int32_t slot) const
{
    return mController->Editor().IsSlotGUIVisible(slot);
}

std::string ModelController::GUIErrorText(std::int32_t slot) const
{
    return mController->Editor().GetGUIErrorText(slot);
}

void ModelController::SetGUIDescriptionPath(const std::string& path) const
{
    mController->Editor().SetGUIDescriptionPath(path);
}

void ModelController::AddEditorOperation(std::function<void()> operation) const
{
    mController->Editor().AddEditorOperation(std::move(operation));
}

std::size_t ModelController::PendingEditorOperationCount() const
{
    return mController->Editor().GetPendingEditorOperationCount();
}

Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent* ModelController::RootViewComponent() const
{
    return mController->Editor().GetRootViewComponent();
}

bool ModelController::IsSampleRateSupported() const
{
    return mController->SampleRates().IsSupported();
}

const Quilvane::WrapperLib::UnsupportedRateNotice& ModelController::UnsupportedRateNotice() const
{
    return mController->SampleRates().Notice();
}

Quilvane::WrapperLib::ControllerPerformanceManager& ModelController::PerformanceManager() const
{
    return mController->Lifecycle().Performance();
}

void ModelController::SetResourceFiles(const std::string& moduleName) const
{
    mController->SetResourceFiles(moduleName);
}

const std::string& ModelController::ParamActionsXML() const
{
    return mController->GetParamActionsXML();
}

bool ModelController::FindSampleExportHelper(std::int32_t catalogIndex,
                                             Quilvane::WrapperLib::SampleExportHelper& out) const
{
    return mController->SlotEngines().SampleExports().GetSampleExportHelper(catalogIndex, out);
}

void ModelController::SetSlotSampleExportHelper(std::int32_t slot, std::int32_t instrumentIndex,
                                                std::optional<Quilvane::WrapperLib::SampleExportHelper> helper) const
{
    mController->SlotEngines().SampleExports().SetSlotSampleExportHelper(slot, instrumentIndex, std::move(helper));
}

Quilvane::WrapperLib::SampleExportHelper* ModelController::SlotSampleExportHelper(std::int32_t slot) const
{
    return mController->SlotEngines().SampleExports().GetSlotSampleExportHelper(slot);
}

void ModelController::ExportPresetSamples(Quilvane::JuceQuilvaneLib::PresetData& preset, const std::string& target,
                                          bool flag) const
{
    mController->SlotEngines().SampleExports().ExportPresetSamples(preset, target, flag);
}

void ModelController::ImportPresetSamples(Quilvane::JuceQuilvaneLib::PresetData& preset, const std::string& target,
                                          bool flag) const
{
    mController->SlotEngines().SampleExports().ImportPresetSamples(preset, target, flag);
}

void ModelController::PrepareToSendToHardware(Quilvane::JuceQuilvaneLib::PresetData& preset, const std::string& target,
                                              bool needsConversion) const
{
    mController->SlotEngines().SampleExports().PrepareToSendToHardware(preset, target, needsConversion);
}

bool ModelController::ReadSampleExportHelperFile(const std::string& path, std::int32_t catalogIndex,
                                                 Quilvane::WrapperLib::SampleExportHelper& out)
{
    return Quilvane::WrapperLib::SampleExportDescriptions::ReadSampleExportHelperFile(path, catalogIndex, out);
}

void ModelController::OpenRemoteConsole(const void* data) const
{
    mController->Console().OpenRemoteConsole(data);
}

Quilvane::WrapperLib::RemoteController* ModelController::RemoteConsole() const
{
    return mController->Console().Current();
}

void ModelController::SetEngineCacheSettings(std::optional<Quilvane::WrapperLib::EngineCacheSettings> settings) const
{
    mController->SlotEngines().SetEngineCacheSettings(std::move(settings));
}

Quilvane::WrapperLib::ControllerSlotPreferences& ModelController::SlotPreferences() const
{
    return mController->SlotPreferences();
}

Quilvane::WrapperLib::ControllerSlotEngines& ModelController::SlotEngines() const
{
    return mController->SlotEngines();
}

nks::INKS1Plugin& ModelController::NKSPlugin() const
{
    return *mController;
}

float ModelController::ParamFloatAndTouched(std::uint32_t id, bool& touched) const
{
    return mController->SlotEngines().GetParamFloatAndTouched(id, touched);
}

bool ModelController::InternalParamDataAndTouched(std::uint32_t id, std::uint32_t& size, const std::uint8_t*& data,
                                                  bool& touched) const
{
    return mController->SlotEngines().GetInternalParamData(id, size, data, touched);
}

std::optional<float> ModelController::FindParamFloat(std::uint32_t id,
                                                     const Quilvane::WrapperLib::SlotData& context) const
{
    return mController->SlotEngines().FindParamFloat(id, context);
}

void ModelController::SetParamName(std::uint32_t id, const std::string& name) const
{
    mController->HostParams().SetParamName(id, name);
}

void ModelController::SetParamUnits(std::uint32_t id, const std::string& units) const
{
    mController->SlotEngines().SetParamUnits(id, units);
}

void ModelController::SetParamDefault(std::uint32_t id, float value) const
{
    mController->SlotEngines().SetParamDefault(id, value);
}

bool ModelController::HasNamedParam(const std::string& reference, std::uint32_t instrumentId) const
{
    return Quilvane::WrapperLib::InstrumentParamDescArray::GetInstance()->HasNamedParam(reference, instrumentId);
}

bool ModelController::NamedParamFlag1(const std::string& reference, std::uint32_t instrumentId,
                                      float* defaultValue) const
{
    return Quilvane::WrapperLib::InstrumentParamDescArray::GetInstance()->GetNamedParamFlag1(reference, instrumentId,
                                                                                             defaultValue);
}

bool ModelController::NamedParamFlag2(const std::string& reference, std::uint32_t instrumentId,
                                      float* defaultValue) const
{
    return Quilvane::WrapperLib::InstrumentParamDescArray::GetInstance()->GetNamedParamFlag2(reference, instrumentId,
                                                                                             defaultValue);
}

bool ModelController::NamedParamFlag100(const std::string& reference, std::uint32_t instrumentId) const
{
    return Quilvane::WrapperLib::InstrumentParamDescArray::GetInstance()->GetNamedParamFlag100(reference, instrumentId);
}

bool ModelController::NamedParamFlag400(const std::string& reference, std::uint32_t instrumentId,
                                        float* defaultValue) const
{
    return Quilvane::WrapperLib::InstrumentParamDescArray::GetInstance()->GetNamedParamFlag400(reference, instrumentId,
                                                                                               defaultValue);
}

std::pair<Quilvane::WrapperLib::BaseParameter*, bool>
ModelController::ParamInterfaceFor(std::uint32_t id, Quilvane::WrapperLib::IParamListener* listener) const
{
    return mController->HostParams().GetParamInterfaceFor(id, listener);
}

std::vector<Quilvane::WrapperLib::ParameterGroup> ModelController::ParameterGroups() const
{
    return mController->HostParams().ParameterGroups();
}

void ModelController::ClearUnitsAndProgramLists() const
{
    mController->ClearUnitsAndProgramLists();
}

bool ModelController::ApplyStoredValue(const Quilvane::WrapperLib::SlotData& context,
                                       const Quilvane::WrapperLib::ParameterDescriptor& descriptor, std::int32_t source,
                                       std::uint32_t id, Quilvane::WrapperLib::ParamValue&& value) const
{
    return Quilvane::WrapperLib::ControllerSlotPreferences::ApplyStoredValue(context, descriptor, source, id,
                                                                             std::move(value));
}

bool ModelController::UpdateMpeState(std::uint32_t id) const
{
    return mController->SlotPreferences().UpdateMpeState(id);
}

void ModelController::NotifyAllParamValues(std::int32_t slot, std::int32_t mode,
                                           const std::function<void()>& callback) const
{
    mController->HostParams().NotifyAllParamValues(slot, mode, callback);
}

void ModelController::RequestParamBroadcast(std::int32_t slot, std::int32_t mode,
                                            const std::function<void()>& callback) const
{
    mController->HostParams().RequestParamBroadcast(slot, mode, callback);
}

ControllerKeeper::ControllerKeeper() : mController(new Quilvane::WrapperLib::BaseController())
{
}

ControllerKeeper::~ControllerKeeper()
{
    mController->release();
}

std::uint32_t ReservedId(const ModelController& model, const char* name)
{
    return ReservedId(*model.Owner(), name);
}

float MidiControllerChoice(const ModelController& model, const std::string& name)
{
    return MidiControllerChoice(*model.Owner(), name);
}
Steinberg::Vst::EditController& ModelController::ViewsController() const
{
    return *mController;
}

void ModelController::AdoptPlugView(Steinberg::Vst::EditorView* view) const
{
    mController->Editor().AdoptPlugView(view);
}

bool ModelController::GUIVisible() const
{
    return mController->Editor().IsGUIVisible();
}

Quilvane::WrapperLib::BaseControllerMessageListener* ModelController::MessageListener() const
{
    return mController->Lifecycle().MessageListener();
}

Quilvane::WrapperLib::IPresetManagerHost& ModelController::PresetManagerHost() const
{
    return *mController;
}

Quilvane::JuceQuilvaneLib::IMidiConfigAccess* ModelController::MidiConfigAccess() const
{
    return mController->MidiControl().GetMidiConfigAccess();
}

void ModelController::SetDelayedCall(std::function<void(int milliseconds, std::function<void()> call)> call) const
{
    mController->Hardware().SetDelayedCall(std::move(call));
}

void ModelController::SetControllerLockState(std::int32_t state) const
{
    mController->Hardware().SetControllerLockState(state);
}

void ModelController::ShowPortNotice(const std::string& name) const
{
    mController->Hardware().ShowPortNotice(name);
}

float ModelController::MaxSampleRate() const
{
    return mController->SampleRates().Maximum();
}

ParamBytes ModelController::ParamData(std::uint32_t id) const
{
    const Quilvane::WrapperLib::ParamDataView view = mController->SlotEngines().GetParamData(id);
    return ParamBytes{view.mBytes, view.mSize, view.mIsData};
}

Steinberg::Vst::IUnitInfo& ModelController::Units() const
{
    return *mController;
}

Quilvane::WrapperLib::IParamListener* ModelController::SelfListener() const
{
    return mController;
}

std::int32_t ModelController::RestartRequestCount() const
{
    return mController->SampleRates().RestartRequestCount();
}

bool ModelController::SetParamValueIfChanged(std::int32_t changeKind, std::uint32_t id,
                                             Quilvane::WrapperLib::ParamValue value) const
{
    return mController->SetParamValueIfChanged(changeKind, id, std::move(value));
}

Quilvane::WrapperLib::BaseParameter*
ModelController::ParamInterfaceForSlot(std::uint32_t id, Quilvane::WrapperLib::IParamListener* listener) const
{
    return mController->GetParamInterfaceForSlot(id, listener);
}

std::int32_t ModelController::ControlledTab() const
{
    return mController->Hardware().GetControlledTab();
}

std::uint64_t ModelController::SelectedControllerFlags() const
{
    return mController->Hardware().GetSelectedControllerFlags();
}

bool ModelController::TabLongPressFired() const
{
    return mController->Hardware().IsTabLongPressFired();
}

void ModelController::TabLongPress() const
{
    mController->Hardware().OnTabLongPress();
}

bool ModelController::ValidateLongPressFired() const
{
    return mController->Hardware().IsValidateLongPressFired();
}

void ModelController::ValidateLongPress() const
{
    mController->Hardware().OnValidateLongPress();
}

std::int32_t ModelController::ShiftPartMidiChannel(std::int32_t part, std::int32_t delta) const
{
    return mController->Hardware().ShiftPartMidiChannel(part, delta);
}

void ModelController::ShiftPartRangeBound(std::int32_t delta) const
{
    mController->Hardware().ShiftPartRangeBound(delta);
}

void ModelController::SignalBrowserPanel() const
{
    mController->Hardware().SignalBrowserPanel();
}

bool ModelController::ActiveFilterCategory() const
{
    return mController->Hardware().IsActiveFilterCategory();
}

bool ModelController::ActiveFilterPreset() const
{
    return mController->Hardware().IsActiveFilterPreset();
}
} // namespace controllertest
