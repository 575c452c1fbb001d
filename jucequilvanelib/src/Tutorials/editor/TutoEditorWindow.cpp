#include "Tutorials/editor/TutoEditorWindow.h"

#include "Tutorials/TutoTextStyles.h"
#include "Tutorials/TutorialWidgets.h"
#include "Tutorials/editor/TutoEditorFiles.h"

#include "Preset/IPresetManager.h"
#include "Preset/SpellChecker.h"
#include "Utils/SShared.h"

#include "CLog.h"
#include "LogLocation.h"
#include "Resources.h"

#include <boost/filesystem.hpp>

#include <cmath>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::TutoEditor
{
namespace
{
namespace fs = boost::filesystem;

constexpr int kRowHeight = 35;
constexpr int kSubstepHeight = 90;
constexpr int kWarningRowHeight = 16;

void AddButton(juce::Component& owner, juce::Button& button, juce::LookAndFeel& look, juce::Button::Listener* listener,
               juce::Colour colour, bool visible = true)
{
    button.setColour(juce::TextButton::buttonColourId, colour);
    button.setLookAndFeel(&look);
    button.addListener(listener);
    owner.addChildComponent(button);
    button.setVisible(visible);
}

/** Takes the rows off the screen now and deletes them once the click that
    may have started the rebuild (a row's own button) has returned. */
template <class Row>
void RetireLater(std::vector<std::unique_ptr<Row>>& rows)
{
    if (rows.empty())
        return;
    auto retired = std::make_shared<std::vector<std::unique_ptr<Row>>>(std::move(rows));
    rows.clear();
    for (auto& row : *retired)
    {
        row->setVisible(false);
        if (auto* parent = row->getParentComponent())
            parent->removeChildComponent(row.get());
    }
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
    {
        juce::MessageManager::callAsync([retired] { retired->clear(); });
        (void)manager;
    }
}

} // namespace

// ---------------------------------------------------------------- TELookAndFeel

void TELookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                         bool highlighted, bool down)
{
    const auto bounds = juce::Rectangle<float>(0.5f, 0.5f, std::max(0.0f, static_cast<float>(button.getWidth()) - 1.0f),
                                               std::max(0.0f, static_cast<float>(button.getHeight()) - 1.0f));
    auto colour = background.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    if (down || highlighted)
        colour = colour.contrasting(down ? 0.2f : 0.05f);
    g.setColour(colour);
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    if (left || right)
    {
        juce::Path path;
        path.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 6.0f, 6.0f, !left,
                                 !right, !left, !right);
        g.fillPath(path);
        g.setColour(button.findColour(juce::ComboBox::outlineColourId));
        g.strokePath(path, juce::PathStrokeType(1.0f));
        return;
    }
    g.fillRect(bounds);
    g.setColour(button.findColour(juce::ComboBox::outlineColourId));
    g.drawRect(bounds, 1.0f);
}

// ---------------------------------------------------------------- SubstepComponent

SubstepComponent::SubstepComponent(TutoEditorController& controller, int index) : mIndex(index), mController(controller)
{
    mTextEditor.setMultiLine(true, true);
    mTextEditor.setReturnKeyStartsNewLine(true);
    mTextEditor.addListener(this);
    addAndMakeVisible(mTextEditor);
    for (int style = 0; style < TutoTextStyles::kCount; ++style)
        mStyleBox.addItem(TutoTextStyles::Names[static_cast<std::size_t>(style)], style + 1);
    mStyleBox.setSelectedId(1, juce::dontSendNotification);
    mStyleBox.addListener(this);
    addAndMakeVisible(mStyleBox);
    mRemoveButton.setButtonText("Remove");
    AddButton(*this, mRemoveButton, mLookAndFeel, this, juce::Colours::darkred);
}

SubstepComponent::~SubstepComponent()
{
    mRemoveButton.setLookAndFeel(nullptr);
}

void SubstepComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFF2A2A30));
}

void SubstepComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    mTextEditor.setBounds(0, 0, (w * 3) / 4, h);
    mStyleBox.setBounds((w * 3) / 4 + 5, 0, w / 4 - 5, h / 3);
    mRemoveButton.setBounds((w * 3) / 4 + 5, (2 * h) / 3, w / 4 - 5, h / 3);
}

