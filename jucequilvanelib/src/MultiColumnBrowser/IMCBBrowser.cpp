#include "MultiColumnBrowser/IMCBBrowser.h"

#include "CException.h"
#include "CLog.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "MultiColumnBrowser/IMCBBrowserItem.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "MultiColumnBrowser/MCBSeparator.h"
#include "MultiColumnBrowser/MCBSideFiles.h"
#include "Resources.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/layout/Flex.h"
#include "widgets/layout/ZoomableComponent.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
// The browser's parameters, bound by role (an entry's index is its role); a
// change of one reaches the browser with its role.
class IMCBBrowser::ParamBinding : public DeclarativeUI::IViewControlledWithParamList
{
public:
    ParamBinding(const DeclarativeUI::ParametersAttributes& declared, IMCBBrowser& owner)
        : IViewControlledWithParamList(declared.mGenerator, declared, Roles(), &owner), mOwner(owner)
    {
    }
    void UpdateViewFromModel(int index) override
    {
        // What the browser writes itself is not read back.
        if (!mOwner.mWritingParams && index >= 0 && static_cast<std::size_t>(index) < Roles().size())
            mOwner.UpdateViewFromModel(static_cast<ParamRole>(index));
    }

private:
    static const std::vector<std::string>& Roles()
    {
        static const std::vector<std::string> roles{"selected-item", "pre-selected-item", "selected-item-name",
                                                    "pre-selected-item-name", "legacy-activated"};
        return roles;
    }
    IMCBBrowser& mOwner;
};

IMCBBrowser::IMCBBrowser(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared* shared)
    : SmartComponent(name), mShared(shared), mClock([] {
          return static_cast<std::int64_t>(
              std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count());
      })
{
    if (element == nullptr || shared == nullptr)
        return;
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(*shared, element->first_attribute("predefined-style"));
    const auto flag = [&](const char* attribute, bool& member) {
        member = ::XMLUtils::GetBoolAttribute(attribute, element, style, *shared, member);
    };
    flag("use-browsing-rotation", mFlags.mRotation);
    flag("pre-selection", mFlags.mPreSelection);
    flag("close-on-click", mFlags.mCloseOnClick);
    flag("close-on-double-click", mFlags.mCloseOnDoubleClick);
    flag("close-on-return", mFlags.mCloseOnReturn);
    flag("close-on-escape", mFlags.mCloseOnEscape);
    flag("notify-param-change", mFlags.mNotifyParamChange);
    flag("select-on-click", mFlags.mSelectOnClick);
    flag("uses-factory-user-path", mFlags.mUsesFactoryUserPath);
    flag("default-is-factory", mFlags.mDefaultIsFactory);
    const auto text = [&](const char* attribute, std::string& member) {
        member = ::XMLUtils::GetExpandedAttribute(element, attribute, *shared, "", style);
    };
    text("leaf-icon-text", mIconTexts.mLeaf);
    text("leaf-icon-text-active", mIconTexts.mLeafActive);
    text("node-icon-text", mIconTexts.mNode);
    text("node-icon-text-active", mIconTexts.mNodeActive);
    text("zoomable-component", mZoomableName);
    text("list-container", mListContainerName);
    text("list-template", mListTemplateName);
    text("item-template", mItemTemplateName);
    text("separator-template", mSeparatorTemplateName);
    // The side files' texts are taken as written, but for the reorder file's.
    const auto raw = [&](const char* attribute, std::string& member) {
        member = ::XMLUtils::GetStringAttributeRaw(element, attribute, "", style);
    };
    raw("dummy-item", mSideFiles.mDummyItem);
    raw("merge-similar-node-delimiter", mSideFiles.mMergeDelimiter);
    text("reorder-file", mSideFiles.mReorderFile);
    raw("reorder-unlisted-content", mSideFiles.mReorderUnlisted);
    raw("regroup-and-rename-file", mSideFiles.mRegroupAndRename);
    raw("random-restriction-file", mSideFiles.mRandomRestriction);
    if (!mSideFiles.mReorderUnlisted.empty() &&
        ::XMLUtils::FindAttributeWithFallback("unlisted-content-category", element, style) == nullptr)
        QUILVANE_THROW("Attribute (unlisted-content-category) required not defined");
    raw("unlisted-content-category", mSideFiles.mUnlistedCategory);
    // A duration is whole milliseconds; a negative one scrolls at once.
    const double duration =
        ::XMLUtils::GetDoubleAttributeMax("animation-duration-ms", element, style, *shared, 250.0, 1.0e12);
    mDurationMs = duration > 0.0 ? static_cast<std::uint64_t>(duration) : 0;
    const Easing::EasingType easing =
        Easing::FromString(::XMLUtils::GetExpandedAttribute(element, "easing", *shared, "InQuad", style));
    mScroll = MCBScrollAnimation(mDurationMs, easing);
    mParams = std::make_unique<ParamBinding>(DeclarativeUI::AddMultipleParameterNodes(element, name, *shared, "param"),
                                             *this);
}

IMCBBrowser::~IMCBBrowser()
{
    stopTimer();
    RemoveDetachedColumns();
    mLists.clear();
}

void IMCBBrowser::SetTemplates(std::shared_ptr<MCBBrowserListContainer> listTemplate,
                               std::shared_ptr<IMCBBrowserItem> itemTemplate)
{
    mListTemplate = std::move(listTemplate);
    mItemTemplate = std::move(itemTemplate);
}

void IMCBBrowser::SetColumnPlaces(DeclarativeUI::SmartComponent* listContainer, ZoomableComponent* zoomable)
{
    mListContainer = listContainer;
    mZoomable = zoomable;
}

