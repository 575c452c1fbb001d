#include "PresetBrowser/gui/PresetsResultListHeader.h"

#include "CException.h"
#include "DeclarativeUI/SignalType.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "widgets/buttons/Button.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
SResultListInfos WithoutTitle(SResultListInfos infos)
{
    infos.mDisplayTitle = false;
    return infos;
}

SResultListColumn Column(std::vector<std::string> keys, float width, float inset, int justification)
{
    SResultListColumn column;
    column.mOptions = std::move(keys);
    column.mOptionIndex = 0;
    column.mTitle = column.mOptions.front();
    column.mRelativeWidth = width;
    column.mRelativeInset = inset;
    column.mJustification = justification;
    return column;
}
} // namespace

PresetsResultListHeader::PresetsResultListHeader(const std::string& name, const SResultListInfos& infos)
    : ResultListHeader(name, WithoutTitle(infos)), mPaddingX(infos.mPaddingX)
{
    RegisterSignal("NumSelectedText", DeclarativeUI::e_void_string, &mNumSelectedText);
    RegisterSignal("NumSelectedShowResultsText", DeclarativeUI::e_void_string, &mNumSelectedShowResultsText);
}

PresetsResultListHeader::~PresetsResultListHeader()
{
    for (Button* button : {mFavoritesButton, mFeaturedButton})
        if (button != nullptr && mComponents.count(button) != 0)
        {
            button->RemoveListener(static_cast<ISmartComponentListener*>(this));
            mComponents.erase(button);
        }
}

void PresetsResultListHeader::AddListener(ResultListHeader::IListener* listener)
{
    ResultListHeader::AddListener(listener);
    if (auto* own = dynamic_cast<IListener*>(listener))
        if (std::find(mOwnListeners.begin(), mOwnListeners.end(), own) == mOwnListeners.end())
            mOwnListeners.push_back(own);
}

void PresetsResultListHeader::RemoveListener(ResultListHeader::IListener* listener)
{
    ResultListHeader::RemoveListener(listener);
    mOwnListeners.erase(std::remove(mOwnListeners.begin(), mOwnListeners.end(), listener), mOwnListeners.end());
}

void PresetsResultListHeader::SetTwoColumns(bool on)
{
    std::vector<SResultListColumn>& columns = GetColumns();
    const int left = juce::Justification::centredLeft;
    const int right = juce::Justification::centredRight;
    const SResultListColumn name = on ? Column({"NAME"}, 0.61f, 0.07f, left) : Column({"NAME"}, 0.36f, 0.067f, left);
    const SResultListColumn type = on ? Column({"TYPE"}, 0.42f, 0.08f, right) : Column({"TYPE"}, 0.3f, 0.021f, left);
    columns.resize(on ? 2 : 3);
    columns[0] = name;
    columns[1] = type;
    if (!on)
    {
        // An effect has no bank to show in place of its designer.
        const bool effectProduct = InstrumentCatalog::GetCategoryCode(101) == InstrumentCatalog::kEffectCategory;
        columns[2] =
            Column(effectProduct ? std::vector<std::string>{"DESIGNER"} : std::vector<std::string>{"DESIGNER", "BANK"},
                   0.3f, 0.046f, left);
    }
    mTwoColumns = on;
}

std::string PresetsResultListHeader::CountText(std::size_t count)
{
    // An empty list says so in words.
    return count == 0 ? std::string("No presets") : std::to_string(count) + " preset" + (count >= 2 ? "s" : "");
}

void PresetsResultListHeader::SetCounts(std::size_t selected, std::size_t results)
{
    mCountText = CountText(results);
    if (selected >= 2)
        mCountText += " ( " + std::to_string(selected) + " selected )";
    SetInfoText(mCountText);
    mNumSelectedText(mCountText);
    mNumSelectedShowResultsText("Show results (" + std::to_string(results) + ")");
    repaint();
}

