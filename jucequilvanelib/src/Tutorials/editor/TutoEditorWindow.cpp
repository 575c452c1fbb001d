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
#include "stlutils.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::TutoEditor
{
namespace
{
namespace fs = boost::filesystem;

constexpr int kRowHeight = 35;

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
    // Every style but the title, its number as the item's id.
    for (int style = 1; style < TutoTextStyles::kCount; ++style)
        mStyleBox.addItem(TutoTextStyles::Names[static_cast<std::size_t>(style)], style);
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

void SubstepComponent::paint(juce::Graphics& /*g*/)
{
    // The step editor's ground shows through.
}

void SubstepComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    mTextEditor.setBounds(0, 0, (7 * w) / 8, h);
    mStyleBox.setBounds((7 * w) / 8, h / 4, w / 16, h / 2);
    mRemoveButton.setBounds((15 * w) / 16, h / 4, w / 16, h / 2);
}

void SubstepComponent::buttonClicked(juce::Button* button)
{
    if (button == &mRemoveButton)
        mController.DeleteSubstep(mIndex);
}

void SubstepComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    StepController* step = mController.CurrentStep();
    if (&editor == &mTextEditor && mController.mTutoLoaded && step != nullptr && mIndex >= 0 &&
        static_cast<std::size_t>(mIndex) < step->bodies.size())
        step->bodies[static_cast<std::size_t>(mIndex)].text = mTextEditor.getText().toStdString();
}

void SubstepComponent::comboBoxChanged(juce::ComboBox* box)
{
    StepController* step = mController.CurrentStep();
    if (box == &mStyleBox && mController.mTutoLoaded && step != nullptr && mIndex >= 0 &&
        static_cast<std::size_t>(mIndex) < step->bodies.size())
        step->bodies[static_cast<std::size_t>(mIndex)].style = TutoTextStyles::FromChooserId(mStyleBox.getSelectedId());
}

// ---------------------------------------------------------------- TutoStepItem

TutoStepItem::TutoStepItem(TutoEditorController& controller, int position, int id, const std::string& title,
                           bool current)
    : juce::ToggleButton("Step " + juce::String(position)), mController(controller), mStepId(id), mSelected(current)
{
    setClickingTogglesState(true);
    mNumberLabel.setText("Step " + juce::String(position) + ": ", juce::dontSendNotification);
    // The first 50 characters, without line feeds.
    mTitleLabel.setText(juce::String::fromUTF8(title.c_str()).substring(0, 50).removeCharacters("\n"),
                        juce::dontSendNotification);
    mRemoveButton.setButtonText("Remove");
    mRemoveButton.setColour(juce::TextButton::buttonOnColourId, juce::Colours::darkred);
    for (juce::Label* label : {&mNumberLabel, &mTitleLabel})
    {
        label->setInterceptsMouseClicks(false, true);
        addAndMakeVisible(*label);
    }
    AddButton(*this, mRemoveButton, mLookAndFeel, this, juce::Colours::darkred);
    addListener(this);
}

TutoStepItem::~TutoStepItem()
{
    mRemoveButton.setLookAndFeel(nullptr);
}

void TutoStepItem::mouseEnter(const juce::MouseEvent& event)
{
    juce::ToggleButton::mouseEnter(event);
    mHovered = true;
    repaint();
}

void TutoStepItem::mouseExit(const juce::MouseEvent& event)
{
    juce::ToggleButton::mouseExit(event);
    mHovered = false;
    repaint();
}

void TutoStepItem::paint(juce::Graphics& g)
{
    g.fillAll(mBackgroundColour);
    if (mHovered)
        g.fillAll(mHoverColour);
    if (mSelected)
    {
        g.setColour(mSelectedColour);
        g.drawRect(getLocalBounds(), 2);
    }
}

void TutoStepItem::resized()
{
    const int w = getWidth();
    const int y = (getHeight() - 20) / 2;
    mNumberLabel.setBounds(20, y, 50, 20);
    mTitleLabel.setBounds(90, y, std::min(w / 2, 400), 20);
    mRemoveButton.setBounds(w - 70, y, 50, 20);
}

void TutoStepItem::buttonClicked(juce::Button* button)
{
    // The controller's refresh deletes this row: nothing follows the call.
    if (button == &mRemoveButton)
        mController.DeleteStep(mStepId);
    else if (button == this)
        mController.SelectStep(mStepId);
}