MCBBrowserListContainer& IMCBBrowser::GetOrCreateList(std::uint64_t column, bool* created)
{
    if (created != nullptr)
        *created = false;
    if (column < mLists.size() && mLists[column] != nullptr)
        return *mLists[column];
    const auto missing = [column](const char* what, const char* attribute) {
        return "New list for index " + std::to_string(column) + " requested, but there is no " + what +
               " template (see attribute \"" + attribute + "\")";
    };
    if (mListTemplate == nullptr)
        QUILVANE_THROW(missing("list", "list-template"));
    if (mItemTemplate == nullptr)
        QUILVANE_THROW(missing("item", "item-template"));
    RemoveDetachedColumns();
    if (created != nullptr)
        *created = true;
    for (std::uint64_t n = mLists.size(); n <= column; ++n)
    {
        std::unique_ptr<MCBBrowserListContainer> list = mListTemplate->Clone("List #" + std::to_string(n));
        std::unique_ptr<IMCBBrowserItem> model = mItemTemplate->Clone("tmp");
        model->CopyLookFromModel(*mItemTemplate);
        model->UpdateAfterChildrenLoading();
        list->SetModelItem(std::move(model));
        list->SetBrowser(this);
        list->SetListIndex(n);
        list->SetNumberOfItems(0);
        list->UpdateAfterChildrenLoading();
        MCBBrowserListContainer* raw = list.get();
        mLists.push_back(raw);
        if (mListContainer != nullptr)
        {
            mListContainer->addAndMakeVisible(raw);
            mListContainer->AddChildEntry(raw);
            mListContainer->UpdateAfterChildrenLoading();
            if (mZoomable != nullptr)
                mZoomable->UpdateAfterChildrenLoading();
        }
        mCreatedLists.push_back(std::move(list));
    }
    return *mLists[column];
}

void IMCBBrowser::RemoveDetachedColumns()
{
    for (MCBBrowserListContainer* list : mListsToRemove)
    {
        if (mListContainer != nullptr)
        {
            mListContainer->ForgetChildEntry(list);
            mListContainer->removeChildComponent(list);
        }
        // A detached column made by the browser goes; a declared one belongs to the component tree.
        const auto owned = std::find_if(mCreatedLists.begin(), mCreatedLists.end(),
                                        [list](const auto& made) { return made.get() == list; });
        if (owned != mCreatedLists.end() && std::find(mLists.begin(), mLists.end(), list) == mLists.end())
            mCreatedLists.erase(owned);
    }
    mListsToRemove.clear();
}

void IMCBBrowser::RemoveColumnsFrom(std::uint64_t n)
{
    for (std::uint64_t i = n; i < mLists.size(); ++i)
        if (std::find(mListsToRemove.begin(), mListsToRemove.end(), mLists[i]) == mListsToRemove.end())
            mListsToRemove.push_back(mLists[i]);
    if (n < mLists.size() && mListTemplate != nullptr)
    {
        mLists.resize(n);
        n = n == 0 ? 0 : n - 1;
    }
    const std::uint64_t k = n == mLists.size() && n > 0 ? n - 1 : n;
    if (k >= mLists.size() || mLists[k] == nullptr || mZoomable == nullptr)
        return;
    const MCBBrowserListContainer& c = *mLists[k];
    int right = c.getRight();
    if (k + 1 < mLists.size() && mLists[k + 1] != nullptr && mLists[k + 1]->isVisible() &&
        !mLists[k + 1]->GetItems().empty())
        right = mLists[k + 1]->getRight();
    const int target = std::min(c.getX(), right - mZoomable->getWidth());
    QuilvaneViewport& viewport = mZoomable->GetViewport();
    if (!mScroll.ScrollTo(target, viewport.getViewPositionX(), mClock()))
    {
        viewport.setViewPosition(target, 0);
        return;
    }
    if (!isTimerRunning())
        startTimer(MCBScrollAnimation::kTickMs);
}

void IMCBBrowser::AdvanceScroll(std::int64_t nowNs)
{
    const MCBScrollAnimation::Step step = mScroll.Tick(nowNs);
    if (step.move && mZoomable != nullptr)
        mZoomable->GetViewport().setViewPosition(step.offset, 0);
    if (!step.finished)
        return;
    stopTimer();
    RemoveDetachedColumns();
    if (mListContainer != nullptr)
        mListContainer->LayoutChildren();
}

namespace
{
// A template stays owned by the component tree that built it (the browser is
// part of that tree); it only leaves the display.
std::shared_ptr<DeclarativeUI::SmartComponent> TakeOutOfDisplay(DeclarativeUI::SmartComponent& owner,
                                                                const std::string& name, const char* what)
{
    auto* found = dynamic_cast<DeclarativeUI::SmartComponent*>(owner.FindChild(name, true));
    if (found == nullptr)
        QUILVANE_THROW(std::string("The declared ") + what + " template " + name + " could not be found !");
    if (auto* parent = dynamic_cast<DeclarativeUI::SmartComponent*>(found->getParentComponent()))
        parent->ForgetChildEntry(found);
    if (juce::Component* parent = found->getParentComponent())
        parent->removeChildComponent(found);
    return std::shared_ptr<DeclarativeUI::SmartComponent>(found, [](DeclarativeUI::SmartComponent*) {});
}
} // namespace

void IMCBBrowser::FindListContainers(DeclarativeUI::SmartComponent& component,
                                     std::vector<MCBBrowserListContainer*>& out)
{
    for (const ChildEntry& entry : component.GetChildEntries())
    {
        if (auto* list = dynamic_cast<MCBBrowserListContainer*>(entry.mComponent))
            out.push_back(list);
        if (auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(entry.mComponent))
            FindListContainers(*smart, out);
    }
}

