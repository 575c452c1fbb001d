#include "sounddesign/ToolbarSoundDesigner.h"

#include "sounddesign/SoundDesignerModeController.h"

#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "ALookAndFeel.h"
#include "CLog.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
ComboBoxSoundDesigner::ComboBoxSoundDesigner(SoundDesignerModeController* controller)
    : juce::ComboBox(juce::String()), mController(controller)
{
    setTextWhenNothingSelected("Select Bank");
    setJustificationType(juce::Justification::centred);
}

void ComboBoxSoundDesigner::Refill()
{
    clear(juce::dontSendNotification);
    std::vector<std::string> packs =
        mController->RequireBrowserController().Lists().GetPackNamesForInstrument(2, 2, mController->mInstrumentIndex);
    std::sort(packs.begin(), packs.end());
    int id = 1;
    for (const std::string& pack : packs)
        addItem(juce::String::fromUTF8(pack.c_str()), id++);
    addSeparator();
    addItem(SoundDesignerModeController::kFullResultList, id++);
    addItem(SoundDesignerModeController::kFromSelection, id);
}

void ComboBoxSoundDesigner::mouseDown(const juce::MouseEvent& /*event*/)
{
    try
    {
        Refill();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("preset", CLog::kError, error.what());
        mController->SetStatus(error.what(), StatusKind::Error);
        return;
    }
    showPopup();
}

ToolbarSoundDesigner::ToolbarSoundDesigner(SoundDesignerModeController* controller)
    : mController(controller), mBankBox(controller)
{
    mValidateButton.setButtonText("Refresh Validation");
    mValidateButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff0000ff));
    mValidateButton.addListener(this);
    addAndMakeVisible(mValidateButton);
    addAndMakeVisible(mBankBox);
    mBankBox.addListener(this);
    mValidateButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff008000));
    mValidateButton.setColour(juce::TextButton::textColourOffId, juce::Colour(0xffffffff));
    mValidateButton.setLookAndFeel(&mLookAndFeel);
    mBankBox.setLookAndFeel(CSingleton<ALookAndFeel>::GetInstance());
}

ToolbarSoundDesigner::~ToolbarSoundDesigner()
{
    mValidateButton.setLookAndFeel(nullptr);
    mBankBox.setLookAndFeel(nullptr);
}

void ToolbarSoundDesigner::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0x00000000));
}

void ToolbarSoundDesigner::resized()
{
    const int half = getWidth() / 2;
    mBankBox.setBounds(0, 0, half, getHeight());
    mValidateButton.setBounds(half, 0, half, getHeight());
}

void ToolbarSoundDesigner::buttonClicked(juce::Button* button)
{
    if (button == &mValidateButton)
        RunValidation();
}

void ToolbarSoundDesigner::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &mBankBox)
        ApplyBankChoice(mBankBox.getText().toStdString());
}

void ToolbarSoundDesigner::RunValidation()
{
    if (mController->mCurrentTab != 0)
        return;
    SoundDesignerModeController* controller = mController;
    controller->RunJob([controller] { controller->ValidatePack(); }, true);
}

void ToolbarSoundDesigner::ApplyBankChoice(const std::string& choice)
{
    mController->SetStatus("Loading Pack " + choice, StatusKind::Success);
    mController->SelectBank(choice);
    bool empty = true;
    try
    {
        empty = mController->CollectPresetsToProcess().empty();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("preset", CLog::kError, error.what());
    }
    if (empty)
        mController->SetStatus("No Preset in bank " + choice, StatusKind::Error);
    else
        mController->SetStatus("Selected Pack " + choice, StatusKind::Success);
    mController->NotifySelectionChanged();
    mController->StartStatusDisplay();
    if (mController->mCurrentTab == 0)
        RunValidation();
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
