#pragma once
// The debug tool window: a desktop window whose content, the debug
// controller, listens to every component of the built GUI, so that the tool
// sees clicks on any widget. Its tools (widget editor, reload, highlight)
// come with the developer tools library; this holds what the builder drives.

#include "DeclarativeUI/DeveloperTools.h"
#include "DeclarativeUI/ISmartComponentListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quilvane::JuceQuilvaneLib::Debug
{
/** The window's content and its component listener. */
class DebugController : public juce::Component,
                        public DeclarativeUI::ISmartComponentListener,
                        public DeclarativeUI::IInspectingListener
{
public:
    DebugController(DeclarativeUI::IUIPresetManager* presets, bool openWidgetEditor);

    DeclarativeUI::BaseView* GetBaseView() const override { return mBaseView; }
    void SetBaseView(DeclarativeUI::BaseView* view) override { mBaseView = view; }
    bool IsWidgetEditorOpen() const { return mWidgetEditorOpen; }
    DeclarativeUI::IUIPresetManager* GetPresetManager() const { return mPresets; }

private:
    DeclarativeUI::IUIPresetManager* mPresets;
    DeclarativeUI::BaseView* mBaseView = nullptr;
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
    DebugController mController;
    std::function<void()> mCloseCallback;
};
} // namespace Quilvane::JuceQuilvaneLib::Debug