void IMCBBrowser::UpdateAfterChildrenLoading()
{
    if (!mZoomableName.empty())
    {
        juce::Component* child = FindChild(mZoomableName, true);
        if (child == nullptr)
            QUILVANE_THROW("[SmartComponent] Mandatory child " + mZoomableName + " not found");
        mZoomable = dynamic_cast<ZoomableComponent*>(child);
        if (mZoomable == nullptr)
            QUILVANE_THROW("[SmartComponent] Mandatory child " + mZoomableName +
                           " was found but didn't have the expected type");
    }
    if (!mListContainerName.empty())
        mListContainer = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChild(mListContainerName, true));
    if (!mItemTemplateName.empty())
        mItemTemplate = std::dynamic_pointer_cast<IMCBBrowserItem>(TakeOutOfDisplay(*this, mItemTemplateName, "item"));
    if (!mListTemplateName.empty())
        mListTemplate =
            std::dynamic_pointer_cast<MCBBrowserListContainer>(TakeOutOfDisplay(*this, mListTemplateName, "list"));
    if (!mSeparatorTemplateName.empty())
        mSeparatorTemplate = TakeOutOfDisplay(*this, mSeparatorTemplateName, "separator");

    mLists.clear();
    FindListContainers(*this, mLists);
    for (std::size_t i = 0; i < mLists.size(); ++i)
    {
        mLists[i]->SetBrowser(this);
        mLists[i]->SetListIndex(i);
    }
    mCurrentColumn = mLists.empty() ? std::numeric_limits<std::uint64_t>::max() : mLists.size() - 1;
    if (BuildTree())
        RemoveColumnsFrom(ColumnsEnd(*mSelectedNode));

    const std::vector<MCBBrowserListContainer*> declared = mLists;
    const auto columnNamed = [&declared](const std::string& name) -> MCBBrowserListContainer* {
        for (MCBBrowserListContainer* list : declared)
            if (list->getName().toStdString() == name)
                return list;
        return nullptr;
    };
    const auto modelFrom = [](IMCBBrowserItem& item) {
        std::unique_ptr<IMCBBrowserItem> model = item.Clone("Template_Item");
        model->SetProtected(false);
        model->SetUpFromModel(item, IMCBBrowserItem::kNoIndex, {});
        return model;
    };
    // Items and separators declared in the browser serve the columns their "list-names" name.
    const std::vector<ChildEntry> children = mChildEntries;
    for (const ChildEntry& entry : children)
    {
        if (auto* item = dynamic_cast<IMCBBrowserItem*>(entry.mComponent))
        {
            for (const std::string& name : item->GetListNames())
                if (MCBBrowserListContainer* list = columnNamed(name))
                    list->SetModelItem(modelFrom(*item));
            ForgetChildEntry(item);
            removeChildComponent(item);
        }
        else if (auto* separator = dynamic_cast<MCBSeparator*>(entry.mComponent))
        {
            for (const std::string& name : separator->mListNames)
                if (MCBBrowserListContainer* list = columnNamed(name))
                {
                    auto copy = std::make_unique<MCBSeparator>("tmp", mShared);
                    IMCBBrowserItem::CopyDifferingValues(*separator, *copy);
                    copy->mIsVertical = separator->mIsVertical;
                    copy->CopyLookFromModel(*separator, MCBSeparator::kNone, MCBSeparator::kNone, 0.0f, 0.0f);
                    if (copy->mIsVertical)
                        list->SetColumnSeparatorModel(std::move(copy));
                    else
                        list->SetRowSeparatorModel(std::move(copy));
                }
            ForgetChildEntry(separator);
            removeChildComponent(separator);
        }
    }
    for (MCBBrowserListContainer* list : declared)
    {
        if (list->GetModelItem() != nullptr)
            continue;
        if (mItemTemplate == nullptr)
            QUILVANE_THROW("List " + list->getName().toStdString() +
                           " has no dedicated item template, and there is no default item template in browser");
        list->SetModelItem(modelFrom(*mItemTemplate));
    }
}

bool IMCBBrowser::BuildTree()
{
    std::unique_ptr<MCBTreeNode> previous = std::move(mRoot);
    MCBTreeNode* const previousSelected = mSelectedNode;
    MCBTreeNode* const previousPreSelected = mPreSelectedNode;
    mPreSelectedNode = nullptr;
    mSelectedNode = nullptr;
    CreateDataTree();
    if (mRoot == nullptr && previous != nullptr)
    {
        // The tree could not be built (its source is missing): the last one stays as it was.
        mRoot = std::move(previous);
        mSelectedNode = previousSelected;
        mPreSelectedNode = previousPreSelected;
        return mSelectedNode != nullptr;
    }
    previous.reset();
    if (mRoot != nullptr)
        AdaptTree();
    if (mRoot != nullptr && mNodeFilter)
        FilterTree(*mRoot);
    OnTreeBuilt();
    mSelectedNode = GetDefaultItem();
    if (mFlags.mPreSelection)
        mPreSelectedNode = mSelectedNode;
    return mSelectedNode != nullptr;
}

std::uint64_t IMCBBrowser::ColumnsEnd(const MCBTreeNode& node)
{
    const auto depth = static_cast<std::uint64_t>(std::max<std::int64_t>(0, node.GetDepth()));
    return depth + (node.IsLeaf() ? 1 : 2);
}

const MCBTreeNode& IMCBBrowser::FirstColumnAncestor(const MCBTreeNode& node)
{
    const MCBTreeNode* top = &node;
    while (top->GetParent() != nullptr && top->GetParent()->GetParent() != nullptr)
        top = top->GetParent();
    return *top;
}

namespace
{
/** A side file: named relative to the resources folder; an empty name names none. */
std::string SideFile(const std::string& name)
{
    return name.empty() ? std::string() : Resources::GetInstance()->GetResourcesFolder() + "/" + name;
}
} // namespace

void IMCBBrowser::FilterTree(MCBTreeNode& node)
{
    if (!mNodeFilter)
        return;
    for (std::size_t i = node.GetChildCount(); i-- > 0;)
        if (MCBTreeNode* child = node.GetChild(i))
        {
            FilterTree(*child);
            if (!mNodeFilter(*child))
                node.RemoveChildAt(i);
        }
}