void SubstepComponent::buttonClicked(juce::Button* button)
{
    if (button == &mRemoveButton)
        mController.DeleteSubstep(mIndex);
}

void SubstepComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    StepController* step = mController.CurrentStep();
    if (&editor == &mTextEditor && step != nullptr && mIndex >= 0 &&
        static_cast<std::size_t>(mIndex) < step->bodies.size())
        step->bodies[static_cast<std::size_t>(mIndex)].text = mTextEditor.getText().toStdString();
}

void SubstepComponent::comboBoxChanged(juce::ComboBox* box)
{
    StepController* step = mController.CurrentStep();
    if (box == &mStyleBox && step != nullptr && mIndex >= 0 && static_cast<std::size_t>(mIndex) < step->bodies.size() &&
        mStyleBox.getSelectedId() > 0)
        step->bodies[static_cast<std::size_t>(mIndex)].style = mStyleBox.getSelectedId() - 1;
}

// ---------------------------------------------------------------- TutoStepItem

TutoStepItem::TutoStepItem(TutoEditorController& controller, int position, int id, const std::string& title,
                           bool current)
    : mController(controller), mId(id)
{
    setName("Step " + juce::String(position));
    setButtonText(juce::String(position) + " - " + juce::String::fromUTF8(title.c_str()));
    setToggleState(current, juce::dontSendNotification);
    addListener(this);
    mRemoveButton.setButtonText("Remove");
    AddButton(*this, mRemoveButton, mLookAndFeel, this, juce::Colours::darkred);
}

TutoStepItem::~TutoStepItem()
{
    mRemoveButton.setLookAndFeel(nullptr);
}

void TutoStepItem::paint(juce::Graphics& g)
{
    g.fillAll(getToggleState() ? juce::Colour(0xFF3A5A8A)
                               : (isMouseOver() ? juce::Colour(0xFF34343C) : juce::Colour(0xFF26262C)));
    g.setColour(juce::Colours::white);
    g.setFont(15.0f);
    g.drawText(getButtonText(), 8, 0, getWidth() - 90, getHeight(), juce::Justification::centredLeft, true);
}

void TutoStepItem::resized()
{
    mRemoveButton.setBounds(getWidth() - 75, 5, 70, getHeight() - 10);
}

void TutoStepItem::buttonClicked(juce::Button* button)
{
    // The controller's refresh deletes this row: nothing follows the call.
    if (button == &mRemoveButton)
        mController.DeleteStep(mId);
    else if (button == this)
        mController.SelectStep(mId);
}

// ---------------------------------------------------------------- TutoStepEditor

TutoStepEditor::TutoStepEditor(TutoEditorController& controller) : mController(controller)
{
    mController.AddObserver(this);
    addAndMakeVisible(mPresetLabel);
    addAndMakeVisible(mTitleLabel);
    mNameEditor.addListener(this);
    addAndMakeVisible(mNameEditor);
    addAndMakeVisible(mBodiesViewport);
    mBodiesViewport.setViewedComponent(&mBodiesList, false);
    mBodiesViewport.setScrollBarThickness(5);
    AddButton(*this, mAddTextButton, mLookAndFeel, this, juce::Colour(0xFF008000));
    AddButton(*this, mSavePresetButton, mLookAndFeel, this, juce::Colour(0xFF00008B));
    AddButton(*this, mComponentsButton, mLookAndFeel, this, juce::Colour(0xFF00008B));
    addAndMakeVisible(mWarningsLabel);
    addAndMakeVisible(mWarningsViewport);
    mWarningsViewport.setViewedComponent(&mWarningsList, false);
    mWarningsViewport.setScrollBarThickness(4);
    mWarningsViewport.setScrollBarsShown(true, false);
    AddButton(*this, mSpellButton, mLookAndFeel, this, juce::Colour(0xFF00008B));
    AddButton(*this, mZonesButton, mLookAndFeel, this, juce::Colour(0xFF00008B));
    for (juce::Button* toggle :
         {static_cast<juce::Button*>(&mComponentsButton), static_cast<juce::Button*>(&mZonesButton)})
    {
        toggle->setClickingTogglesState(true);
        toggle->setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFFB8860B));
    }
    for (int row = 0; row < TutoEditorController::kSignalRows; ++row)
    {
        auto button = std::make_unique<juce::TextButton>("Select Component");
        AddButton(*this, *button, mLookAndFeel, this, juce::Colour(0xFF006400));
        button->setClickingTogglesState(true);
        button->setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFFB8860B));
        mSignalButtons[row] = std::move(button);
        auto box = std::make_unique<juce::ComboBox>();
        for (const auto& [slot, name] : SlotNames())
            box->addItem(name, slot);
        box->setSelectedId(1, juce::dontSendNotification);
        box->addListener(this);
        addChildComponent(*box);
        mSignalSlotBoxes[row] = std::move(box);
    }
}

