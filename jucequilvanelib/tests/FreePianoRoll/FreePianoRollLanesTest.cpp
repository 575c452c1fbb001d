// The roll's companions and its picture: the velocity lane's drags change the
// selected velocities by the lane's height and never below 1 (a stored 0
// becomes 1 once dragged), and write the roll's data; the range strip's bar
// covers the range widened over the selected notes; the roll draws its
// notes where their data puts them.

#include "FreePianoRollFixture.h"

namespace freepianorolllanestest
{
namespace
{
using namespace freepianorolltest;
using Quilvane::JuceQuilvaneLib::FreePianoRollRules::Encode;

class FreePianoRollLanes : public RollFixture
{
protected:
    Roll& RollWith(const std::vector<Note>& notes)
    {
        Roll& roll = BuildRoll(16);
        NoteList list;
        for (const Note& note : notes)
            list.Append(note);
        std::string block;
        Encode(list, block);
        Feed(block);
        return roll;
    }
    std::vector<int> WrittenVelocities()
    {
        std::vector<int> velocities;
        const NoteList list = Decoded();
        for (std::uint32_t i = 0; i < list.mCount; ++i)
            velocities.push_back(list[i].mVelocity);
        return velocities;
    }
};

// The lane is 100 pixels high: a drag of dy pixels changes every selected
// velocity by trunc(-dy * 127 / 95), from the velocities at the press.
TEST_F(FreePianoRollLanes, AVelocityDragChangesTheSelectedVelocitiesWithinTheirLimits)
{
    struct Case
    {
        float dy;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {-3.0f, {104, 6, 4, 54}}, {3.0f, {96, 1, 1, 46}}, {0.0f, {100, 2, 1, 50}}, {-100.0f, {127, 127, 127, 127}}};
    for (const Case& c : cases)
    {
        MakeBuilder();
        mBuilder = std::make_unique<RollBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        mBuilder->mValueNames = {{kLength, std::vector<std::string>(32, "l")},
                                 {kScale, std::vector<std::string>(18, "s")},
                                 {kSnap, std::vector<std::string>(4, "m")}};
        Roll& roll = RollWith({MakeNote(1.0f, 2.0f, 60, false, 100), MakeNote(4.0f, 2.0f, 62, false, 2),
                               MakeNote(8.0f, 1.0f, 64, false, 0), MakeNote(12.0f, 1.0f, 65, false, 50)});
        Lane& lane = BuiltAs<Lane>("Lane");
        ASSERT_EQ(lane.GetCommitted().mCount, 4u);
        roll.SelectAll();
        // The head of the first note: 0.95 x 100 x (1 - 99 / 127) from the top.
        const juce::Point<float> head(15.0f, 23.0f);
        ASSERT_EQ(lane.FindNoteAt(head.x, head.y), 0);
        Drag(lane, head, head.translated(0.0f, c.dy));
        EXPECT_EQ(WrittenVelocities(), c.expected) << "dy " << c.dy;
        EXPECT_EQ(roll.GetCommitted()[2].mVelocity, c.expected[2]) << "dy " << c.dy;
    }
}

TEST_F(FreePianoRollLanes, AClickOnAHeadSelectsItsNoteAndTheRangeOfItsBeats)
{
    Roll& roll = RollWith({MakeNote(1.25f, 2.0f, 60, false, 100), MakeNote(6.0f, 1.0f, 62, false, 100)});
    Lane& lane = BuiltAs<Lane>("Lane");
    std::vector<std::pair<int, int>> spans;
    // The span signal of the lane.
    ui::SignalInfo info;
    ASSERT_TRUE(lane.GetSignal("SelectedVelocityRangeChanged", info));
    auto* signal = boost::any_cast<ui::SignalOf<void(int, int)>*>(info.mObject);
    signal->connect([&spans](int low, int high) { spans.emplace_back(low, high); });
    Drag(lane, {18.0f, 23.0f}, {18.0f, 23.0f});
    EXPECT_TRUE(roll.GetCommitted()[0].Is(Note::kSelected));
    EXPECT_FALSE(roll.GetCommitted()[1].Is(Note::kSelected));
    EXPECT_FLOAT_EQ(roll.GetRange()[0], 1.0f);
    EXPECT_FLOAT_EQ(roll.GetRange()[1], 4.0f);
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans.back(), std::make_pair(100, 100));
    // Empty space: nothing selected, the cursor on the nearest beat.
    Drag(lane, {47.0f, 60.0f}, {47.0f, 60.0f});
    EXPECT_FALSE(roll.GetCommitted()[0].Is(Note::kSelected));
    EXPECT_FLOAT_EQ(roll.GetRange()[0], 5.0f);
    EXPECT_FLOAT_EQ(roll.GetRange()[1], 5.0f);
    EXPECT_EQ(spans.back(), std::make_pair(128, -1));
}

// A hover in the lane marks the note in the roll too; leaving the lane
// writes the notes with the hovered note's mark and hover bits.
TEST_F(FreePianoRollLanes, LeavingTheLaneAfterAHoverWritesTheMarks)
{
    Roll& roll = RollWith({MakeNote(1.0f, 2.0f, 60, false, 100), MakeNote(6.0f, 1.0f, 62, false, 100)});
    Lane& lane = BuiltAs<Lane>("Lane");
    mCalls.clear();
    lane.mouseMove(Event(lane, {15.0f, 23.0f}, {15.0f, 23.0f}, juce::ModifierKeys()));
    EXPECT_TRUE(roll.GetCurrent()[0].Is(Note::kMarked));
    EXPECT_TRUE(Kinds(kData).empty());
    lane.mouseExit(Event(lane, {15.0f, 120.0f}, {15.0f, 120.0f}, juce::ModifierKeys()));
    ASSERT_EQ(Kinds(kData).size(), 1u);
    EXPECT_EQ(Decoded()[0].mFlags, Note::kMarked | Note::kHovered);
    EXPECT_EQ(Decoded()[1].mFlags, 0);
}

// The strip (320 x 20, 10 pixels a beat): the range bar in green, 20 high,
// the selected notes' bars in red, 4 high, the cursor in blue, on black.
TEST_F(FreePianoRollLanes, TheRangeStripDrawsTheRangeWidenedOverTheSelectedNotes)
{
    BuildRoll();
    Strip& strip = BuiltAs<Strip>("Strip");
    const juce::Colour green(0xFF00FF00u), red(0xFFFF0000u), blue(0xFF0000FFu), black(0xFF000000u);
    struct Case
    {
        const char* what;
        float start, end;
        bool selected;
        std::vector<std::pair<juce::Point<int>, juce::Colour>> pixels;
    };
    const Case cases[] = {
        {"range (2, 6), note 5 to 9 selected",
         2.0f,
         6.0f,
         true,
         {{{15, 10}, black},
          {{25, 10}, green},
          {{85, 10}, green},
          {{95, 10}, black},
          {{55, 2}, red},
          {{30, 2}, green}}},
        {"range (6, 2), nothing selected",
         6.0f,
         2.0f,
         false,
         {{{25, 10}, black}, {{45, 10}, black}, {{65, 10}, black}, {{60, 19}, black}, {{20, 19}, black}}},
        {"range (6, 2), note 5 to 9 selected",
         6.0f,
         2.0f,
         true,
         {{{45, 10}, black}, {{55, 10}, green}, {{85, 10}, green}, {{95, 10}, black}}},
        {"cursor at 2: a bar 20 high, its arrowhead 10 wide at the top",
         2.0f,
         2.0f,
         false,
         {{{20, 18}, blue}, {{30, 18}, black}, {{23, 12}, black}, {{21, 1}, blue}, {{12, 1}, black}}}};
    for (const Case& c : cases)
    {
        NoteList list;
        list.Append(MakeNote(5.0f, 4.0f, 60, c.selected));
        strip.NotesChanged(list);
        const float range[2] = {c.start, c.end};
        strip.RangeChanged(range);
        for (const auto& [at, colour] : c.pixels)
            EXPECT_TRUE(ColoursNear(PixelOf(strip, at.x, at.y), colour, 8)) << c.what << " at " << at.x << "," << at.y;
    }
}

// The picture of a roll with notes: each bar where its start, length and
// pitch put it (10 pixels a beat, 5 a row from pitch 71 at the top), in the
// shade of its velocity, outlined in yellow when selected.
TEST_F(FreePianoRollLanes, TheRollDrawsItsNotesWhereTheirDataPutsThem)
{
    Roll& roll = RollWith({MakeNote(4.0f, 2.0f, 60, false, 127), MakeNote(10.0f, 0.5f, 71, false, 127)});
    roll.setSize(320, 120);
    const juce::Image picture = roll.createComponentSnapshot(roll.getLocalBounds(), true, 1.0f);
    {
        const juce::File file(
            juce::String(std::getenv("ORVELLA_TEST_TMP") != nullptr ? std::getenv("ORVELLA_TEST_TMP") : "/tmp") +
            "/free-piano-roll.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(picture, out);
    }
    // At full velocity the fill is the XML's "notes-color" itself.
    const juce::Colour fill = roll.GetNoteColour(1.0f);
    EXPECT_TRUE(ColoursNear(fill, juce::Colour(0xFF2060C0u), 2));
    EXPECT_TRUE(ColoursNear(picture.getPixelAt(50, 57), fill, 8));
    EXPECT_TRUE(ColoursNear(picture.getPixelAt(103, 2), fill, 8));
    // Beside them: the grid, not the note.
    for (const juce::Point<int> at : {juce::Point<int>(35, 57), juce::Point<int>(65, 57), juce::Point<int>(50, 52),
                                      juce::Point<int>(50, 63), juce::Point<int>(108, 2)})
        EXPECT_FALSE(ColoursNear(picture.getPixelAt(at.x, at.y), fill, 8)) << at.x << "," << at.y;
    // The edge of an unselected note is black.
    EXPECT_TRUE(ColoursNear(picture.getPixelAt(40, 57), juce::Colours::black, 8));
}
} // namespace
} // namespace freepianorolllanestest