void IMCBBrowser::AdaptTree()
{
    if (!mSideFiles.mDummyItem.empty())
        MCBSideFiles::AddDummyItem(*mRoot, mSideFiles.mDummyItem);
    if (!mSideFiles.mMergeDelimiter.empty())
        MCBSideFiles::MergeSimilarNodes(*mRoot, mSideFiles.mMergeDelimiter);
    if (!mSideFiles.mReorderFile.empty())
        mRoot->ApplyRegroupEntries(MCBSideFiles::ReadReorderEntries(SideFile(mSideFiles.mReorderFile), mLegacyActive));
    if (!mSideFiles.mReorderUnlisted.empty())
        MCBSideFiles::MoveUnlistedCategories(*mRoot, SideFile(mSideFiles.mReorderUnlisted),
                                             mSideFiles.mUnlistedCategory);
    if (!mSideFiles.mRegroupAndRename.empty())
        mRoot->GroupChildrenByPrefix(MCBSideFiles::ReadRegroupAndRenameEntries(SideFile(mSideFiles.mRegroupAndRename)));
}

void IMCBBrowser::UpdateViewFromModel(ParamRole role)
{
    if (role != kLegacyActivated || mRoot == nullptr || mParams == nullptr)
        return;
    const DeclarativeUI::IParameterController* controller = mParams->GetParamController(role);
    int step = 0;
    if (controller != nullptr && controller->GetNbDiscreteValues() > 0)
    {
        const int steps = controller->GetNbDiscreteValues();
        step = std::clamp(static_cast<int>(controller->GetNormalizedValue() * static_cast<float>(steps)), 0, steps - 1);
    }
    mLegacyActive = step > 0;
    RefreshData();
}

void IMCBBrowser::SelectRandomObject()
{
    if ((mFlags.mPreSelection ? mPreSelectedNode : mSelectedNode) == nullptr || mRoot == nullptr)
        return;
    const MCBTreeNode* category = nullptr;
    if (mSelectedNode != nullptr)
        if (const std::vector<std::uint64_t> path = mSelectedNode->GetIndexPath(); !path.empty())
            category = mRoot->GetChild(static_cast<std::size_t>(path.front()));
    // Without a restriction file the whole tree is drawn from.
    MCBTreeNode* leaf = MCBTreeNode::PickRandomLeaf(
        MCBSideFiles::RandomCandidateRoots(*mRoot, SideFile(mSideFiles.mRandomRestriction), category));
    if (leaf == nullptr)
        return;
    UpdateColumnsForNode(leaf, false);
    Commit();
}

void IMCBBrowser::RefreshData()
{
    if (!BuildTree())
    {
        if (mListContainer != nullptr)
            RemoveDetachedColumns();
        return;
    }
    RemoveColumnsFrom(ColumnsEnd(*mSelectedNode));
    mCurrentColumn = static_cast<std::uint64_t>(std::max<std::int64_t>(0, mSelectedNode->GetDepth()));
    RebuildColumns();
}

void IMCBBrowser::RebuildColumns()
{
    if (!isShowing())
        return;
    if (mRoot == nullptr || mSelectedNode == nullptr)
    {
        RemoveColumnsFrom(0);
        RelayoutColumns();
        return;
    }
    const MCBTreeNode* parent = mRoot.get();
    const std::vector<std::uint64_t> path = mSelectedNode->GetIndexPath();
    for (std::size_t i = 0; i < path.size() && parent != nullptr; ++i)
    {
        MCBBrowserListContainer& list = GetOrCreateList(i);
        list.SetNumberOfItems(static_cast<int>(std::min<std::size_t>(parent->GetChildCount(), 2147483647u)));
        list.SelectItem(path[i], true);
        list.RevealPreSelected(true, false);
        list.PreSelectItem(path[i]);
        parent = parent->GetChild(static_cast<std::size_t>(path[i]));
    }
    RelayoutColumns();
}

void IMCBBrowser::RelayoutColumns()
{
    for (MCBBrowserListContainer* list : mLists)
    {
        if (list == nullptr)
            continue;
        for (IMCBBrowserItem* item : list->GetItems())
            if (item != nullptr)
                item->LayoutChildren();
        if (list->GetFlex() != nullptr)
            list->GetFlex()->LayoutChildren();
    }
}

void IMCBBrowser::timerCallback()
{
    AdvanceScroll(mClock());
}

IMCBBrowser::ItemInfo IMCBBrowser::GetItemInfo(std::uint64_t column, std::uint64_t row)
{
    ItemInfo info;
    if (const MCBTreeNode* node = FindNodeInColumnPath(column, row))
    {
        info.mProtected = node->IsProtected();
        info.mIsLeaf = node->IsLeaf();
        info.mText = node->GetDisplayName();
    }
    return info;
}

MCBTreeNode* IMCBBrowser::FindNodeInColumnPath(std::uint64_t column, std::uint64_t row) const
{
    const auto childAt = [](const MCBTreeNode* parent, std::uint64_t position) -> MCBTreeNode* {
        if (parent == nullptr || parent->IsLeaf() || position == IMCBBrowserItem::kNoIndex ||
            position >= parent->GetChildCount())
            return nullptr;
        return parent->GetChild(static_cast<std::size_t>(position));
    };
    const MCBTreeNode* node = mRoot.get();
    for (const MCBBrowserListContainer* list : mLists)
    {
        if (node == nullptr)
            return nullptr;
        if (list != nullptr && list->GetListIndex() == column)
            return childAt(node, row);
        std::uint64_t shown = 0;
        if (list != nullptr)
        {
            const std::uint64_t marked = mFlags.mPreSelection ? list->GetPreSelectedIndex() : list->GetSelectedIndex();
            shown = marked == IMCBBrowserItem::kNoIndex ? 0 : marked;
        }
        node = childAt(node, shown);
    }
    return nullptr;
}

