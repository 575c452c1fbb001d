#pragma once
// The debug tool window: a desktop window whose content, the debug
// controller, listens to every component of the built GUI. An Alt-click
// picks a widget for the component mover and the parameter editor; below
// them the log-level panel and the buttons that rebuild the GUI, show the
// repainted areas and open the widget editor.

#include "DeclarativeUI/DeveloperTools.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "debug/ComponentEditors.h"
#include "debug/LogLevelEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class Button;
}

namespace Quilvane::JuceQuilvaneLib::Debug
{
class WidgetEditorWindow;

/** The window's content and its component listener. */
class DebugController : public DeclarativeUI::ISmartComponentListener,
                        public DeclarativeUI::SmartComponent,
                        public DeclarativeUI::IInspectingListener,
                        private juce::Timer
{
public:
    DebugController(DeclarativeUI::IUIPresetManager* presets, bool openWidgetEditor);
    ~DebugController() override;

    DeclarativeUI::BaseView* GetBaseView() const override { return mBaseView; }
    void SetBaseView(DeclarativeUI::BaseView* view) override { mBaseView = view; }
    bool IsWidgetEditorOpen() const { return mWidgetEditorOpen; }
    DeclarativeUI::IUIPresetManager* GetPresetManager() const { return mPresets; }

    /** The three buttons act (with or without Alt). */
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    /** A click with Alt held on any other component picks it (again: the
        selection ends 20 ms later). */
    void OnMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    /** The selection that goes leaves the panels at once. */
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void LayoutChildren() override;
    void resized() override;

    /** Opens the widget editor window unless one is open; a window whose
        build failed is not kept, so that the next request builds anew. */
    void OpenWidgetEditor();
    WidgetEditorWindow* GetWidgetEditorWindow() const { return mWidgetEditorWindow.get(); }

    /** Ends the selection: its marks go, the panels stop watching it. */
    void ClearSelection();
    DeclarativeUI::SmartComponent* GetSelectedComponent() const { return mSelectedComponent; }

    SmartComponentMover& GetComponentMover() { return *mComponentMover; }
    SmartComponentParamEditor& GetParamEditor() { return *mParamEditor; }
    LogLevelEditor& GetLogLevelEditor() { return *mLogLevelEditor; }
    Button& GetRebuildButton() { return *mRebuildButton; }
    Button& GetRepaintZonesButton() { return *mDebugRepaintButton; }
    Button& GetWidgetEditorButton() { return *mWidgetEditorButton; }

    /** A shown button of the debug panels, child of the parent, told to the
        listener: "popupmenu-bg" background (0xFF00BCFA when on),
        "popupmenu-text" text. */
    static std::unique_ptr<Button> CreateButton(juce::Component& parent,
                                                DeclarativeUI::ISmartComponentListener* listener,
                                                const std::string& name, const std::string& text);

private:
    void timerCallback() override;
    void Select(DeclarativeUI::SmartComponent* component);
    /** The panels stop watching the selection, which is forgotten. */
    void ReleaseSelection();
    void ToggleRepaintZones();

    DeclarativeUI::SmartComponent* mSelectedComponent = nullptr;
    DeclarativeUI::BaseView* mBaseView = nullptr;
    std::unique_ptr<SmartComponentMover> mComponentMover;
    std::unique_ptr<SmartComponentParamEditor> mParamEditor;
    std::unique_ptr<LogLevelEditor> mLogLevelEditor;
    std::unique_ptr<Button> mRebuildButton;
    std::unique_ptr<Button> mDebugRepaintButton;
    std::unique_ptr<Button> mWidgetEditorButton;
    std::unique_ptr<WidgetEditorWindow> mWidgetEditorWindow;
    DeclarativeUI::IUIPresetManager* mPresets;
    bool mWidgetEditorOpen;
};

class DebugWindow : public juce::DocumentWindow, public DeclarativeUI::IDebugToolWindow
{
public:
    /** Titled "Debug Tool Window", with every title-bar button, on the desktop. */
    DebugWindow(bool visible, DeclarativeUI::IUIPresetManager* presets, bool openWidgetEditor);
    ~DebugWindow() override;

    DeclarativeUI::ISmartComponentListener* GetListener() override { return &mController; }
    DebugController& GetController() { return mController; }
    void SetCloseCallback(std::function<void()> callback) override { mCloseCallback = std::move(callback); }
    /** Runs the close callback when one is set. */
    void closeButtonPressed() override;

private:
    std::function<void()> mCloseCallback;
    DebugController mController;
};
} // namespace Quilvane::JuceQuilvaneLib::Debug
