#include "MidiNoteNames.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
TEST(MidiNoteNames, NamesByNote)
{
    const struct
    {
        int note;
        const char* name;
    } cases[] = {{0, "C-2"}, {1, "C#-2"}, {11, "B-2"}, {12, "C-1"}, {24, "C0"}, {59, "B2"},
                 {60, "C3"}, {61, "C#3"}, {69, "A3"},  {120, "C8"}, {127, "G8"}};
    for (const auto& c : cases)
        EXPECT_EQ(Quilvane::MidiNoteNames()[static_cast<std::size_t>(c.note)], c.name) << c.note;
}

TEST(MidiNoteNames, EveryNameOnceWithSharpsOnly)
{
    std::set<std::string> seen;
    for (const std::string& name : Quilvane::MidiNoteNames())
    {
        EXPECT_EQ(name.find('b'), std::string::npos) << name;
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
    EXPECT_EQ(seen.size(), 128u);
}

TEST(MidiNoteNames, NotesOutsideTheRangeTakeTheNearestName)
{
    EXPECT_EQ(Quilvane::MidiNoteName(-5), "C-2");
    EXPECT_EQ(Quilvane::MidiNoteName(200), "G8");
    EXPECT_EQ(&Quilvane::MidiNoteName(60), &Quilvane::MidiNoteNames()[60]);
}

TEST(MidiNoteNames, BlackKeysAreTheSharpsAndNegativeNotesAreWhite)
{
    const struct
    {
        int note;
        bool black;
    } cases[] = {{0, false},  {1, true},  {4, false},   {5, false},  {6, true},    {10, true},
                 {11, false}, {61, true}, {127, false}, {-1, false}, {-11, false}, {-2, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Quilvane::IsBlackMidiNote(c.note), c.black) << c.note;
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(Quilvane::IsBlackMidiNote(note), Quilvane::MidiNoteName(note).find('#') != std::string::npos) << note;
}
} // namespace
