#include "sounddesign/GroupPresetToValidate.h"

#include "sounddesign/BottomInfoBar.h"
#include "sounddesign/SoundDesignerModeController.h"
#include "sounddesign/SoundDesignerTypes.h"
#include "sounddesign/TabPresetValidator.h"

#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "CLog.h"

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
CustomLabelListener::CustomLabelListener(GroupPresetToValidate* group, int row, std::string path)
    : juce::Label({}, {}), mGroup(group), mRow(row), mPresetPath(std::move(path))
{
    setEditable(false, false);
}

void CustomLabelListener::mouseDown(const juce::MouseEvent& event)
{
    mGroup->GetList().selectRowsBasedOnModifierKeys(mRow, event.mods, false);
    if (event.getNumberOfClicks() != 2)
        return;
    try
    {
        mGroup->GetController()->RequireBrowserController().Stepping().LoadPresetFromPath(0, 0, mPresetPath, 3);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("preset", CLog::kError, error.what());
        mGroup->GetController()->SetStatus(error.what(), StatusKind::Error);
    }
}

LinePresetToValidate::LinePresetToValidate(const PresetCheckResult& result, GroupPresetToValidate* group,
                                           bool repairable, int row)
    : mResult(result), mGroup(group), mRepairable(repairable), mLabel(group, row, result.currentPath)
{
    mLabel.setText(juce::String::fromUTF8(result.message.c_str()), juce::dontSendNotification);
    mLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible(mLabel);
    if (mRepairable)
    {
        mFixButton.setButtonText("Fix");
        mFixButton.addListener(this);
        addAndMakeVisible(mFixButton);
    }
    mFixButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff47464d));
    mFixButton.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    mFixButton.setLookAndFeel(&mLookAndFeel);
}

LinePresetToValidate::~LinePresetToValidate()
{
    mFixButton.setLookAndFeel(nullptr);
}

void LinePresetToValidate::Update(const PresetCheckResult& result, int row)
{
    mResult = result;
    mLabel.setText(juce::String::fromUTF8(result.message.c_str()), juce::dontSendNotification);
    mLabel.mRow = row;
    mLabel.mPresetPath = result.currentPath;
}

void LinePresetToValidate::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    mLabel.setBounds(0, 0, width, height);
    if (mRepairable)
        mFixButton.setBounds(width - mFixButtonWidth, height / 16, mFixButtonWidth, height - height / 8);
}

void LinePresetToValidate::buttonClicked(juce::Button* button)
{
    if (button != &mFixButton)
        return;
    SoundDesignerModeController* controller = mGroup->GetController();
    PresetCheckResult result = mResult;
    // The save tells the observers, whose rebuild destroys this line: nothing of it is used after.
    try
    {
        controller->ApplyAutomaticFix(result);
        controller->SaveFixedPreset(result, true);
    }
    catch (const std::exception& error)
    {
        controller->SetStatus(error.what(), StatusKind::Error);
    }
}

GroupPresetToValidate::GroupPresetToValidate(std::int32_t id, const std::vector<PresetCheckResult>& results,
                                             bool repairable, SoundDesignerModeController* controller,
                                             TabPresetValidator* tab, float width, float height)
    : mTab(tab), mRepairable(repairable), mController(controller), mResults(results), mList({}, this), mTitle({}, {}),
      mListBackground(juce::Colour::fromString("FF27272d"))
{
    const std::string name = ValidationErrorName(id);
    if (const std::string help = ValidationErrorHelp(id); !help.empty())
        mHelpText = "[HELP] " + help;
    if (mRepairable)
        mRepairable = mController->mPresetManager.IsSoundDesignFilePresent();
    if (mRepairable && !mResults.empty())
    {
        mFixAllButton.addListener(this);
        mFixAllButton.addMouseListener(this, false);
        mFixAllButton.setName(juce::String::fromUTF8(name.c_str()));
        mFixAllButton.setButtonText("Fix All");
        mFixAllButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff008000));
        mFixAllButton.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        mFixAllButton.setLookAndFeel(&mLookAndFeel);
        addAndMakeVisible(mFixAllButton);
    }
    mToggle.setLookAndFeel(&mLookAndFeel);
    mToggle.addListener(this);
    addAndMakeVisible(mToggle);
    mTitle.setFont(juce::Font(20.0f, juce::Font::plain));
    mTitle.setColour(juce::Label::textColourId, juce::Colours::white);
    mTitle.setText(juce::String::fromUTF8((name + " (" + std::to_string(mResults.size()) + ") ").c_str()),
                   juce::dontSendNotification);
    addAndMakeVisible(mTitle);
    addAndMakeVisible(mList);
    mList.setColour(juce::ListBox::outlineColourId, juce::Colour(0xff808080));
    mList.setColour(juce::ListBox::backgroundColourId, mListBackground);
    mList.setOutlineThickness(1);
    mList.setMultipleSelectionEnabled(false);
    mList.setRowHeight(mRowHeight);
    mList.updateContent();
    mList.getVerticalScrollBar().setLookAndFeel(&mLookAndFeel);
    mList.getViewport()->setScrollBarThickness(10);
    const int rows = static_cast<int>(mResults.size()) * mRowHeight;
    const int listHeight = static_cast<float>(rows) < height ? rows + mRowHeight : static_cast<int>(height * 0.5f);
    setSize(static_cast<int>(width) - 20, listHeight + mBottomMargin);
}

