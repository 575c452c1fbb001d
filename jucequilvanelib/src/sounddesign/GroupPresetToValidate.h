#pragma once
// The findings of one kind on the Validation tab: a title with the kind's name
// and count, a toggle that folds the list, "Fix All" for the repairable kinds
// and one line per finding with its message and "Fix". A double-click on a
// line's text loads its preset in the editor.

#include "sounddesign/SDLookAndFeel.h"

#include "Preset/PresetCheckResults.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
class SoundDesignerModeController;
class TabPresetValidator;
class GroupPresetToValidate;

/** A line's text: a press selects the line, a double-click loads the preset. */
class CustomLabelListener : public juce::Label
{
public:
    CustomLabelListener(GroupPresetToValidate* group, int row, std::string path);
    void mouseDown(const juce::MouseEvent& event) override;

    GroupPresetToValidate* mGroup;
    int mRow;
    std::string mPresetPath;
};

class LinePresetToValidate : public juce::Component, public juce::Button::Listener
{
public:
    LinePresetToValidate(const PresetCheckResult& result, GroupPresetToValidate* group, bool repairable, int row);
    ~LinePresetToValidate() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    /** Takes another row's result. */
    void Update(const PresetCheckResult& result, int row);

    CustomLabelListener& GetLabel() { return mLabel; }
    juce::TextButton& GetFixButton() { return mFixButton; }

private:
    SDLookAndFeel mLookAndFeel;
    PresetCheckResult mResult;
    GroupPresetToValidate* mGroup;
    bool mRepairable;
    CustomLabelListener mLabel;
    juce::TextButton mFixButton;
    int mFixButtonWidth = 30;
};

class GroupPresetToValidate : public juce::Component, public juce::ListBoxModel, public juce::Button::Listener
{
public:
    GroupPresetToValidate(std::int32_t id, const std::vector<PresetCheckResult>& results, bool repairable,
                          SoundDesignerModeController* controller, TabPresetValidator* tab, float width, float height);
    ~GroupPresetToValidate() override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
    void buttonClicked(juce::Button* button) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

    /** Repairs every finding of the group on the message thread, the message loop running
        between presets so that "CANCEL" is heard. */
    void FixAll();

    std::function<void()> mLayoutCallback;
    SoundDesignerModeController* GetController() const { return mController; }
    juce::ListBox& GetList() { return mList; }
    juce::TextButton& GetFixAllButton() { return mFixAllButton; }
    juce::ToggleButton& GetToggle() { return mToggle; }
    juce::Label& GetTitle() { return mTitle; }
    bool IsRepairable() const { return mRepairable; }

private:
    SDLookAndFeel mLookAndFeel;
    TabPresetValidator* mTab;
    bool mRepairable;
    SoundDesignerModeController* mController;
    std::vector<PresetCheckResult> mResults;
    juce::ListBox mList;
    int mFixButtonWidth = 40;
    int mTitleHeight = 20;
    int mBottomMargin = 5;
    int mOpenHeight = 0;
    int mRowHeight = 25;
    int mToggleSize = 12;
    juce::ToggleButton mToggle;
    juce::TextButton mFixAllButton;
    juce::Label mTitle;
    std::string mHelpText;
    juce::Colour mListBackground;
};
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
