#include "PresetBrowser/gui/EditableButton.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "PresetBrowser/gui/SmartSearchBarCharacters.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/text/TextBox.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
EditableButton::EditableButton(const std::string& name, bool editable)
    : Button(name, true), MouseEnterGroup(static_cast<juce::Component&>(*this)), mEditable(editable)
{
}

EditableButton::~EditableButton()
{
    mDeleteButton.reset();
    if (mEditor != nullptr)
    {
        mEditor->RemoveEditorListener(this);
        removeChildComponent(mEditor.get());
        mEditor.reset();
    }
}

std::unique_ptr<DeclarativeUI::SmartComponent> EditableButton::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const ButtonToggleAttributes attributes = GetToggleAttribute(element, style, shared);
    const bool editable = XMLUtils::GetBoolAttribute("editable", element, style, shared, false);
    auto button = std::make_unique<EditableButton>(name, editable);
    button->SetToggleAttributes(attributes);
    button->GetDrawable().GetBorder().SetColour(juce::Colour(kUnsetColour));
    button->repaint();
    button->SetMaxEditLength(kNameMaxLength);
    button->SetAllowedCharacters(kNameCharacters);
    if (XMLUtils::FindAttributeWithFallback("respect-text-display", element, style) != nullptr)
        button->SetRespectTextDisplay(
            XMLUtils::GetBoolAttribute("respect-text-display", element, style, shared, false));
    return button;
}

// ---------------------------------------------------------------- the label

void EditableButton::SetText(std::string_view text)
{
    mInSetText = true;
    if (mMaxDisplayLength <= 0)
        Button::SetText(text);
    else
    {
        mFullText = std::string(text);
        const auto maximum = static_cast<std::size_t>(mMaxDisplayLength);
        // Lengths of 1 to 3 cannot keep the last 4 bytes: they show the whole text.
        if (maximum >= text.size() || maximum < 4)
            Button::SetText(text);
        else
            Button::SetText(std::string(text.substr(0, maximum - 4)) + "..." +
                            std::string(text.substr(text.size() - 4)));
    }
    mInSetText = false;
}

std::string EditableButton::GetDisplayedText() const
{
    return ADrawable::GetText();
}

std::string EditableButton::GetFullText() const
{
    if (mMaxDisplayLength > 0 && !mInSetText)
        return mFullText;
    return ADrawable::GetText();
}

// ---------------------------------------------------------------- editing

bool EditableButton::IsEditing() const
{
    return mEditor != nullptr && mEditor->isVisible();
}

void EditableButton::StopEditing()
{
    if (IsEditing())
        EndEdit();
}

bool EditableButton::hitTest(int x, int y)
{
    return juce::Component::hitTest(x, y);
}

int EditableButton::TextLeft()
{
    return static_cast<int>(std::floor(GetDrawable().GetTextPart().GetPartRect().getX()));
}

void EditableButton::CreateEditor()
{
    TextBox::STextBoxAttribute attributes;
    attributes.mEditable = mEditable;
    // Typing does not commit: only Return or a loss of focus does.
    attributes.mImmediateTextUpdate = false;
    mEditor = std::make_unique<TextBox>(GetName() + "_textEditor", attributes);
    mEditor->setEnabled(false);
    mEditor->setVisible(false);
    mEditor->SetFont(GetFont());
    const juce::Colour text = GetTextColour();
    mEditor->SetEditorColour(juce::TextEditor::highlightColourId, text);
    mEditor->SetEditorColour(juce::TextEditor::highlightedTextColourId, text.contrasting(0.8f));
    mEditor->SetColours(text, GetBackgroundColour());
    mEditor->SetInputRestriction(mMaxEditLength, mAllowedCharacters);
    addChildComponent(mEditor.get());
    mEditor->AddEditorListener(this);
    LayoutChildren();
}

void EditableButton::OpenEditor()
{
    if (!mRespectTextDisplay && GetDrawable().IsTextDisplayed())
    {
        GetDrawable().SetTextDisplayed(false);
        repaint();
    }
    if (mEditor == nullptr)
        CreateEditor();
    mEditor->setEnabled(true);
    mEditor->setVisible(true);
    const int left = TextLeft();
    mEditor->setBounds(left, 0, std::max(0, getWidth() - left), getHeight());
    mEditor->SetEditingState(true);
    mEditor->SetTextColour(GetTextColour());
    mEditor->StartEditing();
    repaint();
}

void EditableButton::CommitEdit()
{
    SetText(mEditor->GetDrawable().GetText());
    EndEdit();
    SetToggleState(false);
}