// ---------------------------------------------------------------- TutoStepEditor

TutoStepEditor::TutoStepEditor(TutoEditorController& controller) : mController(controller)
{
    mAddTextButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF008000));
    addAndMakeVisible(mPresetLabel);
    addAndMakeVisible(mTitleLabel);
    mNameEditor.addListener(this);
    addAndMakeVisible(mNameEditor);
    addAndMakeVisible(mBodiesList);
    addAndMakeVisible(mBodiesViewport);
    mBodiesViewport.setViewedComponent(&mBodiesList, false);
    mBodiesViewport.setScrollBarThickness(5);
    AddButton(*this, mAddTextButton, mLookAndFeel, this, juce::Colour(0xFF008000));
    AddButton(*this, mSavePresetButton, mLookAndFeel, this, juce::Colour(0xFF00008B));
    AddButton(*this, mComponentSelectionButton, mLookAndFeel, this, juce::Colour(0xFF00008B));
    addAndMakeVisible(mWarningsLabel);
    addAndMakeVisible(mWarningsViewport);
    mWarningsViewport.setScrollBarThickness(4);
    mWarningsViewport.setScrollBarsShown(true, false, false, false);
    AddButton(*this, mCheckSpellButton, mLookAndFeel, this, juce::Colour(0xFF00008B));
    AddButton(*this, mZonesButton, mLookAndFeel, this, juce::Colour(0xFF00008B));
    mWarningsViewport.setViewedComponent(&mWarningsList, false);
    for (juce::Button* toggle :
         {static_cast<juce::Button*>(&mComponentSelectionButton), static_cast<juce::Button*>(&mZonesButton)})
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
    mController.AddObserver(this);
}

TutoStepEditor::~TutoStepEditor()
{
    for (juce::Button* button :
         {static_cast<juce::Button*>(&mAddTextButton), static_cast<juce::Button*>(&mSavePresetButton),
          static_cast<juce::Button*>(&mComponentSelectionButton), static_cast<juce::Button*>(&mCheckSpellButton),
          static_cast<juce::Button*>(&mZonesButton)})
        button->setLookAndFeel(nullptr);
    for (auto& [row, button] : mSignalButtons)
        button->setLookAndFeel(nullptr);
    mSubsteps.clear();
}

juce::TextButton& TutoStepEditor::GetButton(const juce::String& text)
{
    for (juce::TextButton* button : {&mAddTextButton, &mSavePresetButton, &mComponentSelectionButton, &mZonesButton})
        if (button->getButtonText() == text)
            return *button;
    return mCheckSpellButton;
}

void TutoStepEditor::paint(juce::Graphics& g)
{
    g.fillAll(mBackgroundColour);
}

void TutoStepEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int m = mMargin;
    const int rh = mRowHeight;
    const int fw = mFieldWidth;
    const int b = mBottomRowHeight;
    const int bw = w / 6;
    const int cw = w / 8;
    const int y1 = 2 * m + rh;
    const int y2 = y1 + mBodyRowGap + 60;
    const auto textWidth = [](const juce::Label& label) {
        return static_cast<int>(std::ceil(label.getFont().getStringWidthFloat(label.getText())));
    };

    const int titleWidth = textWidth(mTitleLabel) + m;
    mTitleLabel.setBounds(m, 0, titleWidth, rh);
    mNameEditor.setBounds(2 * m + titleWidth, 0, fw, rh);
    mPresetLabel.setBounds((w - fw) / 2, 0, fw, rh);
    mSavePresetButton.setBounds(w - fw, 0, fw, rh);
    for (auto& [row, button] : mSignalButtons)
    {
        button->setBounds(2 * m + row * (m + cw), y1, cw, 30);
        mSignalSlotBoxes[row]->setBounds(2 * m + row * (m + cw), y1 + 30, cw, 30);
    }
    const int bodiesHeight = std::max(0, static_cast<int>(static_cast<float>(h) * 0.8333333f) - (y2 + 2 * m + b));
    mBodiesViewport.setBounds(2 * m, y2, std::max(0, w - 3 * m), bodiesHeight);
    // The viewport shows its list from the top after every layout.
    const int rowWidth = std::max(0, w - 4 * m);
    mBodiesList.setBounds(0, 0, rowWidth, (mBodyRowHeight + mBodyRowGap) * static_cast<int>(mSubsteps.size()));
    for (std::size_t i = 0; i < mSubsteps.size(); ++i)
        mSubsteps[i]->setBounds(0, static_cast<int>(i) * (mBodyRowHeight + mBodyRowGap), rowWidth, mBodyRowHeight);
    const int y3 = y2 + bodiesHeight;
    const int warningsWidth = textWidth(mWarningsLabel);
    mWarningsLabel.setBounds(0, y3 + m, warningsWidth, 20);
    mCheckSpellButton.setBounds(m + warningsWidth, y3 + m, warningsWidth, 20);
    mWarningsViewport.setBounds(0, y3 + m + mWarningsLabel.getHeight(), std::max(0, w - 2 * m),
                                std::max(0, h - (y3 + 2 * m + b) - 20));
    mWarningsList.setBounds(0, 0, w, mWarningRowHeight * static_cast<int>(mWarnings.size()));
    for (std::size_t i = 0; i < mWarnings.size(); ++i)
        mWarnings[i]->setBounds(0, mWarningRowHeight * static_cast<int>(i), rowWidth, mWarningRowHeight);
    mAddTextButton.setBounds(0, h - b, bw, b);
    mComponentSelectionButton.setBounds(w - 2 * bw, h - b, bw, b);
    mZonesButton.setBounds(w - bw, h - b, bw, b);
}

