// The patch bay's mouse and menu handling: drags between jacks, the pulled
// cable, the jacks' right-click menus and the flags of their submenus. Every
// change is a write of a connection parameter; the cables follow it.

#include "widgets/cables/CableInput.h"
#include "widgets/cables/CableManager.h"
#include "widgets/cables/CableOutput.h"

#include "DeclarativeUI/ClickRelease.h"
#include "DeclarativeUI/IUndoSystem.h"

namespace Quilvane::JuceQuilvaneLib
{
void CableManager::SetDragColour(int outputPosition)
{
    if (outputPosition >= 0 && static_cast<std::size_t>(outputPosition) < mOutputs.size() &&
        mOutputs[static_cast<std::size_t>(outputPosition)] != nullptr)
        mDragCable.GetView().SetColour(mOutputs[static_cast<std::size_t>(outputPosition)]->mCableColour);
}

void CableManager::OnMouseDrag(DeclarativeUI::SmartComponent* jack, const juce::MouseEvent& event)
{
    if (jack == nullptr || event.mods.isPopupMenu())
        return;
    const juce::Point<int> mouse = getLocalPoint(jack, event.getPosition());
    mDraggedY(mouse.y);
    if (mDragState == CableDragState::None)
    {
        StartDrag(*jack, mouse);
        return;
    }
    std::vector<CablePoint>& points = mDragCable.GetPoints();
    const std::size_t n = points.size();
    if (n < 2)
        return;
    const auto dx = static_cast<int>(mouse.x - points[n - 1].mX);
    const auto dy = static_cast<int>(mouse.y - points[n - 1].mY);
    const double share = 1.0 / static_cast<double>(n - 1);
    for (std::size_t m = 1; m + 1 < n; ++m)
    {
        points[m].mX += static_cast<double>(dx * static_cast<int>(m)) * share;
        points[m].mY += static_cast<double>(dy * static_cast<int>(m)) * share;
    }
    points[n - 1].mX = mouse.x;
    points[n - 1].mY = mouse.y;
    mDragCable.Redraw();
}

void CableManager::StartDrag(DeclarativeUI::SmartComponent& jack, juce::Point<int> mouse)
{
    const int k = InputPosition(&jack);
    if (k < 0)
    {
        const int j = OutputPosition(&jack);
        if (j < 0)
            return;
        mDragState = CableDragState::FromOutput;
        RefreshJacks(true, false);
        // The new cable has the colour of the jack it is drawn from.
        SetDragColour(j);
        const juce::Point<int> start = CentreOf(jack);
        mDragCable.Reset(start.x, start.y, mouse.x, mouse.y);
        mDragCable.Redraw();
        mDragCable.GetView().setVisible(true);
        return;
    }
    const int v = IndexOf(static_cast<std::size_t>(k));
    mGrabbedValue = v;
    SetDragColour(v);
    const bool plugged = v > mNoneIndex && static_cast<std::size_t>(v) < mOutputs.size() &&
                         mOutputs[static_cast<std::size_t>(v)] != nullptr;
    if (plugged)
    {
        mDragState = CableDragState::FromPluggedInput;
        const juce::Point<int> start = CentreOf(*mOutputs[static_cast<std::size_t>(v)]);
        mDragCable.Reset(start.x, start.y, mouse.x, mouse.y);
        RefreshJacks(true, false);
    }
    else
    {
        mDragState = CableDragState::FromFreeInput;
        const juce::Point<int> start = CentreOf(jack);
        mDragCable.Reset(start.x, start.y, mouse.x, mouse.y);
        RefreshJacks(false, true);
    }
    IUndoSystem* undo = Undo();
    if (!mUndoTransactionOpen && undo != nullptr && !undo->IsTransactionOpen())
    {
        undo->BeginTransaction({}, true);
        mUndoTransactionOpen = true;
    }
    mDragCable.Redraw();
    // The cable is out of the jack from now on: the drop decides what becomes of it.
    WriteIndex(static_cast<std::size_t>(k), mNoneIndex);
    mDragCable.GetView().setVisible(true);
}

void CableManager::OnMouseUp(DeclarativeUI::SmartComponent* jack, const juce::MouseEvent& event)
{
    startTimer(kTimerMs);
    if (jack == nullptr)
        return;
    if (mDragState != CableDragState::None)
    {
        Drop(*jack, getLocalPoint(jack, event.getPosition()));
        return;
    }
    // A right click, however long it is held, opens the jack's menu; a right-button drag does not.
    if (event.mods.isPopupMenu() && DeclarativeUI::IsClickRelease(event))
    {
        const juce::PopupMenu menu = BuildMenu(*jack);
        if (menu.getNumItems() > 0)
            TakeMenuResult(*jack, mMenuRunner(menu, *jack));
    }
}

void CableManager::Drop(DeclarativeUI::SmartComponent& pressed, juce::Point<int> at)
{
    juce::Component* under = getComponentAt(at);
    if (under != nullptr && under != this)
    {
        const int inputUnder = InputPosition(under);
        switch (mDragState)
        {
        case CableDragState::FromFreeInput:
            if (const int k = InputPosition(&pressed), j = OutputPosition(under); k >= 0 && j >= 0)
                WriteIndex(static_cast<std::size_t>(k), j);
            break;
        case CableDragState::FromPluggedInput:
            if (inputUnder >= 0)
                WriteIndex(static_cast<std::size_t>(inputUnder), mGrabbedValue);
            break;
        case CableDragState::FromOutput:
            if (const int j = OutputPosition(&pressed); inputUnder >= 0 && j >= 0)
                WriteIndex(static_cast<std::size_t>(inputUnder), j);
            break;
        case CableDragState::None:
            break;
        }
    }
    FinishDrag();
}

void CableManager::FinishDrag()
{
    IUndoSystem* undo = Undo();
    if (mUndoTransactionOpen && undo != nullptr)
        undo->EndTransaction(false);
    mUndoTransactionOpen = false;
    RefreshJacks(true, true);
    mDragCable.GetView().setVisible(false);
    mDragState = CableDragState::None;
}

juce::PopupMenu CableManager::BuildMenu(DeclarativeUI::SmartComponent& jack)
{
    juce::PopupMenu menu;
    if (const int k = InputPosition(&jack); k >= 0)
    {
        const DeclarativeUI::IParameterController* parameter = GetParamController(static_cast<std::size_t>(k));
        if (parameter == nullptr)
            return menu;
        const std::vector<std::string> names = parameter->GetValueNames();
        const int current = parameter->GetDiscreteIndex();
        menu.addSectionHeader(parameter->GetName());
        for (const CableSubMenu& group : mOutputSubMenus)
        {
            juce::PopupMenu sub;
            bool ticked = false;
            for (const CableSubMenuItem& item : group.mItems)
            {
                const std::size_t u = static_cast<std::size_t>(item.mIndex);
                sub.addItem(item.mIndex + kSubMenuItemOffset, u < names.size() ? names[u] : std::string(),
                            item.mEnabled, item.mIndex == current);
                ticked = ticked || item.mIndex == current;
            }
            menu.addSubMenu(group.mTitle, sub, group.mEnabled, nullptr, ticked);
        }
        menu.addSeparator();
        const CableInput& input = *mInputs[static_cast<std::size_t>(k)];
        if (current != input.mNoneValue)
            menu.addItem(kRemoveItem, "Remove Connection");
        if (input.mBypassValue != -1 && current == mNoneIndex)
            menu.addItem(kBypassItem, "Bypass Default Connection");
        return menu;
    }
    const int j = OutputPosition(&jack);
    if (j < 0)
        return menu;
    const std::vector<std::string> names = ValueNames();
    menu.addSectionHeader(static_cast<std::size_t>(j) < names.size() ? names[static_cast<std::size_t>(j)] : "");
    for (const CableSubMenu& group : mInputSubMenus)
    {
        juce::PopupMenu sub;
        for (const CableSubMenuItem& item : group.mItems)
        {
            const DeclarativeUI::IParameterController* parameter =
                GetParamController(static_cast<std::size_t>(item.mIndex));
            sub.addItem(item.mIndex + kSubMenuItemOffset, parameter != nullptr ? parameter->GetName() : "",
                        item.mEnabled, false);
        }
        menu.addSubMenu(group.mTitle, sub, group.mEnabled);
    }
    for (std::size_t i = 0; i < mParamIds.size(); ++i)
        if (IndexOf(i) == j)
        {
            menu.addSeparator();
            menu.addItem(kRemoveItem, "Remove Connections");
            break;
        }
    return menu;
}

void CableManager::TakeMenuResult(DeclarativeUI::SmartComponent& jack, int result)
{
    if (const int k = InputPosition(&jack); k >= 0)
    {
        const CableInput& input = *mInputs[static_cast<std::size_t>(k)];
        if (result == kBypassItem)
            WriteIndex(static_cast<std::size_t>(k), input.mBypassValue);
        else if (result == kRemoveItem)
            WriteIndex(static_cast<std::size_t>(k), input.mNoneValue);
        else if (result >= kSubMenuItemOffset)
            WriteIndex(static_cast<std::size_t>(k), result - kSubMenuItemOffset);
        return;
    }
    const int j = OutputPosition(&jack);
    if (j < 0)
        return;
    if (result == kRemoveItem)
    {
        for (std::size_t i = 0; i < mParamIds.size(); ++i)
            if (IndexOf(i) == j)
                WriteIndex(i, mNoneIndex);
    }
    else if (result >= kSubMenuItemOffset && static_cast<std::size_t>(result - kSubMenuItemOffset) < mParamIds.size())
        WriteIndex(static_cast<std::size_t>(result - kSubMenuItemOffset), j);
}
} // namespace Quilvane::JuceQuilvaneLib
