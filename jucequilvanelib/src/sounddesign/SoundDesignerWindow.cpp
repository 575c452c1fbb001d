#include "sounddesign/SoundDesignerWindow.h"

#include "sounddesign/TabPresetValidator.h"
#include "sounddesign/TabUtils.h"

#include "Preset/IPresetManager.h"

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
ContentWindow::ContentWindow(ToolbarSoundDesigner* toolbar, BottomInfoBar* infoBar, juce::Component* tabs)
    : mToolbar(toolbar), mInfoBar(infoBar), mTabs(tabs)
{
    for (juce::Component* view :
         {static_cast<juce::Component*>(mToolbar), mTabs, static_cast<juce::Component*>(mInfoBar)})
        if (view != nullptr)
            addAndMakeVisible(view);
}

void ContentWindow::paint(juce::Graphics& g)
{
    g.fillAll(mBackground);
}

void ContentWindow::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const int toolbar = std::min(height / 32, height);
    const int bar = std::min(height / 24, height - toolbar);
    if (mToolbar != nullptr)
        mToolbar->setBounds(0, 0, width, toolbar);
    if (mInfoBar != nullptr)
        mInfoBar->setBounds(0, height - bar, width, bar);
    if (mTabs != nullptr)
        mTabs->setBounds(0, toolbar, width, height - toolbar - bar);
}

Tab::Tab(SoundDesignerModeController* controller, ToolbarSoundDesigner* toolbar)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtLeft), mController(controller), mToolbar(toolbar)
{
}

void Tab::currentTabChanged(int /*index*/, const juce::String& name)
{
    juce::TextButton& validate = mToolbar->GetValidateButton();
    if (name == "Validation")
    {
        mController->mCurrentTab = 0;
        validate.setVisible(true);
        if (validate.getButtonText() != "Validate/Refresh")
        {
            validate.setButtonText("Validate/Refresh");
            validate.repaint();
        }
        return;
    }
    const std::pair<const char*, std::int32_t> others[] = {{"Utilities", 1}, {"Export", 2}, {"Reco", 3}};
    for (const auto& [page, tab] : others)
        if (name == page)
        {
            mController->mCurrentTab = tab;
            validate.setVisible(false);
        }
}

SoundDesignerWindow::SoundDesignerWindow(IPresetManager& presetManager, bool openerFlag, float displayWidth,
                                         float displayHeight)
    : juce::DocumentWindow(kTitle, juce::Colour(0xfff0f0f0), juce::DocumentWindow::allButtons, true),
      mPresetManager(presetManager), mOpenerFlag(openerFlag), mDisplayWidth(displayWidth), mDisplayHeight(displayHeight)
{
}

SoundDesignerWindow::~SoundDesignerWindow()
{
    // The views go before the controller, whose end waits for a running job.
    clearContentComponent();
    mContent.reset();
    mInfoBar.reset();
    mToolbar.reset();
    mTabs.reset();
    mController.reset();
}

std::unique_ptr<SoundDesignerModeController> SoundDesignerWindow::CreateController()
{
    return std::make_unique<SoundDesignerModeController>(mPresetManager, 101);
}

std::unique_ptr<ToolbarSoundDesigner> SoundDesignerWindow::CreateToolbar()
{
    return std::make_unique<ToolbarSoundDesigner>(mController.get());
}

std::unique_ptr<BottomInfoBar> SoundDesignerWindow::CreateInfoBar()
{
    return std::make_unique<BottomInfoBar>(mController.get(), &mController->ProgressSource(),
                                           &mController->JobStateSource());
}

std::unique_ptr<TabExport> SoundDesignerWindow::CreateExportTab()
{
    return std::make_unique<TabExport>(mController.get());
}

std::unique_ptr<Tab> SoundDesignerWindow::CreateTabs()
{
    auto tabs = std::make_unique<Tab>(mController.get(), mToolbar.get());
    // The utilities and export pages join the tabs here outside the validator mode.
    tabs->addTab("Validation", tabs->mTabColour,
                 new TabPresetValidator(mController.get(), mDisplayWidth - 40.0f, mDisplayHeight), true);
    if (!mPresetManager.IsValidatorMode())
    {
        tabs->addTab("Utilities", tabs->mTabColour, new TabUtils(mController.get()), true);
        tabs->addTab("Export", tabs->mTabColour, CreateExportTab().release(), true);
    }
    tabs->setTabBarDepth(static_cast<int>(Tab::kDepth));
    return tabs;
}

void SoundDesignerWindow::BuildComponents()
{
    mController = CreateController();
    mToolbar = CreateToolbar();
    mInfoBar = CreateInfoBar();
    mTabs = CreateTabs();
    auto content = std::make_unique<ContentWindow>(mToolbar.get(), mInfoBar.get(), mTabs.get());
    setContentNonOwned(content.get(), false);
    mContent = std::move(content);
    setAlwaysOnTop(!mOpenerFlag);
    setResizable(true, true);
}

void SoundDesignerWindow::closeButtonPressed()
{
    if (mCloseCallback)
        mCloseCallback();
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
