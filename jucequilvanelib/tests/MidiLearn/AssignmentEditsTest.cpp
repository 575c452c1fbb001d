// The edits of one assignment cell from the list's rows: the rows of a
// configuration in channel-major order, a move to another channel or
// controller number that frees the target cell first, the typed controller
// number, and the 128 steps of a range end.

#include "FakeMidiConfigAccess.h"

#include "Midi/MidiAssignmentEdits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace assignmenteditstest
{
namespace lib = Quilvane::JuceQuilvaneLib;
using fakemidiconfigaccess::FakeMidiConfigAccess;

TEST(AssignmentEditsTest, RowsComeChannelByChannelInControllerOrder)
{
    FakeMidiConfigAccess access;
    access.Put(74, 1, 10);
    access.Put(7, 1, 11);
    access.Put(71, 0, 12);
    access.Put(129, 15, 13);
    access.Put(1, 0, 14, 0.0f, 1.0f, true, true); // fallback only
    const auto rows = lib::CollectAssignmentRows(access, false);
    ASSERT_EQ(rows.size(), 4u);
    const std::int32_t expected[][3] = {{0, 71, 12}, {1, 7, 11}, {1, 74, 10}, {15, 129, 13}};
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].mChannel, expected[i][0]) << i;
        EXPECT_EQ(rows[i].mController, expected[i][1]) << i;
        EXPECT_EQ(rows[i].mParamId, expected[i][2]) << i;
    }
}

TEST(AssignmentEditsTest, ControllerEditModeListsOnlyEditableFallbackCells)
{
    FakeMidiConfigAccess access;
    access.Put(20, 0, 1, 0.0f, 1.0f, true, true);
    access.Put(21, 0, 2, 0.0f, 1.0f, true, false);
    access.Put(22, 0, 3);
    const auto rows = lib::CollectAssignmentRows(access, true);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].mController, 20);
    EXPECT_EQ(rows[0].mParamId, 1);
}

TEST(AssignmentEditsTest, ChannelMoveFreesTheTargetAndKeepsTheRangeNotTheRelativeFlag)
{
    FakeMidiConfigAccess access;
    access.Put(74, 1, 10, 0.25f, 0.75f, false, false, true);
    access.Put(74, 4, 20);
    ASSERT_TRUE(lib::MoveAssignmentToChannel(access, 74, 1, 4, false));
    const std::vector<std::string> calls{"assign 20 -1 -1", "assign 10 -1 -1", "assign 10 74 4 host", "range 74 4"};
    EXPECT_EQ(access.mCalls, calls);
    lib::MidiCellView cell;
    ASSERT_TRUE(access.LookupCell(74, 4, false, cell));
    EXPECT_EQ(cell.mParamId, 10);
    EXPECT_FLOAT_EQ(cell.mMinimum, 0.25f);
    EXPECT_FLOAT_EQ(cell.mMaximum, 0.75f);
    EXPECT_FALSE(cell.mRelative);
    EXPECT_FALSE(access.LookupCell(74, 1, false, cell));
    // The parameter that held channel 5 has no assignment left: one cell, one parameter.
    for (const auto& [key, value] : access.mCurrent)
        EXPECT_NE(value.mParamId, 20);
}

TEST(AssignmentEditsTest, SameOrOutOfRangeTargetChangesNothing)
{
    FakeMidiConfigAccess access;
    access.Put(74, 1, 10);
    EXPECT_FALSE(lib::MoveAssignmentToChannel(access, 74, 1, 1, false));
    EXPECT_FALSE(lib::MoveAssignmentToChannel(access, 74, 1, 16, false));
    EXPECT_FALSE(lib::MoveAssignmentToController(access, 74, 1, 74, false));
    EXPECT_FALSE(lib::MoveAssignmentToController(access, 74, 1, 130, false));
    EXPECT_TRUE(access.mCalls.empty());
}

TEST(AssignmentEditsTest, ControllerMoveTellsTheHostOfEveryStep)
{
    FakeMidiConfigAccess access;
    access.Put(20, 2, 1, 0.0f, 0.5f, true, true);
    access.Put(21, 2, 2, 0.0f, 1.0f, true, true);
    ASSERT_TRUE(lib::MoveAssignmentToController(access, 20, 2, 21, true));
    const std::vector<std::string> calls{"assign 2 -1 -1 host", "assign 1 -1 -1 host", "assign 1 21 2 host",
                                         "range 21 2"};
    EXPECT_EQ(access.mCalls, calls);
    EXPECT_FLOAT_EQ(access.mFallback.at({21, 2}).mMaximum, 0.5f);
    EXPECT_TRUE(access.mCurrent.empty());
}

TEST(AssignmentEditsTest, TypedControllerNumberIsClampedTo127)
{
    const std::pair<const char*, std::int32_t> cases[] = {{"200", 127}, {"0", 0},     {"", 0},    {"74", 74},
                                                          {"127", 127}, {"128", 127}, {"007", 7}, {"99999999999", 127}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(lib::ParseControllerText(text), expected) << text;
}

TEST(AssignmentEditsTest, RangeEndsAreKeptIn127thsAndTheOtherEndStays)
{
    FakeMidiConfigAccess access;
    access.Put(74, 1, 10, 0.2f, 0.8f);
    // A drag of 50 pixels up from 0 asks for 0.5: stored as 64/127.
    EXPECT_FLOAT_EQ(lib::SetRangeEnd(access, 74, 1, false, false, 0.5f), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(access.mCurrent.at({74, 1}).mMinimum, 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(access.mCurrent.at({74, 1}).mMaximum, 0.8f);
    // A minimum above the maximum is accepted.
    EXPECT_FLOAT_EQ(lib::SetRangeEnd(access, 74, 1, false, true, 0.1f), 13.0f / 127.0f);
    EXPECT_FLOAT_EQ(lib::GetRangeEnd(access, 74, 1, false, false), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(lib::GetRangeEnd(access, 74, 1, false, true), 13.0f / 127.0f);
    const std::pair<float, float> steps[] = {{-0.5f, 0.0f}, {1.5f, 1.0f}, {0.25f, 32.0f / 127.0f}, {1.0f, 1.0f}};
    for (const auto& [asked, stored] : steps)
        EXPECT_FLOAT_EQ(lib::QuantiseRangeEnd(asked), stored) << asked;
    // A cell that does not exist reads as the whole range.
    EXPECT_FLOAT_EQ(lib::GetRangeEnd(access, 75, 1, false, true), 1.0f);
}
} // namespace assignmenteditstest
