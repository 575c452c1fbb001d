#pragma once
// The filter grid of the preset browser: one list of names shown as toggle
// buttons (an item is on when its name is selected), laid out in fixed
// columns or flowing by text width, paged by rows, browsable with the keyboard,
// driven through named slots and reporting through named signals. Every grid
// widget of the browser derives from it. Message thread only.

#include "PresetBrowser/FilterControllers.h"
#include "widgets/buttons/Button.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "widgets/common/DrawnSmartComponent.h"
#include "PresetBrowser/gui/GridCompanions.h"
#include "PresetBrowser/gui/GridSignals.h"
#include "PresetBrowser/gui/ItemDrawables.h"
#include "PresetBrowser/gui/RowSeparators.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Button;
class EditableButton;
class IMessagePopup;
class ZoomableComponent;

class SimpleFilledComponent : public DrawnSmartComponent,
                              public DeclarativeUI::ISmartComponentListener,
                              public FilterView,
                              private juce::FocusChangeListener
{
public:
    /** How an item whose name no longer matches the other filters shows. */
    enum NotMatchingMode : std::int32_t
    {
        kShowNotMatching = 0,
        kObscureNotMatching = 1,
        kHideNotMatching = 2
    };

    /** The grid's attributes, read from its element (style fallback). */
    struct SFilledComponentData
    {
        std::int32_t mElemByRow = 0;
        std::int32_t mMaxRows = 0;
        float mPadding = 0.0f;
        bool mBottomPadding = false;
        std::int32_t mItemRoundedCornersSize = 0;
        std::int32_t mItemBorderThickness = 0;
        juce::Colour mItemActiveColour{kUnsetColour};
        juce::Colour mItemBgColour{kUnsetColour};
        juce::Colour mItemHoverColour{kUnsetColour};
        juce::Colour mHoverActiveColour{kUnsetColour};
        juce::Colour mItemDisableColour{kUnsetColour};
        juce::Colour mItemBgDisableColour{kUnsetColour};
        juce::Colour mItemBorderDisableColour{kUnsetColour};
        juce::Colour mTextColourActive{kUnsetColour};
        juce::Colour mTextColourHover{kUnsetColour};
        juce::Colour mBorderColourActive{kUnsetColour};
        juce::Colour mBorderHoverColour{kUnsetColour};
        juce::Colour mTitleTextColour{kUnsetColour};
        juce::Colour mTitleTextSelectedColour{kUnsetColour};
        std::string mDefaultSelected;
        float mItemHeight = 0.0f;
        NotMatchingMode mNotMatching = kObscureNotMatching;
        bool mMultipleSelectionUsingCommand = true;
        std::int32_t mCharsBeforeEllipsize = 0;
        std::string mImageOn, mImageOff, mImageOnHover, mImageOffHover, mImageDisable;
        bool mLastElement = false;
        std::string mLastElementName;
        bool mDynamicWidth = false;
        bool mDisplayTitleOutOfElement = false;
        std::string mTitleBounds;
        float mTitleFontSizeRatio = 1.0f;
        std::int32_t mTitleJustification = 36;
        bool mElementResize = false;
        std::string mElementBounds;
        std::string mImagePath;
        std::string mImageType = "png";
        bool mSeparator = false;
        juce::Colour mSeparatorColour{kUnsetColour};
        bool mCross = false;
        float mHighlightAlpha = 0.6f;
        bool mPreviewPanel = false;
        bool mCloseOnClick = true;
        bool mIsTitleButton = false;
        bool mAdaptToChildrenWidth = false;
    };

    /** Reads the record; a missing "item-h" throws the required-attribute error. */
    static SFilledComponentData ReadFilledComponentData(const rapidxml::xml_node<>* element,
                                                        DeclarativeUI::SShared& shared);
    /** The factory's creator for "simplefilledcomponent". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateSimpleFilledComponent(const rapidxml::xml_node<>* element, const std::string& name,
                                DeclarativeUI::SShared& shared);

    static constexpr const char* kArrowKeysHelp = ", use arrow keys to navigate through.";
    static constexpr const char* kTabHelp = ", use tab to navigate through.";
    static constexpr const char* kIndexError = "SmartFilledComponent: index out of range";

    SimpleFilledComponent(const std::string& name, const SFilledComponentData& data);
    using DeclarativeUI::SmartComponent::GetName;
    ~SimpleFilledComponent() override;

    // ---------------------------------------------------------------- toolkit
    bool keyPressed(const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    /** The grid's "graphics" drawables become the items' templates. */
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

protected:
    /** The grid's "graphics" drawables are resolved against one cell of the
        fixed columns (with "elem-by-row" of at least 1), else the grid. */
    juce::Rectangle<float> GetGraphicsArea() const override;

public:
    void LayoutChildren() override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    /** Tells the focus handlers which item gained or lost the keyboard focus. */
    void globalFocusChanged(juce::Component* focused) override;
    /** A new width lays the items out again once the grid is built. */
    void resized() override;

    // ---------------------------------------------------------------- the list
    /** The texts of the items that are on, without the add item and the last
        element, sorted by byte value, without duplicates. */
    virtual std::vector<std::string> GetSelectedItems() const;
    virtual std::vector<std::string> GetItems() const;
    virtual bool IsItemAvailable(const std::string& name) const;
    virtual bool IsItemSelected(const std::string& name) const;
    virtual bool IsItemDisabled(const std::string& name) const;
    /** After the add item was edited into `name`. */
    virtual void AddItem(const std::string& name);
    virtual void onSmartComponentClicked(DeclarativeUI::SmartComponent* component);
    virtual void OnItemDoubleClicked(DeclarativeUI::SmartComponent* component);
    virtual void OnItemFocusGained(juce::Component* component);
    virtual void OnItemFocusLost(juce::Component* component);
    virtual void FocusFirstOrLastItem(bool first);
    virtual void FocusGrid();
    /** One item per name (then the last element), refreshed from the selection. */
    void SetItems(const std::vector<std::string>& names, bool keepHistory, bool clearHistory) override;
    virtual void SetItemCount(std::size_t count);
    virtual void RefreshItem(std::size_t index);
    virtual void SetFocusedItem(std::int32_t index, float scale);
    virtual void RevealItem(std::int32_t index);
    /** Places the items and resizes the grid. */
    virtual void Reorganize();
    std::string GetAddItemName() const override { return " + "; }
    virtual void NotifyItemSelected(bool selected, const std::string& name, bool extending, bool notify);
    virtual void NotifyItemsSelected(const std::vector<std::string>& names, bool extending, bool notify);
    virtual void ClearItemSelection(bool refilter);
    virtual juce::Colour GetItemColour(std::size_t index, bool selected) const;
    /** The image key of a name's element image; empty without one. */
    virtual std::string GetItemImage(const std::string& name, bool hover, bool useDefault);
    virtual void LayoutItem(std::size_t index);
    /** Called at the end of every RefreshItem. */
    virtual void SetupItem(EditableButton& item, const std::string& name, bool selected, bool available);
    /** A watched item's toggle state changed (ignored here). */
    virtual void OnItemToggled(DeclarativeUI::SmartComponent* component);

    /** Switches on exactly the items whose text is one of the names. */
    void ForEachItemWithText(const std::vector<std::string>& names, bool notify);
    /** The texts of the visible items, without the add item and the last element. */
    std::set<std::string> GetVisibleItemNames() const;
    /** The state images and colours of an item, with the given selected text colour. */
    ButtonToggleAttributes ItemToggleAttributes(juce::Colour textActive) const;
    /** Gives one item the grid's colours and makes the grid its listener. */
    void ApplyItemColours(Button& item);
    /** Places the items by text width; the row count (or the width with
        "adapt-to-children-width"), 0 when nothing was placed. */
    int FlowLayout();
    void MoveFocus(bool next);
    void ClearFocusedItem();
    /** Colours the grid's title by whether something is selected. */
    void UpdateTitleColour();

    // ---------------------------------------------------------------- FilterView
    std::vector<std::string> GetValues() const override { return GetItems(); }
    std::vector<std::string> GetSelectedValues() const override { return GetSelectedItems(); }
    bool IsValueSelected(const std::string& value) const override { return IsItemSelected(value); }
    void SelectValues(const std::vector<std::string>& names) override;
    void SetValueSelected(const std::string& name, bool selected) override;
    bool IsValueDisabled(const std::string& value) const override { return IsItemDisabled(value); }
    std::string GetItemImage(const std::string& name) const override;
    std::string GetViewName() const override { return GetName(); }
    void ShowFocusedValue(std::int32_t index, float scale) override { SetFocusedItem(index, scale); }
    void RevealValue(std::int32_t index) override { RevealItem(index); }
    void RefreshValue(std::int32_t index) override;
    bool ReactsToInput() const override { return IsMouseEnabled(); }
    void ShowListState(bool shown, bool visible, bool selectedOnly) override;
    void ShowAsBankList() override { Reorganize(); }
    std::string GetItemText(const juce::Component* item) const override;

    // ---------------------------------------------------------------- listener
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnDoubleClick(DeclarativeUI::SmartComponent* component) override;
    void OnToggleChanged(DeclarativeUI::SmartComponent* component) override;

    // ---------------------------------------------------------------- state
    const SFilledComponentData& GetData() const { return mData; }
    /** The fixed extra item at the end (the info viewer switches it with its edit mode); takes
        effect with the next SetItems. */
    void SetLastElement(bool on) { mData.mLastElement = on; }
    std::size_t GetShownCount() const { return mShownCount; }
    std::size_t GetItemCount() const { return mItems.size(); }
    /** The item at an index; null past the created items. */
    EditableButton* GetItem(std::size_t index) const;
    std::int32_t GetFirstShownIndex() const { return mFirstShownIndex; }
    bool IsShowingAll() const { return mShowAll; }
    std::int32_t GetRowCount() const { return mRowCount; }
    std::size_t GetFocusedIndex() const { return mFocusedIndex; }
    float GetLayoutScale() const { return mScale; }
    const std::vector<std::pair<std::string, bool>>& GetSelectionHistory() const { return mSelectionHistory; }
    void SetShowSelectedOnly(bool on) { mShowSelectedOnly = on; }
    const std::string& GetHelpSuffix() const { return mHelpSuffix; }
    void SetHelpSuffix(const std::string& suffix) { mHelpSuffix = suffix; }
    bool UsesGridNavigation() const { return mGridNavigation; }
    /** The grid's text colour: its drawable's (transparent black when none). */
    juce::Colour GetGridTextColour() const;
    /** The grid's separators (one per row boundary). */
    const RowSeparators& GetRowSeparators() const { return mRowSeparators; }
    /** Marks the grid as built, with the width its layout refers to. */
    void MarkInitialised(int referenceWidth);
    /** The zoomable container that RevealItem scrolls; none when the grid has none. */
    ZoomableComponent* GetEnclosingZoomable() const { return mEnclosingZoomable; }
    void SetEnclosingZoomable(ZoomableComponent* zoomable) { mEnclosingZoomable = zoomable; }
    const DrawableList& GetTemplateDrawables() const { return mTemplateDrawables; }

protected:
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    /** The items in use (the first shown-count items); the others keep stale texts. */
    struct ItemRange
    {
        std::vector<std::unique_ptr<EditableButton>>::const_iterator mBegin, mEnd;
        auto begin() const { return mBegin; }
        auto end() const { return mEnd; }
    };
    ItemRange ShownItems() const;
    /** The index of an item, or -1. */
    std::int32_t IndexOfItem(const juce::Component* component) const;
    /** The last shown item when "last-element" is on; null otherwise. */
    EditableButton* LastElement() const;
    /** The item asks for the keyboard focus. */
    void FocusItem(std::size_t index);
    /** Hides an item with the components attached to it. */
    void HideItem(EditableButton& item);
    /** The scroll steps of the paging slots. */
    void ScrollPrevious(bool layout);
    void ScrollNext();
    void ShowAll(int value);
    void SetTextColorActive(const std::string& text);
    /** The item's element and title parts. */
    void RefreshElementAndTitle(EditableButton& item, const std::string& name, bool selected, bool available);
    /** Bounds of the element rectangle of an item at (x, y). */
    juce::Rectangle<int> ElementRect(const juce::Rectangle<int>& cell) const;

    SFilledComponentData mData;
    std::vector<int> mTitleBounds;
    std::vector<int> mElementBounds;
    std::vector<std::unique_ptr<EditableButton>> mItems;
    std::size_t mShownCount = 0;
    std::int32_t mFirstShownIndex = -1;
    bool mShowAll = true;
    std::int32_t mRowCount = 0;
    std::vector<std::int32_t> mRowRecord;
    std::size_t mFocusedIndex = 0;
    bool mGridNavigation = true;
    bool mTabResult = true;
    std::string mArrowKeysHelp = kArrowKeysHelp;
    std::string mTabHelp = kTabHelp;
    std::string mHelpSuffix = kArrowKeysHelp;
    bool mHasKeyboardHover = false;
    std::size_t mKeyboardHoverIndex = 0;
    float mScale = 1.0f;
    bool mFollowRenderScale = false;
    int mReferenceWidth = 0;
    std::vector<std::pair<std::string, bool>> mSelectionHistory;
    bool mKeepHistory = false;
    bool mRefreshing = false;
    bool mShowSelectedOnly = false;
    bool mInLayout = false;
    int mLastItemSelectedWidth = 0;
    juce::Colour mEditTextColour{0xFFFFFFFFu};
    bool mAllowExtendingClick = true;
    RowSeparators mRowSeparators;
    std::map<std::string, std::string> mImageCache;
    /** Copied into every new item. */
    DrawableList mTemplateDrawables;
    IMessagePopup* mMessagePopup = nullptr;
    juce::Component* mTextInputPopup = nullptr;
    /** The nearest zoomable container around the grid; none when it has none. */
    ZoomableComponent* mEnclosingZoomable = nullptr;
    /** The item that had the keyboard focus last (focus-lost notifications). */
    juce::Component::SafePointer<juce::Component> mLastFocusedItem;
    /** The components that go with an item (its title, its nested grid),
        hidden with the item. */
    GridCompanions mCompanions;
    int mLastLayoutWidth = -1;
    /** The signals the grid emits once connected. */
    GridSignals mGridSignals;
};
} // namespace Quilvane::JuceQuilvaneLib
