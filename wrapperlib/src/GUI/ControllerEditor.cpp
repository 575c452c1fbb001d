// The controller's side of the editor: building the GUI of slot 0 from the
// product's GUI description, creating the editor view the host embeds, the
// operations that wait for an editor, the views of the part slots and the
// editor's closing at terminate.
//
// Everything here runs on the toolkit's message thread; the host's createView
// is carried there when it arrives on another thread.

#include "GUI/DadarBaseView.h"
#include "GUI/DadarViewComp.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/BaseController.h"
#include "VST3/BaseControllerMessageListener.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifetime.h"
#include "VST3/DadarUIBuilder.h"
#include "VST3/EditorSizeSteps.h"
#include "VST3/ProductVersion.h"
#include "VST3/ResourceFiles.h"
#include "VST3/ControllerPerformanceManager.h"
#include "Undo/UndoSystem.h"
#include "Utils/FileChoosers.h"
#include "vst3platform/MessageLoop.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include "CLog.h"
#include "Resources.h"
#include "stlutils.h"
#include "Preset/PresetManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <stdexcept>
#include <typeinfo>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace ui = JuceQuilvaneLib::DeclarativeUI;

/** What the controller keeps for its editor. */
struct EditorState
{
    /** The root view of the built GUI ("DADAR_VIEW_COMP"). */
    std::unique_ptr<DadarViewComp> mRoot;
    /** Operations waiting for the next editor, run in order by createView. */
    std::deque<std::function<void(BaseController&)>> mPending;
    /** Per slot: set while its GUI is being built. */
    std::array<bool, BaseController::kSlotCount> mGuiBusy{};
    /** Per slot: the instrument whose view is loaded. */
    std::array<std::string, BaseController::kSlotCount> mGuiName;
};

namespace
{
constexpr std::int32_t kSourceController = 2;
/** The general reserved parameters of the GUI settings. */
constexpr std::int32_t kGeneralGuiSize = 6;
constexpr std::int32_t kGeneralAntiAliasing = 7;
constexpr std::int32_t kGeneralFrameLimiter = 8;
constexpr std::int32_t kInternalPluginHostType = 15;
constexpr const char* kStandaloneHost = "Standalone Quilvane";
/** How long a part's splash image is shown before the part's view is built. */
constexpr int kSplashPaintMs = 100;

/** Whether the first editor of the process has been reported. */
std::atomic<bool> sFirstEditorReported{false};
/** When the plug-in module was loaded (close enough: its static initialisation). */
const std::chrono::steady_clock::time_point sProcessStart = std::chrono::steady_clock::now();

EditorState& StateOf(std::unique_ptr<EditorState, BaseController::EditorStateDeleter>& editor)
{
    if (editor == nullptr)
        editor.reset(new EditorState());
    return *editor;
}

bool IsOnMessageThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

void LogGui(int level, const std::string& text)
{
    CLog::LogParts("gui", level, text);
}

/** Clears a slot's busy mark when the operation leaves, however it leaves. */
struct BusyMark
{
    explicit BusyMark(bool& mark) : mMark(mark) { mMark = true; }
    ~BusyMark() { mMark = false; }
    bool& mMark;
};

/** Moves a component from one parent to another, as toolkit child and child entry. */
void PlaceInto(ui::SmartComponent& container, juce::Component& child)
{
    child.setVisible(true);
    container.addAndMakeVisible(child);
    container.AddChildEntry(&child);
}

/** Gives a lent component back to its owner (toolbars and settings panel of a slot). */
void GiveBack(ui::SmartComponent* holder, ui::SmartComponent* owner, const std::string& childName)
{
    if (holder == nullptr || owner == nullptr)
        return;
    juce::Component* child = holder->FindChild(childName, false);
    if (child == nullptr)
        return;
    // The holder is an empty place of the main editor: the lent component was all it held.
    holder->removeChildComponent(child);
    holder->ClearChildEntries();
    PlaceInto(*owner, *child);
}

ui::SmartComponent* ComponentOf(ui::UIBuilder* builder, const std::string& name)
{
    return builder != nullptr ? builder->FindComponent(name) : nullptr;
}
} // namespace

