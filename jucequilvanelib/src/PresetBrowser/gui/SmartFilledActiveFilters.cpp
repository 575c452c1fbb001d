#include "PresetBrowser/gui/SmartFilledActiveFilters.h"

#include "PresetBrowser/gui/EditableButton.h"

#include "DeclarativeUI/GuardedCall.h"
#include "PresetBrowser/ActiveFiltersModel.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Utils/AFont.h"

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<DeclarativeUI::SmartComponent>
ActiveFiltersComponent::CreateActiveFiltersComponent(const rapidxml::xml_node<>* element, const std::string& name,
                                                     DeclarativeUI::SShared& shared)
{
    return std::make_unique<ActiveFiltersComponent>(name, ReadFilledComponentData(element, shared));
}

ActiveFiltersComponent::ActiveFiltersComponent(const std::string& name, const SFilledComponentData& data)
    : SimpleFilledComponent(name, data)
{
    mHelpSuffix = kChipHelp;
}

ActiveFiltersComponent::~ActiveFiltersComponent()
{
    if (mActiveFilters != nullptr && mActiveFilters->mView == this)
        mActiveFilters->mView = nullptr;
}

bool ActiveFiltersComponent::IsItemSelected(const std::string& /*name*/) const
{
    return true;
}

IPresetBrowserView* ActiveFiltersComponent::BrowserView() const
{
    if (mActiveFilters == nullptr || mActiveFilters->mOwner == nullptr)
        return nullptr;
    return mActiveFilters->mOwner->mBrowserView;
}

void ActiveFiltersComponent::SetupItem(EditableButton& chip, const std::string& /*name*/, bool /*selected*/,
                                       bool /*available*/)
{
    chip.SetToggleState(false);
    const bool last = LastElement() == &chip;
    if (last)
    {
        chip.SetTextColour(GetGridTextColour());
        if (mShownCount == 1)
            chip.setVisible(false);
        return;
    }
    chip.SetTextColour(IsSet(mData.mTitleTextColour) ? mData.mTitleTextColour : GetGridTextColour());
    if (!mData.mCross || chip.GetDeleteButton() != nullptr)
        return;
    auto cross = std::make_unique<Button>(chip.GetName() + " delete", false);
    cross->setInterceptsMouseClicks(false, false);
    cross->SetFont(AFont::GetInstance()->LoadTypeface("Quilvane.ttf"));
    cross->SetTextColour(mData.mTextColourActive);
    cross->SetText(kCrossGlyph);
    chip.SetDeleteButton(std::move(cross));
    chip.repaint();
}

void ActiveFiltersComponent::Reorganize()
{
    SimpleFilledComponent::Reorganize();
    if (mShownCount == 1 && LastElement() != nullptr)
        LastElement()->setVisible(false);
}

void ActiveFiltersComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr)
        return;
    if (LastElement() != nullptr && component == LastElement())
    {
        EmitVoid("LastAdditionalElementClicked");
        return;
    }
    auto* chip = dynamic_cast<EditableButton*>(component);
    if (chip == nullptr || mItems.empty() || mActiveFilters == nullptr)
        return;
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i]->GetFullText() == chip->GetFullText() && mItems[i]->getPosition() == chip->getPosition())
        {
            mActiveFilters->RemoveAt(i, true);
            return;
        }
}

bool ActiveFiltersComponent::keyPressed(const juce::KeyPress& key)
{
    bool handled = false;
    DeclarativeUI::RunGuarded("ActiveFiltersComponent key", [&] {
        const int code = key.getKeyCode();
        const juce::ModifierKeys mods = key.getModifiers();
        const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
        const bool atStart = plain && code == juce::KeyPress::leftKey && mFocusedIndex == 0;
        const bool atEnd =
            plain && code == juce::KeyPress::rightKey && mShownCount > 0 && mFocusedIndex == mShownCount - 1;
        if (code == juce::KeyPress::tabKey || atStart || atEnd)
        {
            if (IPresetBrowserView* view = BrowserView())
            {
                view->CloseFilterPanels();
                view->FocusSearchBar(code != juce::KeyPress::tabKey);
            }
            handled = true;
            return;
        }
        handled = SimpleFilledComponent::keyPressed(key);
    });
    return handled;
}

void ActiveFiltersComponent::OnItemFocusGained(juce::Component* component)
{
    auto* chip = dynamic_cast<EditableButton*>(component);
    if (chip == nullptr || mActiveFilters == nullptr)
        return;
    chip->SetHighlighted(true);
    chip->repaint();
}

void ActiveFiltersComponent::OnItemFocusLost(juce::Component* component)
{
    auto* chip = dynamic_cast<EditableButton*>(component);
    if (chip == nullptr || mActiveFilters == nullptr)
        return;
    chip->SetHighlighted(false);
    chip->repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
