// The free piano roll's notes: the stored block (a block made with Python's
// struct loads and shows, edits are written back as the format says, a count
// above the capacity and a block of another size), scale snapping, the
// overlap rules, the commands and their clipboard, and the Standard MIDI File
// import with its messages.

#include "FreePianoRollFixture.h"

#include "dialogs/MessagePopup.h"

#include <filesystem>

namespace freepianorolltest
{
namespace
{
using Quilvane::JuceQuilvaneLib::FreePianoRollRules::Decode;
using Quilvane::JuceQuilvaneLib::FreePianoRollRules::Encode;
using Quilvane::JuceQuilvaneLib::FreePianoRollRules::SnapToScale;

class FreePianoRollTest : public RollFixture
{
protected:
    /** The roll with these notes, given as a stored block. */
    Roll& RollWith(const std::vector<Note>& notes, int length = 8)
    {
        Roll& roll = BuildRoll(length);
        NoteList list;
        for (const Note& note : notes)
            list.Append(note);
        std::string block;
        Encode(list, block);
        Feed(block);
        return roll;
    }
    /** The roll's committed notes as (start, length, pitch, selected). */
    static std::vector<std::tuple<float, float, int, bool>> Notes(const Roll& roll)
    {
        std::vector<std::tuple<float, float, int, bool>> out;
        const NoteList& list = roll.GetCommitted();
        for (std::uint32_t i = 0; i < list.mCount; ++i)
            out.emplace_back(list[i].mStart, list[i].mLength, list[i].mPitch, list[i].Is(Note::kSelected));
        return out;
    }
    std::string PopupMessage()
    {
        auto* popup = dynamic_cast<Quilvane::JuceQuilvaneLib::MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        return popup != nullptr && popup->isVisible() ? popup->GetMessageText() : std::string();
    }
};

TEST_F(FreePianoRollTest, DescriptionsOutsideTheRollsLimitsAreRefused)
{
    ExpectCreationErrors("freepianoroll", &Roll::Create,
                         {{"rows-count=\"0\"", "Number of rows should be between 1 and 128"},
                          {"rows-count=\"129\"", "Number of rows should be between 1 and 128"},
                          {"min-midi-note=\"1\"", "Minimum midi note should be smaller than 128 - 128"},
                          {"rows-count=\"12\" min-midi-note=\"-1\"", "Minimum midi note should positive or null"},
                          {"track-max-length=\"-1\"", "Track length note should positive or null"},
                          {"track-max-length=\"0\"", "Track length note should be at least 1"},
                          // 116 + 12 rows is accepted: the data parameter is what is missing.
                          {"rows-count=\"12\" min-midi-note=\"116\"", "data param must be size of 12292"}});
}

TEST_F(FreePianoRollTest, APythonMadeBlockLoadsWithItsFieldsAndNoSelection)
{
    Roll& roll = BuildRoll();
    Feed(ReadBytes(Input("block.bin")));
    const NoteList& list = roll.GetCommitted();
    ASSERT_EQ(list.mCount, 3u);
    EXPECT_FLOAT_EQ(list[1].mStart, 2.5f);
    EXPECT_FLOAT_EQ(list[1].mLength, 0.5f);
    EXPECT_EQ(list[1].mPitch, 64);
    EXPECT_EQ(list[1].mPlacedPitch, 64);
    EXPECT_EQ(list[1].mVelocity, 90);
    EXPECT_EQ(list[2].mChannel, 10);
    // The selected bit goes, the mark and hover bits stay.
    EXPECT_EQ(list[1].mFlags, Note::kMarked);
    EXPECT_EQ(list[2].mFlags, Note::kHovered);
    EXPECT_FLOAT_EQ(roll.GetRange()[0], 0.0f);
    EXPECT_FLOAT_EQ(roll.GetRange()[1], 0.0f);
}

TEST_F(FreePianoRollTest, ACountAboveTheCapacityLoadsTheCapacity)
{
    Roll& roll = BuildRoll();
    Feed(ReadBytes(Input("block2000.bin")));
    EXPECT_EQ(roll.GetCommitted().mCount, 1024u);
}

TEST_F(FreePianoRollTest, ABlockOfAnotherSizeIsRefusedAndTheNotesStay)
{
    Roll& roll = RollWith({MakeNote(1.0f, 1.0f, 60)});
    Feed(std::string(100, '\0'));
    EXPECT_EQ(roll.GetCommitted().mCount, 1u);
    EXPECT_EQ(mLog.LinesWith("a data block of 100 bytes is refused").size(), 1u);
}

// An edit is written as the format says: little-endian count and records,
// the unused records zeros, 12292 bytes whatever the count.
TEST_F(FreePianoRollTest, AnEditIsWrittenInTheStoredFormat)
{
    Roll& roll = RollWith({MakeNote(0.0f, 1.0f, 60), MakeNote(2.0f, 1.5f, 62, false, 77)});
    roll.Transpose(3);
    const std::string block = Written();
    ASSERT_EQ(block.size(), 12292u);
    std::uint32_t count = 0;
    std::memcpy(&count, block.data(), 4);
    EXPECT_EQ(count, 2u);
    float start = 0.0f, length = 0.0f;
    std::memcpy(&start, block.data() + 16, 4);
    std::memcpy(&length, block.data() + 20, 4);
    EXPECT_FLOAT_EQ(start, 2.0f);
    EXPECT_FLOAT_EQ(length, 1.5f);
    EXPECT_EQ(static_cast<unsigned char>(block[24]), 65);
    EXPECT_EQ(static_cast<unsigned char>(block[25]), 77);
    EXPECT_EQ(block.find_first_not_of('\0', 28), std::string::npos);
}

TEST_F(FreePianoRollTest, SnappingFollowsTheScaleAndTheMode)
{
    struct Case
    {
        int scale, mode, placed, expected;
    };
    const Case cases[] = {{1, 0, 61, 60}, {1, 3, 61, 62}, {1, 1, 61, 60},   {1, 2, 61, 62},   {1, 0, 66, 65},
                          {1, 1, 66, 65}, {1, 2, 66, 67}, {1, 3, 66, 67},   {9, 3, 127, 127}, {0, 0, 61, 61},
                          {0, 3, 66, 66}, {13, 1, 3, 0},  {13, 2, 124, 127}};
    for (const Case& c : cases)
        EXPECT_EQ(SnapToScale(c.placed, c.scale, c.mode), c.expected)
            << "scale " << c.scale << " mode " << c.mode << " pitch " << c.placed;
}

// The scale parameter re-snaps every note and writes the data.
TEST_F(FreePianoRollTest, AScaleChangeResnapsTheNotesAndWritesThem)
{
    Roll& roll = RollWith({MakeNote(0.0f, 1.0f, 61)});
    SetStep(kScale, 1, 18);
    EXPECT_EQ(roll.GetCommitted()[0].mPitch, 60);
    EXPECT_EQ(Decoded()[0].mPitch, 60);
    SetStep(kSnap, 3, 4);
    EXPECT_EQ(Decoded()[0].mPitch, 62);
    EXPECT_EQ(roll.GetCommitted()[0].mPlacedPitch, 61);
}

TEST_F(FreePianoRollTest, OverlapsOfOnePitchAreResolved)
{
    using Quilvane::JuceQuilvaneLib::FreePianoRollRules::Normalise;
    using Quilvane::JuceQuilvaneLib::FreePianoRollRules::ResolveOverlaps;
    struct Case
    {
        const char* what;
        Note other;
        std::vector<std::pair<float, float>> expected; // (start, length) of the notes left, by start
    };
    const Case cases[] = {
        {"unselected, 0.05 before: removed", MakeNote(1.95f, 1.0f, 60), {{2.0f, 2.0f}}},
        {"unselected, 0.5 before: cut", MakeNote(1.5f, 1.0f, 60), {{1.5f, 0.5f}, {2.0f, 2.0f}}},
        {"selected, later: the edited note is cut", MakeNote(3.0f, 2.0f, 60, true), {{2.0f, 1.0f}, {3.0f, 2.0f}}},
        {"selected, earlier: the edited note keeps its end",
         MakeNote(1.0f, 1.5f, 60, true),
         {{1.0f, 1.5f}, {2.5f, 1.5f}}},
        {"another pitch: untouched", MakeNote(2.5f, 1.0f, 61), {{2.0f, 2.0f}, {2.5f, 1.0f}}}};
    for (const Case& c : cases)
    {
        NoteList list;
        list.Append(MakeNote(2.0f, 2.0f, 60, true));
        list.Append(c.other);
        ResolveOverlaps(list, 0, 32.0f);
        Normalise(list, 32.0f);
        ASSERT_EQ(list.mCount, c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_FLOAT_EQ(list[i].mStart, c.expected[i].first) << c.what;
            EXPECT_FLOAT_EQ(list[i].mLength, c.expected[i].second) << c.what;
        }
    }
    NoteList edge;
    edge.Append(MakeNote(32.0f, 1.0f, 60));
    edge.Append(MakeNote(1.0f, 1.0f, 60));
    Normalise(edge, 32.0f);
    ASSERT_EQ(edge.mCount, 1u);
    EXPECT_FLOAT_EQ(edge[0].mStart, 1.0f);
}

/** A press and release without movement at (x, y) of the roll (10 pixels a
    beat; pitch p's row from y = (71 - p) * 5), with Shift when asked. */
void Click(RollFixture& fixture, Roll& roll, float x, float y, bool shift = false)
{
    (void)fixture;
    const juce::MouseEvent event(
        juce::Desktop::getInstance().getMainMouseSource(), {x, y},
        shift ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)
              : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, juce::Time(), {x, y}, juce::Time(), 1, false);
    roll.mouseDown(event);
    roll.mouseUp(event);
}
float RowY(int pitch)
{
    return static_cast<float>(71 - pitch) * 5.0f + 2.0f;
}

using Expected = std::vector<std::tuple<float, float, int, bool>>;
struct CommandRow
{
    const char* mWhat;
    std::vector<Note> mNotes;
    int mLength;
    std::function<void(RollFixture&, Roll&)> mCommand;
    Expected mExpected;
    std::pair<float, float> mRange;
    int mLengthAfter;
};
void PrintTo(const CommandRow& row, std::ostream* out)
{
    *out << row.mWhat;
}

class FreePianoRollCommands : public FreePianoRollTest, public ::testing::WithParamInterface<CommandRow>
{
};

TEST_P(FreePianoRollCommands, GiveTheirNotesRangeAndLength)
{
    const CommandRow& row = GetParam();
    Roll& roll = RollWith(row.mNotes, row.mLength);
    row.mCommand(*this, roll);
    EXPECT_EQ(Notes(roll), row.mExpected);
    EXPECT_FLOAT_EQ(roll.GetRange()[0], row.mRange.first);
    EXPECT_FLOAT_EQ(roll.GetRange()[1], row.mRange.second);
    EXPECT_EQ(roll.GetTrackLength(), row.mLengthAfter);
    // What the data parameter holds is what the roll shows.
    const NoteList written = Decoded();
    ASSERT_EQ(written.mCount, row.mExpected.size());
    for (std::uint32_t i = 0; i < written.mCount; ++i)
        EXPECT_FLOAT_EQ(written[i].mStart, std::get<0>(row.mExpected[i]));
}

const CommandRow kCommandRows[] = {
    {"legato of selected notes",
     {MakeNote(0.0f, 1.0f, 60), MakeNote(2.0f, 1.0f, 62), MakeNote(5.0f, 1.0f, 64)},
     8,
     [](RollFixture&, Roll& roll) {
         roll.SelectAll();
         roll.Legato();
     },
     {{0.0f, 2.0f, 60, true}, {2.0f, 3.0f, 62, true}, {5.0f, 3.0f, 64, true}},
     {0.0f, 8.0f},
     8},
    {"legato with nothing selected takes every note; one after the length keeps its own",
     {MakeNote(0.0f, 1.0f, 60), MakeNote(2.0f, 1.0f, 60), MakeNote(9.0f, 1.0f, 64)},
     8,
     [](RollFixture&, Roll& roll) { roll.Legato(); },
     {{0.0f, 2.0f, 60, true}, {2.0f, 7.0f, 60, true}, {9.0f, 1.0f, 64, true}},
     {0.0f, 10.0f},
     8},
    {"duplicate with nothing selected doubles the track",
     {MakeNote(0.0f, 1.0f, 60), MakeNote(2.0f, 1.0f, 62)},
     4,
     [](RollFixture&, Roll& roll) { roll.DuplicateSelection(); },
     {{0.0f, 1.0f, 60, false}, {2.0f, 1.0f, 62, false}, {4.0f, 1.0f, 60, false}, {6.0f, 1.0f, 62, false}},
     {4.0f, 8.0f},
     8},
    {"duplicate with nothing selected stops at the track maximum",
     {MakeNote(0.0f, 1.0f, 60), MakeNote(12.0f, 1.0f, 62)},
     20,
     [](RollFixture&, Roll& roll) { roll.DuplicateSelection(); },
     {{0.0f, 1.0f, 60, false}, {12.0f, 1.0f, 62, false}, {20.0f, 1.0f, 60, false}},
     {20.0f, 40.0f},
     32},
    {"duplicate of a selection repeats it after its span, the copies selected",
     {MakeNote(1.0f, 1.0f, 60), MakeNote(2.0f, 1.0f, 62), MakeNote(6.0f, 1.0f, 64)},
     8,
     [](RollFixture& fixture, Roll& roll) {
         Click(fixture, roll, 15.0f, RowY(60));
         Click(fixture, roll, 25.0f, RowY(62), true);
         roll.DuplicateSelection();
     },
     {{1.0f, 1.0f, 60, false},
      {2.0f, 1.0f, 62, false},
      {3.0f, 1.0f, 60, true},
      {4.0f, 1.0f, 62, true},
      {6.0f, 1.0f, 64, false}},
     {3.0f, 5.0f},
     8},
    {"paste at the cursor",
     {MakeNote(1.0f, 1.0f, 60), MakeNote(2.0f, 0.5f, 62)},
     8,
     [](RollFixture& fixture, Roll& roll) {
         roll.SelectAll();
         roll.Copy();
         Click(fixture, roll, 40.0f, RowY(50));
         roll.Paste(false);
     },
     {{1.0f, 1.0f, 60, false}, {2.0f, 0.5f, 62, false}, {4.0f, 1.0f, 60, true}, {5.0f, 0.5f, 62, true}},
     {4.0f, 5.5f},
     8},
    {"paste over notes of the same pitch removes them",
     {MakeNote(0.0f, 1.0f, 60), MakeNote(1.0f, 1.0f, 60)},
     8,
     [](RollFixture&, Roll& roll) {
         roll.SelectAll();
         roll.Copy();
         roll.Paste(false);
     },
     {{0.0f, 1.0f, 60, true}, {1.0f, 1.0f, 60, true}},
     {0.0f, 2.0f},
     8}};
INSTANTIATE_TEST_SUITE_P(Table, FreePianoRollCommands, ::testing::ValuesIn(kCommandRows));

// A 2-beat note at 1.25 moved by a drag (10 pixels a beat): free between
// 0.2 and 1 beat, then on its own fraction or the beat line for the rest of
// the drag, free while Command is held.
TEST_F(FreePianoRollTest, AMoveSnapsOnceItPassedOneBeat)
{
    struct Case
    {
        std::vector<float> beats; // the drag's steps from the press
        bool command;
        float start;
    };
    const Case cases[] = {{{0.6f}, false, 1.85f}, {{1.2f}, false, 2.25f}, {{1.7f}, false, 3.0f},
                          {{2.0f}, false, 3.25f}, {{1.2f}, true, 2.45f},  {{1.2f, 0.6f}, false, 2.0f},
                          {{0.1f}, false, 1.25f}, {{-3.0f}, false, 0.0f}};
    for (const Case& c : cases)
    {
        MakeBuilder();
        mBuilder = std::make_unique<RollBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        mBuilder->mValueNames = {{kLength, std::vector<std::string>(32, "l")},
                                 {kScale, std::vector<std::string>(18, "s")},
                                 {kSnap, std::vector<std::string>(4, "m")}};
        Roll& roll = RollWith({MakeNote(1.25f, 2.0f, 60)});
        const juce::Point<float> press(22.5f, RowY(60));
        const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier |
                                      (c.command ? juce::ModifierKeys::commandModifier : 0));
        // Command at the press would make it a velocity drag.
        roll.mouseDown(Event(roll, press, press));
        juce::Point<float> at = press;
        for (const float beats : c.beats)
        {
            at = press.translated(beats * 10.0f, 0.0f);
            roll.mouseDrag(Event(roll, at, press, mods));
        }
        roll.mouseUp(Event(roll, at, press, mods));
        ASSERT_EQ(roll.GetCommitted().mCount, 1u);
        EXPECT_NEAR(roll.GetCommitted()[0].mStart, c.start, 1e-4f) << c.beats.back() << (c.command ? " command" : "");
        EXPECT_FLOAT_EQ(roll.GetCommitted()[0].mLength, 2.0f);
        EXPECT_NEAR(Decoded()[0].mStart, c.start, 1e-4f);
    }
}