void TutoStepEditor::SetClickMode(int mode)
{
    mController.mClickMode = mode;
    mComponentSelectionButton.setToggleState(mode == TutoEditorController::Components, juce::dontSendNotification);
    mZonesButton.setToggleState(mode == TutoEditorController::Zones, juce::dontSendNotification);
    mController.ApplyClickModeHighlights();
}

void TutoStepEditor::LeaveZoneEditing()
{
    if (StepController* step = mController.CurrentStep(); step != nullptr && mController.mZoneSelection != nullptr)
        step->zones = mController.mZoneSelection->mZones;
    mZonesButton.setButtonText("Zones Selection");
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
        mComponentSelectionButton.setToggleState(false, juce::dontSendNotification);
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
    else if (button == &mComponentSelectionButton)
    {
        LeaveZoneEditing();
        mController.mSignalRow = 0;
        SetClickMode(mComponentSelectionButton.getToggleState() ? TutoEditorController::Components
                                                                : TutoEditorController::None);
        RefreshSignalRows();
    }
    else if (button == &mZonesButton)
    {
        // Leaving the zone editing keeps the zones drawn with the step.
        const bool editing = mZonesButton.getToggleState();
        if (editing)
            mZonesButton.setButtonText("Save Zones");
        else
            LeaveZoneEditing();
        mController.mSignalRow = 0;
        SetClickMode(editing ? TutoEditorController::Zones : TutoEditorController::None);
        RefreshSignalRows();
    }
    else if (button == &mCheckSpellButton)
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
            label->setFont(juce::Font(static_cast<float>(mWarningRowHeight)));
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
            row->GetStyleBox().setSelectedId(step->bodies[i].style, juce::dontSendNotification);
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

namespace
{
constexpr const char* kParseWarning =
    "WARNING ! Parsing tutorials from Google Docs will erase the current ones, hence deleting zones and linked "
    "presets. A backup will be created in the tutorial root folder.";

/** Where the zones of the step at position `step` start in the tutorial's
    text: at its "screen" element, npos when the text has fewer. */
std::size_t ScreenStart(const std::string& text, std::size_t step)
{
    std::size_t found = 0;
    for (std::size_t pos = text.find("<screen"); pos != std::string::npos; pos = text.find("<screen", pos + 7))
    {
        const char next = pos + 7 < text.size() ? text[pos + 7] : '\0';
        if (next != ' ' && next != '>' && next != '/' && next != '\t' && next != '\n' && next != '\r')
            continue;
        if (found++ == step)
            return pos;
    }
    return std::string::npos;
}
} // namespace

TutoEditorToolbar::TutoEditorToolbar(TutoEditorController& controller, ContentWindow& content)
    : mController(controller), mContent(content)
{
    const std::pair<juce::TextButton*, const char*> mainButtons[] = {
        {&mMenuButton, "Menu"}, {&mMigrationButton, "Migration"}, {&mSaveButton, "Save"}};
    const juce::Colour colours[] = {juce::Colour(0xFF00008B), juce::Colour(0xFF008B8B), juce::Colour(0xFF008000)};
    for (std::size_t i = 0; i < 3; ++i)
    {
        mainButtons[i].first->setButtonText(mainButtons[i].second);
        mainButtons[i].first->setLookAndFeel(&mLookAndFeel);
        mainButtons[i].first->setColour(juce::TextButton::buttonColourId, colours[i]);
    }
    mMigrationButton.setVisible(mController.mDebugMode);
    mTutoNameLabel.setJustificationType(juce::Justification::centred);
    mMenuButton.setVisible(true);
    mTutoNameLabel.setVisible(true);
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &mMenuButton, &mMigrationButton, &mTutoNameLabel, &mSaveButton, &mDefineTitleLabel, &mNameEditor,
             &mNameSaveButton, &mNameCancelButton, &mNameExistsLabel, &mYesButton, &mNoButton, &mDeleteLabel})
        addChildComponent(child);
    mDefineTitleLabel.setText("Define the tutorial title:", juce::dontSendNotification);
    mNameExistsLabel.setText(kNameExists, juce::dontSendNotification);
    // Shown over the title label: its own ground hides the text beneath.
    mNameExistsLabel.setColour(juce::Label::backgroundColourId, mBackgroundColour);
    mDeleteLabel.setText("Delete the current tutorial ?", juce::dontSendNotification);
    mNameSaveButton.setButtonText("Save");
    mNameCancelButton.setButtonText("Cancel");
    mYesButton.setButtonText("Yes");
    mNoButton.setButtonText("No");
    for (juce::Button* button :
         {&mMenuButton, &mMigrationButton, &mSaveButton, &mNameSaveButton, &mNameCancelButton, &mYesButton, &mNoButton})
        button->addListener(this);
}

