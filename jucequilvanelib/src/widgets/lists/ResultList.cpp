#include "widgets/lists/ResultList.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;

/** A hexadecimal colour text ("0x" optional); transparent white when none can be read. */
juce::Colour HexColour(const std::string& text)
{
    const char* begin = text.c_str();
    while (*begin == ' ')
        ++begin;
    if (begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X'))
        begin += 2;
    if (std::isxdigit(static_cast<unsigned char>(*begin)) == 0)
        return juce::Colour(0x00FFFFFFu);
    errno = 0;
    const unsigned long long value = std::strtoull(begin, nullptr, 16);
    if (errno == ERANGE)
        return juce::Colour(0x00FFFFFFu);
    return juce::Colour(static_cast<juce::uint32>(value & 0xFFFFFFFFull));
}
} // namespace

ResultList::ResultList(const std::string& name, const SResultListInfos& infos, ISRows& rows, std::string firstRowFont)
    : SmartComponent(name), mRowSource(rows), mInfos(infos), mFirstRowFont(std::move(firstRowFont)),
      mFontSize(infos.mFontSize)
{
    using namespace DeclarativeUI;
    RegisterSignal("ListChanged", e_void_void, &mListChanged);
    RegisterSignal("ListDoubleClicked", e_void_void, &mListDoubleClicked);
    setWantsKeyboardFocus(true);
}

ResultList::~ResultList() = default;

SResultListInfos ResultList::ReadStyleAttributes(const Node* element, const std::string& context,
                                                 DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto colour = [&](const char* name) {
        return AColour::GetColourAttribute(name, element, style, shared, context);
    };
    const auto required = [&](const char* name) {
        if (XMLUtils::FindAttributeWithFallback(name, element, style) == nullptr)
            QUILVANE_THROW(context + ": Attribute (" + name + ") required not defined");
    };
    const auto size = [&](const char* name) {
        required(name);
        return static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, element, style, shared, 0.0, FLT_MAX));
    };
    SResultListInfos infos;
    infos.mTitleColour = colour("title-color");
    infos.mHeaderColour = colour("header-color");
    infos.mBarColour = colour("bar-color");
    required("font");
    infos.mFont = XMLUtils::GetExpandedAttribute(element, "font", shared, "", style);
    infos.mFontTitle = XMLUtils::GetExpandedAttribute(element, "font-title", shared, infos.mFont, style);
    infos.mFontSizeTitle = size("fontsize-title");
    infos.mFontSize = size("fontsize");
    infos.mScrollbarWidth = size("scrollbar-width");
    infos.mRowHeight = size("row-height");
    infos.mPaddingX =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("padding-x", element, style, shared, 0.0, FLT_MAX));
    infos.mBgHoverColour = colour("bg-hover-color");
    infos.mBgActiveColour = colour("bg-active-color");
    infos.mTextHoverColour = colour("text-hover-color");
    infos.mTextActiveColour = colour("text-active-color");
    infos.mTextGreyColour = colour("text-color-grey");
    infos.mNonClickableIcon = XMLUtils::GetExpandedAttribute(element, "non-clickable-icon", shared, "", style);
    if (element->first_attribute("display-title") != nullptr)
        infos.mDisplayTitle = XMLUtils::GetBoolAttribute("display-title", element, nullptr, shared, true);
    if (auto text = AColour::FindColourAttribute("text-color", element, style, shared))
        infos.mTextColour = *text;
    if (auto fill = AColour::FindColourAttribute("bg-color", element, style, shared))
        infos.mFillColour = *fill;
    return infos;
}

bool ResultList::RegisterSignalImpl(const std::string& name)
{
    return SmartComponent::RegisterSignalImpl(name);
}

bool ResultList::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    juce::Colour SResultListInfos::*target = nullptr;
    if (name == "SetTextHoverColor")
        target = &SResultListInfos::mTextHoverColour;
    else if (name == "SetTextActiveColor")
        target = &SResultListInfos::mTextActiveColour;
    else if (name == "SetBgActiveColor")
        target = &SResultListInfos::mBgActiveColour;
    if (target == nullptr)
        return SmartComponent::RegisterSlotImpl(name);
    RegisterSlot(name, e_void_string, SlotFunction<void(const std::string&)>([this, target](const std::string& text) {
                     mInfos.*target = HexColour(text);
                     repaint();
                 }));
    return true;
}

int ResultList::GetRowHeight() const
{
    const float design = mDesignWidth > 0.0f ? mDesignWidth : static_cast<float>(std::max(1, getWidth()));
    // A row is at least one pixel high, so that every position has a row.
    return std::max(1, static_cast<int>(static_cast<float>(getWidth()) * mInfos.mRowHeight / design));
}

