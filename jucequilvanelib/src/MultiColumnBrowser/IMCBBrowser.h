#pragma once
// The column browser: a tree shown as a row of columns, one column list per
// level. This is what the columns and their entries ask of their browser: the
// look of an entry's node, the node under an entry, clicks, double clicks and
// deletions, and the flags that shape them. Subclasses build the tree.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"
#include "MultiColumnBrowser/MCBScrollAnimation.h"
#include "MultiColumnBrowser/MCBTreeNode.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IMCBBrowserItem;
class IMessagePopup;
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
        /** Whether a file browser's root folder holds a "Factory" and a "User" folder. */
        bool mUsesFactoryUserPath = true;
        /** Read and checked; nothing depends on it. */
        bool mDefaultIsFactory = true;
    };

    /** The placeholder entry and the side files that adapt a built tree (file
        names relative to the resources folder); an empty text skips its step. */
    struct SideFileTexts
    {
        std::string mDummyItem;
        std::string mMergeDelimiter;
        std::string mReorderFile;
        std::string mReorderUnlisted;
        std::string mUnlistedCategory;
        std::string mRegroupAndRename;
        std::string mRandomRestriction;
    };

    /** The texts put on the icons of leaves and folders, inactive and active. */
    struct IconTexts
    {
        std::string mLeaf;
        std::string mLeafActive;
        std::string mNode;
        std::string mNodeActive;
    };

    /** Reads the flags, the icon texts, the side-file texts,
        "animation-duration-ms" (250) and "easing" ("InQuad") of the element,
        with its predefined style as fallback; a null element keeps the
        defaults. Throws CException for "reorder-unlisted-content" without
        "unlisted-content-category". */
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

    /** Rebuilds the tree (CreateDataTree, the placeholder entry and the side
        files, OnTreeBuilt), selects the default item and refills the columns
        along it. */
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

    /** The positions of the bound parameters, in the order the GUI XML names them. */
    enum ParamRole : std::size_t
    {
        kSelectedItem = 0,
        kPreSelectedItem,
        kSelectedItemName,
        kPreSelectedItemName,
        kLegacyActivated
    };

    /** The user clicked the entry at a row of a column; true when the current
        node changed. */
    virtual bool OnItemClicked(std::uint64_t column, std::uint64_t row);
    /** Selects a node (or only pre-selects it): marks the columns along it,
        and for a leaf emits the four signals and writes the parameters. */
    virtual void SelectNode(MCBTreeNode* node, bool preSelectOnly, bool fromNavigation);
    /** Asks through the message popup before deleting a node. */
    virtual void DeleteItemWithConfirmation(MCBTreeNode* node);
    /** Deletes what a node stands for, moves the selection away from it and
        takes it out of the tree; false (nothing changed) when refused. */
    bool DeleteNode(MCBTreeNode* node);
    /** The node whose path is the given one (the one at the given index path when several
        are), or none. */
    MCBTreeNode* FindNodeByPath(const std::vector<std::uint64_t>& place, const std::string& path);
    void RemoveNodeFromTree(MCBTreeNode* node);

    /** Moves the current node `steps` leaves (or siblings, without descend)
        on; true when a node was reached. */
    bool Navigate(std::int64_t steps, bool pre, bool rotate, bool descend);
    bool GoBack(bool pre);
    bool GoForward(bool pre);
    /** Selects the pre-selected leaf, or opens the pre-selected folder. */
    void Validate();
    /** Selects the pre-selected leaf (Return, a double click). */
    void Commit();
    bool Next();
    bool Previous();
    bool NavigateToNext();
    bool NavigateToPrevious();
    bool Back();
    void ToggleVisibleBrowser();
    /** Draws a leaf (among the top-level categories the restriction file
        groups with the current one), shows it and selects it. */
    void SelectRandomObject();
    /** The node's ancestor in column 0 (the node itself there). */
    static const MCBTreeNode& FirstColumnAncestor(const MCBTreeNode& node);
    /** Whether some node's path is the text. */
    bool HasItem(const std::string& text) const;
    /** Emits a text on a signal that was asked for, then tells the listener. */
    void EmitSignal(const std::string& name, const std::string& value);
    /** Emits a text on a signal that was asked for, telling nobody else; false without the signal. */
    bool EmitOwnSignal(const std::string& name, const std::string& value);
    void SetItemsBGActiveColor(const std::string& text);
    /** The popup that asks before a deletion (else "MessagePopup" is looked up). */
    void SetMessagePopup(IMessagePopup* popup) { mMessagePopup = popup; }

    bool keyPressed(const juce::KeyPress& key) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    /** True while the browser and all its parents are visible on screen. */
    virtual bool IsBrowserShowing() const { return isShowing(); }

    /** Shows the browser with a tree built anew (changes on disk appear at
        each opening) and takes the keyboard focus. */
    virtual void Show();
    /** Hides the browser; one held by a dispatcher asks it instead and stays visible. */
    virtual void Hide();

    void SetListener(Listener* listener) { mListener = listener; }
    Listener* GetListener() const { return mListener; }
    const Flags& GetFlags() const { return mFlags; }
    const IconTexts& GetIconTexts() const { return mIconTexts; }
    const SideFileTexts& GetSideFileTexts() const { return mSideFiles; }
    /** Legacy content is active (the "legacy-activated" parameter is above its first step). */
    bool IsLegacyActive() const { return mLegacyActive; }
    bool IsKeyboardEnabled() const { return mKeyboardEnabled; }
    void SetKeyboardEnabled(bool enabled) { mKeyboardEnabled = enabled; }
    MCBTreeNode* GetRoot() const { return mRoot.get(); }
    MCBTreeNode* GetSelectedNode() const { return mSelectedNode; }
    MCBTreeNode* GetPreSelectedNode() const { return mPreSelectedNode; }
    const std::vector<MCBBrowserListContainer*>& GetLists() const { return mLists; }

