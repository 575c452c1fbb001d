#include "MultiColumnBrowser/IMCBBrowser.h"

#include "CException.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "MultiColumnBrowser/IMCBBrowserItem.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "MultiColumnBrowser/MCBSeparator.h"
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
    text("zoomable-component", mZoomableName);
    text("list-container", mListContainerName);
    text("list-template", mListTemplateName);
    text("item-template", mItemTemplateName);
    text("separator-template", mSeparatorTemplateName);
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
        RemoveColumnsFrom(SelectedColumnsEnd());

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
    mRoot.reset();
    mPreSelectedNode = nullptr;
    mSelectedNode = nullptr;
    CreateDataTree();
    OnTreeBuilt();
    mSelectedNode = GetDefaultItem();
    if (mFlags.mPreSelection)
        mPreSelectedNode = mSelectedNode;
    return mSelectedNode != nullptr;
}

std::uint64_t IMCBBrowser::SelectedColumnsEnd() const
{
    const auto depth = static_cast<std::uint64_t>(std::max<std::int64_t>(0, mSelectedNode->GetDepth()));
    return depth + (mSelectedNode->IsLeaf() ? 1 : 2);
}

void IMCBBrowser::RefreshData()
{
    if (!BuildTree())
    {
        if (mListContainer != nullptr)
            RemoveDetachedColumns();
        return;
    }
    RemoveColumnsFrom(SelectedColumnsEnd());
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
} // namespace Quilvane::JuceQuilvaneLib