int ResultList::RowAt(int y) const
{
    const int row = y / GetRowHeight();
    return y >= 0 && row < mRowSource.GetNumRows() + mExtraRows ? row : -1;
}

juce::Font ResultList::RowFont() const
{
    juce::Font font = mInfos.mFont.empty() ? juce::Font(12.0f) : AFont::GetInstance()->LoadTypeface(mInfos.mFont);
    const float height = mLayoutReady ? static_cast<float>(getWidth()) * mFontSize : mFontSize;
    return font.withHeight(std::max(1.0f, height));
}

void ResultList::RepaintRow(int row)
{
    if (row < 0)
        return;
    const int rowH = GetRowHeight();
    repaint(juce::Rectangle<int>(0, row * rowH, getWidth(), rowH).getIntersection(getLocalBounds()));
}

void ResultList::UpdateAfterChildrenLoading()
{
    mDesignWidth =
        GetXmlBounds().getWidth() > 0 ? static_cast<float>(GetXmlBounds().getWidth()) : static_cast<float>(getWidth());
    if (getWidth() > 0 && !mLayoutReady)
        mFontSize = mFontSize / static_cast<float>(getWidth());
    mLayoutReady = true;
    LayoutChildren();
}

void ResultList::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void ResultList::UpdateHeight()
{
    const int height = GetRowHeight() * std::max(1, mRowSource.GetNumRows() + mExtraRows);
    if (height != getHeight())
        setBounds(getX(), getY(), getWidth(), height);
}

void ResultList::LayoutChildren()
{
    UpdateHeight();
    SmartComponent::LayoutChildren();
    const int width = getWidth();
    const int pad = static_cast<int>(static_cast<float>(width) * mInfos.mPaddingX);
    const float inner = static_cast<float>(width - 2 * pad);
    int x = pad;
    for (SResultListColumn& column : mColumns)
    {
        const int w = static_cast<int>(column.mRelativeWidth * inner);
        const int inset = static_cast<int>(column.mRelativeInset * inner);
        column.mX = x;
        column.mWidth = w;
        column.mTextX = x + inset;
        column.mTextWidth = w - inset;
        x += w;
    }
}

int ResultList::GetColumnTextWidth(int column) const
{
    if (column < 0 || column >= static_cast<int>(mColumns.size()))
        return 0;
    return mColumns[static_cast<std::size_t>(column)].mTextWidth;
}

void ResultList::RowsReplaced()
{
    mHoveredRow = -1;
    LayoutChildren();
    repaint();
    mListChanged();
}

// ---------------------------------------------------------------- selection

bool ResultList::IsRowSelected(int row) const
{
    return std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end();
}

void ResultList::SelectRow(int row)
{
    if (row < 0 || row >= mRowSource.GetNumRows() || IsRowSelected(row))
        return;
    mSelection.push_back(row);
    repaint();
}

void ResultList::DeselectRow(int row)
{
    if (row < 0 || row >= mRowSource.GetNumRows())
        return;
    mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), row), mSelection.end());
    NotifySelectionChanged(mSelection);
    repaint();
}

void ResultList::ToggleRow(int row)
{
    if (IsRowSelected(row))
        DeselectRow(row);
    else
        SelectRow(row);
}

void ResultList::SelectRange(int row)
{
    if (mSelection.empty())
        return;
    const int anchor = mSelection.back();
    mSelection.clear();
    for (int i = std::min(anchor, row); i <= std::max(anchor, row); ++i)
        SelectRow(i);
    repaint();
}

void ResultList::SetSelection(const std::vector<int>& rows, bool /*scroll*/)
{
    mSelection = rows;
    if (!rows.empty())
        mFocusedRow = -1;
    NotifySelectionChanged(mSelection);
    repaint();
}

void ResultList::SetFocusedRow(int row)
{
    mFocusedRow = row;
    repaint();
}

void ResultList::SelectOnly(int row)
{
    mSelection.clear();
    mFocusedRow = -1;
    NotifySelectionChanged(mSelection);
    repaint();
    ToggleRow(row);
    NotifySelectionChanged(mSelection);
}

// ---------------------------------------------------------------- notifications

void ResultList::NotifyDeleteRequested(const std::vector<int>& rows)
{
    const auto listeners = mResultListeners;
    for (IListener* listener : listeners)
        listener->OnListDeleteRequested(rows);
}

void ResultList::NotifyRowClicked(int row, int kind)
{
    const auto listeners = mResultListeners;
    for (IListener* listener : listeners)
        listener->OnListRowClicked(row, kind);
}

void ResultList::NotifySelectionChanged(const std::vector<int>& selection)
{
    const auto listeners = mResultListeners;
    for (IListener* listener : listeners)
        listener->OnListSelectionChanged(selection);
}