void EditableButton::EndEdit()
{
    if (mRespectTextDisplay)
    {
        if (!GetDrawable().IsTextDisplayed())
            SetText("");
    }
    else if (!GetDrawable().IsTextDisplayed())
    {
        GetDrawable().SetTextDisplayed(true);
        repaint();
    }
    if (mEditor != nullptr)
    {
        mEditor->setEnabled(false);
        mEditor->setVisible(false);
        mEditor->SetTextBoxText("");
        mEditor->SetEditingState(false);
    }
    LayoutChildren();
    repaint();
}

void EditableButton::textEditorTextChanged(juce::TextEditor& /*editor*/)
{
}

void EditableButton::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (mEditor == nullptr || !mEditor->isVisible())
        return;
    // This button hears the editor before the box does: the box's own handling runs first here.
    mEditor->TextBox::textEditorReturnKeyPressed(editor);
    CommitEdit();
}

void EditableButton::textEditorFocusLost(juce::TextEditor& editor)
{
    if (mEditor == nullptr || !mEditor->isVisible())
        return;
    mEditor->TextBox::textEditorFocusLost(editor);
    CommitEdit();
}

void EditableButton::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (mEditor == nullptr || !mEditor->isVisible())
        return;
    mEditor->TextBox::textEditorEscapeKeyPressed(editor);
    EndEdit();
    SetToggleState(false);
}

// ---------------------------------------------------------------- mouse

void EditableButton::mouseUp(const juce::MouseEvent& event)
{
    Button::mouseUp(event);
    // A press dragged off the button is no click.
    if (!mEditable || !isEnabled() || !getLocalBounds().contains(event.getPosition()))
        return;
    OpenEditor();
}

void EditableButton::mouseExit(const juce::MouseEvent& event)
{
    // Onto a child (the delete button) the group is still under the pointer: keep the hover look.
    if (isMouseOver(true))
        repaint();
    Button::mouseExit(event);
}

void EditableButton::OnMouseEnterGroup(const juce::MouseEvent& event)
{
    if (mDeleteButton != nullptr)
    {
        if (mDeleteButtonOnHoverOnly)
            mDeleteButton->setVisible(true);
        repaint();
    }
    Button::mouseEnter(event);
}

void EditableButton::OnMouseExitGroup(const juce::MouseEvent& event)
{
    if (mDeleteButton != nullptr && mDeleteButtonOnHoverOnly)
        mDeleteButton->setVisible(false);
    repaint();
    Button::mouseExit(event);
}

// ---------------------------------------------------------------- layout

void EditableButton::SetDeleteButton(std::unique_ptr<Button> button)
{
    if (mDeleteButton != nullptr)
        removeChildComponent(mDeleteButton.get());
    mDeleteButton = std::move(button);
    if (mDeleteButton != nullptr)
    {
        mDeleteButton->setVisible(!mDeleteButtonOnHoverOnly || isMouseOver(true));
        addChildComponent(mDeleteButton.get());
    }
    LayoutChildren();
}

void EditableButton::SetDeleteButtonOnHoverOnly(bool on)
{
    mDeleteButtonOnHoverOnly = on;
    if (mDeleteButton != nullptr)
        mDeleteButton->setVisible(!on || isMouseOver(true));
}

void EditableButton::resized()
{
    Button::resized();
    LayoutChildren();
}

void EditableButton::AddItemDrawable(std::unique_ptr<IDrawable> drawable)
{
    if (drawable == nullptr)
        return;
    drawable->SetRepaintHandler(nullptr);
    drawable->SetContext(GetDrawable().GetContext());
    drawable->SetArea(getLocalBounds().toFloat());
    mItemDrawables.push_back(std::move(drawable));
    repaint();
}

void EditableButton::paint(juce::Graphics& g)
{
    Button::paint(g);
    for (const auto& drawable : mItemDrawables)
        drawable->Paint(g);
}

void EditableButton::LayoutChildren()
{
    Button::LayoutChildren();
    for (const auto& drawable : mItemDrawables)
    {
        drawable->SetContext(GetDrawable().GetContext());
        drawable->SetArea(getLocalBounds().toFloat());
    }
    FitTextFont();
    const int height = getHeight();
    const int icon = mIconSize == -1 ? height * 3 / 4 : mIconSize;
    const int margin = std::max(0, (height - icon) / 2);
    if (mEditor != nullptr)
    {
        const int left = TextLeft();
        mEditor->setBounds(left, 0, std::max(0, getWidth() - left), height);
    }
    if (mDeleteButton != nullptr)
        mDeleteButton->setBounds(getWidth() - static_cast<int>(icon * 1.2) - margin, margin + 1, icon, icon);
    repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