void IMCBBrowser::Show()
{
    setVisible(true);
    RefreshData();
    if (!hasKeyboardFocus(false))
    {
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
}

void IMCBBrowser::Hide()
{
    setWantsKeyboardFocus(false);
    if (mListener != nullptr)
    {
        mListener->OnBrowserHideRequested(*this);
        return;
    }
    setVisible(false);
}

// ------------------------------------------------------------ selection

DeclarativeUI::IViewControlledWithParamList* IMCBBrowser::GetParams() const
{
    return mParams.get();
}

MCBBrowserListContainer* IMCBBrowser::ListAt(std::int64_t column) const
{
    if (column < 0 || static_cast<std::uint64_t>(column) >= mLists.size())
        return nullptr;
    return mLists[static_cast<std::size_t>(column)];
}

namespace
{
std::uint64_t Depth(const MCBTreeNode& node)
{
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, node.GetDepth()));
}
int ChildCountOf(const MCBTreeNode* parent)
{
    return parent == nullptr ? 0 : static_cast<int>(std::min<std::size_t>(parent->GetChildCount(), 2147483647u));
}
bool SameParent(const MCBTreeNode* a, const MCBTreeNode* b)
{
    return a != nullptr && b != nullptr && a->GetParent() == b->GetParent();
}
} // namespace

void IMCBBrowser::UpdateColumnsForNode(MCBTreeNode* node, bool preSelectOnly)
{
    if (node == nullptr || !node->GetIndex().has_value())
        return;
    const std::uint64_t depth = Depth(*node);
    const std::uint64_t position = *node->GetIndex();
    MCBBrowserListContainer& list = GetOrCreateList(depth);
    if (mFlags.mPreSelection || preSelectOnly)
    {
        mPreSelectedNode = node;
        list.CreateItemsAround(position);
        list.PreSelectItem(position);
    }
    else
    {
        mSelectedNode = node;
        list.CreateItemsAround(position);
        list.SelectItem(position, true);
        RelayoutColumns();
    }
    const std::vector<std::uint64_t> path = node->GetIndexPath();
    const std::vector<std::uint64_t> selected =
        mSelectedNode != nullptr ? mSelectedNode->GetIndexPath() : std::vector<std::uint64_t>{};
    bool onSelectedPath = true;
    for (std::size_t i = 0; i < std::min(path.size(), selected.size()); ++i)
        onSelectedPath = onSelectedPath && path[i] == selected[i];
    const MCBTreeNode* current = mFlags.mPreSelection ? mPreSelectedNode : mSelectedNode;
    mCurrentColumn = current != nullptr ? Depth(*current) : depth;
    if (node->IsLeaf())
    {
        RemoveColumnsFrom(depth + 1);
        return;
    }
    const MCBTreeNode* first = node->GetChild(0);
    if (first == nullptr)
    {
        RemoveColumnsFrom(depth + 2);
        return;
    }
    MCBBrowserListContainer& next = GetOrCreateList(depth + 1);
    next.SetNumberOfItems(ChildCountOf(node));
    next.SelectItem(MCBBrowserListContainer::kNoIndex, false);
    if (onSelectedPath && selected.size() > path.size())
    {
        next.CreateItemsAround(selected[path.size()]);
        next.SelectItem(selected[path.size()], true);
    }
    RelayoutColumns();
    if (first->IsLeaf())
        RemoveColumnsFrom(depth + 2);
}

void IMCBBrowser::WriteParam(std::size_t role, const std::string& text)
{
    // A role without a declared parameter is never written.
    if (mParams == nullptr || mParams->GetRoleParamId(role) == DeclarativeUI::kNoParamId)
        return;
    if (DeclarativeUI::IParameterController* controller = mParams->GetParamController(role))
    {
        mWritingParams = true;
        controller->SetData(text, true);
        mWritingParams = false;
    }
}

void IMCBBrowser::MarkPathOf(const MCBTreeNode& node, bool alsoPreSelect)
{
    const std::vector<std::uint64_t> path = node.GetIndexPath();
    for (std::size_t i = 0; i < path.size(); ++i)
        if (MCBBrowserListContainer* list = ListAt(static_cast<std::int64_t>(i)))
        {
            list->CreateItemsAround(path[i]);
            list->SelectItem(path[i], alsoPreSelect);
        }
}

void IMCBBrowser::SelectNode(MCBTreeNode* node, bool preSelectOnly, bool /*fromNavigation*/)
{
    if (node == nullptr)
        return;
    const std::uint64_t depth = Depth(*node);
    GetOrCreateList(depth);
    UpdateColumnsForNode(node, preSelectOnly);
    const std::string path = node->GetPath(false);
    const std::string name = node->GetDisplayName();
    RemoveColumnsFrom(!node->IsLeaf() && node->GetChildCount() > 0 ? depth + 2 : depth + 1);
    MCBBrowserListContainer* list = ListAt(static_cast<std::int64_t>(depth));
    const std::optional<std::uint64_t> position = node->GetIndex();
    std::size_t pathRole = kSelectedItem;
    std::size_t nameRole = kSelectedItemName;
    if (preSelectOnly)
    {
        mPreSelectedNode = node;
        if (list != nullptr && position.has_value())
        {
            list->CreateItemsAround(*position);
            if (*position < list->GetItems().size() && list->GetItems()[*position] != nullptr)
                list->ScrollToMakeVisible(0, list->GetItems()[*position]->getY(), 0, list->getHeight());
            list->PreSelectItem(*position);
            if (*position < list->GetItems().size() && list->GetItems()[*position] != nullptr)
                list->GetItems()[*position]->OnRevealed();
        }
        pathRole = kPreSelectedItem;
        nameRole = kPreSelectedItemName;
    }
    else
    {
        mSelectedNode = node;
        if (list != nullptr && position.has_value())
        {
            list->CreateItemsAround(*position);
            list->SelectItem(*position, true);
        }
        if (node->IsLeaf())
        {
            if (const MCBTreeNode* parent = node->GetParent())
            {
                EmitSignal("ParentItemNameChanged", parent->GetDisplayName());
                EmitSignal("FirstColumnItemNameChanged", FirstColumnAncestor(*node).GetDisplayName());
            }
            EmitSignal("ItemNameChanged", name);
            EmitSignal("ItemPathChanged", path);
        }
    }
    if (mFlags.mNotifyParamChange && node->IsLeaf())
    {
        WriteParam(pathRole, node->IsDummy() ? std::string() : path);
        WriteParam(nameRole, node->IsDummy() ? std::string() : name);
    }
    if (!preSelectOnly && node->GetParent() != mRoot.get() && mSelectedNode != nullptr)
        MarkPathOf(*mSelectedNode, false);
    RelayoutColumns();
}

