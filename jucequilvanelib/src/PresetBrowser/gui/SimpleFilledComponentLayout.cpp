// The filter grid's geometry: fixed columns or a flow by text width, the
// grid's own height, paging by rows, row separators, item elements and their
// images, and the item titles.

#include "PresetBrowser/gui/SimpleFilledComponent.h"

#include "PresetBrowser/gui/EditableButton.h"

#include "Utils/QuilvaneImageManager.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
int At(const std::vector<int>& values, std::size_t index)
{
    return index < values.size() ? values[index] : 0;
}

/** The width of an item's displayed text in its font, rounded up. */
int DisplayedTextWidth(EditableButton& item)
{
    const juce::Font font = item.GetFont();
    return static_cast<int>(std::ceil(font.getStringWidthFloat(juce::String(item.GetDisplayedText()))));
}
} // namespace

void SimpleFilledComponent::Reorganize()
{
    mInLayout = true;
    const float s = mScale;
    const int h = static_cast<int>(mData.mItemHeight);
    int adaptedWidth = -1;
    if (mData.mAdaptToChildrenWidth)
    {
        mRowCount = 1;
        adaptedWidth = FlowLayout();
    }
    else if (mData.mElemByRow < 1)
        mRowCount = FlowLayout();
    else
    {
        const int n = mData.mElemByRow;
        const float width = static_cast<float>(getWidth());
        float g = std::max(mData.mPadding * s, 1.0f);
        const int cell = static_cast<int>((width - g * static_cast<float>(n - 1)) / static_cast<float>(n));
        if (n != 1)
            g = (width - static_cast<float>(n * cell)) / static_cast<float>(n - 1);
        const bool paging = mFirstShownIndex != -1;
        const bool paged = paging && !mShowAll && mData.mMaxRows >= 1;
        const std::size_t first = paged ? static_cast<std::size_t>(mFirstShownIndex) : 0;
        const std::size_t last =
            paged ? std::min(mShownCount, first + static_cast<std::size_t>(n * mData.mMaxRows)) : mShownCount;
        mRowRecord.clear();
        int placed = 0;
        int rows = 0;
        const float itemHeight = mData.mItemHeight * s;
        for (std::size_t i = first; i < last && i < mItems.size(); ++i)
        {
            EditableButton& item = *mItems[i];
            if (!paging && !item.isVisible())
                continue;
            const int column = placed % n;
            const int row = placed / n;
            if (column == 0 && paged && row >= mData.mMaxRows)
                break;
            if (column == 0)
                ++rows;
            int itemWidth = cell;
            if (mData.mDynamicWidth)
            {
                int dynamic = DisplayedTextWidth(item) + 10;
                if (ADrawable::GetRoundedCorners() != 0)
                    dynamic += static_cast<int>(ADrawable::GetCornerRadius());
                if (i + 1 == last && mLastItemSelectedWidth != 0 && item.GetToggleState())
                    dynamic = mLastItemSelectedWidth;
                itemWidth = std::min(dynamic, cell);
            }
            item.setBounds(static_cast<int>(static_cast<float>(column) * (static_cast<float>(cell) + g)),
                           static_cast<int>(static_cast<float>(row) * itemHeight + static_cast<float>(row) * g),
                           itemWidth, static_cast<int>(itemHeight));
            LayoutItem(i);
            mRowRecord.push_back(n);
            ++placed;
        }
        mRowRecord.push_back(n);
        if (paging)
            for (std::size_t i = 0; i < mShownCount && i < mItems.size(); ++i)
            {
                const bool inside = i >= first && i < last;
                if (inside)
                {
                    mItems[i]->setVisible(true);
                    for (juce::Component* companion : mCompanions.Of(*mItems[i]))
                        companion->setVisible(true);
                }
                else
                    HideItem(*mItems[i]);
            }
        mRowCount = rows;
    }
    if (adaptedWidth < 0)
    {
        const int rows = mRowCount;
        const int p = static_cast<int>(mData.mPadding);
        const int margin = mData.mBottomPadding ? (rows + 1) * 2 * p + h / 2 : (rows + 1) * p;
        const int height =
            rows == 0 ? static_cast<int>(s) : static_cast<int>(static_cast<float>(rows * (h + 1) + margin) * s);
        setBounds(getX(), getY(), getWidth(), height);
    }
    else
        setBounds(getX(), getY(), std::max(0, adaptedWidth), std::max(0, static_cast<int>(mData.mItemHeight * s)));
    if (auto* parent = dynamic_cast<DeclarativeUI::SmartComponent*>(getParentComponent()))
        parent->repaint();
    mGridSignals.EmitVoid("Reorganized");
    mInLayout = false;
}

