#pragma once
// The names of the 128 MIDI notes and the colours of their keys. The names
// are those every note display and note reader of the bundle writes: the
// pitch class with sharps only, then the octave number note / 12 - 2 (note 0
// "C-2", note 60 "C3", note 127 "G8"). The table is built once, before its
// first use, and is read-only afterwards: any thread may read it.

#include <array>
#include <string>

namespace Quilvane
{
/** The table, indexed by MIDI note number. */
const std::array<std::string, 128>& MidiNoteNames();

/** The name of a note; a note outside 0 to 127 takes the nearest one's. */
const std::string& MidiNoteName(int note);

/** Whether the note is a black key: its class (note % 12, the sign kept) is
    1, 3, 6, 8 or 10. Every negative note is a white key. */
bool IsBlackMidiNote(int note);
} // namespace Quilvane
