#include "widgets/lists/SCList.h"

#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "graphics/ADrawable.h"
#include "widgets/buttons/Button.h"
#include "widgets/common/DrawnSmartComponent.h"
#include "widgets/lists/WidgetDrawable.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;

bool ReadStrictBool(const Node* element, const char* name, bool fallback)
{
    const auto* attribute = element->first_attribute(name);
    if (attribute == nullptr)
        return fallback;
    return ParseStrictBool(std::string(attribute->value(), attribute->value_size()), name);
}
} // namespace

SCList::SCList(const std::string& name, bool wantsKeyboardFocus)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener")
{
    setWantsKeyboardFocus(wantsKeyboardFocus);
    RegisterSignal("SCList_LastActive", DeclarativeUI::e_void_string_int, &mLastActive);
    RegisterSignal("SCList_CleanItem", DeclarativeUI::e_void_string_int, &mCleanItem);
    RegisterSlot("SCList_UpdateLastActive", DeclarativeUI::e_void_int,
                 DeclarativeUI::SlotFunction<void(int)>([this](int index) {
                     ClearSelection();
                     SetLastActive(index, true);
                 }));
}

SCList::~SCList()
{
    for (Item& item : mItems)
    {
        if (item.mComponent == nullptr)
            continue;
        item.mComponent->RemoveListener(this);
        if (DeclarativeUI::SmartComponent* clean = FindCleanChild(item.mComponent))
            clean->RemoveListener(this);
        if (item.mOwned)
        {
            removeChildComponent(item.mComponent);
            delete item.mComponent;
        }
    }
    mItems.clear();
    mHistory.clear();
}

std::unique_ptr<DeclarativeUI::SmartComponent> SCList::Create(const Node* element, const std::string& name,
                                                              DeclarativeUI::SShared& shared)
{
    auto list = std::make_unique<SCList>(name, true);
    list->mFitOnChildResize = ReadStrictBool(element, "fit-on-child-resize", false);
    list->mAllowEmptySelection = ReadStrictBool(element, "allow-empty-selection", true);
    list->mAllowMultipleSelection = ReadStrictBool(element, "allow-multiple-selection", true);
    list->mMultiSelectOrder = ReadStrictBool(element, "multi-select-order", false);
    if (const auto* active = element->first_attribute("active-color"))
    {
        list->mActiveColour = AColour::GetColourFromAttribute(active, shared);
        list->mHighlightEnabled = list->mActiveColour.getARGB() != 0;
    }
    return list;
}

DeclarativeUI::SmartComponent* SCList::FindCleanChild(DeclarativeUI::SmartComponent* item)
{
    if (item == nullptr)
        return nullptr;
    const std::string name = item->GetName() + "_Clean";
    for (const ChildEntry& entry : item->GetChildEntries())
        if (entry.mName == name)
            return dynamic_cast<DeclarativeUI::SmartComponent*>(entry.mComponent);
    return nullptr;
}

void SCList::UpdateAfterChildrenLoading()
{
    const std::string name = SmartComponent::GetName();
    for (int n = 1;; ++n)
    {
        DeclarativeUI::SmartComponent* found = nullptr;
        const std::string itemName = name + "_Item_" + std::to_string(n);
        for (const ChildEntry& entry : mChildEntries)
            if (entry.mName == itemName)
                found = dynamic_cast<DeclarativeUI::SmartComponent*>(entry.mComponent);
        if (found == nullptr)
            break;
        mItems.push_back({true, found, false});
        ++mVisibleItemCount;
        mComponents.insert(found);
        found->AddListener(this);
        if (DeclarativeUI::SmartComponent* clean = FindCleanChild(found))
        {
            mComponents.insert(clean);
            clean->AddListener(this);
        }
    }
}

void SCList::SetItemFill(int index, juce::Colour colour)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mItems.size() ||
        mItems[static_cast<std::size_t>(index)].mComponent == nullptr)
        return;
    DeclarativeUI::SmartComponent* item = mItems[static_cast<std::size_t>(index)].mComponent;
    if (ADrawable* drawable = DrawableOf(item))
        if (drawable->GetBackground().GetColour() != colour)
            drawable->SetBackgroundColour(colour);
    item->repaint();
}

void SCList::EmitLastActive()
{
    mLastActive(SmartComponent::GetName(), mCurrentIndex);
}

void SCList::SetLastActive(int index, bool notify)
{
    const int count = static_cast<int>(mItems.size());
    if (index >= 0 && mHighlightEnabled && index < count)
    {
        if (mNormalColour.getARGB() == 0)
            if (ADrawable* drawable = DrawableOf(mItems[static_cast<std::size_t>(index)].mComponent))
                mNormalColour = drawable->GetBackground().GetColour();
        SetItemFill(index, mActiveColour);
    }
    mCurrentIndex = std::min(index, count - 1);
    if (mCurrentIndex < 0)
        mCurrentIndex = -1;
    mHistory.push_back(mCurrentIndex);
    if (notify)
        EmitLastActive();
}

void SCList::ClearSelection()
{
    for (const int index : mHistory)
        if (index >= 0 && mHighlightEnabled)
            SetItemFill(index, mNormalColour);
    mHistory.clear();
    mCurrentIndex = -1;
}

bool SCList::keyStateChanged(bool /*isKeyDown*/)
{
    for (const int key :
         {juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::pageUpKey, juce::KeyPress::pageDownKey})
        if (juce::KeyPress::isKeyCurrentlyDown(key))
            return HandleNavigationKey(key);
    return false;
}

