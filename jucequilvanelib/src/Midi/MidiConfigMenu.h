#pragma once
// The configuration menu of the MIDI toolbar as data: its entries, which are
// enabled or ticked, and the configuration an entry selects; and the text of
// the toolbar's name label.

#include "Midi/IMidiConfigAccess.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
struct MidiConfigMenuEntry
{
    enum Kind
    {
        kItem,
        kHeader,
        kSeparator
    };
    /** The fixed actions; a configuration's item has an id from kFirstConfig on. */
    enum Id
    {
        kSaveAs = 2,
        kSave = 3,
        kDelete = 4,
        kSetDefault = 6,
        kResetDefault = 7,
        kImport = 9,
        kExport = 10,
        kFirstConfig = 100
    };

    Kind mKind = kItem;
    int mId = 0;
    std::string mText;
    bool mEnabled = true;
    bool mTicked = false;
    /** The configuration a configuration item selects. */
    std::string mConfigName;
    bool mFactory = false;
};

std::vector<MidiConfigMenuEntry> BuildMidiConfigMenu(const IMidiConfigAccess& access);
/** The current configuration's name, with "*" while it has unsaved changes. */
std::string MidiConfigLabelText(const IMidiConfigAccess& access);
} // namespace Quilvane::JuceQuilvaneLib