void BaseController::EditorStateDeleter::operator()(EditorState* state) const
{
    // The root view is a toolkit component: it goes on the message thread.
    const auto destroy = [state] { delete state; };
    if (IsOnMessageThread() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        destroy();
    else
        CallOnMessageThread(destroy);
}

// ---------------------------------------------------------------------------
// Builders and the root view

std::unique_ptr<DadarUIBuilder> BaseController::MakeUIBuilder(std::int32_t slot, ui::SmartComponent* root)
{
    auto builder = std::make_unique<DadarUIBuilder>(mPresetManager.get(), this, root, slot);
    builder->SetWrapperMembers(this, mParamMappingMgr.get(), slot);
    return builder;
}

ui::UIBuilder* BaseController::GetEditorUIBuilder()
{
    return dynamic_cast<ui::UIBuilder*>(mSlotEngines->Slots()[0].mInstrumentUI.get());
}

std::unique_ptr<ui::UIBuilder> BaseController::NewEditorUIBuilder(std::int32_t slot, ui::SmartComponent* root)
{
    return MakeUIBuilder(slot, root);
}

void BaseController::CreateUIBuilder(std::int32_t slot, const std::string& name, ui::SmartComponent* root)
{
    (void)name;
    if (slot < 0 || slot >= kSlotCount)
        return;
    std::unique_ptr<ISlotUIBuilder> builder = MakeUIBuilder(slot, root);
    // The slot's previous builder goes once the new one is in place.
    std::unique_ptr<ISlotUIBuilder> previous = mSlotEngines->ReplaceBuilder(slot, std::move(builder));
}

void BaseController::CreateViewComp()
{
    EditorState& editor = StateOf(mEditor);
    // What was built into the previous root goes before it: the parts' views
    // (their builders address the root), slot 0's builder, and the editor
    // view's link to it.
    for (std::int32_t part = 1; part < kSlotCount; ++part)
        if (mSlotEngines->Slots()[static_cast<std::size_t>(part)].mInstrumentUI != nullptr)
            UnloadSlotGUI(part, true);
    if (DadarBaseView* view = GetEditorView(); view != nullptr && view->GetRoot() == editor.mRoot.get())
        view->ForgetContent();
    mSlotEngines->Record(0).mInstrumentUI.reset();
    editor.mRoot = std::make_unique<DadarViewComp>();
    editor.mRoot->SetPerformanceManager(mPerformanceManager.get());
}

DadarViewComp* BaseController::GetRootView() const
{
    return mEditor != nullptr ? mEditor->mRoot.get() : nullptr;
}

ui::SmartComponent* BaseController::GetRootViewComponent() const
{
    return GetRootView();
}

DadarBaseView* BaseController::GetEditorView() const
{
    return dynamic_cast<DadarBaseView*>(mPlugView);
}

std::string BaseController::GetSlotGUIName(std::int32_t slot) const
{
    if (mEditor == nullptr || slot < 0 || slot >= kSlotCount)
        return {};
    return mEditor->mGuiName[static_cast<std::size_t>(slot)];
}

std::string BaseController::GetGUIErrorText(std::int32_t slot)
{
    auto* builder =
        slot >= 0 && slot < kSlotCount
            ? dynamic_cast<ui::UIBuilder*>(mSlotEngines->Slots()[static_cast<std::size_t>(slot)].mInstrumentUI.get())
            : nullptr;
    if (builder == nullptr)
        throw std::runtime_error("No UI builder available for this slot idx: " + std::to_string(slot));
    return builder->GetBuildError();
}

void BaseController::FocusFirstStartNotice()
{
    DadarViewComp* root = GetEditorView() != nullptr ? GetRootView() : nullptr;
    if (root == nullptr)
        return;
    const std::function<juce::Component*(juce::Component&)> find = [&find](juce::Component& parent) {
        for (juce::Component* child : parent.getChildren())
        {
            if (child->getName() == "First Start MessagePopup")
                return child;
            if (juce::Component* found = find(*child))
                return found;
        }
        return static_cast<juce::Component*>(nullptr);
    };
    juce::Component* notice = find(*root);
    if (notice != nullptr && notice->isShowing())
        notice->grabKeyboardFocus();
}

void BaseController::AddEditorOperation(std::function<void(BaseController&)> operation)
{
    StateOf(mEditor).mPending.push_back(std::move(operation));
}

std::size_t BaseController::GetPendingEditorOperationCount() const
{
    return mEditor != nullptr ? mEditor->mPending.size() : 0;
}

// ---------------------------------------------------------------------------
// The editor view

IPlugView* PLUGIN_API BaseController::createView(FIDString name)
{
    (void)name;
    DadarBaseView* view = nullptr;
    try
    {
        if (IsOnMessageThread())
            view = createView();
        else if (!CallOnMessageThreadWithin([&view, this] { view = createView(); }, "createView", LateCall::kWithdraw))
            return nullptr;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("internal", CLog::kError, "exception caught when creating view :", error.what());
        return nullptr;
    }
    catch (...)
    {
        CLog::LogParts("internal", CLog::kError, "non std exception caught when creating view");
        return nullptr;
    }
    return view;
}

DadarBaseView* BaseController::createView()
{
    const auto started = std::chrono::steady_clock::now();
    InstallDefaultLookAndFeel();
    EditorState& editor = StateOf(mEditor);
    CLog::LogParts("init", CLog::kDebug, "In : ", "BaseController", ":", __LINE__, " [", "createView", "] ");
    DadarBaseView* created = nullptr;
    {
        BusyMark busy(editor.mGuiBusy[0]);
        try
        {
            bool built = editor.mRoot != nullptr && mSlotEngines->Slots()[0].mInstrumentUI != nullptr;
            if (!built)
                built = LoadGUI(false);
            auto* builder = dynamic_cast<ui::UIBuilder*>(mSlotEngines->Slots()[0].mInstrumentUI.get());
            DadarViewComp* root = editor.mRoot.get();
            ViewRect rect(0, 0, root != nullptr ? root->getWidth() : 0, root != nullptr ? root->getHeight() : 0);
            // A view still handed out lets go of the GUI the new one takes over.
            if (DadarBaseView* previous = GetEditorView())
                previous->ForgetContent();
            created = new DadarBaseView(this, &rect, builder, root, built);
            mPlugView = created;
            if (builder != nullptr)
                builder->SetBaseView(created);
            if (root != nullptr)
            {
                root->SetBaseView(created);
                root->UpdateBaseViewBounds();
            }

            // The stored editor size, else the size that fits the display. A size the
            // preference file keeps was applied when the instance started, and a restored
            // state's came after it: the parameter holds the one to open at.
            const std::optional<std::uint32_t> sizeId = ReservedIds().GetGeneralParamId(kGeneralGuiSize, 0);
            const bool sizeInPreferences =
                sizeId && (mSlotEngines->DescriptorOf(*sizeId).mFlags & ParameterDescriptor::kSavedInPrefFile) != 0;
            bool sizeStored = false;
            for (const Preferences::FloatValue& entry : mSlotEngines->Slots()[0].mPreferences.GetParamValues())
                if (entry.mName == "GUI Size" && !sizeInPreferences)
                {
                    sizeStored = true;
                    if (sizeId)
                        SetParamData(kSourceController, *sizeId,
                                     ParamValue(EditorSizeSteps::FromPreferences(
                                         mSlotEngines->Slots()[0].mPreferences, entry.mValue,
                                         EditorSizeSteps::StepsOf(mSlotEngines->DescriptorOf(*sizeId)))));
                    break;
                }
            if (!sizeStored && builder != nullptr)
                builder->Resolutions().FitResolutionToDisplay();

            mHostParams->NotifyAllParamValues(0, ControllerHostParams::kEditorRefreshMode, {});

            // The operations that waited for an editor, in order; one that fails stays
            // at the front with those behind it.
            while (!editor.mPending.empty())
            {
                std::function<void(BaseController&)>& operation = editor.mPending.front();
                if (!operation)
                    throw std::bad_function_call();
                operation(*this);
                editor.mPending.pop_front();
            }
        }
        catch (const std::exception& error)
        {
            CLog::LogParts("internal", CLog::kError, "exception caught when creating view :", error.what());
        }
        catch (...)
        {
            CLog::LogParts("internal", CLog::kError, "non std exception caught when creating view");
        }
    }

    // Only the view made by this call is handed out: an older view belongs to
    // whoever holds its reference.
    if (created == nullptr || mPlugView != created)
    {
        CLog::LogParts("gui", CLog::kError, "gui not loaded");
        return nullptr;
    }
    CLog::LogParts("init", CLog::kDebug, "Out : ", "BaseController", ":", __LINE__, " [", "createView", "] ");
    if (!mSampleRateSupported.load())
        NotifySamplerateUnsupported();
    // An NKS host hears every key colour once the editor has settled.
    if (mNKSNotifier.IsConnectedToNKSHost())
        mKeyColours.StartTimer();
    if (const auto id = ReservedIds().GetReservedInternalParamId(kInternalPluginHostType, 0))
        SetParamData(kSourceController, *id, ParamValue(static_cast<float>(HostFacts().mHostCode) * (1.0f / 47.0f)));
    if (!sFirstEditorReported.exchange(true))
    {
        const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - sProcessStart;
        mPerformanceManager->RecordValue("First CreateView finished", "s", elapsed.count());
    }
    const std::chrono::duration<float, std::milli> took = std::chrono::steady_clock::now() - started;
    CLog::LogParts("gui", CLog::kNotice, "BaseController::createView ", took.count(), " ms");
    mPerformanceManager->RecordValue("BaseController::createView", "ms", took.count());
    return created;
}

bool BaseController::LoadGUI(bool light)
{
    InstallDefaultLookAndFeel();
    EditorState& editor = StateOf(mEditor);
    mSlotEngines->Record(0).mPreferences.Load();

    CreateViewComp();
    CreateUIBuilder(0, "", editor.mRoot.get());
    auto* builder = dynamic_cast<ui::UIBuilder*>(mSlotEngines->Slots()[0].mInstrumentUI.get());
    if (builder == nullptr)
        throw std::runtime_error("No UI builder available for this slot idx: 0");
    builder->SetPerformanceRecorder(mPerformanceManager.get());
    builder->SetNksHost(mNKSNotifier.IsConnectedToNKSHost());

    std::string fileName = mGUIDescriptionPath;
    if (fileName.empty())
        fileName = stlutils::RemoveExtension(CurrentModuleName()) + "_gui.xml";
    std::string path;
    if (!Resources::GetInstance()->FindFile(fileName, path, false, true))
    {
        CLog::LogParts("description", CLog::kError, "[XML] File not found ", fileName);
        path.clear();
    }

    builder->SetBuildFlags(2 + 4 * (light ? 1 : 0));
    builder->SetLight(light);
    builder->SetStandalone(HostFacts().mHostName == kStandaloneHost);
    builder->SetHostFormat(HostFacts().mHostKind);
    const bool built = builder->BuildUI(path, "", "", true, nullptr);
    mSlotEngines->AttachSampleMissingPopup(*builder);

    // The installed resources must be the ones of this plug-in's version.
    const std::string pluginVersion = kProductVersion;
    if (pluginVersion != GetResourcesVersion())
    {
        const std::string message =
            "The instrument version (" + pluginVersion + ") does not match its resources version (" +
            GetResourcesVersion() +
            ").\n\nTo resolve this issue:\n- Open the Quilvane Ludrin and go to 'My Preferences > 'Folders'\n"
            "- Make sure the VST paths matches the plugin folder defined in your DAW.\n"
            "- Reinstall the instrument from the Quilvane Ludrin with the 'Reinstall' button.";
        CLog::LogParts("init", CLog::kError, message);
        builder->SetBuildError(message);
    }

    DadarViewComp* root = editor.mRoot.get();
    if (DadarBaseView* view = GetEditorView())
    {
        view->SetBuilder(builder);
        view->SetRoot(root);
        builder->SetBaseView(view);
        root->SetBaseView(view);
        mHostParams->NotifyAllParamValues(0, ControllerHostParams::kEditorRefreshMode, {});
        view->setBounds(0, 0, view->getWidth(), view->getHeight());
    }
    root->EmitGuiLoaded();
    if (mMessageListener != nullptr)
        mMessageListener->startTimer(BaseControllerMessageListener::kEditorFocusTimer, 50);

    BuildLightGUI(1);
    BuildLightGUI(2);
    return built;
}

bool BaseController::ReloadGUI()
{
    DadarBaseView* view = GetEditorView();
    // The view marks the build while it rebuilds.
    return view != nullptr && view->ReloadGUI() != 0;
}

bool BaseController::BeginGUIBuild()
{
    EditorState& editor = StateOf(mEditor);
    if (std::any_of(editor.mGuiBusy.begin(), editor.mGuiBusy.end(), [](bool busy) { return busy; }))
        return false;
    editor.mGuiBusy[0] = true;
    mParamMappingMgr->SetDisplayMode(1);
    return true;
}

void BaseController::EndGUIBuild()
{
    StateOf(mEditor).mGuiBusy[0] = false;
    mParamMappingMgr->SetDisplayMode(0);
}

bool BaseController::IsGUIBusy(std::int32_t slot) const
{
    return mEditor != nullptr && slot >= 0 && slot < kSlotCount && mEditor->mGuiBusy[static_cast<std::size_t>(slot)];
}

bool BaseController::BuildLightGUI(std::int32_t part)
{
    if (!mLightViewsEnabled || mPresetManager == nullptr || GetRootView() == nullptr)
        return true;
    const auto& parts = mPresetManager->mCurrentParts;
    if (part < 1 || static_cast<std::size_t>(part - 1) >= parts.size())
        return true;
    const std::int32_t instrument = parts[static_cast<std::size_t>(part - 1)].instrumentIndex;
    if (instrument == 0)
        return true;
    UnloadSlotGUI(part, true);
    const std::string text =
        JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(instrument), true);
    if (LoadSlotGUI(part, text, true, false))
        return true;
    CLog::LogParts("gui", CLog::kError, "Building light gui failed for ", text);
    UnloadSlotGUI(part, true);
    return false;
}

