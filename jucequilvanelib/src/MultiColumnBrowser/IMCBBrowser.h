#pragma once
// The column browser: a tree shown as a row of columns, one column list per
// level. This is what the columns and their entries ask of their browser: the
// look of an entry's node, the node under an entry, clicks, double clicks and
// deletions, and the flags that shape them. Subclasses build the tree.

#include "DeclarativeUI/SmartComponent.h"
#include "MultiColumnBrowser/MCBScrollAnimation.h"
#include "MultiColumnBrowser/MCBTreeNode.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IMCBBrowserItem;
class MCBBrowserListContainer;
class ZoomableComponent;

class IMCBBrowser : public DeclarativeUI::SmartComponent, private juce::Timer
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

    /** Reads the flags, the icon texts, "animation-duration-ms" (250) and
        "easing" ("InQuad") of the element, with its predefined style as
        fallback; a null element keeps the defaults. */
    IMCBBrowser(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared* shared);
    explicit IMCBBrowser(const std::string& name) : IMCBBrowser(nullptr, name, nullptr) {}
    ~IMCBBrowser() override;

    /** The column of an index, made from the list template (with the default
        item template as model) when it does not exist yet. Throws CException
        without a list or an item template. */
    MCBBrowserListContainer& GetOrCreateList(std::uint64_t column, bool* created = nullptr);
    /** Detaches the columns from an index on (removed once the scroll ends)
        and scrolls the row so that the last relevant column shows. */
    void RemoveColumnsFrom(std::uint64_t column);
    /** One step of the columns' scroll at a steady time in nanoseconds. */
    void AdvanceScroll(std::int64_t nowNs);
    /** The steady clock the scroll reads (tests pass their own). */
    void SetClock(std::function<std::int64_t()> clock) { mClock = std::move(clock); }
    bool IsScrolling() const { return mScroll.IsRunning(); }

    /** Finds the zoomable view, the row and the templates named by the
        element, gathers the declared columns, builds the first tree and gives
        every declared column its model item and separators. Throws
        CException for a missing template or a column without an item. */
    void UpdateAfterChildrenLoading() override;
    /** The column lists under a component, depth first through the child tables. */
    static void FindListContainers(DeclarativeUI::SmartComponent& component,
                                   std::vector<MCBBrowserListContainer*>& out);

    /** Rebuilds the tree (CreateDataTree, OnTreeBuilt), selects the default
        item and refills the columns along it. */
    void RefreshData();
    /** Refills the columns along the selected node (only while showing). */
    void RebuildColumns();
    /** Every made entry and every column's content lays out again. */
    void RelayoutColumns();
    std::uint64_t GetCurrentColumn() const { return mCurrentColumn; }

    /** The templates and the places of the columns, as the GUI XML declares them. */
    void SetTemplates(std::shared_ptr<MCBBrowserListContainer> listTemplate,
                      std::shared_ptr<IMCBBrowserItem> itemTemplate);
    void SetColumnPlaces(DeclarativeUI::SmartComponent* listContainer, ZoomableComponent* zoomable);
    std::uint64_t GetDurationMs() const { return mDurationMs; }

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

    /** Shows the browser with a tree built anew (changes on disk appear at
        each opening) and takes the keyboard focus. */
    virtual void Show();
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
    /** Makes mRoot (depth -1) and fills it. */
    virtual void CreateDataTree() = 0;
    /** The node selected when the tree is built, or null. */
    virtual MCBTreeNode* GetDefaultItem() = 0;
    virtual void OnTreeBuilt() {}
    /** Removes the detached columns from the list container. */
    void RemoveDetachedColumns();

    Flags mFlags;
    IconTexts mIconTexts;
    bool mKeyboardEnabled = true;
    std::unique_ptr<MCBTreeNode> mRoot;
    MCBTreeNode* mSelectedNode = nullptr;
    MCBTreeNode* mPreSelectedNode = nullptr;
    std::vector<MCBBrowserListContainer*> mLists;
    Listener* mListener = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;
    std::uint64_t mDurationMs = 250;
    std::shared_ptr<MCBBrowserListContainer> mListTemplate;
    std::shared_ptr<IMCBBrowserItem> mItemTemplate;
    DeclarativeUI::SmartComponent* mListContainer = nullptr;
    ZoomableComponent* mZoomable = nullptr;
    /** Columns made by the browser; a detached one waits in mListsToRemove until the scroll ends. */
    std::vector<std::unique_ptr<MCBBrowserListContainer>> mCreatedLists;
    std::vector<MCBBrowserListContainer*> mListsToRemove;
    std::uint64_t mCurrentColumn = 0;
    std::string mZoomableName;
    std::string mListContainerName;
    std::string mListTemplateName;
    std::string mItemTemplateName;
    std::string mSeparatorTemplateName;
    std::shared_ptr<DeclarativeUI::SmartComponent> mSeparatorTemplate;

private:
    /** A new tree and its default item; false without one. */
    bool BuildTree();
    /** The first column after those the selected node needs. */
    std::uint64_t SelectedColumnsEnd() const;
    void timerCallback() override;

    MCBScrollAnimation mScroll{250, Easing::InQuad};
    std::function<std::int64_t()> mClock;
};
} // namespace Quilvane::JuceQuilvaneLib
