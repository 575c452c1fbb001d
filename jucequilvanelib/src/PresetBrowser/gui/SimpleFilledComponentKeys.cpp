// The filter grid without a mouse: the keys that move the focus between its
// items, the focus notifications, the keyboard-hover mark the filter model
// sets, scrolling an item into view and the accessibility handlers.

#include "PresetBrowser/gui/SimpleFilledComponent.h"

#include "PresetBrowser/gui/EditableButton.h"

#include "DeclarativeUI/GuardedCall.h"
#include "widgets/layout/ZoomableComponent.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
bool WithoutModifiers(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    return !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
}

/** The grid as one accessible element (grid navigation) or as nothing of its
    own (its items are reached one by one). */
class GridAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    GridAccessibilityHandler(juce::Component& grid, juce::AccessibilityRole gridRole)
        : juce::AccessibilityHandler(grid, gridRole,
                                     juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press,
                                                                            [&grid] { grid.grabKeyboardFocus(); }))
    {
    }
};

/** Whether the item can take the focus: shown, and enabled (with its parents)
    or marked to react to the mouse while disabled. */
bool CanTakeFocus(const EditableButton& item)
{
    if (!item.isVisible())
        return false;
    return item.isEnabled() || static_cast<bool>(item.getProperties()["react-to-mouse-when-disabled"]);
}
} // namespace

bool SimpleFilledComponent::keyPressed(const juce::KeyPress& key)
{
    bool handled = false;
    DeclarativeUI::RunGuarded("SimpleFilledComponent key", [&] {
        if (!mGridNavigation)
        {
            handled = SmartComponent::keyPressed(key);
            return;
        }
        const int code = key.getKeyCode();
        const bool plain = WithoutModifiers(key);
        if (code == juce::KeyPress::tabKey)
        {
            if (hasKeyboardFocus(false))
            {
                handled = SmartComponent::keyPressed(key);
                return;
            }
            FocusGrid();
            mFocusedIndex = 0;
            handled = mTabResult;
            return;
        }
        if (plain && (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey))
        {
            if (hasKeyboardFocus(false))
                FocusFirstOrLastItem(false);
            else
                MoveFocus(false);
            handled = true;
            return;
        }
        if (plain && (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey))
        {
            if (hasKeyboardFocus(false))
                FocusFirstOrLastItem(true);
            else
                MoveFocus(true);
            handled = true;
            return;
        }
        if (plain && code == juce::KeyPress::homeKey)
        {
            if (!mItems.empty())
            {
                mFocusedIndex = 0;
                FocusItem(0);
            }
            handled = true;
            return;
        }
        if (plain && code == juce::KeyPress::endKey)
        {
            if (!mItems.empty())
            {
                mFocusedIndex = mShownCount == 0 ? 0 : mShownCount - 1;
                FocusItem(mFocusedIndex);
            }
            handled = true;
            return;
        }
        handled = SmartComponent::keyPressed(key);
    });
    return handled;
}

void SimpleFilledComponent::FocusItem(std::size_t index)
{
    if (index >= mItems.size())
        return;
    mItems[index]->setWantsKeyboardFocus(true);
    mItems[index]->grabKeyboardFocus();
}

void SimpleFilledComponent::MoveFocus(bool next)
{
    if (mItems.empty() || mShownCount == 0)
        return;
    const std::size_t saved = mFocusedIndex;
    std::size_t index = saved;
    while (true)
    {
        if (!next && index == 0)
        {
            index = saved;
            break;
        }
        const std::size_t candidate = next ? index + 1 : index - 1;
        if (candidate >= mShownCount || candidate >= mItems.size())
        {
            index = saved;
            break;
        }
        index = candidate;
        if (CanTakeFocus(*mItems[index]))
            break;
    }
    mFocusedIndex = index;
    FocusItem(mFocusedIndex);
    if (mFocusedIndex < mShownCount && juce::Component::getCurrentlyFocusedComponent() != mItems[mFocusedIndex].get())
    {
        mFocusedIndex = saved;
        FocusItem(mFocusedIndex);
    }
}

void SimpleFilledComponent::FocusFirstOrLastItem(bool first)
{
    if (mItems.empty() || mShownCount == 0)
        return;
    const std::size_t count = std::min(mShownCount, mItems.size());
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::size_t index = first ? k : count - 1 - k;
        if (mItems[index]->isVisible())
        {
            mFocusedIndex = index;
            FocusItem(index);
            return;
        }
    }
}

void SimpleFilledComponent::FocusGrid()
{
    grabKeyboardFocus();
}

void SimpleFilledComponent::focusOfChildComponentChanged(FocusChangeType /*cause*/)
{
    globalFocusChanged(juce::Component::getCurrentlyFocusedComponent());
}

void SimpleFilledComponent::globalFocusChanged(juce::Component* focused)
{
    DeclarativeUI::RunGuarded("SimpleFilledComponent focus", [&] {
        juce::Component* previous = mLastFocusedItem.getComponent();
        if (previous == focused)
            return;
        if (previous != nullptr)
        {
            mLastFocusedItem = nullptr;
            OnItemFocusLost(previous);
        }
        if (IndexOfItem(focused) >= 0)
        {
            mLastFocusedItem = focused;
            OnItemFocusGained(focused);
        }
    });
}

void SimpleFilledComponent::OnItemFocusGained(juce::Component* component)
{
    const std::int32_t index = IndexOfItem(component);
    if (index >= 0)
        mFocusedIndex = static_cast<std::size_t>(index);
}

void SimpleFilledComponent::OnItemFocusLost(juce::Component* component)
{
    if (mGridNavigation && component != nullptr)
        component->setWantsKeyboardFocus(false);
}

std::unique_ptr<juce::AccessibilityHandler> SimpleFilledComponent::createAccessibilityHandler()
{
    return std::make_unique<GridAccessibilityHandler>(*this, mGridNavigation ? juce::AccessibilityRole::button
                                                                             : juce::AccessibilityRole::ignored);
}

void SimpleFilledComponent::SetFocusedItem(std::int32_t index, float /*scale*/)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mItems.size())
        return;
    EditableButton& item = *mItems[static_cast<std::size_t>(index)];
    item.SetForcedHover(true);
    item.repaint();
    if (mHasKeyboardHover && mKeyboardHoverIndex != static_cast<std::size_t>(index) &&
        mKeyboardHoverIndex < mItems.size())
    {
        EditableButton& former = *mItems[mKeyboardHoverIndex];
        former.SetForcedHover(false);
        former.repaint();
    }
    mHasKeyboardHover = true;
    mKeyboardHoverIndex = static_cast<std::size_t>(index);
    RevealItem(index);
}

void SimpleFilledComponent::ClearFocusedItem()
{
    if (mHasKeyboardHover && mKeyboardHoverIndex < mItems.size())
    {
        mItems[mKeyboardHoverIndex]->SetForcedHover(false);
        mItems[mKeyboardHoverIndex]->repaint();
    }
    mHasKeyboardHover = false;
}

void SimpleFilledComponent::RevealItem(std::int32_t index)
{
    if (mEnclosingZoomable == nullptr || index < 0 || static_cast<std::size_t>(index) >= mItems.size())
        return;
    const EditableButton& item = *mItems[static_cast<std::size_t>(index)];
    juce::Viewport& viewport = mEnclosingZoomable->GetViewport();
    const auto inViewport = viewport.getLocalPoint(this, juce::Point<int>(0, item.getY()));
    viewport.autoScroll(inViewport.x, inViewport.y, std::max(1, item.getHeight()), 10000);
}
} // namespace Quilvane::JuceQuilvaneLib