void BaseController::OnGUIParameterChanged(std::uint32_t id, float normalized, std::int32_t changeSource)
{
    // Only the controller's own changes (the editor, the stored preferences) resize or
    // re-render the editor; a host or a hardware controller writing them changes nothing.
    if (changeSource != kSourceController)
        return;
    DadarViewComp* root = GetRootView();
    auto* builder = dynamic_cast<ui::UIBuilder*>(mSlotEngines->Slots()[0].mInstrumentUI.get());
    if (const auto size = ReservedIds().GetGeneralParamId(kGeneralGuiSize, 0);
        size && *size == id && builder != nullptr)
    {
        const auto& resolutions = builder->Resolutions().GetResolutions();
        if (!resolutions.empty())
        {
            const auto last = static_cast<float>(resolutions.size() - 1);
            const auto index = static_cast<std::size_t>(std::clamp(normalized, 0.0f, 1.0f) * last + 0.5f);
            builder->Resolutions().SetResolution(resolutions[index].mName);
            if (root != nullptr)
                root->OnScaleChanged();
        }
        return;
    }
    if (root == nullptr)
        return;
    if (const auto antiAliasing = ReservedIds().GetGeneralParamId(kGeneralAntiAliasing, 0);
        antiAliasing && *antiAliasing == id)
    {
        root->SetMultisampling(normalized >= 0.5f);
        root->ApplyPixelFormat();
        return;
    }
    if (const auto frameLimit = ReservedIds().GetGeneralParamId(kGeneralFrameLimiter, 0);
        frameLimit && *frameLimit == id)
    {
        const float value = GetParamFloat(id);
        root->SetFrameRate(std::max(1, static_cast<int>(value)));
    }
}