int SimpleFilledComponent::FlowLayout()
{
    const float s = mScale;
    const float g = std::max(mData.mPadding * s, 1.0f);
    const int gi = static_cast<int>(g);
    const float rowStep = mData.mItemHeight * s + g;
    const int hi = static_cast<int>(mData.mItemHeight * s);
    const int corner = static_cast<int>(GetRenderScale() * static_cast<float>(mData.mItemRoundedCornersSize));
    const float border = GetRenderScale() * static_cast<float>(mData.mItemBorderThickness);
    mRowRecord.clear();
    int x = 0;
    int row = 1;
    int inRow = 0;
    const EditableButton* last = LastElement();
    for (std::size_t i = 0; i < mItems.size(); ++i)
    {
        EditableButton& item = *mItems[i];
        item.setSize(item.getWidth(), hi);
        if (item.GetFullText().empty())
        {
            item.setVisible(false);
            continue;
        }
        if (!item.isVisible() && mData.mNotMatching != kHideNotMatching && i < mShownCount)
            item.setVisible(true);
        int width = DisplayedTextWidth(item) + 10;
        if (ADrawable::GetRoundedCorners() != 0)
            width += corner;
        if (item.GetFullText() == GetAddItemName())
            width = std::max(width, item.getWidth());
        if (!item.isVisible())
            continue;
        width = std::max(width, 2 * item.getHeight());
        if (mData.mCross)
        {
            if (&item == last)
                item.SetDeleteButton(nullptr);
            else
                width += static_cast<int>(30.0f * s);
        }
        if (static_cast<float>(x + width) + g > static_cast<float>(getWidth()) && !mData.mAdaptToChildrenWidth)
        {
            mRowRecord.push_back(inRow);
            ++row;
            x = 0;
            inRow = 0;
        }
        item.setBounds(x, static_cast<int>(static_cast<float>(row - 1) * rowStep), width, hi);
        if (mData.mCross && &item != last)
            item.GetDrawable().GetTextPart().SetArea(
                {-24.0f * s, 0.0f, static_cast<float>(width), static_cast<float>(hi)});
        item.GetDrawable().SetCornerRadius(static_cast<float>(corner));
        item.GetDrawable().GetBorder().SetThickness(border);
        LayoutItem(i);
        ++inRow;
        x += width + gi;
    }
    mRowRecord.push_back(inRow);
    if (row == 1 && inRow == 0)
        return 0;
    return mData.mAdaptToChildrenWidth ? x : row;
}

juce::Rectangle<int> SimpleFilledComponent::ElementRect(const juce::Rectangle<int>& cell) const
{
    const float s = mScale;
    return {cell.getX() + static_cast<int>(static_cast<float>(At(mElementBounds, 0)) * s),
            cell.getY() + static_cast<int>(static_cast<float>(At(mElementBounds, 1)) * s),
            static_cast<int>(static_cast<float>(At(mElementBounds, 2)) * s),
            static_cast<int>(static_cast<float>(At(mElementBounds, 3)) * s)};
}

void SimpleFilledComponent::LayoutItem(std::size_t index)
{
    if (index >= mItems.size())
        return;
    EditableButton& item = *mItems[index];
    const float s = mScale;
    if (mData.mElementResize && mElementBounds.size() >= 4)
    {
        item.setBounds(ElementRect(item.getBounds()));
        item.GetDrawable().SetCornerRadius(200.0f * GetRenderScale());
    }
    if (mData.mDisplayTitleOutOfElement && mTitleBounds.size() >= 4)
    {
        juce::Component* title = mCompanions.Find(item, GetName() + " title " + item.GetFullText());
        if (title == nullptr)
            return;
        int width = static_cast<int>(static_cast<float>(mTitleBounds[2]) * s);
        if (mData.mIsTitleButton)
        {
            auto* button = dynamic_cast<Button*>(title);
            if (button != nullptr)
                width = static_cast<int>(std::ceil(button->GetFont().getStringWidthFloat(button->GetText()))) + 20;
        }
        title->setBounds(item.getX() + static_cast<int>(static_cast<float>(mTitleBounds[0]) * s),
                         item.getY() + static_cast<int>(static_cast<float>(mTitleBounds[1]) * s), width,
                         static_cast<int>(static_cast<float>(mTitleBounds[3]) * s));
    }
}

void SimpleFilledComponent::RefreshElementAndTitle(EditableButton& item, const std::string& name, bool selected,
                                                   bool available)
{
    if (mData.mElementResize)
    {
        const std::string image = GetItemImage(name, false, true);
        if (!image.empty())
            item.GetImages().SetImageAttribute("bg-image", image);
    }
    if (!mData.mDisplayTitleOutOfElement)
        return;
    const std::string titleName = GetName() + " title " + name;
    const std::string nestedName = GetName() + " subtypes filter zoomable " + name;
    for (juce::Component* companion : mCompanions.Of(item))
        if (companion->getName().toStdString() != titleName && companion->getName().toStdString() != nestedName)
            mCompanions.Remove(item, companion);
    juce::Component* title = mCompanions.Find(item, titleName);
    if (title == nullptr)
    {
        std::unique_ptr<DeclarativeUI::SmartComponent> made;
        if (mData.mIsTitleButton)
        {
            auto button = std::make_unique<Button>(titleName, true);
            ApplyItemColours(*button);
            button->SetFont(item.GetFont().withHeight(item.GetFont().getHeight() * mData.mTitleFontSizeRatio));
            button->GetDrawable().GetTextPart().SetJustification(mData.mTitleJustification);
            made = std::move(button);
        }
        else
        {
            auto plain = std::make_unique<DeclarativeUI::SmartComponent>(titleName);
            plain->setInterceptsMouseClicks(false, false);
            made = std::move(plain);
        }
        title = mCompanions.Add(item, std::move(made));
    }
    if (auto* button = dynamic_cast<Button*>(title))
    {
        button->SetText(name);
        button->SetToggleState(selected);
        button->SetTextColour(GetGridTextColour());
    }
    else if (auto* plain = dynamic_cast<DeclarativeUI::SmartComponent*>(title))
        plain->SetText(name);
    title->setEnabled(item.isEnabled());
    title->setVisible(available && item.isVisible());
}

