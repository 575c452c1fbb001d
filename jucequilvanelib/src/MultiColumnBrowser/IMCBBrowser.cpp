#include "MultiColumnBrowser/IMCBBrowser.h"

#include "CException.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "MultiColumnBrowser/IMCBBrowserItem.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/layout/Flex.h"
#include "widgets/layout/ZoomableComponent.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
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
    const auto text = [&](const char* attribute, std::string& member) {
        member = ::XMLUtils::GetExpandedAttribute(element, attribute, *shared, "", style);
    };
    text("leaf-icon-text", mIconTexts.mLeaf);
    text("leaf-icon-text-active", mIconTexts.mLeafActive);
    text("node-icon-text", mIconTexts.mNode);
    text("node-icon-text-active", mIconTexts.mNodeActive);
    // A duration is whole milliseconds; a negative one scrolls at once.
    const double duration =
        ::XMLUtils::GetDoubleAttributeMax("animation-duration-ms", element, style, *shared, 250.0, 1.0e12);
    mDurationMs = duration > 0.0 ? static_cast<std::uint64_t>(duration) : 0;
    const Easing::EasingType easing =
        Easing::FromString(::XMLUtils::GetExpandedAttribute(element, "easing", *shared, "InQuad", style));
    mScroll = MCBScrollAnimation(mDurationMs, easing);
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

void IMCBBrowser::RefreshData()
{
    mRoot.reset();
    mPreSelectedNode = nullptr;
    mSelectedNode = nullptr;
    CreateDataTree();
    OnTreeBuilt();
    mSelectedNode = GetDefaultItem();
    if (mFlags.mPreSelection)
        mPreSelectedNode = mSelectedNode;
    if (mSelectedNode == nullptr)
    {
        if (mListContainer != nullptr)
            RemoveDetachedColumns();
        return;
    }
    const auto depth = static_cast<std::uint64_t>(std::max<std::int64_t>(0, mSelectedNode->GetDepth()));
    RemoveColumnsFrom(depth + (mSelectedNode->IsLeaf() ? 1 : 2));
    mCurrentColumn = depth;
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
} // namespace Quilvane::JuceQuilvaneLib