// ---------------------------------------------------------------------------
// Part slot views

bool BaseController::LoadSlotGUI(std::int32_t slot, const std::string& instrumentText, bool light, bool keep)
{
    (void)keep;
    if (slot < 1 || slot >= kSlotCount)
        return false;
    namespace catalog = JuceQuilvaneLib::InstrumentCatalog;
    if (light && catalog::GetSuccessor(catalog::IndexFromName(instrumentText)).has_value())
        return true;
    EditorState& editor = StateOf(mEditor);
    BusyMark busy(editor.mGuiBusy[static_cast<std::size_t>(slot)]);
    DadarViewComp* root = editor.mRoot.get();
    std::string path;
    if (root == nullptr || !Resources::GetInstance()->FindFile(instrumentText + "_gui.xml", path, false, true))
        return false;
    auto* mainBuilder = dynamic_cast<ui::UIBuilder*>(mSlotEngines->Slots()[0].mInstrumentUI.get());

    const std::string n = std::to_string(slot);
    Resources& resources = *Resources::GetInstance();
    const std::string resourcesFolder = resources.GetResourcesFolder();
    struct RestoreFolder
    {
        Resources& mResources;
        const std::string& mFolder;
        ~RestoreFolder() { mResources.SetResourcesFolder(mFolder); }
    } restoreFolder{resources, resourcesFolder};

    auto* container = dynamic_cast<ui::SmartComponent*>(root->FindChild("Slot " + n + " View", true));
    if (container == nullptr)
    {
        LogGui(CLog::kError, "The GUI file does not contain any instrument View");
        return false;
    }
    container->ClearChildEntries();
    auto slotView = std::make_unique<ui::SmartComponent>("Slot " + n + " View Comp");
    const std::string resolution =
        mainBuilder != nullptr ? mainBuilder->Resolutions().GetCurrentResolutionName() : std::string();
    mSlotEngines->Record(slot).mInstrumentUI.reset();

    CreateUIBuilder(slot, instrumentText, slotView.get());
    auto* builder =
        dynamic_cast<ui::UIBuilder*>(mSlotEngines->Slots()[static_cast<std::size_t>(slot)].mInstrumentUI.get());
    if (builder == nullptr)
        return false;
    builder->SetPerformanceRecorder(mPerformanceManager.get());
    builder->GetShared().mComponents["View Component"] = root;
    builder->SetBuildFlags(2);
    builder->SetHosted(true);
    builder->SetLight(false);
    builder->SetStandalone(HostFacts().mHostName == kStandaloneHost);

    bool built = false;
    if (!light)
    {
        if (mPresetManager != nullptr)
            mPresetManager->RecordUsageEvent("GUI", "Open Instrument", 1);
        built = builder->BuildUI(path, instrumentText, "", true, nullptr);
    }
    else
    {
        std::string sidePanel;
        if (Resources::GetInstance()->FindFile("BuildSidePanel_gui.xml", sidePanel, false, true))
            built = builder->BuildUI(path, instrumentText, sidePanel, true, nullptr);
    }
    if (!built)
        return false;

    bool result = true;
    if (!resolution.empty())
        builder->Resolutions().SetResolution(resolution);
    container->setSize(container->getWidth(), slotView->getHeight());
    slotView->setBounds(0, 0, container->getWidth(), slotView->getHeight());

    if (!light)
    {
        // The instrument's toolbars: lent to the main editor's containers.
        const auto placeToolbar = [&](const char* fileName, const char* childName, const std::string& containerName,
                                      const char* widthMessage) -> ui::SmartComponent* {
            ui::SmartComponent* file = ComponentOf(builder, fileName);
            ui::SmartComponent* toolbar = ComponentOf(builder, childName);
            ui::SmartComponent* target = ComponentOf(mainBuilder, containerName);
            if (file == nullptr)
            {
                LogGui(CLog::kError, "Cannot find Toolbar_Specific component on slot " + n);
                result = false;
                return nullptr;
            }
            if (toolbar == nullptr || target == nullptr)
                return nullptr;
            file->removeChildComponent(toolbar);
            if (toolbar->getWidth() > target->getWidth())
            {
                CLog::LogParts("gui", CLog::kError, widthMessage, toolbar->getWidth(), " must be < ",
                               target->getWidth());
                result = false;
            }
            int contentWidth = 0;
            for (const ui::SmartComponent::ChildEntry& entry : toolbar->GetChildEntries())
                if (entry.mComponent != nullptr)
                    contentWidth = std::max(contentWidth, entry.mComponent->getRight());
            const int x = target->getWidth() - contentWidth - toolbar->getHeight() / 4;
            const int y = std::max(0, (target->getHeight() - toolbar->getHeight()) / 2);
            toolbar->setBounds(x, y, contentWidth, toolbar->getHeight());
            PlaceInto(*target, *toolbar);
            file->setVisible(false);
            return toolbar;
        };
        ui::SmartComponent* top = placeToolbar("toolbarfile", "Toolbar_Specific", "Slot " + n + " Toolbar_Specific",
                                               "Error when loading specific toolbar - w:");
        (void)top;
        placeToolbar("bottomtoolbarfile", "Toolbar_bottom_Specific", "Slot " + n + " Toolbar_bottom_Specific",
                     "Error when loading specific bottom toolbar - w:");

        ui::SmartComponent* settings = ComponentOf(builder, "Settings_Content_Fixed");
        ui::SmartComponent* settingsContainer = ComponentOf(mainBuilder, "Settings Slot " + n + " Content");
        if (settings != nullptr && settingsContainer != nullptr)
            if (auto* panel = dynamic_cast<ui::SmartComponent*>(settings->FindChild("settingsPanel", false)))
            {
                settings->removeChildComponent(panel);
                settingsContainer->setSize(settingsContainer->getWidth(), panel->getHeight());
                panel->setBounds(0, 0, settingsContainer->getWidth(), panel->getHeight());
                PlaceInto(*settingsContainer, *panel);
                if (ui::SmartComponent* mainPanel = ComponentOf(mainBuilder, "settingsPanel"))
                    mainPanel->LayoutChildren();
                settingsContainer->LayoutChildren();
            }
    }

    ui::SmartComponent& view = *slotView;
    container->AdoptChild(std::move(slotView));
    PlaceInto(*container, view);
    mHostParams->NotifyAllParamValues(slot, ControllerHostParams::kEditorRefreshMode, {});
    container->LayoutChildren();
    if (!light)
    {
        mSlotGuiVisible[static_cast<std::size_t>(slot)].store(true);
        if (const auto id = ReservedIds().GetReservedInternalParamId(kTableCGuiVisible, slot);
            id && FindParameter(*id) != nullptr)
            SetParamData(kSourceController, *id, ParamValue(1.0f));
    }
    return result;
}

