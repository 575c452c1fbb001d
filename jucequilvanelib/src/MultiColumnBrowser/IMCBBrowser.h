#pragma once
// The column browser: a tree shown as a row of columns, one column list per
// level. This is what the columns and their entries ask of their browser: the
// look of an entry's node, the node under an entry, clicks, double clicks and
// deletions, and the flags that shape them. Subclasses build the tree.

#include "DeclarativeUI/SmartComponent.h"
#include "MultiColumnBrowser/MCBTreeNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class MCBBrowserListContainer;

class IMCBBrowser : public DeclarativeUI::SmartComponent
{
public:
    /** What the dispatcher holding a browser is told. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnBrowserSignal(IMCBBrowser& browser, const std::string& signal, const std::string& value) = 0;
        virtual void OnBrowserClicked(IMCBBrowser& browser) = 0;
        virtual void OnBrowserHideRequested(IMCBBrowser& browser) = 0;
    };

    /** How an entry shows its node; all flags true and no text when the node does not exist. */
    struct ItemInfo
    {
        bool mProtected = true;
        bool mIsLeaf = true;
        bool mDeletable = true;
        std::string mText;
    };

    /** The flags read from the browser's GUI XML. */
    struct Flags
    {
        bool mRotation = false;
        bool mPreSelection = true;
        bool mCloseOnClick = true;
        bool mCloseOnDoubleClick = true;
        bool mCloseOnReturn = true;
        bool mCloseOnEscape = true;
        bool mNotifyParamChange = true;
        bool mSelectOnClick = true;
    };

    /** The texts put on the icons of leaves and folders, inactive and active. */
    struct IconTexts
    {
        std::string mLeaf;
        std::string mLeafActive;
        std::string mNode;
        std::string mNodeActive;
    };

    explicit IMCBBrowser(const std::string& name);
    ~IMCBBrowser() override;

    /** The node an entry of a column shows, or null. */
    virtual ItemInfo GetItemInfo(std::uint64_t column, std::uint64_t row);
    /** The node at a row of a column: the path of the rows pre-selected (or
        selected without pre-selection) in the columns before it; null when
        any of them is missing. */
    MCBTreeNode* FindNodeInColumnPath(std::uint64_t column, std::uint64_t row) const;

    /** The user clicked the entry at a row of a column. */
    virtual void OnItemClicked(std::uint64_t column, std::uint64_t row) = 0;
    /** Selects a node (or only pre-selects it). */
    virtual void SelectNode(MCBTreeNode* node, bool preSelectOnly, bool fromNavigation) = 0;
    /** Asks the user before deleting a node. */
    virtual void DeleteItemWithConfirmation(MCBTreeNode* node) = 0;

    /** Hides the browser; one held by a dispatcher asks it instead and stays visible. */
    virtual void Hide();

    void SetListener(Listener* listener) { mListener = listener; }
    Listener* GetListener() const { return mListener; }
    const Flags& GetFlags() const { return mFlags; }
    const IconTexts& GetIconTexts() const { return mIconTexts; }
    bool IsKeyboardEnabled() const { return mKeyboardEnabled; }
    void SetKeyboardEnabled(bool enabled) { mKeyboardEnabled = enabled; }
    MCBTreeNode* GetRoot() const { return mRoot.get(); }
    MCBTreeNode* GetSelectedNode() const { return mSelectedNode; }
    MCBTreeNode* GetPreSelectedNode() const { return mPreSelectedNode; }
    const std::vector<MCBBrowserListContainer*>& GetLists() const { return mLists; }

protected:
    Flags mFlags;
    IconTexts mIconTexts;
    bool mKeyboardEnabled = true;
    std::unique_ptr<MCBTreeNode> mRoot;
    MCBTreeNode* mSelectedNode = nullptr;
    MCBTreeNode* mPreSelectedNode = nullptr;
    std::vector<MCBBrowserListContainer*> mLists;
    Listener* mListener = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