void PresetsResultListHeader::ResetColumns(int thirdColumnKey)
{
    std::vector<SResultListColumn>& columns = GetColumns();
    if (columns.size() < 2)
        return;
    for (std::size_t i = 0; i < 2; ++i)
    {
        columns[i].mOptionIndex = 0;
        columns[i].mTitle = columns[i].mOptions.empty() ? std::string() : columns[i].mOptions.front();
        if (Button* sort = GetSortButton(i))
            sort->SetToggleState(false);
    }
    if (thirdColumnKey != -1)
    {
        if (columns.size() >= 3 && !columns[2].mOptions.empty())
        {
            SResultListColumn& third = columns[2];
            const bool valid = thirdColumnKey >= 0 && static_cast<std::size_t>(thirdColumnKey) < third.mOptions.size();
            third.mOptionIndex = valid ? static_cast<std::size_t>(thirdColumnKey) : 0;
            third.mTitle = third.mOptions[third.mOptionIndex];
        }
        const auto listeners = mOwnListeners;
        for (IListener* listener : listeners)
            listener->OnColumnOptionSelected(2, static_cast<std::size_t>(thirdColumnKey), false);
    }
    if (columns.size() >= 3)
        if (Button* sort = GetSortButton(2))
            sort->SetToggleState(false);
    SetCurrentSortColumn(0);
    repaint();
}

void PresetsResultListHeader::UpdateAfterChildrenLoading()
{
    ResultListHeader::UpdateAfterChildrenLoading();
    const std::string name = SmartComponent::GetName();
    const auto watch = [this](Button* button) {
        button->AddListener(static_cast<ISmartComponentListener*>(this));
        mComponents.insert(button);
    };
    mFavoritesButton = dynamic_cast<Button*>(FindChild(name + " Favorites Button", true));
    if (mFavoritesButton == nullptr)
        throw CException("PRL component is missing : PRL Header Favorites Button", "UpdateAfterChildrenLoading", 77);
    watch(mFavoritesButton);
    mFeaturedButton = dynamic_cast<Button*>(FindChild(name + " Featured Button", true));
    if (mFeaturedButton == nullptr)
        throw CException("PRL component is missing : PRL Header Featured Button", "UpdateAfterChildrenLoading", 83);
    watch(mFeaturedButton);
    PlaceHeaderButtons();
    mRandomButton = dynamic_cast<Button*>(FindChild(name + " Random", true));
}

void PresetsResultListHeader::LayoutChildren()
{
    ResultListHeader::LayoutChildren();
    PlaceHeaderButtons();
}

void PresetsResultListHeader::resized()
{
    ResultListHeader::resized();
    LayoutChildren();
}

void PresetsResultListHeader::PlaceHeaderButtons()
{
    const std::vector<SResultListColumn>& columns = GetColumns();
    if (columns.empty())
        return;
    const int width = getWidth();
    const int p = static_cast<int>(static_cast<float>(width) * mPaddingX);
    const int w1 = columns[0].mWidth;
    const int d1 = columns[0].mTextX - columns[0].mX;
    const int offset = static_cast<int>(static_cast<float>(mFeaturedIconOffset) * GetRenderScale());
    if (mFeaturedButton != nullptr)
        mFeaturedButton->setTopLeftPosition(p + w1 - mFeaturedButton->getWidth() / 2 - offset, mFeaturedButton->getY());
    if (mFavoritesButton != nullptr)
        mFavoritesButton->setTopLeftPosition(p + d1 / 2 - mFavoritesButton->getWidth() / 2, mFavoritesButton->getY());
}

void PresetsResultListHeader::OnClick(DeclarativeUI::SmartComponent* child)
{
    if (child != nullptr && (child == mFavoritesButton || child == mFeaturedButton))
    {
        const bool favorites = child == mFavoritesButton;
        const bool on = static_cast<Button*>(child)->GetToggleState();
        const auto listeners = mOwnListeners;
        for (IListener* listener : listeners)
        {
            if (favorites)
                listener->OnFavoritesToggled(on, true);
            else
                listener->OnFeaturedToggled(on, true);
        }
        return;
    }
    ResultListHeader::OnClick(child);
}
} // namespace Quilvane::JuceQuilvaneLib