void SimpleFilledComponent::LayoutChildren()
{
    DrawnSmartComponent::LayoutChildren();
    if (mFollowRenderScale && !mInLayout)
    {
        mScale = GetRenderScale();
        for (const auto& item : mItems)
        {
            const int height = static_cast<int>(mData.mItemHeight * mScale);
            item->setSize(height, height);
            item->FitTextFont();
        }
        mLastLayoutWidth = getWidth();
        Reorganize();
    }
    if (mData.mSeparator && mData.mElemByRow >= 1)
    {
        const int e = mData.mElementResize ? static_cast<int>(static_cast<float>(At(mElementBounds, 1)) * mScale) : 0;
        mRowSeparators.Place(
            static_cast<std::size_t>(mData.mElemByRow), e, [this](std::size_t below) -> const juce::Component* {
                return below < mShownCount && below < mItems.size() && mItems[below]->isVisible() ? mItems[below].get()
                                                                                                  : nullptr;
            });
    }
}

void SimpleFilledComponent::resized()
{
    DrawnSmartComponent::resized();
    if (mFollowRenderScale && !mInLayout && getWidth() != mLastLayoutWidth)
        LayoutChildren();
}

juce::Rectangle<float> SimpleFilledComponent::GetGraphicsArea() const
{
    juce::Rectangle<float> area = getLocalBounds().toFloat();
    if (const int n = mData.mElemByRow; n >= 1)
        area = {0.0f, 0.0f,
                (static_cast<float>(getWidth()) - static_cast<float>(n - 1) * mData.mPadding * mScale) /
                    static_cast<float>(n),
                mData.mItemHeight};
    return area;
}

void SimpleFilledComponent::UpdateAfterChildrenLoading()
{
    // The grid's look serves its items; the grid itself draws nothing of it.
    ADrawable::GetBackground().SetColour(juce::Colour(0u));
    mTemplateDrawables = TakeGraphicsDrawables();
}

void SimpleFilledComponent::ScrollPrevious(bool layout)
{
    const int n = mData.mElemByRow;
    if (mFirstShownIndex != -1 && !mShowAll)
    {
        const int v = mFirstShownIndex - n + 1;
        mFirstShownIndex = std::max(0, v);
        mGridSignals.EmitInt("DisablePrevious", v <= 0 ? 1 : 0);
        mGridSignals.EmitInt("DisableNext", mFirstShownIndex == static_cast<int>(mShownCount) - n ? 1 : 0);
    }
    if (layout)
        Reorganize();
}

void SimpleFilledComponent::ScrollNext()
{
    const int n = mData.mElemByRow;
    if (mFirstShownIndex != -1 && !mShowAll)
    {
        const int count = static_cast<int>(mShownCount);
        mFirstShownIndex = std::min(mFirstShownIndex + n - 1, std::max(0, count - n));
        mGridSignals.EmitInt("DisablePrevious", mFirstShownIndex == 0 ? 1 : 0);
        mGridSignals.EmitInt("DisableNext", mFirstShownIndex == count - n ? 1 : 0);
    }
    Reorganize();
}

void SimpleFilledComponent::ShowAll(int value)
{
    const bool show = value == 1;
    if (mData.mMaxRows == 0 || show == mShowAll)
        return;
    mShowAll = show;
    Reorganize();
}

std::string SimpleFilledComponent::GetItemImage(const std::string& name, bool hover, bool useDefault)
{
    const std::string key = hover ? name + "_hover" : name;
    if (const auto cached = mImageCache.find(key); cached != mImageCache.end())
        return cached->second;
    if (mData.mImagePath.empty())
        return {};
    const std::string sub = hover ? "hover/" : "";
    std::string image;
    std::string path;
    if (QuilvaneImageManager::GetInstance()->LoadImage(mData.mImagePath + sub + name + "." + mData.mImageType, path,
                                                       false, false))
        image = path;
    else if (useDefault && QuilvaneImageManager::GetInstance()->LoadImage(
                               mData.mImagePath + sub + "default." + mData.mImageType, path, false, false))
        image = path;
    if (!image.empty())
        mImageCache[key] = image;
    return image;
}
} // namespace Quilvane::JuceQuilvaneLib
