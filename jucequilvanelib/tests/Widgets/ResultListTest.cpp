// Result lists driven as the toolkit reports the pointer and the keys: plain,
// Shift and Command clicks select as a list does, two releases within 399 ms
// on one row are a double click, Up and Down wrap around, Delete reports the
// selection, and the hovered row's texts that do not fit scroll after a pause.

#include "ParamFixture.h"

#include "widgets/lists/ResultList.h"

#include <boost/any.hpp>
#include <boost/signals2.hpp>

#include <string>
#include <vector>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::ResultList;
using Quilvane::JuceQuilvaneLib::SResultListColumn;
using Quilvane::JuceQuilvaneLib::SResultListInfos;
using Quilvane::JuceQuilvaneLib::SRows;

struct Row
{
    std::string mFirst;
    std::string mSecond;
    std::string GetCellText(int column) const { return column == 0 ? mFirst : mSecond; }
};

class TwoColumnList : public ResultList, public SRows<Row>
{
public:
    TwoColumnList() : ResultList("List", Style(), *this, "")
    {
        for (int i = 0; i < 2; ++i)
            mColumns.push_back(SResultListColumn());
        mMarqueeEnabled = true;
    }

    void Fill(std::vector<Row> rows)
    {
        mRows = std::move(rows);
        RowsReplaced();
    }

    static SResultListInfos Style()
    {
        SResultListInfos infos;
        infos.mFontSize = 12.0f;
        infos.mRowHeight = 20.0f;
        return infos;
    }
};

class Recorder : public ResultList::IListener
{
public:
    void OnListRowClicked(int row, int kind) override { mClicks.push_back({row, kind}); }
    void OnListDeleteRequested(const std::vector<int>& rows) override { mDeleted = rows; }
    std::vector<std::pair<int, int>> mClicks;
    std::vector<int> mDeleted;
};

class ResultListTest : public ::testing::Test
{
protected:
    ResultListTest()
    {
        mList.setBounds(0, 0, 200, 20);
        mList.UpdateAfterChildrenLoading();
        std::vector<Row> rows;
        for (int i = 0; i < 10; ++i)
            rows.push_back({"row " + std::to_string(i), "second"});
        mList.Fill(rows);
        mList.AddListener(&mRecorder);
    }

    juce::MouseEvent At(int row, juce::ModifierKeys mods = {}, juce::int64 time = 0)
    {
        const juce::Point<float> position(20.0f, static_cast<float>(row * 20 + 5));
        const juce::Time when(time != 0 ? time : (mTime += 1000));
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &mList, &mList, when, position, when, 1, false);
    }

    void Release(int row, juce::ModifierKeys mods = {}) { mList.mouseUp(At(row, mods)); }

    juce::ScopedJuceInitialiser_GUI mJuce;
    TwoColumnList mList;
    Recorder mRecorder;
    juce::int64 mTime = 1000000;
};

TEST_F(ResultListTest, TheListIsExactlyAsTallAsItsRowsPlusTheExtraRow)
{
    EXPECT_EQ(mList.getHeight(), 11 * 20);
    EXPECT_EQ(mList.RowAt(19), 0);
    EXPECT_EQ(mList.RowAt(20 * 10 + 5), 10);
    EXPECT_EQ(mList.RowAt(20 * 11), -1);
}

TEST_F(ResultListTest, ShiftClicksSelectRangesFromTheHighestSelectedRow)
{
    Release(5);
    EXPECT_EQ(mList.GetSelection(), std::vector<int>{5});
    Release(8, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(mList.GetSelection(), (std::vector<int>{5, 6, 7, 8}));
    Release(2, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(mList.GetSelection(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    Release(4, juce::ModifierKeys::commandModifier);
    EXPECT_FALSE(mList.IsRowSelected(4));
    // Modifier clicks are not reported as clicks.
    EXPECT_EQ(mRecorder.mClicks, (std::vector<std::pair<int, int>>{{5, 1}}));
}

TEST_F(ResultListTest, TwoReleasesWithin399MillisecondsAreADoubleClick)
{
    int doubleClicks = 0;
    ui::SignalInfo info;
    ASSERT_TRUE(mList.GetSignal("ListDoubleClicked", info));
    boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&doubleClicks] { ++doubleClicks; });
    mList.mouseUp(At(3, {}, 5000));
    mList.mouseUp(At(3, {}, 5399));
    EXPECT_EQ(doubleClicks, 1);
    mList.mouseUp(At(4, {}, 9000));
    mList.mouseUp(At(4, {}, 9400));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(mRecorder.mClicks, (std::vector<std::pair<int, int>>{{3, 1}, {3, 0}, {4, 1}, {4, 1}}));
}

TEST_F(ResultListTest, ArrowKeysWrapAroundAndDeleteReportsTheSelection)
{
    mList.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(mList.GetSelection(), std::vector<int>{0});
    mList.keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_EQ(mList.GetSelection(), std::vector<int>{9});
    mList.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(mList.GetSelection(), std::vector<int>{0});
    EXPECT_TRUE(mList.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(mRecorder.mDeleted, std::vector<int>{0});
}

TEST_F(ResultListTest, AReleaseBelowTheRowsActsOnRowZero)
{
    mList.mouseUp(At(40));
    EXPECT_EQ(mList.GetSelection(), std::vector<int>{0});
}

TEST_F(ResultListTest, TheHoveredRowsTooLongTextScrollsAfterAPause)
{
    mList.Fill({{"short", "a second column text far too long for its half of the list"}});
    mList.mouseMove(At(0));
    ASSERT_LT(mList.GetMarqueeOverflow(), 0);
    EXPECT_TRUE(mList.isTimerRunning(1));
    EXPECT_FLOAT_EQ(mList.GetMarqueeDuration(), static_cast<float>(-mList.GetMarqueeOverflow()) * 20.0f);
    // Still during the first 500 ms.
    for (int tick = 0; tick < 16; ++tick)
        mList.timerCallback(1);
    ASSERT_EQ(mList.GetMarqueeOffsets().size(), 2u);
    EXPECT_EQ(mList.GetMarqueeOffsets()[1], 0);
    const int ticks = static_cast<int>((500.0f + mList.GetMarqueeDuration()) / 30.0f) + 2;
    for (int tick = 0; tick < ticks - 16; ++tick)
        mList.timerCallback(1);
    EXPECT_EQ(mList.GetMarqueeOffsets()[1], mList.GetMarqueeOverflow());
    // The first column fits and stays.
    EXPECT_EQ(mList.GetMarqueeOffsets()[0], 0);
    mList.mouseExit(At(0));
    EXPECT_FALSE(mList.isTimerRunning(1));
    EXPECT_EQ(mList.GetMarqueeOffsets()[1], 0);
}
} // namespace
