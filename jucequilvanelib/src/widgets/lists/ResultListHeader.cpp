#include "widgets/lists/ResultListHeader.h"

#include "DeclarativeUI/SignalType.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "graphics/ADrawable.h"
#include "widgets/buttons/Button.h"
#include "widgets/common/DrawnSmartComponent.h"

#include <algorithm>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
ResultListHeader::ResultListHeader(const std::string& name, const SResultListInfos& infos)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mDisplayTitle(infos.mDisplayTitle),
      mTitleColour(infos.mTitleColour), mHeaderColour(infos.mHeaderColour), mBarColour(infos.mBarColour),
      mTextActiveColour(infos.mTextActiveColour), mTextGreyColour(infos.mTextGreyColour),
      mTextColour(infos.mTextColour), mFillColour(infos.mFillColour), mFontTitle(infos.mFontTitle), mFont(infos.mFont),
      mFontSizeTitle(infos.mFontSizeTitle), mFontSize(infos.mFontSize), mPaddingX(infos.mPaddingX)
{
    using Text = DeclarativeUI::SlotFunction<void(const std::string&)>;
    RegisterSlot("SetTitleColor", DeclarativeUI::e_void_string, Text([this](const std::string& text) {
                     mTitleColour = juce::Colour(AColour::TryParseHexColour(text).value_or(0x00FFFFFFu));
                     repaint();
                 }));
    RegisterSlot("SetTextActiveColor", DeclarativeUI::e_void_string, Text([this](const std::string& text) {
                     mTextActiveColour = juce::Colour(AColour::TryParseHexColour(text).value_or(0x00FFFFFFu));
                     repaint();
                 }));
}

ResultListHeader::~ResultListHeader()
{
    const auto watched = mComponents;
    for (DeclarativeUI::SmartComponent* component : watched)
        component->RemoveListener(static_cast<ISmartComponentListener*>(this));
}

Button* ResultListHeader::GetSortButton(std::size_t column) const
{
    return column < mParts.size() ? mParts[column].mSortButton : nullptr;
}

DeclarativeUI::SmartComponent* ResultListHeader::GetHeaderComponent(std::size_t column) const
{
    return column < mParts.size() ? mParts[column].mHeaderComponent : nullptr;
}

void ResultListHeader::UpdateAfterChildrenLoading()
{
    const auto width = static_cast<float>(getWidth());
    // Sizes become fractions of the width; a header without width keeps them.
    if (width > 0.0f)
    {
        mFontSizeTitle /= width;
        mFontSize /= width;
    }
    mParts.assign(mColumns.size(), ColumnParts());
    const std::string name = SmartComponent::GetName();
    for (std::size_t i = 0; i < mColumns.size(); ++i)
    {
        const std::string n = std::to_string(i + 1);
        ColumnParts& parts = mParts[i];
        parts.mSortButton = dynamic_cast<Button*>(FindChild(name + " Sort Button " + n, true));
        parts.mSelectButton = dynamic_cast<Button*>(FindChild(name + " Sel Button " + n, true));
        parts.mHeaderComponent =
            dynamic_cast<DeclarativeUI::SmartComponent*>(FindChild(name + " Header Component " + n, true));
        for (DeclarativeUI::SmartComponent* child :
             {static_cast<DeclarativeUI::SmartComponent*>(parts.mSortButton),
              static_cast<DeclarativeUI::SmartComponent*>(parts.mSelectButton), parts.mHeaderComponent})
            if (child != nullptr)
            {
                mComponents.insert(child);
                child->AddListener(static_cast<ISmartComponentListener*>(this));
            }
    }
    SetCurrentSortColumn(0);
    mLayoutReady = true;
}

void ResultListHeader::SetComponentTextColour(DeclarativeUI::SmartComponent& component, juce::Colour colour)
{
    if (auto* button = dynamic_cast<Button*>(&component))
        button->SetTextColour(colour);
    else if (auto* drawn = dynamic_cast<DrawnSmartComponent*>(&component))
        drawn->GetDrawable().SetTextColour(colour);
    component.repaint();
}

