#include "MidiNoteNames.h"

#include <algorithm>

namespace Quilvane
{
const std::array<std::string, 128>& MidiNoteNames()
{
    static const std::array<std::string, 128> names = [] {
        static const char* const classes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        std::array<std::string, 128> table;
        for (int note = 0; note < 128; ++note)
            table[static_cast<std::size_t>(note)] = std::string(classes[note % 12]) + std::to_string(note / 12 - 2);
        return table;
    }();
    return names;
}

const std::string& MidiNoteName(int note)
{
    return MidiNoteNames()[static_cast<std::size_t>(std::clamp(note, 0, 127))];
}

bool IsBlackMidiNote(int note)
{
    switch (note % 12)
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}
} // namespace Quilvane
