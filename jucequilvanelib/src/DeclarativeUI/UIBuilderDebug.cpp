#include "DeclarativeUI/UIBuilder.h"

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

UIBuilder::DebugWindowCloser::~DebugWindowCloser()
{
    mOwner->CloseDebugWindow();
}

void UIBuilder::ToggleDebugWindow(bool openWidgetEditor)
{
    if (mDebugWindow != nullptr)
        CloseDebugWindow();
    else
        OpenDebugWindow(openWidgetEditor);
}

void UIBuilder::OpenDebugWindow(bool openWidgetEditor)
{
    if (mDebugWindow != nullptr)
        return;
    const auto& create = DeveloperTools::Get().mCreateDebugWindow;
    if (!create)
        return;
    std::unique_ptr<juce::Component> window = create(true, mPresetManager, openWidgetEditor);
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

void UIBuilder::SetDebugListener(ISmartComponentListener* listener)
{
    if (listener == mDebugListener)
        return;
    if (mDebugListener != nullptr)
        DetachFromAll(*mDebugListener, true);
    mDebugListener = listener;
    if (listener == nullptr)
        return;
    if (auto* inspecting = dynamic_cast<IInspectingListener*>(listener))
        if (inspecting->GetBaseView() != mBaseView)
            inspecting->SetBaseView(mBaseView);
    // The inspector hears every component: the pages not shown yet are built.
    BuildWaitingPages();
    AttachToAll(*listener, mShared.mComponents, true);
}

void UIBuilder::SetTutoEditorListener(ISmartComponentListener* listener, std::function<void()> closeWhenGone)
{
    mCloseTutoEditor = listener != nullptr ? std::move(closeWhenGone) : nullptr;
    if (listener == mTutoEditorListener)
        return;
    if (mTutoEditorListener != nullptr)
        DetachFromAll(*mTutoEditorListener, false);
    mTutoEditorListener = listener;
    if (listener == nullptr)
        return;
    BuildWaitingPages();
    AttachToAll(*listener, mShared.mComponents, false);
    if (auto* receiver = dynamic_cast<ISharedRecordListener*>(listener))
        receiver->SetShared(mShared);
}

void UIBuilder::CloseDebugWindow()
{
    if (mDebugWindow == nullptr)
        return;
    SetDebugListener(nullptr);
    mDebugTool = nullptr;
    // The window may be running its own close handler: it is forgotten first.
    std::unique_ptr<juce::Component> window = std::move(mDebugWindow);
    window.reset();
}

bool UIBuilder::HasModeFile(const std::string& mode)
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

void UIBuilder::OpenAboutBox()
{
    const auto found = mShared.mComponents.find("AboutPanel");
    const auto& show = DeveloperTools::Get().mShowAboutPanel;
    if (found != mShared.mComponents.end() && found->second != nullptr && show && show(*found->second))
        return;
    QUILVANE_LOG_AT("gui", CLog::kError, "OpenAboutBox", "No component called AboutPanel");
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