TutoStepEditor::~TutoStepEditor()
{
    for (juce::Button* button :
         {static_cast<juce::Button*>(&mAddTextButton), static_cast<juce::Button*>(&mSavePresetButton),
          static_cast<juce::Button*>(&mComponentsButton), static_cast<juce::Button*>(&mSpellButton),
          static_cast<juce::Button*>(&mZonesButton)})
        button->setLookAndFeel(nullptr);
    for (auto& [row, button] : mSignalButtons)
        button->setLookAndFeel(nullptr);
    mSubsteps.clear();
}

juce::TextButton& TutoStepEditor::GetButton(const juce::String& text)
{
    for (juce::TextButton* button : {&mAddTextButton, &mSavePresetButton, &mComponentsButton, &mZonesButton})
        if (button->getButtonText() == text)
            return *button;
    return mSpellButton;
}

void TutoStepEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFF202026));
}

void TutoStepEditor::resized()
{
    const int w = getWidth();
    const int m = 10;
    const int rh = 30;
    const int fw = w / 3;
    const int titleWidth =
        static_cast<int>(std::ceil(mTitleLabel.getFont().getStringWidthFloat(mTitleLabel.getText()))) + m;
    mTitleLabel.setBounds(m, 0, titleWidth, rh);
    mNameEditor.setBounds(2 * m + titleWidth, 0, fw, rh);
    mPresetLabel.setBounds(m, rh + 4, w - fw - 2 * m, rh);
    mSavePresetButton.setBounds(w - fw, rh + 4, fw - m, rh);
    const int signalTop = 2 * rh + 10;
    const int cw = w / 8;
    for (auto& [row, button] : mSignalButtons)
    {
        button->setBounds(2 * m + row * (m + cw), signalTop, cw, rh);
        mSignalSlotBoxes[row]->setBounds(2 * m + row * (m + cw), signalTop + rh, cw, rh);
    }
    const int listTop = signalTop + 2 * rh + 5;
    const int listHeight = std::max(0, getHeight() - listTop - 4 * rh - 40);
    mBodiesViewport.setBounds(m, listTop, w - 2 * m, listHeight);
    mBodiesList.setBounds(0, 0, w - 2 * m - 8, static_cast<int>(mSubsteps.size()) * (kSubstepHeight + 5));
    for (std::size_t i = 0; i < mSubsteps.size(); ++i)
        mSubsteps[i]->setBounds(0, static_cast<int>(i) * (kSubstepHeight + 5), mBodiesList.getWidth(), kSubstepHeight);
    const int row = listTop + listHeight + 5;
    const int bw = (w - 5 * m) / 4;
    mAddTextButton.setBounds(m, row, bw, rh);
    mComponentsButton.setBounds(2 * m + bw, row, bw, rh);
    mZonesButton.setBounds(3 * m + 2 * bw, row, bw, rh);
    mSpellButton.setBounds(4 * m + 3 * bw, row, bw, rh);
    mWarningsLabel.setBounds(m, row + rh + 5, w - 2 * m, 20);
    mWarningsViewport.setBounds(m, row + rh + 25, w - 2 * m, std::max(0, getHeight() - row - rh - 30));
    mWarningsList.setBounds(0, 0, w - 2 * m - 6, static_cast<int>(mWarnings.size()) * kWarningRowHeight);
    for (std::size_t i = 0; i < mWarnings.size(); ++i)
        mWarnings[i]->setBounds(0, static_cast<int>(i) * kWarningRowHeight, mWarningsList.getWidth(),
                                kWarningRowHeight);
}

