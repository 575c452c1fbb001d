#pragma once
// The strip at the top of the sound-designer window: the bank box (the packs of
// the product, "Full Result List" and "From Selection") and the button that
// runs the pack validation.

#include "sounddesign/SDLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
class SoundDesignerModeController;

/** The bank box: its list is read from the database again at every press. */
class ComboBoxSoundDesigner : public juce::ComboBox
{
public:
    explicit ComboBoxSoundDesigner(SoundDesignerModeController* controller);
    void mouseDown(const juce::MouseEvent& event) override;
    /** Empties the list and fills it with the packs, a separator and the two result-list
        entries; the packs by plain byte order. Throws without browser controller (list empty). */
    void Refill();

private:
    SoundDesignerModeController* mController;
};

class ToolbarSoundDesigner : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    explicit ToolbarSoundDesigner(SoundDesignerModeController* controller);
    ~ToolbarSoundDesigner() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;

    /** The bank choice as the box reports it: selection, status, observers, then (on the
        Validation tab) the validation. */
    void ApplyBankChoice(const std::string& choice);
    /** Starts the validation on the job thread, on the Validation tab only. */
    void RunValidation();

    ComboBoxSoundDesigner& GetBankBox() { return mBankBox; }
    juce::TextButton& GetValidateButton() { return mValidateButton; }

private:
    SDLookAndFeel mLookAndFeel;
    SoundDesignerModeController* mController;
    ComboBoxSoundDesigner mBankBox;
    juce::TextButton mValidateButton;
};
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
