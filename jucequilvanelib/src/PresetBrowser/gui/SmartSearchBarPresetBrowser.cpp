#include "PresetBrowser/gui/SmartSearchBarPresetBrowser.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetStepping.h"
#include "PresetBrowser/ActiveFiltersModel.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/gui/SmartSearchBarSupport.h"
#include "PresetBrowser/gui/SearchResultDialog.h"
#include "PresetBrowser/BrowserViewState.h"
#include "Utils/KeyModifiers.h"
#include "Utils/SShared.h"
#include "widgets/lists/ResultList.h"

#include "CException.h"
#include "CLog.h"

#include <set>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using KeyModifiers::NoModifier;

/** The visible children of the strip that can take the focus, in child order. */
std::vector<juce::Component*> VisibleChips(FilterView* strip)
{
    std::vector<juce::Component*> chips;
    if (auto* component = dynamic_cast<juce::Component*>(strip))
        for (juce::Component* child : component->getChildren())
            if (child->isVisible())
                chips.push_back(child);
    return chips;
}
} // namespace

SmartSearchBarPresetBrowser::SmartSearchBarPresetBrowser(const std::string& name, const STextBoxAttribute& attributes,
                                                         juce::Component* reference, IBrowserCore* controller)
    : SmartSearchBar(name, attributes), mFilterValidatedVoid(std::make_unique<DeclarativeUI::SignalOf<void()>>()),
      mFilterValidated(std::make_unique<DeclarativeUI::SignalOf<void(int)>>()),
      mDeleteKeyPressed(std::make_unique<DeclarativeUI::SignalOf<void()>>()), mReference(reference),
      mController(controller)
{
    using namespace DeclarativeUI;
    RegisterSignal("FilterValidatedVoid", e_void_void, mFilterValidatedVoid.get());
    RegisterSignal("FilterValidated", e_void_int, mFilterValidated.get());
    RegisterSignal("DeleteKeyPressed", e_void_void, mDeleteKeyPressed.get());
    // Focusing the bar does not open its editor.
    SetEditOnFocusGained(false);
    UpdateAccessibleText();
}

SmartSearchBarPresetBrowser::~SmartSearchBarPresetBrowser()
{
    mDeleteKeyPressed.reset();
    mFilterValidated.reset();
    mFilterValidatedVoid.reset();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
SmartSearchBarPresetBrowser::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name,
                                           DeclarativeUI::SShared& shared, DeclarativeUI::IUIPresetManager* presets)
{
    IBrowserCore& controller = RequireBrowserCore(presets);
    STextBoxAttribute attributes = GetTextBoxAttribute(element, shared);
    attributes.mEditable = true;
    auto bar = std::make_unique<SmartSearchBarPresetBrowser>(name, attributes, shared.mRootComponent, &controller);
    bar->ReadRefreshDelay(element, shared);
    return bar;
}

void SmartSearchBarPresetBrowser::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    const std::string name = "SearchResultDialog";
    auto* dialog = dynamic_cast<SearchResultDialog*>(DeclarativeUI::GetRequiredComponent(shared, name, "", ""));
    if (dialog == nullptr)
        QUILVANE_THROW("Mandatory component " + name + " has wrong type.");
    mDialog = dialog;
    if (mController != nullptr)
        mActiveFilters = mController->GetActiveFilters().mView;
    if (mReference != nullptr)
    {
        // The bar places the dialog from now on: its first parent's layout no longer does.
        if (auto* parent = dynamic_cast<DeclarativeUI::SmartComponent*>(dialog->getParentComponent()))
            parent->ForgetChildEntry(dialog);
        mReference->addChildComponent(dialog);
    }
    mDialog->SetSearchBar(this);
    LayoutChildren();
}

// ---------------------------------------------------------------- suggestions