void TutoStepEditor::SetClickMode(int mode)
{
    mController.mClickMode = mode;
    mComponentsButton.setToggleState(mode == TutoEditorController::Components, juce::dontSendNotification);
    mZonesButton.setToggleState(mode == TutoEditorController::Zones, juce::dontSendNotification);
    mController.ApplyClickModeHighlights();
}

void TutoStepEditor::LeaveZoneEditing()
{
    if (StepController* step = mController.CurrentStep(); step != nullptr && mController.mZoneSelection != nullptr)
        step->zones = mController.mZoneSelection->mZones;
    mZonesButton.setToggleState(false, juce::dontSendNotification);
}

void TutoStepEditor::RefreshSignalRows()
{
    for (auto& [row, button] : mSignalButtons)
    {
        const auto entry = mController.mSignalEntries.find(row);
        const bool picked = mController.GetSignalComponent(row) != nullptr && entry != mController.mSignalEntries.end();
        button->setButtonText(picked ? juce::String::fromUTF8(entry->second->name.c_str()) : "Select Component");
        mSignalSlotBoxes[row]->setVisible(picked);
        if (picked)
            mSignalSlotBoxes[row]->setSelectedId(entry->second->slot, juce::dontSendNotification);
    }
}

void TutoStepEditor::comboBoxChanged(juce::ComboBox* box)
{
    for (auto& [row, slotBox] : mSignalSlotBoxes)
    {
        if (slotBox.get() != box || mController.GetSignalComponent(row) == nullptr)
            continue;
        const auto entry = mController.mSignalEntries.find(row);
        const auto slot = SlotNumbers().find(box->getText().toStdString());
        if (entry == mController.mSignalEntries.end() || box->getSelectedId() == 0 || slot == SlotNumbers().end())
            return;
        const std::string name = entry->second->name;
        mController.RemoveSignal(name);
        mController.SetSignalSlot(name, slot->second);
        return;
    }
}

void TutoStepEditor::buttonClicked(juce::Button* button)
{
    StepController* step = mController.CurrentStep();
    for (auto& [row, rowButton] : mSignalButtons)
        if (rowButton.get() != button)
            rowButton->setToggleState(false, juce::dontSendNotification);
    for (auto& [row, rowButton] : mSignalButtons)
    {
        if (rowButton.get() != button)
            continue;
        // A row's button picks the component whose signal that row sends;
        // the same row again leaves the picking.
        const bool again = mController.mClickMode == TutoEditorController::Signals && mController.mSignalRow == row;
        mController.mClickMode = again ? TutoEditorController::None : TutoEditorController::Signals;
        mController.mSignalRow = row;
        rowButton->setToggleState(!again, juce::dontSendNotification);
        mComponentsButton.setToggleState(false, juce::dontSendNotification);
        LeaveZoneEditing();
        mController.ApplyClickModeHighlights();
        RefreshSignalRows();
        return;
    }
    if (button == &mAddTextButton)
    {
        if (step == nullptr)
            return;
        step->bodies.push_back({"", kTutoBody});
        Refresh();
    }
    else if (button == &mComponentsButton)
    {
        if (mController.mClickMode == TutoEditorController::Zones)
            LeaveZoneEditing();
        mController.mSignalRow = 0;
        SetClickMode(mComponentsButton.getToggleState() ? TutoEditorController::Components
                                                        : TutoEditorController::None);
        RefreshSignalRows();
    }
    else if (button == &mZonesButton)
    {
        // Leaving the zone editing keeps the zones drawn with the step.
        if (!mZonesButton.getToggleState())
            LeaveZoneEditing();
        mController.mSignalRow = 0;
        SetClickMode(mZonesButton.getToggleState() ? TutoEditorController::Zones : TutoEditorController::None);
        RefreshSignalRows();
    }
    else if (button == &mSpellButton)
    {
        mController.mSpellWarnings.clear();
        if (mController.mSpellChecker != nullptr && step != nullptr)
        {
            for (const std::string& line : SpellWarnings(*mController.mSpellChecker, step->title))
                mController.mSpellWarnings.push_back(line);
            for (const StepController::Body& body : step->bodies)
                if (body.style != kTutoImage)
                    for (const std::string& line : SpellWarnings(*mController.mSpellChecker, body.text))
                        mController.mSpellWarnings.push_back(line);
        }
        mWarnings.clear();
        for (const std::string& line : mController.mSpellWarnings)
        {
            auto label = std::make_unique<juce::Label>(juce::String(), juce::String::fromUTF8(line.c_str()));
            label->setFont(juce::Font(static_cast<float>(kWarningRowHeight)));
            mWarningsList.addAndMakeVisible(*label);
            mWarnings.push_back(std::move(label));
        }
        resized();
    }
    else if (button == &mSavePresetButton)
    {
        if (step == nullptr || mController.mPresetManager == nullptr)
            return;
        try
        {
            std::string saved;
            if (mController.mPresetManager->SaveCurrentStateToTempFile(saved))
                mController.SetCurrentStepPreset(saved);
            else if (mShowMessage)
                mShowMessage("The preset could not be saved.");
        }
        catch (const std::exception& error)
        {
            if (mShowMessage)
                mShowMessage("The preset could not be saved: " + juce::String::fromUTF8(error.what()));
        }
        Refresh();
    }
}