// Drags of a 2-beat note at beat 2 (10 pixels a beat): its right edge never
// makes it shorter than 0.1 beat, its left edge never goes below 0, and a box
// from an empty place selects what it covers.
TEST_F(FreePianoRollTest, EdgeDragsKeepTheirLimitsAndABoxSelects)
{
    struct Case
    {
        const char* what;
        juce::Point<float> from, to;
        float start, length;
        bool selected;
        std::pair<float, float> range;
    };
    const Case cases[] = {
        {"right edge far left", {38.0f, RowY(60)}, {0.0f, RowY(60)}, 2.0f, 0.1f, true, {2.0f, 4.0f}},
        {"left edge far left", {21.0f, RowY(60)}, {-30.0f, RowY(60)}, 0.0f, 4.0f, true, {2.0f, 4.0f}},
        {"right edge on by 1.6 beats", {38.0f, RowY(60)}, {54.0f, RowY(60)}, 2.0f, 4.0f, true, {2.0f, 4.0f}},
        {"a box over it", {100.0f, RowY(50)}, {10.0f, RowY(65)}, 2.0f, 2.0f, true, {1.0f, 10.0f}},
        {"a box beside it", {100.0f, RowY(50)}, {50.0f, RowY(65)}, 2.0f, 2.0f, false, {5.0f, 10.0f}}};
    for (const Case& c : cases)
    {
        MakeBuilder();
        mBuilder = std::make_unique<RollBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        mBuilder->mValueNames = {{kLength, std::vector<std::string>(32, "l")},
                                 {kScale, std::vector<std::string>(18, "s")},
                                 {kSnap, std::vector<std::string>(4, "m")}};
        Roll& roll = RollWith({MakeNote(2.0f, 2.0f, 60)});
        Drag(roll, c.from, c.to);
        ASSERT_EQ(roll.GetCommitted().mCount, 1u) << c.what;
        EXPECT_NEAR(roll.GetCommitted()[0].mStart, c.start, 1e-5f) << c.what;
        EXPECT_NEAR(roll.GetCommitted()[0].mLength, c.length, 1e-5f) << c.what;
        EXPECT_EQ(roll.GetCommitted()[0].Is(Note::kSelected), c.selected) << c.what;
        EXPECT_FLOAT_EQ(roll.GetRange()[0], c.range.first) << c.what;
        EXPECT_FLOAT_EQ(roll.GetRange()[1], c.range.second) << c.what;
        EXPECT_NEAR(Decoded()[0].mLength, c.length, 1e-5f) << c.what;
    }
}

