#pragma once
// The base of the scrolling, multi-column, selectable text lists of the GUI
// (preset results, MIDI assignments, the undo history): it draws one line
// per row of a row source and one text per column, highlights selected and
// hovered rows, and handles clicks, double clicks, popup clicks, Command and
// Shift selection and the Up, Down, Delete and Tab keys. It tells its owner
// through ResultList::IListener and the GUI through its "ListChanged" and
// "ListDoubleClicked" signals. The list does not own its rows: each derived
// list is also its own row source (SRows) and fills its columns.

#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

/** The rows a list shows. */
class ISRows
{
public:
    virtual ~ISRows() = default;
    virtual int GetNumRows() const = 0;
    /** "" for a row outside the rows. */
    virtual std::string GetCellText(int row, int column) const = 0;
};

/** Rows kept in a vector; the row type gives the text of a column through
    its GetCellText(column). */
template <class Row>
class SRows : public ISRows
{
public:
    int GetNumRows() const override { return static_cast<int>(mRows.size()); }
    std::string GetCellText(int row, int column) const override
    {
        if (row < 0 || row >= GetNumRows())
            return {};
        return mRows[static_cast<std::size_t>(row)].GetCellText(column);
    }

protected:
    std::vector<Row> mRows;
};

/** The style of a list and of its header. */
struct SResultListInfos
{
    juce::Colour mTitleColour;
    juce::Colour mHeaderColour;
    juce::Colour mBarColour;
    std::string mFontTitle;
    std::string mFont;
    float mFontSizeTitle = 0.0f;
    float mFontSize = 0.0f;
    float mScrollbarWidth = 0.0f;
    float mRowHeight = 0.0f;
    float mPaddingX = 0.0f;
    juce::Colour mBgHoverColour;
    juce::Colour mBgActiveColour;
    juce::Colour mTextHoverColour;
    juce::Colour mTextActiveColour;
    juce::Colour mTextGreyColour;
    std::string mNonClickableIcon;
    bool mDisplayTitle = true;
    /** The list's own text and fill colours ("text-color", "bg-color"). */
    juce::Colour mTextColour{0xFFFFFFFF};
    juce::Colour mFillColour{0x00000000};
};

/** One column: its share of the width and where its text goes. */
struct SResultListColumn
{
    bool mAscending = true;
    std::size_t mOptionIndex = 0;
    std::string mTitle;
    std::vector<std::string> mOptions;
    float mRelativeWidth = 0.5f;
    float mRelativeInset = 0.0f;
    int mJustification = juce::Justification::centredLeft;
    int mWidth = 0;
    int mX = 0;
    int mTextX = 0;
    int mTextWidth = 0;
};

class ResultList : public DeclarativeUI::SmartComponent, public juce::MultiTimer
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        /** kind 0 double click, 1 click, 2 popup-menu click. */
        virtual void OnListRowClicked(int /*row*/, int /*kind*/) {}
        virtual void OnListDeleteRequested(const std::vector<int>& /*rows*/) {}
        virtual void OnListEvent(int /*a*/, int /*b*/, bool /*c*/) {}
        virtual void OnListSelectionChanged(const std::vector<int>& /*selection*/) {}
        virtual void OnListHoveredRowChanged(int /*row*/) {}
    };

    ResultList(const std::string& name, const SResultListInfos& infos, ISRows& rows, std::string firstRowFont);
    ~ResultList() override;

    /** The style of a list element (predefined style as fallback); a missing
        required attribute throws CException prefixed by the context. */
    static SResultListInfos ReadStyleAttributes(const rapidxml::xml_node<>* element, const std::string& context,
                                                DeclarativeUI::SShared& shared);

    void AddListener(IListener* listener) { mResultListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mResultListeners.erase(listener); }
    using SmartComponent::AddListener;
    using SmartComponent::RemoveListener;

    virtual void OnRowClicked(int kind, int row, int x, juce::ModifierKeys modifiers);
    virtual bool IsRowClickable(int /*row*/) { return true; }
    void NotifyDeleteRequested(const std::vector<int>& rows);
    void NotifyRowClicked(int row, int kind);
    virtual void NotifySelectionChanged(const std::vector<int>& selection);
    void NotifyHoveredRowChanged(int row);
    void SetSelection(const std::vector<int>& rows, bool scroll);
    void SetFocusedRow(int row);
    virtual int GetColumnTextWidth(int column) const;
    virtual void AdjustRowColours(juce::Colour& /*text*/, juce::Colour& /*secondText*/, int /*row*/) {}
    void UpdateHeight();

    void SelectRow(int row);
    void DeselectRow(int row);
    void ToggleRow(int row);
    void SelectRange(int row);
    bool IsRowSelected(int row) const;
    const std::vector<int>& GetSelection() const { return mSelection; }
    int GetHoveredRow() const { return mHoveredRow; }

    /** Timer 1 moves the texts of the hovered row that do not fit (the marquee). */
    void timerCallback(int timerId) override;
    /** Sets the hovered row's text offsets (0 or negative), no column further than its own overflow. */
    void SetMarqueeOffset(int row, int offset);
    const std::vector<int>& GetMarqueeOffsets() const { return mMarqueeOffsets; }
    int GetMarqueeOverflow() const { return mMarqueeOverflow; }
    float GetMarqueeDuration() const { return mMarqueeDuration; }

    /** The row height in pixels at the current width (at least 1). */
    int GetRowHeight() const;
    /** The row under a vertical position, -1 when none. */
    int RowAt(int y) const;
    const std::vector<SResultListColumn>& GetColumns() const { return mColumns; }

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;

protected:
    /** What derived lists do after they replaced their rows. */
    void RowsReplaced();
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    std::set<IListener*> mResultListeners;
    ISRows& mRowSource;
    bool mLayoutReady = false;
    juce::int64 mLastMouseUpTime = 0;
    int mLastClickedRow = -1;
    SResultListInfos mInfos;
    std::string mFirstRowFont;
    /** Of the width once the layout is ready. */
    float mFontSize;
    float mDesignWidth = 0.0f;
    bool mMultiSelect = true;
    bool mSelectionFrozen = false;
    bool mDeleteKeyEnabled = true;
    std::vector<int> mSelection;
    int mHoveredRow = -1;
    int mFocusedRow = -1;
    int mExtraRows = 1;
    std::vector<SResultListColumn> mColumns;
    bool mPopupClicksSelect = false;
    bool mEllipsis = true;
    bool mMarqueeEnabled = false;
    float mMarqueePause = 500.0f;
    float mMarqueeTick = 30.0f;
    float mMarqueeMsPerPixel = 20.0f;
    float mMarqueeDuration = 0.0f;
    int mMarqueeOverflow = 0;
    int mMarqueeRow = -1;
    float mMarqueeElapsed = 0.0f;
    std::vector<int> mMarqueeOffsets;
    DeclarativeUI::SignalOf<void()> mListChanged;
    DeclarativeUI::SignalOf<void()> mListDoubleClicked;

private:
    juce::Font RowFont() const;
    void RepaintRow(int row);
    /** Clears the selection, selects one row and tells the listeners twice, as a plain click does. */
    void SelectOnly(int row);
};
} // namespace Quilvane::JuceQuilvaneLib
