// The parameter-name field and its pop-up of suggestions.

#include "sounddesign/TypeaheadEditor.h"

#include "sounddesign/SoundDesignerModeController.h"

#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cctype>
#include <locale>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
std::string LowerCasedText(const std::string& text)
{
    const std::locale global;
    std::string lower = text;
    for (char& c : lower)
        c = std::tolower(c, global);
    return lower;
}
} // namespace

TypeaheadPopupMenu::TypeaheadPopupMenu(const std::string& notice) : mNotice(notice)
{
    mListBox.setModel(this);
    mListBox.setColour(juce::ListBox::backgroundColourId, juce::Colour(0x00000000));
    addAndMakeVisible(mListBox);
}

void TypeaheadPopupMenu::paint(juce::Graphics& /*g*/)
{
}

void TypeaheadPopupMenu::resized()
{
    mListBox.setBounds(getLocalBounds());
}

int TypeaheadPopupMenu::getNumRows()
{
    return static_cast<int>(mRows.size());
}

void TypeaheadPopupMenu::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= getNumRows())
        return;
    const juce::Colour white(0xffffffff);
    const juce::Colour black(0xff000000);
    g.fillAll(selected ? white : black);
    g.setColour(selected ? black : white);
    g.drawText(juce::String::fromUTF8(mRows[static_cast<std::size_t>(row)].c_str()), 0, 0, width, height,
               juce::Justification::centredLeft, true);
}

void TypeaheadPopupMenu::listBoxItemClicked(int row, const juce::MouseEvent& /*event*/)
{
    if (row < 0 || row >= getNumRows() || mRows[static_cast<std::size_t>(row)] == mNotice)
        return;
    if (mChoose)
        mChoose(mRows[static_cast<std::size_t>(row)]);
}

void TypeaheadPopupMenu::returnKeyPressed(int row)
{
    if (row >= 0 && row < getNumRows() && mChoose)
        mChoose(mRows[static_cast<std::size_t>(row)]);
}

TypeaheadEditor::TypeaheadEditor(SoundDesignerModeController* controller) : mController(controller)
{
    mController->AddObserver(this);
    addAndMakeVisible(mTextField);
    mTextField.addListener(this);
    mTextField.addMouseListener(this, true);
    mTextField.addKeyListener(this);
    mTextField.setTextToShowWhenEmpty("Parameters", juce::Colour(0xffffffff));
}

TypeaheadEditor::~TypeaheadEditor()
{
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    stopTimer();
}

void TypeaheadEditor::resized()
{
    mTextField.setBounds(getLocalBounds());
}

void TypeaheadEditor::textEditorTextChanged(juce::TextEditor& /*editor*/)
{
    ShowMenu();
}

void TypeaheadEditor::mouseDown(const juce::MouseEvent& event)
{
    if (mController->mInstrumentCheckPassed)
    {
        mController->SetStatusWithoutDisplay("Retrieving parameters", StatusKind::Warning);
        mParameterNames.clear();
        IPresetManager& manager = mController->mPresetManager;
        for (const std::uint32_t id : manager.GetPartParameterIds(mPartSelector))
            mParameterNames.push_back(manager.GetParameterName(id));
        ShowMenu();
    }
    else
    {
        mParameterNames.push_back(mNotice);
        mController->SetStatus(mNotice, StatusKind::Error);
        mController->StartStatusDisplay();
    }
    // A press inside the field keeps the pop-up; any other press closes it.
    if (isParentOf(event.eventComponent))
        return;
    ClosePopup();
}

void TypeaheadEditor::ShowMenu()
{
    mSuggestions.clear();
    const std::string typed = LowerCasedText(mTextField.getText().toStdString());
    for (const std::string& name : mParameterNames)
        if (typed.empty() || LowerCasedText(name).find(typed) != std::string::npos)
            mSuggestions.push_back(name);
    if (mSuggestions.empty())
    {
        ClosePopup();
        return;
    }
    if (mPopup == nullptr)
    {
        mPopup = std::make_unique<TypeaheadPopupMenu>(mNotice);
        mPopup->setAlwaysOnTop(true);
        mPopup->setOpaque(true);
        mPopup->mListBox.setVisible(true);
        mPopup->addToDesktop(juce::ComponentPeer::windowIsTemporary, nullptr);
        mPopup->setVisible(true);
        mPopup->mChoose = [this](const std::string& text) { Choose(text); };
        mPopup->addKeyListener(this);
        juce::Desktop::getInstance().addGlobalMouseListener(this);
        startTimer(200);
    }
    const juce::Point<int> origin = mTextField.getScreenPosition();
    const int rows = std::min(static_cast<int>(mSuggestions.size()), kMaxVisibleRows);
    mPopup->setBounds(origin.x, origin.y + getHeight(), static_cast<int>(getWidth() * 2.5),
                      mPopup->mListBox.getRowHeight() * rows);
    mPopup->mRows = mSuggestions;
    mPopup->mListBox.updateContent();
}

void TypeaheadEditor::Choose(const std::string& text)
{
    mTextField.setText(juce::String::fromUTF8(text.c_str()), juce::dontSendNotification);
    mPopup.reset();
}

void TypeaheadEditor::ClosePopup()
{
    mPopup.reset();
    stopTimer();
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

bool TypeaheadEditor::IsInsidePopup(const juce::Component* component) const
{
    return mPopup != nullptr && component != nullptr && (component == mPopup.get() || mPopup->isParentOf(component));
}

bool TypeaheadEditor::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    if (origin == &mTextField)
    {
        const juce::ModifierKeys modifiers = key.getModifiers();
        if (key.getKeyCode() != juce::KeyPress::downKey || modifiers.isShiftDown() || modifiers.isCtrlDown() ||
            modifiers.isAltDown() || modifiers.isCommandDown())
            return false;
        if (mPopup != nullptr)
        {
            mPopup->toFront(true);
            mPopup->mListBox.grabKeyboardFocus();
            mPopup->mListBox.selectRow(0);
        }
        return true;
    }
    if (IsInsidePopup(origin))
    {
        mTextField.toFront(true);
        mTextField.grabKeyboardFocus();
        return mTextField.keyPressed(key);
    }
    return false;
}

void TypeaheadEditor::timerCallback()
{
    if (!juce::Process::isForegroundProcess())
    {
        ClosePopup();
        return;
    }
    const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && (focused == this || isParentOf(focused)))
        return;
    if (IsInsidePopup(focused))
        return;
    ClosePopup();
}

void TypeaheadEditor::focusLost(FocusChangeType /*cause*/)
{
    if (mPopup != nullptr && !IsInsidePopup(juce::Component::getCurrentlyFocusedComponent()))
        mPopup.reset();
}

void TypeaheadEditor::OnTaskFinished(const std::int32_t& tab)
{
    if (tab != 1 || !mController->mInstrumentCheckPassed)
        return;
    const std::vector<PresetDataId> presets = mController->CollectPresetsToProcess();
    if (presets.empty())
        return;
    PresetBrowserController& browser = mController->RequireBrowserController();
    const std::string path = browser.GetPresetPathByIdentity(presets.front(), true);
    if (presets.front().name != mController->mPresetManager.GetCurrentPresetIdentity().id.name)
        browser.Stepping().LoadPresetFromPath(0, 0, path, 3);
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