bool SCList::HandleNavigationKey(int keyCode)
{
    const int n = static_cast<int>(std::min(mItems.size(), mVisibleItemCount));
    const int step = static_cast<int>(std::ceil(static_cast<float>(n) * 0.1f));
    const int old = mCurrentIndex;
    int index = 0;
    const char* what = nullptr;
    if (keyCode == juce::KeyPress::upKey)
    {
        index = std::max(old - 1, 0);
        what = "Upkey";
    }
    else if (keyCode == juce::KeyPress::downKey)
    {
        index = std::min(old + 1, n - 1);
        what = "Downkey";
    }
    else if (keyCode == juce::KeyPress::pageUpKey)
    {
        index = std::max(old - step, 0);
        what = "pageUpKey";
    }
    else if (keyCode == juce::KeyPress::pageDownKey)
    {
        index = std::min(old + step, n - 1);
        what = "pageDownKey";
    }
    else
    {
        return false;
    }
    ClearSelection();
    SetLastActive(index, true);
    QUILVANE_LOG_AT("gui", CLog::kNotice, "keyStateChanged", what, " pressed on SCList ", SmartComponent::GetName(),
                    ", current idx = ", mCurrentIndex);
    return true;
}

void SCList::OnClick(DeclarativeUI::SmartComponent* component)
{
    OnItemClicked(component, juce::ModifierKeys::getCurrentModifiers());
}

void SCList::OnItemClicked(DeclarativeUI::SmartComponent* component, juce::ModifierKeys modifiers)
{
    if (component == nullptr)
        return;
    for (std::size_t n = 0; n < mItems.size(); ++n)
    {
        const int i = static_cast<int>(n);
        DeclarativeUI::SmartComponent* item = mItems[n].mComponent;
        if (FindCleanChild(item) == component)
        {
            mCleanItem(SmartComponent::GetName(), i);
            continue;
        }
        if (item != component)
            continue;
        const auto inHistory = std::find(mHistory.begin(), mHistory.end(), i);
        if (modifiers.isCommandDown() && mAllowMultipleSelection)
        {
            if (inHistory == mHistory.end())
            {
                if (!mMultiSelectOrder)
                {
                    SetLastActive(i, true);
                }
                else
                {
                    mHistory.push_back(i);
                    EmitLastActive();
                }
                continue;
            }
            if (mHistory.size() == 1 && !mAllowEmptySelection)
                continue;
            if (mHighlightEnabled)
                SetItemFill(i, mNormalColour);
            mHistory.erase(std::remove(mHistory.begin(), mHistory.end(), i), mHistory.end());
            if (mHistory.empty())
            {
                ClearSelection();
                continue;
            }
            if (i == mCurrentIndex || !mMultiSelectOrder)
                mCurrentIndex = mHistory.back();
            EmitLastActive();
        }
        else if (modifiers.isShiftDown() && mAllowMultipleSelection && mCurrentIndex >= 0)
        {
            const int anchor = mCurrentIndex;
            ClearSelection();
            for (int j = std::min(i, anchor); j <= std::max(i, anchor); ++j)
                if (j != anchor)
                    SetLastActive(j, false);
            SetLastActive(anchor, true);
        }
        else
        {
            ClearSelection();
            SetLastActive(i, true);
        }
    }
}

void SCList::OnStateChanged(DeclarativeUI::SmartComponent* component, bool showing)
{
    const bool isItem = std::any_of(mItems.begin(), mItems.end(),
                                    [component](const Item& item) { return item.mComponent == component; });
    if (!isItem)
        return;
    if (showing)
        ++mVisibleItemCount;
    else if (mVisibleItemCount > 0)
        --mVisibleItemCount;
}

void SCList::OnResized(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr || !mFitOnChildResize || mReorganizing)
        return;
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].mComponent == component)
        {
            ReorganizeToFit(static_cast<int>(i));
            return;
        }
}

void SCList::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    for (Item& item : mItems)
        if (item.mComponent != nullptr && item.mComponent != component)
        {
            item.mComponent->RemoveListener(this);
            if (DeclarativeUI::SmartComponent* clean = FindCleanChild(item.mComponent))
                clean->RemoveListener(this);
        }
    mItems.clear();
    mHistory.clear();
}

void SCList::ReorganizeToFit(int from)
{
    if (from < 0 || mReorganizing)
        return;
    mReorganizing = true;
    mVisibleItemCount = 0;
    int y = 0;
    if (from > 0)
    {
        const auto previous = static_cast<std::size_t>(from - 1);
        if (previous >= mItems.size() || mItems[previous].mComponent == nullptr)
        {
            QUILVANE_LOG_AT("gui", CLog::kError, "ReorganizeToFit",
                            "SCList: ReorganizeToFit called with invalid index ", from, " (size = ", mItems.size(),
                            ")");
            mReorganizing = false;
            return;
        }
        y = mItems[previous].mComponent->getBottom();
    }
    for (std::size_t i = static_cast<std::size_t>(from); i < mItems.size(); ++i)
    {
        DeclarativeUI::SmartComponent* item = mItems[i].mComponent;
        if (item == nullptr || !mItems[i].mLayout || !item->isVisible())
            continue;
        ++mVisibleItemCount;
        if (item->getY() != y)
            item->setTopLeftPosition(item->getX(), y);
        y += item->getHeight();
    }
    setBounds(getX(), getY(), getWidth(), y);
    mReorganizing = false;
}

void SCList::LayoutChildren()
{
    if (!mFitOnChildResize)
    {
        SmartComponent::LayoutChildren();
        return;
    }
    for (Item& item : mItems)
        if (item.mComponent != nullptr)
            item.mComponent->setSize(getWidth(), item.mComponent->getHeight());
}

void SCList::resized()
{
    SmartComponent::resized();
    if (mFitOnChildResize && !mReorganizing)
        LayoutChildren();
}

void RegisterSCList(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("sclist", {DeclarativeUI::WidgetRegistry::Adapt(&SCList::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