protected:
    /** Makes mRoot (depth -1) and fills it; a build that makes none keeps the last tree. */
    virtual void CreateDataTree() = 0;
    /** The node selected when the tree is built, or null. */
    virtual MCBTreeNode* GetDefaultItem() = 0;
    virtual void OnTreeBuilt() {}
    /** Which nodes a built tree keeps; the browser applies it after every build. */
    using NodeFilter = std::function<bool(const MCBTreeNode&)>;
    void SetNodeFilter(NodeFilter filter) { mNodeFilter = std::move(filter); }
    /** With a node filter: every child below the node that the filter refuses goes, the
        children of each node looked at before the node itself. */
    void FilterTree(MCBTreeNode& node);
    /** A bound parameter changed (its role): a "legacy-activated" change
        switches legacy content and rebuilds the tree; the others are ignored. */
    virtual void UpdateViewFromModel(ParamRole role);
    /** Deletes what a node stands for; false when refused. */
    virtual bool DeleteItem(MCBTreeNode* /*node*/) { return false; }
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    /** The parameter binding; null without a shared context. */
    DeclarativeUI::IViewControlledWithParamList* GetParams() const;
    /** The popup set, else the GUI's "MessagePopup" (throws CException without one). */
    IMessagePopup* FindMessagePopup();
    /** Removes the detached columns from the list container. */
    void RemoveDetachedColumns();
    /** Writes a text into the parameter of a role (nothing without one). */
    void WriteParam(std::size_t role, const std::string& text);
    /** The first column after those a node needs (its own, and its children's for a folder). */
    static std::uint64_t ColumnsEnd(const MCBTreeNode& node);
    /** Every column along the node's path marks its row as selected (and pre-selected). */
    void MarkPathOf(const MCBTreeNode& node, bool alsoPreSelect);

    Flags mFlags;
    NodeFilter mNodeFilter;
    IconTexts mIconTexts;
    SideFileTexts mSideFiles;
    bool mLegacyActive = false;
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
    class ParamBinding;
    using TextSignal = DeclarativeUI::SignalOf<void(const std::string&)>;

    void UpdateColumnsForNode(MCBTreeNode* node, bool preSelectOnly);
    /** The placeholder entry and the side files, in their order, over a built tree. */
    void AdaptTree();
    MCBBrowserListContainer* ListAt(std::int64_t column) const;
    /** A new tree and its default item; false without one. */
    bool BuildTree();
    void timerCallback() override;

    MCBScrollAnimation mScroll{250, Easing::InQuad};
    std::unique_ptr<ParamBinding> mParams;
    /** Set while the browser writes a parameter of its own. */
    bool mWritingParams = false;
    /** The signals asked for, by the djb2 hash of their names. */
    std::map<std::int64_t, std::unique_ptr<TextSignal>> mSignals;
    IMessagePopup* mMessagePopup = nullptr;
    std::function<std::int64_t()> mClock;
};
} // namespace Quilvane::JuceQuilvaneLib