void TutoStepEditor::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor != &mNameEditor)
        return;
    const std::string text = mNameEditor.getText().toStdString();
    if (!HasOnlyNameCharacters(text))
        mNameEditor.setText("Wrong character in step name !", juce::dontSendNotification);
    else
        mController.SetCurrentStepTitle(text);
}

void TutoStepEditor::Refresh()
{
    StepController* step = mController.CurrentStep();
    RetireLater(mSubsteps);
    if (step != nullptr)
        for (std::size_t i = 0; i < step->bodies.size(); ++i)
        {
            auto row = std::make_unique<SubstepComponent>(mController, static_cast<int>(i));
            row->GetTextEditor().setText(juce::String::fromUTF8(step->bodies[i].text.c_str()), false);
            row->GetStyleBox().setSelectedId(step->bodies[i].style + 1, juce::dontSendNotification);
            row->setName("Substep " + juce::String(static_cast<int>(i)));
            mBodiesList.addAndMakeVisible(*row);
            mSubsteps.push_back(std::move(row));
        }
    juce::String title = step != nullptr ? juce::String::fromUTF8(step->title.c_str()) : mController.mEmptyText;
    title = title.removeCharacters("\r\n");
    mNameEditor.setText(title, juce::sendNotification);
    mTitleLabel.setText("Step " + juce::String(step != nullptr ? mController.CurrentStepNumber() : 0) + " title ",
                        juce::dontSendNotification);
    const std::string preset = step != nullptr ? step->preset : std::string();
    mPresetLabel.setText(preset.empty() ? juce::String() : "Preload preset: " + juce::String::fromUTF8(preset.c_str()),
                         juce::dontSendNotification);
    RefreshSignalRows();
    resized();
}

// ---------------------------------------------------------------- TutoEditorToolbar

TutoEditorToolbar::TutoEditorToolbar(TutoEditorController& controller, ContentWindow& content)
    : mController(controller), mContent(content)
{
    mChooser.setTextWhenNothingSelected("Choose a tutorial");
    mChooser.addListener(this);
    addAndMakeVisible(mChooser);
    AddButton(*this, mSaveButton, mLookAndFeel, this, juce::Colour(0xFF008000));
    AddButton(*this, mMenuButton, mLookAndFeel, this, juce::Colour(0xFF00008B));
    mDeleteLabel.setText("Delete the current tutorial ?", juce::dontSendNotification);
    addChildComponent(mDeleteLabel);
    for (juce::TextButton* button : {&mYesButton, &mNoButton})
    {
        button->addListener(this);
        addChildComponent(*button);
    }
    FillTutorials();
}

TutoEditorToolbar::~TutoEditorToolbar()
{
    mSaveButton.setLookAndFeel(nullptr);
    mMenuButton.setLookAndFeel(nullptr);
}

void TutoEditorToolbar::resized()
{
    const int w = getWidth();
    mChooser.setBounds(0, 0, w / 2, getHeight());
    mSaveButton.setBounds(w / 2, 0, w / 4, getHeight());
    mMenuButton.setBounds((3 * w) / 4, 0, w - (3 * w) / 4, getHeight());
    mDeleteLabel.setBounds(0, 0, w / 2, getHeight());
    mYesButton.setBounds(w / 2, 0, w / 4, getHeight());
    mNoButton.setBounds((3 * w) / 4, 0, w - (3 * w) / 4, getHeight());
}