bool IMCBBrowser::Navigate(std::int64_t steps, bool pre, bool rotate, bool descend)
{
    MCBTreeNode* from = pre ? mPreSelectedNode : mSelectedNode;
    if (from == nullptr)
        return false;
    const auto count = static_cast<std::size_t>(steps < 0 ? -steps : steps);
    MCBTreeNode* to = from->Step(count, steps >= 0, rotate || mFlags.mRotation, descend);
    if (to == nullptr)
        return false;
    const std::vector<std::uint64_t> fromPath = from->GetIndexPath();
    const std::vector<std::uint64_t> toPath = to->GetIndexPath();
    if (toPath.empty())
        return false;
    bool sameColumn = fromPath.size() == toPath.size();
    for (std::size_t i = 0; sameColumn && i + 1 < toPath.size(); ++i)
        sameColumn = fromPath[i] == toPath[i];
    std::uint64_t k = toPath.size() - 1;
    if (!sameColumn)
    {
        const std::vector<std::uint64_t> selected =
            mSelectedNode != nullptr ? mSelectedNode->GetIndexPath() : std::vector<std::uint64_t>{};
        const MCBTreeNode* n = mRoot.get();
        for (std::size_t g = 0; g < toPath.size() && n != nullptr; ++g)
        {
            const MCBTreeNode* parent = n;
            n = parent->GetChild(static_cast<std::size_t>(toPath[g]));
            if (n == nullptr)
                break;
            MCBBrowserListContainer& list = GetOrCreateList(g);
            list.SetNumberOfItems(ChildCountOf(parent));
            UpdateColumnsForNode(const_cast<MCBTreeNode*>(n), false);
            const bool upward = g < fromPath.size() ? toPath[g] < fromPath[g] : true;
            list.RevealPreSelected(false, upward);
            if (g < selected.size())
            {
                // The selected node's row at this level, when it shares n's parent.
                const MCBTreeNode* onSelected = mSelectedNode;
                while (onSelected != nullptr && onSelected->GetDepth() > static_cast<std::int64_t>(g))
                    onSelected = onSelected->GetParent();
                if (SameParent(n, onSelected))
                {
                    list.CreateItemsAround(selected[g]);
                    list.SelectItem(selected[g], !pre);
                }
            }
        }
        RemoveColumnsFrom(toPath.size());
    }
    mCurrentColumn = k;
    SelectNode(to, pre, true);
    if (MCBBrowserListContainer* list = ListAt(static_cast<std::int64_t>(k)))
    {
        const std::size_t level = k < fromPath.size() ? k : fromPath.size() - 1;
        const std::uint64_t toAt = k < toPath.size() ? toPath[k] : 0;
        list->RevealPreSelected(false, fromPath.empty() ? false : toAt < fromPath[level]);
    }
    if (!to->IsLeaf() && to->GetChildCount() > 0)
    {
        const MCBTreeNode* s = to->GetChild(0);
        const MCBTreeNode* last = to;
        while (s != nullptr)
        {
            MCBBrowserListContainer& list = GetOrCreateList(Depth(*s));
            list.SetNumberOfItems(ChildCountOf(s->GetParent()));
            if (SameParent(s, mSelectedNode) && mSelectedNode->GetIndex().has_value())
            {
                list.CreateItemsAround(*mSelectedNode->GetIndex());
                list.SelectItem(*mSelectedNode->GetIndex(), !pre);
            }
            last = s;
            if (s->IsLeaf() || s->GetChildCount() == 0)
                break;
            s = s->GetChild(0);
        }
        RemoveColumnsFrom(Depth(*last) + 1);
    }
    else
        RemoveColumnsFrom(mCurrentColumn + 1);
    return true;
}

bool IMCBBrowser::GoBack(bool pre)
{
    MCBTreeNode* n = pre ? mPreSelectedNode : mSelectedNode;
    if (n == nullptr || n->GetParent() == nullptr || n->GetParent() == mRoot.get() || mCurrentColumn == 0 ||
        !n->GetIndex().has_value())
        return false;
    MCBBrowserListContainer* current = ListAt(static_cast<std::int64_t>(mCurrentColumn));
    if (current == nullptr || ListAt(static_cast<std::int64_t>(mCurrentColumn) - 1) == nullptr)
        return false;
    const std::uint64_t position = *n->GetIndex();
    if (position < current->GetItems().size() && current->GetItems()[position] != nullptr &&
        current->GetModelItem() != nullptr)
        current->GetItems()[position]->ApplyState(*current->GetModelItem(), 0);
    current->setWantsKeyboardFocus(false);
    SelectNode(n->GetParent(), pre, false);
    if (MCBBrowserListContainer* parentList = ListAt(static_cast<std::int64_t>(mCurrentColumn)))
        if (!parentList->hasKeyboardFocus(false))
        {
            parentList->setWantsKeyboardFocus(true);
            parentList->grabKeyboardFocus();
        }
    return true;
}

