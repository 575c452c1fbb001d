// The preset toolbar's settings-menu action that opens the sound-designer
// window: kept with the window, so that the toolbar needs nothing of it.

#include "sounddesign/SoundDesignerWindow.h"

#include "PresetBrowser/gui/BrowserToolbarPreset.h"

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<juce::DocumentWindow> BrowserToolbarPreset::CreateSoundDesignerWindow(float width, float height)
{
    return std::make_unique<SoundDesignManager::SoundDesignerWindow>(*mPresetManager, mIsStandalone, width, height);
}

void BrowserToolbarPreset::OpenSoundDesignWindow()
{
    const juce::Displays::Display* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (main == nullptr)
        return;
    const int width = main->userArea.getWidth();
    const int height = main->userArea.getHeight();
    mSoundDesignerWindow.reset();
    mSoundDesignerWindow = CreateSoundDesignerWindow(static_cast<float>(width), static_cast<float>(height));
    auto* window = dynamic_cast<SoundDesignManager::SoundDesignerWindow*>(mSoundDesignerWindow.get());
    if (window == nullptr)
        return;
    window->BuildComponents();
    // Posted: the window is not destroyed inside its own close button's handler.
    const juce::Component::SafePointer<juce::Component> toolbar(this);
    window->mCloseCallback = [this, toolbar] {
        juce::MessageManager::callAsync([this, toolbar] {
            if (toolbar != nullptr)
                mSoundDesignerWindow.reset();
        });
    };
    window->setBounds(width / 2 - 3 * width / 16, height / 2 - 7 * height / 16, 3 * width / 8, 7 * height / 8);
    window->setUsingNativeTitleBar(true);
    window->setVisible(true);
}
} // namespace Quilvane::JuceQuilvaneLib