bool BaseController::UnloadSlotGUI(std::int32_t slot, bool notify)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    EditorState& editor = StateOf(mEditor);
    editor.mGuiName[static_cast<std::size_t>(slot)].clear();
    DadarViewComp* root = editor.mRoot.get();
    if (root == nullptr)
        return false;
    const std::string n = std::to_string(slot);
    auto* mainBuilder = dynamic_cast<ui::UIBuilder*>(mSlotEngines->Slots()[0].mInstrumentUI.get());
    auto& slotBuilder = mSlotEngines->Record(slot).mInstrumentUI;
    auto* builder = dynamic_cast<ui::UIBuilder*>(slotBuilder.get());
    if (builder != nullptr)
    {
        GiveBack(ComponentOf(mainBuilder, "Slot " + n + " Toolbar_Specific"), ComponentOf(builder, "toolbarfile"),
                 "Toolbar_Specific");
        GiveBack(ComponentOf(mainBuilder, "Slot " + n + " Toolbar_bottom_Specific"),
                 ComponentOf(builder, "bottomtoolbarfile"), "Toolbar_bottom_Specific");
        GiveBack(ComponentOf(mainBuilder, "Settings Slot " + n + " Content"),
                 ComponentOf(builder, "Settings_Content_Fixed"), "settingsPanel");
    }
    if (auto* container = dynamic_cast<ui::SmartComponent*>(root->FindChild("Slot " + n + " View", true)))
    {
        if (builder != nullptr)
            slotBuilder.reset();
        container->ClearChildEntries();
        // The slot's view (adopted by the container) goes with the builder that filled it.
        container->DiscardChildrenAfter(0, 0);
    }
    const bool wasVisible = mSlotGuiVisible[static_cast<std::size_t>(slot)].exchange(false);
    if (notify)
        if (const auto id = ReservedIds().GetReservedInternalParamId(kTableCGuiVisible, slot);
            id && FindParameter(*id) != nullptr)
            SetParamData(kSourceController, *id, ParamValue(0.0f));
    return wasVisible;
}

