#include "Midi/MidiConfigMenu.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
MidiConfigMenuEntry MenuItem(int id, const char* text, bool enabled)
{
    MidiConfigMenuEntry entry;
    entry.mId = id;
    entry.mText = text;
    entry.mEnabled = enabled;
    return entry;
}

MidiConfigMenuEntry MenuDivider(MidiConfigMenuEntry::Kind kind, const char* text = "")
{
    MidiConfigMenuEntry entry;
    entry.mKind = kind;
    entry.mText = text;
    return entry;
}

void AddConfigSection(const IMidiConfigAccess& access, bool factory, std::vector<MidiConfigMenuEntry>& menu)
{
    const std::vector<std::string> names = access.GetConfigNames(factory);
    if (names.empty())
        return;
    menu.push_back(MenuDivider(MidiConfigMenuEntry::kHeader, factory ? "Factory" : "User"));
    const std::string layout = access.GetControllerLayoutConfigName();
    const std::string defaultUser = access.GetDefaultUserConfigName();
    const std::string current = access.GetCurrentConfigName();
    for (const std::string& name : names)
    {
        std::string suffix;
        if (factory)
        {
            // Only the connected controller's own layout and the two general ones.
            if (name != layout && name != "Generic" && name != "Empty")
                continue;
            if (name == layout && defaultUser.empty())
                suffix = " (default)";
        }
        else if (name == defaultUser)
            suffix = " (default)";
        MidiConfigMenuEntry entry;
        entry.mId = MidiConfigMenuEntry::kFirstConfig + static_cast<int>(menu.size());
        entry.mText = name + suffix;
        entry.mTicked = name == current && access.IsCurrentConfigFactory() == factory;
        entry.mConfigName = name;
        entry.mFactory = factory;
        menu.push_back(std::move(entry));
    }
}
} // namespace

std::vector<MidiConfigMenuEntry> BuildMidiConfigMenu(const IMidiConfigAccess& access)
{
    const bool isFactory = access.IsCurrentConfigFactory();
    const std::string current = access.GetCurrentConfigName();
    const bool isSavedUser = !isFactory && access.HasUserConfig(current);
    const std::string defaultUser = access.GetDefaultUserConfigName();
    const bool any = access.GetConfigCount() > 0;
    using Entry = MidiConfigMenuEntry;
    std::vector<Entry> menu{
        MenuDivider(Entry::kHeader, "MIDI Controller Configs"),
        MenuItem(Entry::kSaveAs, "Save Current Config As... ", true),
        MenuItem(Entry::kSave, "Save Current Config", access.IsCurrentConfigModified() && isSavedUser),
        MenuItem(Entry::kDelete, "Delete Current Config", any && isSavedUser),
        MenuDivider(Entry::kSeparator),
        MenuItem(Entry::kSetDefault, "Set User Config As Default", isSavedUser && defaultUser != current),
        MenuItem(Entry::kResetDefault, "Reset Factory Default Config", !defaultUser.empty()),
        MenuDivider(Entry::kSeparator),
        MenuItem(Entry::kImport, "Import Config", true),
        MenuItem(Entry::kExport, "Export Current Config", any),
        MenuDivider(Entry::kSeparator),
    };
    AddConfigSection(access, true, menu);
    AddConfigSection(access, false, menu);
    return menu;
}

std::string MidiConfigLabelText(const IMidiConfigAccess& access)
{
    return access.GetCurrentConfigName() + (access.IsCurrentConfigModified() ? "*" : "");
}
} // namespace Quilvane::JuceQuilvaneLib
