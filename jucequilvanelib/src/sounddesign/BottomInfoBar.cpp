#include "sounddesign/BottomInfoBar.h"

#include "sounddesign/SoundDesignerModeController.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
BottomInfoBar::BottomInfoBar(SoundDesignerModeController* controller, std::atomic<double>* progress,
                             std::atomic<std::int32_t>* jobState)
    : mLabel({}, {}), mController(controller), mFont(20.0f, juce::Font::plain), mProgress(progress),
      mJobState(jobState), mAccentColour(juce::Colour::fromString("FF03bcfa"))
{
    mLabel.setText("Please select a Pack and press Validate", juce::dontSendNotification);
    mLabel.setJustificationType(juce::Justification::centred);
    mLabel.setFont(mFont);
    mLabel.setVisible(true);
    addAndMakeVisible(mLabel);
    addAndMakeVisible(mCancelButton);
    mCancelButton.setButtonText("CANCEL");
    mCancelButton.setVisible(false);
    mCancelButton.setColour(juce::TextButton::buttonColourId, mAccentColour);
    mCancelButton.setColour(juce::TextButton::buttonOnColourId, mAccentColour);
    mCancelButton.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    mCancelButton.setLookAndFeel(&mLookAndFeel);
    mCancelButton.addListener(this);
    if (mController != nullptr)
        mController->SetInfoBar(this);
}

BottomInfoBar::~BottomInfoBar()
{
    stopTimer();
    if (mController != nullptr && mController->GetInfoBar() == this)
        mController->SetInfoBar(nullptr);
    mCancelButton.setLookAndFeel(nullptr);
}

juce::Colour BottomInfoBar::ColourOfKind(std::int32_t kind)
{
    switch (kind)
    {
    case 0:
        return juce::Colour(0xffff0000);
    case 1:
        return juce::Colour(0xff008000);
    case 2:
        return juce::Colour(0xffff8c00);
    case 3:
        return juce::Colour(0xff0000ff);
    case 4:
        return juce::Colour(0xffdaa520);
    default:
        return juce::Colour(0xff000000);
    }
}

JobState BottomInfoBar::CurrentState() const
{
    return mJobState != nullptr ? static_cast<JobState>(mJobState->load()) : JobState::Idle;
}

void BottomInfoBar::SetStatus(std::int32_t kind, const std::string& text)
{
    if (kind < 0 || kind > 4)
        return;
    mLabel.setText(juce::String::fromUTF8(text.c_str()), juce::dontSendNotification);
    mStatusColour = ColourOfKind(kind);
}

void BottomInfoBar::StartStatusDisplay()
{
    mCancelButton.setVisible(true);
    const int width = getWidth();
    const int height = getHeight();
    mLabel.setBounds(0, 0, static_cast<int>(width * 0.75), height);
    mCancelButton.setBounds(static_cast<int>(0.75 * width), 0, static_cast<int>(width * 0.25), height);
    mFadeLevel = 0.0f;
    stopTimer();
    startTimer(3);
}

void BottomInfoBar::ShowHelp(const std::string& text)
{
    mSavedColour = mStatusColour;
    mSavedText = mLabel.getText().toStdString();
    SetStatus(static_cast<std::int32_t>(StatusKind::Help), text);
    mHelpShown = true;
    repaint();
}

void BottomInfoBar::HideHelp()
{
    mHelpShown = false;
    mLabel.setText(juce::String::fromUTF8(mSavedText.c_str()), juce::dontSendNotification);
    mStatusColour = mSavedColour;
    repaint();
}

void BottomInfoBar::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    if (CurrentState() == JobState::Running)
    {
        mLabel.setBounds(0, 0, static_cast<int>(width * 0.75), height);
        mCancelButton.setBounds(static_cast<int>(0.75 * width), 0, static_cast<int>(width * 0.25), height);
    }
    else
        mLabel.setBounds(0, 0, width, height);
}

void BottomInfoBar::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    if (CurrentState() == JobState::Running)
    {
        g.fillAll(juce::Colour(0xff000000));
        const double progress = mProgress != nullptr ? mProgress->load() : 0.0;
        const int full = static_cast<int>(std::lround(0.75 * width));
        const int length = std::clamp(static_cast<int>(std::lround(0.75 * width * progress)), 0, full);
        g.setColour(mAccentColour);
        g.fillRect(0, 0, length, height);
        return;
    }
    const juce::Colour base = mHelpShown ? juce::Colour(0xffdaa520) : juce::Colour(0xff000000);
    const std::uint8_t alpha = mFadeLevel <= 0.0f   ? 0
                               : mFadeLevel >= 1.0f ? 255
                                                    : static_cast<std::uint8_t>(std::lround(mFadeLevel * 255.0f));
    g.fillAll(mStatusColour.overlaidWith(base.withAlpha(alpha)));
}

void BottomInfoBar::buttonClicked(juce::Button* button)
{
    if (button == &mCancelButton && mController != nullptr)
        mController->RequestStop();
}

void BottomInfoBar::timerCallback()
{
    if (mController != nullptr)
    {
        const auto [text, kind] = mController->GetStatus();
        SetStatus(static_cast<std::int32_t>(kind), text);
    }
    switch (CurrentState())
    {
    case JobState::Finished:
        if (mController != nullptr)
            mController->ReportFinishedJob();
        else if (mJobState != nullptr)
            *mJobState = static_cast<std::int32_t>(JobState::Idle);
        break;
    case JobState::Running:
        break;
    default:
        mCancelButton.setVisible(false);
        mLabel.setBounds(0, 0, getWidth(), getHeight());
        mFadeLevel += 0.0075f;
        if (mFadeLevel >= 0.75f)
        {
            mFadeLevel = 1.0f;
            stopTimer();
        }
        break;
    }
    repaint();
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