// A double-click on an empty cell of the scale makes a selected 1-beat note
// of velocity 100 in that beat; one on a note removes it; outside the scale
// nothing is made.
TEST_F(FreePianoRollTest, ADoubleClickMakesOrRemovesANote)
{
    Roll& roll = RollWith({MakeNote(6.0f, 1.0f, 62)});
    const auto doubleClick = [&](float x, float y) { roll.mouseDoubleClick(Event(roll, {x, y}, {x, y})); };
    doubleClick(43.0f, RowY(60));
    EXPECT_EQ(Notes(roll), (Expected{{4.0f, 1.0f, 60, true}, {6.0f, 1.0f, 62, false}}));
    EXPECT_EQ(roll.GetCommitted()[0].mVelocity, 100);
    EXPECT_FLOAT_EQ(roll.GetRange()[0], 4.0f);
    EXPECT_FLOAT_EQ(roll.GetRange()[1], 5.0f);
    doubleClick(65.0f, RowY(62));
    EXPECT_EQ(Notes(roll), (Expected{{4.0f, 1.0f, 60, true}}));
    SetStep(kScale, 1, 18);
    doubleClick(85.0f, RowY(61));
    EXPECT_EQ(Decoded().mCount, 1u);
}

// The arrow keys nudge the selection: a note at 2.25 steps right to 3, 3.25,
// 4 and back left to 3.25, 3, 2.25, 2, 1.25; each step is written.
TEST_F(FreePianoRollTest, ArrowKeysStepANoteBetweenItsFractionAndTheBeatLines)
{
    Roll& roll = RollWith({MakeNote(2.25f, 1.0f, 60)});
    Click(*this, roll, 27.0f, RowY(60));
    ASSERT_TRUE(roll.GetCommitted()[0].Is(Note::kSelected));
    const juce::KeyPress right(juce::KeyPress::rightKey), left(juce::KeyPress::leftKey), up(juce::KeyPress::upKey);
    std::vector<float> starts;
    for (const juce::KeyPress* key : {&right, &right, &right, &left, &left, &left, &left, &left})
    {
        EXPECT_TRUE(roll.keyPressed(*key));
        starts.push_back(roll.GetCurrent()[0].mStart);
        EXPECT_FLOAT_EQ(Decoded()[0].mStart, starts.back());
    }
    EXPECT_EQ(starts, (std::vector<float>{3.0f, 3.25f, 4.0f, 3.25f, 3.0f, 2.25f, 2.0f, 1.25f}));
    EXPECT_TRUE(roll.keyPressed(up));
    EXPECT_EQ(roll.GetCurrent()[0].mPitch, 61);
}