void TutoEditorToolbar::FillTutorials()
{
    mChooser.clear(juce::dontSendNotification);
    if (mController.mTutoAction == nullptr)
        return;
    int id = 1;
    for (const std::string& name : mController.mTutoAction->GetTutorialNames())
        mChooser.addItem(juce::String::fromUTF8(name.c_str()), id++);
}

void TutoEditorToolbar::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &mChooser || mChooser.getSelectedId() == 0)
        return;
    const std::string name = mChooser.getText().toStdString();
    mContent.Guarded([this, name] { mController.LoadTutoFromName(name); });
}

bool TutoEditorToolbar::CreateTutorial(const std::string& name, bool duplicate)
{
    bool created = false;
    mContent.Guarded([&] {
        mController.CreateTutorial(name, duplicate);
        FillTutorials();
        created = true;
    });
    return created;
}

void TutoEditorToolbar::SetConfirmingDelete(bool confirming)
{
    mChooser.setVisible(!confirming);
    mSaveButton.setVisible(!confirming);
    mMenuButton.setVisible(!confirming);
    mDeleteLabel.setVisible(confirming);
    mYesButton.setVisible(confirming);
    mNoButton.setVisible(confirming);
}

bool TutoEditorToolbar::DeleteTutorial()
{
    bool deleted = false;
    mContent.Guarded([&] {
        mController.DeleteTutorial();
        mChooser.setSelectedId(0, juce::dontSendNotification);
        deleted = true;
    });
    SetConfirmingDelete(false);
    return deleted;
}

bool TutoEditorToolbar::ExportInto(const std::string& folder)
{
    bool exported = false;
    mContent.Guarded([&] {
        const std::string made = mController.ExportTutorial(folder);
        mContent.ShowMessage("Exported into " + juce::String::fromUTF8(made.c_str()));
        exported = true;
    });
    return exported;
}

bool TutoEditorToolbar::ExportAllInto(const std::string& folder)
{
    bool exported = false;
    mContent.Guarded([&] {
        mController.WriteTutoFile();
        const auto files = mController.mTutoAction != nullptr ? mController.mTutoAction->GetTutorialFiles()
                                                              : std::vector<std::pair<std::string, std::string>>{};
        const std::string made =
            ExportAllTutorials(folder, files, mController.mTutorialsFolder, TutoEditorController::MakeTimestamp());
        mContent.ShowMessage("Exported into " + juce::String::fromUTF8(made.c_str()));
        exported = true;
    });
    return exported;
}

bool TutoEditorToolbar::ParseTutorials(const std::string& id, int timeLimitMs)
{
    if (mController.mTutoAction == nullptr)
    {
        mContent.ShowMessage(kImportInternalError);
        return false;
    }
    const ImportPaths paths = DefaultImportPaths(Resources::GetInstance()->GetProgramDataFolder(),
                                                 mController.mTutoAction->GetFolders().user);
    const ImportResult result = ImportTutorials(id, paths, TutoEditorController::MakeTimestamp(), timeLimitMs, [] {
        if (auto* manager = juce::MessageManager::getInstanceWithoutCreating();
            manager != nullptr && manager->isThisTheMessageThread())
            manager->runDispatchLoopUntil(20);
    });
    mContent.ShowMessage(juce::String::fromUTF8(result.message.c_str()));
    if (result.success && mController.mShared != nullptr)
    {
        // The parsed files are the new tutorials: the edited one is read
        // again from them, never written over them.
        mController.mTutoAction->ReloadTutorials(*mController.mShared);
        FillTutorials();
    }
    return result.success;
}