TutoEditorToolbar::~TutoEditorToolbar()
{
    mDialog.reset();
    for (juce::Button* button : {&mMenuButton, &mMigrationButton, &mSaveButton})
        button->setLookAndFeel(nullptr);
}

void TutoEditorToolbar::paint(juce::Graphics& g)
{
    g.fillAll(mBackgroundColour);
}

void TutoEditorToolbar::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int b = w / 5;
    mMenuButton.setBounds(0, 0, b, h);
    mMigrationButton.setBounds(b + 5, 0, b, h);
    mTutoNameLabel.setBounds(b, 0, w - 2 * b, h);
    mSaveButton.setBounds(w - b, 0, b, h);
    mDefineTitleLabel.setBounds(10, 0, 200, h);
    mNameEditor.setBounds(200, 0, 200, h);
    mNameSaveButton.setBounds(400, 0, b, h);
    mNameCancelButton.setBounds(b + 400, 0, b, h);
    mNameExistsLabel.setBounds(10, 0, 200, h);
    mYesButton.setBounds(200, 0, b, h);
    mNoButton.setBounds(b + 200, 0, b, h);
    mDeleteLabel.setBounds(10, 0, 200, h);
}

void TutoEditorToolbar::SetMode(int mode)
{
    mMode = mode > ConfirmDelete ? ConfirmDelete : mode;
    const bool main = mode == Main;
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&mMenuButton, &mTutoNameLabel, &mSaveButton, &mContent.GetStepEditor(),
                                                 &mContent.GetStepList(), &mContent.GetStepListViewport()})
        child->setVisible(main);
    for (juce::Component* child : std::initializer_list<juce::Component*>{&mDefineTitleLabel, &mNameEditor,
                                                                          &mNameSaveButton, &mNameCancelButton})
        child->setVisible(mode == Naming);
    for (juce::Component* child : std::initializer_list<juce::Component*>{&mNoButton, &mYesButton, &mDeleteLabel})
        child->setVisible(mode > Naming);
    // The naming and deleting rows reach past a third of the window.
    mContent.resized();
}

juce::PopupMenu TutoEditorToolbar::BuildMenu() const
{
    juce::PopupMenu load;
    if (mController.mTutoAction != nullptr)
    {
        int id = kLoadFirst;
        for (const std::string& name : mController.mTutoAction->GetTutorialNames())
            load.addItem(id++, juce::String::fromUTF8(name.c_str()));
    }
    juce::PopupMenu menu;
    menu.addItem(kNew, "New");
    menu.addItem(kDuplicate, "Duplicate");
    menu.addSubMenu("Load", load);
    menu.addSeparator();
    menu.addItem(kParse, "Parse Google Docs");
    menu.addSeparator();
    menu.addItem(kDelete, "Delete");
    menu.addItem(kExport, "Export");
    menu.addItem(kExportAll, "Export All");
    menu.addSeparator();
    menu.addItem(kRunTuto, "Run Tuto");
    return menu;
}

