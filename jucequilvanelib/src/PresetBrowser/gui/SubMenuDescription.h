#pragma once
// What the browser controller's sub-menu providers answer: a title, a menu,
// and named sub-menus that the caller adds to its own context menu.

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
struct SubMenuDescription
{
    std::string title;
    juce::PopupMenu menu;
    /** Entry text to its sub-menu, sorted by text. */
    std::map<std::string, juce::PopupMenu> subMenus;
    bool enabled = false;
    bool ticked = false;
};
} // namespace Quilvane::JuceQuilvaneLib