void TutoEditorToolbar::buttonClicked(juce::Button* button)
{
    if (button == &mSaveButton)
        mContent.Guarded([this] { mController.SaveAndReplay(); });
    else if (button == &mYesButton)
        DeleteTutorial();
    else if (button == &mNoButton)
        SetConfirmingDelete(false);
    else if (button == &mMenuButton)
    {
        juce::PopupMenu menu;
        menu.addItem(1, "New");
        menu.addItem(2, "Duplicate");
        menu.addSeparator();
        menu.addItem(7, "Parse Google Docs");
        menu.addSeparator();
        menu.addItem(3, "Delete");
        menu.addItem(4, "Export");
        menu.addItem(5, "Export All");
        menu.addSeparator();
        menu.addItem(6, "Run Tuto");
        menu.showMenuAsync(
            juce::PopupMenu::Options().withTargetComponent(&mMenuButton),
            [safe = juce::Component::SafePointer<TutoEditorToolbar>(this)](int result) {
                if (safe == nullptr)
                    return;
                if (result == 1 || result == 2)
                {
                    const bool duplicate = result == 2;
                    auto* window =
                        new juce::AlertWindow("New tutorial", "Tutorial name", juce::MessageBoxIconType::NoIcon);
                    window->addTextEditor("name", "");
                    window->addButton("Save", 1);
                    window->addButton("Cancel", 0);
                    window->enterModalState(
                        true, juce::ModalCallbackFunction::create([safe, window, duplicate](int choice) {
                            if (safe != nullptr && choice == 1)
                                safe->CreateTutorial(window->getTextEditorContents("name").toStdString(), duplicate);
                        }),
                        true);
                }
                else if (result == 3)
                    safe->SetConfirmingDelete(true);
                else if (result == 4 || result == 5)
                {
                    const bool all = result == 5;
                    auto chooser = std::make_shared<juce::FileChooser>(all ? "Export all tutorials into: "
                                                                           : "Export current tutorial into: ",
                                                                       juce::File::getCurrentWorkingDirectory(), "*");
                    chooser->launchAsync(
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                        [safe, chooser, all](const juce::FileChooser& done) {
                            if (safe == nullptr || done.getResult() == juce::File())
                                return;
                            const std::string folder = done.getResult().getFullPathName().toStdString();
                            if (all)
                                safe->ExportAllInto(folder);
                            else
                                safe->ExportInto(folder);
                        });
                }
                else if (result == 6)
                    safe->mContent.Guarded([safe] { safe->mController.SaveAndReplay(); });
                else if (result == 7)
                {
                    auto* window = new juce::AlertWindow("TEST", "", juce::MessageBoxIconType::NoIcon);
                    window->addTextEditor("tuto_id", "Tuto ID", "Tuto ID");
                    window->addButton("Parse", 1);
                    window->addButton("Cancel", 0);
                    window->enterModalState(true, juce::ModalCallbackFunction::create([safe, window](int choice) {
                                                if (safe != nullptr && choice == 1)
                                                    safe->ParseTutorials(
                                                        window->getTextEditorContents("tuto_id").toStdString());
                                            }),
                                            true);
                }
            });
    }
}

// ---------------------------------------------------------------- ContentWindow

ContentWindow::ContentWindow(TutoEditorController& controller)
    : mController(controller), mToolbar(controller, *this), mStepEditor(controller)
{
    mStepListViewport.setScrollBarThickness(5);
    addAndMakeVisible(mStepList);
    addAndMakeVisible(mToolbar);
    addChildComponent(mStepEditor);
    addAndMakeVisible(mStepListViewport);
    mStepListViewport.setViewedComponent(&mStepList, false);
    AddButton(*this, mNewStepButton, mLookAndFeel, this, juce::Colour(0xFF008000), false);
    mNewStepButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF008000));
    AddButton(*this, mMoveUpButton, mLookAndFeel, this, juce::Colour(0xFF00008B), false);
    AddButton(*this, mMoveDownButton, mLookAndFeel, this, juce::Colour(0xFF00008B), false);
    mMessage.setColour(juce::Label::textColourId, juce::Colours::orange);
    mMessage.setColour(juce::Label::backgroundColourId, juce::Colour(0xFF101014));
    addChildComponent(mMessage);
    mStepEditor.mShowMessage = [this](const juce::String& text) { ShowMessage(text); };
    mController.AddObserver(this);
}

ContentWindow::~ContentWindow()
{
    mItems.clear();
    for (juce::Button* button : {&mNewStepButton, &mMoveUpButton, &mMoveDownButton})
        button->setLookAndFeel(nullptr);
}

void ContentWindow::paint(juce::Graphics& g)
{
    g.fillAll(mBackgroundColour);
}

