#pragma once
// One column of a column browser: a vertical list of entries (copies of the
// column's model item), optionally several a row, with separators between
// them, in a scrolling viewport. Entries are made lazily around the visible
// rows; the column marks one selected and one pre-selected entry and reports
// their texts through "SelectedItemText" and "PreSelectedItemText".

#include "MultiColumnBrowser/IMCBBrowserItem.h"
#include "MultiColumnBrowser/MCBSeparator.h"
#include "widgets/layout/ZoomableComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class Flex;
}
class IMCBBrowser;

class MCBBrowserListContainer : public ZoomableComponent
{
public:
    static constexpr std::uint64_t kNoIndex = IMCBBrowserItem::kNoIndex;

    /** Reads "number-of-column" (default 1) and the zoomable component's
        attributes; a null element gives a column with one entry a row. */
    MCBBrowserListContainer(const rapidxml::xml_node<>* element, const std::string& name,
                            DeclarativeUI::SShared& shared);
    ~MCBBrowserListContainer() override;

    /** The factory's creator for "MCBBrowserlistcontainer". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** A new, empty column with this one's attributes and bounds and one
        entry a row; the caller owns it. */
    std::unique_ptr<MCBBrowserListContainer> Clone(const std::string& name);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void VisibleAreaChanged(const juce::Rectangle<int>& area) override;
    /** The zoom buttons of a zoomable component do nothing in a column. */
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;

    void Show();
    /** Destroys every entry and separator and hides the column. */
    void Hide();

    /** Empties the column and prepares it for `count` entries. */
    void SetNumberOfItems(int count);
    /** Makes the missing entries of a window of three views around an index. */
    void CreateItemsAround(std::uint64_t index);
    void SelectItem(std::uint64_t index, bool alsoPreSelect);
    void PreSelectItem(std::uint64_t index);
    /** Scrolls so that a margin of rows around the pre-selected entry shows. */
    void RevealPreSelected(bool centre, bool upward);
    /** Scrolls the least needed (at most `maximumStep`) to show a point of the content. */
    void ScrollToMakeVisible(int x, int y, int border, int maximumStep);
    /** The "bg-active-color" of the model item and every entry, from hexadecimal text. */
    void SetItemsBGActiveColor(const std::string& text);
    /** The colour of a hexadecimal text; transparent white when none can be read. */
    static juce::Colour ParseHexColour(const std::string& text);

    void SetBrowser(IMCBBrowser* browser) { mBrowser = browser; }
    IMCBBrowser* GetBrowser() const { return mBrowser; }
    void SetListIndex(std::uint64_t index) { mListIndex = index; }
    std::uint64_t GetListIndex() const { return mListIndex; }
    void SetModelItem(std::unique_ptr<IMCBBrowserItem> item) { mModelItem = std::move(item); }
    IMCBBrowserItem* GetModelItem() const { return mModelItem.get(); }
    void SetRowSeparatorModel(std::unique_ptr<MCBSeparator> model) { mRowSeparatorModel = std::move(model); }
    void SetColumnSeparatorModel(std::unique_ptr<MCBSeparator> model) { mColumnSeparatorModel = std::move(model); }
    std::uint64_t GetNumberOfColumns() const { return mNumberOfColumns; }
    std::uint64_t GetSelectedIndex() const { return mSelectedIndex; }
    std::uint64_t GetPreSelectedIndex() const { return mPreSelectedIndex; }
    DeclarativeUI::Flex* GetFlex() const { return mFlex; }
    /** The entry slots; null until an entry is made. */
    const std::vector<IMCBBrowserItem*>& GetItems() const { return mItems; }
    /** The separators made so far, in the order they were made. */
    std::vector<MCBSeparator*> GetSeparators() const;

    int ItemHeight() const;
    int ItemWidth() const;
    int RowStep() const;

protected:
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    MCBBrowserListContainer(const std::string& name, DeclarativeUI::SShared& shared);
    void AttachFlex(bool required);
    void ClearEntries();
    void CreateSeparatorBefore(std::uint64_t h);
    void CreateItem(std::uint64_t h);
    int VisibleRows() const;
    bool Inside(std::uint64_t index) const { return index < mItems.size(); }

    DeclarativeUI::Flex* mFlex = nullptr;
    IMCBBrowser* mBrowser = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;
    std::unique_ptr<IMCBBrowserItem> mModelItem;
    std::unique_ptr<MCBSeparator> mRowSeparatorModel;
    std::unique_ptr<MCBSeparator> mColumnSeparatorModel;
    std::uint64_t mNumberOfColumns = 1;
    std::uint64_t mSelectedIndex = kNoIndex;
    std::uint64_t mPreSelectedIndex = kNoIndex;
    std::uint64_t mListIndex = kNoIndex;
    std::vector<IMCBBrowserItem*> mItems;
    std::unique_ptr<DeclarativeUI::SignalOf<void(const std::string&)>> mPreSelectedItemTextSignal;
    std::unique_ptr<DeclarativeUI::SignalOf<void(const std::string&)>> mSelectedItemTextSignal;
};
} // namespace Quilvane::JuceQuilvaneLib
