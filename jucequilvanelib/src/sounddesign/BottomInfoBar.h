#pragma once
// The status bar of the sound-designer window: the controller's status text on
// a background that flashes in the colour of its kind and fades to black, a
// progress bar and a "CANCEL" button while a job runs, and help texts. Its
// 3 ms timer turns the end of a threaded job into the observers' notice on the
// message thread.

#include "sounddesign/SDLookAndFeel.h"
#include "sounddesign/SoundDesignerTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
class SoundDesignerModeController;

class BottomInfoBar : public juce::Component, public juce::Button::Listener, public juce::Timer
{
public:
    BottomInfoBar(SoundDesignerModeController* controller, std::atomic<double>* progress,
                  std::atomic<std::int32_t>* jobState);
    ~BottomInfoBar() override;

    /** Kinds 0 to 4: the text without notification and the kind's colour; others change nothing. */
    void SetStatus(std::int32_t kind, const std::string& text);
    /** Shows the cancel button, lays the bar out and restarts the fade and the timer. */
    void StartStatusDisplay();
    void ShowHelp(const std::string& text);
    void HideHelp();

    void resized() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    void timerCallback() override;

    /** The colour of a status kind; black for a kind outside 0 to 4. */
    static juce::Colour ColourOfKind(std::int32_t kind);

    juce::Label& GetLabel() { return mLabel; }
    juce::TextButton& GetCancelButton() { return mCancelButton; }
    float GetFadeLevel() const { return mFadeLevel; }

private:
    JobState CurrentState() const;

    juce::Colour mSavedColour{0xff000000};
    std::string mSavedText;
    bool mHelpShown = false;
    SDLookAndFeel mLookAndFeel;
    float mFadeLevel = 0.0f;
    juce::Label mLabel;
    SoundDesignerModeController* mController;
    juce::Font mFont;
    juce::Colour mStatusColour{0xff000000};
    juce::TextButton mCancelButton;
    std::atomic<double>* mProgress;
    std::atomic<std::int32_t>* mJobState;
    juce::Colour mAccentColour;
};
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
