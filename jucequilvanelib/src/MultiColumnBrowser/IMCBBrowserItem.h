#pragma once
// The item button of a browser column: a toggle button with the four display
// states of a column entry, a sub-menu icon for entries with children, a
// delete icon for entries the user may delete and colours of its own for the
// pre-selected state. Entries are copies of the column's model item, which
// carries the look of every state.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "widgets/buttons/Button.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IMCBBrowser;
class MCBBrowserListContainer;

class IMCBBrowserItem : public Button, public DeclarativeUI::ISmartComponentListener
{
public:
    /** The row index of an item that no column placed. */
    static constexpr std::uint64_t kNoIndex = std::numeric_limits<std::uint64_t>::max();

    enum ItemState
    {
        Normal = 0,
        PreSelected = 1,
        Selected = 2,
        Active = 3
    };

    /** The horizontal and vertical gaps between entries, in pixels. */
    struct Spacing
    {
        int hgap = 0;
        int vgap = 0;
    };

    struct PreSelectedColours
    {
        bool mUsed = false;
        juce::Colour mText{kUnsetColour};
        juce::Colour mBackground{kUnsetColour};
        juce::Colour mBorder{kUnsetColour};
    };

    ~IMCBBrowserItem() override;

    /** An entry's bounds from its model's bounds: the row r of entries of
        height floor(s*h) under each other, `perRow` entries side by side when
        it is 2 or more. An item in no row (kNoIndex: a column's model item)
        takes the first row's place. */
    static juce::Rectangle<int> ComputeEntryBounds(float scale, int perRow, juce::Rectangle<int> model,
                                                   std::uint64_t row, Spacing spacing);

    /** Reads "list-names", the toggle attributes, the pre-selected colours
        and the icon and switch attributes of a declared item. Throws
        CException for a colour that is present but malformed. */
    virtual void SetSpecificAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);

    /** Places the item from the model, names it after the model (with "_"
        and the index unless it is kNoIndex) and copies the model's look. */
    void SetUpFromModel(IMCBBrowserItem& model, std::uint64_t index, Spacing spacing);
    void PlaceFromModel(IMCBBrowserItem& model, Spacing spacing);
    void CopyLookFromModel(IMCBBrowserItem& model);
    /** Shows the look of a state, taken from the model item. */
    virtual void ApplyState(IMCBBrowserItem& model, int state);
    /** The sub-menu icon for an entry with children, the delete icon for a
        deletable entry that is not protected (or in sound-designer mode). */
    virtual void CreateIcons(IMCBBrowserItem& model, bool isLeaf, bool deletable);
    /** Every writable attribute of the target's map whose value differs is copied from the source. */
    static void CopyDifferingValues(const DeclarativeUI::SmartComponent& from, DeclarativeUI::SmartComponent& to);
    DeclarativeUI::SmartComponent* CreateIconFromTemplate(const std::string& suffix,
                                                          DeclarativeUI::SmartComponent& templateChild);

    /** Switches the item on or off and marks it selected or not. */
    virtual void SetSelected(bool selected);
    bool IsSelected() const { return mSelected; }
    void SetProtected(bool isProtected) { mProtected = isProtected; }
    bool IsProtected() const { return mProtected; }
    void SetRowIndex(std::uint64_t row) { mRowIndex = row; }
    std::uint64_t GetRowIndex() const { return mRowIndex; }
    void SetListContainer(MCBBrowserListContainer* container) { mListContainer = container; }
    MCBBrowserListContainer* GetListContainer() const { return mListContainer; }
    const std::string& GetLabel() const { return mLabel; }
    const std::vector<std::string>& GetListNames() const { return mListNames; }
    const PreSelectedColours& GetPreSelectedColours() const { return mPreSelectedColours; }
    DeclarativeUI::SmartComponent* GetDeleteIcon() const { return mDeleteIcon; }
    DeclarativeUI::SmartComponent* GetSubMenuIcon() const { return mSubMenuIcon; }

    /** The map "button" with the three pre-selected colours. */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void UpdateAfterChildrenLoading() override;

    /** Sets the item's text; the image-and-text item adds its own look. */
    virtual void SetItemText(const std::string& text) = 0;
    /** A new item of the same kind copied from this one; the caller owns it. */
    virtual std::unique_ptr<IMCBBrowserItem> Clone(const std::string& label) = 0;
    /** Called after the browser scrolled the column to the entry and pre-selected it. */
    virtual void OnRevealed() {}
    /** The icon text the entry shows while it is not selected. */
    const std::string& GetInactiveIconText() const { return mInactiveIconText; }
    /** The browser's icon texts for the entry's kind; an empty text leaves the entry's own. */
    void ApplyIconTexts(const std::string& inactive, const std::string& active);
    void SetActiveColour(const char* attribute, juce::Colour colour);
    juce::Colour GetColourAttribute(const char* attribute) const;

    // The item reports the pointer; the column and the browser own the selection.
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    /** A second press of a double click is ignored. */
    void mouseDown(const juce::MouseEvent& event) override;
    /** The release of a single click switches the item on. */
    void mouseUp(const juce::MouseEvent& event) override;
    /** Selects a pre-selected (or selected) leaf and may hide the browser. */
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    /** A click on the delete icon asks the browser to delete the entry's node. */
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    /** Keys go on to the column and the browser. */
    bool keyPressed(const juce::KeyPress& key) override;
    /** The pointer over the delete icon keeps the item's hover look. */
    void OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

protected:
    IMCBBrowserItem(const std::string& name, DeclarativeUI::SShared* shared, std::string label);

    /** The number of entries side by side in the item's column (1 without one). */
    virtual int GetEntriesPerRow() const;
    /** Whether the sound-designer mode is on (read from the mode marker files). */
    virtual bool IsSoundDesignerMode() const;

    /** The descendant named after the item with the suffix, or null. */
    DeclarativeUI::SmartComponent* FindIconTemplate(const char* suffix);
    DeclarativeUI::AttributeValue Get(const char* attribute) const;
    void Set(const char* attribute, const DeclarativeUI::AttributeValue& value);
    /** The model's icon text, icon font and layout, the glyph at the model's size. */
    void CopyIconTextFromModel(IMCBBrowserItem& model);
    /** The delete icon exists and may show: the entry is not protected or the sound designer works. */
    bool ShowsDeleteIcon() const;
    /** The browser of the item's column, or null. */
    IMCBBrowser* GetBrowser() const;

    std::uint64_t mRowIndex = kNoIndex;
    MCBBrowserListContainer* mListContainer = nullptr;
    std::string mLabel;
    DeclarativeUI::SShared* mShared = nullptr;
    bool mSelected = false;
    DeclarativeUI::SmartComponent* mDeleteIcon = nullptr;
    DeclarativeUI::SmartComponent* mSubMenuIcon = nullptr;
    DeclarativeUI::SmartComponent* mSubMenuIconTemplate = nullptr;
    DeclarativeUI::SmartComponent* mDeleteIconTemplate = nullptr;
    ButtonToggleAttributes mToggleAttributes;
    PreSelectedColours mPreSelectedColours;
    bool mProtected = true;
    std::vector<std::string> mListNames;
    std::string mInactiveIconText;
};
} // namespace Quilvane::JuceQuilvaneLib