void ResultListHeader::SetCurrentSortColumn(std::size_t column)
{
    if (column >= mColumns.size())
        return;
    mCurrentSortColumn = column;
    for (std::size_t i = 0; i < mParts.size(); ++i)
    {
        const juce::Colour colour = i == column ? mTextColour : mTextGreyColour;
        ColumnParts& parts = mParts[i];
        if (parts.mSortButton != nullptr)
        {
            SetComponentTextColour(*parts.mSortButton, colour);
            if (parts.mHeaderComponent != nullptr)
                parts.mSortButton->setVisible(i == column);
        }
        if (parts.mHeaderComponent != nullptr)
            SetComponentTextColour(*parts.mHeaderComponent, colour);
    }
}

void ResultListHeader::ShowSortGlyph(std::size_t column)
{
    Button* sort = GetSortButton(column);
    if (sort == nullptr)
        return;
    sort->SetText(mColumns[column].mAscending ? kAscendingGlyph : kDescendingGlyph);
    sort->FitTextFont();
}

void ResultListHeader::TellSortChanged(std::size_t column)
{
    const auto listeners = mHeaderListeners;
    for (IListener* listener : listeners)
        listener->OnSortChanged(column, mColumns[column].mOptionIndex, mColumns[column].mAscending);
}

void ResultListHeader::SetSortOrder(std::size_t column, bool ascending)
{
    if (column >= mColumns.size())
        return;
    mColumns[column].mAscending = ascending;
    ShowSortGlyph(column);
    SetCurrentSortColumn(column);
    TellSortChanged(column);
}

int ResultListHeader::RunOptionMenu(const juce::PopupMenu& menu, Button& selectButton)
{
    juce::PopupMenu shown(menu);
    return shown.showAt(&selectButton);
}

void ResultListHeader::OnClick(DeclarativeUI::SmartComponent* child)
{
    if (child == nullptr)
        return;
    for (std::size_t i = 0; i < mParts.size() && i < mColumns.size(); ++i)
    {
        ColumnParts& parts = mParts[i];
        SResultListColumn& column = mColumns[i];
        if (child == parts.mSortButton)
        {
            if (i == mCurrentSortColumn)
                column.mAscending = !column.mAscending;
            ShowSortGlyph(i);
            TellSortChanged(i);
            SetCurrentSortColumn(i);
            return;
        }
        if (child == parts.mSelectButton)
        {
            if (column.mOptions.size() < 2)
                return;
            juce::PopupMenu menu;
            for (std::size_t option = 0; option < column.mOptions.size(); ++option)
                menu.addItem(static_cast<int>(option) + 1, juce::String(column.mOptions[option]), true,
                             option == column.mOptionIndex);
            const int result = RunOptionMenu(menu, *parts.mSelectButton);
            if (result <= 0)
                return;
            const auto option = static_cast<std::size_t>(result - 1);
            column.mOptionIndex = option < column.mOptions.size() ? option : 0;
            column.mTitle = column.mOptions[column.mOptionIndex];
            const auto listeners = mHeaderListeners;
            for (IListener* listener : listeners)
                listener->OnColumnOptionSelected(i, option, true);
            if (i != mCurrentSortColumn)
            {
                SetCurrentSortColumn(i);
                TellSortChanged(i);
            }
            repaint();
            return;
        }
        if (child == parts.mHeaderComponent)
        {
            if (i == mCurrentSortColumn)
            {
                column.mAscending = !column.mAscending;
                ShowSortGlyph(i);
            }
            else
            {
                SetCurrentSortColumn(i);
                const auto listeners = mHeaderListeners;
                for (IListener* listener : listeners)
                    listener->OnColumnOptionSelected(i, 0, true);
            }
            TellSortChanged(i);
            repaint();
            return;
        }
    }
}

void ResultListHeader::OnMouseEnter(DeclarativeUI::SmartComponent* child, const juce::MouseEvent& /*event*/)
{
    for (ColumnParts& parts : mParts)
        if (parts.mHeaderComponent != nullptr && parts.mHeaderComponent == child)
            SetComponentTextColour(*parts.mHeaderComponent, mTextColour);
}