bool IMCBBrowser::GoForward(bool pre)
{
    MCBTreeNode* n = pre ? mPreSelectedNode : mSelectedNode;
    if (n == nullptr || n->IsLeaf() || mCurrentColumn + 1 >= mLists.size())
        return false;
    MCBBrowserListContainer* current = ListAt(static_cast<std::int64_t>(mCurrentColumn));
    if (current == nullptr || ListAt(static_cast<std::int64_t>(mCurrentColumn) + 1) == nullptr ||
        Depth(*n) + 1 >= mLists.size() || ListAt(n->GetDepth()) == nullptr)
        return false;
    current->setWantsKeyboardFocus(false);
    SelectNode(n->GetChild(0), pre, false);
    if (MCBBrowserListContainer* list = ListAt(static_cast<std::int64_t>(mCurrentColumn)))
    {
        if (!list->hasKeyboardFocus(false))
        {
            list->setWantsKeyboardFocus(true);
            list->grabKeyboardFocus();
        }
        list->RevealPreSelected(true, false);
    }
    return true;
}

void IMCBBrowser::Validate()
{
    if (mPreSelectedNode == nullptr || !mPreSelectedNode->IsLeaf())
    {
        GoForward(true);
        return;
    }
    Commit();
}

void IMCBBrowser::Commit()
{
    if (mFlags.mPreSelection)
    {
        if (mPreSelectedNode != nullptr && mPreSelectedNode->IsLeaf())
        {
            mSelectedNode = mPreSelectedNode;
            SelectNode(mSelectedNode, false, false);
        }
    }
    else if (mSelectedNode != nullptr && mSelectedNode->IsLeaf())
        SelectNode(mSelectedNode, false, false);
}

bool IMCBBrowser::Next()
{
    return Navigate(+1, mFlags.mPreSelection && IsBrowserShowing() && !mFlags.mSelectOnClick, false, true);
}

bool IMCBBrowser::Previous()
{
    return Navigate(-1, mFlags.mPreSelection && IsBrowserShowing() && !mFlags.mSelectOnClick, false, true);
}

bool IMCBBrowser::NavigateToNext()
{
    return Navigate(+1, mFlags.mPreSelection, false, false);
}

bool IMCBBrowser::NavigateToPrevious()
{
    return Navigate(-1, mFlags.mPreSelection, false, false);
}

bool IMCBBrowser::Back()
{
    const MCBTreeNode* current = mFlags.mPreSelection ? mPreSelectedNode : mSelectedNode;
    return current != nullptr && current->GetParent() != nullptr && GoBack(mFlags.mPreSelection);
}

void IMCBBrowser::ToggleVisibleBrowser()
{
    if (isVisible())
        Hide();
    else
        Show();
}

bool IMCBBrowser::OnItemClicked(std::uint64_t column, std::uint64_t row)
{
    const MCBTreeNode* from = mFlags.mPreSelection ? mPreSelectedNode : mSelectedNode;
    if (from == nullptr)
        return false;
    const std::vector<std::uint64_t> fromPath = from->GetIndexPath();
    if (column < mLists.size())
        if (MCBTreeNode* node = FindNodeInColumnPath(column, row))
        {
            const bool preOnly =
                mFlags.mPreSelection && (!node->IsLeaf() || (!mFlags.mCloseOnClick && !mFlags.mSelectOnClick));
            SelectNode(node, preOnly, false);
        }
    if (mFlags.mSelectOnClick)
        Commit();
    const MCBTreeNode* current = mFlags.mPreSelection ? mPreSelectedNode : mSelectedNode;
    const bool changed = current == nullptr || current->GetIndexPath() != fromPath;
    if (mFlags.mCloseOnClick && current != nullptr && current->IsLeaf())
        Hide();
    return changed;
}

bool IMCBBrowser::keyPressed(const juce::KeyPress& key)
{
    if (!mKeyboardEnabled)
        return false;
    const int code = key.getKeyCode();
    const bool pre = mFlags.mPreSelection;
    if (code == juce::KeyPress::returnKey)
    {
        Commit();
        if (mFlags.mCloseOnReturn)
            Hide();
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        if (!mFlags.mCloseOnEscape)
            return false;
        Hide();
        return true;
    }
    if (code == juce::KeyPress::upKey)
        return Navigate(-1, pre, false, false);
    if (code == juce::KeyPress::downKey)
        return Navigate(+1, pre, false, false);
    if (code == juce::KeyPress::leftKey)
        return GoBack(pre);
    if (code == juce::KeyPress::rightKey)
        return GoForward(pre);
    return false;
}

