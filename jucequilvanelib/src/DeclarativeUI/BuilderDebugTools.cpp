#include "DeclarativeUI/BuilderDebugTools.h"

#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"

#include "DeclarativeUI/DeveloperTools.h"
#include "DeclarativeUI/ISmartComponentListener.h"

#include "CLog.h"
#include "LogLocation.h"
#include "stlutils.h"

#include <unistd.h>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
/** Adds the listener to every component of the table; the listener keeps the
    set of components it watches (a component that goes leaves it). */
void AttachToAll(ISmartComponentListener& listener, const std::unordered_map<std::string, SmartComponent*>& components,
                 bool mark)
{
    for (const auto& [name, component] : components)
    {
        if (component == nullptr)
            continue;
        component->AddListener(&listener);
        listener.GetComponents().insert(component);
        if (mark)
            component->SetInspected(true);
    }
}
} // namespace

// The components table would still name a destroyed component; the set does not.
void DetachFromAll(ISmartComponentListener& listener, bool unmark)
{
    const std::set<SmartComponent*> watched = std::move(listener.GetComponents());
    listener.GetComponents().clear();
    for (SmartComponent* component : watched)
    {
        component->RemoveListener(&listener);
        if (unmark)
            component->SetInspected(false);
    }
}

DeveloperTools& DeveloperTools::Get()
{
    static DeveloperTools* const tools = [] {
        auto* made = new DeveloperTools();
        RegisterAllDeveloperTools(*made);
        return made;
    }();
    return *tools;
}

void RegisterAllDeveloperTools(DeveloperTools& tools)
{
    RegisterDebugTools(tools);
    RegisterTutoEditorTools(tools);
    RegisterAboutPanel(tools);
}

BuilderDebugTools::~BuilderDebugTools()
{
    CloseDebugWindow();
}

void BuilderDebugTools::ToggleDebugWindow(bool openWidgetEditor)
{
    if (mDebugWindow != nullptr)
        CloseDebugWindow();
    else
        OpenDebugWindow(openWidgetEditor);
}

void BuilderDebugTools::OpenDebugWindow(bool openWidgetEditor)
{
    if (mDebugWindow != nullptr)
        return;
    const auto& create = DeveloperTools::Get().mCreateDebugWindow;
    if (!create)
        return;
    std::unique_ptr<juce::Component> window = create(true, mHost.GetPresetManager(), openWidgetEditor);
    auto* tool = dynamic_cast<IDebugToolWindow*>(window.get());
    if (tool == nullptr)
        return;
    mDebugWindow = std::move(window);
    mDebugTool = tool;
    mDebugTool->SetCloseCallback([this] { CloseDebugWindow(); });
    mDebugWindow->setBounds(100, 100, 500, 680);
    mDebugWindow->setAlwaysOnTop(true);
    mDebugWindow->setVisible(true);
    SetDebugListener(mDebugTool->GetListener());
}

void BuilderDebugTools::SetDebugListener(ISmartComponentListener* listener)
{
    if (listener == mDebugListener)
        return;
    if (mDebugListener != nullptr)
        DetachFromAll(*mDebugListener, true);
    mDebugListener = listener;
    if (listener == nullptr)
        return;
    if (auto* inspecting = dynamic_cast<IInspectingListener*>(listener))
        if (inspecting->GetBaseView() != mHost.GetBaseView())
            inspecting->SetBaseView(mHost.GetBaseView());
    // The inspector hears every component: the pages not shown yet are built.
    mHost.BuildWaitingPages();
    AttachToAll(*listener, mHost.GetShared().mComponents, true);
}

void BuilderDebugTools::SetTutoEditorListener(ISmartComponentListener* listener, std::function<void()> closeWhenGone)
{
    mCloseTutoEditor = listener != nullptr ? std::move(closeWhenGone) : nullptr;
    if (listener == mTutoEditorListener)
        return;
    if (mTutoEditorListener != nullptr)
        DetachFromAll(*mTutoEditorListener, false);
    mTutoEditorListener = listener;
    if (listener == nullptr)
        return;
    mHost.BuildWaitingPages();
    AttachToAll(*listener, mHost.GetShared().mComponents, false);
    if (auto* receiver = dynamic_cast<ISharedRecordListener*>(listener))
        receiver->SetShared(mHost.GetShared());
}

void BuilderDebugTools::CloseTutoEditor()
{
    if (mTutoEditorListener == nullptr)
        return;
    const std::function<void()> close = std::move(mCloseTutoEditor);
    SetTutoEditorListener(nullptr);
    if (close)
        close();
}

void BuilderDebugTools::CloseDebugWindow()
{
    if (mDebugWindow == nullptr)
        return;
    SetDebugListener(nullptr);
    mDebugTool = nullptr;
    // The window may be running its own close handler: it is forgotten first.
    std::unique_ptr<juce::Component> window = std::move(mDebugWindow);
    window.reset();
}

bool BuilderDebugTools::HasModeFile(const std::string& mode)
{
    // A mode is one word: a name that could leave the maker folder never matches.
    if (mode.find('/') != std::string::npos)
        return false;
    std::string folder;
    if (!stlutils::GetKnownFolder(0, folder))
        return false;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // Looked at, never opened: opening a FIFO there would wait for a writer.
    return ::access((folder + "Quilvane/" + mode + "mode.txt").c_str(), R_OK) == 0;
}

void BuilderDebugTools::OpenAboutBox()
{
    const auto& components = mHost.GetShared().mComponents;
    const auto found = components.find("AboutPanel");
    const auto& show = DeveloperTools::Get().mShowAboutPanel;
    if (found != components.end() && found->second != nullptr && show && show(*found->second))
        return;
    QUILVANE_LOG_AT("gui", CLog::kError, "OpenAboutBox", "No component called AboutPanel");
}
ISmartComponentListener* BuilderDebugTools::GetTutorialAction() const
{
    if (mTutorialActionName.empty())
        return nullptr;
    const auto& actions = mHost.GetShared().mActions;
    const auto found = actions.find(mTutorialActionName);
    return found != actions.end() ? found->second : nullptr;
}

SmartComponent* BuilderDebugTools::GetTutoZoneSelection() const
{
    return dynamic_cast<SmartComponent*>(mTutoZoneSelection.getComponent());
}

void BuilderDebugTools::SetTutoZoneSelection(SmartComponent* selection)
{
    mTutoZoneSelection = selection;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