void SmartSearchBarPresetBrowser::OnSearchRefreshed()
{
    if (mDialog == nullptr)
        return;
    const std::string text = ADrawable::GetText();
    if (text.empty())
    {
        mDialog->Dismiss();
        return;
    }
    juce::Point<int> corner(0, getHeight());
    if (mReference != nullptr)
        corner = mReference->getLocalPoint(this, corner);
    mDialog->ShowResults(text, corner.x, corner.y, getWidth());
}

void SmartSearchBarPresetBrowser::EmitValidated()
{
    (*mFilterValidated)(1);
    (*mFilterValidated)(0);
    (*mFilterValidatedVoid)();
}

void SmartSearchBarPresetBrowser::OnSearchValidated()
{
    if (mDialog != nullptr && mDialog->IsShown())
    {
        if (SearchResultComponent* chip = mDialog->GetSelectedChip())
        {
            ApplySuggestion(*chip);
            FocusFirstResultRow();
            return;
        }
        mDialog->setVisible(false);
        mDialog->SetShown(false);
    }
    EmitValidated();
    if (mController == nullptr)
        return;
    mController->Stepping().LoadFirstResultRow();
    FocusFirstResultRow();
}

void SmartSearchBarPresetBrowser::ApplySuggestion(SearchResultComponent& chip)
{
    // The record is copied: applying it rebuilds the suggestions, and the chip with them.
    const SearchFilters::Filter filter = chip.GetFilter();
    if (mDialog != nullptr)
    {
        mDialog->ClearSelection();
        mDialog->RefreshItemColours();
        mDialog->setVisible(false);
        mDialog->SetShown(false);
    }
    EmitValidated();
    if (filter.apply)
        filter.apply(filter.value, filter.controller);
    SetTextBoxText("");
    EmitIsEmpty(true);
    timerCallback(kRefreshTimer);
}

void SmartSearchBarPresetBrowser::FocusFirstResultRow()
{
    if (mController == nullptr)
        return;
    if (ResultList* list = FindPresetResultList(mController))
        FocusFirstRow(*mController, *list);
}

// ---------------------------------------------------------------- spoken texts

std::string SmartSearchBarPresetBrowser::GetActiveFiltersText() const
{
    if (mActiveFilters == nullptr)
        return "Currently no active filters.";
    const std::vector<std::string> values = mActiveFilters->GetValues();
    const std::set<std::string> texts(values.begin(), values.end());
    if (texts.empty())
        return std::string("Currently ") + " no active filters.";
    std::string text = "Currently " + std::to_string(texts.size()) + " Active filters : ";
    for (const std::string& value : texts)
        text += value + ", ";
    return text;
}

std::string SmartSearchBarPresetBrowser::GetAccessibleText() const
{
    const std::string text = ADrawable::GetText();
    std::string spoken = "Search editor, " + GetActiveFiltersText();
    if (text.empty())
        return spoken + " Type in to search presets then press Enter to apply filter, use arrow keys to select "
                        "filters or tab to exit the editor. ";
    return spoken + " Press Enter to filter by current name : " + text +
           ", type in to change it, use arrow keys to select filters or tab to exit the editor. ";
}

void SmartSearchBarPresetBrowser::UpdateAccessibleText()
{
    SetEditorDescription(GetAccessibleText());
}

void SmartSearchBarPresetBrowser::EncodeText()
{
    SmartSearchBar::EncodeText();
    UpdateAccessibleText();
}

// ---------------------------------------------------------------- mouse and focus

void SmartSearchBarPresetBrowser::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("SmartSearchBarPresetBrowser::mouseDown", [&] {
        if (!ADrawable::GetText().empty())
            OnSearchRefreshed();
    });
    SmartSearchBar::mouseDown(event);
}

void SmartSearchBarPresetBrowser::focusLost(FocusChangeType /*cause*/)
{
    DeclarativeUI::RunGuarded("SmartSearchBarPresetBrowser::focusLost", [&] {
        if (HasEditor() && juce::Component::getCurrentlyFocusedComponent() == FindEditor())
            OnSearchRefreshed();
    });
}