void IMCBBrowser::mouseEnter(const juce::MouseEvent& event)
{
    SmartComponent::mouseEnter(event);
    if (!hasKeyboardFocus(true))
    {
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
}

bool IMCBBrowser::HasItem(const std::string& text) const
{
    return mRoot != nullptr &&
           mRoot->AnyDescendant([&text](const MCBTreeNode& node) { return node.GetPath(false) == text; });
}

bool IMCBBrowser::EmitOwnSignal(const std::string& name, const std::string& value)
{
    const auto found = mSignals.find(DeclarativeUI::HashTag(name));
    if (found == mSignals.end() || found->second == nullptr)
        return false;
    (*found->second)(value);
    return true;
}

void IMCBBrowser::EmitSignal(const std::string& name, const std::string& value)
{
    if (!EmitOwnSignal(name, value) && mListener == nullptr)
        // A browser held by a dispatcher gives its signals to it, which says what it does not know.
        CLog::LogError("gui", "Signal not found for browser " + getName().toStdString() + " : " + name);
    if (mListener != nullptr)
        mListener->OnBrowserSignal(*this, name, value);
}

bool IMCBBrowser::RegisterSignalImpl(const std::string& name)
{
    static const char* const kSignals[] = {"ParentItemNameChanged", "FirstColumnItemNameChanged", "ItemNameChanged",
                                           "ItemPathChanged"};
    if (std::find_if(std::begin(kSignals), std::end(kSignals), [&name](const char* s) { return name == s; }) ==
        std::end(kSignals))
        return SmartComponent::RegisterSignalImpl(name);
    std::unique_ptr<TextSignal>& signal = mSignals[DeclarativeUI::HashTag(name)];
    signal = std::make_unique<TextSignal>();
    RegisterSignal(name, DeclarativeUI::e_void_string, signal.get());
    return true;
}

bool IMCBBrowser::RegisterSlotImpl(const std::string& name)
{
    using Action = std::function<void()>;
    const std::vector<std::pair<const char*, Action>> actions{
        {"Next", [this] { Next(); }},
        {"Previous", [this] { Previous(); }},
        {"NavigateToNext", [this] { NavigateToNext(); }},
        {"NavigateToPrevious", [this] { NavigateToPrevious(); }},
        {"Validate", [this] { Validate(); }},
        {"Back", [this] { Back(); }},
        {"OpenBrowser", [this] { Show(); }},
        {"CloseBrowser", [this] { Hide(); }},
        {"ToggleVisibleBrowser", [this] { ToggleVisibleBrowser(); }},
        {"RefreshData", [this] { RefreshData(); }},
        {"SelectRandom", [this] { SelectRandomObject(); }},
    };
    for (const auto& [slot, action] : actions)
        if (name == slot)
        {
            RegisterSlot(name, DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>(action));
            return true;
        }
    if (name == "SetItemsBGActiveColor")
    {
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     DeclarativeUI::SlotFunction<void(const std::string&)>(
                         [this](const std::string& text) { SetItemsBGActiveColor(text); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void IMCBBrowser::SetItemsBGActiveColor(const std::string& text)
{
    const juce::Colour colour = MCBBrowserListContainer::ParseHexColour(text);
    if (mListTemplate != nullptr)
        mListTemplate->SetItemsBGActiveColor(text);
    if (mItemTemplate != nullptr)
    {
        mItemTemplate->SetActiveColour("bg-active-color", colour);
        mItemTemplate->repaint();
    }
    for (MCBBrowserListContainer* list : mLists)
        if (list != nullptr)
            list->SetItemsBGActiveColor(text);
    RelayoutColumns();
}

IMessagePopup* IMCBBrowser::FindMessagePopup()
{
    if (mMessagePopup == nullptr && mShared != nullptr)
        mMessagePopup = dynamic_cast<IMessagePopup*>(
            DeclarativeUI::GetRequiredComponent(*mShared, "MessagePopup", getName().toStdString(), ""));
    return mMessagePopup;
}

void IMCBBrowser::DeleteItemWithConfirmation(MCBTreeNode* node)
{
    if (node == nullptr)
        return;
    IMessagePopup* popup = FindMessagePopup();
    if (popup == nullptr)
    {
        CLog::LogError("gui", "No message popup to confirm a deletion in browser " + getName().toStdString());
        return;
    }
    const std::string text = "Are you sure you want to remove this file ?";
    popup->SetType(IMessagePopup::kDelete);
    if (DeclarativeUI::SmartComponent* message = popup->GetMessageComponent())
    {
        message->SetText(text);
        message->setVisible(true);
    }
    popup->SetMessage(text);
    // The node is found again by its path when the answer comes: the tree may have been rebuilt
    // meanwhile, and what now stands at the node's old place may be another item.
    const std::vector<std::uint64_t> place = node->GetIndexPath();
    popup->SetButton(
        0, "Ok",
        [this, place, path = node->GetPath(false)] {
            if (MCBTreeNode* target = FindNodeByPath(place, path))
                DeleteNode(target);
            return true;
        },
        true);
    popup->SetButton(
        1, "Cancel", [] { return true; }, true);
    popup->Show();
}

MCBTreeNode* IMCBBrowser::FindNodeByPath(const std::vector<std::uint64_t>& place, const std::string& path)
{
    if (mRoot == nullptr)
        return nullptr;
    MCBTreeNode* atPlace = mRoot.get();
    for (const std::uint64_t position : place)
        atPlace = atPlace == nullptr ? nullptr : atPlace->GetChild(static_cast<std::size_t>(position));
    // Two nodes may share a path: the one still at the old place is the one asked for.
    if (atPlace != nullptr && atPlace != mRoot.get() && atPlace->GetPath(false) == path)
        return atPlace;
    std::vector<MCBTreeNode*> pending{mRoot.get()};
    while (!pending.empty())
    {
        MCBTreeNode* parent = pending.back();
        pending.pop_back();
        for (std::size_t i = parent->GetChildCount(); i-- > 0;)
            if (MCBTreeNode* child = parent->GetChild(i))
            {
                if (child->GetPath(false) == path)
                    return child;
                pending.push_back(child);
            }
    }
    return nullptr;
}

bool IMCBBrowser::DeleteNode(MCBTreeNode* node)
{
    if (node == nullptr)
        return false;
    for (const MCBTreeNode* up = mSelectedNode != nullptr ? mSelectedNode->GetParent() : nullptr; up != nullptr;
         up = up->GetParent())
        if (up == node)
        {
            mSelectedNode = nullptr;
            break;
        }
    if (!DeleteItem(node))
        return false;
    if (node == mSelectedNode)
    {
        MCBBrowserListContainer* list = ListAt(node->GetDepth());
        if (list != nullptr)
        {
            if (list->GetItems().size() >= 2)
                Navigate(+1, false, true, false);
            else
                Navigate(-1, false, false, false);
            if (mSelectedNode == node)
                mSelectedNode = nullptr;
        }
        else
            mSelectedNode = nullptr;
    }
    RemoveNodeFromTree(node);
    mPreSelectedNode = mSelectedNode;
    RebuildColumns();
    return true;
}

void IMCBBrowser::RemoveNodeFromTree(MCBTreeNode* node)
{
    if (node == nullptr || mRoot == nullptr)
        return;
    const std::vector<std::uint64_t> path = node->GetIndexPath();
    MCBTreeNode* target = mRoot.get();
    for (const std::uint64_t position : path)
        target = target == nullptr ? nullptr : target->GetChild(static_cast<std::size_t>(position));
    if (target == nullptr || target->GetParent() == nullptr || path.empty())
        return;
    target->ClearChildren();
    target->GetParent()->RemoveChildAt(static_cast<std::size_t>(path.back()));
}
} // namespace Quilvane::JuceQuilvaneLib
