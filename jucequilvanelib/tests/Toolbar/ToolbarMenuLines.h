#pragma once
// Reading a toolbar's popup menus back: their lines, and running the action of
// an entry found by its text.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>
#include <vector>

namespace toolbartest
{
/** The menu's lines ("---" for a separator), sub-menus after their entry, indented. */
inline std::vector<std::string> Lines(const juce::PopupMenu& menu, const std::string& indent = "")
{
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator)
        {
            lines.push_back(indent + "---");
            continue;
        }
        lines.push_back(indent + item.text.toStdString() + (item.isEnabled ? "" : " (disabled)"));
        if (item.subMenu != nullptr)
            for (const std::string& line : Lines(*item.subMenu, indent + "  "))
                lines.push_back(line);
    }
    return lines;
}

inline bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

/** Runs the action of the entry of that text (searched in sub-menus too). */
inline bool Choose(const juce::PopupMenu& menu, const std::string& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().text.toStdString() == text && it.getItem().action)
        {
            it.getItem().action();
            return true;
        }
    return false;
}

} // namespace toolbartest
