// The controller's editor (VST3/ControllerEditor.h): building the GUI of slot 0
// from the product's GUI description, creating the editor view the host embeds,
// the operations that wait for an editor, the views of the part slots, the
// slots' GUI marks and the editor's closing at terminate.
//
// Everything here runs on the toolkit's message thread; the host's createView
// is carried there when it arrives on another thread.

#include "GUI/DadarBaseView.h"
#include "GUI/DadarViewComp.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/ControllerEditor.h"
#include "VST3/ControllerProcessorHosting.h"
#include "VST3/SampleRateSupport.h"
#include "VST3/BaseControllerMessageListener.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/IControllerFace.h"
#include "VST3/NKSHostNotifier.h"
#include "VST3/NKSKeyColours.h"
#include "Processing/ProcessDataManager.h"
#include "Macros/ParamMappingMgr.h"
#include "VST3/ControllerLifetime.h"
#include "VST3/DadarUIBuilder.h"
#include "VST3/EditorSizeSteps.h"
#include "VST3/ProductVersion.h"
#include "VST3/ResourceFiles.h"
#include "VST3/ControllerPerformanceManager.h"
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
    std::deque<std::function<void()>> mPending;
    /** Per slot: set while its GUI is being built. */
    std::array<bool, IControllerFace::kSlotCount> mGuiBusy{};
    /** Per slot: the instrument whose view is loaded. */
    std::array<std::string, IControllerFace::kSlotCount> mGuiName;
};