void SmartSearchBarPresetBrowser::focusGained(FocusChangeType cause)
{
    if (mDialog != nullptr && mDialog->isVisible())
        mDialog->Dismiss();
    setTitle("Preset Searchbar : " + GetActiveFiltersText());
    setDescription({});
    setHelpText({});
    UpdateAccessibleText();
    SmartSearchBar::focusGained(cause);
}

void SmartSearchBarPresetBrowser::SetValidateOnFocusLost(bool validate)
{
    if (validate && mDialog != nullptr && mDialog->isVisible())
        mDialog->Dismiss();
    SmartSearchBar::SetValidateOnFocusLost(validate);
}

void SmartSearchBarPresetBrowser::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (mDialog != nullptr)
    {
        if (mDialog->HasSelection())
        {
            mDialog->ClearSelection();
            mDialog->RefreshItemColours();
        }
        mDialog->setVisible(false);
        mDialog->SetShown(false);
    }
    StartEditing();
    SmartSearchBar::textEditorEscapeKeyPressed(editor);
}

// ---------------------------------------------------------------- keys

bool SmartSearchBarPresetBrowser::FocusChip(bool first)
{
    const std::vector<juce::Component*> chips = VisibleChips(mActiveFilters);
    if (chips.empty())
    {
        if (mController != nullptr)
            mController->View().Announce("No active filter");
        return false;
    }
    juce::Component* chip = first ? chips.front() : chips.back();
    chip->setWantsKeyboardFocus(true);
    chip->grabKeyboardFocus();
    return true;
}

bool SmartSearchBarPresetBrowser::HandleKeyPress(const juce::KeyPress& key)
{
    return GuardedKey("SmartSearchBarPresetBrowser::keyPressed", [&] { return HandleKey(key); });
}

bool SmartSearchBarPresetBrowser::HandleKey(const juce::KeyPress& key)
{
    if (mController == nullptr || mDialog == nullptr || FindPresetResultList(mController) == nullptr)
    {
        CLog::LogParts("gui", CLog::kError, "Missing components in SmartSearchBarPresetBrowser::keyPressed.");
        return false;
    }
    const int code = key.getKeyCode();
    const bool plain = NoModifier(key);
    if (!IsEditorFocused())
    {
        if (code == juce::KeyPress::returnKey && plain)
        {
            StartEditing();
            return true;
        }
        if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
        {
            (*mDeleteKeyPressed)();
            return true;
        }
        if ((code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) && plain)
        {
            FocusChip(code == juce::KeyPress::rightKey);
            return true;
        }
        return HandleCommonKey(key);
    }
    juce::TextEditor& editor = Editor();
    const int caret = editor.getCaretPosition();
    const int length = editor.getTotalNumChars();
    if (plain && code == juce::KeyPress::leftKey && caret == 0)
        FocusChip(false);
    else if (plain && code == juce::KeyPress::rightKey && caret >= length - 1)
        FocusChip(true);
    if (code == juce::KeyPress::tabKey)
    {
        editor.giveAwayKeyboardFocus();
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
        return true;
    }
    return HandleCommonKey(key);
}

bool SmartSearchBarPresetBrowser::HandleCommonKey(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (NoModifier(key))
    {
        if (code == juce::KeyPress::escapeKey && mDialog->IsShown())
        {
            mDialog->Dismiss();
            StartEditing();
            return true;
        }
        if (code == juce::KeyPress::upKey)
            return true;
        if (code == juce::KeyPress::downKey)
        {
            if (mDialog->IsShown())
                mDialog->SelectNextSection();
            else if (IsEditorFocused())
                mController->View().Announce("No filter found");
            return true;
        }
    }
    return SmartSearchBar::HandleKeyPress(key);
}
} // namespace Quilvane::JuceQuilvaneLib
