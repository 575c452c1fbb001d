#include "debug/DebugWindow.h"

namespace Quilvane::JuceQuilvaneLib::Debug
{
DebugController::DebugController(DeclarativeUI::IUIPresetManager* presets, bool openWidgetEditor)
    : ISmartComponentListener("DebugController"), mPresets(presets), mWidgetEditorOpen(openWidgetEditor)
{
    setSize(500, 680);
}

DebugWindow::DebugWindow(bool visible, DeclarativeUI::IUIPresetManager* presets, bool openWidgetEditor)
    : juce::DocumentWindow("Debug Tool Window", juce::Colour::fromString("FF1b1b20"), juce::DocumentWindow::allButtons,
                           true),
      mController(presets, openWidgetEditor)
{
    setContentNonOwned(&mController, true);
    setVisible(visible);
}

DebugWindow::~DebugWindow()
{
    clearContentComponent();
}

void DebugWindow::closeButtonPressed()
{
    // The callback usually destroys this window: it runs from a copy, and
    // nothing of the window is touched afterwards.
    const std::function<void()> callback = mCloseCallback;
    if (callback)
        callback();
}
} // namespace Quilvane::JuceQuilvaneLib::Debug

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void RegisterDebugTools(DeveloperTools& tools)
{
    tools.mCreateDebugWindow = [](bool visible, IUIPresetManager* presets,
                                  bool openWidgetEditor) -> std::unique_ptr<juce::Component> {
        return std::make_unique<Debug::DebugWindow>(visible, presets, openWidgetEditor);
    };
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