void TutoEditorToolbar::MenuItemChosen(int id)
{
    if (id == kNew || id == kDuplicate)
    {
        mMigrationButton.setVisible(false);
        SetMode(Naming);
        mDuplicate = id == kDuplicate;
    }
    else if (id == kDelete)
        SetMode(ConfirmDelete);
    else if (id == kExport || id == kExportAll)
    {
        const bool all = id == kExportAll;
        auto chooser =
            std::make_shared<juce::FileChooser>(all ? "Export all tutorials into: " : "Export current tutorial into: ",
                                                juce::File::getCurrentWorkingDirectory(), "*");
        chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                             [safe = juce::Component::SafePointer<TutoEditorToolbar>(this), chooser,
                              all](const juce::FileChooser& done) {
                                 if (safe == nullptr || done.getResult() == juce::File())
                                     return;
                                 const std::string folder = done.getResult().getFullPathName().toStdString();
                                 if (all)
                                     safe->ExportAllInto(folder);
                                 else
                                     safe->ExportInto(folder);
                             });
    }
    else if (id == kRunTuto)
        mContent.Guarded([this] { mController.SaveAndReplay(); });
    else if (id == kParse)
        OpenParseDialog();
    else if (id >= kLoadFirst)
    {
        const int position = id - kLoadFirst;
        const std::vector<std::string> names = mController.mTutoAction != nullptr
                                                   ? mController.mTutoAction->GetTutorialNames()
                                                   : std::vector<std::string>{};
        if (position >= static_cast<int>(names.size()))
        {
            QUILVANE_LOG_AT("TutoEditor", CLog::kError, "ButtonClicked", "id ", position, " not found");
            return;
        }
        const std::string name = names[static_cast<std::size_t>(position)];
        mContent.Guarded([this, &name] { mController.LoadTutoFromName(name); });
        mTutoNameLabel.setText(juce::String::fromUTF8(name.c_str()), juce::dontSendNotification);
        mSaveButton.setVisible(true);
        mMigrationButton.setVisible(false);
    }
}

void TutoEditorToolbar::SaveNewName()
{
    const std::string name = mNameEditor.getText().toStdString();
    bool created = false;
    try
    {
        mController.CreateTutorial(name, mDuplicate);
        created = true;
    }
    catch (const std::runtime_error& refused)
    {
        // A refused name keeps the naming row: the message replaces the
        // name, or the clash shows over the title until the row closes.
        const std::string why = refused.what();
        if (why == kWrongNameCharacter)
            mNameEditor.setText(kWrongNameCharacter, juce::dontSendNotification);
        else if (why == kNameExists)
        {
            mNameExistsLabel.setVisible(true);
            mNameExistsLabel.toFront(false);
        }
        else
            mContent.ShowMessage(juce::String::fromUTF8(why.c_str()));
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT("TutoEditor", CLog::kError, "TutoEditor", error.what());
        mContent.ShowMessage(juce::String::fromUTF8(error.what()));
    }
    if (!created)
        return;
    mTutoNameLabel.setText(juce::String::fromUTF8(name.c_str()), juce::dontSendNotification);
    mDuplicate = false;
    SetMode(Main);
    mNameExistsLabel.setVisible(false);
}