TEST_F(FreePianoRollTest, ATransposeThatWouldLeaveTheRowsChangesNothingButStillWrites)
{
    Roll& roll = RollWith({MakeNote(0.0f, 1.0f, 60), MakeNote(1.0f, 1.0f, 70)});
    mCalls.clear();
    roll.Transpose(12);
    EXPECT_EQ(roll.GetCommitted()[1].mPitch, 70);
    EXPECT_EQ(Kinds(kData), std::vector<std::string>{"data"});
    roll.Transpose(-12);
    EXPECT_EQ(roll.GetCommitted()[0].mPitch, 48);
}

// The import: beats from ticks, the octave fit into the rows, what is left
// out, and the messages of the files it cannot use (the notes stay).
TEST_F(FreePianoRollTest, AMidiFileImportsInBeatsFittedIntoTheRows)
{
    Roll& roll = BuildRoll();
    roll.LoadFile(Input("note.mid"));
    ASSERT_EQ(Notes(roll), (Expected{{2.0f, 0.5f, 60, false}}));
    EXPECT_EQ(roll.GetCommitted()[0].mChannel, 10);
    EXPECT_EQ(Decoded().mCount, 1u);

    roll.LoadFile(Input("low.mid"));
    ASSERT_EQ(roll.GetCommitted().mCount, 15u);
    for (std::uint32_t i = 0; i < 15; ++i)
        EXPECT_EQ(roll.GetCommitted()[i].mPlacedPitch, 48 + i);

    // Too wide to move: the notes from 72 up are dropped.
    roll.LoadFile(Input("wide.mid"));
    ASSERT_EQ(roll.GetCommitted().mCount, 12u);
    EXPECT_EQ(roll.GetCommitted()[11].mPitch, 71);

    // Two tracks sorted together; velocity 0 and a note ending at the track maximum make nothing.
    roll.LoadFile(Input("tracks.mid"));
    EXPECT_EQ(Notes(roll), (Expected{{0.0f, 0.5f, 53, false}, {1.0f, 1.0f, 55, false}}));

    // A path is UTF-8.
    const std::string accented = Input("note.mid").substr(0, Input("note.mid").rfind('/')) + "/n\xC3\xB6te.mid";
    std::filesystem::copy_file(Input("note.mid"), accented, std::filesystem::copy_options::overwrite_existing);
    roll.LoadFile(accented);
    EXPECT_EQ(Notes(roll), (Expected{{2.0f, 0.5f, 60, false}}));
}

TEST_F(FreePianoRollTest, AFileItCannotUseShowsItsMessageAndLeavesTheNotes)
{
    Roll& roll = RollWith({MakeNote(1.0f, 1.0f, 60)});
    const std::string prefix = "An error occured when trying to open the file ";
    const std::string folder = Input("text.mid").substr(0, Input("text.mid").rfind('/'));
    struct Case
    {
        std::string path;
        std::string tail;
    };
    const Case cases[] = {{Input("text.mid"), ". The file is not a valid MIDI file."},
                          {Input("smpte.mid"), ". The file is not a valid MIDI file."},
                          {folder, ". The file may be missing."},
                          {folder + "/none.mid", ". The file may be missing."},
                          {"", ". The file may be missing."}};
    for (const Case& c : cases)
    {
        mCalls.clear();
        roll.LoadFile(c.path);
        EXPECT_EQ(PopupMessage(), prefix + c.path + c.tail);
        EXPECT_EQ(Notes(roll), (Expected{{1.0f, 1.0f, 60, false}})) << c.path;
        EXPECT_TRUE(mCalls.empty()) << c.path;
    }
}

} // namespace
} // namespace freepianorolltest
