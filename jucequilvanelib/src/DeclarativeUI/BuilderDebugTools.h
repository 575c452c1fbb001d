#pragma once
// The developer tools a GUI build serves: the debug window (inspector and
// widget editor) with its listener on every registered component, the tour
// editor's listener and what it is handed (the last tour action and zone
// overlay built), the about panel, and the mode marker files.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class BaseView;
class IDebugToolWindow;
class ISmartComponentListener;
class IUIPresetManager;
class SShared;
class SmartComponent;

/** What the tools read of the build that serves them. */
class IDebugToolsHost
{
public:
    virtual ~IDebugToolsHost() = default;
    virtual IUIPresetManager* GetPresetManager() const = 0;
    virtual BaseView* GetBaseView() const = 0;
    /** Builds the pages that wait for their first showing: a listener hears every component. */
    virtual bool BuildWaitingPages() = 0;
    /** The registered components and the shared records. */
    virtual SShared& GetShared() = 0;
};

class BuilderDebugTools
{
public:
    explicit BuilderDebugTools(IDebugToolsHost& host) : mHost(host) {}
    /** Closes the debug window, so that no component keeps its listener. */
    ~BuilderDebugTools();
    BuilderDebugTools(const BuilderDebugTools&) = delete;
    BuilderDebugTools& operator=(const BuilderDebugTools&) = delete;

    /** Closes the debug window when open, else opens it. */
    void ToggleDebugWindow(bool openWidgetEditor);
    /** Opens the debug window when none is open. */
    void OpenDebugWindow(bool openWidgetEditor);
    /** Forgets the debug window and destroys it (its listener is detached first). */
    void CloseDebugWindow();
    juce::Component* GetDebugWindow() const { return mDebugWindow.get(); }
    /** Makes the listener the debug listener: attached to every registered
        component, which gets its inspected mark (null detaches). */
    void SetDebugListener(ISmartComponentListener* listener);
    ISmartComponentListener* GetDebugListener() const { return mDebugListener; }
    /** Makes the listener the tutorial editor's: attached to every registered component
        (null detaches). `closeWhenGone` closes the editor's window when the build goes
        while it is open: the window hears the components and reads the shared records that
        the build owns. */
    void SetTutoEditorListener(ISmartComponentListener* listener, std::function<void()> closeWhenGone = {});
    ISmartComponentListener* GetTutoEditorListener() const { return mTutoEditorListener; }
    /** Detaches the tutorial editor's listener and closes its window (the build goes). */
    void CloseTutoEditor();
    /** The last tour action built ("tuto_action") and the last zone editing
        overlay made ("tuto_zones_selection"), which their creators tell the
        build: what the tour editor's opener hands to the tour editor. Null
        when the GUI has none (or the overlay is gone). */
    ISmartComponentListener* GetTutorialAction() const;
    /** Keeps the name of the tour action just built (looked up again when
        asked: a failed build deletes the actions it added). */
    void SetTutorialActionName(const std::string& name) { mTutorialActionName = name; }
    SmartComponent* GetTutoZoneSelection() const;
    void SetTutoZoneSelection(SmartComponent* selection);
    /** Shows the component registered as "AboutPanel". */
    void OpenAboutBox();
    /** True when the mode marker file ("<mode>mode.txt" in the maker folder of
        the program-data folder) can be opened for reading. */
    static bool HasModeFile(const std::string& mode);

private:
    IDebugToolsHost& mHost;
    std::unique_ptr<juce::Component> mDebugWindow;
    /** The open debug window's tool face (the same object as mDebugWindow). */
    IDebugToolWindow* mDebugTool = nullptr;
    ISmartComponentListener* mDebugListener = nullptr;
    ISmartComponentListener* mTutoEditorListener = nullptr;
    std::function<void()> mCloseTutoEditor;
    std::string mTutorialActionName;
    juce::Component::SafePointer<juce::Component> mTutoZoneSelection;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
