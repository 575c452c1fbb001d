#include "PresetBrowser/gui/SmartFilledActiveFilters.h"

#include "PresetBrowser/gui/EditableButton.h"

#include "DeclarativeUI/GuardedCall.h"
#include "PresetBrowser/ActiveFiltersModel.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/BrowserViewState.h"
#include "Utils/AFont.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
ChipCross::ChipCross(const std::string& name) : Button(name, false)
{
    setInterceptsMouseClicks(false, false);
}

void ChipCross::SetTextSize(float size)
{
    mTextSize = size;
    FitGlyph();
}

void ChipCross::resized()
{
    Button::resized();
    FitGlyph();
}

void ChipCross::FitGlyph()
{
    if (mTextSize <= 0.0f || getWidth() <= 0 || getHeight() <= 0)
        return;
    const float height =
        std::clamp(mTextSize * static_cast<float>(getWidth()) / 2.0f * static_cast<float>(getHeight()), 0.1f, 10000.0f);
    juce::Font font = GetFont();
    if (font.getHeight() < height || font.getHeight() > height)
        SetFont(font.withHeight(height));
}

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
    return mActiveFilters->mOwner->View().GetBrowserView();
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
    auto cross = std::make_unique<ChipCross>(chip.GetName() + " delete");
    cross->SetFont(AFont::GetInstance()->LoadTypeface("Quilvane.ttf"));
    cross->SetTextColour(mData.mTextColourActive);
    cross->SetText(kCrossGlyph);
    ChipCross& placed = *cross;
    chip.SetDeleteButton(std::move(cross));
    // The chip's setting fills its height; the cross's glyph takes 0.6 of that
    // scale, measured on the cross's own width.
    const auto positive = [](int width) { return width > 0 ? static_cast<float>(width) : 1.0f; };
    chip.SetTextSize(chip.getWidth() > 0 ? 2.0f / static_cast<float>(chip.getWidth()) : 2.0f);
    chip.FitTextFont();
    placed.SetTextSize(0.6f * chip.GetTextSize() * positive(chip.getWidth()) / positive(placed.getWidth()));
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
        mGridSignals.EmitVoid("LastAdditionalElementClicked");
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
