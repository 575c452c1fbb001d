#include "PresetBrowser/gui/EditableButton.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
EditableButton::EditableButton(const std::string& name, bool editable) : Button(name, true), mEditable(editable)
{
}

EditableButton::~EditableButton()
{
    if (mDeleteButton != nullptr)
        removeChildComponent(mDeleteButton.get());
}

void EditableButton::SetText(const std::string& text)
{
    mInSetText = true;
    mFullText = text;
    std::string shown = text;
    if (mMaxDisplayLength > 0 && static_cast<std::size_t>(mMaxDisplayLength) < text.size() && mMaxDisplayLength >= 4)
        shown = text.substr(0, static_cast<std::size_t>(mMaxDisplayLength - 4)) + "..." + text.substr(text.size() - 4);
    Button::SetText(shown);
    mInSetText = false;
}

std::string EditableButton::GetDisplayedText() const
{
    return const_cast<EditableButton*>(this)->GetDrawable().GetText();
}

std::string EditableButton::GetFullText() const
{
    if (mMaxDisplayLength > 0 && !mInSetText)
        return mFullText;
    return GetDisplayedText();
}

void EditableButton::SetDeleteButton(std::unique_ptr<Button> button)
{
    if (mDeleteButton != nullptr)
        removeChildComponent(mDeleteButton.get());
    mDeleteButton = std::move(button);
    if (mDeleteButton != nullptr)
        addAndMakeVisible(*mDeleteButton);
    LayoutChildren();
}

bool EditableButton::hitTest(int x, int y)
{
    return juce::Component::hitTest(x, y);
}

void EditableButton::LayoutChildren()
{
    Button::LayoutChildren();
    if (mDeleteButton == nullptr)
        return;
    const int size = getHeight() * 3 / 4;
    const int margin = std::max(0, (getHeight() - size) / 2);
    mDeleteButton->setBounds(getWidth() - static_cast<int>(size * 1.2) - margin, margin + 1, size, size);
}

void EditableButton::resized()
{
    Button::resized();
    if (mDeleteButton != nullptr)
        LayoutChildren();
}
} // namespace Quilvane::JuceQuilvaneLib