bool TutoEditorToolbar::DeleteTutorial()
{
    bool deleted = false;
    mContent.Guarded([&] {
        mController.DeleteTutorial();
        mTutoNameLabel.setText({}, juce::dontSendNotification);
        deleted = true;
    });
    SetMode(Main);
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

void TutoEditorToolbar::OpenParseDialog()
{
    mDialog.reset();
    mDialog = std::make_unique<QuilvaneDialog>("TEST", 500, 150, this, true);
    mDialog->SetWindowTitle("Parse Tutorials from Google Docs");
    mDialog->SetDescription(kParseWarning, -1);
    mDialog->AddTextEditor("tuto_id", "Tuto ID", "Tuto ID", 75, 150, AlwaysAccept, true);
    mDialog->AddButton("Parse", [this](QuilvaneDialog* dialog) { return ParseTutorials(dialog); });
    // Shown over the editor, which stays blocked until it closes; the
    // message loop keeps running (the parsing tool pumps it too).
    mDialog->OpenAsync([](int) {});
}

bool TutoEditorToolbar::ParseTutorials(QuilvaneDialog* dialog)
{
    if (dialog == nullptr)
        return false;
    dialog->CollectValues();
    const std::string id = dialog->GetAttributeValue("tuto_id");
    if (id.empty() || mController.mTutoAction == nullptr)
    {
        dialog->SetDescription(kImportInternalError, -1);
        return false;
    }
    const ImportPaths paths = DefaultImportPaths(Resources::GetInstance()->GetProgramDataFolder(),
                                                 mController.mTutoAction->GetFolders().user);
    const ImportResult result =
        ImportTutorials(id, paths, TutoEditorController::MakeTimestamp(), mParseTimeLimitMs, [] {
            if (auto* manager = juce::MessageManager::getInstanceWithoutCreating();
                manager != nullptr && manager->isThisTheMessageThread())
                manager->runDispatchLoopUntil(20);
        });
    dialog->SetDescription(result.message, -1);
    if (result.success && mController.mShared != nullptr)
        // The parsed files are the new tutorials: the edited one is read
        // again from them, never written over them.
        mController.mTutoAction->ReloadTutorials(*mController.mShared);
    return result.success;
}

void TutoEditorToolbar::MigrateAllTutorials()
{
    TutorialAction* action = mController.mTutoAction;
    if (action == nullptr)
        return;
    for (const std::string& name : action->GetTutorialNames())
    {
        QUILVANE_LOG_AT("gui", CLog::kInfo, "Migration", "Start migrating tuto: ", name);
        mContent.Guarded([&] {
            action->LoadTuto(action->GetTutoIdFromName(name));
            mController.LoadTutoFromName(name);
            const std::string read = stlutils::ReadFile(mController.mTutoPath);
            std::string text = read;
            if (text.empty())
            {
                QUILVANE_LOG_AT("gui", CLog::kWarning, "Migration", "Can not read tuto file: ", mController.mTutoPath);
                return;
            }
            mController.AssignZoneParents();
            mController.RewriteZoneElements(text, 0);
            // Each step's zones are rewritten from its own screen element on
            // (a screen without zones may close itself: "</screen>" does not
            // count the screens).
            for (std::size_t i = 1; i < mController.mSteps.size(); ++i)
            {
                action->GoToStep(1);
                mController.SelectStep(std::next(mController.mSteps.begin(), static_cast<std::ptrdiff_t>(i))->id);
                const std::size_t start = ScreenStart(text, i);
                if (start == std::string::npos)
                {
                    QUILVANE_LOG_AT("gui", CLog::kWarning, "Migration", "No screen for step ", i, " in ",
                                    mController.mTutoPath);
                    break;
                }
                mController.AssignZoneParents();
                mController.RewriteZoneElements(text, start);
            }
            action->CloseTuto();
            if (text == read)
                return;
            // An installed tutorial is migrated into the user's copy.
            const std::string target = mController.WritablePath();
            fs::create_directories(fs::path(target).parent_path());
            WriteFileReplacing(target, text);
        });
    }
    QUILVANE_LOG_AT("gui", CLog::kInfo, "Migration", "End migration of all tuto");
    mMigrationButton.setVisible(false);
}

void TutoEditorToolbar::buttonClicked(juce::Button* button)
{
    if (button == &mSaveButton)
        mContent.Guarded([this] { mController.WriteTutoFile(); });
    else if (button == &mYesButton)
        DeleteTutorial();
    else if (button == &mNoButton)
        SetMode(Main);
    else if (button == &mNameSaveButton)
        SaveNewName();
    else if (button == &mNameCancelButton)
    {
        mDuplicate = false;
        SetMode(Main);
        mNameExistsLabel.setVisible(false);
    }
    else if (button == &mMigrationButton)
        MigrateAllTutorials();
    else if (button == &mMenuButton)
        BuildMenu().showMenuAsync(
            juce::PopupMenu::Options().withTargetComponent(&mMenuButton).withMinimumWidth(mMenuButton.getWidth()),
            [safe = juce::Component::SafePointer<TutoEditorToolbar>(this)](int result) {
                if (safe != nullptr)
                    safe->MenuItemChosen(result);
            });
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
    // The naming and deleting rows hide the step list and editor and take the
    // whole width: their buttons start at x 400.
    mToolbar.setBounds(0, 0, mToolbar.GetMode() == TutoEditorToolbar::Main ? w / 3 : w, 30);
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
