// The function editor's background and point menus.

#include "widgets/functions/FunctionEditorMenus.h"

#include "DeclarativeUI/SignalType.h"
#include "widgets/buttons/CopyBlockComponent.h"
#include "widgets/files/MiniFileBrowser.h"
#include "widgets/functions/FunctionEditor.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
void FunctionEditorMenus::FindMenuChildren()
{
    for (const DeclarativeUI::SmartComponent::ChildEntry& entry : mEditor.GetChildEntries())
    {
        if (mCopyBlock == nullptr)
            mCopyBlock = dynamic_cast<CopyBlockComponent*>(entry.mComponent);
        if (mFileBrowser == nullptr)
            mFileBrowser = dynamic_cast<MiniFileBrowser*>(entry.mComponent);
    }
}

void FunctionEditorMenus::RegisterResetSignal(const std::string& name)
{
    mResetSignal = std::make_unique<DeclarativeUI::SignalOf<void()>>();
    mEditor.RegisterSignal(name, DeclarativeUI::e_void_void, mResetSignal.get());
}

std::vector<std::pair<int, std::string>> FunctionEditorMenus::BackgroundMenuItems() const
{
    if (!mEditor.GetSelectedPoints().empty())
        return {{FunctionEditor::kMenuDeleteSelected, "Delete selected points"}};
    return {{FunctionEditor::kMenuReset, "Reset"},
            {FunctionEditor::kMenuDuplicate, "Duplicate"},
            {FunctionEditor::kMenuHorizontalFlip, "Horizontal Flip"},
            {FunctionEditor::kMenuVerticalFlip, "Vertical Flip"}};
}

juce::PopupMenu FunctionEditorMenus::BackgroundMenu() const
{
    juce::PopupMenu menu;
    for (const auto& [id, text] : BackgroundMenuItems())
        menu.addItem(id, text);
    if (mFileBrowser != nullptr && mEditor.GetSelectedPoints().empty())
        mFileBrowser->CreateSaveAsMenu(menu, "Save as...", ".xml");
    if (mCopyBlock != nullptr && mEditor.GetSelectedPoints().empty())
    {
        // The iterator reads the menu in place: it is kept alive here.
        const juce::PopupMenu blocks = mCopyBlock->BuildMenu("");
        juce::PopupMenu copies;
        for (juce::PopupMenu::MenuItemIterator it(blocks); it.next();)
        {
            juce::PopupMenu::Item item = it.getItem();
            item.itemID += FunctionEditor::kMenuDeleteSelected;
            copies.addItem(item);
        }
        menu.addSubMenu("Copy to", copies);
    }
    return menu;
}

void FunctionEditorMenus::RunBackgroundMenuItem(int id)
{
    if (id > FunctionEditor::kMenuDeleteSelected)
    {
        // The copy block makes its own step of the edit history.
        if (mCopyBlock != nullptr)
            mCopyBlock->PerformItem(id - FunctionEditor::kMenuDeleteSelected);
        return;
    }
    mEditor.BeginGesture();
    switch (id)
    {
    case FunctionEditor::kMenuReset:
        mEditor.ClearFunction(true);
        if (mResetSignal != nullptr)
            (*mResetSignal)();
        break;
    case FunctionEditor::kMenuDuplicate:
        mEditor.Duplicate();
        break;
    case FunctionEditor::kMenuHorizontalFlip:
        mEditor.MirrorHorizontally();
        break;
    case FunctionEditor::kMenuVerticalFlip:
        mEditor.MirrorVertically();
        break;
    case FunctionEditor::kMenuDeleteSelected:
        mEditor.DeleteSelection();
        break;
    default:
        break;
    }
    mEditor.EndGesture();
    mEditor.repaint();
}

std::vector<std::pair<int, std::string>> FunctionEditorMenus::PointMenuItems(int index) const
{
    if (index < 0 || index >= mEditor.GetPointCount())
        return {};
    const DraggablePoint* handle = mEditor.GetPoint(index).mPoint.get();
    const std::vector<DraggablePoint*>& selected = mEditor.GetSelectedPoints();
    if (std::find(selected.begin(), selected.end(), handle) != selected.end())
        return {{FunctionEditor::kPointDeleteSelected, "Delete selected points"}};
    std::vector<std::pair<int, std::string>> items;
    if (mEditor.CanDelete(index))
        items.push_back({FunctionEditor::kPointDelete, "Delete point"});
    if (mEditor.GetFunctionMode() == 2)
    {
        if (mEditor.GetSustainIndex() >= index)
            items.push_back({FunctionEditor::kPointLoopStart, "Set loop start"});
        if (index >= mEditor.GetLoopStartIndex())
            items.push_back({FunctionEditor::kPointSustain, "Set loop end"});
    }
    else if (mEditor.GetFunctionMode() == 1)
        items.push_back({FunctionEditor::kPointSustain, "Set sustain"});
    return items;
}

void FunctionEditorMenus::RunPointMenuItem(int index, int id)
{
    mEditor.BeginGesture();
    if (id == FunctionEditor::kPointDelete)
        mEditor.DeletePoint(index);
    else if (id == FunctionEditor::kPointDeleteSelected)
        mEditor.DeleteSelection();
    else if (id == FunctionEditor::kPointSustain)
        mEditor.SetSustainPoint(index);
    else if (id == FunctionEditor::kPointLoopStart)
        mEditor.SetLoopStartPoint(index);
    mEditor.EndGesture();
}

void FunctionEditorMenus::ShowBackgroundMenu()
{
    juce::PopupMenu menu = BackgroundMenu();
    juce::Component::SafePointer<juce::Component> editor(&mEditor);
    mOpen = true;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&mEditor), [this, editor](int chosen) {
        if (editor == nullptr)
            return;
        mOpen = false;
        if (chosen > 0)
            RunBackgroundMenuItem(chosen);
    });
}

void FunctionEditorMenus::ShowPointMenu(DraggablePoint* point, int index)
{
    juce::PopupMenu menu;
    for (const auto& [id, text] : PointMenuItems(index))
        menu.addItem(id, text);
    juce::Component::SafePointer<juce::Component> editor(&mEditor);
    juce::Component::SafePointer<DraggablePoint> handle(point);
    mOpen = true;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(point), [this, editor, handle](int chosen) {
        if (editor == nullptr)
            return;
        mOpen = false;
        if (handle != nullptr && chosen > 0)
            RunPointMenuItem(mEditor.IndexOf(handle), chosen);
    });
}
} // namespace Quilvane::JuceQuilvaneLib
