#pragma once
// The function editor's menus: the background menu (reset, duplicate, the
// flips, or deleting the selected points; a mini file browser child's
// "Save as..." and a copy block child's "Copy to" submenu) and a point's menu
// (delete it, make it the sustain, the loop start or the loop end). Each
// chosen item is one gesture of the editor; "Reset" also emits the
// "FunctionReset" signal.

#include "DeclarativeUI/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class CopyBlockComponent;
class DraggablePoint;
class FunctionEditor;
class MiniFileBrowser;

class FunctionEditorMenus
{
public:
    explicit FunctionEditorMenus(FunctionEditor& editor) : mEditor(editor) {}

    /** Takes the first copy block and mini file browser among the editor's children. */
    void FindMenuChildren();
    /** Registers "FunctionReset" on the editor. */
    void RegisterResetSignal(const std::string& name);

    std::vector<std::pair<int, std::string>> BackgroundMenuItems() const;
    /** The items above, then the "Save as..." item of a mini file browser
        child (files of ".xml", the browser's own action), then the "Copy to"
        submenu of a copy block child (its items numbered from 6). */
    juce::PopupMenu BackgroundMenu() const;
    void RunBackgroundMenuItem(int id);
    std::vector<std::pair<int, std::string>> PointMenuItems(int index) const;
    void RunPointMenuItem(int index, int id);

    /** Shows the background menu at the editor, the point menu at its handle. */
    void ShowBackgroundMenu();
    void ShowPointMenu(DraggablePoint* point, int index);
    /** A menu is showing: the pointer does not edit meanwhile. */
    bool IsOpen() const { return mOpen; }

private:
    FunctionEditor& mEditor;
    bool mOpen = false;
    CopyBlockComponent* mCopyBlock = nullptr;
    MiniFileBrowser* mFileBrowser = nullptr;
    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mResetSignal;
};
} // namespace Quilvane::JuceQuilvaneLib