void BaseController::RefreshPartGUI(std::int32_t part)
{
    if (part < 1 || part > 2 || mPresetManager == nullptr || GetRootView() == nullptr)
        return;
    const auto& parts = mPresetManager->mCurrentParts;
    if (static_cast<std::size_t>(part - 1) >= parts.size())
        return;
    const std::int32_t instrument = parts[static_cast<std::size_t>(part - 1)].instrumentIndex;
    if (instrument == 0)
        return;
    EditorState& editor = StateOf(mEditor);
    DadarViewComp& root = *editor.mRoot;
    const std::string text =
        JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(instrument), true);
    const bool changed = text != editor.mGuiName[static_cast<std::size_t>(part)];
    root.EmitCurrentSlotEdited(part);
    mPresetManager->RequireBrowserController();
    bool failed = false;
    if (changed)
    {
        UnloadSlotGUI(part, true);
        root.SetGuiVariation(JuceQuilvaneLib::InstrumentCatalog::GetName(static_cast<std::uint32_t>(instrument)));
        // The splash is painted before the slot's build holds the message thread.
        Vst3Platform::RunMessageLoopFor(kSplashPaintMs);
        if (LoadSlotGUI(part, text, false, false))
            editor.mGuiName[static_cast<std::size_t>(part)] = text;
        else
        {
            failed = true;
            CLog::LogParts("gui", CLog::kError, "Building gui failed for ", text);
            UnloadSlotGUI(part, true);
        }
    }
    root.EmitSlotLoaded();
    root.SetGuiVariation("");
    if (failed)
        root.EmitCurrentGuiBuildInvalid();
}

// ---------------------------------------------------------------------------
// Closing

void BaseController::CloseEditor()
{
    const auto close = [this] {
        if (DadarBaseView* view = GetEditorView())
            view->ForgetContent();
        for (std::int32_t part = kSlotCount - 1; part >= 1; --part)
            if (mSlotEngines->Slots()[static_cast<std::size_t>(part)].mInstrumentUI != nullptr)
            {
                UnloadSlotGUI(part, true);
                mSlotEngines->Record(part).mInstrumentUI.reset();
            }
        mSlotEngines->Record(0).mInstrumentUI.reset();
        if (mEditor != nullptr)
        {
            mEditor->mRoot.reset();
            mEditor->mGuiName = {};
        }
    };
    if (IsOnMessageThread() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        close();
    else
        CallOnMessageThread(close);
}
} // namespace Quilvane::WrapperLib