void ResultList::NotifyHoveredRowChanged(int row)
{
    const auto listeners = mResultListeners;
    for (IListener* listener : listeners)
        listener->OnListHoveredRowChanged(row);
}

// ---------------------------------------------------------------- pointer and keys

void ResultList::OnRowClicked(int kind, int row, int /*x*/, juce::ModifierKeys modifiers)
{
    if (mRowSource.GetCellText(row, 0).empty())
        return;
    if (kind == 0)
    {
        if (IsRowClickable(row))
        {
            NotifyRowClicked(row, 0);
            mListDoubleClicked();
        }
        return;
    }
    if (kind == 2 && mPopupClicksSelect)
        kind = 1;
    if (kind != 1)
        return;
    if (mMultiSelect && (modifiers.isCommandDown() || (modifiers.isShiftDown() && !mSelection.empty())))
        return;
    if (!IsRowClickable(row))
        return;
    mMarqueeElapsed = 0.0f;
    NotifyRowClicked(row, kind);
}

void ResultList::timerCallback(int timerId)
{
    if (timerId != 1)
        return;
    // A duration of 0 (nothing overflows) holds the texts still.
    const float progress =
        mMarqueeDuration > 0.0f ? std::clamp((mMarqueeElapsed - mMarqueePause) / mMarqueeDuration, 0.0f, 1.0f) : 0.0f;
    SetMarqueeOffset(mMarqueeRow, static_cast<int>(progress * static_cast<float>(mMarqueeOverflow)));
    mMarqueeElapsed += mMarqueeTick;
    if (mMarqueeElapsed > 2.0f * mMarqueePause + mMarqueeDuration)
        mMarqueeElapsed = 0.0f;
}

void ResultList::SetMarqueeOffset(int row, int offset)
{
    if (row < 0 || !mMarqueeEnabled || row >= mRowSource.GetNumRows())
        return;
    mMarqueeOffsets.resize(mColumns.size(), 0);
    const juce::Font font = RowFont();
    for (std::size_t i = 0; i < mColumns.size(); ++i)
    {
        const int available = GetColumnTextWidth(static_cast<int>(i));
        const int textWidth =
            static_cast<int>(std::ceil(font.getStringWidthFloat(mRowSource.GetCellText(row, static_cast<int>(i)))));
        if (textWidth >= available)
            mMarqueeOffsets[i] = std::max(offset, available - textWidth);
    }
    RepaintRow(mHoveredRow);
}

void ResultList::mouseMove(const juce::MouseEvent& event)
{
    const int rows = mRowSource.GetNumRows();
    const int under = RowAt(event.y);
    const int hover = under == -1 ? 0 : std::min(under, rows);
    if (hover == mHoveredRow)
        return;
    const int reported = under == rows ? -1 : under;
    stopTimer(1);
    SetMarqueeOffset(mMarqueeRow, 0);
    mMarqueeRow = hover;
    RepaintRow(mHoveredRow);
    mHoveredRow = hover;
    RepaintRow(mHoveredRow);
    mMarqueeOverflow = 0;
    const juce::Font font = RowFont();
    for (std::size_t i = 0; i < mColumns.size(); ++i)
    {
        const int textWidth = static_cast<int>(
            std::ceil(font.getStringWidthFloat(mRowSource.GetCellText(mMarqueeRow, static_cast<int>(i)))));
        mMarqueeOverflow = std::min(mMarqueeOverflow, GetColumnTextWidth(static_cast<int>(i)) - textWidth);
    }
    if (mMarqueeOverflow != 0)
    {
        mMarqueeElapsed = 0.0f;
        mMarqueeDuration = static_cast<float>(-mMarqueeOverflow) * mMarqueeMsPerPixel;
        startTimer(1, static_cast<int>(mMarqueeTick));
    }
    NotifyHoveredRowChanged(reported);
}

void ResultList::mouseExit(const juce::MouseEvent& /*event*/)
{
    if (mHoveredRow == -1)
        return;
    stopTimer(1);
    SetMarqueeOffset(mMarqueeRow, 0);
    RepaintRow(mHoveredRow);
    mHoveredRow = -1;
    NotifyHoveredRowChanged(-1);
}

void ResultList::mouseUp(const juce::MouseEvent& event)
{
    const int rows = mRowSource.GetNumRows();
    const int under = RowAt(event.y);
    const int row = under == -1 ? 0 : std::min(under, rows);
    const juce::int64 now = event.eventTime.toMilliseconds();
    const juce::int64 elapsed = now - mLastMouseUpTime;
    mLastMouseUpTime = now;
    if (elapsed <= 399 && row == mLastClickedRow)
    {
        OnRowClicked(0, row, event.x, event.mods);
        return;
    }
    if (row >= rows)
        return;
    const bool popup = event.mods.isPopupMenu();
    mLastClickedRow = popup ? -1 : row;
    if (!mSelectionFrozen)
    {
        if (mMultiSelect && event.mods.isCommandDown())
        {
            ToggleRow(row);
            NotifySelectionChanged(mSelection);
        }
        else if (mMultiSelect && event.mods.isShiftDown() && !mSelection.empty())
        {
            SelectRange(row);
            NotifySelectionChanged(mSelection);
        }
        else if (IsRowClickable(row))
        {
            if (mRowSource.GetCellText(row, 0).empty())
                return;
            SelectOnly(row);
        }
    }
    OnRowClicked(popup ? 2 : 1, row, event.x, event.mods);
}