namespace
{
constexpr std::int32_t kSlotCount = IControllerFace::kSlotCount;
constexpr std::int32_t kSourceController = 2;
constexpr std::int32_t kEditorRefreshMode = IControllerFace::kEditorRefreshMode;
constexpr std::int32_t kTableCGuiVisible = IControllerFace::kTableCGuiVisible;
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

void ControllerEditor::StateDeleter::operator()(EditorState* state) const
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

ControllerEditor::ControllerEditor(Parts parts) : mParts(parts), mSlotGuiVisible(parts.mSlotGuiVisible)
{
}

ControllerEditor::~ControllerEditor() = default;

EditorState& ControllerEditor::State()
{
    if (mState == nullptr)
        mState.reset(new EditorState());
    return *mState;
}

std::unique_ptr<DadarUIBuilder> ControllerEditor::MakeUIBuilder(std::int32_t slot, ui::SmartComponent* root) const
{
    auto builder =
        std::make_unique<DadarUIBuilder>(mParts.mFace.GetPresetManager(), &mParts.mMidiAssignments, root, slot);
    builder->SetWrapperMembers(&mParts.mFace, mParts.mHost.FindParamMappingMgr(), slot,
                               mParts.mSlots.GetSamplesManager(slot));
    return builder;
}

void ControllerEditor::CreateViewComp()
{
    EditorState& editor = State();
    // What was built into the previous root goes before it: the parts' views
    // (their builders address the root), slot 0's builder, and the editor
    // view's link to it.
    for (std::int32_t part = 1; part < kSlotCount; ++part)
        if (mParts.mSlots.Slots()[static_cast<std::size_t>(part)].mInstrumentUI != nullptr)
            UnloadSlotGUI(part, true);
    if (DadarBaseView* view = GetEditorView(); view != nullptr && view->GetRoot() == editor.mRoot.get())
        view->ForgetContent();
    mParts.mSlots.ReplaceBuilder(0, nullptr);
    editor.mRoot = std::make_unique<DadarViewComp>();
    editor.mRoot->SetPerformanceManager(&mParts.mPerformance);
}

DadarViewComp* ControllerEditor::GetRootView() const
{
    return mState != nullptr ? mState->mRoot.get() : nullptr;
}

ui::SmartComponent* ControllerEditor::GetRootViewComponent() const
{
    return GetRootView();
}

DadarBaseView* ControllerEditor::GetEditorView() const
{
    return dynamic_cast<DadarBaseView*>(mPlugView);
}

std::string ControllerEditor::GetSlotGUIName(std::int32_t slot) const
{
    if (mState == nullptr || slot < 0 || slot >= kSlotCount)
        return {};
    return mState->mGuiName[static_cast<std::size_t>(slot)];
}

std::string ControllerEditor::GetGUIErrorText(std::int32_t slot) const
{
    auto* builder =
        slot >= 0 && slot < kSlotCount
            ? dynamic_cast<ui::UIBuilder*>(mParts.mSlots.Slots()[static_cast<std::size_t>(slot)].mInstrumentUI.get())
            : nullptr;
    if (builder == nullptr)
        throw std::runtime_error("No UI builder available for this slot idx: " + std::to_string(slot));
    return builder->GetBuildError();
}

void ControllerEditor::FocusFirstStartNotice()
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

void ControllerEditor::AddEditorOperation(std::function<void()> operation)
{
    State().mPending.push_back(std::move(operation));
}

std::size_t ControllerEditor::GetPendingEditorOperationCount() const
{
    return mState != nullptr ? mState->mPending.size() : 0;
}

// ---------------------------------------------------------------------------
// The editor view

IPlugView* ControllerEditor::CreateViewForHost()
{
    DadarBaseView* view = nullptr;
    try
    {
        if (IsOnMessageThread())
            view = CreateView();
        else if (!CallOnMessageThreadWithin([&view, this] { view = CreateView(); }, "createView", LateCall::kWithdraw))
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

DadarBaseView* ControllerEditor::CreateView()
{
    const auto started = std::chrono::steady_clock::now();
    InstallDefaultLookAndFeel();
    EditorState& editor = State();
    CLog::LogParts("init", CLog::kDebug, "In : ", "BaseController", ":", __LINE__, " [", "createView", "] ");
    DadarBaseView* created = nullptr;
    {
        BusyMark busy(editor.mGuiBusy[0]);
        try
        {
            bool built = editor.mRoot != nullptr && mParts.mSlots.Slots()[0].mInstrumentUI != nullptr;
            if (!built)
                built = LoadGUI(false);
            auto* builder = dynamic_cast<ui::UIBuilder*>(mParts.mSlots.Slots()[0].mInstrumentUI.get());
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
            const std::optional<std::uint32_t> sizeId = mParts.mSlots.GetGeneralParamId(kGeneralGuiSize, 0);
            const bool sizeInPreferences =
                sizeId && (mParts.mSlots.DescriptorOf(*sizeId).mFlags & ParameterDescriptor::kSavedInPrefFile) != 0;
            bool sizeStored = false;
            for (const Preferences::FloatValue& entry : mParts.mSlots.Slots()[0].mPreferences.GetParamValues())
                if (entry.mName == "GUI Size" && !sizeInPreferences)
                {
                    sizeStored = true;
                    if (sizeId)
                        mParts.mFace.SetParamData(kSourceController, *sizeId,
                                                  ParamValue(EditorSizeSteps::FromPreferences(
                                                      mParts.mSlots.Slots()[0].mPreferences, entry.mValue,
                                                      EditorSizeSteps::StepsOf(mParts.mSlots.DescriptorOf(*sizeId)))));
                    break;
                }
            if (!sizeStored && builder != nullptr)
                builder->Resolutions().FitResolutionToDisplay();

            mParts.mFace.HostParams().NotifyAllParamValues(0, ControllerHostParams::kEditorRefreshMode, {});

            // The operations that waited for an editor, in order; one that fails stays
            // at the front with those behind it.
            while (!editor.mPending.empty())
            {
                std::function<void()>& operation = editor.mPending.front();
                if (!operation)
                    throw std::bad_function_call();
                operation();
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
    if (!mParts.mSampleRates.IsSupported())
        mParts.mHost.NotifySamplerateUnsupported();
    // An NKS host hears every key colour once the editor has settled.
    if (mParts.mFace.GetNKSHostNotifier().IsConnectedToNKSHost())
        mParts.mKeyColours.StartTimer();
    if (std::uint32_t id = 0; mParts.mSlots.GetReservedInternalParamId(kInternalPluginHostType, 0, id))
        mParts.mFace.SetParamData(kSourceController, id,
                                  ParamValue(static_cast<float>(mParts.mLifecycle.Facts().mHostCode) * (1.0f / 47.0f)));
    if (!sFirstEditorReported.exchange(true))
    {
        const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - sProcessStart;
        mParts.mPerformance.RecordValue("First CreateView finished", "s", elapsed.count());
    }
    const std::chrono::duration<float, std::milli> took = std::chrono::steady_clock::now() - started;
    CLog::LogParts("gui", CLog::kNotice, "BaseController::createView ", took.count(), " ms");
    mParts.mPerformance.RecordValue("BaseController::createView", "ms", took.count());
    return created;
}

bool ControllerEditor::LoadGUI(bool light)
{
    InstallDefaultLookAndFeel();
    EditorState& editor = State();
    mParts.mSlots.PreferencesOf(0).Load();

    CreateViewComp();
    mParts.mHost.CreateUIBuilder(0, "", editor.mRoot.get());
    auto* builder = dynamic_cast<ui::UIBuilder*>(mParts.mSlots.Slots()[0].mInstrumentUI.get());
    if (builder == nullptr)
        throw std::runtime_error("No UI builder available for this slot idx: 0");
    builder->SetPerformanceRecorder(&mParts.mPerformance);
    builder->SetNksHost(mParts.mFace.GetNKSHostNotifier().IsConnectedToNKSHost());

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
    builder->SetStandalone(mParts.mLifecycle.Facts().mHostName == kStandaloneHost);
    builder->SetHostFormat(mParts.mLifecycle.Facts().mHostKind);
    const bool built = builder->BuildUI(path, "", "", true, nullptr);
    mParts.mSlots.AttachSampleMissingPopup(*builder);

    // The installed resources must be the ones of this plug-in's version.
    const std::string pluginVersion = kProductVersion;
    if (pluginVersion != mParts.mLifecycle.Facts().mResourcesVersion)
    {
        const std::string message =
            "The instrument version (" + pluginVersion + ") does not match its resources version (" +
            mParts.mLifecycle.Facts().mResourcesVersion +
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
        mParts.mFace.HostParams().NotifyAllParamValues(0, ControllerHostParams::kEditorRefreshMode, {});
        view->setBounds(0, 0, view->getWidth(), view->getHeight());
    }
    root->EmitGuiLoaded();
    if (BaseControllerMessageListener* listener = mParts.mLifecycle.MessageListener())
        listener->startTimer(BaseControllerMessageListener::kEditorFocusTimer, 50);

    BuildLightGUI(1);
    BuildLightGUI(2);
    return built;
}

bool ControllerEditor::ReloadGUI()
{
    DadarBaseView* view = GetEditorView();
    // The view marks the build while it rebuilds.
    return view != nullptr && view->ReloadGUI() != 0;
}

bool ControllerEditor::BeginGUIBuild()
{
    EditorState& editor = State();
    if (std::any_of(editor.mGuiBusy.begin(), editor.mGuiBusy.end(), [](bool busy) { return busy; }))
        return false;
    editor.mGuiBusy[0] = true;
    mParts.mHost.FindParamMappingMgr()->SetDisplayMode(1);
    return true;
}

void ControllerEditor::EndGUIBuild()
{
    State().mGuiBusy[0] = false;
    mParts.mHost.FindParamMappingMgr()->SetDisplayMode(0);
}

bool ControllerEditor::IsGUIBusy(std::int32_t slot) const
{
    return mState != nullptr && slot >= 0 && slot < kSlotCount && mState->mGuiBusy[static_cast<std::size_t>(slot)];
}

bool ControllerEditor::BuildLightGUI(std::int32_t part)
{
    PresetManager* presets = mParts.mFace.GetPresetManager();
    if (!mLightViewsEnabled || presets == nullptr || GetRootView() == nullptr)
        return true;
    const auto& parts = presets->mCurrentParts;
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

void ControllerEditor::OnGUIParameterChanged(std::uint32_t id, float normalized, std::int32_t changeSource)
{
    // Only the controller's own changes (the editor, the stored preferences) resize or
    // re-render the editor; a host or a hardware controller writing them changes nothing.
    if (changeSource != kSourceController)
        return;
    DadarViewComp* root = GetRootView();
    auto* builder = dynamic_cast<ui::UIBuilder*>(mParts.mSlots.Slots()[0].mInstrumentUI.get());
    if (const auto size = mParts.mSlots.GetGeneralParamId(kGeneralGuiSize, 0);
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
    if (const auto antiAliasing = mParts.mSlots.GetGeneralParamId(kGeneralAntiAliasing, 0);
        antiAliasing && *antiAliasing == id)
    {
        root->SetMultisampling(normalized >= 0.5f);
        root->ApplyPixelFormat();
        return;
    }
    if (const auto frameLimit = mParts.mSlots.GetGeneralParamId(kGeneralFrameLimiter, 0);
        frameLimit && *frameLimit == id)
    {
        const float value = mParts.mFace.GetParamFloat(id);
        root->SetFrameRate(std::max(1, static_cast<int>(value)));
    }
}

// ---------------------------------------------------------------------------
// Part slot views

bool ControllerEditor::LoadSlotGUI(std::int32_t slot, const std::string& instrumentText, bool light, bool keep)
{
    (void)keep;
    if (slot < 1 || slot >= kSlotCount)
        return false;
    namespace catalog = JuceQuilvaneLib::InstrumentCatalog;
    if (light && catalog::GetSuccessor(catalog::IndexFromName(instrumentText)).has_value())
        return true;
    EditorState& editor = State();
    BusyMark busy(editor.mGuiBusy[static_cast<std::size_t>(slot)]);
    DadarViewComp* root = editor.mRoot.get();
    std::string path;
    if (root == nullptr || !Resources::GetInstance()->FindFile(instrumentText + "_gui.xml", path, false, true))
        return false;
    auto* mainBuilder = dynamic_cast<ui::UIBuilder*>(mParts.mSlots.Slots()[0].mInstrumentUI.get());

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
    mParts.mSlots.ReplaceBuilder(slot, nullptr);

    mParts.mHost.CreateUIBuilder(slot, instrumentText, slotView.get());
    auto* builder =
        dynamic_cast<ui::UIBuilder*>(mParts.mSlots.Slots()[static_cast<std::size_t>(slot)].mInstrumentUI.get());
    if (builder == nullptr)
        return false;
    builder->SetPerformanceRecorder(&mParts.mPerformance);
    builder->GetShared().mComponents["View Component"] = root;
    builder->SetBuildFlags(2);
    builder->SetHosted(true);
    builder->SetLight(false);
    builder->SetStandalone(mParts.mLifecycle.Facts().mHostName == kStandaloneHost);

    bool built = false;
    if (!light)
    {
        if (PresetManager* presets = mParts.mFace.GetPresetManager())
            presets->RecordUsageEvent("GUI", "Open Instrument", 1);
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
    mParts.mFace.HostParams().NotifyAllParamValues(slot, ControllerHostParams::kEditorRefreshMode, {});
    container->LayoutChildren();
    if (!light)
    {
        mSlotGuiVisible[static_cast<std::size_t>(slot)].store(true);
        if (std::uint32_t id = 0; mParts.mSlots.GetReservedInternalParamId(kTableCGuiVisible, slot, id) &&
                                  mParts.mFace.FindParameter(id) != nullptr)
            mParts.mFace.SetParamData(kSourceController, id, ParamValue(1.0f));
    }
    return result;
}

bool ControllerEditor::UnloadSlotGUI(std::int32_t slot, bool notify)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    EditorState& editor = State();
    editor.mGuiName[static_cast<std::size_t>(slot)].clear();
    DadarViewComp* root = editor.mRoot.get();
    if (root == nullptr)
        return false;
    const std::string n = std::to_string(slot);
    auto* mainBuilder = dynamic_cast<ui::UIBuilder*>(mParts.mSlots.Slots()[0].mInstrumentUI.get());
    auto* builder =
        dynamic_cast<ui::UIBuilder*>(mParts.mSlots.Slots()[static_cast<std::size_t>(slot)].mInstrumentUI.get());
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
            mParts.mSlots.ReplaceBuilder(slot, nullptr);
        container->ClearChildEntries();
        // The slot's view (adopted by the container) goes with the builder that filled it.
        container->DiscardChildrenAfter(0, 0);
    }
    const bool wasVisible = mSlotGuiVisible[static_cast<std::size_t>(slot)].exchange(false);
    if (notify)
        if (std::uint32_t id = 0; mParts.mSlots.GetReservedInternalParamId(kTableCGuiVisible, slot, id) &&
                                  mParts.mFace.FindParameter(id) != nullptr)
            mParts.mFace.SetParamData(kSourceController, id, ParamValue(0.0f));
    return wasVisible;
}

void ControllerEditor::RefreshPartGUI(std::int32_t part)
{
    PresetManager* presets = mParts.mFace.GetPresetManager();
    if (part < 1 || part > 2 || presets == nullptr || GetRootView() == nullptr)
        return;
    const auto& parts = presets->mCurrentParts;
    if (static_cast<std::size_t>(part - 1) >= parts.size())
        return;
    const std::int32_t instrument = parts[static_cast<std::size_t>(part - 1)].instrumentIndex;
    if (instrument == 0)
        return;
    EditorState& editor = State();
    DadarViewComp& root = *editor.mRoot;
    const std::string text =
        JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(instrument), true);
    const bool changed = text != editor.mGuiName[static_cast<std::size_t>(part)];
    root.EmitCurrentSlotEdited(part);
    presets->RequireBrowserController();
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
// Visibility and the SDK's notices

void ControllerEditor::SetGUIVisible(bool visible)
{
    mSlotGuiVisible[0].exchange(visible);
    if (!mParts.mLifecycle.IsInitialized())
        return;
    const ParamValue value(visible ? 1.0f : 0.0f);
    std::uint32_t id = 0;
    if (mParts.mSlots.GetReservedInternalParamId(kTableCGuiVisible, 0, id))
        mParts.mFace.SetParamData(kSourceController, id, value);
    // The part being edited has an editor of its own while its builder exists.
    const PresetManager* presets = mParts.mFace.GetPresetManager();
    const std::int32_t part = presets != nullptr ? presets->mCurrentPartSlot : 0;
    if (part <= 0 || part >= kSlotCount ||
        mParts.mSlots.Slots()[static_cast<std::size_t>(part)].mInstrumentUI == nullptr)
        return;
    mSlotGuiVisible[static_cast<std::size_t>(part)].exchange(visible);
    if (mParts.mSlots.GetReservedInternalParamId(kTableCGuiVisible, part, id) &&
        mParts.mFace.FindParameter(id) != nullptr)
        mParts.mFace.SetParamData(kSourceController, id, value);
}

bool ControllerEditor::IsSlotGUIVisible(std::int32_t slot) const
{
    return slot >= 0 && slot < kSlotCount && mSlotGuiVisible[static_cast<std::size_t>(slot)].load();
}

void ControllerEditor::OnEditorFrame()
{
    if (ProcessDataManager* manager = mParts.mHost.ProcessorHosting().GetProcessDataManager())
        manager->WakeIfWaiting();
}

UndoSystem* ControllerEditor::GetUndoSystem()
{
    return mParts.mFace.GetUndoSystem();
}

void ControllerEditor::ViewDestroyed(Vst::EditorView* view)
{
    CLog::LogParts("exit", CLog::kDebug, "In : ", "BaseController", ":", __LINE__, " [", "editorDestroyed", "] ");
    const auto logGui = [](std::int32_t level, const char* text, int line) {
        CLog::LogParts("gui", level, text, "BaseController", ":", line, " [", "editorDestroyed", "] ");
    };
    if (view == nullptr)
    {
        logGui(CLog::kError, "inView is null", __LINE__);
        if (mPlugView != nullptr)
        {
            logGui(CLog::kWarning, "mPlugView != null but inView == null -> we delete mPlugView anyway", __LINE__);
            mPlugView = nullptr;
        }
        else
            logGui(CLog::kError, "mPlugView already destroyed and null", __LINE__);
        return;
    }
    if (mPlugView == nullptr)
    {
        logGui(CLog::kError, "mPlugView already destroyed and null", __LINE__);
        return;
    }
    // An older view going does not take the current one with it.
    if (view != mPlugView)
        return;
    mPlugView = nullptr;
    CLog::LogParts("exit", CLog::kDebug, "Out : ", "BaseController", ":", __LINE__, " [", "editorDestroyed", "] ");
}

// ---------------------------------------------------------------------------
// Closing

void ControllerEditor::CloseEditor()
{
    const auto close = [this] {
        if (DadarBaseView* view = GetEditorView())
            view->ForgetContent();
        for (std::int32_t part = kSlotCount - 1; part >= 1; --part)
            if (mParts.mSlots.Slots()[static_cast<std::size_t>(part)].mInstrumentUI != nullptr)
            {
                UnloadSlotGUI(part, true);
                mParts.mSlots.ReplaceBuilder(part, nullptr);
            }
        mParts.mSlots.ReplaceBuilder(0, nullptr);
        if (mState != nullptr)
        {
            mState->mRoot.reset();
            mState->mGuiName = {};
        }
    };
    if (IsOnMessageThread() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        close();
    else
        CallOnMessageThread(close);
}
} // namespace Quilvane::WrapperLib