GroupPresetToValidate::~GroupPresetToValidate()
{
    mList.setModel(nullptr);
    mList.getVerticalScrollBar().setLookAndFeel(nullptr);
    mToggle.setLookAndFeel(nullptr);
    mFixAllButton.setLookAndFeel(nullptr);
}

int GroupPresetToValidate::getNumRows()
{
    return static_cast<int>(mResults.size());
}

void GroupPresetToValidate::paintListBoxItem(int /*row*/, juce::Graphics& g, int /*width*/, int /*height*/,
                                             bool selected)
{
    if (selected)
        g.fillAll(juce::Colours::white);
}

juce::Component* GroupPresetToValidate::refreshComponentForRow(int row, bool selected, juce::Component* existing)
{
    if (row < 0 || row >= getNumRows())
    {
        delete existing;
        return nullptr;
    }
    auto* line = dynamic_cast<LinePresetToValidate*>(existing);
    if (line != nullptr)
        line->Update(mResults[static_cast<std::size_t>(row)], row);
    else
    {
        delete existing;
        line = new LinePresetToValidate(mResults[static_cast<std::size_t>(row)], this, mRepairable, row);
    }
    line->GetLabel().setColour(juce::Label::textColourId, selected ? juce::Colours::black : juce::Colours::white);
    if (selected && mTab != nullptr)
        mTab->DeselectOtherGroups(this);
    return line;
}

void GroupPresetToValidate::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    mToggle.setBounds(0, 4, mToggleSize, mToggleSize);
    mFixAllButton.setBounds(width - mFixButtonWidth, 0, mFixButtonWidth, mTitleHeight);
    mTitle.setBounds(mToggleSize, 0, width - 80, mTitleHeight);
    const int rows = static_cast<int>(mResults.size()) * mRowHeight;
    const int listHeight = rows < height - mTitleHeight ? rows + 2 : height - mTitleHeight;
    if (mList.isVisible())
        mList.setBounds(mToggleSize, mTitleHeight, width - mToggleSize, listHeight);
}

void GroupPresetToValidate::buttonClicked(juce::Button* button)
{
    if (button == &mFixAllButton)
    {
        FixAll();
        return;
    }
    if (button != &mToggle)
        return;
    const int width = getWidth();
    const int height = getHeight();
    if (mList.isVisible())
        mOpenHeight = height;
    mList.setVisible(!mList.isVisible());
    const int rows = static_cast<int>(mResults.size()) * mRowHeight;
    if (mList.isVisible())
    {
        if (rows < height - 30)
        {
            mList.setBounds(mToggleSize, mTitleHeight, width - mToggleSize, rows);
            setSize(width, rows + 30);
        }
        else
        {
            mList.setBounds(mToggleSize, mTitleHeight, width - mToggleSize, mOpenHeight - 30);
            setSize(width, mOpenHeight);
        }
    }
    else
    {
        mList.setBounds(mToggleSize, mTitleHeight, 0, 0);
        setSize(width, mTitleHeight);
    }
    if (mLayoutCallback)
        mLayoutCallback();
    repaint();
}

void GroupPresetToValidate::FixAll()
{
    SoundDesignerModeController* controller = mController;
    const std::vector<PresetCheckResult> results = mResults;
    controller->SetStatus("Fixing...", StatusKind::Success);
    controller->SetProgress(0.0);
    controller->SetJobState(JobState::Running);
    controller->StartStatusDisplay();
    // Closing the window while the message loop runs destroys the tab (and this group) before
    // the controller: the loop ends then. A rebuild of the tab alone destroys only this group,
    // of which nothing is used below.
    const juce::Component::SafePointer<juce::Component> alive(mTab != nullptr ? static_cast<juce::Component*>(mTab)
                                                                              : static_cast<juce::Component*>(this));
    bool failed = false;
    const double step = results.empty() ? 1.0 : 1.0 / static_cast<double>(results.size());
    for (const PresetCheckResult& original : results)
    {
        if (controller->IsStopRequested())
            break;
        PresetCheckResult result = original;
        try
        {
            if (!controller->ApplyAutomaticFix(result) || !controller->SaveFixedPreset(result, false))
                failed = true;
        }
        catch (const std::exception& error)
        {
            CLog::LogParts("preset", CLog::kError, error.what());
            failed = true;
        }
        controller->AddProgress(step);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        if (alive == nullptr)
            return;
    }
    if (controller->IsStopRequested())
    {
        controller->SetProgress(1.0);
        controller->SetStatus("Fixing cancelled", StatusKind::Warning);
    }
    else if (failed)
        controller->SetStatus("Some Fixes failed", StatusKind::Warning);
    else
        controller->SetStatus("Fixed " + std::to_string(results.size()) + " Presets", StatusKind::Success);
    // The observers' rebuild destroys this group: nothing of it is used after.
    controller->NotifyTaskFinished();
    controller->SetJobState(JobState::Finished);
}

void GroupPresetToValidate::mouseEnter(const juce::MouseEvent& event)
{
    if (event.eventComponent == &mFixAllButton && !mHelpText.empty() && mController->GetInfoBar() != nullptr)
        mController->GetInfoBar()->ShowHelp(mHelpText);
}

void GroupPresetToValidate::mouseExit(const juce::MouseEvent& event)
{
    if (event.eventComponent == &mFixAllButton && !mHelpText.empty() && mController->GetInfoBar() != nullptr)
        mController->GetInfoBar()->HideHelp();
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