bool ResultList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::tabKey)
    {
        if (!hasKeyboardFocus(false))
        {
            grabKeyboardFocus();
            return true;
        }
        return SmartComponent::keyPressed(key);
    }
    if (code == juce::KeyPress::deleteKey)
    {
        if (!mDeleteKeyEnabled)
            return false;
        NotifyDeleteRequested(mSelection);
        return true;
    }
    if (code != juce::KeyPress::upKey && code != juce::KeyPress::downKey)
        return SmartComponent::keyPressed(key);
    const int rows = mRowSource.GetNumRows();
    if (rows == 0)
        return SmartComponent::keyPressed(key);
    int target = 0;
    if (!mSelection.empty())
    {
        const int next = mSelection.back() + (code == juce::KeyPress::downKey ? 1 : -1);
        target = next < 0 ? rows + next : (next < rows ? next : next - rows);
    }
    SelectOnly(target);
    OnRowClicked(1, target, 0, juce::ModifierKeys());
    repaint();
    return true;
}

// ---------------------------------------------------------------- painting

void ResultList::paint(juce::Graphics& g)
{
    if (!mLayoutReady)
        return;
    const int width = getWidth();
    const int rowH = GetRowHeight();
    const int pad = static_cast<int>(static_cast<float>(width) * mInfos.mPaddingX);
    const int rows = mRowSource.GetNumRows();
    g.fillAll(mInfos.mFillColour);
    const auto clip = g.getClipBounds();
    const juce::Font font = RowFont();
    for (int r = 0; r < rows; ++r)
    {
        const juce::Rectangle<int> area(pad, r * rowH, width, rowH);
        if (!area.intersects(clip))
            continue;
        if (IsRowSelected(r))
            g.setColour(mInfos.mBgActiveColour);
        else if (r == mHoveredRow || r == mFocusedRow)
            g.setColour(mInfos.mBgHoverColour);
        else
            g.setColour(juce::Colours::transparentBlack);
        g.fillRect(area);
        g.setColour(mInfos.mTextColour.withMultipliedAlpha(0.1f));
        g.drawRect(pad, (r + 1) * rowH - 1, width, 1, 1);

        juce::Colour text = mInfos.mTextColour;
        juce::Colour second = mInfos.mTextGreyColour;
        AdjustRowColours(text, second, r);
        if (IsRowSelected(r))
            text = second = mInfos.mTextActiveColour;
        else if (r == mHoveredRow || r == mFocusedRow)
            text = second = mInfos.mTextHoverColour;
        const bool clickable = IsRowClickable(r);
        if (!clickable)
        {
            text = text.withMultipliedAlpha(0.5f);
            second = text.withMultipliedAlpha(0.5f);
        }
        g.setFont(font);
        if (r == 0 && !mFirstRowFont.empty())
            g.setFont(AFont::GetInstance()->LoadTypeface(mFirstRowFont).withHeight(font.getHeight()));
        for (std::size_t i = 0; i < mColumns.size(); ++i)
        {
            const SResultListColumn& column = mColumns[i];
            int columnWidth = GetColumnTextWidth(static_cast<int>(i));
            if (i == 0 && !clickable)
                columnWidth -= rowH;
            g.setColour(i == 0 ? text : second);
            const int offset = r == mMarqueeRow && i < mMarqueeOffsets.size() ? mMarqueeOffsets[i] : 0;
            const bool ellipsis = mEllipsis && !mMarqueeEnabled;
            const juce::Rectangle<int> cell(column.mTextX, r * rowH, std::max(0, columnWidth), rowH);
            if (offset != 0)
            {
                juce::Graphics::ScopedSaveState saved(g);
                g.reduceClipRegion(cell);
                g.drawText(mRowSource.GetCellText(r, static_cast<int>(i)),
                           cell.withX(cell.getX() + offset).withWidth(std::max(0, cell.getWidth() - offset)),
                           juce::Justification(column.mJustification), ellipsis);
            }
            else
                g.drawText(mRowSource.GetCellText(r, static_cast<int>(i)), cell,
                           juce::Justification(column.mJustification), ellipsis);
        }
    }
}
} // namespace Quilvane::JuceQuilvaneLib
