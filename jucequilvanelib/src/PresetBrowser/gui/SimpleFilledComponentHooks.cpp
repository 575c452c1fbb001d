// What a filter grid does for the filter list model it shows: redraws one
// item, shows or hides itself as its list is enabled, names the text of an
// item, and shows a selection other than its model's.

#include "PresetBrowser/gui/EditableButton.h"
#include "PresetBrowser/gui/SimpleFilledComponent.h"
#include "PresetBrowser/gui/SmartFilledComponent.h"

namespace Quilvane::JuceQuilvaneLib
{
void SimpleFilledComponent::RefreshValue(std::int32_t index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < mItems.size())
        RefreshItem(static_cast<std::size_t>(index));
}

void SimpleFilledComponent::ShowListState(bool shown, bool visible, bool selectedOnly)
{
    setVisible(shown);
    setVisible(visible);
    SetShowSelectedOnly(selectedOnly);
    for (std::size_t i = 0; i < mItems.size(); ++i)
        RefreshItem(i);
    Reorganize();
}

std::string SimpleFilledComponent::GetItemText(const juce::Component* item) const
{
    const std::int32_t index = IndexOfItem(item);
    return index < 0 ? std::string() : mItems[static_cast<std::size_t>(index)]->GetFullText();
}

void SmartFilledComponent::ShowSelection(const std::vector<std::string>& names)
{
    mShownSelection = std::set<std::string>(names.begin(), names.end());
    for (std::size_t i = 0; i < GetShownCount(); ++i)
        RefreshItem(i);
}
} // namespace Quilvane::JuceQuilvaneLib
