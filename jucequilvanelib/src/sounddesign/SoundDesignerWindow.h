#pragma once
// The sound-designer window "Sound Design Manager": a desktop window of its own
// beside the editor, opened from the preset toolbar's settings menu in the
// sound-design or the validator mode. It owns the controller, the toolbar, the
// status bar and the tabs; the views die before the controller they point to.

#include "sounddesign/BottomInfoBar.h"
#include "sounddesign/SoundDesignerModeController.h"
#include "sounddesign/TabExport.h"
#include "sounddesign/ToolbarSoundDesigner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;

namespace SoundDesignManager
{
/** Lays the toolbar, the tabs and the status bar out; owns none of them. */
class ContentWindow : public juce::Component
{
public:
    ContentWindow(ToolbarSoundDesigner* toolbar, BottomInfoBar* infoBar, juce::Component* tabs);
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::Colour mBackground{0xff1b1b20};
    ToolbarSoundDesigner* mToolbar;
    BottomInfoBar* mInfoBar;
    juce::Component* mTabs;
};

/** The pages at the left edge: "Validation", and outside the validator mode the pages of
    the utilities and the exports. */
class Tab : public juce::TabbedComponent
{
public:
    Tab(SoundDesignerModeController* controller, ToolbarSoundDesigner* toolbar);
    void currentTabChanged(int index, const juce::String& name) override;

    static constexpr float kDepth = 40.0f;
    const juce::Colour mTabColour{0xff27272d};

private:
    SoundDesignerModeController* mController;
    ToolbarSoundDesigner* mToolbar;
};

class SoundDesignerWindow : public juce::DocumentWindow
{
public:
    static constexpr const char* kTitle = "Sound Design Manager";

    SoundDesignerWindow(IPresetManager& presetManager, bool openerFlag, float displayWidth, float displayHeight);
    ~SoundDesignerWindow() override;

    /** Builds the controller, the toolbar, the status bar, the tabs and the content, once. */
    void BuildComponents();
    void closeButtonPressed() override;

    virtual std::unique_ptr<SoundDesignerModeController> CreateController();
    virtual std::unique_ptr<Tab> CreateTabs();
    virtual std::unique_ptr<ToolbarSoundDesigner> CreateToolbar();
    virtual std::unique_ptr<BottomInfoBar> CreateInfoBar();
    /** The Export page (outside the validator mode). */
    virtual std::unique_ptr<TabExport> CreateExportTab();

    std::function<void()> mCloseCallback;

    SoundDesignerModeController* GetController() const { return mController.get(); }
    Tab* GetTabs() const { return mTabs.get(); }
    ToolbarSoundDesigner* GetToolbar() const { return mToolbar.get(); }
    BottomInfoBar* GetInfoBar() const { return mInfoBar.get(); }

private:
    IPresetManager& mPresetManager;
    std::unique_ptr<SoundDesignerModeController> mController;
    std::unique_ptr<Tab> mTabs;
    std::unique_ptr<ToolbarSoundDesigner> mToolbar;
    std::unique_ptr<BottomInfoBar> mInfoBar;
    std::unique_ptr<ContentWindow> mContent;
    bool mOpenerFlag;
    float mDisplayWidth;
    float mDisplayHeight;
};
} // namespace SoundDesignManager
} // namespace Quilvane::JuceQuilvaneLib
