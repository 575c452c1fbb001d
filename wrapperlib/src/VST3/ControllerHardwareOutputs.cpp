// The controller's outputs to the hardware controllers: the output MIDI
// manager and the hardware output manager, the services they are made with
// (what the screens show and the encoders browse) and their release.

#include "VST3/ControllerHardwareOutputs.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Macros/ParamMappingMgr.h"
#include "Midi/MidiConfigManager.h"
#include "Midi/OutputHWManager.h"
#include "Midi/OutputMidiManager.h"
#include "Params/BaseParameter.h"
#include "Params/IMidiControllerParamListener.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerStateStore.h"
#include "VST3/HardwareControllerLink.h"
#include "VST3/IControllerFace.h"
#include "VST3/IHostParamsHost.h"
#include "VST3/IProductHooks.h"

#include "CLog.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include <juce_events/juce_events.h>

#include <optional>
#include <string>
#include <utility>

namespace Quilvane::WrapperLib
{
namespace
{
/** The preset browser the hardware browses; null (and logged) without one. */
JuceQuilvaneLib::PresetBrowserController* HardwareBrowser(const IControllerFace& controller, const char* command)
{
    PresetManager* presets = controller.GetPresetManager();
    JuceQuilvaneLib::PresetBrowserController* found = presets != nullptr ? presets->GetBrowserController() : nullptr;
    if (found == nullptr && command != nullptr)
        CLog::LogParts("controllers", CLog::kWarning, "Hardware ", command, " without a preset browser");
    return found;
}

/** The hardware's browsing commands and what the screen reads of the browser. */
void AddBrowsingServices(const IControllerFace& controller, IHostParamsHost& host,
                         const ControllerHardwareOutputs& outputs, OutputHWManager::Services& services)
{
    const IControllerFace* const owner = &controller;
    IHostParamsHost* const params = &host;
    const ControllerHardwareOutputs* const held = &outputs;
    const auto browser = [owner](const char* command) { return HardwareBrowser(*owner, command); };
    const auto existing = [owner] { return HardwareBrowser(*owner, nullptr); };
    services.filterLevelType = [existing]() -> std::int32_t {
        JuceQuilvaneLib::PresetBrowserController* found = existing();
        return found != nullptr && found->Browsing().GetCurrentBrowseNode() != nullptr
                   ? found->Browsing().GetCurrentBrowseNode()->mKind
                   : -1;
    };
    services.browserShift = [existing] {
        const JuceQuilvaneLib::PresetBrowserController* found = existing();
        return found != nullptr && found->Browsing().IsHardwareShiftHeld();
    };
    services.filterBrowsing = [existing] {
        const JuceQuilvaneLib::PresetBrowserController* found = existing();
        return found != nullptr && found->Browsing().IsHardwareFilterBrowsing();
    };
    services.filterLevelName = [existing]() -> std::optional<std::string> {
        JuceQuilvaneLib::PresetBrowserController* found = existing();
        if (found == nullptr || found->Browsing().GetCurrentBrowseNode() == nullptr)
            return std::nullopt;
        return found->Browsing().GetCurrentBrowseNode() == &found->Browsing().GetBrowseTreeRoot()
                   ? std::string("Root")
                   : found->Browsing().GetCurrentBrowseNode()->mName;
    };
    services.presetFilePath = [existing](const JuceQuilvaneLib::PresetDataId& id) {
        JuceQuilvaneLib::PresetBrowserController* found = existing();
        return found != nullptr ? found->GetPresetPathForId(id)
                                : JuceQuilvaneLib::PresetData::GetPresetRelativePath(id).string();
    };
    services.canSaveInPlace = [owner, existing] {
        PresetManager* presets = owner->GetPresetManager();
        if (presets == nullptr)
            return false;
        if (JuceQuilvaneLib::PresetBrowserController* found = existing())
            return found->Saves().CanSaveCurrentPreset();
        const JuceQuilvaneLib::PresetDataId id = presets->GetCurrentPresetIdentity().id;
        return !id.name.empty() && !id.isFactory;
    };
    services.clearFilters = [browser](bool oneMore) {
        if (auto* found = browser("filter reset"))
            found->ResetFilters(oneMore);
    };
    services.selectFilterCategory = [browser](std::int32_t kind) {
        if (auto* found = browser("filter category"))
            found->Browsing().SetCurrentFilterCategory(kind, false);
    };
    services.selectBanksCategory = [browser] {
        if (auto* found = browser("banks category"))
            found->Browsing().BrowseSoundBanks();
    };
    services.setCategoryTitle = [browser](const std::string& title) {
        if (auto* found = browser("category title"))
            found->View().SetBrowsingCategoryText(title);
    };
    services.filterItem = [browser](std::int32_t step) {
        FilterInfo item;
        if (auto* found = browser("filter item"))
        {
            const JuceQuilvaneLib::HardwareDisplayInfo info = step == 0
                                                                  ? found->Browsing().GetHardwareDisplayInfo()
                                                                  : found->Browsing().BrowseCategoryStep(step, 0.0f);
            item = FilterInfo{info.mainText, info.contextText, std::string(), info.isCurrentPreset};
        }
        return item;
    };
    services.leaveFilterView = [browser] {
        auto* found = browser("filter page end");
        if (found == nullptr)
            return;
        found->Browsing().LeaveFilterView();
    };
    services.showFilterPanel = [existing] {
        JuceQuilvaneLib::PresetBrowserController* found = existing();
        if (JuceQuilvaneLib::IPresetBrowserView* view = found != nullptr ? found->View().MakeBrowserView() : nullptr)
        {
            view->ShowPanel();
            view->UpdateFocusState();
        }
    };
    services.validateHighlightedFilter = [browser] {
        if (auto* found = browser("filter validation"))
            found->Browsing().BrowseCategoryPush(true);
    };
    services.filterValidate = [browser](bool pressed) {
        if (auto* found = browser("filter validation"); found != nullptr && pressed)
            found->Browsing().BrowseCategoryPush(true);
    };
    services.filterBrowseStep = [browser](std::int32_t step, float value) {
        if (auto* found = browser("filter step"))
            found->Hardware().ShowOnHardwareDisplay(found->Browsing().BrowseCategoryStep(step, value));
    };
    services.showLikedPresets = [browser](bool liked) {
        if (auto* found = browser("liked filter"))
            found->SetListMode(liked ? JuceQuilvaneLib::PresetBrowserModel::kListLiked
                                     : JuceQuilvaneLib::PresetBrowserModel::kListAll,
                               false);
    };
    services.setLoadedPresetLiked = [browser](bool liked) {
        if (auto* found = browser("like"))
            found->Likes().SetCurrentPresetFavorite(liked);
    };
    services.toggleHighlightedLike = [browser]() -> std::optional<std::pair<bool, JuceQuilvaneLib::PresetDataId>> {
        auto* found = browser("like");
        if (found == nullptr)
            return std::nullopt;
        // With SHIFT held, only while the hardware browses a list of presets.
        if (found->Browsing().IsHardwareShiftHeld() &&
            (found->Browsing().GetCurrentBrowseNode() == nullptr ||
             found->Browsing().GetCurrentBrowseNode()->mKind != JuceQuilvaneLib::kBrowsePresetList))
            return std::nullopt;
        const bool liked = found->Likes().ToggleSelectedPresetFavorite();
        if (found->GetModel().mCurrentPath.empty())
            return std::nullopt;
        return std::pair{liked, found->GetModel().mCurrentId};
    };
    services.refreshBrowser = [existing] {
        if (JuceQuilvaneLib::PresetBrowserController* found = existing())
            found->RefreshResults();
    };
    // The hardware's filter lists: types, the subtypes of a type, instruments, genres, sound banks.
    const auto filterList = [owner](std::int32_t list) -> JuceQuilvaneLib::SmartFilledController& {
        JuceQuilvaneLib::PresetBrowserController& found =
            JuceQuilvaneLib::RequireBrowserController(owner->GetPresetManager());
        switch (list)
        {
        case OutputHWManager::kSubtypesList:
            return found.Filters().GetSubtypesFilter();
        case OutputHWManager::kInstrumentsList:
            return found.Filters().GetVariationsFilter();
        case OutputHWManager::kGenresList:
            return found.Filters().GetCharacteristicsFilter();
        case OutputHWManager::kBanksList:
            return found.Filters().GetPacksFilter();
        default:
            return found.Filters().GetTypesFilter();
        }
    };
    services.filterValues = [filterList](std::int32_t list, const std::string& type) {
        JuceQuilvaneLib::SmartFilledController& filter = filterList(list);
        if (list == OutputHWManager::kSubtypesList)
            return static_cast<JuceQuilvaneLib::FilterSubtypesController&>(filter).GetSubtypesOf(type);
        return filter.mValues;
    };
    services.filterValueIndex = [filterList](std::int32_t list, const std::string& value) {
        return filterList(list).IndexOf(value);
    };
    services.runFilterQuery = [browser] {
        if (auto* found = browser("filter query"))
            found->RunFilterQuery(true, true);
    };
    services.loadPresetFile = [browser](const std::string& path) {
        if (auto* found = browser("preset restore"))
            found->Stepping().LoadPresetFromPath(1, 0, path, 3);
    };
    services.highlightFirstResult = [browser] {
        if (auto* found = browser("first result"))
            found->Stepping().HighlightFirstResult();
    };
    services.saveCurrentPresetFile = [owner] {
        std::string path;
        PresetManager* presets = owner->GetPresetManager();
        if (presets == nullptr || !presets->SaveCurrentStateToTempFile(path))
            return std::string();
        return path;
    };
    // The parts: the one an add or replace targets, the slot the hardware selects (through the
    // macro mapper, which maps the parts' controls while it is attached), a part's removal.
    services.targetPart = [existing] {
        const JuceQuilvaneLib::PresetBrowserController* found = existing();
        return found != nullptr ? found->GetTargetPart() : 0;
    };
    services.slotMode = [params] {
        const ParamMappingMgr* mapper = params->FindParamMappingMgr();
        return mapper != nullptr && mapper->IsAttached();
    };
    services.selectSlot = [params](std::int32_t slot) {
        if (ParamMappingMgr* mapper = params->FindParamMappingMgr())
            mapper->SlotButtons().ProcessHwEventSelectSlot(slot, slot);
    };
    services.removePart = [browser](std::int32_t part) {
        if (auto* found = browser("part removal"))
            found->Stepping().RemovePartFromCurrentPreset(part);
    };
    services.hasDevice = [held] {
        const OutputMidiManager* output = held->GetOutputMidiManager();
        return output != nullptr && (!output->GetInputDeviceName().empty() || !output->GetOutputDeviceName().empty());
    };
}

void ConnectBrowserToHardware(const IControllerFace& controller, OutputHWManager* manager)
{
    if (JuceQuilvaneLib::PresetBrowserController* browser = HardwareBrowser(controller, nullptr))
        browser->Hardware().SetOutputHWManager(manager);
}
} // namespace

ControllerHardwareOutputs::ControllerHardwareOutputs(const Parts& parts) : mParts(parts)
{
}

ControllerHardwareOutputs::~ControllerHardwareOutputs() = default;

void ControllerHardwareOutputs::ReleaseHardwareManagers()
{
    if (mOutputHWManager != nullptr)
        mParts.mParams.StateStore().RemoveUndoListener(&mOutputHWManager->Lights());
    ConnectBrowserToHardware(mParts.mFace, nullptr);
    mOutputHWManager.reset();
    mOutputMidiManager.reset();
}

void ControllerHardwareOutputs::CreateOutputMidiManager()
{
    OutputMidiServices services;
    services.listOutputDevices = [this] {
        IMidiOutputPortFactory* factory =
            mOutputMidiManager != nullptr ? mOutputMidiManager->GetPortFactory() : nullptr;
        return factory != nullptr ? factory->GetDeviceNames() : std::vector<std::string>{};
    };
    services.preferredController = [this] {
        std::string name;
        mParts.mParams.SlotEngines().Slots()[0].mPreferences.GetValue("MidiController", name);
        return JuceQuilvaneLib::MidiConfigManager::NormalizeControllerName(name);
    };
    // What "send all values" sends of each parameter the controller's actions show.
    services.currentValue = [this](std::uint32_t id) { return ParamValue(mParts.mFace.GetParamFloat(id)); };
    std::unique_ptr<IMidiOutputPortFactory> factory = mParts.mHooks.CreateMidiOutputPortFactory(services);
    InstallOutputMidiManager(std::move(factory), std::move(services));
}

void ControllerHardwareOutputs::InstallOutputMidiManager(std::unique_ptr<IMidiOutputPortFactory> factory,
                                                         OutputMidiServices services)
{
    // A newly chosen controller becomes the preference, the browser's and the screens' model.
    services.controllerChanged = [this](const std::string& name) {
        try
        {
            mParts.mHardware->SetSelectedMidiController(name);
        }
        catch (const std::exception& error)
        {
            CLog::LogParts("midi", CLog::kError, "MIDI controller ", name, " not shown: ", error.what());
        }
    };
    services.sendBrowserCommand = [this](std::int32_t state) {
        if (mParts.mPresetManager != nullptr && mParts.mPresetManager->GetBrowserController() != nullptr)
            mParts.mPresetManager->GetBrowserController()->View().SetMidiFocusState(state);
    };
    services.isMessageThread = [] {
        juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
        return manager != nullptr && manager->isThisTheMessageThread();
    };
    services.postToMessageThread = [this](std::function<void()> call) {
        mParts.mLifecycle.PostToMessageThread(std::move(call));
    };
    mOutputMidiManager = std::make_unique<OutputMidiManager>(std::move(factory), std::move(services));
}

void ControllerHardwareOutputs::CreateOutputHWManager()
{
    // The hardware shows undo and redo availability: exactly one manager listens to the history.
    if (mOutputHWManager != nullptr)
        mParts.mParams.StateStore().RemoveUndoListener(&mOutputHWManager->Lights());
    OutputHWManager::Services services;
    services.writeDisplay = [this](const std::string& payload) {
        return mParts.mHardware->SetHardwareDisplayText(payload);
    };
    services.currentControllerName = [this] { return mParts.mHardware->GetCurrentMidiControllerName(); };
    services.describeParameter = [this](std::uint32_t id, float value) {
        DisplayedParameter facts;
        const ParameterDescriptor& descriptor = mParts.mParams.SlotEngines().DescriptorOf(id);
        // The product's own parameters are shown only when the instrument keeps them.
        if (SlotOfParamId(id) == 0 && (descriptor.mFlags & ParameterDescriptor::kSavedInState) == 0)
        {
            facts.displayable = false;
            return facts;
        }
        BaseParameter* parameter = mParts.mFace.FindParameter(id);
        facts.name = parameter != nullptr ? parameter->GetName() : descriptor.mName.str();
        // The host's text, its unit included once (a time's text carries its own).
        facts.valueText = DescriptorValueText(descriptor, ParamValue(value), false);
        const std::string unit = DisplayUnit(descriptor.mUnit.str());
        const std::string withUnit = DescriptorValueText(descriptor, ParamValue(value), true);
        if (!unit.empty() && withUnit != facts.valueText)
            facts.valueText += " " + unit;
        return facts;
    };
    services.parameterValue = [this](std::uint32_t id) { return mParts.mFace.GetParamFloat(id); };
    services.writeParameter = [this](std::uint32_t id, float value) {
        const std::int32_t controllerSource = 2; // a change the controller makes itself
        mParts.mFace.SetParamData(controllerSource, id, ParamValue(value));
    };
    services.parameterIdOfName = [this](const std::string& name) {
        const ParamNameToId toId = mParts.mParams.SlotEngines().ParamNameToIdOf(0);
        return toId ? static_cast<std::int32_t>(toId(name)) : -1;
    };
    services.parameterValueText = [this](std::uint32_t id, float value, bool withUnit) {
        return DescriptorValueText(mParts.mParams.SlotEngines().DescriptorOf(id), ParamValue(value), withUnit);
    };
    services.parameterDefault = [this](std::uint32_t id) {
        const BaseParameter* parameter = mParts.mFace.FindParameter(id);
        return parameter != nullptr ? parameter->GetDefault() : 0.0f;
    };
    services.parameterItemCount = [this](std::uint32_t id) {
        const BaseParameter* parameter = mParts.mFace.FindParameter(id);
        return parameter != nullptr ? parameter->GetItems().size() : std::size_t{0};
    };
    services.listenParameter = [this](std::uint32_t id, IParamListener* listener) {
        mParts.mFace.HostParams().GetListenerRegistry().AddListener(id, listener);
    };
    services.loadedPreset = [this]() -> std::optional<JuceQuilvaneLib::PresetData> {
        if (mParts.mPresetManager == nullptr)
            return std::nullopt;
        return mParts.mPresetManager->GetCurrentPresetIdentity();
    };
    services.instrumentName = [](std::int32_t index) {
        return JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(index), false);
    };
    services.controllerFlags = [this]() -> std::uint64_t {
        if (mOutputMidiManager == nullptr)
            return 0;
        return mOutputMidiManager->FindController(mOutputMidiManager->GetCurrentController()).flags;
    };
    // The browse encoder that no screen takes browses and loads presets; the part pages step a
    // part's octave, its MIDI channel and the edited key-range bound.
    const auto browser = [this](const char* command) { return HardwareBrowser(mParts.mFace, command); };
    services.browseStep = [this](std::int32_t step, float value) {
        mParts.mHardware->BrowsePreset(HardwareControllerLink::RelativeSteps{step, value});
    };
    services.browsePress = [this](bool pressed) { mParts.mHardware->ValidatePreset(pressed); };
    services.partOctaveStep = [this](std::int32_t part, std::int32_t step) {
        mParts.mHardware->ShiftPartTransposeOrOctave(part, step, false);
    };
    services.partChannelStep = [this](std::int32_t part, std::int32_t step) {
        mParts.mHardware->ShiftPartMidiChannel(part, step);
    };
    services.partNoteStep = [this](std::int32_t item, std::int32_t step) {
        (void)item; // the manager's edited bound
        mParts.mHardware->ShiftPartRangeBound(step);
    };
    services.selectAdjacent = [browser](std::int32_t step) -> std::optional<JuceQuilvaneLib::PresetData> {
        auto* found = browser("preset step");
        if (found == nullptr)
            return std::nullopt;
        JuceQuilvaneLib::PresetData selected;
        selected.id = found->Stepping().BrowseStep(step, 0.0f);
        return selected;
    };
    services.loadSelected = [browser] {
        if (auto* found = browser("preset load"))
            found->Stepping().LoadSelectedPreset();
    };
    services.playlistActive = [this] {
        JuceQuilvaneLib::PresetBrowserController* found =
            mParts.mPresetManager != nullptr ? mParts.mPresetManager->GetBrowserController() : nullptr;
        return found != nullptr && found->IsPlaylistLive();
    };
    services.playlistTexts = [this](bool notLoaded,
                                    bool selectedEntry) -> std::optional<std::pair<std::string, std::string>> {
        JuceQuilvaneLib::PresetBrowserController* found =
            mParts.mPresetManager != nullptr ? mParts.mPresetManager->GetBrowserController() : nullptr;
        const JuceQuilvaneLib::IPlaylistController* playlist =
            found != nullptr && found->IsPlaylistLive() ? found->GetPlaylistController() : nullptr;
        if (playlist == nullptr)
            return std::nullopt;
        return playlist->GetHardwareTexts(notLoaded, selectedEntry);
    };
    services.presetModified = [this] { return mParts.mPresetManager != nullptr && mParts.mPresetManager->mModified; };
    services.hostName = [this] { return mParts.mLifecycle.Facts().mHostName; };
    services.disconnectSilentPort = [this] {
        IMidiOutputPort* port = mOutputMidiManager != nullptr ? mOutputMidiManager->GetPort() : nullptr;
        if (port != nullptr && !port->CanSpeak())
            port->SendSoftDisconnect();
    };
    services.resendValues = [this] {
        if (mOutputMidiManager != nullptr)
            mOutputMidiManager->SendCurrentValues();
    };
    AddBrowsingServices(mParts.mFace, mParts.mParams, *this, services);
    auto manager = std::make_unique<OutputHWManager>(&mParts.mFace, std::move(services));
    ConnectBrowserToHardware(mParts.mFace, manager.get());
    mOutputHWManager = std::move(manager);
    mOutputHWManager->Init();
    mOutputHWManager->Lights().UpdateUndoRedoLEDs();
    mParts.mParams.StateStore().AddUndoListener(&mOutputHWManager->Lights());
}

} // namespace Quilvane::WrapperLib
