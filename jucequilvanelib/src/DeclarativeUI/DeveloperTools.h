#pragma once
// What the UI builder needs of the developer tools and of the about panel,
// whose classes live in libraries above the declarative core: a process-wide
// table of their entry points, filled once by the registration functions of
// those libraries (RegisterAllDeveloperTools), as the widget factory's table is.

#include <functional>
#include <memory>

namespace juce
{
class Component;
}

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;
}

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class BaseView;
class ISmartComponentListener;
class IUIPresetManager;
class SShared;
class SmartComponent;

/** The debug tool window as the builder drives it (a face of the window
    component that the creation function returns). */
class IDebugToolWindow
{
public:
    virtual ~IDebugToolWindow() = default;
    /** The window's component listener, attached to every built component. */
    virtual ISmartComponentListener* GetListener() = 0;
    /** Run when the window's close button is pressed. */
    virtual void SetCloseCallback(std::function<void()> callback) = 0;
};

/** A component listener that inspects the editor: it keeps the editor's base view. */
class IInspectingListener
{
public:
    virtual ~IInspectingListener() = default;
    virtual BaseView* GetBaseView() const = 0;
    virtual void SetBaseView(BaseView* view) = 0;
};

/** A component listener that needs the build's shared record once it is
    attached to every component. */
class ISharedRecordListener
{
public:
    virtual ~ISharedRecordListener() = default;
    virtual void SetShared(SShared& shared) = 0;
};

struct DeveloperTools
{
    /** A new debug tool window (visible on creation, preset manager, open its
        widget editor at once), a desktop window that is an IDebugToolWindow. */
    std::function<std::unique_ptr<juce::Component>(bool visible, IUIPresetManager* presets, bool openWidgetEditor)>
        mCreateDebugWindow;
    /** A new tutorial editor window (preset manager, the builder's shared record, debug
        mode), a desktop window that is an IDebugToolWindow; not yet shown. */
    std::function<std::unique_ptr<juce::Component>(IPresetManager* presets, SShared* shared, bool debugMode)>
        mCreateTutoEditorWindow;
    /** Shows the component when it is an about panel; false otherwise. */
    std::function<bool(SmartComponent& component)> mShowAboutPanel;

    /** The process-wide table, filled by RegisterAllDeveloperTools on first use. */
    static DeveloperTools& Get();
};

/** Calls every tool library's registration function (one place). */
void RegisterAllDeveloperTools(DeveloperTools& tools);
/** The debug tool window (debug library). */
void RegisterDebugTools(DeveloperTools& tools);
/** The tutorial editor window (tutorials library). */
void RegisterTutoEditorTools(DeveloperTools& tools);
/** The about panel (builder widgets). */
void RegisterAboutPanel(DeveloperTools& tools);

/** Removes the listener from every component it still watches and empties its
    set; with unmark, each of them also stops showing as inspected. Only the
    listener's own set is walked: a component destroyed meanwhile has left it. */
void DetachFromAll(ISmartComponentListener& listener, bool unmark);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
