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
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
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
        it is 2 or more. */
    static juce::Rectangle<int> ComputeEntryBounds(float scale, int perRow, juce::Rectangle<int> model,
                                                   std::uint64_t row, Spacing spacing);

    /** Reads "list-names", the toggle attributes, the pre-selected colours
        and the icon and switch attributes of a declared item. Throws
        CException for a colour that is present but malformed. */
    void SetSpecificAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);

    /** Places the item from the model, names it after the model (with "_"
        and the index unless it is kNoIndex) and copies the model's look. */
    void SetUpFromModel(IMCBBrowserItem& model, std::uint64_t index, Spacing spacing);
    void PlaceFromModel(IMCBBrowserItem& model, Spacing spacing);
    void CopyLookFromModel(IMCBBrowserItem& model);
    /** Shows the look of a state, taken from the model item. */
    void ApplyState(IMCBBrowserItem& model, int state);
    /** The sub-menu icon for an entry with children, the delete icon for a
        deletable entry that is not protected (or in sound-designer mode). */
    virtual void CreateIcons(IMCBBrowserItem& model, bool isLeaf, bool deletable);
    DeclarativeUI::SmartComponent* CreateIconFromTemplate(const std::string& suffix,
                                                          DeclarativeUI::SmartComponent& templateChild);

    void SetSelected(bool selected) { mSelected = selected; }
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

protected:
    IMCBBrowserItem(const std::string& name, DeclarativeUI::SShared* shared, std::string label);

    /** The number of entries side by side in the item's column (1 without one). */
    virtual int GetEntriesPerRow() const;
    /** Whether the sound-designer mode is on (read from the mode marker files). */
    virtual bool IsSoundDesignerMode() const;

    void SetActiveColour(const char* attribute, juce::Colour colour);
    juce::Colour GetColourAttribute(const char* attribute) const;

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
};
} // namespace Quilvane::JuceQuilvaneLib