void ContentWindow::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    mNumSteps = static_cast<int>(mController.mSteps.size());
    mToolbar.setBounds(0, 0, w / 3, 30);
    mStepListViewport.setBounds(0, 30, w / 3 - 20, h - 60);
    mStepList.setBounds(0, 30, w / 3 - 40, mNumSteps * kRowHeight);
    for (int i = 0; i < mNumSteps && i < static_cast<int>(mItems.size()); ++i)
        mItems[static_cast<std::size_t>(i)]->setBounds(20, kRowHeight * i, w / 3 - 60, kRowHeight);
    const int bw = w / 9 - 20;
    mNewStepButton.setBounds(20, h - 30, bw, 30);
    mMoveUpButton.setBounds(20 + bw, h - 30, bw, 30);
    mMoveDownButton.setBounds(20 + 2 * bw, h - 30, bw, 30);
    mStepEditor.setBounds(w / 3, 0, (2 * w) / 3, h);
    mMessage.setBounds(w / 3, h - 24, (2 * w) / 3, 24);
}

void ContentWindow::buttonClicked(juce::Button* button)
{
    if (button == &mNewStepButton)
    {
        mController.AddNewStep();
        Refresh();
    }
    else if (button == &mMoveUpButton)
        mController.MoveCurrentStepUp();
    else if (button == &mMoveDownButton)
        mController.MoveCurrentStepDown();
}

void ContentWindow::Refresh()
{
    RetireLater(mItems);
    const StepController* current = mController.CurrentStep();
    int n = 1;
    for (const StepController& step : mController.mSteps)
    {
        auto item = std::make_unique<TutoStepItem>(mController, n++, step.id, step.title,
                                                   current != nullptr && current->id == step.id);
        mStepList.addAndMakeVisible(*item);
        mItems.push_back(std::move(item));
    }
    const bool loaded = mController.mTutoLoaded;
    for (juce::Component* component :
         {static_cast<juce::Component*>(&mStepEditor), static_cast<juce::Component*>(&mNewStepButton),
          static_cast<juce::Component*>(&mMoveUpButton), static_cast<juce::Component*>(&mMoveDownButton)})
        component->setVisible(loaded);
    resized();
}

void ContentWindow::ShowMessage(const juce::String& text)
{
    mMessage.setText(text, juce::dontSendNotification);
    mMessage.setVisible(text.isNotEmpty());
    mMessage.toFront(false);
}

void ContentWindow::Guarded(const std::function<void()>& handler)
{
    try
    {
        handler();
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT("TutoEditor", CLog::kError, "TutoEditor", error.what());
        ShowMessage(juce::String::fromUTF8(error.what()));
    }
}

// ---------------------------------------------------------------- TutoEditorWindow

TutoEditorWindow::TutoEditorWindow(IPresetManager* presetManager, TutorialAction* tutoAction,
                                   TutoZoneSelection* zoneSelection, DeclarativeUI::SShared* shared,
                                   bool notAlwaysOnTop, bool debugMode)
    : juce::DocumentWindow("Tutorial Editor", juce::Colour(0xFFF0F0F0), juce::DocumentWindow::allButtons, true),
      mController(presetManager, tutoAction, zoneSelection, shared, debugMode), mContent(mController)
{
    setContentNonOwned(&mContent, false);
    setAlwaysOnTop(!notAlwaysOnTop);
    setResizable(true, true);
}

TutoEditorWindow::~TutoEditorWindow()
{
    clearContentComponent();
}

void TutoEditorWindow::closeButtonPressed()
{
    if (mOnClose)
        mOnClose();
}

} // namespace Quilvane::JuceQuilvaneLib::TutoEditor

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void RegisterTutoEditorTools(DeveloperTools& tools)
{
    tools.mCreateTutoEditorWindow = [](IPresetManager* presets, SShared* shared,
                                       bool debugMode) -> std::unique_ptr<juce::Component> {
        // The tour's action and zone selection of the built GUI, found by kind.
        TutorialAction* action = nullptr;
        TutoZoneSelection* zones = nullptr;
        if (shared != nullptr)
        {
            for (const auto& [name, listener] : shared->mActions)
                if (auto* found = dynamic_cast<TutorialAction*>(listener))
                    action = found;
            for (const auto& [name, component] : shared->mComponents)
                if (auto* found = dynamic_cast<TutoZoneSelection*>(component))
                    zones = found;
        }
        return std::make_unique<TutoEditor::TutoEditorWindow>(presets, action, zones, shared, true, debugMode);
    };
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