void ResultListHeader::OnMouseExit(DeclarativeUI::SmartComponent* child, const juce::MouseEvent& /*event*/)
{
    for (std::size_t i = 0; i < mParts.size(); ++i)
        if (mParts[i].mHeaderComponent != nullptr && mParts[i].mHeaderComponent == child)
            SetComponentTextColour(*child, i == mCurrentSortColumn ? mTextColour : mTextGreyColour);
}

void ResultListHeader::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    for (ColumnParts& parts : mParts)
        for (Button* button : {parts.mSortButton, parts.mSelectButton})
            if (button != nullptr)
                button->LayoutChildren();
    const int width = getWidth();
    const int pad = static_cast<int>(static_cast<float>(width) * mPaddingX);
    const int inner = width - 2 * pad;
    int x = pad;
    for (SResultListColumn& column : mColumns)
    {
        column.mWidth = static_cast<int>(column.mRelativeWidth * static_cast<float>(inner));
        const int inset = static_cast<int>(column.mRelativeInset * static_cast<float>(inner));
        column.mX = x;
        column.mTextX = x + inset;
        column.mTextWidth = column.mWidth - inset;
        x += column.mWidth;
    }
}

void ResultListHeader::paint(juce::Graphics& g)
{
    if (!mLayoutReady)
        return;
    const int w = getWidth();
    const int h = getHeight();
    const auto fw = static_cast<float>(w);
    const int pad = static_cast<int>(mPaddingX * fw);
    const int titleH = TitleHeight();
    const int columnTop = 2 * titleH;
    g.setColour(mFillColour);
    g.fillRect(g.getClipBounds());
    if (mDisplayTitle)
    {
        if (!mTitle.empty())
        {
            g.setColour(mTitleColour);
            g.setFont(juce::Font(juce::String(mFontTitle), fw * mFontSizeTitle, juce::Font::plain));
            g.drawText(juce::String(mTitle), pad, titleH, w - 2 * pad, titleH, juce::Justification::centredLeft, false);
        }
        if (!mInfoText.empty())
        {
            const int q = static_cast<int>(0.25f * static_cast<float>(w - 2 * pad));
            g.setColour(mTextActiveColour);
            g.setFont(juce::Font(juce::String(mFont), fw * mFontSizeTitle, juce::Font::plain));
            g.drawText(juce::String(mInfoText), q, titleH, w - 2 * pad - q, columnTop - titleH,
                       juce::Justification::centredLeft, false);
        }
    }
    // The style names a typeface file the fonts' registry loads: the toolkit knows no font of that name.
    const float columnHeight = std::max(1.0f, fw * mFontSize);
    g.setFont(mFont.empty() ? juce::Font(columnHeight)
                            : AFont::GetInstance()->LoadTypeface(mFont).withHeight(columnHeight));
    for (std::size_t i = 0; i < mColumns.size(); ++i)
    {
        const SResultListColumn& column = mColumns[i];
        if (DeclarativeUI::SmartComponent* component = GetHeaderComponent(i))
        {
            component->SetText(column.mTitle);
            continue;
        }
        g.setColour(i == mCurrentSortColumn ? mTextColour : mHeaderColour);
        g.drawText(juce::String(column.mTitle), column.mTextX, columnTop, column.mTextWidth, h - columnTop,
                   juce::Justification(column.mJustification), false);
    }
    g.setColour(mFillColour);
    if (mColumns.size() >= 2 && columnTop < h)
        for (std::size_t j = 1; j < mColumns.size(); ++j)
            g.fillRect(mColumns[j].mX, columnTop, 1, h - columnTop);
    if (pad < w)
    {
        g.setColour(mBarColour);
        g.fillRect(pad, static_cast<int>(static_cast<float>(h) - 4.0f * GetRenderScale()), w - pad, 1);
        g.fillRect(pad, h, w - pad, 1);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
